// The product form: its rules without a window (EAN-13, barcodes, instalment
// prices, replacement cost, weights), and the form with its lists and the
// entry forms of replacement costs, weights and supplier codes.
#include <filesystem>
#include <thread>
#include <tuple>

#include "data/globals.h"
#include "registers/common/frame.h"
#include "registers/products/cstpadrao.h"
#include "registers/products/grupos.h"
#include "registers/products/pesomed.h"
#include "registers/products/produto.h"
#include "registers/products/produto_regras.h"
#include "registers/products/prox.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "runtime/ini/ini.h"
#include "tests/registers/product_form.h"

using rt::ui::headless::Driver;
using namespace registers;

namespace {

// normaliseBarcode rewrites the string it is given and returns what it did with it, so each case
// checks the outcome and the text left behind. A refused code keeps what was typed, such as 12A45,
// which lets the form show it again for correction.
TEST(ProductRules, BarcodesAreMadeWholeOrRefused) {
    using products::Barcode;
    // The digit weighs the twelve figures 1, 3, 1, 3 and so on from the left and fills the sum up
    // to the next ten. Here 7 + 24 + 9 + 3 + 3 = 46, so the digit is 4. The second code sums to
    // 60, already a ten, and must give 0 rather than 10.
    EXPECT_EQ(products::DigitoEAN13("789100000001"), 4);
    EXPECT_EQ(products::DigitoEAN13("000001234567"), 0);
    // Length decides the treatment. Thirteen digits have their last one checked, fewer digits are
    // padded with zeros to twelve and then given a check digit, and fourteen characters pass as
    // they are, even letters. So 1234567 becomes 000001234567 and then 0000012345670, while a code
    // made of zeros is emptied instead of completed.
    struct Case {
        const char* typed;
        Barcode outcome;
        const char* stored;
    } cases[] = {
        {"7891000000014", Barcode::Kept, "7891000000014"},
        {"7891000000015", Barcode::WrongDigit, "7891000000015"},
        {"789100000001", Barcode::Completed, "7891000000014"},
        {"1234567", Barcode::Completed, "0000012345670"},
        {"12345678901234", Barcode::Kept, "12345678901234"},
        {"ABCDEFGHIJKLMN", Barcode::Kept, "ABCDEFGHIJKLMN"},
        {"0000", Barcode::Cleared, ""},
        {"12A45", Barcode::NotDigits, "12A45"},
        {"789100000001X", Barcode::NotDigits, "789100000001X"},
        {"", Barcode::Kept, ""},
    };
    // The code is copied into a string of its own because the call changes its argument; c.typed
    // stays intact for the failure message.
    for (auto& c : cases) {
        std::string code = c.typed;
        EXPECT_EQ(products::normaliseBarcode(code), c.outcome) << c.typed;
        EXPECT_EQ(code, c.stored) << c.typed;
    }
}

// The expected prices agree with simple interest averaged over the instalments. Price 300 in 3 at
// 1 % gives 100 each, due after one to three periods, two on average: 100 x 1.02 = 102.00. With n
// = 30 at 2 % the average is 15.5 periods: 100 / 30 x 1.31 = 4.37. In 1+2 the first instalment
// falls at once, so the average is one period: 33.33 x 1.02 = 34.00.
TEST(ProductRules, InstalmentPricesOfTheTerms) {
    struct Case {
        const char* term;
        const char* rate;
        const char* price;
        const char* expected;   // "" none
    } cases[] = {
        {"30", "2", "100", "4.37"},     // read by its first two characters: n = 30
        {"30/60/90", "2", "100", "4.37"},
        {"3", "1", "300", "102.00"},
        {"1+2", "2", "100", "34.00"},   // three instalments, 30 + 60 days
        {"+x", "2", "100", "100.00"},   // one instalment at once
        {"ab", "2", "100", ""},
        {"", "2", "100", ""},
    };
    for (auto& c : cases) {
        rt::Dec<5, 2> rate;
        rate.setFromText(c.rate);
        rt::Dec<13, 4> price;
        price.setFromText(c.price);
        // The result is optional: a term that gives no number of instalments yields no value,
        // which is not the same as a price of zero. The comparison turns the absent value into an
        // empty string.
        auto v = products::instalmentPrice(c.term, rate, price);
        EXPECT_EQ(v ? v->str() : std::string(), c.expected) << c.term;
    }
}

TEST(ProductRules, ReplacementCostAddsTheTaxesNotCredited) {
    struct Case {
        bool creditOnPurchase, creditIpi;
        const char* icms;
        const char* value;
    } cases[] = {
        {true, false, "18.0000", "137.250000"},
        {false, false, "0.0000", "119.250000"},
        {false, true, "0.0000", "109.250000"},
    };
    for (auto& c : cases) {
        CstpadraoRecord r;
        r.custo_forn_prod.setFromText("100");
        r.taxa_icms.setFromText("18");
        r.taxa_ipi.setFromText("10");
        r.taxa_pis_cofins.setFromText("9.25");
        products::recomputeCost(r, c.creditOnPurchase, c.creditIpi);
        EXPECT_EQ(r.valor_icms.str(), c.icms);
        EXPECT_EQ(r.valor_pis_cofins.str(), "9.2500");
        EXPECT_EQ(r.valor.str(), c.value);
    }
    // A value typed with no rate stays and is added; a rate replaces it.
    CstpadraoRecord r;
    r.custo_forn_prod.setFromText("100");
    r.valor_outros.setFromText("5");
    // No tax rate is set on this record, so the total is the cost of 100 plus the typed 5.
    products::recomputeCost(r, true, false);
    EXPECT_EQ(r.valor.str(), "105.000000");
    // The rate now takes over the field that held 5: 2 % of 100 with a minus sign stores -2.0000,
    // and the total falls to 98. Had the typed amount survived beside the rate, the total would
    // have been higher.
    r.taxa_outros.setFromText("-2");   // rates may be negative
    products::recomputeCost(r, true, false);
    EXPECT_EQ(r.valor_outros.str(), "-2.0000");
    EXPECT_EQ(r.valor.str(), "98.000000");
}

// measure reports through its two flags which values it worked out, and the form can lock those
// fields on the strength of them. A false flag means the value in the record was left alone.
TEST(ProductRules, WeightsVolumeGrossAndLimits) {
    PesomedRecord r;
    r.larg_cm.setFromText("40");
    r.alt_cm.setFromText("30");
    r.prof_cm.setFromText("50");
    r.peso_liq.setFromText("1.25");
    r.peso_emb.setFromText("0.05");
    // Centimetres become cubic metres: 40 x 30 x 50 = 60000 cubic centimetres, or 0.06000. The
    // gross weight is net plus packaging, 1.25 + 0.05 = 1.300.
    auto c = products::measure(r);
    EXPECT_TRUE(c.volume && c.gross);
    EXPECT_EQ(r.tam_m3.str(), "0.06000");
    EXPECT_EQ(r.peso_bruto.str(), "1.300");
    // No depth: the volume is typed (and kept); no packaging: so is the gross weight.
    r.prof_cm.setFromText("0");
    r.peso_emb.setFromText("0");
    r.peso_bruto.setFromText("9");
    // The net weight is still 1.25 here, so a sum made in spite of the zero packaging would have
    // replaced the typed 9. In the same way a product taken with depth 0 would have wiped out the
    // earlier volume of 0.06000.
    c = products::measure(r);
    EXPECT_FALSE(c.volume || c.gross);
    EXPECT_EQ(r.tam_m3.str(), "0.06000");
    EXPECT_EQ(r.peso_bruto.str(), "9.000");

    ProdutoFields p;
    p.peso_medio.setFromText("2");
    p.perc_peso_min.setFromText("5");
    p.perc_peso_max.setFromText("10");
    // Each limit is a percentage away from the mean weight: 2 less 5 % is 1.900, and 2 plus 10 %
    // is 2.200.
    products::weightLimits(p);
    EXPECT_EQ(p.peso_min.str(), "1.900");
    EXPECT_EQ(p.peso_max.str(), "2.200");
    ProdutoFields q;
    q.peso_medio.setFromText("2");
    q.peso_min.setFromText("1.5");
    products::weightLimits(q);   // percentages 0: the limits as they were
    EXPECT_EQ(q.peso_min.str(), "1.500");
    EXPECT_EQ(q.peso_max.str(), "0.000");
}

class ProductForm : public productform::Fixture {};

}  // namespace

