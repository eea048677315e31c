// Supplier-product links: the product translations (database id and code),
// the completion of blank codes and descriptions, and the link form.
#include "registers/suppliers/corxpro.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"
#include "registers/common/guarded.h"
#include "registers/products/matching.h"
#include "registers/sales/ledger.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/text.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace suppliers {

rt::Long linkCompany() { return products::rowCompany(); }

std::string codeText(rt::Long code) { return rt::zeroPadded(code); }

namespace {

// A NULL, an empty string and plain spaces all count as blank here. The fixed prefix c. ties the
// test to statements that give dulvan.corxpro the alias c, as both users of it below do.
const char* const Blank = "coalesce(btrim(c.%s),'')=''";

// The column name enters the SQL unquoted, so pass literals from the code, not typed text. The
// fixed part takes 25 characters, so a name of up to 54 fits the buffer; a longer one would be cut
// and break the statement.
std::string blank(const char* column) {
    char buf[80];
    std::snprintf(buf, sizeof buf, Blank, column);
    return buf;
}

// The id stays text because it goes straight into the VALUES list. The code first holds the
// product's id_erp as read, and completeLinks replaces it with the padded form before any
// statement is built.
struct Fill {
    std::string id, code, name;   // name "" when the product's is not known
};

// One UPDATE for a batch of links: each column written only while it is still
// blank, so that an edit made meanwhile (of it or of any other column) stays.
std::string fillStatement(const std::vector<Fill>& fills, std::size_t from, std::size_t to) {
    // Two links give a list such as
    // (12,'000345'::text,'Nome'::text),(13,'000346'::text,NULL::text). The range must hold at
    // least one link, since an empty VALUES list is not valid SQL. The casts keep both columns
    // text whether a name or NULL stands there.
    std::string values;
    for (std::size_t i = from; i < to; ++i) {
        const Fill& f = fills[i];
        values += (i == from ? "(" : ",(") + f.id + "," + TXTSQL(f.code) + "::text," +
                  (f.name.empty() ? std::string("NULL") : TXTSQL(f.name)) + "::text)";
    }
    // The NULL test belongs to the condition itself: without it, a link that has its code but no
    // known product name would match the WHERE and be rewritten for nothing.
    std::string descrBlank = blank("descr_prod_forne") + " AND v.descr IS NOT NULL";
    // The blank tests are made again here, on the row as it stands at the update, because time has
    // passed since completeLinks read it. A column that is no longer blank gets its own value back
    // through ELSE, and a row with nothing to fill is left out by the WHERE.
    return "UPDATE dulvan.corxpro c SET cod_prod_forne = CASE WHEN " + blank("cod_prod_forne") +
           " THEN v.cod ELSE c.cod_prod_forne END, descr_prod_forne = CASE WHEN " + descrBlank +
           " THEN v.descr ELSE c.descr_prod_forne END FROM (VALUES " + values +
           ") AS v(id, cod, descr) WHERE c.id_corxpro = v.id AND (" + blank("cod_prod_forne") + " OR (" + descrBlank +
           "))";
}

constexpr std::size_t FillBatch = 200;

}  // namespace

