#pragma once
// Cost centres of the current company: a mask of up to five levels
// (99.999.999.999.999), each centre under a synthetic one of the level above.
#include <string>
#include <string_view>

// The list (also the picker of the forms that name a cost centre; the chosen
// row is left in the ccusto buffer) and its form.
void BROWSECCUSTO();
void UPDATECCUSTO();

namespace costcentre {
// A typed mask laid out: digits only, a point after the 2nd, 5th, 8th and
// 11th digit when more follow, at most 18 characters ("0100100" gives
// "01.00100"; digits beyond the 14th are lost).
std::string normalMask(std::string_view typed);
// Whether a mask has the length of a level (2, 6, 10, 14 or 18).
bool maskLengthValid(std::string_view mask);
// The mask's level: 1 plus its points.
int levelOf(std::string_view mask);
// The mask of the level above ("" on level 1).
std::string parentMask(std::string_view mask);
// The classification's text ("PR" Produtivo...; "" when unknown).
std::string classificationText(std::string_view code);
}  // namespace costcentre