// Starts the product form with produto opened and placed on the row for it, and closes the table
// once the form has returned. With id 0 the buffer stays cleared, as an insert needs. The lambdas
// hold id and the after pointer by value because they run later than this call's own variables may
// last; what the pointers aim at must outlive the form. C++ wants a member defined in a namespace
// enclosing its class, hence the break in the anonymous one.
void productform::Fixture::startProduct(Driver& d, rt::Long request, rt::Long id, rt::Long* response, rt::Long* after) {
    regtest::startWith(
        d, [] { UpdatePRODUTO(); }, request,
        [id] {
            produto.open();
            produto.clear();
            if (id != 0) {
                produto.rec.id = id;
                produto.watch();   // as the list reads the row it passes
                produto.get("KEYID");
            }
        },
        [after] {
            // The id is read before the table is closed, so the test learns which record the form
            // left in the buffer for its caller.
            if (after) *after = produto.rec.id;
            produto.close();
        },
        response);
}

namespace {

// The form is opened and cancelled without a save. Values read from the screen carry a decimal
// comma, as in 2,000, while the str() of a record field uses a point; expectations elsewhere in
// these tests follow the same split.
TEST_F(ProductForm, ChangeShowsTheProductWithItsListsAndLatestWeights) {
    Driver d;
    rt::Long response = 0;
    startProduct(d, ChangeRecord, 42, &response);
    auto w = d.window("Edita Produto");
    EXPECT_EQ(w.shows("Id:"), "42");
    EXPECT_FALSE(w.enabled("Id:"));
    EXPECT_EQ(w.shows("S.Tributária:"), "000001");
    // The latest weights entry (of 1 March) gives the weights and locks them.
    EXPECT_FALSE(w.enabled("Peso Bruto:"));
    EXPECT_EQ(w.shows("Peso Bruto:"), "2,000");
    EXPECT_EQ(w.shows("Peso Líq.:"), "1,800");
    EXPECT_FALSE(w.enabled("Tamanho em M3:"));
    EXPECT_EQ(w.rows("tip:Custos de reposição").size(), 1u);     // company 1's only
    EXPECT_EQ(w.rows("tip:Pesos e medidas").size(), 2u);
    EXPECT_TRUE(w.enabled("&Fator Conversão"));
    // Category 2 hides the suppliers' tab.
    w.choose("Categoria:", "Produto Acabado");
    w.close();
    EXPECT_EQ(response, RequestCancelled);
}

}  // namespace

