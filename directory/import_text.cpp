#include "directory/import_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/core/text.h"
#include "runtime/ini/path.h"

namespace lumo3::import {

namespace {

constexpr std::size_t Shown = 20;   // line numbers named at most per note

// The length of the valid UTF-8 character at s[i] (0: none there).
std::size_t utf8At(std::string_view s, std::size_t i) {
    if (static_cast<unsigned char>(s[i]) < 0x80) return 1;
    std::size_t k = i;
    rt::nextChar(s, k);
    return k - i > 1 ? k - i : 0;
}

// Bytes of the Windows code page with no character there.
bool undefined1252(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

}  // namespace

TextFile::~TextFile() {
    if (f_) std::fclose(f_);
}

bool TextFile::open(const std::string& path) {
    f_ = std::fopen(rt::path::resolve(path).c_str(), "rb");
    if (!f_) return false;
    // One pass decides the encoding of the whole file.
    char mark[3] = {};
    bool bom = std::fread(mark, 1, 3, f_) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0;
    if (!bom) std::rewind(f_);
    bool valid = true;
    std::string carry;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f_)) > 0) {
        std::string chunk = carry + std::string(buf, n);
        carry.clear();
        std::size_t i = 0;
        while (i < chunk.size()) {
            unsigned char c = static_cast<unsigned char>(chunk[i]);
            if (c < 0x80) {
                ++i;
                continue;
            }
            // A character cut by the chunk's end waits for the next one.
            std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (chunk.size() - i < want) {
                carry = chunk.substr(i);
                break;
            }
            std::size_t len = utf8At(chunk, i);
            if (len == 0) {
                valid = false;
                break;
            }
            wide_ = true;
            i += len;
        }
        if (!valid) break;
    }
    if (!carry.empty()) valid = false;
    utf8_ = bom || valid;
    wide_ = wide_ || bom;
    std::fseek(f_, bom ? 3 : 0, SEEK_SET);
    return true;
}

void TextFile::note(std::vector<Lines>& to, const std::string& what, long line) {
    auto it = std::find_if(to.begin(), to.end(), [&](const Lines& l) { return l.what == what; });
    if (it == to.end()) it = to.insert(to.end(), Lines{what, {}, 0});
    if (!it->numbers.empty() && it->numbers.back() == line) return;
    if (it->numbers.size() < Shown) it->numbers.push_back(line);
    ++it->count;
}

void TextFile::skipped(long line, const std::string& why) { note(notes_, "ignoradas (" + why + ")", line); }

void TextFile::left(const std::string& what, long nuls) {
    if (hold_) held_.push_back({number_, what, nuls});
    else noteHeld({number_, what, nuls});
}

std::vector<TextFile::Held> TextFile::held() { return std::exchange(held_, {}); }

void TextFile::noteHeld(const Held& h) {
    if (!h.what.empty()) note(notes_, h.what, h.line);
    nuls_ += h.nuls;
}

// The file is read a block at a time: a byte at a time through the C
// library costs more than everything else done with a line.
bool TextFile::fill() {
    buf_.resize(1 << 16);
    std::size_t n = std::fread(buf_.data(), 1, buf_.size(), f_);
    buf_.resize(n);
    pos_ = 0;
    return n > 0;
}

bool TextFile::next(std::string& line) {
    if (!f_) return false;
    std::string raw;
    bool any = false, ended = false;
    // Lines end in CR LF, LF or CR alone; an end-of-file mark (0x1A)
    // closing the file is no part of its last line.
    while (!ended && (pos_ < buf_.size() || fill())) {
        any = true;
        std::size_t end = pos_;
        while (end < buf_.size() && buf_[end] != '\n' && buf_[end] != '\r') ++end;
        if (end == buf_.size()) {
            raw.append(buf_, pos_, std::string::npos);
            pos_ = buf_.size();
            continue;
        }
        raw.append(buf_, pos_, end - pos_);
        pos_ = end + 1;
        ended = true;
        if (buf_[end] == '\r' && (pos_ < buf_.size() || fill()) && buf_[pos_] == '\n') ++pos_;
    }
    if (!ended && !raw.empty() && raw.back() == '\x1A') {
        raw.pop_back();
        if (raw.empty()) any = false;
    }
    if (!any) return false;
    ++number_;
    // A NUL byte is no text: dropped (a blank where positions count).
    if (raw.find('\0') != std::string::npos) {
        left({}, static_cast<long>(std::count(raw.begin(), raw.end(), '\0')));
        if (fixedWidth_) std::replace(raw.begin(), raw.end(), '\0', ' ');
        else raw.erase(std::remove(raw.begin(), raw.end(), '\0'), raw.end());
    }
    if (raw.size() > limit_) {
        left("cortadas em " + std::to_string(limit_) + " bytes", 0);
        std::size_t k = limit_;
        if (utf8_ && !fixedWidth_)
            while (k > 0 && (static_cast<unsigned char>(raw[k]) >> 6) == 2) --k;
        raw.resize(k);
    }
    line.clear();
    bool lost = false;
    // In a Windows-1252 file a line holding UTF-8 characters (a line pasted
    // from elsewhere) would read as "ConceiÃ§Ã£o": it is read as UTF-8, its
    // other bytes left out.
    bool asUtf8 = utf8_ && !fixedWidth_;
    for (std::size_t i = 0; !asUtf8 && !fixedWidth_ && i < raw.size(); ++i)
        if (static_cast<unsigned char>(raw[i]) >= 0x80 && utf8At(raw, i) > 1) asUtf8 = true;
    line.reserve(raw.size() + 16);
    for (std::size_t i = 0; i < raw.size();) {
        unsigned char b = static_cast<unsigned char>(raw[i]);
        if (b < 0x80) {
            // A run of plain ASCII goes over as it is.
            std::size_t end = i + 1;
            while (end < raw.size() && static_cast<unsigned char>(raw[end]) < 0x80) ++end;
            line.append(raw, i, end - i);
            i = end;
            continue;
        }
        if (asUtf8) {
            std::size_t len = utf8At(raw, i);
            if (len == 0) {
                lost = true;
                ++i;
            } else {
                line.append(raw, i, len);
                i += len;
            }
            continue;
        }
        ++i;
        if (undefined1252(b)) {
            lost = true;
            if (fixedWidth_) line += ' ';
            continue;
        }
        rt::appendUtf8(line, rt::cp1252(b));
    }
    if (lost) left("com bytes sem caractere (deixados de fora)", 0);
    return true;
}

std::string TextFile::summary() const {
    std::string out;
    for (const auto& n : notes_) {
        std::string list;
        for (long l : n.numbers) list += (list.empty() ? "" : ", ") + std::to_string(l);
        if (n.count > static_cast<long>(n.numbers.size())) list += "...";
        if (!out.empty()) out += "|";
        out += "Linhas " + n.what + ": " + std::to_string(n.count) + " (" + list + ")";
    }
    if (nuls_ > 0) {
        if (!out.empty()) out += "|";
        out += "Bytes nulos removidos: " + std::to_string(nuls_);
    }
    return out;
}

}  // namespace lumo3::import
