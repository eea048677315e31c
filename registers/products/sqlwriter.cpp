#include "registers/products/sqlwriter.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "data/connection.h"
#include "data/sql.h"
#include "data/sqlarray.h"
#include "data/tables/dulvan.h"
#include "registers/common/rowbatch.h"
#include "registers/common/transaction.h"
#include "registers/products/fiscalcodes.h"
#include "registers/products/matching.h"
#include "registers/products/save.h"
#include "registers/products/statements.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace products {

namespace {

void stop(const std::string& text, const std::string& caption) {
    rt::ui::message(text, caption, rt::ui::Icon::Stop);
}

// Whether a local record has this number.
bool localHas(rt::Long number) {
    if (number <= 0 || varprod.open() != 0) return false;
    varprod.clear();
    varprod.rec.id = number;
    bool found = varprod.get("KEYID") == 0;
    varprod.close();
    return found;
}

// What a product needs before it is written; false when it is left out (no
// unit). A blank code becomes the number, no date today's.
struct Prepared {
    std::string code, unit, genero;
};
bool prepare(ProdutoFields& p, Prepared& w) {
    if (p.unida.blank()) return false;
    if (p.codigo.blank()) p.codigo = std::to_string(p.id);
    w.genero = generoOfNcm(p.cod_ncm);
    if (p.data == 0) p.data = rt::today();
    w.code = std::string(p.codigo.clipped());
    w.unit = rt::upper(p.unida.clipped());
    return true;
}

// The columns the writer sets from the product; the others keep what the
// record holds (the row as read, or nothing for a new one).
void fill(rt::db::Table& t, SisprodRecord& row, const ProdutoFields& p, rt::Long company, const Prepared& w) {
    row.id_empresa = company;
    row.id_erp = p.id;
    row.codigo = w.code;
    row.descr_det = p.descr_det.clipped();
    row.descricao = p.nome.clipped();
    row.referencia = p.refer.clipped();
    row.unidade = w.unit;
    row.cod_ncm = p.cod_ncm;
    row.ex_ipi = p.ex_tipi.clipped();
    row.cod_grupo = p.grupo;
    row.cod_subgrupo = p.subgr;
    row.data_cadastro = p.data;
    row.ativo = p.ativo;
    row.vl_preco1 = p.preco;
    row.vl_preco2 = p.prec2;
    row.vl_preco3 = p.prec3;
    row.subcategoria = p.subcategoria;
    row.id_prodvinc = p.id_prodmod;
    row.id_acabamento = p.id_acabamento;
    row.id_vidro = p.id_vidro;
    row.id_vista = p.id_vista;
    row.largura = static_cast<rt::Long>(p.largura.toLong());
    row.altura = static_cast<rt::Long>(p.altura.toLong());
    row.l1 = p.l1, row.l2 = p.l2, row.l3 = p.l3, row.l4 = p.l4;
    row.h1 = p.h1, row.h2 = p.h2, row.h3 = p.h3, row.h4 = p.h4;
    row.peso_liquido = p.pesol;
    row.peso_bruto = p.pesob;
    row.comprimento = p.comprimento;
    row.peso_metro = p.peso_metro;
    row.id_erp_estoque = p.id_est;
    row.controlar_estoque = p.controlar_estoque;
    if (p.id_prodmod == 0 || p.id_prodmod == p.id) row.lista_pauta = 1;
    if (!w.genero.empty()) row.cod_genero = w.genero;
    if (row.id_ctbconta == 0) t.setNull(t.fieldIndex("ID_CTBCONTA"));
    if (std::string tipo = itemTypeOf(p.categ); !tipo.empty()) row.tipo = tipo;
}

}  // namespace

