// Unit conversion factors through the headless driver: the generated
// barcode, the unit of the product refused, entry documents guarding a
// change and a delete, duplicate units, rights and the audit rows.
#include "registers/fiscal/fatconversao.h"
#include "tests/registers/fiscal.h"

using namespace registers;
using rt::ui::headless::Driver;

namespace {

// Compared letter for letter with the box on the screen, so the spelling here has to follow the
// program's.
constexpr const char* ChangeQuestion =
    "Fator de conversão já referênciado em documentos fiscais! Deseja alterar mesmo assim?";

// openForm() loads the product and, for an existing factor, its row, then runs the form on the
// Driver. The tests answer the boxes it raises and check the outcome with factors() and the audit
// log. The products and entry documents they rely on come from the base fixture.
class Fatconversao : public fiscaltest::Fixture {
protected:
    void SetUp() override {
        fiscaltest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // The trigger is made by the retried delete test, which drops it only halfway through. If
        // that test stops early, the trigger would make deletes fail in the tests after it.
        db_->exec("DROP TRIGGER IF EXISTS falha ON dulvan.fatconversao");
        // The list and the form have separate sets of rights, so both are given here; a test
        // narrows them as it needs.
        loginWith("BrowseFatConversao", 1 | 2 | 4 | 8 | 16);
        setRights("UpdateFatconversao", 1 | 2 | 4 | 8 | 16);
    }
    // The form on product `productId`'s factor of `unit` ("" for a new one).
    static void openForm(Driver& d, rt::Long productId, const std::string& unit, rt::Long action,
                         rt::Long* response = nullptr) {
        d.start(
            [productId, unit, action, response] {
                // The product is loaded before the form opens, because a new factor belongs to the
                // current product and is compared with its unit.
                product(productId);
                fatconversao.open();
                fatconversao.clear();
                if (!unit.empty()) {
                    // Unit and product together pick the row: the same unit may have a factor on
                    // other products.
                    fatconversao.rec.unid_conv = unit;
                    fatconversao.rec.id_produto = productId;
                    fatconversao.watch();
                    fatconversao.get("KEYUNID_CONV");
                }
                GlobalRequest = action;
                UpdateFatconversao();
                // Written only when the form has returned, so a test that finds the answer here
                // also knows that the window is closed.
                if (response) *response = GlobalResponse;
                fatconversao.close();
            },
            "UpdateFatconversao");
    }
    // Gives a product's factors in unit order, such as "CX=12.00/NULL PC=1.00/NULL". The cast
    // fixes two decimals, and a missing barcode is spelled out because || with a NULL would drop
    // the factor from the list. A product without factors gives an empty string.
    static std::string factors(rt::Long productId) {
        return one("SELECT coalesce(string_agg(rtrim(unid_conv) || '=' || fator::numeric(9,2) || '/' || "
                   "coalesce(cod_barra, 'NULL'), ' ' ORDER BY unid_conv), '') FROM dulvan.fatconversao "
                   "WHERE id_produto=" + std::to_string(productId));
    }
};

TEST_F(Fatconversao, GeneratedBarcodeIsTheUnitsNumberBeforeTheProducts) {
    struct Case {
        rt::Long product;
        std::string typed, shows;
    };
    // Product 10 already has CX and PC, so a new factor is its third and puts a 3 before
    // 7891234567895. The digit has one place, so a tenth factor gets no barcode. Product 13 can
    // appear twice because the cases are cancelled: its factor is the first both times.
    const Case cases[] = {
        {13, "", "17891111111113"},   // the first factor: 1 and the 13 digits
        {10, "", "37891234567895"},   // the third
        {12, "", ""},                 // a tenth: above 9
        {11, "", ""},                 // a product without barcode
        {13, "555", "555"},           // a barcode already there stays
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.product);
        Driver d;
        openForm(d, c.product, "", InsertRecord);
        auto w = d.window("Novo");
        EXPECT_TRUE(w.enabled("&Gera Cód Barras"));
        // Typed before the button is pressed, to show that generating does not overwrite it.
        if (!c.typed.empty()) w.enter("Código de Barra:", c.typed);
        w.press("&Gera Cód Barras");
        EXPECT_EQ(w.shows("Código de Barra:"), c.shows);
        EXPECT_TRUE(w.visible("Arredondar Conversão"));
        w.press("&Cancela");
        // Leaving the new factor raises a question; Yes lets the window go, so nothing is stored
        // for the cases that follow.
        answer(d, rt::ui::Yes);
    }
    // A factor whose unit is set has its barcode already.
    Driver d;
    openForm(d, 10, "CX", ChangeRecord);
    EXPECT_FALSE(d.window("Editar").enabled("&Gera Cód Barras"));
    d.window("Editar").press("&Cancela");
}

