/*
 * Each operation on a table is passed on to a driver object that exists only while the table is
 * open. open() picks the driver from the declaration. The data calls check that state first, so a
 * closed table gives an error, an empty result or no action. What must outlast a close, such as
 * the name override, filter, order, dynamic key fields and NULL flags, is kept in the table's own
 * Impl.
 */
#include "runtime/db/table.h"

#include "runtime/db/engine.h"
#include "runtime/db/field.h"
#include "runtime/db/odbc.h"

namespace rt::db {

void rollbackThreadOdbc();
void rollbackThreadLocal();

void rollbackThread() {
    rollbackThreadOdbc();
    rollbackThreadLocal();
}

// Returns a pointer into the declaration or to the caller's holder, so holder must live as long as
// the result is used. The result is null for an unknown name, or for an empty name when the table
// has neither a primary nor a unique key.
const KeyDecl* findKey(const Table& t, std::string_view name, KeyDecl& holder) {
    const TableDecl& d = t.decl();
    const KeyDecl* k = nullptr;
    if (name.empty()) {
        k = d.primaryKey();
        if (!k)
            for (const auto& x : d.keys)
                if (x.unique()) {
                    k = &x;
                    break;
                }
        return k;
    }
    k = d.key(name);
    if (!k) return nullptr;
    // A key declared without fields takes them from setKeyFields(). They go into a copy because
    // the declaration is const. Until they are given, the key comes back with no fields.
    if (k->fields.empty()) {
        auto& im = const_cast<Table&>(t).impl();
        auto it = im.dynamicKeys.find(k->name);
        if (it == im.dynamicKeys.end()) return k;
        holder = *k;
        holder.fields = it->second;
        return &holder;
    }
    return k;
}

Table::Table(const TableDecl& decl, void* record) : decl_(&decl), record_(record), impl_(std::make_unique<Impl>()) {
    // These three lists run parallel to the declared fields and are sized once here, so a field
    // index is valid in all of them.
    impl_->nullFlags.assign(decl.fields.size(), false);
    impl_->extremes.assign(decl.fields.size(), std::nullopt);
    impl_->extremeSide.assign(decl.fields.size(), 0);
}

Table::~Table() {
    if (impl_ && impl_->driver) {
        impl_->driver->close();
        impl_->driver.reset();
    }
}

void Table::setName(std::string physical) { impl_->nameOverride = std::move(physical); }

// While the table is open this is the name it was opened under, so a setName() made meanwhile
// shows only after the close.
std::string Table::name() const {
    if (impl_->open) return impl_->openedName;
    if (!impl_->nameOverride.empty()) return impl_->nameOverride;
    return decl_->physical();
}

static std::string clippedName(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

int Table::open() {
    if (impl_->open) {
        ++impl_->useCount;
        return ok();
    }
    std::string physical = clippedName(!impl_->nameOverride.empty() ? impl_->nameOverride : decl_->physical());
    std::unique_ptr<TableDriver> d;
    switch (decl_->driver) {
    case Driver::ODBC: d = makeOdbcDriver(*this); break;
    case Driver::Local: d = makeLocalDriver(*this); break;
    case Driver::DOS: d = makeDosDriver(*this); break;
    case Driver::ASCII: d = makeAsciiDriver(*this); break;
    }
    // The driver stays local until its open succeeds, so a failure leaves the table closed with
    // its use count unchanged.
    int rc = d->open(physical);
    if (rc) return rc;
    impl_->driver = std::move(d);
    impl_->open = true;
    impl_->openedName = physical;
    impl_->useCount = 1;
    return ok();
}

int Table::openExclusive() {
    // Raised only when this call will really open the table. If it is already open, the call just
    // counts one more user.
    impl_->exclusive = !impl_->open;
    int rc = open();
    impl_->exclusive = false;
    return rc;
}

void Table::close() {
    if (!impl_->open) return;
    // After two opens, the first close takes the count from 2 to 1 and leaves the driver running;
    // the second reaches 0 and closes it.
    if (--impl_->useCount > 0) return;
    forceClose();
}

void Table::forceClose() {
    if (impl_->driver) impl_->driver->close();
    impl_->driver.reset();
    impl_->open = false;
    impl_->useCount = 0;
    impl_->openedName.clear();
}

bool Table::isOpen() const { return impl_->open; }
int Table::useCount() const { return impl_->useCount; }

void Table::clear(int how) {
    for (std::size_t i = 0; i < decl_->fields.size(); ++i) {
        const FieldDecl& f = decl_->fields[i];
        field::clear(record_, f, how);
        impl_->nullFlags[i] = false;
        if (how) {
            // Read back after the field was cleared, so this is the canonical text of the extreme
            // value now in the record. The side keeps only the sign of how.
            impl_->extremes[i] = field::canonical(record_, f);
            impl_->extremeSide[i] = static_cast<signed char>(how < 0 ? -1 : 1);
        } else {
            impl_->extremes[i].reset();
            impl_->extremeSide[i] = 0;
        }
    }
}

// Returns from the enclosing function with an error code, so it fits only members returning int;
// the others test the open state themselves.
#define NEED_OPEN()                                                                   \
    do {                                                                              \
        if (!impl_->open) return fail(FileNotOpen, "Tabela " + decl_->label + " fechada."); \
    } while (0)

int Table::get(std::string_view key) {
    NEED_OPEN();
    // The key found may live in this local holder, so the driver can use it only during the call.
    KeyDecl holder;
    const KeyDecl* k = findKey(*this, key, holder);
    if (!k) return fail(RecordNotFound, "Chave inexistente: " + std::string(key));
    return impl_->driver->get(*k);
}

void Table::set(std::string_view key) {
    clearError();
    if (!impl_->open) {
        fail(FileNotOpen);
        return;
    }
    KeyDecl holder;
    // An unknown key raises no error here, unlike in get(): the driver receives a null key.
    impl_->driver->set(findKey(*this, key, holder), false);
}

void Table::setFrom(std::string_view key) {
    clearError();
    if (!impl_->open) {
        fail(FileNotOpen);
        return;
    }
    KeyDecl holder;
    impl_->driver->set(findKey(*this, key, holder), true);
}

int Table::next() {
    NEED_OPEN();
    return impl_->driver->next();
}

int Table::previous() {
    NEED_OPEN();
    return impl_->driver->previous();
}

void Table::setFilter(std::string sqlWhere) { impl_->filter = std::move(sqlWhere); }
void Table::setOrder(std::string sqlOrder) { impl_->order = std::move(sqlOrder); }
const std::string& Table::filter() const { return impl_->filter; }
const std::string& Table::order() const { return impl_->order; }

int Table::add() {
    NEED_OPEN();
    return impl_->driver->add(0);
}
int Table::add(std::size_t length) {
    NEED_OPEN();
    return impl_->driver->add(length);
}
int Table::put() {
    NEED_OPEN();
    return impl_->driver->put();
}
int Table::remove() {
    NEED_OPEN();
    return impl_->driver->remove();
}
int Table::hold(int seconds) {
    NEED_OPEN();
    return impl_->driver->hold(seconds);
}
void Table::release() {
    if (impl_->open) impl_->driver->release();
}
void Table::watch() { impl_->watchNext = true; }

std::string Table::position() const {
    if (!impl_->open) return {};
    return impl_->driver->position();
}
int Table::reget(std::string_view pos) {
    NEED_OPEN();
    return impl_->driver->reget(pos);
}
std::int64_t Table::records() {
    if (!impl_->open) {
        fail(FileNotOpen);
        // A closed table and an empty one both give 0; only the error state tells them apart.
        return 0;
    }
    return impl_->driver->records();
}

int Table::beginTransaction(int seconds) {
    NEED_OPEN();
    return impl_->driver->beginTransaction(seconds);
}
int Table::commit() {
    NEED_OPEN();
    return impl_->driver->commit();
}
void Table::rollback() {
    if (impl_->open) impl_->driver->rollback();
}

int Table::sendSQL(std::string_view statement) {
    NEED_OPEN();
    // Copied before sending, so the text is available even when the statement fails.
    impl_->lastStatement = std::string(statement);
    return impl_->driver->sendSQL(statement);
}
const std::string& Table::lastStatement() const { return impl_->lastStatement; }

void Table::setKeyFields(std::string_view key, const std::vector<std::string>& fieldNames) {
    const KeyDecl* k = decl_->key(key);
    if (!k) return;
    std::vector<int> idx;
    for (const auto& n : fieldNames) {
        int i = decl_->fieldIndex(n);
        // Names that are not fields are skipped: three names with one unknown give a key of two
        // fields.
        if (i >= 0) idx.push_back(i);
    }
    impl_->dynamicKeys[k->name] = std::move(idx);
}

int Table::fieldCount() const { return static_cast<int>(decl_->fields.size()); }
int Table::fieldIndex(std::string_view name) const { return decl_->fieldIndex(name); }
// An index out of range throws, a negative one too, since it becomes a huge unsigned number.
const FieldDecl& Table::field(int i) const { return decl_->fields.at(static_cast<std::size_t>(i)); }
void* Table::fieldAddress(int i) { return field::at(record_, field(i)); }
std::string Table::fieldText(int i) const { return field::canonical(record_, field(i)); }
bool Table::setFieldText(int i, std::string_view text) {
    if (!field::setCanonical(record_, field(i), text)) return false;
    return true;
}
bool Table::isNull(int i) const {
    // The flag alone is not enough: a field read as NULL and then given "Sul" is no longer NULL,
    // though its flag is still set.
    return impl_->nullFlags.at(static_cast<std::size_t>(i)) && field::isBlank(record_, field(i));
}
void Table::setNull(int i) {
    // Blanked first, because isNull() also requires a blank value.
    field::clear(record_, field(i), 0);
    impl_->nullFlags.at(static_cast<std::size_t>(i)) = true;
}
void Table::clearNull(int i) { impl_->nullFlags.at(static_cast<std::size_t>(i)) = false; }

}  // namespace rt::db
