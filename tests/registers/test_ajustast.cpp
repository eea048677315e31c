// The mass update of tax rules through the headless driver on the real
// database: products by filter in both stores and the count, the companies
// above 9000, refused products, a connection lost mid-run, a failed local
// commit, and the rule of the items of open orders and deliveries.
#include <filesystem>
#include <string>

#include "data/globals.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/fiscal/ajustast.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

// The driver finds the window by this title, so it must match the form's own text exactly.
constexpr const char* Caption = "Atualizar ST/CEST na Tabela de Produtos";

// A product's rule is kept twice, in dulvan.produto and in the local product file, and both are
// filled before each test. The window runs on a thread of the driver while the test body types,
// presses and answers. Results are compared as one string per store (rows, locals, items), so a
// record changed by mistake shows up as clearly as one that was missed.
class AjustaSt : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.st"},
                      {"dulvan01.sql", "dulvan.sticms"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"dulvan01.sql", "dulvan.produto"},
                      {"tov0001.sql", "tov.pedidos"},
                      {"tov0001.sql", "tov.peditens"}});
    }
    // Head office 1 (state SP). Rules: code 1 (id 11) and 2 (id 12) active,
    // 3 (id 13) inactive, 4 (id 14) active; code 6 of head office 2.
    // Products of company 1: 100 (rule 1, NCM 39233000, CEST 2800100), 101
    // (rule 1, same NCM, CEST 2800200), 102 (rule 2, NCM 84713012, CEST
    // 2800100), 103 (rule 1, NCM 84713012, no CEST), 104 (rule 1, no local
    // record); 100 of company 2 and 300 of company 9000, both rule 1 and CEST
    // 2800100. Orders of company 1: "P" with statuses 1, 3 and 7 and "E" with
    // 1, 3 and 51, each with an item of rule id 11; order P1 also has one of
    // rule id 12; an order "P" 1 of company 2 with rule id 11.
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        glo::id_empresa = 1;
        glo::id_empmatriz = 1;
        diret.rec.produto = "..\\dados\\produto.tps";
        // The local file is closed before it is deleted, so that the open further down starts with
        // a new, empty file and not with the records of the previous test.
        produto.forceClose();
        std::filesystem::create_directories("../dados");
        std::filesystem::remove("../dados/produto.tps");
        // TRUNCATE leaves triggers in place and the database is shared by the suite, so the
        // failure triggers that some tests create are dropped first.
        db_->exec(
            "DROP TRIGGER IF EXISTS falha ON dulvan.produto; DROP TRIGGER IF EXISTS falha ON tov.peditens; "
            "TRUNCATE dulvan.st, dulvan.sticms, dulvan.empresa, dulvan.produto, tov.pedidos, tov.peditens "
            "RESTART IDENTITY; "
            "INSERT INTO dulvan.empresa (id_empresa, razao_social, estado, id_matriz) VALUES (1, 'Matriz', 'SP', 1); "
            "INSERT INTO dulvan.st (id_st, id_empresa, codigo, descricao, tp_operacao, ativa, uf_emitente) VALUES "
            "(11, 1, 1, 'Venda', 'S', 1, 'SP'), (12, 1, 2, 'Compra', 'E', 1, 'SP'), "
            "(13, 1, 3, 'Inativa', 'S', 0, 'SP'), (14, 1, 4, 'Venda ST', 'S', 1, 'SP'), "
            "(16, 2, 6, 'Outra matriz', 'S', 1, 'SP'); "
            "INSERT INTO dulvan.produto (id_produto, id_empresa, id_erp, codigo, descricao, cod_st, cod_ncm, cest) "
            "VALUES (10, 1, 100, '000100', 'Caneta', 1, 39233000, 2800100), "
            "(11, 1, 101, '000101', 'Papel', 1, 39233000, 2800200), "
            "(12, 1, 102, '000102', 'Teclado', 2, 84713012, 2800100), "
            "(13, 1, 103, '000103', 'Mouse', 1, 84713012, NULL), "
            "(14, 1, 104, '000104', 'So no banco', 1, 39233000, 2800100), "
            "(20, 2, 100, '000100', 'Caneta filial', 1, 39233000, 2800100), "
            "(30, 9000, 300, '000300', 'Empresa 9000', 1, 39233000, 2800100); "
            "INSERT INTO tov.pedidos (id_pedido, id_empresa, tipo, situa) VALUES "
            "(1, 1, 'P', 1), (2, 1, 'P', 3), (3, 1, 'P', 7), (4, 1, 'E', 1), (5, 1, 'E', 3), (6, 1, 'E', 51), "
            "(7, 2, 'P', 1); "
            "INSERT INTO tov.peditens (id_peditem, id_pedido, produ, id_st) VALUES "
            "(1, 1, 100, 11), (2, 1, 101, 12), (3, 2, 100, 11), (4, 3, 100, 11), (5, 4, 100, 11), "
            "(6, 5, 100, 11), (7, 6, 100, 11), (8, 7, 100, 11), (9, 1, 103, 11)");
        ASSERT_EQ(produto.open(), 0) << rt::db::fileerror();
        // Product 104 is left out on purpose, to have a row that exists in the database alone. The
        // local file goes by product number only, so number 100 stands there once although
        // companies 1 and 2 both have it.
        for (rt::Long id : {100, 101, 102, 103, 300}) local(id, id == 102 ? 2 : 1);
        produto.close();
        loginWith("ST", 63);
    }
    void TearDown() override {
        produto.forceClose();
        regtest::Fixture::TearDown();
    }
    // The record is cleared first so that nothing of the previously added product is stored with
    // this one.
    static void local(rt::Long id, rt::Long rule) {
        produto.clear();
        produto.rec.id = id;
        produto.rec.nome = "PRODUTO " + std::to_string(id);
        produto.rec.cod_st = rule;
        ASSERT_EQ(produto.add(), 0) << id << " " << rt::db::fileerror();
    }
    // "company/number:rule/cest" of every product row.
    static std::string rows() {
        // Without coalesce, the missing CEST of product 103 would turn its whole entry into NULL
        // and string_agg would drop it; with it the entry reads "1/103:1/0".
        return one("SELECT string_agg(id_empresa || '/' || id_erp || ':' || cod_st || '/' || coalesce(cest, 0), ' ' "
                   "ORDER BY id_empresa, id_erp) FROM dulvan.produto");
    }
    // "number:rule" of every local record.
    static std::string locals() {
        std::string out;
        produto.open();
        // Setting the key without a value starts at its beginning, and next returns 0 until the
        // records run out, so the numbers come out in ascending order.
        produto.set("KEYID");
        while (produto.next() == 0)
            out += (out.empty() ? "" : " ") + std::to_string(produto.rec.id) + ":" + std::to_string(produto.rec.cod_st);
        produto.close();
        return out;
    }
    // The pairs hold rule ids, not the codes typed in the window: code 1 appears as 11 and code 4
    // as 14.
    static std::string items() {
        return one("SELECT string_agg(id_peditem || ':' || id_st, ' ' ORDER BY id_peditem) FROM tov.peditens");
    }
    static Screen open(Driver& d) {
        d.start(AjustaST, "AjustaST");
        return d.window(Caption);
    }
    // Answers the waiting message and returns it as "caption: text". If there is no message, or it
    // lacks the wanted button, a marked text comes back instead, so the comparison in the test
    // fails with a readable reason. In the second case the message is left unanswered.
    static std::string answer(Driver& d, int button = rt::ui::Ok) {
        if (!d.hasMessage()) return "(no message)";
        auto m = d.message();
        if (!(m.buttons & button)) return "(other buttons) " + m.caption + ": " + m.text;
        d.answer(button);
        return m.caption + ": " + m.text;
    }
};

