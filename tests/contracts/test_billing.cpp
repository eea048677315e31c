// The billing run on the real database: the instalments of each payment
// form, the refusals that leave a contract unbilled, a second run, two
// stations on one edition and a contract another station holds; the
// collection sheet's pages; and the run's window with its printer dialog.
#include <algorithm>
#include <thread>

#include "contracts/billing.h"
#include "contracts/relcobranca.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "runtime/proc/registry.h"
#include "tests/contracts/support.h"

using rt::ui::headless::Driver;

namespace {

const rt::Long BillingDate = rt::date(3, 10, 2026);

class Billing : public ctrtest::Fixture {
protected:
    void SetUp() override {
        ctrtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        glo::id_empresa = 1;
        rt::report::clearRecorded();
        exec("TRUNCATE tov.ctr, tov.corrent, dulvan.vendedor, dulvan.municipio, dulvan.formapag, dulvan.prazopag "
             "RESTART IDENTITY");
        exec("INSERT INTO lumo.lista (id_lista, descricao, ativa) VALUES (1, 'Lista 2026', 1), (2, 'Outra', 1)");
        exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) VALUES (1, 'Joinville', 'SC'), "
             "(2, 'Blumenau', 'SC')");
        exec("INSERT INTO dulvan.vendedor (id_vendedor, nome, fone, celular) VALUES (1, 'Ana', '47 3000-0001', "
             "'47 99999-0001'), (2, 'Bruno', '', '')");
        // Customer 2's phone is as long as its columns allow.
        exec("INSERT INTO tov.corrent (id_corrent, razao, endereco, bairr, id_municipio, ddd, telef) VALUES "
             "(1, 'Padaria Central', 'Rua A, 10', 'Centro', 1, '47', '3433-1000'), "
             "(2, 'Oficina Sul', 'Rua B, 20', 'Garcia', 2, '0047', '34332000 ramal 12 ou 34332001 r 13')");
        // Payment forms: 3 x 30/60/90 at 0.01 and at 1.00, 12 at 1.00, no
        // rows, rows 1-2 of 3, negative and zero days, days past any date.
        exec("INSERT INTO dulvan.formapag (id_formapag, codigo, descr, numparc, arred) VALUES "
             "(1, 1, '30/60/90', 3, 0.01), (2, 2, '30/60/90 inteiros', 3, 1.00), (3, 3, '12 vezes', 12, 1.00), "
             "(4, 4, 'Sem parcelas', 0, 0.01), (5, 5, 'Incompleta', 3, 0.01), (6, 6, 'A vista', 2, 0.01), "
             "(7, 7, 'Sem fim', 1, 0.01)");
        exec("INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES "
             "(1, 1, 30, 50), (1, 2, 60, 30), (1, 3, 90, 20), (2, 1, 30, 33.33), (2, 2, 60, 33.33), "
             "(2, 3, 90, 33.34), (5, 1, 30, 50), (5, 2, 60, 50), (6, 1, -5, 50), (6, 2, 0, 50), "
             "(7, 1, 4000000, 100)");
        for (int i = 1; i <= 12; ++i)
            exec("INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES (3, " +
                 std::to_string(i) + ", " + std::to_string(30 * i) + ", 8.33)");
        // Contracts of edition 1 (and one of edition 2, never touched).
        exec("INSERT INTO lumo.contrato (id, numero, data, id_lista, id_cliente, contato, id_vendedor, "
             "taxa_comissao, id_publicidade, valor_contrato, valor_rec_antecipado, condicao_pagto, id_cobranca) "
             "VALUES (1, 1, '2026-03-01', 1, 1, 'Maria', 1, 5, 1, 1000, 0, 1, 1), "
             "(2, 2, '2026-03-01', 1, 2, '', 1, 5, 1, 1000, 100, 1, 1), "
             "(3, 3, '2026-03-01', 1, 1, '', 1, 5, 1, 1000, 1000, 1, 1), "
             "(4, 4, '2026-03-01', 1, 1, '', 2, 5, 1, 18, 0, 3, 1), "
             "(5, 5, '2026-03-01', 1, 999, '', 2, 5, 1, 500, 0, 2, 1), "
             "(6, 123, '2026-03-01', 1, 1, '', 2, 5, 1, 300, 0, 1, 1), "
             "(7, 7, '2026-03-01', 1, 1, '', 2, 5, 1, 100, 0, 4, 1), "
             "(8, 8, '2026-03-01', 1, 1, '', 2, 5, 1, 100, 0, 5, 1), "
             "(9, 9, '2026-03-01', 1, 1, '', 2, 5, 1, 100, 0, 99, 1), "
             "(10, 10, '2026-03-01', 1, 2, '', 2, 5, 1, 100, 0, 6, 1), "
             "(11, 11, '2026-03-01', 1, 2, '', 2, 5, 1, 100, 0, 7, 1), "
             "(12, 1234567, '2026-03-01', 2, 1, '', 1, 5, 1, 100, 0, 1, 1)");
        // The prepaid rows of the contract form, and a row another program numbered like contract 123's /B.
        exec("INSERT INTO tov.ctr (id_empresa, prefixo, numero, docto, porta, deved, emiss, vecto, valor, recbt, "
             "saldo, status, id_lumocont) VALUES "
             "(1, '', '000002/A', '000002', 1, 2, '2026-03-01', '2026-03-01', 100, 0, 100, 2, 2), "
             "(1, '', '000003/A', '000003', 1, 1, '2026-03-01', '2026-03-01', 1000, 400, 600, 2, 3), "
             "(1, '', '000123/B', 'OUTRO', 1, 7, '2026-01-01', '2026-01-01', 5, 0, 5, 1, NULL)");
        seedKinds();
    }

    // Bills and prints edition 1 on this thread; the boxes shown come back.
    static std::vector<rt::ui::MessageBox> run(rt::report::Report& r, rt::Long representative = 0) {
        rt::ui::clearRecordedMessages();
        lumo2::collectionReport(r, 1, representative, BillingDate);
        r.endPage();
        return rt::ui::recordedMessages();
    }
    // "numero valor vecto status" of a contract's rows in key order.
    static std::vector<std::string> rows(int contract) {
        return column("SELECT rtrim(numero)||' '||valor||' '||coalesce(to_char(vecto,'DD/MM'),'-')||' '||status "
                      "FROM tov.ctr WHERE id_lumocont=" + std::to_string(contract) + " ORDER BY id_ctr");
    }
    static std::string billed(int contract) {
        return one("SELECT coalesce(to_char(data_faturamento,'DD/MM/YYYY'),'-') FROM lumo.contrato WHERE id=" +
                   std::to_string(contract));
    }
    static std::vector<std::string> texts(const rt::report::Report& r) {
        std::vector<std::string> all;
        for (const auto& p : r.pages())
            for (auto& t : p.texts()) all.push_back(t);
        return all;
    }
};

