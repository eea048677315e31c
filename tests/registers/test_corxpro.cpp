// Supplier-product links: the completion pass on opening (blank codes and
// descriptions only, products found only), the supplier's list with the
// product's code and reference, and the link form's product lookup and save
// (products of the row company, the supplier's account holder, duplicate keys).
#include <chrono>
#include <filesystem>
#include <thread>

#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/suppliers/consprodforne.h"
#include "registers/suppliers/corxpro.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

// Each test starts from the same small catalogue, held twice: in the database tables and in the
// local product file. The tests depend on where the two differ, since a link needs the database id
// of a product but takes names and units from the local file. A test adds links with link() or
// through the form, runs the completion pass or drives the windows through a Driver, and then
// reads the stored rows back with SQL.
class CorxPro : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.corxpro"},
                      {"dulvan01.sql", "dulvan.produto"},
                      {"dulvan01.sql", "dulvan.correntista"},
                      {"tov0001.sql", "tov.forne"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // test for it before it touches the database.
        if (IsSkipped()) return;
        if (!db_) return;
        glo::id_empresa = 1;
        diret.rec.forne = "tov.forne";
        diret.rec.produto = "..\\dados\\produto.tps";
        std::filesystem::create_directories("../dados");
        // SetUp adds products 100, 200 and 400 again before each test, and their model key is
        // unique. A file left by the test before would make those adds fail.
        std::filesystem::remove("../dados/produto.tps");
        // The history key copies from the last saved link, so a link saved by an earlier test must
        // not carry over.
        forgetLastSaved();
        // RESTART IDENTITY sets the link ids back to 1. Tests rely on it when they name links by
        // the order in which they inserted them, as in id_corxpro=3.
        db_->exec("TRUNCATE dulvan.corxpro, dulvan.produto, dulvan.correntista, tov.forne RESTART IDENTITY");
        // A product has two numbers: links store id_produto, while the user types id_erp, which is
        // also the id in the local file. ERP code 100 is product 10 in company 1 and product 12 in
        // company 5, so a lookup in the wrong company shows up as a wrong id.
        db_->exec("INSERT INTO dulvan.produto (id_produto, id_empresa, id_erp, descricao) VALUES"
                  " (10, 1, 100, 'PARAFUSO'), (11, 1, 200, 'PORCA'), (12, 5, 100, 'PARAFUSO 5'), (13, 1, 300, 'SO BANCO')");
        db_->exec("INSERT INTO tov.forne (id_forne, nome, cnpj_cpf) VALUES (7, 'FORNECEDOR SETE', '11.222.333/0001-81'),"
                  " (8, 'SEM CORRENTISTA', '')");
        // Supplier 7 has a holder in each company, 41 in company 1 and 45 in company 5. Supplier 8
        // has none, for the save that stores NULL.
        db_->exec("INSERT INTO dulvan.correntista (id_correntista, id_empresa, codigo, cod_erp_for) VALUES"
                  " (41, 1, 1, 7), (45, 5, 1, 7)");
        // Products 100 and 200 are in both stores, 300 is in the database alone and 400 in the
        // local file alone. The short name is what the completion pass writes to a link; the long
        // description is what the form proposes.
        local(100, "PARAFUSO", "PARAFUSO SEXTAVADO 10MM", "UN", "REF-100");
        local(200, "PORCA", "PORCA 10MM", "CX", "REF-200");
        local(400, "SO LOCAL", "PRODUTO SO NO ARQUIVO", "PC", "");
        // The choice is static and outlives a test, and some tests set it to 0 to cancel, so it is
        // set back here.
        chooseProduct = 200;
        standInProducts();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test at once, before its own closing steps, so the tables are
        // closed here ahead of the base teardown.
        corxpro.forceClose();
        produto.forceClose();
        forne.forceClose();
        regtest::Fixture::TearDown();
    }
    static void local(rt::Long id, const char* nome, const char* descr, const char* unida, const char* refer) {
        produto.open();
        produto.clear();
        produto.rec.id = id;
        produto.rec.nome = nome;
        produto.rec.descr_det = descr;
        produto.rec.unida = unida;
        produto.rec.refer = refer;
        produto.rec.id_prodmod = id;   // the model key is unique
        // ASSERT needs a function returning void, and it leaves this helper alone: the caller goes
        // on, with produto still open until TearDown.
        ASSERT_EQ(produto.add(), 0) << rt::db::fileerror();
        produto.close();
    }
    // A link of supplier 7 in company 1 (texts as SQL: NULL or quoted).
    static void link(int idProduto, const std::string& cod, const std::string& descr, const std::string& und = "'UN'",
                     int company = 1) {
        // idProduto is the database id, not the ERP code. The fixed note 'nota' lets a test see
        // that a pass left the other columns alone, and the default unit matters because the unit
        // is part of the unique key.
        db_->exec("INSERT INTO dulvan.corxpro (id_empresa, id_erp_forne, id_produto, cod_prod_forne, descr_prod_forne, "
                  "und_prod_forne, obs, fator) VALUES (" + std::to_string(company) + ", 7, " + std::to_string(idProduto) +
                  ", " + cod + ", " + descr + ", " + und + ", 'nota', 1)");
    }
    // A stand-in of the product list: chooses product `chooseProduct` (0 cancels).
    static inline rt::Long chooseProduct = 200;
    static inline int productListCalls = 0;
    static void standInProducts() {
        productListCalls = 0;
        rt::proc::registerProcedure("BROWSEPRODUTOS", [] {
            ++productListCalls;
            if (chooseProduct == 0) {
                GlobalResponse = RequestCancelled;
                return;
            }
            produto.open();
            produto.rec.id = chooseProduct;
            produto.get("KEYID");
            produto.close();
            GlobalResponse = RequestCompleted;
        });
    }
    // The form for a new link of `supplier`, as the list calls it.
    static void newLink(Driver& d, rt::Long supplier, rt::Long* response = nullptr) {
        regtest::startWith(
            d, UpdateCorxPro, InsertRecord,
            [supplier] {
                // The form expects its caller to have read the supplier and to have opened and
                // cleared corxpro with the supplier's code set. The supplier is captured by value,
                // so this block does not depend on the variables of newLink.
                forne.open();
                forne.rec.id = supplier;
                forne.get("KEYID");
                corxpro.open();
                corxpro.clear();
                corxpro.rec.id_erp_forne = supplier;
            },
            [] {
                corxpro.close();
                forne.close();
            },
            response);
    }
    static std::string row(const std::string& where) {
        // Without coalesce a single NULL would turn the whole joined text into NULL. A NULL code
        // with an empty description reads "NULL//nota", while blanks and empty text look the same
        // after rtrim.
        return one("SELECT coalesce(rtrim(cod_prod_forne), 'NULL') || '/' || coalesce(rtrim(descr_prod_forne), 'NULL') "
                   "|| '/' || rtrim(obs) FROM dulvan.corxpro WHERE " + where);
    }
};