// Works in three passes: the incomplete links are read into memory, the local product file
// supplies their names, and the updates go out in batches. Reading everything first frees the
// shared sql buffer before the other tables are used.
int completeLinks(rt::Long supplier) {
    const std::string company = std::to_string(linkCompany());
    std::vector<Fill> fills;
    // Only links still lacking a code or a description, and whose product exists.
    if (QUERYSQL("SELECT c.id_corxpro, p.id_erp FROM dulvan.corxpro c JOIN dulvan.produto p ON p.id_produto = "
                 "c.id_produto WHERE c.id_empresa=" + company + " AND c.id_erp_forne=" + std::to_string(supplier) +
                     " AND (" + blank("cod_prod_forne") + " OR " + blank("descr_prod_forne") +
                     ") ORDER BY c.id_corxpro",
                 &sql) == "1") {
        // The answer "1" means the first row is already in the buffer, so it is copied before
        // next() is called.
        do {
            Fill f;
            f.id = std::string(sql.rec.c1.clipped());
            f.code = std::string(sql.rec.c2.clipped());
            fills.push_back(std::move(f));
        } while (sql.next() == 0);
    }
    if (fills.empty()) return 0;

    // The local file is looked up by the product's id_erp, not by its database id. If it cannot be
    // opened, the else branch still prepares the codes, and the descriptions stay blank.
    if (produto.open() == 0) {
        for (auto& f : fills) {
            rt::Long code = std::strtol(f.code.c_str(), nullptr, 10);
            produto.clear();
            produto.rec.id = code;
            // A product not found leaves the name empty, which fillStatement turns into NULL, so
            // the code is filled and the description is not touched.
            if (produto.get("KEYID") == 0) f.name = std::string(produto.rec.nome.clipped());
            // Passing through a number normalises the text: "345" becomes "000345", the form the
            // screens show.
            f.code = codeText(code);
        }
        produto.close();
    } else {
        for (auto& f : fills) f.code = codeText(std::strtol(f.code.c_str(), nullptr, 10));
    }

    int written = 0;
    if (corxpro.open() != 0) return 0;
    // With 450 links the ranges are 0-200, 200-400 and 400-450; the end is exclusive.
    for (std::size_t from = 0; from < fills.size(); from += FillBatch) {
        std::size_t to = std::min(fills.size(), from + FillBatch);
        // A single UPDATE is written whole or not at all, so after a refusal no link of the batch
        // has been changed and the loop below can send them again. On success the count grows by
        // the links sent; rows skipped by the WHERE are not subtracted.
        if (corxpro.sendSQL(fillStatement(fills, from, to)) == 0) {
            written += static_cast<int>(to - from);
            continue;
        }
        // A batch the database refused (two links given one code and unit):
        // link by link, each failure told and the others written.
        for (std::size_t i = from; i < to; ++i) {
            if (corxpro.sendSQL(fillStatement(fills, i, i + 1)) == 0) {
                ++written;
                continue;
            }
            rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao gravar produto x fornecedor!|" +
                                rt::db::fileerror(),
                            "Erro", rt::ui::Icon::Stop);
        }
    }
    corxpro.close();
    return written;
}

}  // namespace suppliers

namespace {

using suppliers::codeText;

// The form's product code and what is shown beside it.
struct Product {
    rt::Long code = 0;
    std::string description;
};

// Refreshes the text beside the code and leaves the link's own fields alone, unlike
// productAccepted. A code missing from the local file shows an empty description.
void showProduct(Product& p) {
    p.description = products::readLocal(p.code) ? std::string(produto.rec.descr_det.clipped()) : std::string();
}

// "Produto:" accepted: a code of the local product file, else one chosen in the
// product list; its description, unit and a factor of 1 replace the link's.
bool productAccepted(Form& f, Product& p) {
    // The save validates the fields again; going further then would overwrite the description,
    // unit and factor the user has edited since choosing the product.
    if (f.validating()) return true;
    if (!products::readLocal(p.code)) {
        if (p.code != 0 && products::databaseId(suppliers::linkCompany(), p.code) != 0)
            rt::ui::message("O produto " + codeText(p.code) +
                                " está no banco de dados mas não no cadastro local de produtos.|Escolha o produto na lista.",
                            "Aviso", rt::ui::Icon::Exclamation);
        // When nothing is picked, the typed code stays and the field is refused, with the
        // description beside it brought back in line with that code.
        if (!pickWith("BROWSEPRODUTOS")) {
            showProduct(p);
            f.display();
            return false;
        }
        // The list leaves the chosen product in the produto buffer. It is read again by its code,
        // so that the fields copied below come from the same read as for a typed code.
        p.code = produto.rec.id;
        if (!products::readLocal(p.code)) {
            f.display();
            return false;
        }
    }
    p.description = std::string(produto.rec.descr_det.clipped());
    // Cut to 60 to match the s60 entry of the form; the description shown beside the code keeps
    // its full length.
    corxpro.rec.descr_prod_forne = std::string(rt::charPrefix(produto.rec.descr_det.clipped(), 60));
    corxpro.rec.unidade_entrada = std::string(produto.rec.unida.clipped());
    corxpro.rec.fator.setFromText("1");
    f.display();
    return true;
}

// The save's own steps: the product's database id (a code the company's
// products lack is refused), the supplier's account holder and the NULLs.
bool prepareSave(Form& f, Product& p, const Field& productField) {
    // The form works with the product's code while the link stores its database id, so the
    // translation is made here, at the save, under the same company the link is written for.
    const rt::Long company = suppliers::linkCompany();
    corxpro.rec.dt_atual = rt::today();
    rt::Long id = products::databaseId(company, p.code);
    if (id == 0) {
        // The local read does no more than choose the wording; either way the save is refused and
        // the focus returns to the product.
        bool local = products::readLocal(p.code);
        rt::ui::message((local ? "O produto " + codeText(p.code) + " está no cadastro local mas não no banco de dados "
                                                                   "da empresa " + std::to_string(company) + "."
                               : "Produto " + codeText(p.code) + " não encontrado na empresa " +
                                     std::to_string(company) + ".") +
                            "|O vínculo não foi gravado.",
                        "Aviso", rt::ui::Icon::Exclamation);
        f.focus(productField);
        return false;
    }
    corxpro.rec.id_produto = id;
    // Text that does not start with a number converts to 0, which is then stored as NULL below: a
    // supplier without an account holder can still have product links.
    corxpro.rec.id_correntista = std::strtol(
        QUERYSQL("SELECT id_correntista FROM dulvan.correntista where id_empresa=" + std::to_string(company) +
                 " and cod_erp_for=" + std::to_string(corxpro.rec.id_erp_forne))
            .c_str(),
        nullptr, 10);
    if (corxpro.rec.id_subgrupo == 0) corxpro.setNull(corxpro.fieldIndex("ID_SUBGRUPO"));
    if (corxpro.rec.id_correntista == 0) corxpro.setNull(corxpro.fieldIndex("ID_CORRENTISTA"));
    if (corxpro.rec.unidade_entrada.clipped().empty()) corxpro.setNull(corxpro.fieldIndex("UNIDADE_ENTRADA"));
    return true;
}

}  // namespace