TEST_F(Billing, EachContractAfterItsPaymentForm) {
    rt::report::Report r("Cobrança");
    auto boxes = run(r);
    using V = std::vector<std::string>;
    EXPECT_EQ(rows(1), (V{"000001/A 333.33 09/04 3", "000001/B 333.33 09/05 3", "000001/C 333.34 08/06 3"}));
    EXPECT_EQ(rows(2), (V{"000002/A 100.00 01/03 2", "000002/B 300.00 09/04 3", "000002/C 300.00 09/05 3",
                          "000002/D 300.00 08/06 3"}));
    // Fully prepaid: billed, no new row.
    EXPECT_EQ(rows(3), (V{"000003/A 1000.00 01/03 2"}));
    EXPECT_EQ(rows(5), (V{"000005/A 167.00 09/04 3", "000005/B 167.00 09/05 3", "000005/C 166.00 08/06 3"}));
    // Negative days come first and are due before the billing date.
    EXPECT_EQ(rows(10), (V{"000010/A 50.00 05/03 3", "000010/B 50.00 10/03 3"}));
    EXPECT_EQ(rows(4).size(), 12u);
    // Every contract's rows sum to the amount billed; none is negative.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.contrato c WHERE data_faturamento IS NOT NULL AND "
                  "valor_contrato - valor_rec_antecipado > 0 AND valor_contrato - valor_rec_antecipado <> "
                  "(SELECT coalesce(sum(valor),0) FROM tov.ctr WHERE id_lumocont=c.id AND status=3)"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE valor < 0"), "0");
    EXPECT_EQ(one("SELECT string_agg(rtrim(numero)||' '||deved||' '||cod_vendedor||' '||comis||' '||bcomis||' '||"
                  "saldo||' '||rtrim(especie)||' '||id_tpcobr||' '||id_empresa||' '||porta||' '||emiss||' '||"
                  "coalesce(nbanco,'null')||' '||coalesce(id_nf::text,'null'), ';') FROM tov.ctr WHERE id_lumocont=1 "
                  "AND numero='000001/A'"),
              "000001/A 1 1 5.00 333.33 333.33 DS 1 1 1 2026-03-10 null null");

    // Refused: unbilled, no row, the run went on.
    for (int c : {6, 7, 8, 9, 11}) {
        EXPECT_EQ(billed(c), "-") << c;
        EXPECT_TRUE(rows(c).empty()) << c;
    }
    for (int c : {1, 2, 3, 4, 5, 10}) EXPECT_EQ(billed(c), "10/03/2026") << c;
    EXPECT_EQ(billed(12), "-");
    std::vector<std::string> shown;
    for (auto& b : boxes) shown.push_back(b.caption + ": " + b.text);
    ASSERT_EQ(shown.size(), 5u) << testing::PrintToString(shown);
    EXPECT_EQ(shown[0].rfind("Erro: Erro (", 0), 0u);
    EXPECT_NE(shown[0].find(") ao gravar conta a receber!|Contrato: 000123|"), std::string::npos) << shown[0];
    const V refusals(shown.begin() + 1, shown.end());
    EXPECT_EQ(refusals, (V{"Erro: Forma de pagamento sem parcelas!|Contrato: 000007",
                           "Erro: Forma de pagamento com parcelas inconsistentes!|Contrato: 000008",
                           "Erro: Erro (35) ao ler forma de pagamento!|Contrato: 000009",
                           "Erro: Forma de pagamento com parcelas inconsistentes!|Contrato: 000011"}));
    // The foreign row is untouched.
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE numero='000123/B'"), "1");

    // A second run bills nothing new and prints the balances as they are.
    const std::string before = one("SELECT count(*)||' '||sum(valor) FROM tov.ctr");
    rt::report::Report again("Cobrança");
    boxes = run(again);
    EXPECT_EQ(one("SELECT count(*)||' '||sum(valor) FROM tov.ctr"), before);
    EXPECT_EQ(boxes.size(), 5u);   // the refused ones are tried again
}