TEST_F(CorxPro, CompletionFillsOnlyBlanksOfLinksWhoseProductIsFound) {
    link(10, "''", "NULL", "'U1'");            // 1: both blank
    link(11, "'F-200'", "' '", "'U2'");        // 2: description blank
    link(99, "NULL", "''", "'U3'");            // 3: product gone
    link(13, "''", "''", "'U4'");              // 4: product in the database only
    link(10, "'X1'", "'PRONTO'", "'U5'");      // 5: complete
    link(10, "''", "''", "'UN'", 5);   // 6: another company
    // The count is of links written, here 1, 2 and 4. Link 4 counts because its code comes from
    // the database, although its description stays blank.
    EXPECT_EQ(suppliers::completeLinks(7), 3);
    EXPECT_EQ(row("id_corxpro=1"), "000100/PARAFUSO/nota");
    EXPECT_EQ(row("id_corxpro=2"), "F-200/PORCA/nota");
    EXPECT_EQ(row("id_corxpro=3"), "NULL//nota");      // left as it was
    EXPECT_EQ(row("id_corxpro=4"), "000300//nota");    // no local name to give
    EXPECT_EQ(row("id_corxpro=5"), "X1/PRONTO/nota");
    EXPECT_EQ(row("id_corxpro=6"), "//nota");
    // Nothing left to write: the links whose product is missing are not written again.
    EXPECT_EQ(suppliers::completeLinks(7), 1);   // link 4's description is still blank
    // Company 9005 completes company 5's links.
    glo::id_empresa = 9005;
    // Company 9005 works on the rows of company 5. Link 6 points at product 10, which belongs to
    // company 1, and is filled all the same: the pass follows the product id of the link.
    EXPECT_EQ(suppliers::completeLinks(7), 1);
    EXPECT_EQ(row("id_corxpro=6"), "000100/PARAFUSO/nota");
}

