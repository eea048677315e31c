#pragma once
// Shared by the parts of the text-report library.
#include <string>
#include <string_view>

namespace printer::detail {

// UTF-8 <-> characters. Bytes that are not UTF-8 are taken as Latin-1, so a
// text from an old file still prints.
std::u32string fromUtf8(std::string_view s);
std::string toUtf8(std::u32string_view s);
// One character of `s` from byte i, which moves past it.
char32_t decodeUtf8(std::string_view s, std::size_t& i);
void appendUtf8(std::string& out, char32_t c);
// For raw printers: Latin-1, '?' for characters beyond it.
std::string toLatin1(std::u32string_view s);

// Shows a report file on screen in the report preview (blocks until
// closed); `width` is the report's width in columns.
void viewReport(const std::string& localPath, const std::string& title, int width);

}  // namespace printer::detail