// Each instalment is lettered in its document number up to "~": a payment
// form with more instalments than letters leaves the contract unbilled with
// its reason, and the run goes on.
TEST_F(Billing, InstalmentsPastTheLastLetter) {
    exec("DELETE FROM tov.ctr; DELETE FROM lumo.contrato");
    exec("INSERT INTO dulvan.formapag (id_formapag, codigo, descr, numparc, arred) VALUES "
         "(61, 61, '61 vezes', 61, 0.01), (62, 62, '62 vezes', 62, 0.01), (63, 63, '63 vezes', 63, 0.01), "
         "(70, 70, '70 vezes', 70, 0.01)");
    exec("INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) SELECT f, n, n, 1 FROM "
         "(VALUES (61), (62), (63), (70)) v(f), generate_series(1, f) n");
    // Contract = payment form's count, without a prepaid amount; + 100 with one.
    exec("INSERT INTO lumo.contrato (id, numero, data, id_lista, id_cliente, contato, id_vendedor, taxa_comissao, "
         "id_publicidade, valor_contrato, valor_rec_antecipado, condicao_pagto, id_cobranca) SELECT f + p, f + p, "
         "'2026-03-01'::date, 1, 1, '', 1, 5, 1, 1000, p, f, 1 FROM (VALUES (62), (63), (70)) v(f), (VALUES (0), (100)) w(p)"
         " UNION ALL SELECT 161, 161, '2026-03-01'::date, 1, 1, '', 1, 5, 1, 1000, 100, 61, 1");
    rt::report::Report r("Cobrança");
    auto boxes = run(r);
    std::vector<std::string> shown;
    for (auto& b : boxes) shown.push_back(b.caption + ": " + b.text);
    std::sort(shown.begin(), shown.end());
    const std::string none = "Erro: Forma de pagamento com ", lettered = " parcelas: o número do documento tem letra ",
                      prepaid = "para 61 parcelas quando há valor antecipado!|Contrato: ";
    std::vector<std::string> want{none + "63" + lettered + "para 62 parcelas!|Contrato: 000063",
                                  none + "70" + lettered + "para 62 parcelas!|Contrato: 000070",
                                  none + "62" + lettered + prepaid + "000162",
                                  none + "63" + lettered + prepaid + "000163",
                                  none + "70" + lettered + prepaid + "000170"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown, want);
    for (int c : {63, 70, 162, 163, 170}) {
        EXPECT_EQ(billed(c), "-") << c;
        EXPECT_TRUE(rows(c).empty()) << c;
    }
    // The last letters: "~" from A, and from B after the prepaid row's A.
    for (int c : {62, 161}) {
        EXPECT_EQ(billed(c), "10/03/2026") << c;
        const auto all = rows(c);
        ASSERT_EQ(all.size(), 62u - (c == 161)) << c;
        EXPECT_EQ(all.front().substr(0, 8), c == 62 ? "000062/A" : "000161/B");
        EXPECT_EQ(all.back().substr(0, 8), c == 62 ? "000062/~" : "000161/~");
    }
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE numero ~ '[^ -~]'"), "0");
}

