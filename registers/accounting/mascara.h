#pragma once
// A typed classification formatted by the company's mask template ("#" a
// digit, any other character copied): AplicaMascara("#.#.##.###", "1101")
// gives "1.1.01".
#include <string>
#include <string_view>

// At most 19 characters; the account stores 17 of them.
std::string AplicaMascara(std::string_view mask, std::string_view typed);
