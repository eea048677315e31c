/*
 * Runs the product list: a browse over the sisprod rows of one company, with filters, search tabs
 * and buttons that lead to the product form, stock, duplication and the scale export. The rows
 * carry id_erp, through which the matching local produto record is read before a form opens and
 * again when the list closes. Requests and answers travel between windows in GlobalRequest and
 * GlobalResponse, so their values are copied or reset around calls. Three company ids are in play:
 * rows follow products::rowCompany(), groups the head office, and saved settings glo::id_empresa.
 */
#include "registers/products/produtos_lista.h"

#include <cstdlib>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"
#include "registers/products/balanca.h"
#include "registers/products/consestoque.h"
#include "registers/products/dbupdate.h"
#include "registers/products/fiscalcodes.h"
#include "registers/products/matching.h"
#include "registers/products/removal.h"
#include "registers/products/restore.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using registers::List;
using rt::ui::Align;
namespace search = registers::search;

namespace {

constexpr const char* Ini = "vrktov.ini";
constexpr const char* Section = "ProdutosSQL";
constexpr int FocusTabEntry = 0x5045;   // posted: the current tab's entry takes the focus back
// Positions of the two group tabs, counted from 0 in the order of the tabOrder calls in
// BrowseProdutos. Adding or moving a tab before them means changing these numbers, or
// groupAccepted writes the chosen code into another tab's entry.
constexpr std::size_t GroupTab = 4, SubGroupTab = 5;

std::string clipped(std::string_view s) { return std::string(rt::clip(std::string(s))); }

// A whole number typed (9 digits at most); 0 for anything else.
long number(std::string_view text) {
    std::string t = clipped(text);
    t.erase(0, t.find_first_not_of(' '));
    // Nine digits fit even a 32-bit long, so stol cannot overflow. Signs and letters are refused
    // as a whole: "-5" and "12a" both give 0.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(t);
}

std::string company() { return std::to_string(products::rowCompany()); }

// True for exactly one row of the company; no row, or several sharing the code, gives false.
bool rowWithCode(const std::string& code) {
    return QUERYSQL("SELECT count(*) FROM dulvan.produto WHERE id_empresa=" + company() +
                    " AND codigo=" + search::literal(code)) == "1";
}

// Whether the head office has a group (kind 1) or sub-group (kind 2) of the code.
bool groupExists(int kind, long code) {
    // A blank or invalid entry arrives as 0 and counts as missing without a query, so
    // groupAccepted opens the group list for it too.
    if (code == 0) return false;
    return QUERYSQL("SELECT count(*) FROM dulvan.grupo WHERE id_empresa=" + std::to_string(glo::id_empmatriz) +
                    " AND tipo=" + std::to_string(kind) + " AND codigo=" + std::to_string(code)) != "0";
}

// The state of one opening of the list.
struct Filters {
    // The flags are the texts "1" and "0", the form in which the check boxes take them. Category
    // and variations are kept in the ini between openings; fts starts at "0" each time.
    std::string category, variations, fts = "0";
    // Set by a change completed in the form, not by an insert or a delete; dailyScaleExport does
    // nothing without it.
    bool edited = false;
    rt::ui::Check variationsBox, ftsBox;
};

// A blank entry adds no condition. Otherwise the FTS box decides between the full-text index
// column and a match anywhere in descr_det.
std::string descriptionCondition(const Filters& f, const std::string& typed) {
    std::string t = clipped(typed);
    if (t.empty()) return {};
    if (f.fts == "1") return registers::fullTextCondition("idxfti", t, glo::versao_postgresql);
    return search::like("descr_det", t, search::Like::Contains).condition;
}

// "Grupo:" / "Sub-Grupo:" accepted: a code the head office lacks is chosen
// in the group list (a cancel takes the focus back to the entry).
void groupAccepted(List& l, std::size_t tab, int kind) {
    long code = number(l.tabEntry(tab).text());
    if (groupExists(kind, code)) return;
    // Tells the group list which kind to offer: 2 for groups, 3 for sub-groups. The chosen record
    // is then read from grupo.rec.
    glo::escolha = kind == 1 ? 2 : 3;
    GlobalRequest = registers::SelectRecord;
    rt::proc::call("BROWSEGRUPOS");
    if (GlobalResponse == registers::RequestCompleted) l.entryText(tab, std::to_string(grupo.rec.codigo));
    else l.window().post(FocusTabEntry);
    // Both are reset so that the list does not take the group list's request or answer for its
    // own.
    GlobalRequest = 0;
    GlobalResponse = 0;
}

// "&Editar" / "Con&sulta" need the local record: restored from the row when
// missing. "E&xcluir" without one deletes the row alone.
bool beforeForm(List& l, rt::Long action) {
    // A new product starts from an empty record. The other requests go by the id_erp of the
    // current row.
    if (action == registers::InsertRecord) {
        produto.clear();
        return true;
    }
    const rt::Long id = sisprod.rec.id_erp;
    if (products::readLocal(id)) return true;
    if (action == registers::DeleteRecord) {
        // False in either case, since there is no local record for the form to open on; the
        // refresh is needed only if the row was deleted.
        if (products::deleteRowOnly()) l.refresh();
        return false;
    }
    return products::restoreLocal();
}

void duplicate(List& l) {
    if (!l.hasRow() || !products::readLocal(sisprod.rec.id_erp)) {
        rt::ui::message("Selecionar produto para duplicar!", "Aviso", rt::ui::Icon::Exclamation);
        return;
    }
    // The source id is stored before the insert is requested, because beforeForm clears produto
    // for an insert and the record could not carry it across.
    rt::ini::put(Ini, "Produto", "Código a Duplicar", std::to_string(produto.rec.id));
    glo::escolha = 991;
    l.callForm(registers::InsertRecord);
}

// Once a day, after an edit: the scale gets the products as they are now.
void dailyScaleExport(const Filters& f) {
    if (!f.edited) return;
    const std::string today = std::to_string(rt::today());
    // The date is kept as the text of rt::today()'s number, so a plain comparison tells whether
    // today's export was already made.
    if (clipped(rt::ini::get(Ini, "Produtos", "Data Exportação Balança")) == today) return;
    products::exportToScale();
    rt::ini::put(Ini, "Produtos", "Data Exportação Balança", today);
}

}  // namespace