// The count covers products written in both stores. Filtering company 1 by CEST 2800100 matches
// 100, 102 and 104; all three rows change, but 104 has no local record, so the message says 2.
// Filtering by rule 1 changes 100, 101, 103 and 104 and reports 3.
TEST_F(AjustaSt, ProductsByFilterInBothStoresAndTheCount) {
    const std::string before = "1/100:1/2800100 1/101:1/2800200 1/102:2/2800100 1/103:1/0 1/104:1/2800100 "
                               "2/100:1/2800100 9000/300:1/2800100";
    const std::string localBefore = "100:1 101:1 102:2 103:1 300:1";
    // An empty filter or new value means the field is not touched. Empty expected rows or locals
    // mean that the store must still equal its starting state.
    struct Case {
        const char* name;
        rt::Long company;
        const char *rule, *ncm, *cest, *newRule, *newCest;
        int count;
        const char *rows, *locals;
    } cases[] = {
        {"only CEST: the rule and local records stay", 1, "", "", "2800100", "", "2899999", 2,
         "1/100:1/2899999 1/101:1/2800200 1/102:2/2899999 1/103:1/0 1/104:1/2899999 2/100:1/2800100 "
         "9000/300:1/2800100",
         "100:1 101:1 102:2 103:1 300:1"},
        {"only the rule: a product without its local record is written, not counted", 1, "1", "", "", "4", "", 3,
         "1/100:4/2800100 1/101:4/2800200 1/102:2/2800100 1/103:4/0 1/104:4/2800100 2/100:1/2800100 "
         "9000/300:1/2800100",
         "100:4 101:4 102:2 103:4 300:1"},
        {"NCM with both new values", 1, "", "39233000", "", "4", "2899999", 2,
         "1/100:4/2899999 1/101:4/2899999 1/102:2/2800100 1/103:1/0 1/104:4/2899999 2/100:1/2800100 "
         "9000/300:1/2800100",
         "100:4 101:4 102:2 103:1 300:1"},
        {"every filter at once", 1, "1", "84713012", "", "2", "", 1,
         "1/100:1/2800100 1/101:1/2800200 1/102:2/2800100 1/103:2/0 1/104:1/2800100 2/100:1/2800100 "
         "9000/300:1/2800100",
         "100:1 101:1 102:2 103:2 300:1"},
        {"company 9001 is company 1", 9001, "1", "", "2800100", "4", "", 1,
         "1/100:4/2800100 1/101:1/2800200 1/102:2/2800100 1/103:1/0 1/104:4/2800100 2/100:1/2800100 "
         "9000/300:1/2800100",
         "100:4 101:1 102:2 103:1 300:1"},
        {"company 9000 stays 9000", 9000, "1", "", "", "4", "", 1,
         "1/100:1/2800100 1/101:1/2800200 1/102:2/2800100 1/103:1/0 1/104:1/2800100 2/100:1/2800100 "
         "9000/300:4/2800100",
         "100:1 101:1 102:2 103:1 300:4"},
        {"nothing matches", 1, "4", "", "", "1", "", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the rule and the CEST are changed by a run, so restoring these two columns is
        // enough to begin the next case from the same rows.
        db_->exec("UPDATE dulvan.produto SET cod_st = CASE WHEN id_erp = 102 THEN 2 ELSE 1 END, "
                  "cest = CASE id_erp WHEN 101 THEN 2800200 WHEN 103 THEN NULL ELSE 2800100 END");
        produto.open();
        for (rt::Long id : {100, 101, 102, 103, 300}) {
            // Each record is read before it is written back, so the put replaces its rule and
            // keeps its other fields.
            produto.rec.id = id;
            ASSERT_EQ(produto.get("KEYID"), 0);
            produto.rec.cod_st = id == 102 ? 2 : 1;
            ASSERT_EQ(produto.put(), 0);
        }
        produto.close();
        // Confirms that the reset worked, so that a later mismatch belongs to this case and not to
        // the one before.
        ASSERT_EQ(rows(), before);
        // The company is set before the window opens. 9001 works on the rows of company 1, while
        // 9000 keeps to its own product 300.
        glo::id_empresa = c.company;
        Driver d;
        auto w = open(d);
        if (*c.rule) w.enter("Filtro - Situação Tributaria Atual:", c.rule);
        if (*c.ncm) w.enter("Filtro - NCM:", c.ncm);
        if (*c.cest) w.enter("Filtro - CEST:", c.cest);
        if (*c.newRule) w.enter("Nova Situação Tributária:", c.newRule);
        if (*c.newCest) w.enter("Novo CEST:", c.newCest);
        w.press("&Atualizar Produtos");
        // The confirmation has to be there before the run can start, so a different message ends
        // the test here.
        ASSERT_EQ(answer(d, rt::ui::Yes), "Confirme: Deseja realmente atualizar ST/CEST na Tabela de Produtos??");
        EXPECT_EQ(answer(d), "OK!: Fim do processamento!|" + std::to_string(c.count) + " Produtos atualizados!");
        EXPECT_FALSE(d.hasMessage());
        // The progress text must be empty again once the run is over.
        EXPECT_EQ(w.shows("tip:Andamento"), "");
        EXPECT_EQ(rows(), *c.rows ? c.rows : before);
        EXPECT_EQ(locals(), *c.locals ? c.locals : localBefore);
        w.press("&Fechar");
        EXPECT_FALSE(w.open());
    }
}

// Goes through the checks in the order the button makes them: a filter, then a new value, then the
// confirmation. Each stop must leave the rows as they were.
TEST_F(AjustaSt, MissingFilterOrNewValueAndTheConfirmationWriteNothing) {
    const std::string before = rows();
    Driver d;
    auto w = open(d);
    w.press("&Atualizar Produtos");
    EXPECT_EQ(answer(d), "Aviso: Obrigatório Filtro ST Atual ou NCM ou CEST!");
    EXPECT_EQ(w.focused(), "Filtro - Situação Tributaria Atual:");
    w.enter("Filtro - CEST:", "2800100");
    w.press("&Atualizar Produtos");
    // A missing new value brings no message; the focus moving to the first of the two new-value
    // fields is the only sign.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(w.focused(), "Nova Situação Tributária:");
    // One of the two new values is enough to get to the confirmation.
    w.enter("Novo CEST:", "2899999");
    w.press("&Atualizar Produtos");
    // Read before answering, because the answer dismisses the message.
    EXPECT_EQ(d.message().defaultButton, rt::ui::No);
    EXPECT_EQ(answer(d, rt::ui::No), "Confirme: Deseja realmente atualizar ST/CEST na Tabela de Produtos??");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(rows(), before);
    w.press("&Fechar");
}

TEST_F(AjustaSt, RuleCodesNotFoundAreChosenInTheRuleList) {
    Driver d;
    auto w = open(d);
    // Code 6 belongs to another head office: the list opens, in select mode.
    w.enter("Nova Situação Tributária:", "6");
    auto list = d.window(" Situação Tributária");
    EXPECT_TRUE(list.visible("&Selecionar"));
    // Code 3 is inactive and code 6 belongs to head office 2, so neither is offered.
    EXPECT_EQ(regtest::columnOf(list, "list", 0), (std::vector<std::string>{"000001", "000002", "000004"}));
    // Rows count from 0, so row 2 is the third one, code 000004.
    list.highlight("list", 2);
    list.press("&Selecionar");
    EXPECT_EQ(w.shows("Nova Situação Tributária:"), "000004");
    // Cancelled: the field keeps the focus.
    w.enter("Filtro - Situação Tributaria Atual:", "99");
    d.window(" Situação Tributária").press("&Fechar");
    EXPECT_EQ(w.focused(), "Filtro - Situação Tributaria Atual:");
    // A code that exists is accepted directly and padded to six digits, without the list opening.
    w.enter("Filtro - Situação Tributaria Atual:", "2");
    EXPECT_FALSE(d.hasWindow(" Situação Tributária"));
    EXPECT_EQ(w.shows("Filtro - Situação Tributaria Atual:"), "000002");
    w.press("&Fechar");
}

TEST_F(AjustaSt, ARefusedProductIsToldAndTheOthersAreWritten) {
    // The trigger refuses product 101 alone. For the other rows it returns NEW, which a BEFORE
    // trigger must do for the update to take place.
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF NEW.id_erp = 101 THEN RAISE EXCEPTION 'produto bloqueado'; END IF; RETURN NEW; END $$; "
              "CREATE TRIGGER falha BEFORE UPDATE ON dulvan.produto FOR EACH ROW EXECUTE FUNCTION dulvan.falha()");
    Driver d;
    auto w = open(d);
    w.enter("Filtro - Situação Tributaria Atual:", "1");
    w.enter("Nova Situação Tributária:", "4");
    w.press("&Atualizar Produtos");
    answer(d, rt::ui::Yes);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Erro (90)/sisprod");
    EXPECT_NE(d.message().text.find("produto bloqueado"), std::string::npos) << d.message().text;
    // The server's own text comes first and the product's code closes the message, so the user can
    // tell which one was refused.
    EXPECT_TRUE(d.message().text.ends_with("|Produto: 000101")) << d.message().text;
    d.answer(rt::ui::Ok);
    // Rule 1 matches 100, 101, 103 and 104. 101 is refused and 104 has no local record, which
    // leaves 2 in the count.
    EXPECT_EQ(answer(d), "OK!: Fim do processamento!|2 Produtos atualizados!");
    EXPECT_EQ(rows(), "1/100:4/2800100 1/101:1/2800200 1/102:2/2800100 1/103:4/0 1/104:4/2800100 "
                      "2/100:1/2800100 9000/300:1/2800100");
    // The local record of 101 keeps rule 1 as well: a row refused by the database is not changed
    // in the local file either.
    EXPECT_EQ(locals(), "100:4 101:1 102:2 103:4 300:1");
    w.press("&Fechar");
}

