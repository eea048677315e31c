// The supplier list over 100,000 suppliers: the first page of each tab's
// search and a page down, read through the list's row source (the view with
// the municipality joined) beside the plain SELECT with the same condition,
// join, order and limit over the same connection (see listread.h).
//   build/bin/bench_supplier_list      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "data/globals.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"

using rt::ui::Direction;
namespace search = registers::search;

namespace {

constexpr int Page = 12;
const std::string View = "SELECT f.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.forne f"
                         " LEFT JOIN dulvan.municipio m ON m.id_municipio = f.id_municipio";

// Suppliers: common first words, "Ltda" in half, 100 municipalities.
const char* Suppliers =
    "INSERT INTO dulvan.municipio (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC'"
    " FROM generate_series(1, 100) n;"
    "INSERT INTO tov.forne (nome, fanta, pesso, cnpj_cpf, id_municipio, id_empresa)"
    " SELECT (ARRAY['Silva ', 'Souza ', 'Comercial ', 'Papelaria ', 'Mercado ', 'Oliveira ', 'Santos ',"
    " 'Pereira '])[1 + i % 8] || substr(md5(i::text), 1, 8) || CASE WHEN i % 2 = 0 THEN ' Ltda' ELSE '' END,"
    " (ARRAY['Loja ', 'Casa ', 'Distribuidora '])[1 + i % 3] || i, 1,"
    " regexp_replace(lpad(i::text, 14, '0'), '(..)(...)(...)(....)(..)', '\\1.\\2.\\3/\\4-\\5'),"
    " 1 + i % 100, 1 FROM generate_series(1, 100000) i";

// One tab of the list: its order (a key, or an SQL order over a field) and
// the condition its search gives.
struct Tab {
    std::string name, key, order, plainOrder, condition;
    int sortField;
    std::string plainCondition = {};   // the condition over the join's f (when it differs)
    bool pageDown = true;
};

struct SupplierList {
    registers::detail::PageSource src{forne};
    std::vector<rt::ui::Row> rows;
    explicit SupplierList(const Tab& t) {
        src.pager().setView(View, {"municipio_nome", "municipio_uf"}, 0);
        src.setOrder(t.key, t.order, t.sortField);
        src.setFilter(t.condition);
    }
    void first() { rows = src.fetch({}, Direction::Forward, Page + 1, true); }
    std::string sent() { return src.pager().lastStatement(); }
    std::vector<std::string> ids() {
        std::vector<std::string> v;
        for (const auto& r : rows) v.push_back(src.text(r.position, 0));
        return v;
    }
};

std::string plain(const Tab& t, const std::string& edge = {}) {
    return "SELECT f.*, m.nome, m.estado FROM tov.forne f LEFT JOIN dulvan.municipio m ON m.id_municipio = "
           "f.id_municipio WHERE " +
           (t.condition.empty() ? std::string("true")
                                : "(" + (t.plainCondition.empty() ? t.condition : t.plainCondition) + ")") + edge + " ORDER BY " +
           t.plainOrder + " LIMIT " + std::to_string(Page + 1);
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_supplier_list")) return 0;
    bench::Scratch scratch("supplier_list");
    diret.rec.forne = "tov.forne";
    scratch.exec(Suppliers);
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    if (forne.open()) bench::fail("cannot open tov.forne: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    const int id = registers::fieldIndexOf(forne, &forne.rec.id);
    const int nome = registers::fieldIndexOf(forne, &forne.rec.nome);
    const int fanta = registers::fieldIndexOf(forne, &forne.rec.fanta);
    const int cnpj = registers::fieldIndexOf(forne, &forne.rec.cgcpf);
    const int city = registers::fieldIndexOf(forne, &forne.rec.id_municipio);
    const std::string byName = search::foldedOrder("nome"), byTrade = search::foldedOrder("fanta");
    std::vector<Tab> tabs{
        {"Id", "KEYID", "", "f.id_forne", "", id},
        {"name, full text", "", byName, search::folded("f.nome") + ", f.id_forne",
         registers::fullTextCondition("idxfti", "silva ltda", 15), nome},
        {"name prefix", "", byName, search::folded("f.nome") + ", f.id_forne",
         search::like("nome", "papelaria", search::Like::Begins).condition, nome,
         search::like("f.nome", "papelaria", search::Like::Begins).condition},
        {"CNPJ / CPF", "KEYCGCPF", "", "f.cnpj_cpf",
         "cnpj_cpf=" + search::literal(registers::documentSearchText("00000000012345")), cnpj, {}, false},
        {"trade name prefix", "", byTrade, search::folded("f.fanta") + ", f.id_forne",
         search::like("fanta", "casa", search::Like::Begins).condition, fanta,
         search::like("f.fanta", "casa", search::Like::Begins).condition},
        {"municipality", "KEYID_MUNICIPIO", "", "f.id_municipio, f.id_forne", "id_municipio=46", city, "f.id_municipio=46"},
    };
    for (auto& t : tabs) {
        SupplierList l(t);
        l.first();
        if (l.rows.empty()) bench::fail(t.name + ": the list read nothing: " + l.sent());
        bench::compare({"supplier list " + t.name + ": first page", [&] { l.first(); }, [&] { return l.ids(); },
                        plain(t), [&] { return l.sent(); }},
                       psql, 1.2, 300, 30);
        if (!t.pageDown) continue;
        l.rows = l.src.fetch({}, Direction::Forward, Page, true);
        const std::string at = l.rows.back().position;
        const std::string edgeId = l.src.text(at, id), value = l.src.text(at, t.sortField);
        std::string edge;
        if (t.name == "Id") edge = " AND f.id_forne > " + edgeId;
        else if (t.name == "municipality") edge = " AND (f.id_municipio, f.id_forne) > (" + value + ", " + edgeId + ")";
        else {
            std::string column = t.sortField == nome ? "f.nome" : "f.fanta";
            edge = " AND (" + search::folded(column) + ", f.id_forne) > (" + search::folded(search::literal(value)) +
                   ", " + edgeId + ")";
        }
        bench::compare({"supplier list " + t.name + ": page down",
                        [&] { l.rows = l.src.fetch(at, Direction::Forward, Page + 1, false); },
                        [&] { return l.ids(); }, plain(t, edge), [&] { return l.sent(); }},
                       psql, 1.2, 300, 30);
    }
    forne.close();
    return 0;
}
