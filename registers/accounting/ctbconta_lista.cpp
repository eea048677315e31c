/*
 * Shows one company's chart of accounts as a searchable list, from which accounts are edited,
 * imported and reported. BrowseCtbConta loads the saved settings, lets the list's callbacks change
 * them through pointers while it runs, and stores them once it closes. The name tab turns typed
 * text into an SQL condition, by words or by pattern according to the FTS box, and the name column
 * is indented by account level.
 */
#include "registers/accounting/ctbconta_lista.h"

#include <chrono>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "registers/accounting/ctbconta.h"
#include "registers/accounting/ctbconta_import.h"
#include "registers/accounting/empresa_ctb.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "runtime/proc/thread.h"

using namespace registers;
using rt::ui::Align;

namespace accounting {

// Each level below the first adds two blanks for an "S" account and three for others: at level 3,
// four or six. Levels 0 and 1 add none, which also keeps a negative number out of the unsigned
// cast. The 60 characters kept include the blanks.
std::string indentedName(std::string_view name, std::string_view kind, int level) {
    std::size_t step = rt::clip(kind) == "S" ? 2 : 3;
    std::size_t blanks = level > 1 ? step * static_cast<std::size_t>(level - 1) : 0;
    std::string out = std::string(blanks, ' ') + std::string(rt::clip(name));
    return std::string(rt::charPrefix(out, 60));
}

// Returns the SQL condition and puts in `shown` the text the entry should display. Blank text
// gives "1=0", so the list is empty rather than complete.
std::string nameCondition(const std::string& typed, bool fullText, int serverVersion, std::string& shown) {
    shown = std::string(rt::clip(typed));
    if (shown.empty()) return "1=0";
    if (fullText) {
        // Parentheses are dropped; every other operator separates words.
        std::string q = search::tsQuery(shown, "()");
        if (q.empty()) return "1=0";
        // Version 8 names the 'default' configuration, the same one BrowseCtbConta sets before the
        // list opens.
        if (serverVersion == 8) return "idxfti @@ to_tsquery('default', " + search::literal(q) + ")";
        return search::fullText("idxfti", shown, "()");
    }
    auto s = search::like("nome", shown, search::Like::AsTyped);
    // The entry is to show the pattern actually searched, which may differ from what was typed.
    shown = s.pattern;
    return s.condition;
}

}  // namespace accounting

namespace {

constexpr const char* Ini = "ctb02.ini";
constexpr const char* Section = "Contas Contábeis";
// Position of the "Nome" tab counted from 0, after "Código" and "Mascara"; it must follow any
// change in the order of the tabs.
constexpr std::size_t NameTab = 2;

struct Settings {
    std::string name, fts, situation;
    rt::ui::Check ftsBox;
    // Only "0" and blank turn the word search off; the box itself writes "3" or "0".
    bool fullText() const { return fts != "0" && !rt::clip(fts).empty(); }
};

// Remembers the choice for the ini file. "2" (all) gives an empty condition, so the situation does
// not restrict the list.
std::string situationCondition(Settings& s, const std::string& v) {
    s.situation = v;
    return v == "1" || v == "0" ? "ativa = " + v : std::string();
}

}  // namespace

