#include "runtime/db/sqldriver.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "runtime/db/field.h"

namespace rt::db {

namespace {

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// `s` equals `upper` (already in capitals) ignoring the case of ASCII letters.
bool sameUpper(std::string_view s, std::string_view upper) {
    if (s.size() != upper.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(upper[i])) return false;
    return true;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// An order item written as an expression of exactly one column: that
// column's index and the expression with "{}" in its place. Single quotes
// are refused (no literals in an order).
bool expressionItem(const std::string& part, const std::function<int(const std::string&)>& columnOf, int& col,
                    std::string& expr) {
    if (part.find('\'') != std::string::npos || part.find(';') != std::string::npos) return false;
    col = -1;
    expr.clear();
    std::size_t i = 0;
    while (i < part.size()) {
        char c = part[i];
        if (c == '"') {
            std::size_t end = part.find('"', i + 1);
            if (end == std::string::npos) return false;
            expr += part.substr(i, end + 1 - i);
            i = end + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < part.size() && (std::isalnum(static_cast<unsigned char>(part[j])) || part[j] == '_')) ++j;
            std::string word = part.substr(i, j - i);
            bool qualified = (i > 0 && part[i - 1] == '.') || (j < part.size() && (part[j] == '(' || part[j] == '.')) ||
                             (i >= 2 && part.compare(i - 2, 2, "::") == 0);
            int c2 = qualified ? -1 : columnOf(word);
            if (c2 >= 0) {
                if (col >= 0 && col != c2) return false;
                col = c2;
                expr += "{}";
            } else {
                expr += word;
            }
            i = j;
        } else {
            expr += c;
            ++i;
        }
    }
    return col >= 0;
}

}  // namespace

std::string OrderItem::over(const std::string& operand) const {
    if (expr.empty()) return operand;
    std::string out = expr;
    for (std::size_t at = out.find("{}"); at != std::string::npos; at = out.find("{}", at + operand.size()))
        out.replace(at, 2, operand);
    return out;
}

int RowSource::nextCells(const CellRow*& row) {
    int rc = next(held_);
    if (rc) return rc;
    heldCells_.resize(held_.size());
    for (std::size_t i = 0; i < held_.size(); ++i)
        heldCells_[i] = held_[i] ? CellRef{held_[i]->data(), held_[i]->size(), false} : CellRef{};
    row = &heldCells_;
    return 0;
}

void SqlDriver::fromCell(int field, const CellRef& v) {
    if (v.null) fromRaw(field, std::nullopt);
    else fromRaw(field, std::string(v.view()));
}

std::uint64_t SqlDriver::nextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void SqlDriver::noteStatement(const std::string& sql) {
    t_.impl().lastStatement = sql;
    if (log_) log_->push_back(sql);
}

std::string SqlDriver::value(int column, const Raw& v, std::vector<SqlParam>& params, bool assigned) const {
    const SqlColumn& c = colAt(column);
    const bool secret = c.field >= 0 && t_.decl().fields[static_cast<std::size_t>(c.field)].secret();
    if (!secret)
        if (auto lit = literal(c, v, !assigned)) return *lit;
    params.push_back({column, v});
    return placeholder(c);
}

std::string SqlDriver::selectList() const {
    std::string s;
    for (std::size_t i = 0; i < cols_.size(); ++i) {
        if (i) s += ", ";
        s += cols_[i].sql;
    }
    return s;
}

void SqlDriver::setView(const ViewSource* v) {
    view_ = v;
    viewCols_.clear();
    // The key columns that tell a view's rows apart are never NULL, so a page
    // edge over them is one row comparison.
    if (v)
        for (std::size_t k = 0; k < v->extra.size(); ++k)
            viewCols_.push_back(SqlColumn{v->extra[k], -1, {}, k < v->keyCount});
}

const SqlColumn& SqlDriver::colAt(int i) const {
    auto n = static_cast<int>(cols_.size());
    return i < n ? cols_[static_cast<std::size_t>(i)] : viewCols_[static_cast<std::size_t>(i - n)];
}

void SqlDriver::resetScan() {
    scanActive_ = false;
    order_.clear();
    keyLen_ = 0;
    start_.reset();
    startSide_.clear();
    edge_.reset();
    buf_.clear();
    batch_ = 16;
    held();
    if (stream_) stream_->close();
    stream_.reset();
    streamRows_ = false;
}

bool SqlDriver::totalOrder(const KeyDecl* key, const std::string& explicitOrder, std::vector<OrderItem>& items,
                           int* keyLen, int* distinctLen) const {
    items.clear();
    if (distinctLen) *distinctLen = 0;
    const TableDecl& d = t_.decl();
    auto columnOfField = [&](int f) -> int {
        for (std::size_t i = 0; i < cols_.size(); ++i)
            if (cols_[i].field == f) return static_cast<int>(i);
        return -1;
    };
    auto has = [&](int c) {
        return std::any_of(items.begin(), items.end(), [&](const OrderItem& o) { return o.column == c; });
    };
    bool unique = false;
    if (!trimmed(explicitOrder).empty()) {
        // "col [ASC|DESC], ..." over the table's own columns or field names.
        std::string text = explicitOrder;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t comma = text.find(',', pos);
            std::string part = trimmed(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
            if (part.empty()) return false;
            bool desc = false;
            std::string up = upperAscii(part);
            auto dropWord = [&](const std::string& w) {
                if (up.size() > w.size() + 1 && up.compare(up.size() - w.size(), w.size(), w) == 0 &&
                    std::isspace(static_cast<unsigned char>(up[up.size() - w.size() - 1]))) {
                    part = trimmed(part.substr(0, part.size() - w.size()));
                    up = upperAscii(part);
                    return true;
                }
                return false;
            };
            if (dropWord("DESC")) desc = true;
            else dropWord("ASC");
            auto columnOf = [&](const std::string& name) {
                std::string u = upperAscii(name);
                for (std::size_t i = 0; i < cols_.size(); ++i) {
                    if (sameUpper(cols_[i].sql, u)) return static_cast<int>(i);
                    if (cols_[i].field >= 0) {
                        const auto& f = d.fields[cols_[i].field];
                        std::string_view uv(u);
                        bool prefixed = uv.size() == d.prefix.size() + 1 + f.name.size() &&
                                        sameUpper(d.prefix, uv.substr(0, d.prefix.size())) &&
                                        uv[d.prefix.size()] == ':' && sameUpper(f.name, uv.substr(d.prefix.size() + 1));
                        if (sameUpper(f.name, u) || sameUpper(f.column, u) || prefixed) return static_cast<int>(i);
                    }
                }
                return -1;
            };
            int col = -1;
            std::string expr;
            if (up.find_first_of(" ()+-*/|'\"") == std::string::npos) col = columnOf(part);
            else if (!expressionItem(part, columnOf, col, expr)) return false;
            if (col < 0) return false;
            if (!expr.empty()) items.push_back({col, desc, expr});
            else if (!has(col)) items.push_back({col, desc});
        }
    } else if (key) {
        for (int f : key->fields) {
            int c = columnOfField(f);
            if (c < 0) return false;
            if (!has(c)) items.push_back({c, false, keyExpr(key, f)});
        }
        // Rows unique in the database's key may tie once case is ignored,
        // and rows with a NULL in it tie (NULLs are distinct to the index).
        const bool distinct = key->unique() && std::all_of(items.begin(), items.end(), [&](const OrderItem& o) {
                                  return o.expr.empty();
                              });
        unique = distinct && std::all_of(items.begin(), items.end(),
                                         [&](const OrderItem& o) { return cols_[o.column].notNull; });
        // A view that shows a row more than once repeats its key too.
        if (distinct && !unique && distinctLen && !(view_ && view_->keyCount > 0))
            *distinctLen = static_cast<int>(items.size());
    }
    if (keyLen) *keyLen = static_cast<int>(items.size());
    if (!unique) {
        bool lastDesc = !items.empty() && items.back().desc;
        for (int c : rowId_)
            if (!has(c)) items.push_back({c, lastDesc});
    }
    if (view_)
        for (std::size_t k = 0; k < view_->keyCount && k < viewCols_.size(); ++k)
            items.push_back({static_cast<int>(cols_.size() + k), !items.empty() && items.back().desc});
    return !items.empty();
}

std::string SqlDriver::keyExpr(const KeyDecl* key, int f) const {
    return key && key->ignoresCase() && field::isText(t_.decl().fields[f]) ? caseless() : std::string();
}

std::string SqlDriver::keyFilter(const KeyDecl* key, const std::string& filter) const {
    if (!key || !key->leavesOutBlank() || key->fields.empty()) return filter;
    std::string blank;
    for (int f : key->fields)
        for (const auto& c : cols_)
            if (c.field == f) blank += (blank.empty() ? "" : " AND ") + blankTest(c);
    if (blank.empty()) return filter;
    std::string present = "NOT (" + blank + ")";
    return filter.empty() ? present : "(" + filter + ") AND " + present;
}

RawRow SqlDriver::edgeValues(const std::vector<OrderItem>& items, const RawRow& row) const {
    RawRow v;
    v.reserve(items.size());
    for (const auto& it : items) v.push_back(it.column < static_cast<int>(row.size()) ? row[it.column] : Raw{});
    return v;
}

RawRow SqlDriver::recordValues(const std::vector<OrderItem>& items) const {
    RawRow v;
    for (const auto& it : items) {
        int f = colAt(it.column).field;
        if (f >= 0) v.push_back(toRaw(f));
        else v.push_back(held() && it.column < static_cast<int>(current_->size()) ? (*current_)[it.column] : Raw{});
    }
    return v;
}

int SqlDriver::readBatch(const std::vector<OrderItem>& items, const RawRow* edge, std::size_t prefix, bool inclusive,
                         bool forward, int limit, const std::string& filter, std::vector<RawRow>& rows,
                         std::string* sqlOut, ResultShape* shape, const WalkedFilter* walked, bool fewRows) {
    // `rows` may hold an earlier page: the read fills their storage again.
    if (!edge) prefix = 0;
    if (edge && prefix == 0 && !inclusive) {  // nothing lies beyond an infinite bound
        rows.clear();
        return ok();
    }

    auto effDesc = [&](std::size_t i) { return items[i].desc != !forward; };
    std::string orderBy;
    std::string orderPos;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) {
            orderBy += ", ";
            orderPos += ", ";
        }
        orderBy += items[i].over(colAt(items[i].column).sql) + (effDesc(i) ? " DESC" : "");
        // The union's rows are ordered by position, or by the expression over the column's name.
        orderPos += (items[i].expr.empty() ? std::to_string(items[i].column + 1)
                                           : items[i].over(colAt(items[i].column).sql)) +
                    (effDesc(i) ? " DESC" : "");
    }
    std::string where = filter.empty() ? std::string() : "(" + filter + ")";
    // The select list, made once the statement's form is known.
    std::string select, from = view_ ? "(" + view_->select + ") AS lumo_v" : table_;

    // Segments: each a conjunction over the order's leading columns; their
    // union is exactly the rows beyond the edge in this direction.
    struct Segment {
        std::vector<std::string> preds;
        // The same conditions over a words table's columns of the order
        // (lumo_p.ordem1, ...), with the same values in the same places.
        std::vector<std::string> wordPreds;
        std::vector<SqlParam> params;
    };
    auto wordItem = [](std::size_t i) { return "lumo_p.ordem" + std::to_string(i + 1); };
    std::vector<Segment> segs;
    bool simple = true;
    if (prefix > 0) {
        for (std::size_t i = 0; i < prefix; ++i) {
            if (!(*edge)[i]) simple = false;
            if (multiSegment() && !colAt(items[i].column).notNull) simple = false;
            if (effDesc(i) != effDesc(0)) simple = false;
        }
        if (!multiSegment()) simple = true;
    }
    // Only the leading column may be NULL and the edge holds a value in every
    // column: the row comparison still does, since NULLs come after every
    // value in an ascending read (so they are beyond the edge: a second part
    // reads them) and before them in a descending one (so the row comparison
    // rightly leaves them out). Two parts rather than "... OR col IS NULL",
    // which no index range serves: each part is one ordered index range.
    bool nullsBeyond = false;
    if (prefix > 0 && !simple) {
        bool lead = true;
        for (std::size_t i = 0; i < prefix; ++i)
            if (!(*edge)[i] || effDesc(i) != effDesc(0) || (i > 0 && !colAt(items[i].column).notNull)) lead = false;
        if (lead) {
            simple = true;
            nullsBeyond = !effDesc(0);
        }
    }
    if (prefix > 0 && simple) {
        Segment s;
        // The row of the first n items compared with the edge's values by `op`.
        auto rowComparison = [&](std::size_t n, const std::string& op) {
            std::string lhs, lhsWords, rhs;
            for (std::size_t i = 0; i < n; ++i) {
                const SqlColumn& c = colAt(items[i].column);
                if (i) {
                    lhs += ", ";
                    lhsWords += ", ";
                    rhs += ", ";
                }
                lhs += items[i].over(c.sql);
                lhsWords += wordItem(i);
                rhs += items[i].over(value(items[i].column, (*edge)[i], s.params));
            }
            auto compared = [&](const std::string& l) {
                return n == 1 ? l + " " + op + " " + rhs : "(" + l + ") " + op + " (" + rhs + ")";
            };
            s.preds.push_back(compared(lhs));
            s.wordPreds.push_back(compared(lhsWords));
        };
        rowComparison(prefix, effDesc(0) ? (inclusive ? "<=" : "<") : (inclusive ? ">=" : ">"));
        // A view's rows beyond the edge also lie at or beyond it in the
        // table's own columns of the order: said once more over those alone,
        // the bound reaches the table's index through the join.
        std::size_t own = 0;
        while (own < prefix && items[own].column < static_cast<int>(cols_.size())) ++own;
        if (view_ && own > 0 && own < prefix) rowComparison(own, effDesc(0) ? "<=" : ">=");
        segs.push_back(std::move(s));
        // The NULLs beyond come as a part of their own: an OR would keep
        // the index from giving the rows in order.
        if (nullsBeyond) {
            Segment n;
            n.preds.push_back(colAt(items[0].column).sql + " IS NULL");
            n.wordPreds.push_back(wordItem(0) + " IS NULL");
            segs.push_back(std::move(n));
        }
    } else if (prefix > 0) {
        auto equal = [&](std::size_t j, Segment& s) {
            const SqlColumn& c = colAt(items[j].column);
            if (!(*edge)[j]) {
                s.preds.push_back(c.sql + " IS NULL");
                s.wordPreds.push_back(wordItem(j) + " IS NULL");
            } else {
                const std::string v = items[j].over(value(items[j].column, (*edge)[j], s.params));
                s.preds.push_back(items[j].over(c.sql) + " = " + v);
                s.wordPreds.push_back(wordItem(j) + " = " + v);
            }
        };
        for (std::size_t i = 0; i < prefix; ++i) {
            const SqlColumn& c = colAt(items[i].column);
            std::vector<Segment> parts;
            if (!(*edge)[i]) {
                if (effDesc(i)) {
                    Segment s;
                    s.preds.push_back(c.sql + " IS NOT NULL");
                    s.wordPreds.push_back(wordItem(i) + " IS NOT NULL");
                    parts.push_back(std::move(s));
                }
            } else {
                Segment s;
                const std::string op = effDesc(i) ? " < " : " > ";
                const std::string v = items[i].over(value(items[i].column, (*edge)[i], s.params));
                s.preds.push_back(items[i].over(c.sql) + op + v);
                s.wordPreds.push_back(wordItem(i) + op + v);
                parts.push_back(std::move(s));
                if (!effDesc(i) && !c.notNull) {
                    Segment n;
                    n.preds.push_back(c.sql + " IS NULL");
                    n.wordPreds.push_back(wordItem(i) + " IS NULL");
                    parts.push_back(std::move(n));
                }
            }
            for (auto& p : parts) {
                Segment s;
                for (std::size_t j = 0; j < i; ++j) equal(j, s);
                s.preds.insert(s.preds.end(), p.preds.begin(), p.preds.end());
                s.wordPreds.insert(s.wordPreds.end(), p.wordPreds.begin(), p.wordPreds.end());
                s.params.insert(s.params.end(), p.params.begin(), p.params.end());
                segs.push_back(std::move(s));
            }
        }
        if (inclusive) {
            Segment s;
            for (std::size_t j = 0; j < prefix; ++j) equal(j, s);
            segs.push_back(std::move(s));
        }
        if (segs.empty()) {
            rows.clear();
            return ok();
        }
    }

    const std::string walkedCond =
        walked && !walked->condition.empty() ? "(" + walked->condition + ")" : std::string();
    auto conditions = [&](const Segment* s, bool withWalked) {
        std::string w = where;
        if (withWalked && !walkedCond.empty()) w += (w.empty() ? "" : " AND ") + walkedCond;
        if (s)
            for (const auto& p : s->preds) w += (w.empty() ? "" : " AND ") + p;
        return w.empty() ? std::string() : " WHERE " + w;
    };
    auto part = [&](const Segment* s) {
        return "SELECT " + select + " FROM " + from + conditions(s, true) + " ORDER BY " + orderBy +
               limitClause(limit);
    };
    // One ranged part with a walked condition. The walk reads the order's
    // items and the condition's value of at most walked->rows rows of the
    // table (an index covering them reads no row); its first `limit` matches
    // are read whole by their items (a view may leave some out). Only when
    // fewer than `limit` come back is more read, by what the condition's
    // matches cost: when its own index finds fewer than FewMatches rows in
    // all, the items of those beyond the edge (OFFSET 0: not by walking the
    // order, which the walk has just found too sparse), sorted; else the
    // order is walked on from the edge until `limit` matches are found, so
    // the server never fetches and sorts a common word's every row. Each
    // part runs only when its one-time condition holds.
    std::string rowJoin, walkItems, walkOrder, itemList;
    bool walkable = !walkedCond.empty() && walked->rows > 0;
    for (std::size_t i = 0; walkable && i < items.size(); ++i) {
        if (items[i].column >= static_cast<int>(cols_.size())) walkable = false;
        const SqlColumn& c = colAt(items[i].column);
        const std::string item = "lumo_o" + std::to_string(i);
        // A NULL matches itself; an item never NULL reaches its index.
        rowJoin += (i ? " AND " : "") + items[i].over(c.sql) + (c.notNull ? " = " : " IS NOT DISTINCT FROM ") + item;
        walkItems += (i ? ", " : "") + items[i].over(c.sql) + " AS " + item;
        walkOrder += (i ? ", " : "") + item + (effDesc(i) ? " DESC" : "");
        itemList += (i ? ", " : "") + item;
    }
    // Few rows pass the filter, found by its own index: the NULLs beyond
    // come in the same statement, which sorts those few rows.
    if (nullsBeyond && fewRows && !where.empty() && !walkable) {
        std::string values;
        for (const auto& p : segs[0].preds) values += (values.empty() ? "" : " AND ") + p;
        segs[0].preds = {"((" + values + ") OR " + colAt(items[0].column).sql + " IS NULL)"};
        segs.pop_back();
        nullsBeyond = false;
    }
    // A statement of one part reads each row through the backend's row
    // list; a union of parts and a walk name the columns they order and
    // join by.
    const bool asRow = !walkable && (segs.size() <= 1 || nullsBeyond);
    auto selectOf = [&](bool row) {
        std::string list = row ? rowList(true) : selectList();
        for (auto& c : viewCols_) list += ", " + c.sql;
        return list;
    };
    select = selectOf(asRow);
    // The walked condition's rows by a words table: the rows of its rarest
    // word in the order from the edge, each joined to its row, which is
    // tested whole; the first `limit` that pass are read. A page costs the
    // page and the rows of that word that fail the rest, never the distance
    // in the order. The rarest: by a count of each word's rows up to
    // FewMatches, then (words that reach it) by the table's statistics of
    // its most common words, a word not among them being rarer. Each word
    // row looks up its own row (a lateral probe): the planner, which cannot
    // see the word's rows or how many of them pass, could otherwise join
    // every row of the word to every match of the condition and sort them.
    auto wordsWalk = [&](const Segment* s) {
        std::string keys, keyOrder, toRow, wc = " WHERE lumo_p.palavra = (SELECT lumo_l FROM lumo_d)", rc;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const SqlColumn& c = colAt(items[i].column);
            keys += (i ? ", " : "") + wordItem(i) + " AS lumo_o" + std::to_string(i);
            keyOrder += (i ? ", " : "") + wordItem(i) + (effDesc(i) ? " DESC" : "");
            toRow += (i ? " AND " : "") + items[i].over(c.sql) + (c.notNull ? " = " : " IS NOT DISTINCT FROM ") +
                     wordItem(i);
        }
        if (s)
            for (const auto& p : s->wordPreds) wc += " AND " + p;
        if (!where.empty()) rc += " AND " + where;
        rc += " AND " + walkedCond;
        const std::string& wt = walked->wordsTable;
        const std::size_t dot = wt.find('.');
        auto quoted = [](std::string t) {
            for (std::size_t at = t.find('\''); at != std::string::npos; at = t.find('\'', at + 2)) t.insert(at, 1, '\'');
            return "'" + t + "'";
        };
        const std::string schema = dot == std::string::npos ? "current_schema()" : quoted(wt.substr(0, dot));
        const std::string name = quoted(dot == std::string::npos ? wt : wt.substr(dot + 1));
        return "WITH lumo_d AS MATERIALIZED (SELECT lumo_l FROM unnest(" + walked->words +
               ") AS lumo_l ORDER BY (SELECT count(*) FROM (SELECT 1 FROM " + wt + " WHERE palavra = lumo_l" +
               limitClause(WalkedFilter::FewMatches) +
               ") AS lumo_e), (SELECT lumo_s.most_common_freqs[array_position(lumo_s.most_common_vals::text::text[], "
               "lumo_l)] FROM pg_stats AS lumo_s WHERE lumo_s.schemaname = " + schema + " AND lumo_s.tablename = " +
               name + " AND lumo_s.attname = 'palavra') NULLS FIRST, lumo_l" + limitClause(1) +
               "), lumo_m AS MATERIALIZED (SELECT " + keys + " FROM " + wt + " AS lumo_p CROSS JOIN LATERAL (SELECT 1 FROM " +
               table_ + " WHERE " + toRow + rc + limitClause(1) + ") AS lumo_x" + wc + " ORDER BY " + keyOrder +
               limitClause(limit) + ") SELECT " + select + " FROM " + from +
               " JOIN lumo_m ON " + rowJoin + " ORDER BY " + orderPos + limitClause(limit);
    };
    // `alone`: only the bounded walk, "" where there is none (see walkFirst).
    auto statement = [&](const Segment* s, std::vector<SqlParam>& params, bool alone = false) {
        const std::vector<SqlParam> none;
        const std::vector<SqlParam>& own = s ? s->params : none;
        params = own;
        if (alone && (!walkable || (!walked->wordsTable.empty() && !walked->words.empty()))) return std::string();
        if (!walkable) return part(s);
        if (!walked->wordsTable.empty() && !walked->words.empty()) return wordsWalk(s);
        const std::string n = std::to_string(limit);
        // The first `limit` matches among at most `rows` rows of the order
        // from the edge (0: every row), by their items.
        auto walk = [&](int rows) {
            return "SELECT " + itemList + " FROM (SELECT " + walkItems + ", " + walkedCond + " AS lumo_hit FROM " +
                   table_ + conditions(s, false) + " ORDER BY " + orderBy +
                   (rows > 0 ? limitClause(rows) : " OFFSET 0") + ") AS lumo_w WHERE lumo_hit ORDER BY " + walkOrder +
                   limitClause(limit);
        };
        if (alone)
            return "WITH lumo_m AS MATERIALIZED (" + walk(walked->rows) + ") SELECT " + select + " FROM " + from +
                   " JOIN lumo_m ON " + rowJoin + " ORDER BY " + orderPos + limitClause(limit);
        const std::string shortWalk = "(SELECT count(*) FROM lumo_a) < " + n;
        const std::string few = "(SELECT lumo_c FROM lumo_c) < " + std::to_string(WalkedFilter::FewMatches);
        std::string sql =
            "WITH lumo_m AS MATERIALIZED (" + walk(walked->rows) + "), lumo_a AS MATERIALIZED (SELECT " + select +
            " FROM " + from + " JOIN lumo_m ON " + rowJoin + "), lumo_c AS MATERIALIZED (SELECT count(*) AS lumo_c " +
            "FROM (SELECT 1 FROM " + table_ + conditions(nullptr, true) + limitClause(WalkedFilter::FewMatches) +
            ") AS lumo_s) SELECT * FROM (SELECT * FROM lumo_a WHERE NOT " + shortWalk + " UNION ALL SELECT " + select +
            " FROM " + from + " JOIN (SELECT * FROM (SELECT " + walkItems + " FROM " + from + conditions(s, true) +
            " OFFSET 0) AS lumo_f WHERE " + shortWalk + " AND " + few + " ORDER BY " + walkOrder + limitClause(limit) +
            ") AS lumo_g ON " + rowJoin + " UNION ALL SELECT " + select + " FROM " + from + " JOIN (SELECT * FROM (" +
            walk(0) + ") AS lumo_v WHERE " + shortWalk + " AND NOT " + few + ") AS lumo_h ON " + rowJoin +
            ") AS lumo_k ORDER BY " + orderPos + limitClause(limit);
        params.insert(params.end(), own.begin(), own.end());
        params.insert(params.end(), own.begin(), own.end());
        return sql;
    };
    // `row`: the statement returns each row as one text; `extra`: columns
    // after the row's that it also returns.
    auto readAs = [&](bool row, const std::string& text, const std::vector<SqlParam>& values,
                      std::vector<RawRow>& out, std::size_t extra) {
        int rc = shape ? runRead(text, values, out, row ? shape->rowWidths : shape->widths)
                       : run(text, values, &out, nullptr);
        if (rc || (!row && !extra)) return rc;
        for (auto& r : out) {
            if (r.size() < extra) return fail(FileSystemErr, "Linha lida ilegível.");
            r.resize(r.size() - extra);
            if (row && !fromRowList(r)) return fail(FileSystemErr, "Linha lida ilegível.");
        }
        return 0;
    };
    auto read = [&](const std::string& text, const std::vector<SqlParam>& values, std::vector<RawRow>& out) {
        return readAs(asRow, text, values, out, 0);
    };
    std::string sql;
    std::vector<SqlParam> params;
    // A walk that fills the page from its bounded stretch of the order is
    // the page: sent alone, the server plans a small statement, and the
    // statement with the fallbacks goes only when the walk falls short.
    // First the rows themselves of the stretch's first NearRows rows a page
    // row (where the matches are dense, one scan as the plain statement's,
    // no join back), then the items of the whole stretch (an index covering
    // them and the condition reads no row). Its result, or -1 when the page
    // is still to read. The first read makes each row's text in the
    // stretch's scan, beside the condition, which comes back after it: the
    // server plans one narrow projection, the driver gets two values a row.
    // The outer query only filters the stretch's rows as its scan hands them
    // on (a filter over a LIMITed subquery neither sorts nor reorders), so
    // the page keeps the stretch's order with no order items to compute.
    const int nearRows = std::min(walked ? walked->rows : 0, WalkedFilter::NearRows * limit);
    auto nearWalk = [&](const Segment* s) {
        return "SELECT * FROM (SELECT " + selectOf(true) + ", " + walkedCond + " AS lumo_hit FROM " +
               from + conditions(s, false) + " ORDER BY " + orderBy + limitClause(nearRows) +
               ") AS lumo_w WHERE lumo_hit" + limitClause(limit);
    };
    auto walkFirst = [&](const Segment* s) {
        if (statement(s, params, true).empty()) return -1;  // no walk, or one by a words table
        for (const bool first : {true, false}) {
            if (!first && nearRows >= walked->rows) break;
            sql = first ? nearWalk(s) : statement(s, params, true);
            if (sqlOut) *sqlOut = sql;
            noteStatement(sql);
            const int rc = first ? readAs(true, sql, params, rows, 1) : read(sql, params, rows);
            if (rc != 0 || static_cast<int>(rows.size()) >= limit) return rc;
        }
        return -1;
    };
    // A walked condition that is sampled (WalkedFilter::sampled), in place
    // of the bounded walk and the fallbacks. The server's estimate of its
    // matches beyond the edge chooses: a common one (FewMatches or more)
    // walks the order on from the edge, its index only, testing the
    // condition on the items it holds, until a page of matches; its cost is
    // the distance to them, never their number (its own index costs more). Otherwise up to SampleRows matches are read in no
    // order (by the condition's index) and sorted: fewer than that are every
    // match, and the page is the first `limit` of them, read by their keys;
    // more (the estimate was low) bound the same walk by the `limit`-th key
    // sampled, a page of matches lying before it. Nothing reads and sorts
    // every match of a common condition. -1: left to the statement with the
    // fallbacks (an order this cannot bound, a key with a NULL, rows changed
    // between the statements).
    auto sampledRead = [&](const Segment* s) -> int {
        if (!multiSegment()) return -1;
        const SqlColumn& lead = colAt(items[0].column);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (effDesc(i) != effDesc(0) || (i > 0 && !colAt(items[i].column).notNull)) return -1;
        const std::vector<SqlParam> own = s ? s->params : std::vector<SqlParam>{};
        std::vector<RawRow> keys;
        if (!s && effDesc(0) && !lead.notNull) {
            // Read from the end, rows without a lead value come first and no
            // bound below reaches them: only when none of them matches.
            Segment none;
            none.preds.push_back(lead.sql + " IS NULL");
            sql = "SELECT 1 FROM " + table_ + conditions(&none, true) + limitClause(1);
            noteStatement(sql);
            if (const int rc = run(sql, {}, &keys, nullptr)) return rc;
            if (!keys.empty()) return -1;
        }
        std::string raw, sorted, outer, walkItems, itemList;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string n = std::to_string(i);
            const SqlColumn& c = colAt(items[i].column);
            const std::string desc = effDesc(i) ? " DESC" : "";
            raw += (i ? ", " : "") + c.sql + " AS lumo_r" + n + ", " + items[i].over(c.sql) + " AS lumo_o" + n;
            sorted += (i ? ", lumo_o" : "lumo_o") + n + desc;
            outer += (i ? ", lumo_r" : "lumo_r") + n;
            walkItems += (i ? ", " : "") + items[i].over(c.sql) + " AS lumo_o" + n;
            itemList += (i ? ", lumo_o" : "lumo_o") + n;
        }
        sql = "EXPLAIN SELECT 1 FROM " + table_ + conditions(s, true);
        noteStatement(sql);
        if (const int rc = run(sql, own, &keys, nullptr)) return rc;
        const std::size_t at = keys.empty() || !keys[0][0] ? std::string::npos : keys[0][0]->find(" rows=");
        const bool common = at != std::string::npos && std::atof(keys[0][0]->c_str() + at + 6) >= WalkedFilter::FewMatches;
        keys.clear();
        if (!common) {
            sql = "SELECT " + outer + " FROM (SELECT " + raw + " FROM " + table_ + conditions(s, true) +
                  limitClause(WalkedFilter::SampleRows) + ") AS lumo_s ORDER BY " + sorted;
            if (sqlOut) *sqlOut = sql;
            noteStatement(sql);
            if (const int rc = run(sql, own, &keys, nullptr)) return rc;
        }
        const bool every = !common && static_cast<int>(keys.size()) < WalkedFilter::SampleRows;
        if (every && keys.empty()) {
            rows.clear();
            return 0;
        }
        const std::size_t page = static_cast<std::size_t>(limit);
        if (!common && !every && page > keys.size()) return -1;
        const std::size_t k = common ? 0 : std::min(page, keys.size());
        for (std::size_t j = 0; j < (every ? k : common ? 0 : 1); ++j)
            for (const Raw& v : keys[every ? j : k - 1])
                if (!v) return -1;
        std::vector<SqlParam> params;
        std::string matches;
        if (every) {
            // The first k matches by their keys.
            for (std::size_t j = 0; j < k; ++j) {
                matches += j ? ", (" : "(VALUES (";
                for (std::size_t i = 0; i < items.size(); ++i)
                    matches += (i ? ", " : "") + items[i].over(value(items[i].column, keys[j][i], params));
                matches += ")";
            }
            matches += ") AS lumo_m (" + itemList + ")";
        } else {
            // The first `limit` matches of the walk (up to the k-th key sampled).
            Segment b = s ? *s : Segment{};
            std::string lhs, rhs;
            for (std::size_t i = 0; k > 0 && i < items.size(); ++i) {
                lhs += (i ? ", " : "") + items[i].over(colAt(items[i].column).sql);
                rhs += (i ? ", " : "") + items[i].over(value(items[i].column, keys[k - 1][i], b.params));
            }
            if (k > 0) b.preds.push_back("(" + lhs + (effDesc(0) ? ") >= (" : ") <= (") + rhs + ")");
            params = b.params;
            // Tested in the scan of the order itself (one plan node a row);
            // as IS TRUE no index of the condition can answer it instead.
            std::string w = conditions(&b, false);
            w += (w.empty() ? " WHERE " : " AND ") + walkedCond + " IS TRUE";
            matches = "(SELECT " + walkItems + " FROM " + table_ + w + " ORDER BY " + orderBy + limitClause(limit) +
                      ") AS lumo_m";
        }
        sql = "SELECT " + select + " FROM " + from + " JOIN " + matches + " ON " + rowJoin + " ORDER BY " + orderPos +
              limitClause(limit);
        if (sqlOut) *sqlOut = sql;
        noteStatement(sql);
        if (const int rc = read(sql, params, rows)) return rc;
        return rows.size() >= k ? 0 : -1;
    };
    if (nullsBeyond && !walkable) {
        // The NULLs follow every value: the values' range is read alone (a
        // plain ranged read), and the NULLs only when the values leave room
        // for them, at the end of the values.
        params = segs[0].params;
        sql = part(&segs[0]);
        if (sqlOut) *sqlOut = sql;
        noteStatement(sql);
        int rc = read(sql, params, rows);
        if (rc || static_cast<int>(rows.size()) >= limit) return rc;
        std::vector<RawRow> nulls;
        sql = part(&segs[1]);
        if (sqlOut) *sqlOut = sql;
        noteStatement(sql);
        rc = read(sql, segs[1].params, nulls);
        for (auto& r : nulls)
            if (static_cast<int>(rows.size()) < limit) rows.push_back(std::move(r));
        return rc;
    }
    if (walkable && walked->sampled && walked->words.empty() && segs.size() <= (nullsBeyond ? 2u : 1u))
        if (const int rc = sampledRead(segs.empty() ? nullptr : &segs[0]); rc >= 0) {
            if (rc || !nullsBeyond || static_cast<int>(rows.size()) >= limit) return rc;
            // Every match among the values is read: the NULLs' follow them.
            std::vector<RawRow> nulls;
            sql = part(&segs[1]);
            if (sqlOut) *sqlOut = sql;
            noteStatement(sql);
            const int more = read(sql, segs[1].params, nulls);
            for (auto& r : nulls)
                if (static_cast<int>(rows.size()) < limit) rows.push_back(std::move(r));
            return more;
        }
    if (walkable && segs.size() <= (nullsBeyond ? 2u : 1u))
        if (const int rc = walkFirst(segs.empty() ? nullptr : &segs[0]); rc >= 0) return rc;
    if (nullsBeyond) {
        // The NULLs follow every value, so the values' ranged read and then
        // the NULLs' are the page in order, with no sort: the server reads
        // the NULLs only when the values leave room for some. Each part has
        // its own LIMIT, which keeps the union out of parallel workers, the
        // only way its parts could come out interleaved.
        sql = "SELECT * FROM ((" + statement(&segs[0], params) + ") UNION ALL (" + part(&segs[1]) +
              ")) AS lumo_k" + limitClause(limit);
        if (sqlOut) *sqlOut = sql;
        noteStatement(sql);
        return read(sql, params, rows);
    }
    if (segs.size() <= 1) {
        sql = statement(segs.empty() ? nullptr : &segs[0], params);
    } else {
        sql = "SELECT * FROM (";
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (i) sql += " UNION ALL ";
            sql += "(" + part(&segs[i]) + ")";
            params.insert(params.end(), segs[i].params.begin(), segs[i].params.end());
        }
        sql += ") AS lumo_k ORDER BY " + orderPos + limitClause(limit);
    }
    if (sqlOut) *sqlOut = sql;
    noteStatement(sql);
    return read(sql, params, rows);
}