namespace {

// An entry form of the product's lists on a thread of its own, with product
// `id` in produto and the entry's table open and cleared (as an inner list
// calls it for a new row).
void startEntry(Driver& d, rt::db::Table& t, void (*form)(), rt::Long request, rt::Long id,
                std::function<void()> before = {}, rt::Long* response = nullptr) {
    // The preparation opens both tables, reads the product and clears the entry's buffer, and runs
    // the caller's before last, so that values it plants are still there when the form starts. The
    // table is captured by reference and must outlive the form.
    regtest::startWith(
        d, form, request,
        [&t, id, before] {
            produto.open();
            produto.clear();
            produto.rec.id = id;
            produto.get("KEYID");
            t.open();
            t.clear();
            if (before) before();
        },
        [&t] {
            t.close();
            produto.close();
        },
        response);
}

TEST_F(ProductForm, ReplacementCostEntryComputesAndAuditsByProductAndDate) {
    // This row sends company 1's replacement costs to company 3. The saved entry is therefore
    // looked up under id_empresa 3 further down, although the form works for company 1.
    db_->exec("INSERT INTO dulvan.tabcomp (id_empresa, nome_tabcomp, id_empresa_tabcomp) VALUES (1, 'cstpadrao', 3)");
    Driver d;
    rt::Long response = 0;
    // The caller's buffer holds another entry's values: none of them is written.
    startEntry(d, cstpadrao, Updcstpadrao, InsertRecord, 42, [] {
        cstpadrao.rec.id_vendedor = 77;
        cstpadrao.rec.valor_frete.setFromText("3");
    }, &response);
    auto w = d.window("Novo");
    EXPECT_EQ(w.shows("Produto:"), "000042");
    w.enter("Custo Fornecedor/Produção:", "100");
    w.enter("% ICMS:", "18");
    w.enter("% IPI:", "10");
    w.enter("% PIS/COFINS:", "9,25");
    // An amount that has a rate is computed and so locked; one without a rate stays open for
    // typing, which is why the 5 can be entered next.
    EXPECT_FALSE(w.enabled("Valor ICMS:"));
    EXPECT_TRUE(w.enabled("Valor Outros:"));
    w.enter("Valor Outros:", "5");
    // The total is 100 + 18 ICMS + 9.25 PIS/COFINS + 5 others = 132.25. The 10 of IPI is credited
    // and left out; with it the total would be 142.25.
    EXPECT_EQ(w.shows("Custo Reposição:"), "132,250000");   // IPI credited
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(response, RequestCompleted);
    // The audit entry identifies the cost by product and date, so the test builds the same day
    // text that the form is expected to write after the number 42.
    const std::string today = rt::format(std::to_string(rt::today()), "d06b");
    // The coalesce calls let an unset salesman or freight count as 0, so the comparison accepts
    // either a null or a zero but not the planted 77 and 3.
    EXPECT_EQ(one("SELECT id_empresa || '/' || id_produto || '/' || valor || '/' || coalesce(id_vendedor, 0) || '/' || "
                  "coalesce(valor_frete, 0) FROM dulvan.cstpadrao WHERE id_empresa=3"),
              "3/42/132.250000/0/0.0000");
    EXPECT_EQ(one("SELECT operacao || '|' || rtrim(id) || '|' || rtrim(descricao) FROM dulvan.log WHERE tabela='cstpadrao'"),
              "INC|42 - " + today + "|132.250000");

    // An empty date is refused with a message; the form stays.
    startEntry(d, cstpadrao, Updcstpadrao, InsertRecord, 42);
    auto w2 = d.window("Novo");
    w2.enter("Data:", "");
    w2.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Informe a data do custo.");
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(w2.open());
    EXPECT_EQ(w2.focused(), "Data:");
    w2.close();
}

TEST_F(ProductForm, WeightsEntryOutsideTheProductFormUpdatesTheProduct) {
    // Product 42: mean weight limits by 5 % and 10 %.
    ASSERT_TRUE(readLocal(42));
    produto.rec.perc_peso_min.setFromText("5");
    produto.rec.perc_peso_max.setFromText("10");
    ASSERT_EQ(produto.put(), 0);
    produto.close();
    Driver d;
    rt::Long response = 0;
    // Product 0 stands for a call from outside the product form: no product is given, so the user
    // has to enter one in the entry itself.
    startEntry(d, pesomed, UpdPesoMed, InsertRecord, 0, {}, &response);
    auto w = d.window("Novo");
    // chosenProduct is what the product list answers when an unknown code opens it. With 0 nothing
    // is chosen and the focus stays on the field; with 42 the same typed 999 is replaced by
    // 000042.
    chosenProduct = 0;
    w.enter("Produto:", "999");   // not a product: the list, cancelled
    EXPECT_EQ(w.focused(), "Produto:");
    chosenProduct = 42;
    w.enter("Produto:", "999");
    EXPECT_EQ(w.shows("Produto:"), "000042");
    // The latest entry's measures are the new one's.
    EXPECT_EQ(w.shows("Peso Bruto (kg):"), "2,000");
    w.enter("Data:", "01/03/2026");   // the latest entry's date
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Produto já cadastrado com esta data!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Data:");
    w.enter("Data:", "01/04/2026");
    // Once the three dimensions are in, the volume is computed as 0.06 and its field locks.
    // Packaging of 0 works the other way round: the gross weight can no longer be derived, so its
    // field opens and the 2 is typed.
    w.enter("Largura (cm):", "40");
    w.enter("Altura (cm):", "30");
    w.enter("Profundidade (cm):", "50");
    EXPECT_EQ(w.shows("Tamanho (m3):"), "0,06000");
    EXPECT_FALSE(w.enabled("Tamanho (m3):"));
    w.enter("Peso da Embalagem (kg):", "0");
    EXPECT_TRUE(w.enabled("Peso Bruto (kg):"));
    w.enter("Peso Bruto (kg):", "2");
    w.press("&Ok");
    EXPECT_TRUE(w.open()) << "stays open for the next entry";
    // The product had two entries, and the refused date added none, so one successful save makes
    // three.
    EXPECT_EQ(one("SELECT count(*) FROM tov.pesomed WHERE id_produto=42"), "3");
    EXPECT_EQ(one("SELECT operacao || '|' || rtrim(descricao) FROM dulvan.log WHERE tabela='pesomed'"), "INC|01/04/2026");
    // Saving the weights also rewrites the product: the mean becomes 2.000, the limits follow from
    // the 5 and 10 % stored at the start, as 1.900 and 2.200, and the computed volume goes to the
    // local record and to the database row alike.
    ASSERT_TRUE(readLocal(42));
    EXPECT_EQ(produto.rec.peso_medio.str(), "2.000");
    EXPECT_EQ(produto.rec.peso_min.str(), "1.900");
    EXPECT_EQ(produto.rec.peso_max.str(), "2.200");
    EXPECT_EQ(produto.rec.tam_m3_frete.str(), "0.06000");
    produto.close();
    EXPECT_EQ(one("SELECT vol_m3 FROM dulvan.produto WHERE id_empresa=1 AND id_erp=42"), "0.06000");
    w.close();
    // The form was left by closing it, yet it reports completion, because an entry had been saved
    // while it was open.
    EXPECT_EQ(response, RequestCompleted);
}

// Two stations: a weights date another station stored meanwhile, and a product
// another station changed while it was open here. Each time a message, the form
// open with what was typed or shown, nothing stored twice.
TEST_F(ProductForm, TwoStationsOnOneWeightsDateOrOneProduct) {
    Driver d;
    startEntry(d, pesomed, UpdPesoMed, InsertRecord, 0);
    auto w = d.window("Novo");
    chosenProduct = 42;
    w.enter("Produto:", "42");
    w.enter("Data:", "01/05/2026");
    w.enter("Peso da Embalagem (kg):", "0");
    w.enter("Peso Bruto (kg):", "3");
    // The row goes in after the date has been typed here, so whatever was checked on leaving that
    // field can't have seen it. The conflict has to be caught when &Ok is pressed.
    db_->exec("INSERT INTO tov.pesomed (id_produto, data, larg_cm, alt_cm, prof_cm, tam_m3, peso_emb, peso_liq, peso_bruto) VALUES (42, '2026-05-01', 0, 0, 0, 0, 0, 0, 9)");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    // Two wordings are accepted because the clash may be caught by the form's own look-up of the
    // date or by the unique key when the row is written. The outcome checked below is the same for
    // both.
    const std::string said = d.message().text;
    EXPECT_TRUE(said.find("Produto + Data") != std::string::npos ||
                said == "Produto já cadastrado com esta data!") << said;
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.shows("Peso Bruto (kg):"), "3,000");
    // One row with 9.000 shows that the other station's weight was neither doubled nor overwritten
    // by the 3 typed here.
    EXPECT_EQ(one("SELECT count(*) || '/' || max(peso_bruto) FROM tov.pesomed WHERE id_produto=42 AND data='2026-05-01'"),
              "1/9.000");
    w.close();
    ASSERT_TRUE(d.hasMessage());   // what was typed is not thrown away unasked
    EXPECT_EQ(d.message().caption, "Cancelar Alteração");
    d.answer(rt::ui::Yes);
    EXPECT_FALSE(w.open());

    rt::Long response = 0;
    startProduct(d, ChangeRecord, 42, &response);
    auto f = d.window("Edita Produto");
    // The other station's work runs on a thread of its own, apart from the test's use of produto,
    // and the join makes sure its change is stored before &OK is pressed. A failed ASSERT inside
    // the lambda leaves the lambda alone, not the whole test.
    std::thread([] {   // the other station
        ASSERT_EQ(produto.open(), 0);
        produto.rec.id = 42;
        ASSERT_EQ(produto.get("KEYID"), 0);
        produto.rec.refer = "OUTRA";
        ASSERT_EQ(produto.put(), 0);
        produto.close();
    }).join();
    f.enter("Descrição:", "QUARENTA E DOIS AQUI");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Registro não pode ser gravado");
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(f.open());
    // The refused save must leave no half-written row: the other station's reference is there, and
    // the name still has its old text.
    ASSERT_TRUE(readLocal(42));
    EXPECT_EQ(std::string(produto.rec.refer.clipped()), "OUTRA");   // the other station's change kept
    EXPECT_EQ(std::string(produto.rec.nome.clipped()), "QUARENTA E DOIS");
    produto.close();
    f.enter("Descrição:", "QUARENTA E DOIS AQUI");   // redone over the stored row
    // After the refusal the form works from the row as now stored, so the second save goes
    // through. OUTRA has to survive it; a form still holding its first reading would put the old
    // reference back.
    f.press("&OK");
    EXPECT_FALSE(d.hasMessage()) << d.message().caption << ": " << d.message().text;
    EXPECT_FALSE(f.open());
    EXPECT_EQ(response, RequestCompleted);
    ASSERT_TRUE(readLocal(42));
    EXPECT_EQ(std::string(produto.rec.refer.clipped()), "OUTRA");
    EXPECT_EQ(std::string(produto.rec.descr_det.clipped()), "QUARENTA E DOIS AQUI");
    produto.close();
}