TEST_F(CorxPro, CompletionWritesOnlyTheBlankColumnsAndGoesOnAfterAClash) {
    link(10, "''", "''");            // 1: would get 000100 with unit UN...
    link(10, "'000100'", "'JA'");    // 2: ...which this link holds: refused, told, the pass goes on
    link(11, "''", "'DESCR'", "'U3'");   // 3
    // Link 3 alone is counted: link 1 is refused and link 2 has nothing blank.
    EXPECT_EQ(suppliers::completeLinks(7), 1);
    EXPECT_EQ(row("id_corxpro=3"), "000200/DESCR/nota");
    // The refusal covers the whole row. The description could have been filled without a clash,
    // but it stays blank along with the code.
    EXPECT_EQ(row("id_corxpro=1"), "//nota");
    auto shown = rt::ui::recordedMessages();
    // This has to stop the test, since back() on an empty list is undefined.
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().text.find("ao gravar produto x fornecedor!"), std::string::npos);
}

TEST_F(CorxPro, AnotherStationsEditMadeDuringThePassSurvives) {
    link(10, "''", "''");
    Driver d;
    // Another station changes the link's note and holds its transaction open.
    d.start(
        [] {
            QUERYSQL("BEGIN;");
            QUERYSQL("UPDATE dulvan.corxpro SET obs='outra estacao' WHERE id_corxpro=1");
            // The message holds the procedure between UPDATE and COMMIT, so the row stays locked
            // until the test answers it.
            rt::ui::message("segura", "Aviso");
            QUERYSQL("COMMIT;");
        },
        "other");
    ASSERT_TRUE(d.hasMessage());
    // The pass reads the link, then waits for the row to write its code.
    int written = -1;
    std::thread pass([&written] {
        // If the row were never released, the wait would end in an error after 30 seconds instead
        // of blocking join() for good.
        QUERYSQL("SET lock_timeout = '30s'");
        written = suppliers::completeLinks(7);
        rt::db::disconnect();
    });
    bool waiting = false;
    // The answer must not be given before the pass is waiting, or the pass could read the link
    // after the commit and the race would go untested. The loop polls for up to 3000 times 10 ms,
    // about 30 seconds, and expects exactly one waiting session in this database.
    for (int i = 0; i < 3000 && !waiting; ++i) {
        waiting = one("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
                      "current_database()") == "1";
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // An ASSERT here would leave the test with the thread still joinable, and its destructor would
    // end the whole program.
    EXPECT_TRUE(waiting);
    d.answer(rt::ui::Ok);
    pass.join();
    EXPECT_EQ(written, 1);
    // The pass had read the note as 'nota'. Writing back the full record would undo the other
    // station's text, so this holds because the blank columns alone are written.
    EXPECT_EQ(row("id_corxpro=1"), "000100/PARAFUSO/outra estacao");
}

TEST_F(CorxPro, ListShowsTheSuppliersLinksWithTheirProducts) {
    link(11, "'F-200'", "'PORCA FORN'");
    link(10, "''", "''");
    // Neither this link, whose product id 0 matches no product, nor the next one, of company 5,
    // appears in the list: two rows are expected from four links.
    link(0, "'SEM'", "'SEM PRODUTO'");
    link(10, "'Z9'", "'OUTRA EMPRESA'", "'UN'", 5);
    Driver d;
    regtest::startWith(d, [] { ConsProdutosFornecedor(7); }, 0);
    auto w = d.window(" Consulta Produtos do Fornecedor");
    EXPECT_EQ(w.shows("Fornecedor:"), "000007 - FORNECEDOR SETE");
    EXPECT_EQ(w.shows("CNPJ/CPF:"), "11.222.333/0001-81");
    auto rows = w.rows("list");
    ASSERT_EQ(rows.size(), 2u);
    // This link was inserted with blank code and description. Opening the list ran the completion
    // pass, which gave it 000100 and PARAFUSO; the reference comes from the local file.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"000100", "", "PARAFUSO", "UN", "REF-100", "000100"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"F-200", "", "PORCA FORN", "UN", "REF-200", "000200"}));
    w.tab("Código");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000100", "F-200"}));
    // A new link from the list: the supplier is set.
    w.press("&Novo");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Fornecedor:"), "000007");
    f.close();
    w.close();
}

TEST_F(CorxPro, TheListChangesAndDeletesALink) {
    link(10, "'F1'", "'DESCR'");
    Driver d;
    regtest::startWith(d, [] { ConsProdutosFornecedor(7); }, 0);
    auto w = d.window(" Consulta Produtos do Fornecedor");
    w.highlight("list", 0);
    w.press("&Editar");
    auto f = d.window("Editar");
    // The form shows the ERP code 100, while the link stores product id 10.
    EXPECT_EQ(f.shows("Produto:"), "000100");
    EXPECT_EQ(f.shows("Fornecedor:"), "000007");
    f.enter("Observação:", "TROCADA");
    f.press("&Ok");
    EXPECT_FALSE(f.open());
    // The link was inserted without a holder or a date. Saving the change looks up holder 41 for
    // supplier 7 in company 1 and stamps the current day.
    EXPECT_EQ(one("SELECT rtrim(obs) || '/' || id_correntista || '/' || (dt_atual = current_date) FROM dulvan.corxpro"),
              "TROCADA/41/true");
    w.highlight("list", 0);
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());   // warning 32
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.corxpro"), "0");
    EXPECT_TRUE(w.rows("list").empty());
    w.close();
}

