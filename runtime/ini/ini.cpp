/*
 * Turns an INI file into a list of UTF-8 lines, answers lookups by scanning that list, and makes
 * changes by replacing or inserting single lines. On the way in, load reads the bytes and parse
 * picks the encoding and splits the lines; on the way out, serialize restores the encoding and
 * writeAtomically swaps the file. The free put and IniFile::save re-read the file under its
 * fileLock before they write, so the lock must be held from load to rename. IniFile keeps its own
 * parsed copy plus a list of pending changes, which save replays onto the fresh copy. Readers take
 * no lock, because a rename shows them a whole file, old or new.
 */
#include "runtime/ini/ini.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "runtime/core/text.h"
#include "runtime/ini/path.h"

namespace fs = std::filesystem;

namespace rt::ini {
namespace {

// ---------------------------------------------------------------- encodings

bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        char32_t cp;
        // Here n counts continuation bytes, not the whole sequence. C0 and C1 could only start
        // overlong forms, F5 and up would pass U+10FFFF, and 80 to BF cannot start a character, so
        // all of these fail at once.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence sits at i + n and must exist. A lone C3 at the end of a
        // one-byte string gives 0 + 1 >= 1 and is refused, while C3 A9 gives 0 + 1 >= 2, which is
        // false, and goes on.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string fromCp1252(std::string_view s) {
    std::string out;
    // An accented letter grows from one byte to two, so an eighth extra is a guess for ordinary
    // text; a longer result merely reallocates.
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) rt::appendUtf8(out, rt::cp1252(static_cast<unsigned char>(ch)));
    return out;
}

// UTF-8 (known valid) to Windows-1252; false when a character has no place
// in the code page.
bool toCp1252(std::string_view s, std::string& out) {
    // Reads s[i + 1] and s[i + 2] without a bounds check, hence the need for input that passed
    // validUtf8. Output is appended to `out`, and a false return leaves the part converted so far
    // in it.
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c < 0xE0) {
            // For C3 A9 this gives (0x03 << 6) | 0x29 = 0xE9, which is the Windows-1252 byte for
            // the same letter.
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if (c < 0xF0) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else {
            cp = 0x110000;  // beyond the code page
            n = 4;
        }
        i += n;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // Bytes 0x80 to 0x9F do not equal their code points, so they are searched in the table
        // that fromCp1252 decodes with. That keeps both directions in agreement.
        int found = -1;
        for (int k = 0x80; k < 0xA0; ++k)
            if (rt::cp1252(static_cast<unsigned char>(k)) == cp) found = k;
        if (found < 0) return false;
        out += static_cast<char>(found);
    }
    return true;
}

// ---------------------------------------------------------------- lines

std::string_view trim(std::string_view s) {
    // The result is a view into the caller's text, so it must not outlive it. Text made only of
    // blanks gives an empty view.
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Looks at the first character alone, so the text must be trimmed already. A ';' further along a
// line belongs to the value.
bool isComment(std::string_view t) { return !t.empty() && (t[0] == ';' || t[0] == '#'); }

// "[name]" (a header without its ']' still opens a section, as Windows reads it).
bool sectionOf(std::string_view line, std::string_view& name) {
    // Anything after the ']' is ignored: "  [ Lista ] x" gives "Lista", and "[Lista" gives the
    // same. `name` points into `line` and is left alone when the result is false.
    std::string_view t = trim(line);
    if (t.empty() || t[0] != '[') return false;
    t.remove_prefix(1);
    std::size_t close = t.find(']');
    name = trim(close == std::string_view::npos ? t : t.substr(0, close));
    return true;
}

// "key=value": the key and where the value starts.
bool keyOf(std::string_view line, std::string_view& key, std::size_t& valueStart) {
    std::string_view t = trim(line);
    if (t.empty() || t[0] == '[' || isComment(t)) return false;
    // The search runs on the untrimmed line so that valueStart is an offset into the stored text,
    // which set relies on when it edits the line. The first '=' splits: "a=b=c" gives key "a" and
    // valueStart 2.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    if (key.empty()) return false;
    valueStart = eq + 1;
    return true;
}

std::string readValue(std::string_view raw) {
    std::string_view v = trim(raw);
    // Takes off one matching pair, and blanks inside it survive. The size test keeps a lone quote
    // from counting as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Blanks at either end or a value already in quotes would be lost on reading,
// so such a value goes into quotes.
std::string writeValue(std::string_view v) {
    // The counterpart of readValue: a value that already has quotes gains a second pair, and
    // reading removes just that one. A value with a quote at one end only reads back unchanged and
    // needs none.
    bool quote = !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' ||
                                v.back() == '\t' ||
                                (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') &&
                                 v.back() == v.front()));
    return quote ? "\"" + std::string(v) + "\"" : std::string(v);
}

// The explicit length 3 is needed because the set contains a NUL, where a plain literal would
// stop.
bool hasBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

}  // namespace