TEST_F(ProductForm, SupplierCodeEntryListsTheUnitsAndStaysOpen) {
    Driver d;
    rt::Long response = 0;
    rt::Long kept = 0;
    // startWith is called directly because corxpro has to be opened next to produto, and because
    // the test wants the link number left in the buffer when the form ends.
    regtest::startWith(
        d, UpdatePROx, InsertRecord,
        [] {
            produto.open();
            produto.rec.id = 42;
            produto.get("KEYID");
            corxpro.open();
            corxpro.clear();
        },
        [&kept] {
            kept = corxpro.rec.id_corxpro;
            corxpro.close();
            produto.close();
        },
        &response);
    auto w = d.window("Novo");
    EXPECT_EQ(w.items("Unidade:"), (std::vector<std::string>{"CX", "UN"}));
    EXPECT_EQ(w.shows("Produto:"), "000042 - QUARENTA E DOIS");
    w.enter("Fornecedor:", "7");
    w.enter("Código:", "P1");
    // A missing required choice is shown by the focus alone. Checking that no message came
    // matters, since a message left unanswered would hold up the steps that follow.
    w.press("&Ok");   // no unit: the focus goes there, nothing said
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(w.focused(), "Unidade:");
    w.choose("Unidade:", "UN");
    w.enter("Custo:", "12,5");
    w.press("&Ok");
    EXPECT_TRUE(w.open());
    // The next link of the same product: supplier 8 has no account holder.
    w.enter("Fornecedor:", "8");
    w.enter("Código:", "P1");
    w.choose("Unidade:", "UN");
    w.press("&Ok");
    EXPECT_TRUE(w.open());
    // The same supplier, code and unit again is refused by name.
    w.enter("Fornecedor:", "8");
    w.enter("Código:", "P1");
    w.choose("Unidade:", "UN");
    w.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    // The refusal names the columns of the key that is already taken. The code P1 may be used by
    // suppliers 7 and 8 alike, because the supplier is part of that key.
    EXPECT_NE(d.message().text.find("Empresa + Fornecedor (ERP) + Cód. Prod. Forn. + Unidade Forn."), std::string::npos);
    d.answer(rt::ui::Ok);
    w.press("&Cancelar");
    // Cancelling ends the series of entries, but two links had already been saved, so the caller
    // is told that the request was completed.
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT string_agg(id_erp_forne || '/' || id_correntista || '/' || rtrim(und_prod_forne) || '/' || "
                  "(data = current_date), ',' ORDER BY id_corxpro) FROM dulvan.corxpro"),
              "7/41/UN/true,8/0/UN/true");
    // The third, refused link must not leave its number behind: the buffer handed back to the
    // caller still identifies the last link that was stored.
    EXPECT_EQ(std::to_string(kept), one("SELECT max(id_corxpro) FROM dulvan.corxpro"));
}

}  // namespace

namespace {

// Each case spoils one thing in a product that is otherwise fit to save and presses &OK. The form
// must stay open with the focus on the field at fault. An empty message means that the focus is
// the only sign given, as for the NCM.
TEST_F(ProductForm, SaveChecksStopEachOnItsField) {
    struct Case {
        const char* what;
        std::function<void(rt::ui::headless::Screen&)> set;
        std::string message;   // "" none
        std::string focus;
    } cases[] = {
        {"milheiro without quantity per volume",
         [](auto& w) {
             w.tab("Complemento");
             w.enter("tip:Quantidade por volume", "0");
             w.press("Faturar NF por Milheiro");
         },
         "Para faturar NF por milheiro é obrigatório informar a quantidade por volume!", "Qt. p/Volume:"},
        {"synthetic cost centre", [](auto& w) { w.tab("Custo"); w.enter("Centro de Custo:", "8"); },
         "Centro de custo inválido!", "Centro de Custo:"},
        {"tax rule of another state", [](auto& w) { w.tab("Tributação"); w.enter("S.Tributária:", "2"); },
         "Situação tributária inválida para o estado de SC!", "S.Tributária:"},
        {"IPI taxpayer without NCM", [](auto& w) { w.tab("Tributação"); w.enter("Código NCM:", "0000.00.00"); }, "",
         "Código NCM:"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Driver d;
        startProduct(d, ChangeRecord, 42);
        auto w = d.window("Edita Produto");
        c.set(w);
        while (d.hasMessage()) d.answer(rt::ui::Ok);   // a field rule's own word
        // The field may already have complained when it was typed, and that answer is cleared
        // first. What is checked from here on is the save's own verdict, which must be reached
        // again independently of the field's.
        w.press("&OK");
        if (!c.message.empty()) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().text, c.message);
            d.answer(rt::ui::Ok);
        }
        // No second message may follow: the save stops at the first check that fails.
        EXPECT_FALSE(d.hasMessage());
        EXPECT_TRUE(w.open());
        EXPECT_EQ(w.focused(), c.focus);
        w.close();
    }
}

// Follows two field rules through to both stores: a blank short name is filled from the
// description, and a twelve-digit barcode is given its check digit.
TEST_F(ProductForm, AChangeIsSavedInBothStores) {
    Driver d;
    rt::Long response = 0;
    startProduct(d, ChangeRecord, 42, &response);
    auto w = d.window("Edita Produto");
    // The short name differs from the description: it stays.
    w.enter("Descrição:", "QUARENTA E DOIS NOVO");
    w.tab("Complemento");
    EXPECT_EQ(w.shows("Descrição Resumida:"), "QUARENTA E DOIS");
    // Emptying the short name opens it to the rule again. The description typed next fills it,
    // whereas the earlier change of description left the existing name alone.
    w.enter("Descrição Resumida:", "");
    w.tab("Geral");
    // The two leading blanks must vanish: the short name and both stores are expected to begin
    // with the Q.
    w.enter("Descrição:", "  QUARENTA E DOIS NOVO");
    w.enter("Cód. Barra:", "789100000001");
    EXPECT_EQ(w.shows("Cód. Barra:"), "7891000000014");
    w.tab("Complemento");
    EXPECT_EQ(w.shows("Descrição Resumida:"), "QUARENTA E DOIS NOVO");
    w.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(w.open()) << messages();
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT rtrim(cod_barra) || '/' || rtrim(descr_det) FROM dulvan.produto WHERE id_empresa=1 AND id_erp=42"),
              "7891000000014/QUARENTA E DOIS NOVO");
    ASSERT_TRUE(readLocal(42));
    EXPECT_EQ(std::string(produto.rec.pdv_codean.clipped()), "7891000000014");
    EXPECT_EQ(std::string(produto.rec.nome.clipped()), "QUARENTA E DOIS NOVO");
    produto.close();
}