void SqlDriver::load(const RawRow& row) {
    auto& im = t_.impl();
    const auto& fields = t_.decl().fields;
    for (std::size_t i = 0; i < cols_.size() && i < row.size(); ++i) {
        int f = cols_[i].field;
        if (f < 0) continue;
        fromRaw(f, row[i]);
        im.nullFlags[f] = !row[i].has_value();
    }
    (void)fields;
    current_ = row;
    streamed_ = nullptr;
    watched_ = im.watchNext;
    im.watchNext = false;
}

int SqlDriver::loadStreamRow(const CellRow& row) {
    auto& im = t_.impl();
    std::size_t nf = t_.decl().fields.size();
    std::size_t n = std::min(row.size(), nf);
    for (std::size_t i = 0; i < n; ++i) {
        fromCell(static_cast<int>(i), row[i]);
        im.nullFlags[i] = row[i].null;
    }
    streamed_ = &row;
    watched_ = im.watchNext;
    im.watchNext = false;
    return ok();
}

const std::optional<RawRow>& SqlDriver::held() const {
    if (!streamed_) return current_;
    const CellRow& row = *streamed_;
    streamed_ = nullptr;
    // The row as read, by position (the select list starts with the fields in
    // declared order), so that put() can write it back. Its strings are
    // reused from row to row.
    const std::size_t n = std::min(row.size(), t_.decl().fields.size());
    if (!current_) current_.emplace();
    RawRow& cur = *current_;
    cur.resize(cols_.size());
    for (std::size_t i = 0; i < cur.size(); ++i) {
        if (i >= n || row[i].null) cur[i].reset();
        else if (cur[i]) cur[i]->assign(row[i].data, row[i].size);
        else cur[i].emplace(row[i].data, row[i].size);
    }
    return current_;
}

