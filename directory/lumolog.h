#pragma once
// The form of one contact-log entry: who asked for a change of a subscriber's
// listing, when, which user took it and what changed. Called on the
// subscriber form's thread with the `lumolog` buffer, the subscriber in the
// `lumoassi` buffer and the request protocol; a new entry is primed with the
// thread's change description.

#include <string>
#include <string_view>

void UPDATELUMOLOG();

namespace lumo3 {
// The CPF field's text as the form keeps it: 11 digits get the points and
// the dash (01234567890 gives 012.345.678-90); any other text stays as typed.
std::string cpfText(std::string_view typed);
}  // namespace lumo3
