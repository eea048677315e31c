#pragma once
// The dictionary: one declaration per table, from which every table
// operation builds its SQL and the local driver lays out its files.
//
// A record is a plain struct of runtime values; its declaration names each
// member once:
//
//   struct RegiaoRecord {
//       rt::Long id_regiao = 0;
//       rt::String<60> descricao;
//       rt::Byte ativa = 0;
//   };
//   const rt::db::TableDecl& regiaoDecl() {
//       static const auto d = rt::db::declare<RegiaoRecord>("regiao", "REG", rt::db::Driver::ODBC)
//           .physical("tov.regiao")
//           .field("ID_REGIAO", &RegiaoRecord::id_regiao, rt::db::readOnly)
//           .field("DESCRICAO", &RegiaoRecord::descricao)
//           .field("ATIVA", &RegiaoRecord::ativa)
//           .key("PK_REGIAO", rt::db::Primary, {"ID_REGIAO"})
//           .key("KEYNOME", rt::db::Duplicates, {"DESCRICAO"})
//           .done();
//       return d;
//   }
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"

namespace rt::db {

enum class Driver { ODBC, Local, DOS, ASCII };
enum class FieldType { Byte, Short, Long, Real, Decimal, Date, Time, String, CString };
enum class KeyKind { Primary, Unique, Duplicates };
// Text of DOS and ASCII files: Guess reads UTF-8 when the bytes are valid
// UTF-8, else Windows-1252, and writes UTF-8; the others read and write
// their encoding (Windows-1252: one byte a character, so fixed widths are
// character counts).
enum class Encoding { Guess, Utf8, Windows1252 };
inline constexpr KeyKind Primary = KeyKind::Primary;
inline constexpr KeyKind Unique = KeyKind::Unique;
inline constexpr KeyKind Duplicates = KeyKind::Duplicates;

// Column flags of an ODBC field.
enum FieldFlag : unsigned {
    none = 0,
    readOnly = 1,       // filled by the database (serial key); read back after an insert
    noUpdateMatch = 2,  // left out of the row match of an update or delete
    neverLoaded = 4,    // never read into the record nor written: the column keeps what it holds
    secret = 8,         // a password: its values are always bound, never written into a statement's
                        // text, so no logged statement or message shows them
};

struct FieldDecl {
    std::string name;        // without prefix, upper case: "DESCRICAO"
    FieldType type;
    std::size_t offset;      // of the member inside the record struct
    int size = 0;            // STRING/CSTRING: declared n; DECIMAL: digits
    int places = 0;          // DECIMAL: digits after the point
    std::string column;      // database column (default: the name in lower case)
    unsigned flags = none;
    bool readOnly() const { return flags & FieldFlag::readOnly; }
    bool noUpdateMatch() const { return flags & FieldFlag::noUpdateMatch; }
    bool neverLoaded() const { return flags & FieldFlag::neverLoaded; }
    bool secret() const { return flags & FieldFlag::secret; }
};

// Key options (local files).
enum KeyOption : unsigned {
    leaveOutBlank = 1,  // rows whose key fields are all blank or zero stay out of the key (any number of them)
    ignoreCase = 2,     // text fields compare without regard to case
};

struct KeyDecl {
    std::string name;        // "KEYNOME"
    KeyKind kind;
    std::vector<int> fields; // indexes into TableDecl::fields; empty: dynamic key
    unsigned options = 0;    // KeyOption bits
    bool unique() const { return kind != KeyKind::Duplicates; }
    bool leavesOutBlank() const { return options & KeyOption::leaveOutBlank; }
    bool ignoresCase() const { return options & KeyOption::ignoreCase; }
};

struct TableDecl {
    std::string label;       // "regiao"
    std::string prefix;      // "REG"
    Driver driver;
    std::string physicalName;                  // fixed name ("tov.regiao", "..\dados\setor.tps")
    std::function<std::string()> physicalFrom; // or read from a variable when opened
    bool perThread = true;
    bool createWhenMissing = false;
    bool readOnlyFile = false;                 // local files: opened for reading only
    int layoutVersion = 1;                     // local files: bumped when the layout changes
    Encoding encoding = Encoding::Guess;       // DOS and ASCII files
    std::vector<FieldDecl> fields;
    std::vector<KeyDecl> keys;