namespace products {

// Looks for the code as typed first, then in the form codeText gives its number. When neither has
// a row, the typed text goes back to the locator unchanged.
std::string codeSought(const std::string& typed) {
    std::string t = clipped(typed);
    t.erase(0, t.find_first_not_of(' '));
    if (t.empty() || rowWithCode(t)) return t;
    long n = number(t);
    if (n == 0) return t;
    std::string six = codeText(n);
    return rowWithCode(six) ? six : t;
}

}  // namespace products

// Opens the tables, builds the list, runs it, then puts the caller's state back and saves the
// settings. The lambdas hold references to f and l, which is sound because both live until after
// run() returns.
void BrowseProdutos() {
    const std::string id = std::to_string(glo::id_empresa);
    Filters f;
    f.category = clipped(rt::ini::get(Ini, Section, "Categoria." + id));
    f.variations = clipped(rt::ini::get(Ini, Section, "Listar Variações." + id, "0")) == "1" ? "1" : "0";
    // The caller's supplier-product row comes back as it was.
    const CorxproRecord heldLink = corxpro.rec;
    corxpro.open();
    grupo.open();
    produto.open();
    sisprod.open();
    const long lastShown = number(rt::ini::get(Ini, Section, "Id Última Consulta." + id,
                                               std::to_string(sisprod.rec.id_produto)));

    List l(sisprod, "BrowseProdutos", "Produtos", 780, 470);
    l.ini(Ini).rights("Produtos", "Novo|Editar|Excluir|Duplicar").viewButton("Con&sulta");
    l.popup(registers::Popup::SelectOnly).beforeForm(beforeForm);
    l.form([&f] {
        // Copied before the call, since the form may change GlobalRequest while it runs.
        const rt::Long request = GlobalRequest;
        rt::proc::call("UPDATEPRODUTO");
        if (request == registers::ChangeRecord && GlobalResponse == registers::RequestCompleted) f.edited = true;
    });
    l.column("Código", sisprod.rec.codigo, "s14", Align::Left, 10)
        .column("Código de Barras", sisprod.rec.cod_barra, "s14", Align::Left, 13)
        .column("Referência", sisprod.rec.referencia, "s35", Align::Left, 10)
        .column("Descrição", sisprod.rec.descr_det, "s150", Align::Left, 28)
        .column("Unidade", sisprod.rec.unidade, "s6")
        .column("Preço", sisprod.rec.vl_preco1, "n12`3", Align::Right, 10)
        .column("Id", sisprod.rec.id_erp, "n07b", Align::Right);

    l.filter([] { return "id_empresa=" + company() + " AND id_erp>0"; });
    // "Todas" stands for the blank category (a choice's value cannot be empty).
    l.dropFilter("Categoria:", "Todas|# |" + products::itemTypeChoices(), f.category.empty() ? " " : f.category,
                 [&f](const std::string& v) {
        // Clipping turns the blank that stands for "Todas" back into an empty category, which
        // gives no condition and is what the ini stores.
        f.category = clipped(v);
        return f.category.empty() ? std::string() : "tipo=" + search::literal(f.category);
    });
    l.dropFilter("Ativo:", "Ativo|#1|Inativo|#0|Todos|#2", "1", [](const std::string& v) {
        long n = number(v);
        // 2 lists both states, 0 the inactive rows, and any other number the active ones.
        return n == 2 ? std::string() : "ativo=" + std::to_string(n == 0 ? 0 : 1);
    });
    l.header([&f](rt::ui::Container& c) { f.variationsBox = c.check("Listar Variações", f.variations); });
    l.filter([&f] {
        // Unless variations are listed, a row linked to another product is hidden: id_erp 11 with
        // id_prodvinc 10 drops out, while id_erp 10 linked to itself stays.
        return f.variations == "1" ? std::string() : "(id_prodvinc IS NULL OR id_prodvinc=0 OR id_erp=id_prodvinc)";
    });

    // Shared by the tabs that narrow the list rather than locate in it, so their results come in
    // description order.
    const std::string byDescription = search::foldedOrder("descr_det");
    List* lp = &l;
    l.tabOrder("Descrição", byDescription, sisprod.rec.descr_det)
        .filterEntry("Descrição:", "s99", [&f](const std::string& v) { return descriptionCondition(f, v); })
        .searchWhileTyping([&f] { return f.fts == "1"; })
        .walkFilter(search::FullTextWalk, [&f] { return f.fts == "1"; })
        .stepLocator()
        .tabControls([&f](rt::ui::Container& c) {
            f.ftsBox = c.check("FTS", f.fts);
            f.ftsBox.tip("Busca de Texto Avançada");
        });
    // Code and id in SQL orders (the row's id appended): the company-led
    // indexes give one company's page as one range.
    l.tabOrder("Código", "codigo", sisprod.rec.codigo).entryLocator("Código:", "s14").locatorValue(products::codeSought);
    l.tabOrder("Código de Barras", byDescription, sisprod.rec.descr_det)
        .filterEntry("Código de Barras:", "s14",
                     [](const std::string& v) {
                         std::string t = clipped(v);
                         // A blank entry still narrows the list, to rows that have a barcode.
                         // Typed text matches from the start of the code, whereas the reference
                         // tab matches anywhere.
                         return t.empty() ? std::string("cod_barra IS NOT NULL")
                                          : "cod_barra LIKE " + search::literal(search::likeEscaped(t) + "%");
                     })
        .stepLocator();
    l.tabOrder("Referência", byDescription, sisprod.rec.descr_det)
        .filterEntry("Referência:", "s29",
                     [](const std::string& v) {
                         std::string t = clipped(v);
                         return t.empty() ? std::string()
                                          : "referencia LIKE " + search::literal("%" + search::likeEscaped(t) + "%");
                     })
        .stepLocator();
    l.tabOrder("Grupo", byDescription, sisprod.rec.descr_det)
        .filterEntry(
            "Grupo:", "n06", [](const std::string& v) { return "cod_grupo=" + std::to_string(number(v)); },
            [lp] { groupAccepted(*lp, GroupTab, 1); })
        .stepLocator();
    l.tabOrder("Sub-Grupo", byDescription, sisprod.rec.descr_det)
        .filterEntry(
            "Sub-Grupo:", "n06", [](const std::string& v) { return "cod_subgrupo=" + std::to_string(number(v)); },
            [lp] { groupAccepted(*lp, SubGroupTab, 2); })
        .stepLocator();
    l.tabOrder("Id", "id_erp", sisprod.rec.id_erp).entryLocator("Id:", "n07");

    l.action("&Duplicar", "Duplicar", duplicate);
    l.action("Esto&que", "", [](List& list) {
        if (!list.hasRow()) return;
        ConsEstoqueProduto(sisprod.rec.id_erp);
        list.refresh();
    });
    // The button exists only if a scale folder is set when the list opens.
    if (!products::scaleFolder().empty())
        l.action("E&xportar", "", [](List& list) {
            products::exportToScale();
            list.refresh();
        });
    l.action("Atual. SQL", "", [](List& list) {
        products::updateDatabase();
        list.refresh();
    }, true);

    l.opened([lastShown](List& list) {
        // The row current when the list last closed.
        if (lastShown != 0) {
            sisprod.clear();
            sisprod.rec.id_produto = lastShown;
            // The saved id is filed under glo::id_empresa while the rows follow rowCompany(), so
            // the row read may belong to another company; it is located only if it is one of this
            // list's.
            if (sisprod.get() == 0 && sisprod.rec.id_empresa == products::rowCompany()) list.locateRecord();
        }
        list.window().select(list.tabEntry(0));
    });
    l.onEvent([&f](List& list, const rt::ui::Event& e) {
        if (e.posted(FocusTabEntry)) {
            // Handled as a posted event, so the focus moves after the group entry's own acceptance
            // has finished.
            list.window().select(list.tabEntry(static_cast<std::size_t>(list.currentTab())));
            return true;
        }
        if (e.accepted(f.variationsBox) || e.accepted(f.ftsBox)) {
            // The filter lambdas read f again on each evaluation, so a refresh is enough to apply
            // a changed box.
            list.refresh();
            return true;
        }
        return false;
    });
    l.rows(10).run();
    // Kept here and put back as the last step, because the export, the reads and the closes in
    // between may overwrite it.
    const rt::Long response = GlobalResponse;

    dailyScaleExport(f);
    // The caller finds the chosen (or current) row's local record.
    if (!products::readLocal(sisprod.rec.id_erp)) produto.clear();
    if (heldLink.id_corxpro != 0) {
        // Reading the row again brings the table back to it; the copy afterwards restores the
        // caller's field values, including any not yet saved. With id 0 there is no row to read
        // and the copy alone serves.
        corxpro.rec.id_corxpro = heldLink.id_corxpro;
        corxpro.get();
    }
    corxpro.rec = heldLink;
    rt::ini::put(Ini, Section, "Categoria." + id, f.category);
    rt::ini::put(Ini, Section, "Listar Variações." + id, f.variations);
    // The row current at closing, which the next opening reads as lastShown.
    rt::ini::put(Ini, Section, "Id Última Consulta." + id, std::to_string(sisprod.rec.id_produto));
    sisprod.close();
    produto.close();
    grupo.close();
    corxpro.close();
    GlobalResponse = response;
}