void BrowseCtbConta(std::string company) {
    const rt::Long id = accounting::companyArgument(company);
    const std::string idText = std::to_string(id);
    Settings st;
    st.name = rt::ini::get(Ini, Section, "filtro_nome");
    st.fts = std::string(rt::clip(rt::ini::get(Ini, Section, "FTS", "3")));
    st.situation = std::string(rt::clip(rt::ini::get(Ini, Section, "Situacao", "1")));
    // Anything but "0" or "2", a damaged entry included, falls back to active accounts.
    if (st.situation != "0" && st.situation != "2") st.situation = "1";
    if (glo::versao_postgresql == 8) QUERYSQL("SELECT set_curcfg('default');");

    List l(ctbconta, "BrowseCtbConta", "Contas Contábeis - " + accounting::companyName(id), 760, 420);
    // The callbacks keep these pointers to locals, which stay valid because run() returns before
    // the function ends.
    List* lp = &l;
    Settings* sp = &st;
    // After a new account the name search shows it.
    l.form([sp, lp] {
        // Copied before the form runs, since the form may change the global request.
        const rt::Long request = GlobalRequest;
        UpdateCtbConta();
        // Changes, deletions and abandoned insertions leave the name search as it was.
        if (request != InsertRecord || GlobalResponse != RequestCompleted) return;
        sp->name = std::string(ctbconta.rec.nome.clipped());
        lp->entryText(NameTab, sp->name);
    });
    l.thumbStops().searchPause(std::chrono::milliseconds(500)).rows(10);
    l.column("Código", ctbconta.rec.codigo, "n06", Align::Right)
        .column("Mascara", ctbconta.rec.mascara, "s20")
        .column("Nome",
                [](const RowView& r) {
                    return accounting::indentedName(r.text(ctbconta.rec.nome), r.text(ctbconta.rec.ana_sin),
                                                    std::atoi(r.text(ctbconta.rec.nivel).c_str()));
                },
                "", Align::Left, 60)
        .column("A/S", ctbconta.rec.ana_sin, "s1", Align::Center)
        .column("Data", ctbconta.rec.data, "d06b");
    l.rowStyle([](const RowView& r) {
        rt::ui::RowStyle s;
        s.bold = r.text(ctbconta.rec.ana_sin) == "S";
        return s;
    });
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    l.tab("Mascara", "KEYMASCARA").entryLocator("Mascara:", "s20");
    l.tabOrder("Nome", search::foldedOrder("nome"), ctbconta.rec.nome)
        .filterEntry("Nome:", "s40",
                     [sp, lp](const std::string& v) {
                         std::string shown;
                         std::string c = accounting::nameCondition(v, sp->fullText(), glo::versao_postgresql, shown);
                         sp->name = shown;
                         // Compared without trailing blanks, so the entry is rewritten only when
                         // the search really altered the text.
                         if (shown != std::string(rt::clip(v))) lp->entryText(NameTab, shown);
                         return c;
                     })
        .searchWhileTyping([sp] { return sp->fullText(); })
        .walkFilter(search::FullTextWalk, [sp] { return sp->fullText(); })
        .prefixInList();
    l.tabControls([sp](rt::ui::Container& c) {
        sp->ftsBox = c.check("FTS", sp->fts);
        sp->ftsBox.values("3", "0");
        sp->ftsBox.tip("Busca de Texto Avançada");
    });
    l.entryText(NameTab, st.name);
    l.tabMemory(Ini, Section, "Seleção", 1);
    l.filter([idText] { return "id_empresa = " + idText; });
    l.dropFilter("Situação:", " Ativo|#1| Inativo|#0| Todos|#2", st.situation,
                 [sp](const std::string& v) { return situationCondition(*sp, v); });
    l.action("&Relatório", "", [](List& list) {
        if (rt::proc::start("RELPLANOCONTAS", 25000) == 0) rt::proc::notAvailable("RELPLANOCONTAS");
        list.refresh();
    });
    // A cancelled or failed import leaves no new accounts, so only a successful one refreshes the
    // list.
    l.action("Importar &TXT", "", [](List& list) {
        if (accounting::importChart(list.window())) list.refresh();
    });
    l.onEvent([sp](List& list, const rt::ui::Event& e) {
        // The box decides which condition the name search builds, so the rows are read again;
        // other events are left unhandled.
        if (!e.accepted(sp->ftsBox)) return false;
        list.refresh();
        return true;
    });
    l.run();
    // Saved after run() so that the last values set by the callbacks are the ones kept.
    rt::ini::put(Ini, Section, "filtro_nome", st.name);
    rt::ini::put(Ini, Section, "FTS", st.fts);
    rt::ini::put(Ini, Section, "Situacao", st.situation);
}
