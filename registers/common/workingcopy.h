#pragma once
// A form's working copy of child rows: a temporary table of the thread's
// connection that an inner list and the child's form work on until the
// parent's save writes the rows where they belong. The connection may be
// lost while the form is open (a killed session, a restarted server): its
// replacement has no such table. So the program keeps the rows too
// (remember() after every change) and restore() makes the table again on
// the new connection with them, telling the user once.
#include <string>
#include <string_view>

namespace registers {

// Whether a table name is that of a working copy (a temporary table): rows
// written there are not stored yet.
bool isWorkingCopy(std::string_view tableName);

class WorkingCopy {
public:
    // `bare`: the table's name without schema; `like`: the real table it
    // copies, with what CREATE TABLE ... (LIKE ...) takes of it.
    WorkingCopy(std::string bare, std::string like, std::string including = "INCLUDING DEFAULTS INCLUDING INDEXES");

    // The table inherits `like` instead of copying its shape: the real
    // table's reads on this connection see the copy's rows too.
    WorkingCopy& inheriting() {
        inherits_ = true;
        return *this;
    }

    const std::string& name() const { return name_; }   // "pg_temp.<bare>"
    // The statement that makes the table where it is missing.
    std::string createStatement() const;
    // Reads the table's rows into the program (kept as they were when it cannot).
    void remember();
    // Forgets them (the copy was emptied or dropped on purpose).
    void forget() { rows_.clear(); }
    // Where the connection lost the table, makes it again with the rows
    // remembered and, when `say`, says so; true when the table is there.
    bool restore(bool say = true);
    // Whether the last restore() made the table again.
    bool remade() const { return remade_; }
    // What the user is told once copies were made again.
    static void sayRestored();

private:
    std::string bare_, like_, including_, name_;
    bool inherits_ = false, remade_ = false;
    std::string rows_;   // as JSON in base64, the way the server gives them; empty: none
};

}  // namespace registers
