// The contract report and the receivables ageing report on the real
// database, against golden files: ranges, settled and partly paid rows,
// skips, rows with NULL columns, edition footers and rates, the summary's
// sections and page breaks, and each report writing its own file when they
// run one after the other or on two threads at once.
#include <filesystem>
#include <sstream>
#include <thread>

#include "contracts/relcontasreceber.h"
#include "contracts/relcontratos.h"
#include "platform/printer/printer.h"
#include "runtime/core/picture.h"
#include "runtime/report/report.h"
#include "tests/contracts/support.h"
#include "tests/registers/support.h"

namespace fs = std::filesystem;
using rt::ui::headless::Driver;

namespace {

const rt::Long D = rt::date(6, 30, 2024);
constexpr const char* Company = "Lista Telefonica Ltda";
constexpr const char* AgeingFile = "../rel/relrec.rel";
constexpr const char* ContractsFile = "../rel/Contratos.rel";

class Reports : public ctrtest::Fixture {
protected:
    void SetUp() override {
        ctrtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        exec("TRUNCATE tov.ctr, tov.recbtos, tov.corrent, dulvan.vendedor, dulvan.municipio, dulvan.formapag CASCADE");
        diret.rec.recbtos = "tov.recbtos";
        fs::remove_all("../rel");
        fs::create_directories("../rel");
        printer::setSpoolerCommands({"true"}, {"true"});
        exec("INSERT INTO dulvan.vendedor (id_vendedor, id_empresa, codigo, ativo, nome, fone, celular) VALUES "
             "(1, 1, 1, 1, 'Bruno Vendas', '(48) 3222-0001', '(48) 99999-0001'), (2, 1, 2, 1, 'Carla Souza', NULL, NULL);"
             "INSERT INTO dulvan.municipio (id_municipio, nome, estado) VALUES (100, 'Florianópolis', 'SC'), "
             "(101, 'Joinville', 'SC');"
             "INSERT INTO tov.corrent (id_corrent, razao, id_municipio) VALUES (10, 'Cliente Dez Ltda', 100), "
             "(11, 'Cliente Onze ME', 101), (12, 'Cliente Doze', NULL)");
    }
    // The report against its golden file (tests/contracts/golden/NAME).
    static void matchesGolden(const std::string& report, const std::string& name) {
        std::string path = regtest::sqlDir() + "/../tests/contracts/golden/" + name;
        std::ifstream in(path, std::ios::binary);
        std::stringstream want;
        want << in.rdbuf();
        std::string got = regtest::reportText(report);
        if (std::getenv("LUMO_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
        ASSERT_TRUE(in) << path;
        EXPECT_EQ(got, want.str()) << name;
    }
    static std::string text(const std::string& report) { return regtest::reportText(report); }
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Editions 1 (contracts worth 10,000.00) and 2 (1,000.00), and receivables
    // at the balance date D = 30/06/2024 that exercise every rule.
    static void seedAgeing() {
        exec("INSERT INTO lumo.lista (id_lista, descricao) VALUES (1, 'Lista 2024'), (2, 'Lista 2025');"
             "INSERT INTO lumo.contrato (id, numero, id_lista, id_cliente, id_vendedor, valor_contrato) VALUES "
             "(1, 101, 1, 10, 1, 6000.00), (2, 102, 1, 11, 2, 4000.00), (3, 201, 2, 12, 1, 1000.00);"
             // id, debtor, representative, issued, due, value, discount, situation, contract
             "INSERT INTO tov.ctr (id_ctr, deved, cod_vendedor, emiss, vecto, valor, desco, juros, desp_cobranca, "
             "situacao, id_lumocont) VALUES "
             "(1, 10, 1, '2024-01-01', '2024-07-31', 100, 0, 0, 0, 'A', 1),"    // due in 31 days
             "(2, 10, 1, '2024-01-01', '2024-07-30', 100, 0, 0, 0, 'A', 1),"    // in 30 days
             "(3, 10, 1, '2024-01-01', '2024-06-30', 100, 0, 0, 0, 'A', 1),"    // on D
             "(4, 10, 1, '2024-01-01', '2024-05-30', 100, 0, 0, 0, 'A', 1),"    // 31 days overdue
             "(5, 10, 1, '2024-01-01', '2024-03-31', 100, 0, 0, 0, 'A', 1),"    // 91 days overdue
             "(6, 10, 1, '2024-01-01', '2024-06-20', 100, 10, 0, 0, 'A', 1),"   // settled: 90 + discount
             "(7, 10, 1, '2024-01-01', '2024-06-20', 100, 10, 0, 0, 'A', 1),"   // 60 by D, 50 after: 40 open
             "(8, 10, 1, '2024-01-01', '2024-06-20', 100, 0, 0, 0, 'C', 1),"    // cancelled
             "(9, 10, 1, '2024-01-01', '2024-06-25', 100, 0, 0, 0, NULL, 1),"   // no situation: kept
             "(10, 10, 1, '2024-07-01', '2024-07-10', 100, 0, 0, 0, 'A', 1),"   // issued after D
             "(11, 10, 1, '2024-01-01', '2024-06-10', 100, 0, 0, 0, 'A', 1),"   // more than its value received
             "(12, 11, 2, '2024-01-01', '2024-05-21', 1060, 0, 0, 0, 'A', 2),"  // the other debtor: larger total
             "(13, 12, 1, '2024-01-01', '2024-07-05', 250, 0, 0, 0, 'A', 3),"
             "(14, 12, 1, NULL, NULL, 50, NULL, NULL, NULL, NULL, 3),"        // no dates, no amounts but the value
             "(15, 13, 2, '2024-01-01', '2024-08-29', 300, 0, 0, 0, 'A', 3),"   // missing customer, tied with 12
             "(16, 10, 1, '2024-01-01', '2023-12-13', 70, 0, 0, 0, 'A', NULL),"   // no contract
             "(17, NULL, NULL, '2024-01-01', '2024-06-29', 30, 0, 0, 0, 'A', 999);"   // contract gone, no debtor
             "INSERT INTO tov.recbtos (id_ctr, data, valor) VALUES (6, '2024-06-01', 90), (7, '2024-06-01', 60), "
             "(7, '2024-07-01', 50), (11, '2024-06-01', 70), (11, NULL, 50), (3, '2024-06-01', NULL)");
    }
    static void ageing(rt::Long representative = 0, bool byRepresentative = false) {
        ASSERT_TRUE(lumo2::printAgeing({D, representative, byRepresentative, Company, {}}));
    }

    // Edition 5's contracts: representative 1 with 1,000.00 at 10% and 500.00
    // at 5%, representative 2 with 1.15 at 50% for a customer that is gone.
    static void seedContracts() {
        seedKinds();
        exec("INSERT INTO lumo.lista (id_lista, descricao) VALUES (5, 'Lista Teste 2025'), (6, 'Outra'), (7, 'Vazia');"
             "INSERT INTO dulvan.formapag (id_formapag, id_empresa, codigo, descr) VALUES (7, 1, 3, '30/60/90 dias'), "
             "(8, 1, 1, 'A vista');"
             "INSERT INTO lumo.contrato (id, numero, data, id_lista, id_cliente, id_vendedor, taxa_comissao, "
             "id_publicidade, valor_contrato, valor_rec_antecipado, condicao_pagto) VALUES "
             "(11, 3, '2025-03-01', 5, 10, 1, 10, 1, 1000.00, 100.00, 7),"
             "(12, 1, '2025-02-01', 5, 11, 1, 5, 2, 500.00, 0, 8),"
             "(13, 2, '2025-02-15', 5, 99, 2, 50, 1, 1.15, 0, 7),"
             "(14, 4, '2025-02-15', 6, 10, 1, 10, 1, 777.00, 0, 7)");
    }
};

TEST_F(Reports, CommissionIsRoundedPerContractHalfAwayFromZero) {
    const struct {
        const char *value, *rate, *commission;
    } cases[] = {
        {"1000.00", "10.00", "100.00"}, {"500.00", "5.00", "25.00"}, {"1.15", "50.00", "0.58"},
        {"0.01", "50.00", "0.01"},      {"0.01", "49.99", "0.00"},  {"-1.15", "50.00", "-0.58"},
        {"99999999999.99", "100.00", "99999999999.99"},
    };
    for (auto& c : cases)
        EXPECT_EQ(one("SELECT " + lumo2::commissionSql(std::string("numeric(13,2) '") + c.value + "'",
                                                       std::string("numeric(5,2) '") + c.rate + "'")),
                  c.commission)
            << c.value << " at " << c.rate;
}

TEST_F(Reports, AgeingByDebtor) {
    seedAgeing();
    ageing();
    matchesGolden(AgeingFile, "ageing.rel");
}

TEST_F(Reports, AgeingByRepresentativeAndForOneRepresentative) {
    seedAgeing();
    ageing(0, true);
    matchesGolden(AgeingFile, "ageing-vendedores.rel");
    ageing(1, false);
    matchesGolden(AgeingFile, "ageing-vendedor-1.rel");
}

// Receipts are read from the table the folder settings name, as a name only.
TEST_F(Reports, AgeingReadsTheReceiptsTableOfTheSettings) {
    seedAgeing();
    exec("DROP SCHEMA IF EXISTS outra CASCADE; CREATE SCHEMA outra; "
         "CREATE TABLE outra.recebimentos (LIKE tov.recbtos INCLUDING DEFAULTS); "
         "INSERT INTO outra.recebimentos (id_ctr, data, valor) VALUES (1, '2024-06-01', 25)");
    const std::pair<const char*, const char*> cases[] = {
        {"tov.recbtos", "270.00"}, {"TOV.Recbtos", "270.00"}, {"outra.recebimentos", "25.00"}};
    for (auto [name, sum] : cases) {
        diret.rec.recbtos = name;
        EXPECT_EQ(one("SELECT sum(r) FROM (" + lumo2::ageingQuery(D, 0) + ") q(a, b, c, v, d, j, e, r, l)"), sum)
            << name;
    }
    // A name that would carry SQL is one quoted name that does not exist.
    diret.rec.recbtos = "tov.recbtos r; DROP TABLE tov.ctr; --";
    const std::string query = lumo2::ageingQuery(D, 0);
    EXPECT_NE(query.find("tov.\"recbtos r; drop table tov\".\"ctr; --\""), std::string::npos) << query;
    try {
        one(query);
    } catch (...) {   // refused by the server, as it should be
    }
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr"), "17");
    exec("DROP SCHEMA outra CASCADE");
}

TEST_F(Reports, AgeingWithNothingOpenIsAnEmptyReport) {
    exec("INSERT INTO tov.ctr (id_ctr, deved, emiss, vecto, valor) VALUES (1, 10, '2024-01-01', '2024-06-01', 100);"
         "INSERT INTO tov.recbtos (id_ctr, data, valor) VALUES (1, '2024-06-01', 100)");
    ageing();
    // The heading, then the result and what was asked for.
    std::vector<std::string> lines;
    std::istringstream in(text(AgeingFile));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 7u) << text(AgeingFile);
    EXPECT_NE(lines[1].find("CONTAS A RECEBER"), std::string::npos);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Nenhum registro para os filtros informados.");
    EXPECT_EQ(lines[6], "Saldo em 30/06/2024   Vendedor: Todos");
}

TEST_F(Reports, AReportFileThatCannotBeMadeIsToldAndNothingIsWritten) {
    seedAgeing();
    seedContracts();
    fs::remove_all("../rel");
    std::ofstream("../rel") << "not a folder";
    EXPECT_FALSE(lumo2::printAgeing({D, 0, false, Company, {}}));
    EXPECT_FALSE(lumo2::printContracts(5, 0, lumo2::DetailedModel, Company));
    auto shown = rt::ui::recordedMessages();
    ASSERT_EQ(shown.size(), 2u);
    for (auto& m : shown) EXPECT_NE(m.text.find("Não foi possível criar o arquivo do relatório"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file("../rel"));
    // The failed report's file name does not stay for the next report.
    EXPECT_EQ(std::string(printer::PNome.clipped()), "");
    fs::remove("../rel");
}

TEST_F(Reports, ContractSummaryAndDetail) {
    seedContracts();
    ASSERT_TRUE(lumo2::printContracts(5, 0, lumo2::SummaryModel, Company));
    matchesGolden(ContractsFile, "contratos-resumo.rel");
    ASSERT_TRUE(lumo2::printContracts(5, 0, lumo2::DetailedModel, Company));
    matchesGolden(ContractsFile, "contratos.rel");
    // One representative: only his contracts.
    ASSERT_TRUE(lumo2::printContracts(5, 2, lumo2::SummaryModel, Company));
    std::string only = text(ContractsFile);
    EXPECT_NE(only.find("000002 Carla Souza"), std::string::npos);
    EXPECT_EQ(only.find("Bruno"), std::string::npos);
    EXPECT_NE(only.find("T O T A L                                     1         1,15         0,58         0,00"),
              std::string::npos) << only;
    // An edition without contracts: no total line; the page says it found
    // nothing, for which edition and representative.
    for (int model : {lumo2::DetailedModel, lumo2::SummaryModel}) {
        for (int rep : {0, 2}) {
            ASSERT_TRUE(lumo2::printContracts(7, rep, model, Company));
            std::string t = text(ContractsFile);
            EXPECT_EQ(t.find("TOTAL"), std::string::npos) << t;
            EXPECT_NE(t.find("\n\nNenhum registro para os filtros informados.\nLista: 000007 - Vazia   Representante: " +
                             std::string(rep ? "000002 - Carla Souza" : "Todos") + "\n"),
                      std::string::npos)
                << t;
        }
    }
}

TEST_F(Reports, ALongSectionRepeatsItsHeadingOnTheNextPage) {
    // 97 representatives: section 1 fills page 1 and ends on line 57 of
    // page 2, past line 55, so section 2 begins on page 3.
    exec("INSERT INTO lumo.lista (id_lista, descricao) VALUES (8, 'Grande');"
         "INSERT INTO dulvan.vendedor (id_vendedor, nome) SELECT n, 'Representante ' || n FROM generate_series(3, 97) n;"
         "INSERT INTO lumo.contrato (id, numero, id_lista, id_cliente, id_vendedor, taxa_comissao, valor_contrato) "
         "SELECT n, n, 8, 10, n, 10, 10 FROM generate_series(1, 97) n");
    ASSERT_TRUE(lumo2::printContracts(8, 0, lumo2::SummaryModel, Company));
    std::vector<std::vector<std::string>> pages(1);
    std::stringstream in(text(ContractsFile));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '\f') {
            pages.emplace_back();
            line.erase(0, 1);
        }
        pages.back().push_back(line);
    }
    ASSERT_EQ(pages.size(), 3u);
    // Each page: the page heading, then the current section's heading.
    const char* titles[] = {"*** RESUMO POR REPRESENTANTE ***", "*** RESUMO POR REPRESENTANTE ***",
                            "*** RESUMO POR PUBLICIDADE ***"};
    for (std::size_t p = 0; p < 3; ++p) {
        ASSERT_GT(pages[p].size(), 9u);
        EXPECT_NE(pages[p][1].find("RESUMO DOS CONTRATOS"), std::string::npos) << p;
        EXPECT_EQ(pages[p][5], titles[p]) << p;
        EXPECT_EQ(pages[p][7].rfind("CODIGO", 0), 0u) << p;
        EXPECT_EQ(pages[p][8].rfind("------ ", 0), 0u) << p;
    }
    EXPECT_EQ(pages[0][58].substr(0, 6), "000050");
    EXPECT_EQ(pages[1][9].substr(0, 6), "000051");
    EXPECT_EQ(pages[1][56], "       T O T A L                                    97       970,00        97,00         0,00");
    EXPECT_EQ(pages[1].size(), 57u);
}

TEST_F(Reports, EachReportWritesItsOwnFileOnOneThreadOrTwo) {
    seedAgeing();
    seedContracts();
    ageing();
    const std::string ageingText = text(AgeingFile);
    ASSERT_TRUE(lumo2::printContracts(5, 0, lumo2::DetailedModel, Company));
    const std::string contractsText = text(ContractsFile);
    EXPECT_NE(ageingText.find("CONTAS A RECEBER"), std::string::npos);
    EXPECT_NE(contractsText.find("CONTRATOS"), std::string::npos);
    EXPECT_EQ(contractsText.find("CONTAS A RECEBER"), std::string::npos);
    EXPECT_EQ(text(AgeingFile), ageingText);   // left alone by the contract report

    fs::remove(AgeingFile);
    fs::remove(ContractsFile);
    {
        std::jthread a([] {
            lumo2::printAgeing({D, 0, false, Company, {}});
            rt::db::disconnect();
        });
        std::jthread b([] {
            lumo2::printContracts(5, 0, lumo2::DetailedModel, Company);
            rt::db::disconnect();
        });
    }
    EXPECT_EQ(text(AgeingFile), ageingText);
    EXPECT_EQ(text(ContractsFile), contractsText);
}

TEST_F(Reports, AgeingWindowChecksTheDateAndPrintsNothingWhenCancelled) {
    seedAgeing();
    Driver d;
    d.start(RELCONTASRECEBER, "RELCONTASRECEBER");
    auto w = d.window("Caption");
    EXPECT_EQ(w.shows("Data Saldo:"), rt::format(std::to_string(rt::today()), "d06b"));
    // Enter on a field presses "&Emitir".
    w.type("Data Saldo:", "");
    w.key(rt::ui::Key::Enter);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Data do saldo inválida!");
    EXPECT_EQ(d.message().caption, "Aviso");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Data Saldo:");
    EXPECT_FALSE(d.hasWindow("Impressão"));
    // Printer choice cancelled: nothing written.
    ctrtest::typeAndTab(w, "Data Saldo:", "30/06/2024");
    w.press("&Emitir");
    d.window("Impressão").press("&Cancelar");
    EXPECT_FALSE(fs::exists(AgeingFile));
    // A representative nobody has is refused before the printer is asked.
    ctrtest::typeAndTab(w, "Vendedor:", "99");
    w.press("&Emitir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Vendedor inválido!|Nenhum representante tem o código 99. Informe 0 para todos.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Vendedor:");
    EXPECT_FALSE(d.hasWindow("Impressão"));
    // To the screen: the report is written and shown in the preview.
    rt::report::clearRecorded();
    ctrtest::typeAndTab(w, "Vendedor:", "1");
    w.press("&Emitir");
    auto choice = d.window("Impressão");
    choice.choose("Destino:", " Tela");
    choice.press("&Ok");
    auto shown = rt::report::recorded();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, rt::report::Recorded::Preview);
    EXPECT_EQ(shown[0].title, "Relatório Contas a Receber");
    ASSERT_FALSE(shown[0].pages.empty());
    EXPECT_TRUE(shown[0].pages[0].contains("VENDEDOR: 000001 Bruno Vendas"));
    EXPECT_NE(text(AgeingFile).find("VENDEDOR: 000001 Bruno Vendas"), std::string::npos);
    w.press("&Fechar");
    EXPECT_FALSE(w.open());
}

