#pragma once
// Field access shared by the drivers (not a public header): a field of a
// record buffer reached through its declaration, and its text forms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/db/decl.h"

namespace rt::db::field {

inline char* at(void* rec, const FieldDecl& f) { return static_cast<char*>(rec) + f.offset; }
inline const char* at(const void* rec, const FieldDecl& f) { return static_cast<const char*>(rec) + f.offset; }
inline rt::Text& text(void* rec, const FieldDecl& f) { return *reinterpret_cast<rt::Text*>(at(rec, f)); }
inline const rt::Text& text(const void* rec, const FieldDecl& f) { return *reinterpret_cast<const rt::Text*>(at(rec, f)); }
inline rt::Decimal& decimal(void* rec, const FieldDecl& f) { return *reinterpret_cast<rt::Decimal*>(at(rec, f)); }
inline const rt::Decimal& decimal(const void* rec, const FieldDecl& f) { return *reinterpret_cast<const rt::Decimal*>(at(rec, f)); }
inline bool isText(const FieldDecl& f) { return f.type == FieldType::String || f.type == FieldType::CString; }

// Integer value of an integer-like field (BYTE, SHORT, LONG, DATE, TIME).
std::int64_t integer(const void* rec, const FieldDecl& f);
// Stores an integer into an integer-like field, cut to its type.
void setInteger(void* rec, const FieldDecl& f, std::int64_t v);

// Canonical form (Table::fieldText): clipped texts, "-12.50", day numbers.
std::string canonical(const void* rec, const FieldDecl& f);
bool setCanonical(void* rec, const FieldDecl& f, std::string_view s);

// Blank/zero (how 0), lowest (-1) or highest (+1) value.
void clear(void* rec, const FieldDecl& f, int how);
bool isBlank(const void* rec, const FieldDecl& f);

// The database's text form: what a column of the field's type is written
// with and read from. nullopt is NULL (a DATE/TIME of 0; a blank field whose
// NULL flag is set).
std::optional<std::string> toDb(const void* rec, const FieldDecl& f, bool nullFlag);
// Reads the database's text into the field (NULL clears it). Texts are cut
// to the field; numbers are read leniently ("12.00" into a LONG, "t"/"f").
void fromDb(void* rec, const FieldDecl& f, const std::optional<std::string>& v);
// The same from a view of the text (`null` for NULL), for streamed rows.
void fromDb(void* rec, const FieldDecl& f, std::string_view v, bool null);

// The canonical form (as canonical()) of a database text read into field f.
std::string canonicalFromDb(const FieldDecl& f, const std::optional<std::string>& v);

// Shortest text that reads back as the same double.
std::string realText(double v);

}  // namespace rt::db::field
