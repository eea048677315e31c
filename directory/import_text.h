#pragma once
// The lines of an import file as text. The file's encoding is decided once
// for the whole file (a UTF-8 mark, else UTF-8 when every byte of it is
// valid UTF-8, else Windows-1252), never line by line; what reading had to
// leave out is kept for one summary at the end of the run.
#include <cstdio>
#include <string>
#include <vector>

namespace lumo3::import {

class TextFile {
public:
    // `fixedWidth`: positions are bytes of the Windows code page (the file
    // is read in it whatever it holds) and a byte that cannot stand is
    // replaced by a blank so that the columns stay; otherwise it is left out.
    // `limit`: bytes of a line kept (the rest cut).
    TextFile(bool fixedWidth, std::size_t limit = 600) : fixedWidth_(fixedWidth), limit_(limit) {}
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // False when the file cannot be read (the caller opened it already).
    bool open(const std::string& path);
    // The file is UTF-8 text beyond plain ASCII (a mark, or characters of
    // more than one byte): what a Windows-1252 source must not be given.
    bool utf8Text() const { return utf8_ && wide_; }
    // Read as UTF-8 (otherwise as Windows-1252).
    bool utf8() const { return utf8_ && !fixedWidth_; }
    // The next line, without its end, in UTF-8; false at the end.
    bool next(std::string& line);
    long lineNumber() const { return number_; }
    // A line the source skipped, with the reason's words ("telefone 1 em branco").
    void skipped(long line, const std::string& why);
    // What reading and the source left out, one paragraph each ("" none).
    std::string summary() const;

    // What reading one line left out (cut, bytes without a character, NULs
    // removed), for a reader running ahead of the lines it hands on: once
    // `hold()` is called, reading keeps these aside (taken by `held()`, on
    // the reading thread) and they count only when the caller reaches their
    // line (`noteHeld`), so the summary is the same however far reading got.
    struct Held {
        long line = 0;
        std::string what;   // "" when NULs alone were removed
        long nuls = 0;
    };
    void hold() { hold_ = true; }
    std::vector<Held> held();
    void noteHeld(const Held& h);

private:
    struct Lines {
        std::string what;
        std::vector<long> numbers;
        long count = 0;
    };
    void note(std::vector<Lines>& to, const std::string& what, long line);
    void left(const std::string& what, long nuls);   // what reading the current line left out
    bool fill();   // the next block of the file; false at its end
    bool fixedWidth_;
    std::size_t limit_;
    std::FILE* f_ = nullptr;
    std::string buf_;   // the block being read, from pos_
    std::size_t pos_ = 0;
    bool utf8_ = false, wide_ = false;
    long number_ = 0, nuls_ = 0;
    std::vector<Lines> notes_;   // undecodable bytes, cut lines, skipped lines
    bool hold_ = false;
    std::vector<Held> held_;     // kept aside (see hold())
};

}  // namespace lumo3::import
