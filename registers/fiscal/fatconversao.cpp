// Unit conversion factors (dulvan.fatconversao) of the current product.
#include "registers/fiscal/fatconversao.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/passthrough.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr const char* FactorPicture = "n-16.6";

std::string clipped(std::string_view s) { return std::string(rt::clip(s)); }
// The form in which units are compared and stored: "kg  " and "KG" both become "KG".
std::string unitKey(std::string_view s) { return rt::upper(clipped(s)); }

// "12.500000" as "12.5", "3.000000" as "3".
std::string plainNumber(std::string text) {
    // Without a decimal point the zeros count: "100" would otherwise be cut to "1".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    // "3.000000" has become "3." by now, so the point goes too.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string auditDescription(Form&) {
    std::string unit = fatconversao.rec.unid_conv.str();
    // Pads the unit, so that the factor starts at the same column in each audit line.
    unit.resize(6, ' ');
    return "Und: " + unit + " Fator: " + plainNumber(fatconversao.rec.fator.str());
}

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// The units of the product's company, in unit order.
std::vector<rt::ui::Choice::Item> unitChoices() {
    std::vector<rt::ui::Choice::Item> items;
    // A failed query leaves the list empty. The first row is already in sql when the query
    // returns, so the loop uses it before it calls next().
    if (QUERYSQL("select unidade, descricao from dulvan.unidade where id_empresa = " +
                     std::to_string(sisprod.rec.id_empresa) + " ORDER BY unidade;",
                 &sql) == "1")
        do {
            std::string unit = clipped(sql.rec.c1.str());
            // The user sees unit and description, but only the unit is stored in the field.
            items.push_back({unit + " - " + clipped(sql.rec.c2.str()), unit});
        } while (sql.next() == 0);
    return items;
}

// What the form held on opening, for the change check.
struct Loaded {
    std::string unit;
    rt::Dec<15, 6> factor;
};

// A changed unit or factor already used by entry documents is saved only
// when the user confirms.
bool changeConfirmed(Form& f, const Loaded& loaded) {
    // A new factor has no earlier value that documents could have used.
    if (f.inserting()) return true;
    if (unitKey(fatconversao.rec.unid_conv.str()) == unitKey(loaded.unit) && fatconversao.rec.fator == loaded.factor)
        return true;
    // Asks about the unit held on opening, since that is the one existing documents carry, not the
    // unit just typed. No answer from the database refuses the save; an empty one means that no
    // document uses it.
    auto doc = fatconversao_rules::entryDocument(loaded.unit);
    if (!doc) return false;
    if (doc->empty()) return true;
    return rt::ui::message("Fator de conversão já referênciado em documentos fiscais! Deseja alterar mesmo assim?",
                           "Confirme", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) == rt::ui::Yes;
}

// A factor whose unit an entry document of the product uses stays.
bool deleteAllowed(Form&) {
    // Works on the three answers of entryDocument(): a failed query keeps the factor, an empty
    // text lets it go, and a number keeps it and is shown to the user.
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    auto doc = fatconversao_rules::entryDocument(fatconversao.rec.unid_conv.str());
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    if (!doc) return false;
    if (doc->empty()) return true;
    notice("Fator de conversão referênciado no docto de entrada " + *doc + ", exclusão não permitida!");
    return false;
}

}  // namespace

namespace fatconversao_rules {

// The outer SELECT has no FROM, so it gives one row even when the inner one finds nothing. That
// row then holds a null, which lets entryDocument() tell "no document" from a failed query. The
// order by with limit 1 picks the entry with the highest id. Product and entry are matched on
// separate companies, which may differ.
std::string entryDocumentQuery(const std::string& unit, rt::Long productCompany, rt::Long product,
                               rt::Long company) {
    return "SELECT (select b.numero from dulvan.entradet A "
           " left outer join dulvan.entradas B on (b.id_entrada=a.id_entrada) "
           " left outer join dulvan.produto C on (c.id_erp=a.produ and c.id_empresa=" +
           std::to_string(productCompany) + ") where a.und=" + TXTSQL(clipped(unit)) +
           " and c.id_produto=" + std::to_string(product) + " and b.id_empresa=" + std::to_string(company) +
           " order by b.id_entrada desc limit 1) LIMIT 1;";
}

// Answers nullopt when the query failed, "" when no document uses the unit, and otherwise the
// document's number. Callers must test the first case apart, as an unknown answer must not pass
// for "unused". A blank unit is unused without asking the database.
std::optional<std::string> entryDocument(const std::string& unit) {
    if (clipped(unit).empty()) return std::string();
    std::string q = entryDocumentQuery(unit, sisprod.rec.id_empresa, sisprod.rec.id_produto, glo::id_empresa);
    if (QUERYSQL(q, &sql) != "1") return std::nullopt;
    return clipped(sql.rec.c1.str());
}

// Puts the digit n before the product's barcode and keeps at most 14 characters: n 2 with
// "7891234567890" gives "27891234567890". Beyond 9 the prefix would take two digits, so the answer
// is empty, as it is for a product without a barcode.
std::string unitBarcode(int n, const std::string& productBarcode) {
    std::string code = clipped(productBarcode);
    if (n < 1 || n > 9 || code.empty()) return {};
    return std::string(rt::charPrefix(std::to_string(n) + code, 14));
}

}  // namespace fatconversao_rules