void SqlDriver::set(const KeyDecl* key, bool fromRecord) {
    resetScan();
    auto& im = t_.impl();
    scanActive_ = true;
    scanFilter_ = keyFilter(key, im.filter);
    if (!totalOrder(key, im.order, order_, &keyLen_)) {
        // An order the keyset cannot follow: read it through a cursor.
        order_.clear();
        std::string sql = "SELECT " + selectList() + " FROM " + table_ +
                          (scanFilter_.empty() ? "" : " WHERE (" + scanFilter_ + ")") +
                          (im.order.empty() ? "" : " ORDER BY " + im.order);
        noteStatement(sql);
        if (openStream(sql, stream_) != 0) stream_.reset();
        return;
    }
    if (fromRecord && keyLen_ > 0) {
        std::vector<OrderItem> lead(order_.begin(), order_.begin() + keyLen_);
        start_ = recordValues(lead);
        startSide_.assign(keyLen_, 0);
        for (int i = 0; i < keyLen_; ++i) {
            int f = cols_[lead[i].column].field;
            if (f >= 0 && im.extremes[f] && field::canonical(t_.record(), t_.decl().fields[f]) == *im.extremes[f])
                startSide_[i] = im.extremeSide[f];
            // A descending item turns the lowest value into the last.
            if (lead[i].desc) startSide_[i] = static_cast<signed char>(-startSide_[i]);
        }
    }
}