// ---------------------------------------------------------------- document

struct detail::Doc {
    struct Line {
        std::string text;  // UTF-8, without its line end
        std::string eol;   // "\r\n", "\n" or "" for a last line without one
    };
    // Holds comments, blank lines and lines that are not understood too. Joining text and eol of
    // each in order gives back the decoded file, which is how untouched lines survive a write.
    std::vector<Line> lines;
    Encoding encoding = Encoding::Utf8;
    std::string eol = "\r\n";  // for lines we add: the file's own, CR LF for new files
    // Set by load once the file has been read, and by IniFile::save after a write; parse does not
    // touch it.
    bool exists = false;

    struct Range {
        bool found = false;
        // Half-open: `end` is the index of the next header or the number of lines. A section that
        // is present but empty has found set and begin equal to end.
        std::size_t begin = 0, end = 0;  // the section's lines after its header
    };

    Range section(std::string_view name) const {
        Range r;
        std::string_view n;
        if (trim(name).empty()) {  // keys above the first header
            r.found = true;
            while (r.end < lines.size() && !sectionOf(lines[r.end].text, n)) ++r.end;
            return r;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!sectionOf(lines[i].text, n) || !rt::path::sameName(n, trim(name))) continue;
            r.found = true;
            r.begin = r.end = i + 1;
            while (r.end < lines.size() && !sectionOf(lines[r.end].text, n)) ++r.end;
            return r;
        }
        return r;
    }

    // Returns an index into `lines`, not one relative to the range. The first of duplicate keys
    // wins, and *valueStart is written only on a hit.
    std::size_t find(const Range& r, std::string_view key, std::size_t* valueStart = nullptr) const {
        std::string_view k;
        std::size_t vs;
        for (std::size_t i = r.begin; i < r.end; ++i)
            if (keyOf(lines[i].text, k, vs) && rt::path::sameName(k, trim(key))) {
                if (valueStart) *valueStart = vs;
                return i;
            }
        return std::string::npos;
    }

    // The pointer is &out or null, which lets callers tell an empty value from a missing key. On a
    // miss `out` is not touched.
    const std::string* value(std::string_view sectionName, std::string_view key, std::string& out) const {
        Range r = section(sectionName);
        if (!r.found) return nullptr;
        std::size_t vs;
        std::size_t i = find(r, key, &vs);
        if (i == std::string::npos) return nullptr;
        out = readValue(std::string_view(lines[i].text).substr(vs));
        return &out;
    }

    // Whether the key already reads as `v` (writing it would change nothing).
    bool holds(std::string_view sectionName, std::string_view key, std::string_view v) const {
        // A key present with an empty value holds "", but a missing key does not, so setting a
        // missing key to "" still adds its line.
        std::string out;
        return value(sectionName, key, out) && out == v;
    }

    void insert(std::size_t at, std::string text) {
        // A last line without a line end would run together with the new one, so it gets an end
        // first. `at` may equal lines.size(), which appends.
        if (at > 0 && lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol});
    }

    void set(std::string_view sectionName, std::string_view key, std::string_view v) {
        std::string_view s = trim(sectionName), k = trim(key);
        // All checks come before the first edit, so a throw leaves the document as it was. This
        // one goes first because toCp1252 below needs valid UTF-8.
        if (!validUtf8(s) || !validUtf8(k) || !validUtf8(v))
            throw Error("Texto com caracteres inválidos (não é UTF-8) para o arquivo INI.");
        if (s.empty()) throw Error("Seção vazia no arquivo INI.");
        if (k.empty()) throw Error("Chave vazia no arquivo INI.");
        // On reading, a ']' would end the name early and a line break would split the header.
        if (hasBreak(s) || s.find(']') != s.npos)
            throw Error("Nome de seção inválido para arquivo INI: " + std::string(s));
        // Such a key would not read back as itself: '=' would cut it short, a leading '[' would
        // make it a header, and ';' or '#' a comment.
        if (hasBreak(k) || k.find('=') != k.npos || k[0] == '[' || isComment(k))
            throw Error("Nome de chave inválido para arquivo INI: " + std::string(k));
        if (hasBreak(v))
            throw Error("O valor da chave " + std::string(k) + " contém quebra de linha e não pode ser gravado no arquivo INI.");

        // Scratch output; only the success of the conversions matters. Testing here reports the
        // problem before the document changes instead of in serialize.
        std::string encoded;
        if (encoding == Encoding::Windows1252 &&
            !(toCp1252(s, encoded) && toCp1252(k, encoded) && toCp1252(v, encoded)))
            throw Error("O texto contém caracteres que não podem ser gravados neste arquivo INI "
                        "(codificação Windows-1252).");

        std::string text = writeValue(v);
        Range r = section(s);
        if (r.found) {
            std::size_t vs;
            std::size_t i = find(r, k, &vs);
            if (i != std::string::npos) {
                // Keep the key as the file spells it and the blanks after '='.
                std::string& line = lines[i].text;
                while (vs < line.size() && (line[vs] == ' ' || line[vs] == '\t')) ++vs;
                // Replaces everything after the blanks, old quotes included, while the line keeps
                // its eol. In "Left  = 10" the value starts at 7, the blank moves vs to 8, and the
                // new text 20 gives "Left  = 20".
                line = line.substr(0, vs) + text;
                return;
            }
            // After the section's last key, so comments that open the next
            // section stay with it.
            std::size_t at = r.begin;
            std::string_view kk;
            for (std::size_t j = r.begin; j < r.end; ++j)
                if (keyOf(lines[j].text, kk, vs)) at = j + 1;
            insert(at, std::string(k) + "=" + text);
            return;
        }
        // One blank line sets the new section apart, unless the file is empty or already ends in a
        // blank line.
        if (!lines.empty() && !trim(lines.back().text).empty()) insert(lines.size(), "");
        insert(lines.size(), "[" + std::string(s) + "]");
        insert(lines.size(), std::string(k) + "=" + text);
    }

    void parse(std::string bytes) {
        lines.clear();
        std::string text;
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            encoding = Encoding::Utf8Bom;
            text = bytes.substr(3);
            if (!validUtf8(text)) {  // a BOM on a file that is not UTF-8 after all
                // The three BOM bytes are dropped here and serialize does not restore them for
                // this encoding.
                encoding = Encoding::Windows1252;
                text = fromCp1252(bytes.substr(3));
            }
        } else if (validUtf8(bytes)) {
            // Plain ASCII and empty files land here as well, so an accent added to them later is
            // written as UTF-8.
            encoding = Encoding::Utf8;
            text = std::move(bytes);
        } else {
            encoding = Encoding::Windows1252;
            text = fromCp1252(bytes);
        }
        // The first line end found becomes the one for added lines; without any, the CR LF default
        // stays. Existing lines keep their own, so mixed files stay mixed.
        bool eolSeen = false;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t nl = text.find('\n', i);
            Line line;
            if (nl == std::string::npos) {
                line.text = text.substr(i);
                i = text.size();
            } else {
                std::size_t end = nl;
                // The end > i test keeps an empty line from looking at a byte before its own
                // start. In "a=1\r\nb=2" nl is 4 and end becomes 3, giving text "a=1" and a
                // two-byte eol.
                if (end > i && text[end - 1] == '\r') --end;
                line.text = text.substr(i, end - i);
                line.eol = text.substr(end, nl + 1 - end);
                if (!eolSeen) {
                    eol = line.eol;
                    eolSeen = true;
                }
                i = nl + 1;
            }
            lines.push_back(std::move(line));
        }
    }

    std::string serialize(const std::string& path) const {
        std::string text;
        for (const Line& l : lines) {
            text += l.text;
            text += l.eol;
        }
        switch (encoding) {
        case Encoding::Utf8:
            return text;
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + text;
        case Encoding::Windows1252: {
            std::string out;
            if (!toCp1252(text, out))
                throw Error("O texto contém caracteres que não podem ser gravados no arquivo " + path +
                            " (codificação Windows-1252).");
            return out;
        }
        }
        return text;
    }
};