// The connection dropped in the second batch: one message with what was
// written and where the run stopped; the first batch stays written.
TEST_F(AjustaSt, AConnectionDroppedMidRunStopsWithTheCount) {
    // One full batch and 20 products more, so the run needs a second batch. The numbers go from
    // 1000 to 1019 + Batch.
    const int n = static_cast<int>(ajustast::Batch) + 20;
    // The lot has a rule of its own, so the filter leaves out the products of SetUp and the counts
    // come from the lot alone.
    db_->exec("INSERT INTO dulvan.st (id_st, id_empresa, codigo, descricao, tp_operacao, ativa) VALUES "
              "(17, 1, 7, 'Lote', 'S', 1)");
    db_->exec("INSERT INTO dulvan.produto (id_produto, id_empresa, id_erp, codigo, cod_st) SELECT 1000 + g, 1, 1000 + g, "
              "lpad((1000 + g)::text, 6, '0'), 7 FROM generate_series(0, " + std::to_string(n - 1) + ") g");
    ASSERT_EQ(produto.open(), 0);
    // One transaction covers all the local records, instead of a commit for each.
    ASSERT_EQ(produto.beginTransaction(), 0);
    for (int g = 0; g < n; ++g) local(1000 + g, 7);
    ASSERT_EQ(produto.commit(), 0);
    produto.close();
    // The sixth product of the second batch. Five updates of that batch have already been made
    // when the connection drops, so the test also shows that they are undone.
    const int stopAt = 1000 + static_cast<int>(ajustast::Batch) + 5;
    // pg_terminate_backend only signals the session; the sleep gives the server a point at which
    // to act on the signal before the update can finish.
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF NEW.id_erp = " + std::to_string(stopAt) + " THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
              "PERFORM pg_sleep(5); END IF; RETURN NEW; END $$; "
              "CREATE TRIGGER falha BEFORE UPDATE ON dulvan.produto FOR EACH ROW EXECUTE FUNCTION dulvan.falha()");
    Driver d;
    auto w = open(d);
    w.enter("Filtro - Situação Tributaria Atual:", "7");
    w.enter("Nova Situação Tributária:", "4");
    w.press("&Atualizar Produtos");
    answer(d, rt::ui::Yes);
    const std::string batch = std::to_string(ajustast::Batch);
    // The product named is the first one of the undone batch, 1000 + Batch, and not the one where
    // the connection dropped. The leading "00" fits the six-digit code as long as that number has
    // four digits.
    EXPECT_EQ(answer(d), "Aviso: Conexão com o banco de dados perdida!|" + batch +
                             " Produtos atualizados.|Processamento interrompido no produto 00" +
                             std::to_string(1000 + ajustast::Batch) + ".");
    EXPECT_FALSE(d.hasMessage());
    // The first batch has the new rule, and all 20 products of the second still have the old one,
    // including the five updated before the drop.
    EXPECT_EQ(one("SELECT count(*) FILTER (WHERE cod_st=4) || '/' || count(*) FILTER (WHERE cod_st=7) FROM "
                  "dulvan.produto WHERE id_erp >= 1000"),
              batch + "/20");
    // With the count above, a highest number of 999 + Batch shows that the written products are
    // the first ones without a gap.
    EXPECT_EQ(one("SELECT max(id_erp) FROM dulvan.produto WHERE cod_st=4"), std::to_string(999 + ajustast::Batch));
    int written = 0;
    produto.open();
    produto.set("KEYID");
    while (produto.next() == 0) written += produto.rec.cod_st == 4;
    produto.close();
    // The local file agrees with the database: its records of the undone batch keep the old rule
    // too.
    EXPECT_EQ(written, static_cast<int>(ajustast::Batch));
    w.press("&Fechar");
}