int SqlDriver::next() {
    if (stream_) {
        if (streamRows_) {
            // The row before is copied now unless the stream keeps its views
            // whatever this read meets.
            if (!stream_->keepsRow()) held();
            const CellRow* cells = nullptr;
            int rc = stream_->nextCells(cells);
            if (rc == RecordNotAvailable) return fail(RecordNotAvailable);
            if (rc) return rc;
            return loadStreamRow(*cells);
        }
        RawRow r;
        int rc = stream_->next(r);
        if (rc == RecordNotAvailable) return fail(RecordNotAvailable);
        if (rc) return rc;
        load(r);
        return ok();
    }
    return scan(true);
}

int SqlDriver::previous() {
    if (stream_) return fail(RecordNotAvailable);
    return scan(false);
}

// One step of a keyed scan: rows come from a batch read in the step's
// direction, from the last row reached, from set()'s start values, or from
// the start (or end) of the order.
int SqlDriver::scan(bool forward) {
    if (!scanActive_ || order_.empty()) return fail(RecordNotAvailable);
    if (buf_.empty() || bufForward_ != forward) {
        buf_.clear();
        std::vector<RawRow> rows;
        int rc;
        if (edge_) {
            RawRow v = edgeValues(order_, *edge_);
            rc = readBatch(order_, &v, order_.size(), false, forward, batch_, scanFilter_, rows);
        } else if (start_) {
            std::size_t prefix = static_cast<std::size_t>(keyLen_);
            bool incl = true;
            for (int i = 0; i < keyLen_; ++i)
                if (startSide_[i]) {
                    prefix = i;
                    incl = forward ? startSide_[i] < 0 : startSide_[i] > 0;
                    break;
                }
            rc = readBatch(order_, &*start_, prefix, incl, forward, batch_, scanFilter_, rows);
        } else {
            rc = readBatch(order_, nullptr, 0, true, forward, batch_, scanFilter_, rows);
        }
        if (rc) return rc;
        batch_ = std::min(batch_ * 4, 1000);
        for (auto& r : rows) buf_.push_back(std::move(r));
        bufForward_ = forward;
        if (buf_.empty()) return fail(RecordNotAvailable);
    }
    edge_ = std::move(buf_.front());
    buf_.pop_front();
    load(*edge_);
    return ok();
}