TEST_F(CorxPro, ProductLookupFillsTheLinkAndTheSaveFindsItsIds) {
    Driver d;
    rt::Long response = 0;
    newLink(d, 7, &response);
    auto w = d.window("Novo");
    // An unknown code opens the product list; cancelling keeps the focus on the code.
    chooseProduct = 0;
    // 555 is in neither store, so the lookup falls through to the list.
    w.enter("Produto:", "555");
    EXPECT_EQ(productListCalls, 1);
    EXPECT_EQ(w.focused(), "Produto:");
    chooseProduct = 200;
    w.enter("Produto:", "555");
    EXPECT_EQ(w.shows("Produto:"), "000200");
    EXPECT_EQ(w.shows("Descrição  p/Fornecedor:"), "PORCA 10MM");
    // Re-accepting the product replaces the description, the unit and the factor.
    w.enter("Descrição  p/Fornecedor:", "MINHA");
    w.enter("Fator de Conversão:", "12");
    w.enter("Produto:", "100");
    EXPECT_EQ(w.shows("Descrição  p/Fornecedor:"), "PARAFUSO SEXTAVADO 10MM");
    EXPECT_EQ(w.shows("Unidade da Entrada:"), "UN");
    EXPECT_EQ(w.shows("Fator de Conversão:"), "1,000000");
    w.enter("Código p/Fornecedor:", "F100");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(response, RequestCompleted);
    // Typed code 100 is stored as product 10. The subgroup needs coalesce because it is expected
    // to be NULL, which would blank the whole result.
    EXPECT_EQ(one("SELECT id_empresa || '/' || id_produto || '/' || id_correntista || '/' || rtrim(cod_prod_forne) || "
                  "'/' || (dt_atual = current_date) || '/' || coalesce(id_subgrupo::text, 'NULL') FROM dulvan.corxpro"),
              "1/10/41/F100/true/NULL");

    // Company 9005 writes company 5 with its product and holder; a blank entry unit is NULL.
    glo::id_empresa = 9005;
    // Supplier and code F100 repeat the link just saved. The save passes because the company is
    // part of the key.
    newLink(d, 7);
    auto w2 = d.window("Novo");
    w2.enter("Produto:", "100");
    w2.enter("Unidade da Entrada:", "");
    w2.enter("Código p/Fornecedor:", "F100");
    w2.press("&Ok");
    EXPECT_FALSE(w2.open());
    EXPECT_EQ(one("SELECT id_empresa || '/' || id_produto || '/' || id_correntista || '/' || "
                  "coalesce(unidade_entrada, 'NULL') FROM dulvan.corxpro WHERE id_empresa=5"),
              "5/12/45/NULL");
}