namespace {

using detail::Doc;

std::string errnoText(int err) { return std::strerror(err); }

// Reads the file into `doc`; a missing file is an empty one.
void load(const std::string& path, Doc& doc) {
    // Starting from a new Doc drops earlier content. For a missing file the defaults remain: no
    // lines, UTF-8, CR LF and exists false.
    doc = Doc{};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;
        throw Error("Não foi possível ler o arquivo " + path + ": " + errnoText(errno));
    }
    std::string bytes;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may overwrite errno, so it is saved for the message first.
            int err = errno;
            ::close(fd);
            throw Error("Não foi possível ler o arquivo " + path + ": " + errnoText(err));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    doc.exists = true;
    doc.parse(std::move(bytes));
}

mode_t processUmask() {
    // umask(2) can report the mask only by replacing it, which other threads would notice; /proc
    // gives it without a change. The value is read once, so later changes of the mask are not
    // seen.
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        return static_cast<mode_t>(022);
    }();
    return mask;
}

// Writes beside the file and renames over it: a crash leaves either the old
// file or the new one, never a part of it.
void writeAtomically(const std::string& path, const std::string& bytes) {
    std::string target = path;
    std::error_code ec;
    // rename acts on the link itself, so without this step the link would be replaced by a plain
    // file.
    if (fs::is_symlink(target, ec)) {  // keep the link; replace the file it names
        fs::path real = fs::canonical(target, ec);
        if (!ec) target = real.string();
    }
    fs::path tp(target);
    // The temporary file must share the target's folder, since rename cannot cross file systems.
    fs::path dir = tp.parent_path().empty() ? fs::path(".") : tp.parent_path();
    std::string tmpName = ".";
    tmpName += tp.filename().string();
    tmpName += ".XXXXXX";
    std::string tmpl = (dir / tmpName).string();
    const std::string failed = "Não foi possível gravar o arquivo " + path + ": ";

    // mkstemp writes the chosen name into tmpl in place, and the later unlink and rename calls
    // depend on that.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw Error(failed + errnoText(errno));
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw Error(failed + errnoText(err));
    };

    struct stat st;
    // mkstemp creates the file with mode 0600, so the mode has to be set: that of the existing
    // file, or for a new one 0666 less the umask, for example 0644 with 022.
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~processUmask());
    if (::fchmod(fd, mode) != 0) fail(errno);
    // write may accept fewer bytes than asked, so the loop continues from what is done.
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    if (::fsync(fd) != 0) fail(errno);
    // The descriptor must not be closed a second time, so from here on errors clean up without
    // `fail`.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        throw Error(failed + errnoText(err));
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        throw Error(failed + errnoText(err));
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {  // make the rename itself durable
        ::fsync(dfd);
        ::close(dfd);
    }
}

