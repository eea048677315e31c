#pragma once
// Texts bound for the database. Ours are UTF-8, but a record brought from
// older files may still hold bytes of the Windows code page, which a UTF-8
// database refuses.
#include <string>
#include <string_view>

namespace rt {

// Whether `s` is UTF-8 throughout.
bool isUtf8(std::string_view s);
// `s` as UTF-8: valid sequences kept, any other byte read as Windows-1252,
// as nextChar reads it (so the database stores what the screen shows).
std::string asUtf8(std::string_view s);

}  // namespace rt