TEST_F(CorxPro, SaveRefusalsKeepTheInput) {
    link(10, "'X1'", "'EXISTENTE'");
    struct Case {
        const char* what;
        rt::Long supplier;
        const char* product;
        const char* code;
        const char* factor;
        std::string message;   // "" saved
        std::string stored;    // id_correntista of the saved link
    } cases[] = {
        {"product in the local file only", 7, "400", "N1", "1", "não no banco de dados", ""},
        {"product in the database only", 7, "300", "N1", "1", "não no cadastro local", ""},
        {"same code and unit", 7, "100", "X1", "1", "Empresa + Fornecedor (ERP) + Cód. Prod. Forn. + Unidade Forn.", ""},
        {"supplier without holder", 8, "100", "X1", "1", "", "NULL"},
    };
    for (auto& c : cases) {
        // Link 1 stays for all cases, as it holds the key X1 with unit UN that the third case runs
        // into.
        db_->exec("DELETE FROM dulvan.corxpro WHERE id_corxpro <> 1");
        chooseProduct = 0;
        Driver d;
        newLink(d, c.supplier);
        auto w = d.window("Novo");
        w.enter("Produto:", c.product);
        // Product 300 is refused as soon as its code is typed, since the local file lacks it.
        // Product 400 passes the field and is refused later, at the save, where the database id is
        // needed.
        if (d.hasMessage()) {   // a product missing from the local file: told, then the list
            EXPECT_NE(d.message().text.find(c.message), std::string::npos) << c.what;
            d.answer(rt::ui::Ok);
            w.close();
            if (d.hasMessage()) d.answer(rt::ui::Yes);
            continue;
        }
        w.enter("Código p/Fornecedor:", c.code);
        // With this unit, code X1 repeats the key of link 1 for supplier 7. For supplier 8 the
        // same code and unit are accepted, because the supplier belongs to the key too.
        w.enter("Unidade p/Fornecedor:", "UN");
        w.press("&Ok");
        if (c.message.empty()) {
            EXPECT_FALSE(d.hasMessage()) << c.what;
            EXPECT_FALSE(w.open()) << c.what;
            EXPECT_EQ(one("SELECT coalesce(id_correntista::text, 'NULL') FROM dulvan.corxpro WHERE id_erp_forne=" +
                          std::to_string(c.supplier) + " AND id_corxpro <> 1"),
                      c.stored)
                << c.what;
            continue;
        }
        ASSERT_TRUE(d.hasMessage()) << c.what;
        EXPECT_NE(d.message().text.find(c.message), std::string::npos) << c.what << ": " << d.message().text;
        d.answer(rt::ui::Ok);
        EXPECT_TRUE(w.open()) << c.what;
        EXPECT_EQ(w.shows("Código p/Fornecedor:"), c.code) << c.what;
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.corxpro"), "1") << c.what;
        w.close();
        if (d.hasMessage()) d.answer(rt::ui::Yes);
    }
}

TEST_F(CorxPro, ZeroFactorAsksAndHistoryCopiesTheLastLink) {
    Driver d;
    newLink(d, 7);
    auto w = d.window("Novo");
    w.enter("Produto:", "100");
    w.enter("Código p/Fornecedor:", "H1");
    w.enter("Observação:", "LEMBRAR");
    w.enter("Fator de Conversão:", "0");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    // No goes back to the factor with nothing saved; Yes, on the second try, stores the zero as it
    // is.
    d.answer(rt::ui::No);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.focused(), "Fator de Conversão:");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Yes);
    EXPECT_FALSE(w.open());
    EXPECT_EQ(one("SELECT fator FROM dulvan.corxpro"), "0.000000");
    newLink(d, 7);
    auto w2 = d.window("Novo");
    w2.focus("Observação:");
    // The copy works on the focused field and takes its value from the link saved by the first
    // form.
    w2.key(rt::ui::CtrlH);
    EXPECT_EQ(w2.shows("Observação:"), "LEMBRAR");
    w2.close();
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

}  // namespace