int SqlDriver::get(const KeyDecl& key) {
    if (key.fields.empty()) return fail(RecordNotFound, "Chave sem componentes: " + key.name);
    // Rows whose key fields are all blank are not in a leave-out-blank key.
    if (key.leavesOutBlank() && std::all_of(key.fields.begin(), key.fields.end(), [&](int f) {
            return field::isBlank(t_.record(), t_.decl().fields[f]);
        }))
        return fail(RecordNotFound);
    std::vector<SqlParam> params;
    std::string where;
    for (int f : key.fields) {
        int c = -1;
        for (std::size_t i = 0; i < cols_.size(); ++i)
            if (cols_[i].field == f) c = static_cast<int>(i);
        if (c < 0) continue;
        Raw v = toRaw(f);
        if (!where.empty()) where += " AND ";
        if (!v) where += cols_[c].sql + " IS NULL";
        else {
            OrderItem compared{c, false, keyExpr(&key, f)};
            where += compared.over(cols_[c].sql) + " = " + compared.over(value(c, v, params));
        }
    }
    std::string order;
    for (int c : rowId_) order += (order.empty() ? "" : ", ") + cols_[c].sql;
    std::string sql = "SELECT " + selectList() + " FROM " + table_ + " WHERE " + where +
                      (order.empty() ? "" : " ORDER BY " + order) + limitClause(1);
    noteStatement(sql);
    std::vector<RawRow> rows;
    int rc = run(sql, params, &rows, nullptr);
    if (rc) return rc;
    if (rows.empty()) return fail(RecordNotFound);
    load(rows[0]);
    return ok();
}