TEST_F(Billing, CollectionSheetPages) {
    rt::report::Report r("Cobrança");
    run(r);
    // Representative 1: Joinville, Blumenau; representative 2: no
    // municipality (the missing customer), Joinville, Blumenau.
    ASSERT_EQ(r.pageCount(), 5u);
    const struct {
        const char* representative;
        const char* municipality;
        std::vector<const char*> contracts;
    } pages[] = {{"Ana", "Joinville", {"000001", "000003"}},
                 {"Ana", "Blumenau", {"000002"}},
                 {"Bruno", "", {"000005"}},
                 {"Bruno", "Joinville", {"000004", "000123", "000007", "000008", "000009"}},
                 {"Bruno", "Blumenau", {"000010", "000011"}}};
    for (int i = 0; i < 5; ++i) {
        const auto& p = r.page(i + 1);
        const auto& want = pages[i];
        EXPECT_TRUE(p.contains("Relatório de Cobrança")) << i;
        EXPECT_TRUE(p.contains("Lista 2026")) << i;
        EXPECT_EQ(p.find("Página:").size(), 1u);
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i + 1);
        EXPECT_TRUE(p.contains(number)) << i;
        EXPECT_TRUE(p.contains(want.representative)) << i;
        if (*want.municipality) {
            EXPECT_TRUE(p.contains(want.municipality)) << i;
        }
        const auto blocks = p.find("Contrato:");
        EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(), [](auto* t) { return t->text == "Contrato:"; }),
                  static_cast<long>(want.contracts.size()))
            << i;
        for (auto* c : want.contracts) EXPECT_TRUE(p.contains(c)) << i << " " << c;
        for (const auto& item : p.items) EXPECT_EQ(item.font.family, "Times New Roman");
    }
    EXPECT_TRUE(r.page(1).contains("47 99999-0001"));
    const auto all = texts(r);
    auto has = [&](const std::string& t) { return std::find(all.begin(), all.end(), t) != all.end(); };
    // Phones whole, "(DDD) " before the number.
    EXPECT_TRUE(has("(47) 3433-1000"));
    EXPECT_TRUE(has("(0047) 34332000 ramal 12 ou 34332001 r 13"));
    // Instalment texts: open rows only (the prepaid row of 3 has 600.00 open).
    const std::string aVista = " A VISTA       ";
    EXPECT_TRUE(has("000001/A     09/04/2026       333,33  -  000001/B     09/05/2026       333,33"));
    EXPECT_TRUE(has("000003/A    " + aVista + "      600,00"));
    EXPECT_TRUE(has("000010/A    " + aVista + "       50,00  -  000010/B    " + aVista + "       50,00"));
    // Received and balance of contract 3; all twelve instalments of contract 4.
    EXPECT_TRUE(has("      400,00"));
    EXPECT_TRUE(has("     1000,00"));
    std::size_t twelve = 0;
    for (auto& t : all)
        for (std::size_t at = t.find("000004/"); at != std::string::npos; at = t.find("000004/", at + 1)) ++twelve;
    EXPECT_EQ(twelve, 12u);
    // The customer that does not exist is printed with blanks.
    EXPECT_TRUE(r.page(3).contains("000005/A"));
}

TEST_F(Billing, OneRepresentative) {
    rt::report::Report r("Cobrança");
    run(r, 1);
    EXPECT_EQ(r.pageCount(), 2u);
    EXPECT_EQ(billed(4), "-");
    EXPECT_EQ(billed(1), "10/03/2026");
}