// The session's company is 9005, while its product rows are kept under id_empresa 5. The barcode
// is planted in a row of company 5, so the question about a duplicate appears only if the search
// uses the row's company and not the session's number.
TEST_F(ProductForm, BarcodeDuplicateIsSoughtInTheRowCompany) {
    db_->exec("UPDATE dulvan.produto SET cod_barra='7891000000014' WHERE id_empresa=5 AND id_erp=12");
    glo::id_empresa = 9005;
    Driver d;
    startProduct(d, ChangeRecord, 42);
    auto w = d.window("Edita Produto");
    w.enter("Cód. Barra:", "7891000000014");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Código de Barras já existe deseja cadastra mesmo!");
    // Answering No rejects the code and returns the focus to the field, ready for the next attempt
    // below.
    d.answer(rt::ui::No);
    EXPECT_EQ(w.focused(), "Cód. Barra:");
    // A wrong check digit and letters are refused.
    w.enter("Cód. Barra:", "7891000000015");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Digito verificador inválido!");
    d.answer(rt::ui::Ok);
    w.enter("Cód. Barra:", "78910A");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    EXPECT_EQ(w.focused(), "Cód. Barra:");
    w.close();
}

// Bit 1 lets the form open but gives no button. Bits 2 and 8 together switch on Novo and Excluir
// of the costs, and 16 and 64 do so for the weights; Editar stays off in both mixed cases. A mask
// of 1 + 2 + 8 = 11 thus leaves the weights' buttons all off, and 127 turns on the full set.
TEST_F(ProductForm, RightsBitsGovernTheListsButtons) {
    // The list's menu repeats its buttons, "~" marking those off.
    struct Case {
        rt::Long mask;
        const char* costs;
        const char* weights;
    } cases[] = {
        {127, "&Novo|&Editar|E&xcluir", "&Novo|&Editar|E&xcluir"},
        {1, "~&Novo|~&Editar|~E&xcluir", "~&Novo|~&Editar|~E&xcluir"},
        {1 | 2 | 8, "&Novo|~&Editar|E&xcluir", "~&Novo|~&Editar|~E&xcluir"},
        {1 | 16 | 64, "~&Novo|~&Editar|~E&xcluir", "&Novo|~&Editar|E&xcluir"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mask);
        setRights("UpdProduto", c.mask);
        Driver d;
        startProduct(d, ChangeRecord, 42);
        auto w = d.window("Edita Produto");
        for (auto [tab, list, expected] : {std::tuple{"Custo", "tip:Custos de reposição", c.costs},
                                           std::tuple{"Pesos e Medidas", "tip:Pesos e medidas", c.weights}}) {
            w.tab(tab);
            // A row is highlighted first so that the rights decide the menu. Without a row Editar
            // and Excluir are off anyway, whatever the mask.
            w.highlight(list, 0);
            w.rightClick(list);
            ASSERT_TRUE(d.hasPopup());
            EXPECT_EQ(d.popup(), expected) << tab;
            d.choosePopup("");
        }
        w.close();
    }
    // With no bit set the form must not appear at all, and its caller receives a cancelled
    // request.
    setRights("UpdProduto", 0);
    Driver d;
    rt::Long response = 0;
    startProduct(d, ChangeRecord, 42, &response);
    if (d.hasMessage()) d.answer(rt::ui::Ok);   // the access library's refusal
    EXPECT_FALSE(d.hasWindow("Edita Produto"));
    EXPECT_EQ(response, RequestCancelled);
}

// Product 80 has no database row that a supplier code could belong to, so even Novo is off.
// Product 42 has such a row but no codes yet: Novo is on, while Editar and Excluir have nothing to
// act on.
TEST_F(ProductForm, SuppliersOfAProductWithoutARowWaitForItsSave) {
    Driver d;
    startProduct(d, ChangeRecord, 80);   // in the local file only
    auto w = d.window("Edita Produto");
    EXPECT_FALSE(w.enabled("&Fator Conversão"));
    w.tab("Fornecedor");
    w.rightClick("tip:Códigos do produto nos fornecedores");
    EXPECT_EQ(d.popup(), "~&Novo|~&Editar|~E&xcluir");
    d.choosePopup("");
    w.close();
    startProduct(d, ChangeRecord, 42);
    auto w2 = d.window("Edita Produto");
    w2.tab("Fornecedor");
    w2.rightClick("tip:Códigos do produto nos fornecedores");
    EXPECT_EQ(d.popup(), "&Novo|~&Editar|~E&xcluir");
    d.choosePopup("");
    w2.close();
}

// An insert form stays open after each save and offers the next number. The test saves twice and
// cancels the third round, then checks what the caller receives and that the unused number leaves
// no record.
TEST_F(ProductForm, InsertLoopCancelledAfterTwoSaves) {
    Driver d;
    rt::Long response = 0, after = 0;
    startProduct(d, InsertRecord, 0, &response, &after);
    auto w = d.window("Novo Produto");
    rt::Long saved[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // The number is on the screen before the save, so it is noted here; after &OK the field
        // already shows the next product's.
        saved[i] = std::stol(w.shows("Id:"));
        w.enter("Descrição:", i == 0 ? "PRIMEIRO" : "SEGUNDO");
        w.choose("Categoria:", "Mercadoria para Revenda");
        w.choose("Unidade:", "UN");
        w.enter("Grupo:", "3");
        w.enter("Sub-grupo:", "4");   // its account and cost centre come with it
        w.tab("Tributação");
        w.enter("S.Tributária:", "1");
        w.enter("Código NCM:", "12345678");
        w.tab("Complemento");
        w.enter("Código UEN:", "1");
        w.press("&OK");
        // The tax rule has ICMS-ST in another state: the CEST is asked for, and the save goes on.
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().text, "Produto com ICMS-ST ou ICMS Antecipado para a UF de 'RS'!|CEST obrigatório!");
        d.answer(rt::ui::Ok);
        ASSERT_FALSE(d.hasMessage()) << d.message().text;
        ASSERT_TRUE(w.open()) << messages();
        // A changed number is the proof that the save went through and a new round began. The
        // focused field in the failure text tells which check stopped it otherwise.
        ASSERT_NE(std::stol(w.shows("Id:")), saved[i]) << messages() << w.focused();
    }
    rt::Long reserved = std::stol(w.shows("Id:"));
    w.press("&Cancelar");
    EXPECT_EQ(response, RequestCompleted);
    // The caller gets the second saved product back, not the third number that was abandoned. That
    // lets a list place itself on a record that exists.
    EXPECT_EQ(after, saved[1]);
    // The number shown for the third round must not remain in the local file after the cancel.
    EXPECT_FALSE(readLocal(reserved));
    EXPECT_TRUE(readLocal(saved[0]));
    produto.close();
    EXPECT_EQ(one("SELECT string_agg(rtrim(descr_det), ',' ORDER BY id_erp) FROM dulvan.produto WHERE id_erp IN (" +
                  std::to_string(saved[0]) + "," + std::to_string(saved[1]) + ")"),
              "PRIMEIRO,SEGUNDO");
}

}  // namespace