int SqlDriver::add(std::size_t) {
    const auto& fields = t_.decl().fields;
    // A backend that stores every value as sent knows the row it wrote (but
    // for the row's id): it is spared reading the row back.
    const bool told = tellsInsertedRow();
    RawRow sent(told ? cols_.size() : 0);
    std::vector<SqlParam> params;
    std::string names, values;
    for (std::size_t c = 0; c < cols_.size(); ++c) {
        int f = cols_[c].field;
        if (f < 0 || fields[f].readOnly()) continue;
        if (!names.empty()) {
            names += ", ";
            values += ", ";
        }
        names += cols_[c].sql;
        Raw v = toRaw(f);
        values += value(static_cast<int>(c), v, params, true);
        if (told) sent[c] = std::move(v);
    }
    std::string sql = "INSERT INTO " + table_ +
                      (names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + values + ")") +
                      (told ? "" : " RETURNING " + rowList(false));
    noteStatement(sql);
    std::vector<RawRow> rows;
    int rc = run(sql, params, told ? nullptr : &rows, nullptr);
    if (rc) {
        afterWriteError();
        return rc;
    }
    if (told) {
        insertedRow(sent);
        auto& im = t_.impl();
        for (std::size_t c = 0; c < cols_.size(); ++c)
            if (cols_[c].field >= 0) im.nullFlags[cols_[c].field] = !sent[c].has_value();
        current_ = std::move(sent);
        streamed_ = nullptr;
        watched_ = false;
        return ok();
    }
    if (!rows.empty() && !fromRowList(rows[0])) return fail(FileSystemErr, "Linha gravada devolvida ilegível.");
    if (!rows.empty()) {
        bool watchNext = t_.impl().watchNext;
        load(rows[0]);
        t_.impl().watchNext = watchNext;
        watched_ = false;
    }
    return ok();
}