TEST_F(AjustaSt, OrdersOfTheStatusesInUseOnly) {
    Driver d;
    auto w = open(d);
    w.enter("Filtro - Situação Tributaria Atual:", "1");
    w.enter("Nova Situação Tributária:", "4");
    w.press("Atualizar &Pedidos");
    // Items 1, 4, 5, 7 and 9 have rule id 11 in company 1's "P" orders of status 1 and 7 and "E"
    // orders of status 1 and 51. Items 1 and 9 share an order, hence 5 items but 4 orders.
    EXPECT_EQ(answer(d, rt::ui::Yes), "CONFIRME: Confirma atualizar ST em 5 itens de 4 pedidos/entregas?");
    EXPECT_EQ(answer(d), "OK!: Fim do processamento!");
    // P1 (both rule-11 items), P7, E1 and E51 change; P3, E3, the other rule
    // and the other company stay.
    EXPECT_EQ(items(), "1:14 2:12 3:11 4:14 5:14 6:11 7:14 8:11 9:14");
    // Nothing left to change: told, nothing asked.
    w.press("Atualizar &Pedidos");
    EXPECT_EQ(answer(d), "Aviso: Nenhum pedido a ser atualizado para nova ST!");
    EXPECT_FALSE(d.hasMessage());
    // Refused: "No" asked nothing else.
    w.enter("Filtro - Situação Tributaria Atual:", "2");
    w.press("Atualizar &Pedidos");
    // Only item 2 has rule id 12, and its order is "P" with status 1, so one item of one order is
    // offered.
    EXPECT_EQ(answer(d, rt::ui::No), "CONFIRME: Confirma atualizar ST em 1 itens de 1 pedidos/entregas?");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(items(), "1:14 2:12 3:11 4:14 5:14 6:11 7:14 8:11 9:14");
    w.press("&Fechar");
}

