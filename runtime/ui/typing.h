#pragma once
// What an entry takes as the user types or pastes into it, by its picture.
// Both window backends apply it, so that a field never holds text its
// picture cannot read back as shown.
#include <string>
#include <string_view>

namespace rt::ui {

// The longest beginning of `typed` an entry of this picture takes: a text
// picture up to its characters; a number only digits, its separators and a
// sign where the picture has one, up to its width; dates and times digits
// and their separators; a fixed pattern its digits and literals, up to the
// pattern's length. Without a picture (or one this runtime does not know)
// the text as typed.
std::string typable(std::string_view picture, std::string_view typed);

// Whether typed text fills the picture's fixed pattern: none or all of its
// digit places (a pattern with optional places '<' takes fewer). True for
// other pictures.
bool fillsPattern(std::string_view picture, std::string_view typed);

// The Qt-style input mask of a fixed-pattern picture ("99999-999"), empty
// for other pictures.
std::string patternMask(std::string_view picture);

}  // namespace rt::ui