// One lock per file for the whole process: a writer re-reads the file under
// it, so two writers never lose each other's keys.
std::mutex& fileLock(const std::string& path) {
    static std::mutex mapLock;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::error_code ec;
    // Resolving the path makes different spellings and links to one file share a lock; the weak
    // form also accepts a file that does not exist yet.
    fs::path key = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) key = fs::absolute(path, ec).lexically_normal();
    // Guards the map alone and is released on return; the caller then locks the file's mutex.
    // Entries are not removed, so the returned reference stays valid.
    std::lock_guard g(mapLock);
    auto& m = locks[key.string()];
    if (!m) m = std::make_unique<std::mutex>();
    return *m;
}

}  // namespace

// ---------------------------------------------------------------- IniFile

IniFile::IniFile(std::string_view file) : path_(rt::path::resolve(file)), doc_(std::make_unique<detail::Doc>()) {
    load(path_, *doc_);
}

// These are defaulted here because unique_ptr needs the full Doc type to delete it, and the header
// only declares it. A moved-from object has a null doc_ and must not be used for lookups.
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

std::string IniFile::get(std::string_view section, std::string_view key, std::string_view def) const {
    std::string out;
    // `def` stands in for a missing key only; a key with an empty value returns "". Changes not
    // yet saved are visible.
    return doc_->value(section, key, out) ? out : std::string(def);
}