// One form is carried through several refusals: no unit, the product's own unit, a factor too
// large, a unit already used. It must stay open after each of them, and only the last Ok saves.
TEST_F(Fatconversao, NewFactorsRefuseTheProductsUnitAndDuplicates) {
    Driver d;
    rt::Long response = 0;
    openForm(d, 10, "", InsertRecord, &response);
    auto w = d.window("Novo");
    // The form shows the product's code, 100, which is not its id, 10. Entry items refer to the
    // product by this code.
    EXPECT_EQ(w.shows("Código:"), "100");
    EXPECT_EQ(w.shows("Descrição:"), "Caneta");
    // No unit: Ok goes to the unit list.
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(w.focused(), "Unidade a ser Convertida:");
    // The product's unit is UN. The lower-case entry shows that the comparison ignores case, and
    // both refusals put the focus back on the unit list.
    for (const char* same : {"UN - Unidade", "un - Unidade minúscula"}) {
        w.choose("Unidade a ser Convertida:", same);
        w.press("&Ok");
        EXPECT_EQ(answer(d, rt::ui::Ok), "Unidade de conversão igual a do produto!") << same;
        EXPECT_EQ(w.focused(), "Unidade a ser Convertida:");
    }
    // A factor beyond 15 digits is refused with the reason, never sent.
    w.enter("Fator de Conversão:", "12345678901,123456");
    // The 11 digits before the comma and 6 after it make 17. The box comes from leaving the field,
    // as Ok has not been pressed yet.
    EXPECT_EQ(answer(d, rt::ui::Ok), "O valor é grande demais para este campo.");
    EXPECT_EQ(w.focused(), "Fator de Conversão:");
    // CX is already a factor of product 10, so this unit passes the check against the product's
    // unit and fails on the key.
    w.choose("Unidade a ser Convertida:", "CX - Caixa");
    w.enter("Fator de Conversão:", "6");
    w.press("&Ok");
    EXPECT_EQ(answer(d, rt::ui::Ok),
              "Impossivel gravar registro, chave duplicada ao gravar: Unidade Conversão + Produto + Empresa");
    EXPECT_TRUE(d.hasWindow("Novo"));
    // Only the unit is changed. The 6 typed before the refusal is still in the form and is what
    // gets saved.
    w.choose("Unidade a ser Convertida:", "DZ - Dúzia");
    w.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    // The answer is there, so the form has closed after this one insert.
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(factors(10), "CX=12.00/NULL DZ=6.00/NULL PC=1.00/NULL");
    // The log keeps the row's id as text, hence the cast. The 1 that ends the expected row is the
    // company.
    EXPECT_EQ(one("SELECT operacao || ' ' || tabela || ' ' || descricao || ' ' || id_empresa FROM dulvan.log "
                  "WHERE id = (SELECT id_fatconversao FROM dulvan.fatconversao WHERE unid_conv='DZ')::text"),
              "INC fatconversao Und: DZ     Fator: 6 1");
}

TEST_F(Fatconversao, EntryDocumentsGuardChangesAndDeletesOfTheirUnit) {
    Driver d;
    rt::Long response = 0;
    // Nothing altered: no question, an "ALT" row all the same.
    openForm(d, 10, "CX", ChangeRecord, &response);
    d.window("Editar").press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT operacao || ' ' || descricao FROM dulvan.log"), "ALT Und: CX     Fator: 12");

    // CX is on an entry item of company 1: the change asks, No saves nothing.
    openForm(d, 10, "CX", ChangeRecord, &response);
    auto w = d.window("Editar");
    w.enter("Fator de Conversão:", "10");
    w.press("&Ok");
    // With No the form stays open, the table keeps 12, and the 10 is still in the field.
    EXPECT_EQ(answer(d, rt::ui::No), ChangeQuestion);
    EXPECT_TRUE(d.hasWindow("Editar"));
    EXPECT_EQ(factors(10), "CX=12.00/NULL PC=1.00/NULL");
    // Nothing is typed again: the same pending change must raise the question a second time, since
    // No is not remembered.
    w.press("&Ok");
    EXPECT_EQ(answer(d, rt::ui::Yes), ChangeQuestion);
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(factors(10), "CX=10.00/NULL PC=1.00/NULL");

    // Its delete is refused; PC, used only by company 2's entries, goes.
    openForm(d, 10, "CX", DeleteRecord, &response);
    // The delete first asks for confirmation and looks for entry documents after that, so two
    // boxes come in this order. The refusal names the document's number, 5501.
    EXPECT_EQ(answer(d, rt::ui::Ok), "Você deseja excluir o registro marcado.  Pressione Ok para confirmar.");
    EXPECT_EQ(answer(d, rt::ui::Ok), "Fator de conversão referênciado no docto de entrada 5501, exclusão não permitida!");
    EXPECT_EQ(response, RequestCancelled);
    openForm(d, 10, "PC", DeleteRecord, &response);
    // Only the confirmation comes for PC, because the entries that use it belong to another
    // company.
    answer(d, rt::ui::Ok);
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(factors(10), "CX=10.00/NULL");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='EXC' AND descricao='Und: PC     Fator: 1'"), "1");

    // A unit with a quote reaches the query as a literal: it finds nothing.
    auto q = fatconversao_rules::entryDocumentQuery("C'X", 1, 10, 1);
    // The expected text is built with TXTSQL too, so what is pinned is that the unit passes
    // through it, not the form of quoting it yields.
    EXPECT_NE(q.find("a.und=" + TXTSQL("C'X") + " and"), std::string::npos) << q;
}