WriteOutcome GravaProdutoSQL(ProdutoFields& p, rt::Long company) {
    if (company == 0) company = rowCompany();
    Prepared w;
    if (!prepare(p, w)) return WriteOutcome::Skipped;
    const std::string& code = w.code;
    const std::string c = std::to_string(company);

    // The unit: a failed query or insert is shown and the row written all the same.
    const std::string& u = w.unit;
    std::string has = QUERYSQL("SELECT coalesce((SELECT id_unidade FROM dulvan.unidade WHERE id_empresa=" + c +
                               " AND unidade=" + TXTSQL(u, 1) + " LIMIT 1),0) LIMIT 1");
    if (has == "0")
        QUERYSQL("INSERT INTO dulvan.unidade(id_empresa, unidade, descricao) VALUES (" + c + ", " + TXTSQL(u, 1) +
                 "," + TXTSQL(p.unida.clipped(), 1) + ")");

    // A row buffer of its own, so that the shared sisprod buffer a list holds
    // stays as it is.
    SisprodRecord row;
    rt::db::Table sisprod2(SisprodRecord::decl(), &row);
    if (sisprod2.open() != 0) {
        stop(detail::words() + "|Codigo: " + code, "Erro (" + std::to_string(rt::db::errorcode()) + ")/sisprod2");
        return WriteOutcome::Failed;
    }
    struct Close {
        rt::db::Table& t;
        ~Close() { t.close(); }
    } close{sisprod2};
    row.id_empresa = company;
    row.id_erp = p.id;
    std::string oldCode = code;
    if (sisprod2.get("KEYID_ERP") == 0) {
        oldCode = std::string(row.codigo.clipped());
    } else {
        sisprod2.clear();
        row.id_empresa = company;
        row.codigo = code;
        if (sisprod2.get("KEYCODIGO") == 0) {
            // Found by code: re-linked only when it belongs to no other product.
            if (!sisprod2.isNull(sisprod2.fieldIndex("ID_ERP")) && row.id_erp != 0 && row.id_erp != p.id &&
                localHas(row.id_erp)) {
                rt::ui::message("O código " + code + " já pertence ao produto " + std::to_string(row.id_erp) +
                                    " no banco de dados: o produto " + std::to_string(p.id) + " não foi gravado.",
                                "Aviso", rt::ui::Icon::Exclamation);
                return WriteOutcome::Failed;
            }
        } else {
            sisprod2.clear();
            row.id_produto = 0;
        }
    }
    const bool cascade = row.id_produto != 0 && rt::upper(oldCode) != rt::upper(code);
    if (cascade && rt::charCount(oldCode) > 10) {
        rt::ui::message("O código do produto no banco de dados (" + oldCode +
                            ") tem mais de 10 caracteres e não será trocado pelo código " + code + ".",
                        "Aviso", rt::ui::Icon::Exclamation);
        return WriteOutcome::Failed;
    }
    fill(sisprod2, row, p, company, w);

    // The code change and the row in one transaction: a failed step leaves
    // the row and the fiscal tables with the old code together.
    std::optional<registers::SaveTransaction> tx;
    if (cascade) {
        tx.emplace(sisprod2);
        if (!tx->ok() || TrocaCodigoProduto(company, oldCode, code) != 0) {
            stop("Erro ao trocar o código " + oldCode + " para " + code + ".|" + detail::words(), "Erro SQL");
            return WriteOutcome::Failed;
        }
    }
    int rc = row.id_produto != 0 ? sisprod2.put() : sisprod2.add();
    if (rc == 0 && tx) rc = tx->commit();
    if (rc != 0) {
        stop(detail::words() + "|Codigo: " + code, "Erro (" + std::to_string(rc) + ")/sisprod2");
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}

namespace {

// The type names of dulvan.produto's columns, read once: the first row of an
// UPDATE's VALUES list carries them, so that its NULLs and quoted dates reach
// the row as the columns' own types.
const std::map<std::string, std::string>& columnTypes() {
    static std::map<std::string, std::string> types;
    if (!types.empty()) return types;
    for (auto& r : startup::allRows("SELECT a.attname, t.typname FROM pg_attribute a JOIN pg_type t ON "
                                    "t.oid=a.atttypid WHERE a.attrelid='dulvan.produto'::regclass AND a.attnum>0 "
                                    "AND NOT a.attisdropped"))
        if (r.size() >= 2) types[r[0]] = r[1];
    return types;
}

std::vector<std::string> names(const std::string& columns) {   // "(a, b)"
    std::vector<std::string> out;
    std::size_t at = 1;
    while (at < columns.size()) {
        std::size_t end = columns.find(", ", at);
        if (end == std::string::npos) end = columns.size() - 1;
        out.push_back(columns.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

}  // namespace

std::vector<WriteOutcome> GravaProdutosSQL(const std::vector<ProdutoFields*>& chunk, rt::Long company) {
    if (company == 0) company = rowCompany();
    std::vector<WriteOutcome> out(chunk.size(), WriteOutcome::Skipped);
    std::vector<Prepared> prep(chunk.size());
    std::vector<std::size_t> todo;
    std::map<rt::Long, std::size_t> byId;
    SqlArray codes("text"), units("text"), unitNames("text");
    rt::Long lo = 0, hi = 0;
    bool twice = false;   // a number given twice
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        ProdutoFields& p = *chunk[i];
        if (!prepare(p, prep[i])) continue;
        todo.push_back(i);
        twice |= !byId.emplace(p.id, i).second;
        codes.add(prep[i].code);
        units.add(prep[i].unit);
        unitNames.add(p.unida.clipped());
        lo = todo.size() == 1 ? p.id : std::min(lo, p.id);
        hi = todo.size() == 1 ? p.id : std::max(hi, p.id);
    }
    // Product by product, in order: each failing one named with its message.
    auto oneByOne = [&](const std::vector<std::size_t>& which) {
        for (std::size_t i : which) out[i] = GravaProdutoSQL(*chunk[i], company);
        return out;
    };
    if (todo.empty()) return out;
    const auto& types = columnTypes();
    if (twice || types.empty()) return oneByOne(todo);

    SisprodRecord row;
    rt::db::Table t(SisprodRecord::decl(), &row);
    if (t.open() != 0) return oneByOne(todo);
    struct Close {
        rt::db::Table& t;
        ~Close() { t.close(); }
    } close{t};
    const std::string c = std::to_string(company);
    const std::string columns = registers::insertColumns(t);
    const std::vector<std::string> cols = names(columns);
    for (const auto& col : cols)
        if (!types.count(col)) return oneByOne(todo);

    // The chunk's rows, found by number or by one of the codes, each read
    // into the record with its NULLs, as the single writer reads a row. One
    // plain query: the key's keyset over a nullable number is a union.
    std::string select;
    for (int f = 0; f < t.fieldCount(); ++f) select += (f ? ", " : "") + t.field(f).column;
    if (t.sendSQL("SELECT " + select + " FROM dulvan.produto WHERE id_empresa=" + c + " AND (id_erp BETWEEN " +
                  std::to_string(lo) + " AND " + std::to_string(hi) + " OR codigo = ANY(" + codes.sql() + "))") != 0)
        return oneByOne(todo);
    const int erpField = t.fieldIndex("ID_ERP");
    std::set<std::string> held;   // codes of the rows read
    std::vector<std::string> oldCode(chunk.size()), rowId(chunk.size());
    std::vector<std::vector<std::string>> updated(chunk.size());   // the row's values as written
    std::vector<bool> hasRow(chunk.size()), changed(cols.size());
    int rc;
    while ((rc = t.next()) == 0) {
        held.insert(std::string(row.codigo.clipped()));
        const rt::Long erp = t.isNull(erpField) ? 0 : row.id_erp;
        auto it = erp == 0 ? byId.end() : byId.find(erp);
        if (it == byId.end()) continue;
        const std::size_t i = it->second;
        hasRow[i] = true;
        oldCode[i] = std::string(row.codigo.clipped());
        if (rt::upper(oldCode[i]) != rt::upper(prep[i].code)) continue;   // a code change: on its own
        rowId[i] = std::to_string(row.id_produto);
        const std::vector<std::string> before = registers::insertItems(t);
        fill(t, row, *chunk[i], company, prep[i]);
        updated[i] = registers::insertItems(t);
        for (std::size_t k = 0; k < cols.size() && k < before.size(); ++k)
            if (before[k] != updated[i][k]) changed[k] = true;
    }
    if (rc != rt::db::RecordNotAvailable) return oneByOne(todo);
    // Rows written as they stand are still written (their triggers run).
    if (std::find(changed.begin(), changed.end(), true) == changed.end())
        changed[std::find(cols.begin(), cols.end(), t.field(t.fieldIndex("CODIGO")).column) - cols.begin()] = true;

    // Two products meeting on a code (one's new code another's old one, or
    // the same code twice) are written one after the other, as the order
    // decides which one keeps it.
    std::map<std::string, std::size_t> claimed;
    bool meet = false;
    for (std::size_t i : todo) {
        for (const std::string* code : {&prep[i].code, hasRow[i] ? &oldCode[i] : nullptr}) {
            if (!code) continue;
            auto [at, fresh] = claimed.emplace(rt::upper(*code), i);
            meet |= !fresh && at->second != i;
        }
    }
    if (meet) return oneByOne(todo);

    // New rows and rows under the same code together; a code change, and a
    // row found by code (re-linked or another product's), on their own.
    std::vector<std::size_t> alone, together;
    std::string inserts, updates;
    long updateRows = 0;
    for (std::size_t i : todo) {
        if (hasRow[i]) {
            if (updated[i].empty()) {
                alone.push_back(i);
                continue;
            }
            // Only the columns the chunk changes anywhere, so that another
            // station's change to the others meanwhile stays; the first row
            // gives the values their columns' types.
            std::vector<std::string> items{rowId[i]};
            for (std::size_t k = 0; k < cols.size(); ++k)
                if (changed[k])
                    items.push_back(updateRows == 0 ? "CAST(" + updated[i][k] + " AS " + types.at(cols[k]) + ")"
                                                    : updated[i][k]);
            updates += (updates.empty() ? "" : ",") + registers::insertTuple(items);
            ++updateRows;
        } else if (held.count(prep[i].code)) {
            alone.push_back(i);
            continue;
        } else {
            t.clear();
            row.id_produto = 0;
            fill(t, row, *chunk[i], company, prep[i]);
            inserts += (inserts.empty() ? "" : ",") + registers::insertTuple(registers::insertItems(t));
        }
        together.push_back(i);
    }
    bool ok;
    {
        registers::SaveTransaction tx(t);
        ok = tx.ok();
        // Missing units, each with the first product's spelling, in product order.
        ok = ok && detail::send("INSERT INTO dulvan.unidade (id_empresa, unidade, descricao) SELECT " + c +
                                ", s.u, s.d FROM (SELECT DISTINCT ON (x.u) x.u, x.d, x.n FROM unnest(" + units.sql() +
                                ", " + unitNames.sql() + ") WITH ORDINALITY AS x(u, d, n) WHERE NOT EXISTS (SELECT 1 "
                                "FROM dulvan.unidade e WHERE e.id_empresa=" + c + " AND e.unidade=x.u) ORDER BY x.u, "
                                "x.n) s ORDER BY s.n") == 0;
        ok = ok && (inserts.empty() || detail::send("INSERT INTO dulvan.produto " + columns + " VALUES " + inserts) == 0);
        if (ok && updateRows > 0) {
            std::string set, as = "id_produto";
            for (std::size_t k = 0; k < cols.size(); ++k)
                if (changed[k]) {
                    set += (set.empty() ? "" : ", ") + cols[k] + " = v." + cols[k];
                    as += ", " + cols[k];
                }
            // Every row must still be there: one gone meanwhile fails the chunk.
            ok = detail::rowsOf("UPDATE dulvan.produto p SET " + set + " FROM (VALUES " + updates + ") AS v(" + as +
                                ") WHERE p.id_produto = v.id_produto RETURNING 1") == updateRows;
        }
        ok = ok && tx.commit() == 0;
    }
    if (!ok) return oneByOne(todo);
    for (std::size_t i : together) out[i] = WriteOutcome::Written;
    return oneByOne(alone);
}

}  // namespace products