std::string SqlDriver::locate(const RawRow& row, std::vector<SqlParam>& params) const {
    std::string w;
    for (int c : rowId_) {
        if (!w.empty()) w += " AND ";
        const Raw& v = c < static_cast<int>(row.size()) ? row[c] : Raw{};
        if (!v) w += cols_[c].sql + " IS NULL";
        else {
            w += cols_[c].sql + " = " + value(c, v, params);
        }
    }
    return w;
}

std::string SqlDriver::watchedMatch(const RawRow& row, std::vector<SqlParam>& params) const {
    const auto& fields = t_.decl().fields;
    std::string w;
    for (std::size_t c = 0; c < cols_.size() && c < row.size(); ++c) {
        int f = cols_[c].field;
        if (f < 0 || fields[f].noUpdateMatch()) continue;
        if (std::find(rowId_.begin(), rowId_.end(), static_cast<int>(c)) != rowId_.end()) continue;
        if (!w.empty()) w += " AND ";
        w += cols_[c].sql + " " + nullSafeEqual() + " " + value(static_cast<int>(c), row[c], params);
    }
    return w;
}

int SqlDriver::reread(const std::string& lock) {
    if (rowId_.empty()) return fail(RecordNotAvailable);
    RawRow row(cols_.size());
    if (cols_[rowId_[0]].field >= 0) {
        for (int c : rowId_) row[c] = toRaw(cols_[c].field);
    } else if (held()) {
        row = *current_;
    } else {
        return fail(RecordNotAvailable);
    }
    std::vector<SqlParam> params;
    std::string sql = "SELECT " + selectList() + " FROM " + table_ + " WHERE " + locate(row, params) + lock;
    noteStatement(sql);
    std::vector<RawRow> rows;
    if (int rc = run(sql, params, &rows, nullptr)) return rc;
    if (rows.empty()) return fail(RecordNotFound);
    load(rows[0]);
    return ok();
}