// The button checks the current rule first, then the new rule, then the product filters. Each step
// here corrects the previous cause, so that the next check is the one that answers.
TEST_F(AjustaSt, OrdersRefusedBeforeAnythingIsRead) {
    Driver d;
    auto w = open(d);
    // No current rule.
    w.press("Atualizar &Pedidos");
    EXPECT_EQ(answer(d), "Aviso: Código ST atual inválido!");
    w.enter("Filtro - Situação Tributaria Atual:", "1");
    // An inactive new rule (accepted for products) and none at all.
    w.enter("Nova Situação Tributária:", "3");
    // The field accepts the inactive rule and shows it; the refusal comes only when the orders
    // button is pressed.
    EXPECT_EQ(w.shows("Nova Situação Tributária:"), "000003");
    w.press("Atualizar &Pedidos");
    EXPECT_EQ(answer(d), "Aviso: Nova ST inválida ou inativa!");
    w.enter("Nova Situação Tributária:", "4");
    // An NCM or CEST filter.
    for (auto [field, value] : {std::pair{"Filtro - NCM:", "39233000"}, std::pair{"Filtro - CEST:", "2800100"}}) {
        w.enter(field, value);
        // Makes sure the filter was really taken; an emptied field would leave nothing for the
        // button to refuse.
        ASSERT_NE(w.shows(field), "");
        w.press("Atualizar &Pedidos");
        EXPECT_EQ(answer(d), "Aviso: Filtro CEST/NCM não são válidos para atualizar pedidos!");
        // The focus goes to the NCM field in both rounds, even when the CEST is the one filled in.
        EXPECT_EQ(w.focused(), "Filtro - NCM:");
        EXPECT_FALSE(d.hasMessage());
        // Emptied again so that the next round has only its own filter set.
        w.enter(field, "");
    }
    EXPECT_EQ(items(), "1:11 2:12 3:11 4:11 5:11 6:11 7:11 8:11 9:11");
    w.press("&Fechar");
}