TEST_F(Billing, NoContractForTheChoiceSaysSoOnTheSheet) {
    rt::report::Report r("Cobrança");
    rt::ui::clearRecordedMessages();
    lumo2::collectionReport(r, 2, 2, BillingDate);
    r.endPage();
    ASSERT_EQ(r.pageCount(), 1u);
    EXPECT_TRUE(r.page(1).contains("Relatório de Cobrança"));
    EXPECT_TRUE(r.page(1).contains("Nenhum registro para os filtros informados."));
    EXPECT_TRUE(r.page(1).contains("Lista: 000002 - Outra   Representante: 000002 - Bruno"));
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
    EXPECT_EQ(billed(12), "-");
}

TEST_F(Billing, TwoStationsBillEachContractOnce) {
    std::vector<std::unique_ptr<rt::report::Report>> reports;
    std::vector<std::thread> stations;
    for (int i = 0; i < 2; ++i) reports.push_back(std::make_unique<rt::report::Report>("Cobrança"));
    glo::id_empresa = 1;   // the program's company, one for both stations' threads
    for (int i = 0; i < 2; ++i)
        stations.emplace_back([&, i] {
            lumo2::collectionReport(*reports[static_cast<std::size_t>(i)], 1, 0, BillingDate);
            rt::db::disconnect();
        });
    for (auto& t : stations) t.join();
    EXPECT_EQ(one("SELECT count(*) FROM (SELECT numero FROM tov.ctr GROUP BY numero HAVING count(*) > 1) d"), "0");
    EXPECT_EQ(rows(1).size(), 3u);
    EXPECT_EQ(rows(4).size(), 12u);
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE status=3"), "23");
}

