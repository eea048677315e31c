// The product list over 100,000 products in three companies: the first page
// and a page down of each kind of search the list offers (the description
// order alone, a pattern, full text over the words' index, the code, a
// barcode prefix, a reference, a group, the id), read through the list's row
// source with the list's own conditions (company, active, main products),
// beside the plain SELECT with the same condition, order and limit over the
// same connection and psql (see listread.h). Plans are printed with the rows
// the filters dropped: a walk that reads other companies' rows shows there.
//   build/bin/bench_product_list      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/listread.h"
#include "bench/product_bench.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"

using rt::ui::Direction;
namespace search = registers::search;

namespace {

constexpr int Page = 12;

// Products of three companies (a third each): common first words, barcodes
// on half, references, 50 groups; every tenth inactive, every twentieth a
// variation of the one before.
const char* Products =
    "ALTER TABLE dulvan.produto DISABLE TRIGGER USER;"
    "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, descr_det, referencia, cod_barra, unidade,"
    " vl_preco1, cod_grupo, cod_subgrupo, ativo, id_prodvinc, tipo)"
    " SELECT 1 + i % 3, i, lpad(i::text, 6, '0'), left(d, 40), d, 'REF' || (i % 5000),"
    " CASE WHEN i % 2 = 0 THEN '789' || lpad(i::text, 10, '0') END, 'UN', i % 1000, 1 + i % 50, 1 + i % 20,"
    " CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END, CASE WHEN i % 20 = 0 THEN i - 1 ELSE 0 END, '00'"
    " FROM (SELECT i, (ARRAY['Parafuso ', 'Caixa ', 'Papel ', 'Porca ', 'Arruela ', 'Caixa de papel ', 'Prego ',"
    " 'Tinta '])[1 + i % 8] || substr(md5(i::text), 1, 8) || CASE WHEN i % 3 = 0 THEN ' zincado' ELSE '' END AS d"
    " FROM generate_series(1, 100000) i) s;"
    "UPDATE dulvan.produto SET idxfti = to_tsvector('simple', descr_det);"
    "ALTER TABLE dulvan.produto ENABLE TRIGGER USER";

struct Tab {
    std::string name, key, order, plainOrder, condition;
    int sortField;
    bool fullText = false;
};

}  // namespace

int main() {
    if (!bench::serverGiven("bench_product_list")) return 0;
    bench::Scratch scratch("product_list");
    scratch.exec(Products);
    scratch.exec("VACUUM ANALYZE");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = glo::id_empmatriz = 1;
    if (sisprod.open()) bench::fail("cannot open dulvan.produto: " + rt::db::fileerror());
    bench::Psql psql(scratch.db());

    const int codigo = registers::fieldIndexOf(sisprod, &sisprod.rec.codigo);
    const int descr = registers::fieldIndexOf(sisprod, &sisprod.rec.descr_det);
    const int idErp = registers::fieldIndexOf(sisprod, &sisprod.rec.id_erp);
    const int idProduto = registers::fieldIndexOf(sisprod, &sisprod.rec.id_produto);
    // The list's own conditions: the company's products, active, main ones.
    const std::string base = "(id_empresa=1 AND id_erp>0) AND (ativo=1) AND "
                             "((id_prodvinc IS NULL OR id_prodvinc=0 OR id_erp=id_prodvinc))";
    const std::string byDescription = search::foldedOrder("descr_det");
    const std::string descrPlain = search::folded("descr_det") + ", id_produto";
    std::vector<Tab> tabs{
        {"description order", "", byDescription, descrPlain, "", descr},
        {"description pattern", "", byDescription, descrPlain,
         search::like("descr_det", "papel", search::Like::Contains).condition, descr},
        {"description full text", "", byDescription, descrPlain,
         registers::fullTextCondition("idxfti", "caixa papel", 15), descr, true},
        {"code", "", "codigo", "codigo, id_produto", "", codigo},
        {"barcode prefix", "", byDescription, descrPlain,
         "cod_barra LIKE " + search::literal(search::likeEscaped("7890000001") + "%"), descr},
        {"reference", "", byDescription, descrPlain,
         "referencia LIKE " + search::literal("%" + search::likeEscaped("REF12") + "%"), descr},
        {"group", "", byDescription, descrPlain, "cod_grupo=7", descr},
        {"id", "", "id_erp", "id_erp, id_produto", "", idErp},
    };
    for (auto& t : tabs) {
        registers::detail::PageSource src(sisprod);
        src.setOrder(t.key, t.order, t.sortField);
        if (t.fullText) src.setFilter(base, t.condition, search::FullTextWalk);
        else src.setFilter(t.condition.empty() ? base : base + " AND (" + t.condition + ")");
        std::vector<rt::ui::Row> rows;
        auto ids = [&] {
            std::vector<std::string> v;
            for (const auto& r : rows) v.push_back(src.text(r.position, idProduto));
            return v;
        };
        auto plain = [&](const std::string& edge) {
            return "SELECT * FROM dulvan.produto WHERE " + base +
                   (t.condition.empty() ? "" : " AND (" + t.condition + ")") + edge + " ORDER BY " + t.plainOrder +
                   " LIMIT " + std::to_string(Page + 1);
        };
        auto first = [&] { rows = src.fetch({}, Direction::Forward, Page + 1, true); };
        first();
        if (rows.size() < 2) bench::fail(t.name + ": the list read too little: " + src.pager().lastStatement());
        bench::products::serverMs(src.pager().lastStatement(), "-- " + t.name + ": first page, as the list sends it");
        bench::compare({"product list " + t.name + ": first page", first, ids, plain(""),
                        [&] { return src.pager().lastStatement(); }},
                       psql, 1.2, 300, 30);
        rows = src.fetch({}, Direction::Forward, Page, true);
        const std::string at = rows.back().position;
        const std::string value = src.text(at, t.sortField), id = src.text(at, idProduto);
        std::string edge;
        if (t.sortField == codigo) edge = " AND (codigo, id_produto) > (" + search::literal(value) + ", " + id + ")";
        else if (t.sortField == idErp) edge = " AND (id_erp, id_produto) > (" + value + ", " + id + ")";
        else edge = " AND (" + search::folded("descr_det") + ", id_produto) > (" +
                    search::folded(search::literal(value)) + ", " + id + ")";
        auto next = [&] { rows = src.fetch(at, Direction::Forward, Page + 1, false); };
        next();
        bench::products::serverMs(src.pager().lastStatement(), "-- " + t.name + ": page down, as the list sends it");
        bench::compare({"product list " + t.name + ": page down", next, ids, plain(edge),
                        [&] { return src.pager().lastStatement(); }},
                       psql, 1.2, 300, 30);
    }
    sisprod.close();
    return 0;
}
