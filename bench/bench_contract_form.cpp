// Opening and saving an advertising contract with 2,000 subscriber links,
// lumo.contrato at 100,000 rows and tov.ctr at 1,000,000, beside the same
// statements sent bare through the same connection: the contract read, the
// descriptions beside its ids, the prepaid row, the first page of links (one
// joined query), and on Ok the link check, the guarded update and the
// prepaid row's rewrite in one transaction.
//   build/bin/bench_contract_form      (server: bench/run-all or scripts/devdb)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "contracts/lumocont.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

namespace {

constexpr rt::Long Contract = 50000;
const std::string Id = std::to_string(Contract);
int round_ = 0;
std::string stored;            // the contract's contact as stored ("": NULL)
std::vector<std::string> bareIds;
double bareSeconds = 0;

std::string contact() { return "Contato " + std::to_string(round_ % 2); }

std::string cast(const std::string& v, const char* type) {
    return "CAST(" + (v.empty() ? std::string("NULL") : "E'" + v + "'") + " AS " + type + ")";
}

// The guarded update as the form sends it: every column, and the row as it
// was read (a row changed meanwhile matches nothing).
std::string contractUpdate(const std::string& was, const std::string& now) {
    struct Column {
        const char* name;
        std::string value;
        const char* type;
    };
    std::vector<Column> columns{{"numero", Id, "integer"},          {"data", "2026-07-20", "date"},
                                {"id_lista", "", "integer"},        {"id_cliente", "1", "integer"},
                                {"contato", now, "bpchar"},         {"id_vendedor", "1", "integer"},
                                {"taxa_comissao", "5.00", "numeric"}, {"id_publicidade", "", "integer"},
                                {"foto_publicidade", "", "smallint"}, {"valor_contrato", "1000.00", "numeric"},
                                {"valor_rec_antecipado", "100.00", "numeric"}, {"condicao_pagto", "", "integer"},
                                {"id_cobranca", "1", "integer"},    {"data_faturamento", "", "date"},
                                {"obs", "", "bpchar"}};
    std::string set, where = "id = " + cast(Id, "integer"), returning = "id";
    for (auto& c : columns) {
        // The form sends the contact as read: padded to its 40 characters.
        const std::string old = std::string(c.name) != "contato" ? c.value : was.empty() ? was : was + std::string(40 - was.size(), ' ');
        set += std::string(set.empty() ? "" : ", ") + c.name + " = " + cast(c.value, c.type);
        where += std::string(" AND ") + c.name + " IS NOT DISTINCT FROM " + cast(old, c.type);
        returning += std::string(", ") + c.name;
    }
    return "UPDATE lumo.contrato SET " + set + " WHERE " + where + " RETURNING " + returning;
}

// The rows the runtime reads by key (the contract for the list, the
// customer and the representative for the form), as it sent them: their
// declared columns named one by one.
std::string listRead, customerRead, sellerRead;

// The statements the form needs, sent bare as the form sends them: what the
// list reads, what the form shows, and its save.
void bareStatements() {
    if (listRead.empty() || customerRead.empty() || sellerRead.empty()) bench::fail("the form's reads were not seen");
    bench::bareRead(listRead);
    bench::bareRead("SELECT id, id_contrato, id_assinante, nome_assinante, nome_municipio FROM (SELECT x.*, "
                    "a.nome AS nome_assinante, m.nome AS nome_municipio FROM lumo.contratoxass x LEFT JOIN "
                    "lumo.assinantes a ON a.id_assinante = x.id_assinante LEFT JOIN dulvan.municipio m ON "
                    "m.id_municipio = a.id_municipio) AS lumo_v WHERE (id_contrato = " + Id + ") ORDER BY id LIMIT 9",
                    &bareIds, 3);
    bench::bareRead(customerRead);
    bench::bareRead(sellerRead);
    const std::string prepaid = "SELECT id_ctr, coalesce(valor,0), coalesce(recbt,0) FROM tov.ctr WHERE "
                                "id_lumocont=" + Id + " AND status=2 ORDER BY id_ctr LIMIT 1";
    bench::bareRead(prepaid);
    bench::bareRead("select 1 from lumo.contratoxass where id_contrato=" + Id + " limit 1;");
    bench::bareExec("BEGIN; SET LOCAL lock_timeout = '5s';");
    if (bench::bareRead(contractUpdate(stored, contact())) != 1) bench::fail("the bare update matched no contract");
    stored = contact();
    std::vector<std::string> row;
    bench::bareRead(prepaid + " FOR UPDATE", &row);
    if (row.size() != 1) bench::fail("the bare read found no prepaid row");
    bench::bareExec("UPDATE tov.ctr SET numero='050000/A', docto='050000', porta=1, deved=1, emiss='2026-07-20', "
                    "vecto='2026-07-20', valor=100.00, saldo=(100.00)-coalesce(recbt,0)-coalesce(desco,0)"
                    "+coalesce(juros,0)+coalesce(desp_cobranca,0), cod_vendedor=1, bcomis=100.00, comis=5.00, "
                    "especie='DS', id_tpcobr=1, id_empresa=0, id_nf=NULL, id_entrega=NULL WHERE id_ctr=" +
                    row[0] + " AND status=2");
    bench::bareExec("COMMIT;");
}

// The contract list's part: a window on the form's thread that calls the
// form in change mode, as the list does, and sends the bare statements (timed
// here, without the driver's hand-off), so that both use one connection.
void host() {
    rt::ui::Window w("Contratos", 200, 80);
    auto open = w.button("Abrir");
    auto bare = w.button("Direto");
    w.open();
    lumocont.open();   // the list holds its table while it runs
    while (auto e = w.next()) {
        if (e.pressed(bare)) bareSeconds = bench::seconds(bareStatements);
        if (!e.pressed(open)) continue;
        lumocont.clear();
        lumocont.rec.id = Contract;
        lumocont.watch();
        lumocont.get("KEYID");
        listRead = lumocont.lastStatement();
        GlobalRequest = registers::ChangeRecord;
        Updatelumocont();
        customerRead = corrent.lastStatement();
        sellerRead = vendedor.lastStatement();
    }
    lumocont.close();
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_contract_form")) return 0;
    bench::Scratch scratch("contract_form");
    scratch.exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) SELECT n, 'Cidade ' || n, 'SC' "
                 "FROM generate_series(1, 100) n;"
                 "INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) SELECT n, 'Assinante ' || n, "
                 "1 + n % 100 FROM generate_series(1, 20000) n;"
                 "INSERT INTO tov.corrent (id_corrent, razao, ddd, telef) SELECT n, 'Cliente ' || n, '47', '3433' "
                 "FROM generate_series(1, 1000) n;"
                 "INSERT INTO dulvan.vendedor (id_vendedor, nome, com_rec) VALUES (1, 'Ana', 5.00);"
                 "INSERT INTO lumo.contrato (id, numero, data, id_cliente, id_vendedor, taxa_comissao, "
                 "valor_contrato, valor_rec_antecipado, id_cobranca) SELECT n, n, date '2026-01-01' + n % 300, "
                 "1 + n % 1000, 1, 5.00, 1000.00, 100.00, 1 FROM generate_series(1, 100000) n;"
                 "INSERT INTO tov.ctr (numero, docto, id_lumocont, status, valor, bcomis, recbt, saldo, vecto) "
                 "SELECT lpad((1 + n % 100000)::text, 6, '0') || '/' || chr(65 + n / 100000), "
                 "lpad((1 + n % 100000)::text, 6, '0'), 1 + n % 100000, CASE WHEN n < 100000 THEN 2 ELSE 3 END, "
                 "100.00, 100.00, 0, 100.00, date '2026-01-01' + n % 300 FROM generate_series(0, 999999) n;"
                 "INSERT INTO lumo.contratoxass (id_contrato, id_assinante) SELECT " + Id +
                 ", n FROM generate_series(1, 2000) n;"
                 "INSERT INTO lumo.contratoxass (id_contrato, id_assinante) SELECT 1 + n % 100000, n % 20000 + 1 "
                 "FROM generate_series(1, 200000) n;");
    for (const char* t : {"lumo.contrato", "tov.ctr", "lumo.contratoxass", "lumo.assinantes"})
        scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    // The program's folders, with the advertising kinds' file the form opens.
    scratch.enterProgramFolder("bench_contract_form");
    std::filesystem::create_directories("../dados");
    if (lumopub.open() != 0) bench::fail("cannot make the advertising kinds' file");
    lumopub.close();
    glo::versao_postgresql = 15;
    bench::Psql psql(scratch.db());

    rt::ui::headless::Driver d;
    d.start(host, "BROWSELUMOCONT");
    auto list = d.window("Contratos");
    std::vector<std::string> formIds;
    auto form = [&] {
        list.press("Abrir");
        auto f = d.window("Editar");
        formIds.clear();
        for (auto& r : f.rows("Código")) formIds.push_back(std::to_string(std::stol(r[0])));
        f.type("Contato:", contact());   // on the tab the form opens at
        f.press("&Ok");
        if (f.open() || d.hasMessage()) bench::fail("the contract form did not save");
        stored = contact();
        ++round_;
    };
    auto bare = [&] {
        list.press("Direto");
        ++round_;
        return bareSeconds;
    };
    form();
    bare();
    // The list shows 8 rows of the 9 it reads.
    bareIds.resize(std::min(formIds.size(), bareIds.size()));
    bench::sameRows("contract links page", {{"form", bench::digestOf(formIds)}, {"bare", bench::digestOf(bareIds)}});

    std::vector<bench::Side> sides{{"contract form: open and save", bench::wall(form)},
                                   {"same statements, bare, same connection", bare}};
    bench::interleave(sides, 40, 5);
    bench::print("contract with 2,000 links (contrato 100,000, ctr 1,000,000 rows)", sides);
    // The quietest round of each side: the least the load added.
    auto least = [](const bench::Side& s) { return *std::min_element(s.samples.begin(), s.samples.end()); };
    std::printf("  minimum: form %.3f ms, bare %.3f ms, %.2fx\n", least(sides[0]) * 1e3, least(sides[1]) * 1e3,
                least(sides[0]) / least(sides[1]));
    double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("contract form open+save / bare statements", ratio, "<= 1.5x", ratio <= 1.5);
    list.close();
    return 0;
}
