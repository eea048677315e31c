// Opening and saving an advertising contract with 2,000 subscriber links,
// lumo.contrato at 100,000 rows and tov.ctr at 1,000,000, beside the same
// statements sent bare through one connection: the contract read, the
// descriptions beside its ids, the prepaid row, the first page of links (one
// joined query), and on Ok the link check, the guarded update and the
// prepaid row's rewrite in one transaction.
//   build/bin/bench_contract_form      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "contracts/lumocont.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

namespace {

constexpr rt::Long Contract = 50000;
int round_ = 0;

// The contract list's part: a window on the form's thread that calls the
// form in change mode, as the list does, so every round uses one connection.
void host() {
    rt::ui::Window w("Contratos", 200, 80);
    auto open = w.button("Abrir");
    w.open();
    while (auto e = w.next()) {
        if (!e.pressed(open)) continue;
        lumocont.open();
        lumocont.clear();
        lumocont.rec.id = Contract;
        lumocont.watch();
        lumocont.get("KEYID");
        GlobalRequest = registers::ChangeRecord;
        Updatelumocont();
        lumocont.close();
    }
}

std::string contact() { return "Contato " + std::to_string(round_ % 2); }

}  // namespace

int main() {
    if (!bench::serverGiven("bench_contract_form")) return 0;
    bench::Scratch scratch("contract_form");
    const std::string id = std::to_string(Contract);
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
                 "INSERT INTO lumo.contratoxass (id_contrato, id_assinante) SELECT " + id +
                 ", n FROM generate_series(1, 2000) n;"
                 "INSERT INTO lumo.contratoxass (id_contrato, id_assinante) SELECT 1 + n % 100000, n % 20000 + 1 "
                 "FROM generate_series(1, 200000) n;");
    for (const char* t : {"lumo.contrato", "tov.ctr", "lumo.contratoxass", "lumo.assinantes"})
        scratch.exec(std::string("VACUUM ANALYZE ") + t);
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    bench::Psql psql(scratch.db());

    rt::ui::headless::Driver d;
    d.start(host, "BROWSELUMOCONT");
    auto list = d.window("Contratos");
    std::vector<std::string> formIds, bareIds;
    auto form = [&] {
        list.press("Abrir");
        auto f = d.window("Editar");
        formIds.clear();
        for (auto& r : f.rows("Código")) formIds.push_back(std::to_string(std::stol(r[0])));
        f.tab("Dados do Contrato");
        f.type("Contato:", contact());
        f.press("&Ok");
        if (f.open() || d.hasMessage()) bench::fail("the contract form did not save");
        ++round_;
    };
    const std::string page = "SELECT x.id_assinante, x.id, x.id_contrato, a.nome, m.nome FROM lumo.contratoxass x "
                             "LEFT JOIN lumo.assinantes a ON a.id_assinante = x.id_assinante LEFT JOIN "
                             "dulvan.municipio m ON m.id_municipio = a.id_municipio WHERE x.id_contrato = " + id +
                             " ORDER BY x.id LIMIT 9";
    auto bare = [&] {
        bench::bareRead("SELECT * FROM lumo.contrato WHERE id = " + id);
        bench::bareRead("SELECT * FROM tov.corrent WHERE id_corrent = 1");
        bench::bareRead("SELECT * FROM dulvan.vendedor WHERE id_vendedor = 1");
        bench::bareRead("SELECT id_ctr, valor, recbt FROM tov.ctr WHERE id_lumocont = " + id +
                        " AND status = 2 ORDER BY id_ctr LIMIT 1");
        bench::bareRead(page, &bareIds);
        bench::bareRead("SELECT 1 FROM lumo.contratoxass WHERE id_contrato = " + id + " LIMIT 1");
        bench::bareExec("BEGIN");
        bench::bareExec("UPDATE lumo.contrato SET contato = '" + contact() + "' WHERE id = " + id);
        bench::bareRead("SELECT id_ctr, valor, recbt FROM tov.ctr WHERE id_lumocont = " + id +
                        " AND status = 2 ORDER BY id_ctr LIMIT 1 FOR UPDATE");
        bench::bareExec("UPDATE tov.ctr SET valor = 100.00, saldo = (100.00) - coalesce(recbt,0) WHERE "
                        "id_lumocont = " + id + " AND status = 2");
        bench::bareExec("COMMIT");
        ++round_;
    };
    form();
    bare();
    // The list shows 8 rows of the 9 it reads.
    bareIds.resize(std::min(formIds.size(), bareIds.size()));
    bench::sameRows("contract links page", {{"form", bench::digestOf(formIds)}, {"bare", bench::digestOf(bareIds)}});

    std::vector<bench::Side> sides{{"contract form: open and save", bench::wall(form)},
                                   {"same statements, bare, one connection", bench::wall(bare)}};
    bench::interleave(sides, 40, 5);
    bench::print("contract with 2,000 links (contrato 100,000, ctr 1,000,000 rows)", sides);
    double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("contract form open+save / bare statements", ratio, "<= 1.5x", ratio <= 1.5);
    list.close();
    return 0;
}