namespace {

TEST_F(ProductForm, RenumberingChecksBothStoresAndWarns) {
    Driver d;
    rt::Long response = 0;
    startProduct(d, ChangeRecord, 42, &response);
    auto w = d.window("Edita Produto");
    // The number is locked in a normal change; Ctrl+A opens it for renumbering.
    w.key(rt::ui::Key::Ctrl | 'A');
    EXPECT_TRUE(w.enabled("Id:"));
    struct Case {
        const char* number;
        std::string message;
    } cases[] = {
        {"100", "O número 100 já pertence a outro produto."},   // in the local file
        {"500", "O número 500 já pertence a outro produto."},   // a database row of the company
    };
    // Both numbers are taken, each in a different store, so dropping either look-up would let one
    // of the cases through. Reminders about the CEST may come before the refusal and are answered
    // on the way.
    for (auto& c : cases) {
        w.enter("Id:", c.number);
        w.press("&OK");
        while (d.hasMessage() && d.message().text.find("CEST") != std::string::npos) d.answer(rt::ui::Ok);
        ASSERT_TRUE(d.hasMessage()) << c.number;
        EXPECT_EQ(d.message().text, c.message);
        d.answer(rt::ui::Ok);
        EXPECT_EQ(w.focused(), "Id:");
    }
    w.enter("Id:", "777");
    w.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Estoque, custos, pesos e medidas e pedidos continuam com o número antigo."),
              std::string::npos);
    // No abandons this save but keeps the form and the new number, so pressing &OK again brings
    // the same warning. Yes then carries it out.
    d.answer(rt::ui::No);
    EXPECT_TRUE(w.open());
    w.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Yes);
    EXPECT_FALSE(w.open()) << messages();
    EXPECT_EQ(response, RequestCompleted);
    // Renumbering moves the record: 777 has to exist and 42 has to be gone. A copy would satisfy
    // the first check and fail the second.
    EXPECT_TRUE(readLocal(777));
    EXPECT_FALSE(readLocal(42));
    produto.close();
}

}  // namespace

namespace {

TEST_F(ProductForm, DuplicateTakesItsSourceAsAnArgumentAndClosesAfterItsSave) {
    Driver d;
    rt::Long response = 0, after = 0;
    // The buffer is merely opened and cleared, and the request is 0. The number 42 reaches the
    // form through the argument alone, and the form still behaves as an insert, with the caption
    // of a new product.
    regtest::startWith(
        d, [] { UpdatePRODUTO(42); }, 0, [] { produto.open(); produto.clear(); },
        [&after] {
            after = produto.rec.id;
            produto.close();
        },
        &response);
    auto w = d.window("Novo Produto");
    EXPECT_EQ(w.shows("Descrição:"), "QUARENTA E DOIS DETALHADA");
    EXPECT_EQ(w.shows("Grupo:"), "3");
    EXPECT_EQ(rt::ini::get("vrktov.ini", "Produto", "Código a Duplicar"), "42");
    // Unlike the ordinary insert, which goes on to another new product, a duplicate closes after
    // its one save.
    w.press("&OK");
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_FALSE(w.open()) << messages();
    EXPECT_EQ(response, RequestCompleted);
    // The caller must be left on the new record, not on the source. The query that follows uses
    // this number to check that the description, tax rule and UEN were copied.
    EXPECT_NE(after, 42);
    EXPECT_EQ(glo::escolha, 0);
    EXPECT_EQ(one("SELECT rtrim(descr_det) || '/' || cod_st || '/' || cod_uen FROM dulvan.produto WHERE id_empresa=1 "
                  "AND id_erp=" + std::to_string(after)),
              "QUARENTA E DOIS DETALHADA/1/1");
}

}  // namespace

namespace {

// Names the open windows for failure messages. The brackets keep a caption's leading blank
// visible, as in that of the group list.
std::string windowsOf(const Driver& d) {
    std::string s;
    for (auto& c : d.windows()) s += "[" + c + "]";
    return s;
}

// A code beyond four digits, or 0, opens the group list in its group or
// sub-group choice; the row chosen there comes back to the form.
TEST_F(ProductForm, GroupCodesBeyondFourDigitsAreChosenInTheGroupList) {
    // The four rows try the list's filters: 5 should be offered as a group and 6 as a sub-group, 7
    // drops out once it is made inactive below, and 8 belongs to company 2.
    db_->exec("INSERT INTO dulvan.grupo (id_empresa, codigo, nome, tipo) VALUES (1, 5, 'MADEIRAS', 1), "
              "(1, 6, 'PREGOS', 2), (1, 7, 'PARADO', 1), (2, 8, 'OUTRA MATRIZ', 1)");
    db_->exec("UPDATE dulvan.grupo SET ativo = (codigo <> 7)::int");   // the list shows active ones
    rt::proc::registerProcedure("BROWSEGRUPOS", BrowseGrupos);
    setRights("Grupo SubGrupo", 1);   // the list may be opened, nothing more
    Driver d;
    rt::Long response = 0;
    startProduct(d, ChangeRecord, 42, &response);
    auto w = d.window("Edita Produto");
    struct Case {
        const char* field;
        const char* typed;
        std::vector<std::string> offered;   // the list's descriptions
        int row;                            // -1: closed without a choice
        const char* shows;
        std::string name;
    } cases[] = {
        {"Grupo:", "12345", {"FERRAGENS", "MADEIRAS"}, 1, "5", "MADEIRAS"},
        {"Sub-grupo:", "99999", {"PARAFUSOS", "PREGOS"}, 1, "6", "PREGOS"},
        {"Grupo:", "0", {"FERRAGENS", "MADEIRAS"}, -1, "0", ""},
    };
    // One form serves the three cases, so a choice made in one remains for the next. The last case
    // leaves the group at 0, while sub-group 6 from the second stays and is found in the saved
    // record.
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + c.typed);
        w.enter(c.field, c.typed);
        ASSERT_TRUE(d.hasWindow(" Grupo/Sub-grupo")) << windowsOf(d) << messages();
        auto l = d.window(" Grupo/Sub-grupo");
        EXPECT_FALSE(w.enabled());   // held by the list
        EXPECT_FALSE(l.enabled("Tipo:"));
        // The second column holds the descriptions. Comparing the whole column proves both the
        // restriction to one type and the absence of the inactive and foreign rows.
        EXPECT_EQ(regtest::columnOf(l, "list", 2), c.offered);
        if (c.row >= 0) {
            l.highlight("list", c.row);
            l.press("&Selecionar");
        } else {
            l.press("&Fechar");
        }
        EXPECT_FALSE(d.hasWindow(" Grupo/Sub-grupo")) << windowsOf(d);
        EXPECT_EQ(rt::clip(w.shows(c.field)), c.shows);
        if (c.row < 0) {
            EXPECT_EQ(w.focused(), c.field);   // nothing chosen: the field is typed again
        }
    }
    // The cancelled choice left 0 in the field, so a valid group is typed before the save. Being
    // of at most four digits and not 0, it needs no list.
    w.enter("Grupo:", "5");
    w.press("&OK");
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_FALSE(w.open()) << messages();
    ASSERT_TRUE(readLocal(42));
    EXPECT_EQ(produto.rec.grupo, 5);
    EXPECT_EQ(produto.rec.subgr, 6);
    produto.close();
}