    int fieldIndex(std::string_view name) const;        // -1 when absent
    const KeyDecl* key(std::string_view name) const;    // nullptr when absent
    const KeyDecl* primaryKey() const;                  // nullptr when none
    std::string physical() const { return physicalFrom ? physicalFrom() : physicalName; }
};

template <class T> struct FieldTypeOf;
template <> struct FieldTypeOf<rt::Byte> { static constexpr FieldType value = FieldType::Byte; };
template <> struct FieldTypeOf<rt::Short> { static constexpr FieldType value = FieldType::Short; };
template <> struct FieldTypeOf<rt::Long> { static constexpr FieldType value = FieldType::Long; };
template <> struct FieldTypeOf<rt::Real> { static constexpr FieldType value = FieldType::Real; };
template <> struct FieldTypeOf<rt::Date> { static constexpr FieldType value = FieldType::Date; };
template <> struct FieldTypeOf<rt::Time> { static constexpr FieldType value = FieldType::Time; };

// Builds a TableDecl for the record type R.
template <class R>
class Declare {
public:
    Declare(std::string label, std::string prefix, Driver driver) {
        d_.label = std::move(label);
        d_.prefix = std::move(prefix);
        d_.driver = driver;
    }
    Declare& physical(std::string name) { d_.physicalName = std::move(name); return *this; }
    Declare& physicalFrom(std::function<std::string()> f) { d_.physicalFrom = std::move(f); return *this; }
    Declare& processWide() { d_.perThread = false; return *this; }
    Declare& create() { d_.createWhenMissing = true; return *this; }
    Declare& readOnlyFile() { d_.readOnlyFile = true; return *this; }
    Declare& layoutVersion(int v) { d_.layoutVersion = v; return *this; }
    Declare& encoding(Encoding e) { d_.encoding = e; return *this; }

    // `member` may belong to a base of R: records over one physical table can
    // share one struct of fields; the offset is still taken inside R.
    template <class M, class B>
        requires std::is_base_of_v<B, R>
    Declare& field(std::string name, M B::*member, unsigned flags = none, std::string column = {}) {
        static const R probe{};
        M R::*inR = member;
        FieldDecl f;
        f.name = std::move(name);
        f.offset = reinterpret_cast<const char*>(&(probe.*inR)) - reinterpret_cast<const char*>(&probe);
        f.flags = flags;
        if constexpr (std::is_base_of_v<rt::Text, M>) {
            f.type = (probe.*member).isCString() ? FieldType::CString : FieldType::String;
            f.size = static_cast<int>((probe.*member).size());
        } else if constexpr (std::is_base_of_v<rt::Decimal, M>) {
            f.type = FieldType::Decimal;
            f.size = (probe.*member).digits();
            f.places = (probe.*member).places();
        } else {
            f.type = FieldTypeOf<M>::value;
        }
        f.column = column.empty() ? lowerAscii(f.name) : std::move(column);
        d_.fields.push_back(std::move(f));
        return *this;
    }
    // Same as field() with an explicit column name.
    template <class M, class B>
        requires std::is_base_of_v<B, R>
    Declare& column(std::string name, M B::*member, std::string column, unsigned flags = none) {
        return field(std::move(name), member, flags, std::move(column));
    }
    Declare& key(std::string name, KeyKind kind, std::initializer_list<std::string_view> fields,
                 unsigned options = 0);

    TableDecl done() { return std::move(d_); }

private:
    static std::string lowerAscii(std::string s) {
        for (auto& c : s) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
    TableDecl d_;
};

template <class R>
Declare<R>& Declare<R>::key(std::string name, KeyKind kind, std::initializer_list<std::string_view> fields,
                            unsigned options) {
    KeyDecl k{std::move(name), kind, {}, options};
    for (auto f : fields) {
        int i = d_.fieldIndex(f);
        if (i < 0) throw std::logic_error("key " + k.name + " of " + d_.label + ": no field " + std::string(f));
        k.fields.push_back(i);
    }
    d_.keys.push_back(std::move(k));
    return *this;
}

template <class R>
Declare<R> declare(std::string label, std::string prefix, Driver driver) {
    return Declare<R>(std::move(label), std::move(prefix), driver);
}

}  // namespace rt::db
