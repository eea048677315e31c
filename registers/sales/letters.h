#pragma once
// Billed instalments are told apart by a letter after the contract's document
// number ("000123/A"): from A, or from B when a prepaid row holds the A, on
// through the printable characters up to "~". A payment form with more
// instalments than there are letters cannot bill a contract.
#include <cstddef>

namespace instalment_letters {

inline constexpr char First = 'A';
inline constexpr char Last = '~';

// How many instalments can be lettered, with or without a prepaid row.
constexpr int available(bool prepaid) { return Last - First + 1 - (prepaid ? 1 : 0); }

// The letter of the instalment at `index` (0 first), or 0 past the last.
constexpr char letter(bool prepaid, std::size_t index) {
    return index < static_cast<std::size_t>(available(prepaid))
               ? static_cast<char>(First + (prepaid ? 1 : 0) + static_cast<int>(index))
               : '\0';
}

}  // namespace instalment_letters
