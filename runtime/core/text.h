#pragma once
// Fixed-size texts of the runtime. STRING(n) holds exactly n characters,
// padded with blanks; CSTRING(n) holds at most n-1 characters. Sizes count
// characters; the bytes inside are UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Number of UTF-8 characters in `s`.
std::size_t charCount(std::string_view s);
// The first `n` characters of `s` (never splits a character).
std::string_view charPrefix(std::string_view s, std::size_t n);
// `s` without trailing blanks (the runtime's CLIP).
std::string_view clip(std::string_view s);
// The character at s[i], moving i past it. Text from old files may be in the
// Windows code page: a byte that does not begin a valid UTF-8 sequence is
// read alone as Windows-1252.
char32_t nextChar(std::string_view s, std::size_t& i);
// The character a Windows-1252 byte stands for; the five bytes the code page
// leaves undefined stand for the C1 controls of the same value, as on
// Windows, so that any text reads and writes back byte for byte.
char32_t cp1252(unsigned char byte);
// Our UTF-8 text in Windows-1252; characters the code page lacks become '?'.
std::string toCp1252(std::string_view s);
// Appends `cp` to `out` as UTF-8.
void appendUtf8(std::string& out, char32_t cp);
// Upper and lower case with the Portuguese accented letters (á->Á ...).
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Shared by String<N> and CString<N> so that the table layer reaches any
// text field through one type.
class Text {
public:
    Text(std::size_t size, bool cstring) : size_(size), cstring_(cstring) { assign({}); }
    Text(const Text&) = default;
    Text& operator=(const Text& o) { assign(o.value_); return *this; }
    Text& operator=(std::string_view s) { assign(s); return *this; }

    // Stores `s` cut to capacity; STRING pads with blanks.
    void assign(std::string_view s);
    const std::string& str() const { return value_; }   // as stored (padded for STRING)
    std::string_view clipped() const { return clip(value_); }
    bool blank() const { return clipped().empty(); }
    std::size_t size() const { return size_; }          // declared n
    std::size_t capacity() const { return cstring_ ? (size_ ? size_ - 1 : 0) : size_; }
    bool isCString() const { return cstring_; }
    void clear() { assign({}); }

    operator std::string_view() const { return value_; }
    // Texts compare as the runtime does: trailing blanks do not count.
    friend bool operator==(const Text& a, std::string_view b) { return a.clipped() == clip(b); }
    friend bool operator==(const Text& a, const Text& b) { return a.clipped() == b.clipped(); }

private:
    std::size_t size_;
    bool cstring_;
    std::string value_;
};

template <std::size_t N>
class String : public Text {
public:
    String() : Text(N, false) {}
    String(std::string_view s) : Text(N, false) { assign(s); }
    String(const String&) = default;
    using Text::operator=;
    String& operator=(const String& o) { assign(o.str()); return *this; }
};

template <std::size_t N>
class CString : public Text {
    static_assert(N >= 1);
public:
    CString() : Text(N, true) {}
    CString(std::string_view s) : Text(N, true) { assign(s); }
    CString(const CString&) = default;
    using Text::operator=;
    CString& operator=(const CString& o) { assign(o.str()); return *this; }
};

// Names the settings give as one comma-separated list (month abbreviations,
// message box buttons): entry k replaces names[k]; empty entries, and entries
// past the end of `names`, change nothing. The caller holds the names' lock.
void replaceNamesFromList(std::vector<std::string>& names, std::string_view list);

}  // namespace rt