// A delete that failed and is tried again checks the entry documents again:
// one written meanwhile stops it.
TEST_F(Fatconversao, ARetriedDeleteChecksTheEntryDocumentsAgain) {
    // Raising an exception before the delete makes the database refuse it for as long as the
    // trigger exists.
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "RAISE EXCEPTION 'exclusao bloqueada'; END $$; "
              "CREATE TRIGGER falha BEFORE DELETE ON dulvan.fatconversao FOR EACH ROW EXECUTE FUNCTION dulvan.falha()");
    Driver d;
    rt::Long response = 0;
    openForm(d, 10, "PC", DeleteRecord, &response);
    answer(d, rt::ui::Ok);
    // Collects the boxes that only report something, until one offers Yes: that is the question
    // whether to try again. The texts are kept so that a failure below can print them.
    std::vector<std::string> shown;
    while (d.hasMessage() && !(d.message().buttons & rt::ui::Yes)) shown.push_back(answer(d, rt::ui::Ok));
    ASSERT_TRUE(d.hasMessage()) << ::testing::PrintToString(shown);
    // Done while the question is still open. The trigger goes, so the delete itself would now
    // work, and an entry of company 1 appears with unit PC and code 100, which is product 10.
    db_->exec("DROP TRIGGER falha ON dulvan.fatconversao; "
              "INSERT INTO dulvan.entradas (id_entrada, numero, id_empresa) VALUES (3, 8803, 1); "
              "INSERT INTO dulvan.entradet (id_entrada, produ, und) VALUES (3, 100, 'PC')");
    d.answer(rt::ui::Yes);
    EXPECT_EQ(answer(d, rt::ui::Ok), "Fator de conversão referênciado no docto de entrada 8803, exclusão não permitida!");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(response, RequestCancelled);
    // PC is still there. With the trigger gone, only the repeated check of the documents can have
    // stopped the delete.
    EXPECT_EQ(factors(10), "CX=12.00/NULL PC=1.00/NULL");
}

TEST_F(Fatconversao, ListShowsTheProductsFactorsWithItsRights) {
    setRights("BrowseFatConversao", 1 | 2 | 4 | 8);   // no delete
    setRights("UpdateFatconversao", 1 | 2);           // the factor only
    Driver d;
    rt::Long response = 0;
    // The product is loaded in the lambda given to startWith, as the list shows the factors of the
    // current product.
    regtest::startWith(d, BrowseFatConversao, 0, [] { product(10); }, {}, &response);
    auto w = d.window("Fator Conversão");
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"CX", "PC"}));
    // This column is the product's own unit, so it is the same on both rows.
    EXPECT_EQ(regtest::columnOf(w, "list", 2), (std::vector<std::string>{"UN", "UN"}));
    EXPECT_FALSE(w.enabled("E&xcluir"));
    w.focus("list");
    w.typeHere("p");
    // Typing a letter in the list moves the bar to the first unit that starts with it: PC, on row
    // 1 counted from 0.
    EXPECT_EQ(w.highlighted("list"), 1);
    w.rightClick("list");
    EXPECT_EQ(d.popup(), "Con&sulta");
    d.choosePopup("Con&sulta");
    auto f = d.window("Consultar");
    EXPECT_FALSE(f.visible("&Ok"));
    f.press("&Cancela");
    w.press("&Editar");
    f = d.window("Editar");
    // The form's rights are reduced to bits 1 and 2, which open the factor field but neither the
    // barcode nor the rounding box.
    EXPECT_TRUE(f.enabled("Fator de Conversão:"));
    EXPECT_FALSE(f.enabled("Código de Barra:"));
    EXPECT_FALSE(f.enabled("Arredondar Conversão"));
    f.press("&Cancela");
    w.press("&Fechar");
    EXPECT_EQ(response, RequestCancelled);
}

}  // namespace
