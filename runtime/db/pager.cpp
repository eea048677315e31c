#include "runtime/db/pager.h"

#include <algorithm>

#include "runtime/db/sqldriver.h"

namespace rt::db {

namespace {

SqlDriver* sqlDriver(Table& t) {
    if (!t.isOpen()) return nullptr;
    return dynamic_cast<SqlDriver*>(t.impl().driver.get());
}

}  // namespace

Pager::Pager(Table& table) : table_(table) {}
Pager::~Pager() = default;

void Pager::setKey(std::string_view key) { key_ = std::string(key); }
void Pager::setOrder(std::string sqlOrder) { order_ = std::move(sqlOrder); }
void Pager::setFilter(std::string sqlWhere) { filter_ = std::move(sqlWhere); }
void Pager::setWalkedFilter(std::string sqlWhere, int walk) {
    if (sqlWhere.empty() || walk <= 0) walked_.reset();
    else walked_ = std::make_unique<WalkedFilter>(WalkedFilter{std::move(sqlWhere), walk});
}
void Pager::setView(std::string select, std::vector<std::string> extra, std::size_t keyCount) {
    view_ = std::make_unique<ViewSource>(ViewSource{std::move(select), std::move(extra), keyCount});
}

// Reads up to n+1 rows from `edge` (nullptr: from the start/end) in one
// direction; the extra row only tells whether more exist.
static int readRows(Table& t, const ViewSource* view, const WalkedFilter* walked, const std::string& key,
                    const std::string& order, const std::string& filter, bool lookAhead,
                    const PageRow* edge, bool fromRecord, bool inclusive, bool forward, int n,
                    std::vector<PageRow>& out, bool& more, std::string& sql) {
    out.clear();
    more = false;
    SqlDriver* d = sqlDriver(t);
    if (!d) return fail(t.isOpen() ? RecordNotAvailable : FileNotOpen);
    struct ViewFor {
        SqlDriver* d;
        ~ViewFor() { d->setView(nullptr); }
    } viewFor{d};
    d->setView(view);
    KeyDecl holder;
    const KeyDecl* k = findKey(t, key, holder);
    std::vector<OrderItem> items;
    int keyLen = 0;
    if (!d->totalOrder(k, order, items, &keyLen))
        return fail(RecordNotAvailable, "Ordem sem colunas da tabela: " + (order.empty() ? key : order));
    std::vector<RawRow> rows;
    const std::string where = d->keyFilter(k, filter);
    int rc;
    if (fromRecord) {
        std::vector<OrderItem> lead(items.begin(), items.begin() + keyLen);
        RawRow v = d->recordValues(lead);
        rc = d->readBatch(items, &v, lead.size(), inclusive, forward, n + (lookAhead ? 1 : 0), where, rows, &sql, walked);
    } else if (edge) {
        RawRow v = d->edgeValues(items, edge->values);
        rc = d->readBatch(items, &v, items.size(), inclusive, forward, n + (lookAhead ? 1 : 0), where, rows, &sql, walked);
    } else {
        rc = d->readBatch(items, nullptr, 0, true, forward, n + (lookAhead ? 1 : 0), where, rows, &sql, walked);
    }
    if (rc) return rc;
    if (static_cast<int>(rows.size()) > n) {
        more = true;
        rows.resize(static_cast<std::size_t>(n));
    }
    for (auto& r : rows) out.push_back(PageRow{std::move(r)});
    return ok();
}

int Pager::first(int n) {
    std::vector<PageRow> rows;
    bool more;
    int rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, nullptr, false, true, true, n, rows, more, lastSql_);
    if (rc) return rc;
    rows_ = std::move(rows);
    moreBefore_ = false;
    moreAfter_ = more;
    index_ = 0;
    return 0;
}

int Pager::last(int n) {
    std::vector<PageRow> rows;
    bool more;
    int rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, nullptr, false, true, false, n, rows, more, lastSql_);
    if (rc) return rc;
    std::reverse(rows.begin(), rows.end());
    rows_ = std::move(rows);
    moreBefore_ = more;
    moreAfter_ = false;
    index_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    return 0;
}

int Pager::next(int n) {
    if (rows_.empty()) return first(n);
    std::vector<PageRow> rows;
    bool more;
    int rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, &rows_.back(), false, false, true, n, rows, more, lastSql_);
    if (rc) return rc;
    if (rows.empty()) {
        moreAfter_ = false;
        return 0;
    }
    rows_ = std::move(rows);
    moreBefore_ = true;
    moreAfter_ = more;
    index_ = 0;
    return 0;
}