TEST_F(Billing, ContractHeldByAnotherStation) {
    auto station = ctrtest::Station::holdingRow(db_->connectionString(), "SELECT id FROM lumo.contrato WHERE id=1");
    rt::report::Report r("Cobrança");
    auto boxes = run(r, 1);
    station->release();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].caption, "Erro");
    EXPECT_NE(boxes[0].text.find(") ao iniciar transação!|Contrato: 000001"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(billed(1), "-");
    EXPECT_TRUE(rows(1).empty());
    EXPECT_EQ(billed(2), "10/03/2026");
}

// The link to the server is lost while contract 4 is billed: the run stops
// there with one box, and the sheet prints what was billed before, marked
// incomplete on its first and last page.
TEST_F(Billing, ALostConnectionStopsTheRunAndTheSheetSaysSo) {
    exec("CREATE FUNCTION lumo.cai() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "IF NEW.id_lumocont = 4 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$;"
         "CREATE TRIGGER cai BEFORE INSERT ON tov.ctr FOR EACH ROW EXECUTE FUNCTION lumo.cai()");
    rt::report::Report r("Cobrança");
    auto boxes = run(r);
    exec("DROP TRIGGER cai ON tov.ctr; DROP FUNCTION lumo.cai()");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("conexão com o banco de dados foi perdida"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("000004"), std::string::npos) << boxes[0].text;
    for (int c : {1, 2, 3, 5}) EXPECT_EQ(billed(c), "10/03/2026") << c;
    for (int c : {4, 6, 7, 10}) EXPECT_EQ(billed(c), "-") << c;
    EXPECT_TRUE(rows(4).empty());
    ASSERT_GE(r.pageCount(), 2u);
    const std::string note = "RELATÓRIO INCOMPLETO: conexão com o banco de dados perdida no contrato 000004";
    EXPECT_TRUE(r.page(1).contains(note));
    EXPECT_TRUE(r.page(static_cast<int>(r.pageCount())).contains(note));
    const auto all = texts(r);
    auto has = [&](const std::string& t) { return std::find(all.begin(), all.end(), t) != all.end(); };
    for (const char* c : {"000001", "000002", "000003", "000005"}) EXPECT_TRUE(has(c)) << c;
    EXPECT_FALSE(has("000004"));
    // The instalments of what was billed are printed, not blanks.
    EXPECT_TRUE(has("000001/A     09/04/2026       333,33  -  000001/B     09/05/2026       333,33"));
}

// The run bills its contracts in batches: one transaction writes the very
// rows, column for column, and billing dates that billing each contract on
// its own writes, and the same boxes come, in the sheet's order.
TEST_F(Billing, ABatchWritesWhatEachContractAloneWrites) {
    // Without the foreign row that fails contract 123 the batch commits; a
    // payment form of 40 instalments letters past "Z" ("[", "\\", "]" ...).
    exec("DELETE FROM tov.ctr WHERE numero='000123/B'");
    exec("INSERT INTO dulvan.formapag (id_formapag, codigo, descr, numparc, arred) VALUES (40, 40, '40 vezes', 40, "
         "0.01); INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) SELECT 40, n, n, 2.5 FROM "
         "generate_series(1, 40) n");
    exec("INSERT INTO lumo.contrato (id, numero, data, id_lista, id_cliente, contato, id_vendedor, taxa_comissao, "
         "id_publicidade, valor_contrato, valor_rec_antecipado, condicao_pagto, id_cobranca) VALUES "
         "(13, 13, '2026-03-01', 1, 2, '', 1, 7.5, 1, 1234.56, 0, 40, 2)");
    // Every column of every row, one per line.
    const std::string written = "SELECT rtrim(c.numero)||' '||e.key||'='||coalesce(e.value,'null') FROM tov.ctr c, "
                                "jsonb_each_text(to_jsonb(c) - 'id_ctr') e WHERE c.status=3 ORDER BY c.numero, e.key";
    const std::string dates = "SELECT id||' '||coalesce(data_faturamento::text,'-') FROM lumo.contrato ORDER BY id";
    auto shown = [](const std::vector<rt::ui::MessageBox>& boxes) {
        std::vector<std::string> v;
        for (auto& b : boxes) v.push_back(b.caption + ": " + b.text);
        return v;
    };
    rt::report::Report r("Cobrança");
    const auto batched = shown(run(r));
    EXPECT_EQ(batched.size(), 4u) << testing::PrintToString(batched);
    // One transaction wrote every row.
    EXPECT_EQ(one("SELECT count(DISTINCT xmin::text) FROM tov.ctr WHERE status=3"), "1");
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE id_lumocont=13"), "40");
    const auto rowsBatched = column(written), datesBatched = column(dates);
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE status=3"), "66");

    exec("DELETE FROM tov.ctr WHERE status=3; UPDATE lumo.contrato SET data_faturamento=NULL");
    rt::ui::clearRecordedMessages();
    lumo2::billing::PaymentForms forms;
    for (const std::string& id : column("SELECT c.id FROM lumo.contrato c LEFT JOIN tov.corrent r ON "
                                        "r.id_corrent=c.id_cliente WHERE c.id_lista=1 ORDER BY coalesce(c.id_vendedor,0), "
                                        "coalesce(r.id_municipio,0), r.endereco, r.razao, c.id")) {
        const rt::Long n = std::stol(id);
        lumo2::billing::bill(n, BillingDate, forms, n);
    }
    EXPECT_EQ(column(written), rowsBatched);
    EXPECT_EQ(column(dates), datesBatched);
    EXPECT_EQ(shown(rt::ui::recordedMessages()), batched);
}

// A contract whose receivables or billing date the server refuses inside a
// batch is the only one left unbilled, with its box; the others are billed.
TEST_F(Billing, AContractFailingInsideABatchIsTheOnlyOneUnbilled) {
    exec("DELETE FROM tov.ctr WHERE numero='000123/B'");
    exec("CREATE FUNCTION lumo.recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "RAISE EXCEPTION 'recusado pelo teste'; END $$");
    const struct {
        const char* table;
        const char* when;
        const char* box;
    } cases[] = {
        {"tov.ctr", "INSERT", ") ao gravar conta a receber!|Contrato: 000005|"},
        {"lumo.contrato", "UPDATE", ") ao gravar contrato!|Contrato: 000005"},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM tov.ctr WHERE status=3; UPDATE lumo.contrato SET data_faturamento=NULL");
        const std::string table = c.table;
        exec("CREATE TRIGGER recusa BEFORE " + std::string(c.when) + " ON " + table + " FOR EACH ROW WHEN (" +
             (table == "tov.ctr" ? "NEW.id_lumocont" : "NEW.id") + " = 5) EXECUTE FUNCTION lumo.recusa()");
        rt::report::Report r("Cobrança");
        const auto boxes = run(r);
        exec("DROP TRIGGER recusa ON " + table);
        // Its box first (it comes before the refused ones), then the four refusals.
        ASSERT_EQ(boxes.size(), 5u) << c.table;
        EXPECT_EQ(boxes[0].caption, "Erro");
        EXPECT_NE(boxes[0].text.find(c.box), std::string::npos) << boxes[0].text;
        EXPECT_EQ(billed(5), "-") << c.table;
        EXPECT_TRUE(rows(5).empty()) << c.table;
        for (int b : {1, 2, 3, 4, 6, 10}) EXPECT_EQ(billed(b), "10/03/2026") << b << " " << c.table;
        EXPECT_EQ(rows(1).size(), 3u);
        EXPECT_EQ(rows(6).size(), 3u);
    }
}

TEST_F(Billing, TextsOfTheSheet) {
    const struct {
        rt::Long issue, due;
        const char* value;
        const char* text;
    } cases[] = {{BillingDate, BillingDate + 30, "333.33", "000001/A     09/04/2026       333,33"},
                 {BillingDate, BillingDate, "0.05", "000001/A     A VISTA               0,05"},
                 {BillingDate, BillingDate - 5, "1234567.89", "000001/A     A VISTA         1234567,89"},
                 {BillingDate, 0, "123456789012.34", "000001/A     A VISTA       123456789012,34"}};
    for (const auto& c : cases)
        EXPECT_EQ(lumo2::instalmentText("000001/A", c.issue, c.due, *rt::Decimal::parse(c.value, 15, 2)), c.text);
    EXPECT_EQ(lumo2::wrapEntries({"aaaa", "bbbb", "cccc"}, 13), (std::vector<std::string>{"aaaa  -  bbbb", "cccc"}));
    EXPECT_EQ(lumo2::wrapEntries({"aaaaaaaaaaaaaaaa", "b"}, 13), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "b"}));
}