TEST_F(Reports, ContractWindowLooksUpItsIdsAndRunsTheChosenModel) {
    seedContracts();
    // Stand-in pickers: the edition list chooses edition 5; the
    // representative list is cancelled.
    rt::proc::registerProcedure("BROWSELUMOLIST", [] {
        lumolist.rec.id = 5;
        lumolist.rec.descricao = "Lista Teste 2025";
        GlobalResponse = registers::RequestCompleted;
    });
    rt::proc::registerProcedure("BROWSEVENDEDOR", [] { GlobalResponse = registers::RequestCancelled; });
    Driver d;
    d.start(RELCONTRATOS, "RELCONTRATOS");
    auto w = d.window("Relatório de Contratos");
    EXPECT_EQ(w.shows("Modelo:"), " Relatório Resumido");
    ctrtest::typeAndTab(w, "Lista:", "6");
    EXPECT_EQ(w.shows("Lista:"), "000006");
    ctrtest::typeAndTab(w, "Lista:", "77");   // no such edition: the list chooses 5
    EXPECT_EQ(w.shows("Lista:"), "000005");
    ctrtest::typeAndTab(w, "Representante:", "9");   // no such representative, list cancelled: focus stays
    EXPECT_EQ(w.focused(), "Representante:");
    ctrtest::typeAndTab(w, "Representante:", "1");
    w.choose("Modelo:", " Relatório Detallhado");
    // Enter on a field presses "&Emitir".
    w.focus("Lista:");
    w.key(rt::ui::Key::Enter);
    EXPECT_EQ(w.focused(), "Lista:");
    d.window("Impressão").press("&Cancelar");
    EXPECT_FALSE(fs::exists(ContractsFile));
    rt::report::clearRecorded();
    w.press("&Emitir");
    auto choice = d.window("Impressão");
    choice.choose("Destino:", " Tela");
    choice.press("&Ok");
    ASSERT_EQ(rt::report::recorded().size(), 1u);
    EXPECT_EQ(rt::report::recorded()[0].title, "Contratos");
    std::string t = text(ContractsFile);
    EXPECT_NE(t.find("Lista: 000005 - Lista Teste 2025"), std::string::npos) << t;
    EXPECT_NE(t.find("TOTAL (2)"), std::string::npos) << t;
    w.press("&Fechar");
    EXPECT_FALSE(w.open());
}

}  // namespace