int Pager::previous(int n) {
    if (rows_.empty()) return last(n);
    std::vector<PageRow> rows;
    bool more;
    int rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, &rows_.front(), false, false, false, n, rows, more, lastSql_);
    if (rc) return rc;
    if (rows.empty()) {
        moreBefore_ = false;
        return 0;
    }
    std::reverse(rows.begin(), rows.end());
    rows_ = std::move(rows);
    moreBefore_ = more;
    moreAfter_ = true;
    index_ = static_cast<int>(rows_.size()) - 1;
    return 0;
}

int Pager::after(const PageRow& edge, int n) {
    PageRow e = edge;
    std::vector<PageRow> rows;
    bool more;
    int rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, &e, false, false, true, n, rows, more, lastSql_);
    if (rc) return rc;
    rows_ = std::move(rows);
    moreBefore_ = true;
    moreAfter_ = more;
    index_ = 0;
    return 0;
}

int Pager::before(const PageRow& edge, int n) {
    PageRow e = edge;
    std::vector<PageRow> rows;
    bool more;
    int rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, &e, false, false, false, n, rows, more, lastSql_);
    if (rc) return rc;
    std::reverse(rows.begin(), rows.end());
    rows_ = std::move(rows);
    moreBefore_ = more;
    moreAfter_ = true;
    index_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    return 0;
}

int Pager::around(int n, int above) {
    if (n <= 0) return first(n);
    above = std::clamp(above, 0, n - 1);
    std::vector<PageRow> fwd, back;
    bool moreFwd = false, moreBack = false;
    // Rows before the values, then the rest of the page from them; near an
    // end the other side fills the page.
    int rc = 0;
    if (above > 0) {
        rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, nullptr, true, false, false, above, back, moreBack, lastSql_);
        if (rc) return rc;
    }
    int want = n - static_cast<int>(back.size());
    rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, nullptr, true, true, true, want, fwd, moreFwd, lastSql_);
    if (rc) return rc;
    // Without the look-ahead row, a full read before the values may have more.
    bool maybeBack = moreBack || (!lookAhead_ && static_cast<int>(back.size()) == above);
    if (static_cast<int>(fwd.size()) < want && (maybeBack || above == 0)) {
        rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, nullptr, true, false, false, n - static_cast<int>(fwd.size()),
                      back, moreBack, lastSql_);
        if (rc) return rc;
    }
    std::reverse(back.begin(), back.end());
    rows_ = std::move(back);
    index_ = static_cast<int>(rows_.size());
    for (auto& r : fwd) rows_.push_back(std::move(r));
    if (index_ >= static_cast<int>(rows_.size())) index_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    moreBefore_ = moreBack;
    moreAfter_ = moreFwd;
    return 0;
}

int Pager::reread(int n) {
    if (n <= 0) n = rows_.empty() ? 1 : static_cast<int>(rows_.size());
    if (rows_.empty()) return first(n);
    bool wasBefore = moreBefore_;
    PageRow top = rows_.front();
    std::vector<PageRow> rows;
    bool more;
    int rc = readRows(table_, view_.get(), walked_.get(), key_, order_, filter_, lookAhead_, &top, false, true, true, n, rows, more, lastSql_);
    if (rc) return rc;
    rows_ = std::move(rows);
    moreAfter_ = more;
    moreBefore_ = wasBefore;
    if (index_ >= static_cast<int>(rows_.size())) index_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
    return 0;
}

void Pager::load(const PageRow& row) {
    if (SqlDriver* d = sqlDriver(table_)) d->load(row.values);
}

std::string Pager::text(const PageRow& row, int field) const {
    SqlDriver* d = sqlDriver(table_);
    if (!d || field < 0 || field >= static_cast<int>(row.values.size())) return {};
    return d->canonical(field, row.values[static_cast<std::size_t>(field)]);
}

std::string Pager::extra(const PageRow& row, std::size_t k) const {
    SqlDriver* d = sqlDriver(table_);
    if (!d) return {};
    std::size_t at = d->columns().size() + k;
    return at < row.values.size() && row.values[at] ? *row.values[at] : std::string();
}

std::string Pager::extra(const PageRow& row, std::string_view column) const {
    if (!view_) return {};
    const auto& names = view_->extra;
    auto at = std::find(names.begin(), names.end(), column);
    return at == names.end() ? std::string() : extra(row, static_cast<std::size_t>(at - names.begin()));
}

}  // namespace rt::db
