#pragma once
// The product form's rules that need no window: the EAN-13 check digit and a
// typed barcode made whole, and the instalment prices of the second and third
// payment terms.
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

namespace products {

// The EAN-13 check digit of a code (its first 12 characters read as a
// number, written with 12 digits): 0 to 9.
int DigitoEAN13(std::string_view code);

enum class Barcode {
    Kept,          // 14 characters, or already whole with its right check digit
    Completed,     // fewer than 13 digits: 12 with leading zeros and the check digit
    Cleared,       // it read as the number 0
    WrongDigit,    // 13 digits whose last is not the check digit
    NotDigits      // up to 13 characters that are not all digits
};
// A typed barcode made whole in place (left alone when refused).
Barcode normaliseBarcode(std::string& code);
// The message of a refused barcode.
std::string barcodeMessage(Barcode b);

// The price of one instalment of a term ("30", "3+2"...) at `rate` per cent a
// month, rounded to 0.01; nothing when the term gives no instalments.
std::optional<rt::Decimal> instalmentPrice(std::string_view term, const rt::Decimal& rate, const rt::Decimal& price);

}  // namespace products