TEST_F(AjustaSt, AFailedOrderUpdateShowsTheErrorAndNoEnd) {
    // Raises an error on the first item updated, whichever it is, so no item can change.
    db_->exec("CREATE OR REPLACE FUNCTION tov.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "RAISE EXCEPTION 'itens bloqueados'; END $$; "
              "CREATE TRIGGER falha BEFORE UPDATE ON tov.peditens FOR EACH ROW EXECUTE FUNCTION tov.falha()");
    Driver d;
    auto w = open(d);
    w.enter("Filtro - Situação Tributaria Atual:", "1");
    w.enter("Nova Situação Tributária:", "4");
    w.press("Atualizar &Pedidos");
    answer(d, rt::ui::Yes);
    ASSERT_TRUE(d.hasMessage());
    // Only the start of the caption is compared, which leaves the code in the brackets open.
    EXPECT_TRUE(d.message().caption.starts_with("Erro SQL (")) << d.message().caption;
    EXPECT_NE(d.message().text.find("itens bloqueados"), std::string::npos);
    d.answer(rt::ui::Ok);
    // After the error there must be no closing message, since that would report a finished run.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(items(), "1:11 2:12 3:11 4:11 5:11 6:11 7:11 8:11 9:11");
    w.press("&Fechar");
}

}  // namespace