// "Gerar" governs the DNF list; a gênero other than services ("00")
// clears and locks the service list.
TEST_F(ProductForm, DnfAndGeneroListsFollowTheirSwitches) {
    Driver d;
    startProduct(d, ChangeRecord, 42);
    auto w = d.window("Edita Produto");
    w.tab("Escrita Fiscal / DNF");
    EXPECT_FALSE(w.enabled("tip:Produto do DNF"));
    EXPECT_FALSE(w.enabled("Fator de Conversão:"));
    // Pressing the box toggles it: this turns it on and unlocks the code and the factor, and the
    // next press turns it off again.
    w.press("Gerar");
    EXPECT_TRUE(w.enabled("tip:Produto do DNF"));
    EXPECT_TRUE(w.enabled("Fator de Conversão:"));
    auto dnf = w.items("tip:Produto do DNF");
    ASSERT_GT(dnf.size(), 2u);
    w.choose("tip:Produto do DNF", dnf[2]);
    EXPECT_EQ(w.shows("tip:Produto do DNF"), dnf[2]);
    w.press("Gerar");   // off: the code goes with it
    EXPECT_FALSE(w.enabled("tip:Produto do DNF"));
    EXPECT_EQ(w.shows("tip:Produto do DNF"), "");

    w.tab("SPED");
    auto generos = w.items("Código do Gênero:");
    ASSERT_GT(generos.size(), 3u);
    // Finding the prefix at position 0 means that the text begins with it. The cases below depend
    // on this order, since they pick the entries by position.
    EXPECT_EQ(generos[1].rfind("00 - ", 0), 0u) << generos[1];   // services first, after the blank row
    w.choose("Código do Gênero:", generos[1]);
    EXPECT_TRUE(w.enabled("Código do Serviço:"));
    auto services = w.items("Código do Serviço:");
    ASSERT_GT(services.size(), 2u);
    w.choose("Código do Serviço:", services[2]);
    // Leaving the services entry has to drop the service chosen a moment ago. The list falls back
    // to its first row, the blank one, and the field on the tax tab is emptied with it.
    w.choose("Código do Gênero:", generos[3]);
    EXPECT_FALSE(w.enabled("Código do Serviço:"));
    EXPECT_EQ(w.shows("Código do Serviço:"), services[0]);
    w.tab("Tributação");
    // The list shows the code as two characters, while the tax tab shows a number, so an 01 in the
    // list would read 1 there. The local record holds the number; the database column keeps the
    // two characters.
    EXPECT_EQ(w.shows("Gênero:"), std::to_string(std::stoi(generos[3].substr(0, 2))));
    EXPECT_EQ(rt::clip(w.shows("Cód. Classif. Serviço:")), "");
    w.press("&OK");
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_FALSE(w.open()) << messages();
    ASSERT_TRUE(readLocal(42));
    EXPECT_EQ(produto.rec.dnf_gera, 0);
    EXPECT_EQ(produto.rec.dnf_cod_produto, 0);
    EXPECT_EQ(produto.rec.genero, std::stoi(generos[3].substr(0, 2)));
    produto.close();
    // The coalesce makes a null visible in the joined text. A cleared service must be stored as
    // null, not as an empty code.
    EXPECT_EQ(one("SELECT cod_genero || '/' || coalesce(cod_class_servico, 'null') FROM dulvan.produto "
                  "WHERE id_empresa=1 AND id_erp=42"),
              generos[3].substr(0, 2) + "/null");
}

// F12 gives the focused field of the local record the value it had in the
// last product submitted; fields of the database row and the view keep theirs.
TEST_F(ProductForm, F12TakesTheFocusedFieldFromTheLastProductSaved) {
    Driver d;
    startProduct(d, ChangeRecord, 42);
    auto w = d.window("Edita Produto");
    // The reference belongs to the local record and the barcode to the database row. Both are
    // saved here, so the later difference between them under F12 comes from where the field lives
    // and not from a missing value.
    w.enter("Referência:", "REF-42");
    w.enter("Cód. Barra:", "789100000001");
    w.press("&OK");
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    ASSERT_FALSE(w.open()) << messages();

    startProduct(d, ChangeRecord, 100);
    auto p = d.window("Edita Produto");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    ASSERT_TRUE(p.enabled("Referência:")) << p.focused() << windowsOf(d);
    p.focus("Referência:");
    p.key(rt::ui::Key::F12);
    EXPECT_EQ(rt::clip(p.shows("Referência:")), "REF-42");
    // F12 must do nothing here although the last saved product had a barcode: the field of product
    // 100 stays empty.
    p.focus("Cód. Barra:");
    p.key(rt::ui::Key::F12);
    EXPECT_EQ(rt::clip(p.shows("Cód. Barra:")), "");
    p.close();
    while (d.hasMessage()) d.answer(rt::ui::No);

    startProduct(d, ViewRecord, 100);
    auto v = d.window("View Record");
    v.key(rt::ui::Key::F12);
    EXPECT_EQ(rt::clip(v.shows("Referência:")), "");
    v.close();
}

}  // namespace

namespace {

// The focus reaching "&OK" by the keyboard (from the button before it) moves
// the typist on to a later tab; from the later tabs it stays on "&OK", whose
// Enter saves.
TEST_F(ProductForm, KeyboardReachingOkMovesToTheNextTab) {
    // The table describes two paths. One runs from Geral by Tributação and Fornecedor to Pesos e
    // Medidas, the other from SPED by Complemento to Custo. At the end of each, and on the two
    // tabs outside them, the focus rests on &OK.
    struct Case {
        const char* from;
        const char* to;   // "" stays on "&OK"
    } cases[] = {
        {"Geral", "Tributação"},   {"SPED", "Complemento"},         {"Tributação", "Fornecedor"},
        {"Complemento", "Custo"},  {"Fornecedor", "Pesos e Medidas"}, {"Custo", ""},
        {"Pesos e Medidas", ""},   {"Escrita Fiscal / DNF", ""},    {"FCI", ""},
    };
    Driver d;
    rt::Long response = 0;
    startProduct(d, ChangeRecord, 42, &response);
    auto w = d.window("Edita Produto");
    for (auto& c : cases) {
        SCOPED_TRACE(c.from);
        w.tab(c.from);
        // Log is the button just before &OK, so one Tab from it arrives there as a keyboard user
        // would. Pressing &OK directly would save instead of moving on.
        w.focus("Log");
        w.key(rt::ui::Key::Tab);
        ASSERT_FALSE(d.hasMessage()) << d.message().text;
        if (*c.to) {
            EXPECT_EQ(w.tabOf(w.focused()), c.to) << w.focused();
        } else {
            EXPECT_EQ(w.focused(), "&OK");
        }
    }
    w.tab("Geral");
    w.enter("Referência:", "PELO TECLADO");
    w.focus("Log");
    w.key(rt::ui::Key::Tab);   // from "Geral": on to "Tributação", nothing saved
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.focused(), "S.Tributária:");
    // Custo is the end of its path, so the Tab stays on &OK and Enter performs the save. The
    // reference typed earlier on Geral must have survived the moves between tabs.
    w.tab("Custo");
    w.focus("Log");
    w.key(rt::ui::Key::Tab);
    w.key(rt::ui::Key::Enter);
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_FALSE(w.open()) << messages();
    EXPECT_EQ(response, RequestCompleted);
    ASSERT_TRUE(readLocal(42));
    EXPECT_EQ(rt::clip(produto.rec.refer.str()), "PELO TECLADO");
    produto.close();
}

}  // namespace