int SqlDriver::put() {
    if (!held()) return fail(RecordNotAvailable);
    if (rowId_.empty()) return fail(RecordNotAvailable, "Tabela sem chave para localizar o registro.");
    const auto& fields = t_.decl().fields;
    std::vector<SqlParam> params;
    std::string sets;
    for (std::size_t c = 0; c < cols_.size(); ++c) {
        int f = cols_[c].field;
        if (f < 0 || fields[f].readOnly()) continue;
        if (!sets.empty()) sets += ", ";
        sets += cols_[c].sql + " = " + value(static_cast<int>(c), toRaw(f), params, true);
    }
    if (sets.empty()) return ok();
    std::string where = locate(*current_, params);
    if (watched_) {
        std::string m = watchedMatch(*current_, params);
        if (!m.empty()) where += " AND " + m;
    }
    std::string sql = "UPDATE " + table_ + " SET " + sets + " WHERE " + where + " RETURNING " + rowList(false);
    noteStatement(sql);
    std::vector<RawRow> rows;
    int rc = run(sql, params, &rows, nullptr);
    if (rc) {
        afterWriteError();
        return rc;
    }
    if (rows.empty()) {
        if (watched_) {
            std::vector<SqlParam> p2;
            std::string w2 = locate(*current_, p2);
            std::vector<RawRow> probe;
            rc = run("SELECT 1 FROM " + table_ + " WHERE " + w2 + limitClause(1), p2, &probe, nullptr);
            if (rc) return rc;
            if (!probe.empty()) return fail(RecordChangedErr);
        }
        return fail(RecordNotFound);
    }
    if (!fromRowList(rows[0])) return fail(FileSystemErr, "Linha gravada devolvida ilegível.");
    bool watching = watched_;
    bool watchNext = t_.impl().watchNext;
    load(rows[0]);
    watched_ = watching;
    t_.impl().watchNext = watchNext;
    return ok();
}

int SqlDriver::remove() {
    if (!held()) return fail(RecordNotAvailable);
    if (rowId_.empty()) return fail(RecordNotAvailable, "Tabela sem chave para localizar o registro.");
    std::vector<SqlParam> params;
    std::string where = locate(*current_, params);
    if (watched_) {
        std::string m = watchedMatch(*current_, params);
        if (!m.empty()) where += " AND " + m;
    }
    std::string sql = "DELETE FROM " + table_ + " WHERE " + where;
    noteStatement(sql);
    std::int64_t n = 0;
    int rc = run(sql, params, nullptr, &n);
    if (rc) {
        afterWriteError();
        return rc;
    }
    if (n == 0) {
        if (watched_) {
            std::vector<SqlParam> p2;
            std::string w2 = locate(*current_, p2);
            std::vector<RawRow> probe;
            rc = run("SELECT 1 FROM " + table_ + " WHERE " + w2 + limitClause(1), p2, &probe, nullptr);
            if (rc) return rc;
            if (!probe.empty()) return fail(RecordChangedErr);
        }
        return fail(RecordNotFound);
    }
    current_.reset();
    watched_ = false;
    return ok();
}

std::string SqlDriver::position() const {
    // Length-prefixed values of the row's identifying columns; '-' for NULL.
    std::string out;
    for (int c : rowId_) {
        Raw v;
        if (held() && c < static_cast<int>(current_->size())) v = (*current_)[c];
        else if (cols_[c].field >= 0) v = toRaw(cols_[c].field);
        if (!v) out += "-;";
        else out += std::to_string(v->size()) + ":" + *v;
    }
    return out;
}

int SqlDriver::reget(std::string_view pos) {
    if (rowId_.empty()) return fail(RecordNotFound);
    RawRow row(cols_.size());
    std::size_t i = 0;
    for (int c : rowId_) {
        if (i >= pos.size()) return fail(RecordNotFound);
        if (pos[i] == '-') {
            i += 2;
            continue;
        }
        std::size_t colon = pos.find(':', i);
        if (colon == std::string_view::npos) return fail(RecordNotFound);
        std::size_t len = 0;
        for (std::size_t k = i; k < colon; ++k) {
            if (pos[k] < '0' || pos[k] > '9') return fail(RecordNotFound);
            len = len * 10 + std::size_t(pos[k] - '0');
        }
        if (colon + 1 + len > pos.size()) return fail(RecordNotFound);
        row[c] = std::string(pos.substr(colon + 1, len));
        i = colon + 1 + len;
    }
    std::vector<SqlParam> params;
    std::string sql = "SELECT " + selectList() + " FROM " + table_ + " WHERE " + locate(row, params) + limitClause(1);
    noteStatement(sql);
    std::vector<RawRow> rows;
    int rc = run(sql, params, &rows, nullptr);
    if (rc) return rc;
    if (rows.empty()) return fail(RecordNotFound);
    load(rows[0]);
    return ok();
}

std::int64_t SqlDriver::records() {
    const std::string& filter = t_.impl().filter;
    std::string sql = "SELECT count(*) FROM " + table_ + (filter.empty() ? "" : " WHERE (" + filter + ")");
    std::vector<RawRow> rows;
    if (run(sql, {}, &rows, nullptr) != 0 || rows.empty() || !rows[0][0]) return 0;
    ok();
    return std::stoll(*rows[0][0]);
}

}  // namespace rt::db