// The window: its checks, the printer dialog, the preview.
TEST_F(Billing, WindowChecksDialogAndPreview) {
    // The pickers, closed by the user.
    for (const char* picker : {"BROWSEVENDEDOR", "BROWSELUMOLIST"})
        rt::proc::registerProcedure(picker, [] { GlobalResponse = registers::RequestCancelled; });
    Driver d;
    d.start("RELCOBRANCA");
    auto w = d.window("Relatório de Cobranças");
    EXPECT_EQ(w.shows("Data:"), rt::format(std::to_string(rt::today()), "d05"));
    w.press("&Emitir");
    EXPECT_EQ(answer(d), "Lista inválida!");
    EXPECT_EQ(w.focused(), "Lista:");
    // An unknown edition or representative opens its list; cancelled, the focus stays.
    ctrtest::typeAndTab(w, "Lista:", "77");
    EXPECT_EQ(w.focused(), "Lista:");
    ctrtest::typeAndTab(w, "Lista:", "1");
    ctrtest::typeAndTab(w, "Representante:", "77");
    EXPECT_EQ(w.focused(), "Representante:");
    w.press("&Emitir");
    EXPECT_EQ(answer(d), "Representante inválido!");
    ctrtest::typeAndTab(w, "Representante:", "0");
    // Enter on a field presses "&Emitir".
    w.type("Data:", "");
    w.key(rt::ui::Key::Enter);
    EXPECT_EQ(answer(d), "Data do faturamento inválida!");
    EXPECT_EQ(w.focused(), "Data:");
    ctrtest::typeAndTab(w, "Data:", "10/03/26");

    // The printer dialog cancelled: nothing billed.
    rt::report::answerPrinterDialog(false);
    w.press("&Emitir");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.contrato WHERE data_faturamento IS NOT NULL"), "0");
    EXPECT_EQ(rt::report::recorded().size(), 1u);

    // Printed from the preview: billed once, before the preview; printing bills nothing more.
    rt::report::answerPreview(rt::report::PreviewResult::Print);
    w.press("&Emitir");
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    const auto calls = rt::report::recorded();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].kind, rt::report::Recorded::Preview);
    EXPECT_EQ(calls[3].kind, rt::report::Recorded::Print);
    EXPECT_EQ(calls[2].title, "Cobrança");
    EXPECT_EQ(calls[2].pages.size(), 5u);
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE status=3"), "23");
    EXPECT_EQ(billed(1), "10/03/2026");
    w.press("&Fechar");
    EXPECT_FALSE(w.open());
}

}  // namespace