void BrowseFatConversao() {
    // Unit and condition are copied once and captured by value, so the list stays on the product
    // it was opened for even if sisprod moves to another record.
    const std::string productUnit = clipped(sisprod.rec.unidade.str());
    const std::string condition = "id_empresa=" + std::to_string(sisprod.rec.id_empresa) +
                                  " AND id_produto=" + std::to_string(sisprod.rec.id_produto);
    List l(fatconversao, "BrowseFatConversao", "Fator Conversão", 560);
    l.rights("BrowseFatConversao", "Consulta|Novo|Editar|Excluir")
        .viewButton("Con&sulta")
        .popup(Popup::ViewOnly)
        .form(UpdateFatconversao);
    l.column("Unid. a ser Convertida", fatconversao.rec.unid_conv, "s6")
        .column("Fator de Conversão", fatconversao.rec.fator, FactorPicture, Align::Right)
        .column("Unid. do Prod.", [productUnit](const RowView&) { return productUnit; }, "s6")
        .column("Código de Barra", fatconversao.rec.cod_barra, "s14");
    l.tab("", "KEYUNID_CONV").stepLocator();
    l.filter([condition] { return condition; });
    l.run();
}

void UpdateFatconversao() {
    Form f(fatconversao, "UpdateFatconversao", "Fator Conversão", 520, 320);
    // Taken before the form runs, while the record still holds its stored values. The save check
    // below refers to it, so it has to live until run() returns.
    Loaded loaded{std::string(fatconversao.rec.unid_conv.str()), fatconversao.rec.fator};
    f.rights("UpdateFatconversao", "Fator conversão|Unidade|Arredondamento|Cod Barras")
        .routines(RIUpdateFatconversao, RIDeleteFatconversao, RIUpdateFatconversaoBegin)
        .serial("dulvan.fatconversao_id_fatconversao_seq", fatconversao.rec.id_fatconversao)
        .unique("PK_FATCONVERSAO", "Id Fator Conversão")
        .unique("KEYUNID_CONV", "Unidade Conversão + Produto + Empresa")
        .audit("fatconversao", [](Form&) { return std::to_string(fatconversao.rec.id_fatconversao); },
               auditDescription)
        .prime([](Form&) {
            // A new factor belongs to the product that is current in sisprod, the same pair of
            // values the list filters by.
            fatconversao.rec.id_empresa = sisprod.rec.id_empresa;
            fatconversao.rec.id_produto = sisprod.rec.id_produto;
        })
        .deleteCheck(deleteAllowed);

    f.entry("Código:", sisprod.rec.codigo, "s14").readOnly().noHistory();
    f.entry("Descrição:", sisprod.rec.descricao, "s60").readOnly().noHistory();
    f.entry("Descrição p/Fornecedor:", corxpro.rec.descr_prod_forne, "s60").readOnly().noHistory();
    Field unit = f.dropList("Unidade a ser Convertida:", fatconversao.rec.unid_conv, "");
    unit.noHistory();
    // The drop list is created without choices; they are read here from the units of the product's
    // company.
    rt::ui::Choice(&f.window(), unit.control().id()).items(unitChoices());
    f.entry("Fator de Conversão:", fatconversao.rec.fator, FactorPicture)
        .tip("Fator de conversão: fator utilizado para converter\n(multiplicar) a unidade a ser convertida na "
             "unidade\nadotada no cadastro do produto.")
        .right("Fator conversão");
    f.entry("", sisprod.rec.unidade, "s6").readOnly().noHistory().tip("Unidade padrão para Estoque").right("Unidade").beside();
    // Shown throughout: the flag is only stored here.
    f.check("Arredondar Conversão", fatconversao.rec.arred_conv).right("Arredondamento");
    Field barcode = f.entry("Código de Barra:", fatconversao.rec.cod_barra, "s14").right("Cod Barras");
    auto generate = f.button("&Gera Cód Barras", [](Form& form) {
        // A barcode already there is kept.
        if (!clipped(fatconversao.rec.cod_barra.str()).empty()) return;
        std::string count = QUERYSQL("SELECT count(*) FROM dulvan.fatconversao WHERE id_produto = " +
                                     std::to_string(sisprod.rec.id_produto) +
                                     " AND id_empresa =" + std::to_string(sisprod.rec.id_empresa) + " ;");
        // The number is one more than the factors stored for the product: with two of them the new
        // barcode starts with 3. From the tenth on unitBarcode() answers empty and the field stays
        // blank.
        int n = static_cast<int>(std::strtol(count.c_str(), nullptr, 10)) + 1;
        fatconversao.rec.cod_barra = fatconversao_rules::unitBarcode(n, sisprod.rec.cod_barra.str());
        form.display();
    });

    // A factor's unit is set once chosen: its barcode is generated only for a new one.
    const bool unitSet = !clipped(fatconversao.rec.unid_conv.str()).empty();
    generate.enable(!unitSet);
    // An insert that opens with a unit already filled in keeps that unit.
    if (unitSet && GlobalRequest == InsertRecord) unit.control().disable();

    f.saveCheck([unit](Form& form) {
        std::string chosen = unitKey(fatconversao.rec.unid_conv.str());
        if (chosen.empty()) {
            form.focus(unit);
            return false;
        }
        // Compared in the common form, so that "un" is also recognised as the product's own "UN".
        if (chosen == unitKey(sisprod.rec.unidade.str())) {
            notice("Unidade de conversão igual a do produto!");
            form.focus(unit);
            return false;
        }
        return true;
    });
    f.saveCheck([&loaded](Form& form) { return changeConfirmed(form, loaded); });
    f.saveCheck([barcode](Form&) {
        // The unit is stored trimmed and in capitals, the form the comparisons above use.
        fatconversao.rec.unid_conv = unitKey(fatconversao.rec.unid_conv.str());
        int i = fatconversao.fieldIndex("COD_BARRA");
        // A blank barcode is stored as null. The else branch is needed too, since a record read
        // with a null would keep that mark after a barcode was typed.
        if (clipped(fatconversao.rec.cod_barra.str()).empty()) fatconversao.setNull(i);
        else fatconversao.clearNull(i);
        return true;
    });
    f.run();
}