bool IniFile::contains(std::string_view section, std::string_view key) const {
    std::string out;
    return doc_->value(section, key, out) != nullptr;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    std::string_view n;
    for (const auto& l : doc_->lines) {
        if (!sectionOf(l.text, n)) continue;
        bool seen = false;
        for (const auto& s : out) seen = seen || rt::path::sameName(s, n);
        if (!seen) out.emplace_back(n);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    detail::Doc::Range r = doc_->section(section);
    std::string_view k;
    std::size_t vs;
    // Covers the first section of that name, like the lookups; an empty name lists the keys above
    // the first header.
    for (std::size_t i = r.begin; r.found && i < r.end; ++i) {
        if (!keyOf(doc_->lines[i].text, k, vs)) continue;
        bool seen = false;
        for (const auto& s : out) seen = seen || rt::path::sameName(s, k);
        if (!seen) out.emplace_back(k);
    }
    return out;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    if (doc_->holds(section, key, value)) return;
    doc_->set(section, key, value);  // refuses bad text before changing anything
    // Queued only after doc_->set has accepted the text, so refused text is not replayed by save.
    pending_.push_back({std::string(section), std::string(key), std::string(value)});
}

void IniFile::save() {
    if (pending_.empty()) return;
    std::lock_guard g(fileLock(path_));
    // Work happens on a separate Doc: if anything below throws, doc_ and pending_ are intact and
    // save can be called again.
    auto fresh = std::make_unique<detail::Doc>();
    load(path_, *fresh);
    // Replayed in order, so the last change to a key wins. This can still throw for text that set
    // accepted, if the file has since become Windows-1252.
    for (const Change& c : pending_) fresh->set(c.section, c.key, c.value);
    writeAtomically(path_, fresh->serialize(path_));
    fresh->exists = true;
    doc_ = std::move(fresh);
    pending_.clear();
}

void IniFile::reload() {
    auto fresh = std::make_unique<detail::Doc>();
    // A failed read throws before anything is replaced, so the old content and the pending changes
    // remain.
    load(path_, *fresh);
    doc_ = std::move(fresh);
    pending_.clear();
}

// The state at the last load or save, not a new look at the disk.
bool IniFile::exists() const { return doc_->exists; }
Encoding IniFile::encoding() const { return doc_->encoding; }

// ---------------------------------------------------------------- free functions

std::string get(std::string_view file, std::string_view section, std::string_view key, std::string_view def) {
    try {
        return IniFile(file).get(section, key, def);
    } catch (const Error&) {
        return std::string(def);  // an unreadable file reads as missing, as on Windows
    }
}

bool put(std::string_view file, std::string_view section, std::string_view key, std::string_view value,
         std::string* error) {
    std::string path = rt::path::resolve(file);
    try {
        std::lock_guard g(fileLock(path));
        Doc doc;
        load(path, doc);
        // Nothing is written when the value is already there, so the file keeps its modification
        // time.
        if (doc.holds(section, key, value)) return true;
        doc.set(section, key, value);
        writeAtomically(path, doc.serialize(path));
        return true;
    } catch (const Error& e) {
        if (error) *error = e.what();
        // Error derives from std::exception, so its handler has to come first. The one below adds
        // the path, which other exceptions may not mention.
        return false;
    } catch (const std::exception& e) {
        if (error) *error = "Não foi possível gravar o arquivo " + path + ": " + e.what();
        return false;
    }
}

std::string userFile(std::string_view name) {
    fs::path dir;
    const char* own = std::getenv("LUMO_USER_DIR");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as unset. This folder is taken as it is, with no
    // "lumo" added.
    if (own && *own) {
        dir = own;
    } else if (xdg && *xdg) {
        dir = fs::path(xdg) / "lumo";
    } else {
        std::string h = home && *home ? home : "";
        // Without HOME the password database gives the folder, copied at once because getpwuid
        // returns shared storage; failing that, the current folder is used.
        if (h.empty())
            if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
        dir = fs::path(h.empty() ? "." : h) / ".config" / "lumo";
    }
    std::error_code ec;
    // A failure here is not reported; it shows up when the file is written.
    fs::create_directories(dir, ec);
    return rt::path::resolve((dir / std::string(name)).string());
}

}  // namespace rt::ini
