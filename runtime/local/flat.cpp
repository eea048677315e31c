// Plain files for import and export: DOS (fixed-length records, the record's
// fields back to back) and ASCII (a text file, one line per record into the
// record's first field).
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "runtime/core/text.h"
#include "runtime/db/engine.h"
#include "runtime/db/field.h"
#include "runtime/ini/path.h"

namespace rt::db {

namespace {

// Moves records between a table's buffer and a plain file over one stdio stream. FlatDriver opens
// the file and keeps the state its two drivers share: the stream, start_, pos_ and last_. In both
// drivers next() and reget() go through the class's own readAt(), which fills the record and moves
// last_ and pos_, so a reget() also sets where next() goes on. Added records go to the end of the
// file; the DOS driver can also rewrite the record at last_. Text passes decodeText() on the way
// in and encodeText() on the way out.
bool isDir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "dados/x.txt" gives "dados", "x.txt" gives "." and "/x.txt" gives "/", so isDir() gets a folder
// name in each case.
std::string parentOf(const std::string& p) {
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// Checks that each lead byte is followed by the number of continuation bytes it calls for. Empty
// text passes.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes: 0xC3 >> 5 is 6, so one follows. 9 marks a byte
        // that cannot start a character, such as 0x80.
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        // For a plain byte the bound is one higher, so one at the very end still passes. A
        // sequence cut off by the end fails: a lone 0xC3 has i + n = 1 and size 1.
        if (n == 9 || i + n >= s.size() + (n == 0 ? 1 : 0)) return n == 0;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// Takes each byte as one character, so the result may be longer than the input: the single byte
// 0xE9 becomes two bytes of UTF-8.
std::string cp1252ToUtf8(std::string_view s) {
    std::string out;
    for (char ch : s) rt::appendUtf8(out, rt::cp1252(static_cast<unsigned char>(ch)));
    return out;
}

// Files from outside may come in the Windows code page; our texts are UTF-8.
std::string toUtf8(std::string_view s, Encoding e) {
    // Text that does not hold as UTF-8 is read as Windows-1252 even when the declaration names
    // another encoding.
    if (e == Encoding::Windows1252 || !validUtf8(s)) return cp1252ToUtf8(s);
    return std::string(s);
}

// The longest prefix of s of at most n bytes that does not split a character.
std::string_view bytePrefix(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;
    // s[k] is the first byte left out. While it is a continuation byte the cut lies inside a
    // character, so it moves back: the bytes 6E C3 A9 cut at 2 step back to 1 and keep only the
    // "n".
    std::size_t k = n;
    while (k > 0 && (static_cast<unsigned char>(s[k]) >> 6) == 2) --k;
    return s.substr(0, k);
}

// A last_ of -1 means that no record has been read since set(); position() is then empty and a DOS
// put() refuses.
class FlatDriver : public TableDriver {
public:
    using TableDriver::TableDriver;
    ~FlatDriver() override { close(); }

    int open(const std::string& physical) override {
        if (physical.empty()) return fail(FileNotFoundErr, "Arquivo de " + t_.label() + " sem nome.");
        path_ = rt::path::resolve(physical);
        shown_ = physical;
        struct stat st;
        if (::stat(path_.c_str(), &st) != 0) {
            if (!t_.decl().createWhenMissing) return fail(FileNotFoundErr, "Arquivo não encontrado: " + shown_, "2");
            if (!isDir(parentOf(path_))) return fail(PathNotFoundErr, "Pasta não encontrada para " + shown_, "3");
            // Append mode creates the file without emptying one that another program made since
            // the stat above.
            FILE* c = std::fopen(path_.c_str(), "ab");
            if (!c) return fail(AccessDenied, "Não foi possível criar " + shown_ + ": " + std::strerror(errno), "5");
            std::fclose(c);
        } else if (S_ISDIR(st.st_mode)) {
            return fail(AccessDenied, shown_ + " é uma pasta.", "5");
        }
        // A file that cannot be opened for writing is still opened for reading; a later write then
        // reports its own error.
        f_ = std::fopen(path_.c_str(), "r+b");
        if (!f_) f_ = std::fopen(path_.c_str(), "rb");
        if (!f_) return fail(AccessDenied, "Não foi possível abrir " + shown_ + ": " + std::strerror(errno), "5");
        // An exclusive open reads the file while no other program writes it:
        // it shares the file only with readers (a writer's exclusive lock
        // makes it fail, and no writer gets one until it is closed).
        if (t_.impl().exclusive && ::flock(fileno(f_), LOCK_SH | LOCK_NB) != 0) {
            close();
            return fail(AccessDenied, "Arquivo em uso por outro programa: " + shown_, "5");
        }
        // A UTF-8 byte-order mark is no part of the first record.
        char bom[3] = {};
        start_ = std::fread(bom, 1, 3, f_) == 3 && std::memcmp(bom, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        pos_ = start_;
        // The check for the mark has moved the stream, so the first line read has to seek to
        // start_ and not go on from here.
        atPos_ = false;
        return ok();
    }
    void close() override {
        if (f_) std::fclose(f_);
        f_ = nullptr;
    }
    // There are no keys to position by, so any key starts the file over from its first record.
    void set(const KeyDecl*, bool) override {
        pos_ = start_;
        last_ = -1;
        atPos_ = false;
    }
    int get(const KeyDecl&) override { return fail(RecordNotFound, "Arquivo sem chaves."); }
    int previous() override { return fail(RecordNotAvailable); }
    int remove() override { return fail(RecordNotAvailable, "Registros de " + shown_ + " não são excluídos."); }
    int hold(int) override { return ok(); }
    // The byte offset as text, which reget() turns back into a number.
    std::string position() const override { return last_ < 0 ? std::string() : std::to_string(last_); }

protected:
    // Reads errno, so it has to come right after the call that failed.
    int writeError() { return fail(FileSystemErr, "Erro de gravação em " + shown_ + ": " + std::strerror(errno), std::to_string(errno)); }

    FILE* f_ = nullptr;
    std::string path_, shown_;
    // Text read from the file, and our text as the file takes it.
    std::string decodeText(std::string_view b) const { return toUtf8(b, t_.decl().encoding); }
    std::string encodeText(std::string_view s) const {
        return t_.decl().encoding == Encoding::Windows1252 ? rt::toCp1252(s) : std::string(s);
    }

    // Our text in the file's encoding, in at most n bytes (whole characters).
    std::string cut(std::string_view s, std::size_t n) const {
        // Encoded before it is cut, because n counts bytes in the file: a two-byte UTF-8 letter
        // takes one byte in Windows-1252. There a plain cut cannot split a character.
        std::string e = encodeText(s);
        if (t_.decl().encoding == Encoding::Windows1252) return e.substr(0, n);
        return std::string(bytePrefix(e, n));
    }

    long long start_ = 0; // after a byte-order mark
    long long pos_ = 0;   // where the next read starts
    long long last_ = -1; // where the record last read starts
    bool atPos_ = false;  // the stream stands at pos_ (lines read one after another)
};

// Nothing separates the records, so the declared field widths alone decide where each one starts;
// size_ is their sum.
class DosDriver : public FlatDriver {
public:
    explicit DosDriver(Table& t) : FlatDriver(t) {
        for (const auto& f : t.decl().fields) size_ += width(f);
    }

    int next() override {
        if (!f_) return fail(FileNotOpen);
        return readAt(pos_);
    }
    int reget(std::string_view pos) override {
        if (!f_ || pos.empty()) return fail(RecordNotFound);
        return readAt(std::stoll(std::string(pos))) == 0 ? ok() : fail(RecordNotFound);
    }
    int add(std::size_t length) override {
        if (!f_) return fail(FileNotOpen);
        std::string buf = encode();
        // A length shorter than the record writes only its first bytes; 0 writes it whole.
        if (length > 0 && length < buf.size()) buf.resize(length);
        if (fseeko(f_, 0, SEEK_END) != 0) return writeError();
        // Flushed at once, so a full disk is reported by this add and not by a later call.
        if (std::fwrite(buf.data(), 1, buf.size(), f_) != buf.size() || std::fflush(f_) != 0) return writeError();
        return ok();
    }
    int put() override {
        if (!f_ || last_ < 0) return fail(RecordNotAvailable);
        std::string buf = encode();
        // Writes back over the record last read. The seek is also what C requires between a read
        // and a write on the same stream.
        if (fseeko(f_, last_, SEEK_SET) != 0) return writeError();
        if (std::fwrite(buf.data(), 1, buf.size(), f_) != buf.size() || std::fflush(f_) != 0) return writeError();
        return ok();
    }
    std::int64_t records() override {
        if (!f_ || size_ == 0) return 0;
        fseeko(f_, 0, SEEK_END);
        long long n = ftello(f_) - start_;
        // Rounded up so that a short last record counts: 25 bytes of 10-byte records give (25 + 9)
        // / 10 = 3.
        return (n + static_cast<long long>(size_) - 1) / static_cast<long long>(size_);
    }

private:
    static std::size_t width(const FieldDecl& f) {
        switch (f.type) {
        case FieldType::Byte: return 1;
        case FieldType::Short: return 2;
        case FieldType::Long:
        case FieldType::Date:
        case FieldType::Time: return 4;
        case FieldType::Real: return 8;
        // Each digit takes half a byte and the sign another half: 7 digits need 7 / 2 + 1 = 4
        // bytes. An even size has one leading digit to spare: 8 digits take 5 bytes.
        case FieldType::Decimal: return static_cast<std::size_t>(f.size / 2 + 1);
        default: return static_cast<std::size_t>(f.size);
        }
    }

    int readAt(long long at) {
        if (fseeko(f_, at, SEEK_SET) != 0) return fail(RecordNotAvailable);
        std::string buf(size_, '\0');
        std::size_t got = std::fread(buf.data(), 1, size_, f_);
        if (got == 0) return fail(RecordNotAvailable);
        // A short last record: what is there, the rest blank.
        decode(buf, got);
        last_ = at;
        // Moves by the bytes really read, so after a short last record the next read starts at the
        // end of the file and fails.
        pos_ = at + static_cast<long long>(got);
        return ok();
    }

    std::string encode() const {
        std::string out;
        const void* rec = t_.record();
        for (const auto& f : t_.decl().fields) {
            std::size_t w = width(f);
            switch (f.type) {
            case FieldType::String: {
                std::string s = cut(field::text(rec, f).str(), w);
                // cut() never gives more than w bytes, so this only pads: "ab" in a width of 5
                // gets three blanks.
                s.resize(w, ' ');
                out += s;
                break;
            }
            case FieldType::CString: {
                // One byte is kept for the closing zero: a width of 5 holds at most 4 bytes of
                // text. The test on w keeps a zero width from wrapping around.
                std::string s = cut(field::text(rec, f).str(), w ? w - 1 : 0);
                s.resize(w, '\0');
                out += s;
                break;
            }
            case FieldType::Real: {
                char b[8];
                std::memcpy(b, field::at(rec, f), 8);
                out.append(b, 8);
                break;
            }
            case FieldType::Decimal: {
                // Packed decimal: two digits a byte, the last half-byte the sign.
                const rt::Decimal& d = field::decimal(rec, f);
                __int128 u = d.units();
                bool neg = u < 0;
                unsigned __int128 m = neg ? (unsigned __int128)(-u) : (unsigned __int128)u;
                std::string nib(w * 2, 0);
                nib[w * 2 - 1] = neg ? 0xD : 0xC;
                // Digits are filled in from the right, before the sign, and unused places become
                // zero. In 3 bytes, 1234 units give 01 23 4C and -1234 give 01 23 4D.
                for (std::size_t i = w * 2 - 1; i-- > 0;) {
                    nib[i] = char(m % 10);
                    m /= 10;
                }
                for (std::size_t i = 0; i < w; ++i) out += char((nib[2 * i] << 4) | nib[2 * i + 1]);
                break;
            }
            default: {
                long long v = field::integer(rec, f);
                // Lowest byte first: 258 in a SHORT is written 02 01.
                for (std::size_t i = 0; i < w; ++i) out += char((v >> (8 * i)) & 0xFF);
            }
            }
        }
        return out;
    }

    void decode(const std::string& buf, std::size_t got) {
        void* rec = t_.record();
        std::size_t at = 0;
        for (const auto& f : t_.decl().fields) {
            std::size_t w = width(f);
            if (at >= got) {
                // Fields past the end of a short record are cleared, so nothing of the record read
                // before stays in them.
                field::clear(rec, f, 0);
                at += w;
                continue;
            }
            std::string_view b(buf.data() + at, std::min(w, got - at));
            switch (f.type) {
            case FieldType::String: field::text(rec, f).assign(decodeText(b)); break;
            case FieldType::CString: {
                std::size_t nul = b.find('\0');
                // Without a zero byte nul is npos, and substr() then takes the whole width.
                field::text(rec, f).assign(decodeText(b.substr(0, nul)));
                break;
            }
            case FieldType::Real: {
                double v = 0;
                if (b.size() == 8) std::memcpy(&v, b.data(), 8);
                *reinterpret_cast<rt::Real*>(field::at(rec, f)) = v;
                break;
            }
            case FieldType::Decimal: {
                unsigned __int128 m = 0;
                bool neg = false;
                for (std::size_t i = 0; i < b.size(); ++i) {
                    unsigned char c = static_cast<unsigned char>(b[i]);
                    int hi = c >> 4, lo = c & 0xF;
                    m = m * 10 + static_cast<unsigned>(hi > 9 ? 0 : hi);
                    // The low half of the field's last byte is the sign, and only 0xD means
                    // negative. In the other bytes it is a digit, and a half above 9 counts as 0.
                    if (i + 1 == w) neg = lo == 0xD;
                    else m = m * 10 + static_cast<unsigned>(lo > 9 ? 0 : lo);
                }
                field::decimal(rec, f).setUnits(neg ? -(__int128)m : (__int128)m);
                break;
            }
            default: {
                long long v = 0;
                for (std::size_t i = 0; i < b.size(); ++i) v |= (long long)(static_cast<unsigned char>(b[i])) << (8 * i);
                // Extends the sign of types shorter than 8 bytes: FE FF in a SHORT reads as 65534,
                // and 65534 - 65536 is -2. BYTE has no sign.
                if (w < 8 && f.type != FieldType::Byte && (v >> (8 * w - 1)) & 1) v -= (1LL << (8 * w));
                field::setInteger(rec, f, v);
            }
            }
            at += w;
        }
    }

    std::size_t size_ = 0;
};

// Positions are the byte offsets where lines start. Lines differ in length, so put() does not
// rewrite them.
class AsciiDriver : public FlatDriver {
public:
    using FlatDriver::FlatDriver;

    int next() override {
        if (!f_) return fail(FileNotOpen);
        return readAt(pos_);
    }
    int reget(std::string_view pos) override {
        if (!f_ || pos.empty()) return fail(RecordNotFound);
        return readAt(std::stoll(std::string(pos))) == 0 ? ok() : fail(RecordNotFound);
    }
    int add(std::size_t) override {
        if (!f_) return fail(FileNotOpen);
        if (t_.decl().fields.empty()) return fail(RecordNotAvailable);
        const FieldDecl& fd = t_.decl().fields[0];
        std::string line = field::canonical(t_.record(), fd);
        // A CSTRING goes out with its exact text in place of its canonical form.
        if (fd.type == FieldType::CString) line = field::text(t_.record(), fd).str();
        line = encodeText(line) + "\r\n";
        // Writing moves the stream to the end, so the next read has to seek.
        atPos_ = false;
        if (fseeko(f_, 0, SEEK_END) != 0) return writeError();
        if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fflush(f_) != 0) return writeError();
        return ok();
    }
    int put() override { return fail(RecordNotAvailable, "Linhas de " + shown_ + " não são regravadas."); }
    std::int64_t records() override {
        if (!f_) return 0;
        atPos_ = false;
        fseeko(f_, start_, SEEK_SET);
        std::int64_t n = 0;
        // prev starts as a line end so that an empty file counts 0; a last line without a line end
        // still counts.
        int c, prev = '\n';
        while ((c = std::fgetc(f_)) != EOF) {
            if (c == '\n') ++n;
            prev = c;
        }
        if (prev != '\n') ++n;
        return n;
    }

private:
    int readAt(long long at) {
        // The next line of a file read through needs no seek: a seek drops
        // the stream's buffer, and the file was read again for every line.
        if (!(atPos_ && at == pos_)) {
            atPos_ = false;
            if (fseeko(f_, at, SEEK_SET) != 0) return fail(RecordNotAvailable);
        }
        std::string line;
        long long used = 0;   // bytes taken from the stream
        int c;
        bool any = false;
        // Lines end in CR LF, LF or CR alone; an end-of-file mark (0x1A)
        // closing the file is no part of its last line.
        while ((c = getc_unlocked(f_)) != EOF) {
            ++used;
            any = true;
            if (c == '\n') break;
            if (c == '\r') {
                // A CR may be the first half of CR LF, so one more byte is read. Any other byte is
                // put back and not counted in used, because it starts the next line.
                int n = getc_unlocked(f_);
                if (n == '\n') ++used;
                else if (n != EOF) ungetc(n, f_);
                break;
            }
            line += char(c);
        }
        // The mark is dropped only where the stream ended right after it; elsewhere 0x1A stays in
        // the text. A last line holding nothing else is no record.
        if (c == EOF && !line.empty() && line.back() == '\x1A') {
            line.pop_back();
            if (line.empty()) any = false;
        }
        if (!any) {
            // Makes the next try seek, which clears the stream's end-of-file state, so lines added
            // since can be read.
            atPos_ = false;
            return fail(RecordNotAvailable);
        }
        last_ = at;
        pos_ = at + used;
        atPos_ = true;
        if (t_.decl().fields.empty()) return ok();
        const FieldDecl& fd = t_.decl().fields[0];
        if (field::isText(fd)) field::text(t_.record(), fd).assign(decodeText(line));
        else field::setCanonical(t_.record(), fd, line);
        return ok();
    }
};

}  // namespace

std::unique_ptr<TableDriver> makeDosDriver(Table& t) { return std::make_unique<DosDriver>(t); }
std::unique_ptr<TableDriver> makeAsciiDriver(Table& t) { return std::make_unique<AsciiDriver>(t); }

}  // namespace rt::db