namespace {

// Counts how often the cost centre list was opened. It is set back to 0 for each case, so a test
// can tell one opening on typing from another caused by the save.
int costCentrePickerOpened = 0;

// The fields a new product needs before its save (tax rule 1 asks for a CEST
// on the way, which the save passes by).
void fillNewProduct(rt::ui::headless::Screen& w) {
    w.enter("Descrição:", "NOVO");
    w.choose("Categoria:", "Mercadoria para Revenda");
    w.choose("Unidade:", "UN");
    w.enter("Grupo:", "3");
    w.enter("Sub-grupo:", "4");
    w.tab("Tributação");
    w.enter("S.Tributária:", "1");
    w.enter("Código NCM:", "12345678");
    w.tab("Complemento");
    w.enter("Código UEN:", "1");
}

// A cost centre that is unknown or inactive: the field is typed again and,
// for a new product, nothing is saved; a product already stored only hears
// that its centre is inactive.
TEST_F(ProductForm, UnknownOrInactiveCostCentreTyped) {
    rt::proc::registerProcedure("BROWSECCUSTO", [] {
        ++costCentrePickerOpened;
        GlobalResponse = RequestCancelled;
    });
    struct Case {
        const char* what;
        rt::Long request;
        const char* typed;
        bool picker;              // the unknown code opens the list
        const char* onAccept;     // "" none
        const char* onOk;         // "" saved
    } cases[] = {
        {"unknown", ChangeRecord, "77", true, "", "Centro de custo inválido!"},
        {"inactive, stored product", ChangeRecord, "9", false, "Centro de Custo Inativo!", ""},
        {"inactive, new product", InsertRecord, "9", false, "Centro de Custo Inativo!", "Centro de Custo Inativo!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        costCentrePickerOpened = 0;
        Driver d;
        rt::Long response = 0;
        startProduct(d, c.request, c.request == InsertRecord ? 0 : 42, &response);
        auto w = d.window(c.request == InsertRecord ? "Novo Produto" : "Edita Produto");
        rt::Long id = std::stol(w.shows("Id:"));
        if (c.request == InsertRecord) fillNewProduct(w);
        w.tab("Custo");
        w.enter("Centro de Custo:", c.typed);
        EXPECT_EQ(costCentrePickerOpened, c.picker ? 1 : 0);
        if (*c.onAccept) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().text, c.onAccept);
            d.answer(rt::ui::Ok);
        }
        EXPECT_FALSE(d.hasMessage()) << d.message().text;
        // The field holds the focus when the code is unknown or when the product is new. A stored
        // product may move on with an inactive centre after hearing of it.
        bool refused = c.picker || c.request == InsertRecord;
        EXPECT_EQ(w.focused() == "Centro de Custo:", refused) << w.focused();
        w.press("&OK");
        // The messages are collected because a new product first hears the CEST reminder. The
        // refusal of the cost centre is the last one said, hence the look at back().
        std::vector<std::string> said;
        while (d.hasMessage()) {
            said.push_back(d.message().text);
            d.answer(rt::ui::Ok);
        }
        if (!*c.onOk) {
            EXPECT_FALSE(w.open()) << messages();
            EXPECT_EQ(response, RequestCompleted);
            ASSERT_TRUE(readLocal(id));
            EXPECT_EQ(produto.rec.cod_ccusto, std::stol(c.typed));
            produto.close();
            continue;
        }
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), c.onOk);
        ASSERT_TRUE(w.open());
        EXPECT_EQ(w.focused(), "Centro de Custo:");
        // The save checks the centre without opening the list a second time, so the count is still
        // what the typing left.
        EXPECT_EQ(costCentrePickerOpened, c.picker ? 1 : 0);   // the pass only checks
        w.close();
        while (d.hasMessage()) d.answer(rt::ui::No);
        // For the new product the count must be 0, as nothing was stored. Product 42 existed
        // before, so its row is still there once.
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.produto WHERE id_empresa=1 AND id_erp=" + std::to_string(id)),
                  c.request == InsertRecord ? "0" : "1");
        // After a cancelled insert the record may be absent, which is a valid result. If a record
        // is found, as for product 42, it must not carry the refused centre.
        if (readLocal(id)) {
            EXPECT_NE(produto.rec.cod_ccusto, std::stol(c.typed));
            produto.close();
        }
    }
}

}  // namespace

namespace {

// The price typed on the form sets the instalment prices of the second and
// third terms (option 11539), which both stores keep; the OK pass and the
// option off leave them as they were.
TEST_F(ProductForm, PriceTypedSetsTheInstalmentPrices) {
    struct Case {
        const char* what;
        bool option;
        const char* typed;   // "" the price is not typed
        const char* term3;
        const char* stored;  // vl_preco1/vl_preco2/vl_preco3
    } cases[] = {
        {"30 days read as 30 instalments, 1+2 as three", true, "100", "1+2", "100.000/4.370/34.000"},
        {"a term without a number keeps its price", true, "100", "ab", "100.000/4.370/9.990"},
        {"option off", false, "100", "1+2", "100.000/9.990/9.990"},
        {"price not typed: the pass computes nothing", true, "", "1+2", "50.000/9.990/9.990"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        option(11539, c.option ? 1 : 0);
        // The terms, rates and old prices are written straight to the local record before the form
        // opens, so no field rule of the form has acted on them.
        ASSERT_TRUE(readLocal(42));
        produto.rec.preco.setFromText("50");
        produto.rec.praz2 = std::string("30");
        produto.rec.juro2.setFromText("2");
        produto.rec.praz3 = std::string(c.term3);
        produto.rec.juro3.setFromText("2");
        produto.rec.prec2.setFromText("9.99");
        produto.rec.prec3.setFromText("9.99");
        ASSERT_EQ(produto.put(), 0);
        produto.close();
        Driver d;
        rt::Long response = 0;
        startProduct(d, ChangeRecord, 42, &response);
        auto w = d.window("Edita Produto");
        w.tab("Complemento");
        if (*c.typed) {
            w.enter("Preço Venda", c.typed);
            EXPECT_EQ(w.shows("Preço Venda"), "100,00");
        } else {
            // Another field is changed instead, so there is still something to save while the
            // price stays untouched at 50. The option is on in this case, so the unchanged 9.99
            // shows that the save itself computes nothing.
            w.enter("Descrição Resumida:", "OUTRO NOME");
        }
        w.press("&OK");
        while (d.hasMessage()) d.answer(rt::ui::Ok);
        ASSERT_FALSE(w.open()) << messages();
        EXPECT_EQ(response, RequestCompleted);
        EXPECT_EQ(one("SELECT vl_preco1 || '/' || vl_preco2 || '/' || vl_preco3 FROM dulvan.produto "
                      "WHERE id_empresa=1 AND id_erp=42"),
                  c.stored);
        ASSERT_TRUE(readLocal(42));
        // The local record keeps four decimals.
        std::string local = std::string(c.stored) + "0";
        // The last price has its extra zero already; the loop puts one before each slash. In
        // 100.000/4.370 the slash at position 7 moves to 8 when the zero goes in, so the search
        // resumes at 9, past it. Resuming any earlier would find the same slash again without end.
        for (std::size_t at = local.find('/'); at != std::string::npos; at = local.find('/', at + 2))
            local.insert(at, "0");
        EXPECT_EQ(produto.rec.preco.str() + "/" + produto.rec.prec2.str() + "/" + produto.rec.prec3.str(), local);
        produto.close();
    }
}

}  // namespace