// Translates the stored product id into a code, lets the user edit, and has prepareSave translate
// it back. The callbacks hold p by reference, so it is declared before the form and must live
// until run() returns.
void UpdateCorxPro() {
    Product p;
    p.code = products::numberOf(corxpro.rec.id_produto);
    Form f(corxpro, "UpdateCorxPro", " Produto x Fornecedor", 560, 320);
    f.ini("vrk01.INI")
        .titles("Novo", "Editar", "Consultar")
        .routines(RIUpdateCorxpro, RIDeleteCorxpro, RIUpdateCorxproBegin)
        .conflictFlag(1)
        .serial("dulvan.corxpro_id_corxpro_seq", corxpro.rec.id_corxpro)
        .unique("KEYID", "Id")
        .unique("KEYDESCR_PROD_FORNE", "Descrição + Id")
        .unique("KEYFORPRODUND", "Empresa + Fornecedor (ERP) + Cód. Prod. Forn. + Unidade Forn.")
        .unique("KEYCOD_PROD_FORNE2", "Código + Id")
        .prime([](Form&) {
            corxpro.rec.id_empresa = suppliers::linkCompany();
            corxpro.rec.data = rt::today();
        });

    auto productField = f.entry("Produto:", p.code, "n06").check([&p](Form& form) { return productAccepted(form, p); });
    f.entry("", forne.rec.nome, "s50").readOnly().noHistory();
    f.entry("", p.description, "s60").readOnly().noHistory();
    f.entry("Código p/Fornecedor:", corxpro.rec.cod_prod_forne, "s15");
    f.entry("Código Barras:", corxpro.rec.cod_barras_forne, "s14");
    f.entry("Unidade p/Fornecedor:", corxpro.rec.und_prod_forne, "s6");
    f.entry("Descrição  p/Fornecedor:", corxpro.rec.descr_prod_forne, "s60");
    f.entry("Observação:", corxpro.rec.obs, "s80");
    f.entry("Unidade da Entrada:", corxpro.rec.unidade_entrada, "s6");
    auto factor = f.entry("Fator de Conversão:", corxpro.rec.fator, "n-16.6");
    f.entry("Fornecedor:", corxpro.rec.id_erp_forne, "n06").readOnly();

    f.saveCheck([factor](Form& form) {
        // The default Dec is zero, so a factor such as 0.000001 passes without a question. Zero or
        // less needs an explicit Yes; No is the default answer and takes the user back to the
        // field.
        if (corxpro.rec.fator > rt::Dec<15, 6>()) return true;
        if (rt::ui::message("O fator de conversão é zero ou negativo.|Confirma assim mesmo?", "Confirme",
                            rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No, rt::ui::No) == rt::ui::Yes)
            return true;
        form.focus(factor);
        return false;
    });
    f.saveCheck([&p, productField](Form& form) { return prepareSave(form, p, productField); });
    f.onEvent([&p](Form&, const rt::ui::Event& e) {
        if (e.open()) showProduct(p);
        return false;
    });
    // The description is not part of the record, so it has to be loaded from the local file before
    // the form shows it.
    showProduct(p);
    f.run();
}
