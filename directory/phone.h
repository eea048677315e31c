#pragma once
// How a stored phone number is shown. A number whose first four characters
// read as the number 800 is toll-free (0800-123-4567); any other is shown
// with a dash before its last four digits. Used by every list, form and file
// that shows a phone.
#include <string>
#include <string_view>

namespace lumo3 {

// The first four characters, read as a number, are 800.
bool tollFree(std::string_view number);

// The picture of the phone form's number entry: the toll-free or the
// ordinary pattern; plain text ("s13") for a blank number or one the
// pattern cannot show.
std::string phoneEntryPicture(std::string_view number);

// The number as a list shows it: empty when blank; 08001234567 as
// "0800-123-4567", 32221234 as "  3222-1234" (two blank places), 991234567 as
// " 99123-4567"; a number the pattern cannot show (letters, too long) as stored.
std::string phoneText(std::string_view number);

}  // namespace lumo3
