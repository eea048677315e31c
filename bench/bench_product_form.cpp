// The product form's display step (run on every tab change and field
// acceptance: the latest weights, every name beside a code in one query, the
// financial nature from the local chart, the tab and field states) on a
// product with suppliers, replacement costs and weights, among 100,000
// products, beside the same queries and the same local read sent bare on
// the form's own connection. Target: at most 1.5x.
//   build/bin/bench_product_form      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/product_bench.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "platform/access/access.h"
#include "registers/common/frame.h"
#include "registers/products/produto.h"
#include "runtime/db/odbc.h"
#include "runtime/ui/headless/driver.h"

namespace {

// Both numbers are tied to other data. The SQL seeds and weightsQuery spell 42 out, so a new
// product number must be changed there too, and Nature must stay within the 200 chart records that
// localFiles adds.
constexpr rt::Long Product = 42, Nature = 5;
// Set by the form's own thread before the form opens, then used by main to send the bare
// statements over the same session.
std::shared_ptr<rt::db::odbc::Connection> formConnection;

void login() { bench::loginOperator({{"UpdProduto", 127}}); }

// The local files the form reads: the settings record, the product, the
// financial chart with the product's nature.
void localFiles() {
    // These calls return 0 on success. The file paths and the working folder must already be set
    // when this runs, which is why main calls it after both.
    if (tolvamip.open() != 0) bench::fail("settings file: " + rt::db::fileerror());
    tolvamip.clear();
    tolvamip.rec.id_empresa = 1;
    tolvamip.rec.cd_preco = 2;
    if (tolvamip.add() != 0) bench::fail("settings record");
    tolvamip.close();
    if (contas.open() != 0) bench::fail("chart file: " + rt::db::fileerror());
    // Only account 5 gets the name that main later compares; the others are called "CONTA 1",
    // "CONTA 2" and so on, so reading a wrong record shows up as a mismatch.
    for (rt::Long id = 1; id <= 200; ++id) {
        contas.clear();
        contas.rec.id = id;
        contas.rec.numero = std::to_string(id);
        contas.rec.descr = id == Nature ? "VENDAS DE PRODUTOS" : "CONTA " + std::to_string(id);
        if (contas.add() != 0) bench::fail("chart record");
    }
    contas.close();
    if (produto.open() != 0) bench::fail("product file: " + rt::db::fileerror());
    produto.clear();
    auto& p = produto.rec;
    p.id = Product;
    p.codigo = "000042";
    p.nome = "PARAFUSO SEXTAVADO";
    p.descr_det = "PARAFUSO SEXTAVADO ZINCADO 10 MM";
    p.unida = "UN";
    p.ativo = 1;
    p.categ = 1;
    p.tipo = 1;
    // Group 3, subgroup 4, brand 1 and rule 1 repeat the database row that main inserts, and
    // namesQuery holds the same codes as literals. All three places must change together.
    p.grupo = 3;
    p.subgr = 4;
    p.marca = 1;
    p.cod_st = 1;
    p.cod_ncm = 12345678;
    // Cost centre 5 is set only in this local record, whereas cod_uen 1 and cod_estlocal 1 are set
    // only in the database row. namesQuery needs the values of both.
    p.cod_ccusto = 5;
    p.id_natureza = Nature;
    if (produto.add() != 0) bench::fail("product record");
    produto.close();
}

// The same statements as the display step, with the product's values.
std::string weightsQuery() {
    // The newest date wins. Of the 60 seeded weights that is i = 60, with peso_bruto 1.1 + 0.60 =
    // 1.70 and peso_liq 1 + 0.60 = 1.60. The column order matters, because main picks gross and
    // net by position.
    return "SELECT tam_m3, peso_emb, peso_bruto, peso_liq FROM tov.pesomed WHERE id_produto=42 ORDER BY data DESC "
           "LIMIT 1;";
}
std::string namesQuery() {
    // The one-row subquery on the left of the join guarantees a row even when no rule matches in
    // dulvan.st, so the other names still come back. Group and subgroup are both looked up in
    // dulvan.grupo, as columns 1 and 2 counted from 0.
    return "SELECT (SELECT nome FROM dulvan.estlocal WHERE id_estlocal=1), (SELECT nome FROM dulvan.grupo WHERE "
           "id_empresa=1 AND codigo=3), (SELECT nome FROM dulvan.grupo WHERE id_empresa=1 AND codigo=4), (SELECT "
           "nome FROM dulvan.marca WHERE id_empresa=1 AND codigo=1), s.descricao, s.aliq_ipi, s.id_st, s.uf_emitente"
           ", (SELECT descricao FROM dulvan.ccusto WHERE id_empresa=1 AND codigo=5), (SELECT nome FROM dulvan.uen "
           "WHERE id_empresa=1 AND codigo=1) FROM (SELECT 1) o LEFT JOIN dulvan.st s ON s.id_empresa=1 AND "
           "s.codigo=1 AND s.codigo<>0 LIMIT 1";
}

// The nature's name read as the display step reads it: the chart opened,
// the record read by its key, the chart closed.
std::string natureName() {
    // True only when this call opened the chart, so a chart that was already open is left open at
    // the end.
    bool opened = !contas.isOpen() && contas.open() == 0;
    contas.clear();
    contas.rec.id = Nature;
    // The key field has to be filled before the read. A failed read gives an empty name, which
    // main's comparison then reports.
    std::string name = contas.get("KEYID") == 0 ? std::string(contas.rec.descr.clipped()) : std::string();
    if (opened) contas.close();
    return name;
}

// Turns the database's "1.700" into "1,700", the way the form writes decimals. The argument is a
// copy, so the caller's text keeps its point.
std::string decimalComma(std::string s) {
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_product_form")) return 0;
    bench::Scratch scratch("product_form");
    // The bulk rows take numbers 1000 to 100999, leaving 42 free, and go in with user triggers
    // off; product 42 is added after they are back on. Weights and costs refer to the product as
    // 42, but dulvan.corxpro needs the id_produto the database gave it, hence the subselect.
    scratch.exec(
        "ALTER TABLE dulvan.produto DISABLE TRIGGER USER;"
        "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, descr_det, unidade, cod_grupo, tipo, ativo)"
        " SELECT 1 + i % 3, i, lpad(i::text, 6, '0'), 'Produto ' || i, 'Produto ' || i, 'UN', 1 + i % 50, '00', 1"
        " FROM generate_series(1000, 100999) i;"
        "ALTER TABLE dulvan.produto ENABLE TRIGGER USER;"
        "INSERT INTO dulvan.empresa (id_empresa, id_matriz, estado, contribuinte_ipi) VALUES (1, 1, 'SC', 1);"
        "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, descr_det, unidade, tipo, cod_st, cod_ncm,"
        " cod_uen, cod_estlocal, cod_grupo, cod_subgrupo, cod_marca, ativo) VALUES (1, 42, '000042', "
        "'PARAFUSO SEXTAVADO', 'PARAFUSO SEXTAVADO ZINCADO 10 MM', 'UN', '00', 1, 12345678, 1, 1, 3, 4, 1, 1);"
        "INSERT INTO dulvan.unidade (id_empresa, unidade, descricao) SELECT 1, u, u FROM unnest(ARRAY['UN','CX','PC',"
        "'KG','MT','LT','PAR','DZ']) u;"
        "INSERT INTO dulvan.st (id_empresa, codigo, descricao, uf_emitente, aliq_ipi) SELECT 1, i, 'REGRA ' || i, "
        "'SC', 10 FROM generate_series(1, 200) i;"
        "INSERT INTO dulvan.grupo (id_empresa, codigo, nome, tipo) SELECT 1, i, 'GRUPO ' || i, 1 + i % 2 "
        "FROM generate_series(1, 500) i;"
        "UPDATE dulvan.grupo SET nome='FERRAGENS' WHERE codigo=3; UPDATE dulvan.grupo SET nome='PARAFUSOS' WHERE codigo=4;"
        "INSERT INTO dulvan.ccusto (id_empresa, codigo, descricao, tipo, ativo) SELECT 1, i, 'CENTRO ' || i, 'A', 1 "
        "FROM generate_series(1, 100) i;"
        "INSERT INTO dulvan.uen (id_empresa, codigo, nome) VALUES (1, 1, 'LOJA'), (1, 2, 'ATACADO');"
        "INSERT INTO dulvan.estlocal (nome) SELECT 'DEPOSITO ' || i FROM generate_series(1, 20) i;"
        "INSERT INTO dulvan.marca (id_empresa, codigo, nome) SELECT 1, i, 'MARCA ' || i FROM generate_series(1, 300) i;"
        // Weights on 60 dates, replacement costs and supplier codes of the product.
        "INSERT INTO tov.pesomed (id_produto, data, larg_cm, alt_cm, prof_cm, tam_m3, peso_emb, peso_liq, peso_bruto)"
        " SELECT 42, date '2021-01-01' + i * 30, 10, 10, 10, 0.001 * i, 0.1, 1 + i * 0.01, 1.1 + i * 0.01"
        " FROM generate_series(1, 60) i;"
        "INSERT INTO tov.pesomed (id_produto, data, tam_m3, peso_emb, peso_liq, peso_bruto) SELECT 1000 + i % 5000,"
        " date '2020-01-01' + i / 5000, 0.002, 0.2, 2, 2.2 FROM generate_series(1, 50000) i;"
        "INSERT INTO dulvan.cstpadrao (id_empresa, id_produto, data, custo_forn_prod, valor, historico)"
        " SELECT 1, 42, date '2022-01-01' + i, 10 + i, 12 + i, 'COMPRA ' || i FROM generate_series(1, 40) i;"
        "INSERT INTO tov.forne (id_forne, nome, cnpj_cpf) SELECT i, 'FORNECEDOR ' || i, i::text FROM "
        "generate_series(1, 30) i;"
        "INSERT INTO dulvan.corxpro (id_empresa, id_produto, id_erp_forne, cod_prod_forne, und_prod_forne) SELECT 1,"
        " (SELECT id_produto FROM dulvan.produto WHERE id_empresa=1 AND id_erp=42), i, 'F' || i, 'UN' FROM "
        "generate_series(1, 30) i;");
    // Gives the planner fresh statistics on the seeded tables. It is sent by itself because VACUUM
    // cannot run inside a transaction block, and PostgreSQL treats several statements in one
    // string as one.
    scratch.exec("VACUUM ANALYZE");
    scratch.enterProgramFolder("bench_product_form");
    // Relative to the folder just entered, so it must follow enterProgramFolder. The .tps paths
    // set below point into this directory.
    std::filesystem::create_directories("../dados");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = glo::id_empmatriz = glo::id_empctb = 1;
    glo::pasta_config = "..\\dados\\config.tps";
    diret.rec.produto = "..\\dados\\produto.tps";
    diret.rec.contas = "..\\dados\\contas.tps";
    diret.rec.forne = "tov.forne";
    login();
    localFiles();

    rt::ui::headless::Driver d;
    d.start(
        [] {
            // Taken inside the form's thread, since the current connection is asked for there and
            // main has no other way to reach it.
            formConnection = rt::db::odbc::Connection::current();
            produto.open();
            produto.clear();
            // The form works on the record already loaded in produto, with GlobalRequest saying
            // that it is a change. Both must be ready before UpdatePRODUTO is called, and the file
            // stays open while it runs.
            produto.rec.id = Product;
            if (produto.get("KEYID") != 0) bench::fail("product record not found");
            GlobalRequest = registers::ChangeRecord;
            UpdatePRODUTO();
            produto.close();
        },
        "UPDATEPRODUTO");
    auto f = d.window("Edita Produto");
    if (d.hasMessage()) bench::fail("form: " + d.message().text);
    const auto costs = f.rows("tip:Custos de reposição").size(), weighed = f.rows("tip:Pesos e medidas").size(),
               links = f.rows("tip:Códigos do produto nos fornecedores").size();
    std::printf("sub-lists show %zu supplier codes, %zu costs, %zu weights\n", links, costs, weighed);
    // An empty sub-list would mean that the timing describes a lighter form than the one the
    // printed title promises.
    if (costs == 0 || weighed == 0 || links == 0) bench::fail("the form's sub-lists do not show the product's rows");

    // The display step: a tab change (its only work besides the tab itself).
    bool onFirst = true;
    // The target alternates, SPED, Geral, SPED, so that each call really changes the tab; choosing
    // the tab already shown would leave nothing to measure.
    auto step = [&] {
        const char* to = onFirst ? "SPED" : "Geral";
        onFirst = !onFirst;
        return bench::seconds([&] { f.tab(to); });
    };
    // The same on the form's connection while its thread waits: the two
    // queries and the nature read from the local chart (open, read, close).
    std::vector<std::string> weights, names;
    std::string nature;
    auto bare = [&] {
        // Using the form's session keeps connection differences out of the ratio. The form must be
        // idle meanwhile, as both would otherwise send statements on one connection.
        auto on = static_cast<SQLHDBC>(formConnection->dbc());
        return bench::seconds([&] {
            weights = bench::products::readOn(on, weightsQuery());
            names = bench::products::readOn(on, namesQuery());
            nature = natureName();
        });
    };
    // Both read the same: the latest weights the form shows, the names.
    step();
    // Fills weights, names and nature, which the checks below read; weights.at(0) would throw
    // without it.
    bare();
    // Returns column i, counted from 0, without trailing blanks: for "a|b |c" and i = 1, the
    // search starts at 2 and yields "b". The last column runs to the end of the row. The row must
    // have column i, because a missing separator sends the search back to the start.
    auto cell = [](const std::string& row, int i) {
        std::size_t at = 0;
        for (int k = 0; k < i; ++k) at = row.find('|', at) + 1;
        std::string c = row.substr(at, row.find('|', at) - at);
        return c.substr(0, c.find_last_not_of(' ') + 1);
    };
    const std::string gross = cell(weights.at(0), 2), net = cell(weights.at(0), 3);
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == '0' && s.find('.') != std::string::npos) s.pop_back();
        return s;
    };
    // The bare value is cut, not rounded, after three decimals: find gives the point's position,
    // and 4 more characters cover the point and three digits. "1.70000" becomes "1.700", then
    // "1,700".
    if (trimmed(f.shows("Peso Bruto:")) != trimmed(decimalComma(gross.substr(0, gross.find('.') + 4))) ||
        trimmed(f.shows("Peso Líq.:")) != trimmed(decimalComma(net.substr(0, net.find('.') + 4))))
        bench::fail("weights: form " + f.shows("Peso Bruto:") + "/" + f.shows("Peso Líq.:") + ", bare " + gross + "/" + net);
    // The expected texts come from the seeds: the two UPDATEs of dulvan.grupo and the chart record
    // of the nature.
    if (names.size() != 1 || cell(names[0], 1) != "FERRAGENS" || cell(names[0], 2) != "PARAFUSOS" ||
        nature != "VENDAS DE PRODUTOS")
        bench::fail("names: " + (names.empty() ? std::string("none") : names[0]) + " / " + nature);
    std::printf("form shows: Peso Bruto %s, Peso Líq. %s; bare read: %s | %s | %s\n", f.shows("Peso Bruto:").c_str(),
                f.shows("Peso Líq.:").c_str(), weights[0].c_str(), names[0].c_str(), nature.c_str());

    bench::printPlan("-- latest weights", weightsQuery());
    bench::printPlan("-- names beside the codes", namesQuery());
    // Covers the two queries only; the chart read is local and has no server time.
    const double server = bench::products::serverMs(weightsQuery()) + bench::products::serverMs(namesQuery());
    // The order counts, since the ratio below divides side 0 by side 1.
    std::vector<bench::Side> sides{{"product form: display step (tab change)", step},
                                   {"same queries and chart read, bare, form's connection", bare}};
    // Must run before the printing and the ratio, which read the medians it leaves in each side.
    bench::interleave(sides, 300, 30);
    bench::print("product form display step, product with 30 supplier codes, 40 costs, 60 weights", sides);
    bench::products::printServer("the two queries", server);
    const double ratio = sides[0].result.median / sides[1].result.median;
    // The limit appears twice, as printed text and as the comparison, so change both together.
    bench::figure("product form display step / bare queries", ratio, "<= 1.5x", ratio <= 1.5);
    // Closing the form lets its thread go on to close the product file. A confirmation may or may
    // not appear, so it is answered only if present.
    f.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
    return 0;
}
