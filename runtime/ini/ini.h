#pragma once
// INI files as the system keeps them: window positions, list filters, the
// user-access library's WIN.INI entries. Sections and keys are found without
// regard to case; keys may hold blanks and accents ("Opção Consulta") and are
// written as plain text. A file is read as UTF-8 when it is valid UTF-8 and
// as Windows-1252 otherwise, and is written back in the encoding it had (new
// files: UTF-8), with every other line, comment and the order untouched.
// Writes replace the file atomically; writers of one file in this process
// take turns and never lose each other's keys.
//
// File names are Windows-style paths relative to the working folder
// (rt::path::resolve).
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rt::ini {

// A failed write or a text that cannot go into an INI file; the message is
// the user's (Portuguese).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Encoding { Utf8, Utf8Bom, Windows1252 };

namespace detail {
struct Doc;
}

// GETINI: the value of `key` in `section`, or `def` when the file, the section
// or the key is missing. A value in quotes loses them, and surrounding blanks
// are dropped, as Windows reads it.
std::string get(std::string_view file, std::string_view section, std::string_view key,
                std::string_view def = {});

// PUTINI: writes `key`=`value` into `section`, adding the section or the key
// where missing. Returns false when the file cannot be written or the text
// cannot be stored (a line break in it, a character the file's encoding
// lacks); `error` then receives the message and the file is unchanged.
bool put(std::string_view file, std::string_view section, std::string_view key,
         std::string_view value, std::string* error = nullptr);

// A file of the user's, such as "WIN.INI" or the registry's store, in
// $LUMO_USER_DIR, else $XDG_CONFIG_HOME/lumo, else ~/.config/lumo. The folder
// is created when missing. The result is a local path for get/put/IniFile.
std::string userFile(std::string_view name);

// One file for several reads, or several changes written at once.
class IniFile {
public:
    // Reads the file; a missing file is an empty one.
    explicit IniFile(std::string_view file);
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    std::string get(std::string_view section, std::string_view key, std::string_view def = {}) const;
    bool contains(std::string_view section, std::string_view key) const;
    // Names as the file spells them, in file order; the first of duplicates.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // Changes the value in memory; save() writes it. Throws Error for a text
    // that cannot be stored.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Reads the file again and writes the changes made since the last save
    // onto it, so that keys written meanwhile by others are kept. Throws Error.
    void save();
    // Reads the file again, dropping unsaved changes.
    void reload();

    const std::string& path() const { return path_; }
    bool exists() const;
    Encoding encoding() const;

private:
    struct Change {
        std::string section, key, value;
    };
    std::string path_;
    std::unique_ptr<detail::Doc> doc_;
    std::vector<Change> pending_;
};

}  // namespace rt::ini
