#include "registers/accounting/ctbhisto.h"

#include <algorithm>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "data/tables/passthrough.h"
#include "registers/accounting/empresa_ctb.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/text.h"

using namespace registers;
using rt::ui::Align;
using rt::ui::Key;

namespace {

std::string situation(const std::string& v) { return v == "1" || v == "0" ? "ativo=" + v : std::string(); }

struct Fact {
    rt::Long code = 0;
    std::string text;
};

// The company's facts, one per pair of code and description, by code.
std::vector<Fact> factsOf(rt::Long company) {
    std::vector<Fact> out;
    if (QUERYSQL("SELECT cod_fato,descr_fato FROM calbet.ctbhisto WHERE id_empresa=" + std::to_string(company) +
                     " AND cod_fato not in (0) GROUP BY cod_fato,descr_fato;",
                 &sql) == "1")
        do {
            Fact f;
            f.code = static_cast<rt::Long>(std::atol(std::string(sql.rec.c1.clipped()).c_str()));
            f.text = std::string(rt::charPrefix(rt::clip(sql.rec.c2.clipped()), 40));
            out.push_back(std::move(f));
        } while (sql.next() == 0);
    std::stable_sort(out.begin(), out.end(), [](const Fact& a, const Fact& b) { return a.code < b.code; });
    return out;
}

std::string threeDigits(rt::Long n) {
    std::string s = std::to_string(n);
    return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

// A new history: active, of the accounting company, with the company's next code.
void primeNew(Form&) {
    ctbhisto.rec.ativo = 1;
    ctbhisto.rec.id_empresa = glo::id_empctb;
    std::string last = QUERYSQL("SELECT codigo FROM calbet.ctbhisto WHERE id_empresa=" +
                                std::to_string(glo::id_empctb) + " ORDER BY codigo DESC LIMIT 1;");
    ctbhisto.rec.codigo = static_cast<rt::Long>(std::atol(last.c_str())) + 1;
}

// Every history of the fact takes the description just saved; when that
// fails the save fails too, so that a fact never carries two descriptions.
void carryFact(Form& form) {
    if (ctbhisto.rec.cod_fato == 0) return;
    if (QUERYSQL("UPDATE calbet.ctbhisto SET descr_fato=" + TXTSQL(ctbhisto.rec.descr_fato.clipped(), 1) +
                 " WHERE cod_fato=" + std::to_string(ctbhisto.rec.cod_fato) +
                 " AND id_empresa=" + std::to_string(ctbhisto.rec.id_empresa) + ";")
            .empty())
        form.failSave();
}

}  // namespace

void BrowseCtbHisto(std::string company) {
    const rt::Long id = accounting::companyArgument(company);
    List l(ctbhisto, "BrowseCtbHisto", "Históricos Contábeis - " + accounting::companyName(id), 560, 360);
    l.form(UpdateCtbHisto).thumbStops();
    l.header([id](rt::ui::Container& c) { c.prompt("Empresa: " + std::to_string(id)); });
    l.column("Código", ctbhisto.rec.codigo, "n03", Align::Right).column("Historico", ctbhisto.rec.histo, "s60");
    l.tab("Código", "KEYCODIGO").entryLocator("Código:", "n06");
    l.tab("Historico", "KEYHISTO").incremental("Historico:", "s30");
    l.tabMemory("ctb02.ini", "Historico", "Seleção", 1);
    l.filter([id] { return "id_empresa=" + std::to_string(id); });
    l.dropFilter("Situação:", " Ativo|#1| Inativo|#0| Todos|#2", "1", situation);
    l.run();
}

void UpdateCtbHisto() {
    Form f(ctbhisto, "UpdateCtbHisto", "Histórico", 520, 300);
    f.titles("Novo", "Editar", "View Record")
        .routines(RIUpdateCtbhisto, RIDeleteCtbhisto, RIUpdateCtbhistoBegin)
        .serial("calbet.ctbhisto_id_ctbhisto_seq", ctbhisto.rec.id_ctbhisto)
        .insertMode(InsertMode::StayOpen)
        .oneTransaction()
        .confirmCancel(false)
        .okRunsChecks()
        .unique("PK_CTBHISTO", "Hitórico Contábil (PK)")
        .unique("KEYCODIGO", "Código + Empresa")
        .unique("KEYAPELIDO", "Apelido + Empresa")
        .historyKey(Key::Ctrl | Key::Apostrophe)
        .prime(primeNew)
        .afterInsert(carryFact)
        .afterChange(carryFact);
    f.window().keypadComma(true);

    // The facts of the row's company, read once for this opening.
    const rt::Long company = GlobalRequest == InsertRecord ? glo::id_empctb : ctbhisto.rec.id_empresa;
    const std::vector<Fact> facts = GlobalRequest == DeleteRecord ? std::vector<Fact>{} : factsOf(company);

    f.entry("Código:", ctbhisto.rec.codigo, "n06").insertOnly();
    f.entry("Apelido:", ctbhisto.rec.apelido, "s30").tip("Código Alternativo");
    f.entry("Histórico:", ctbhisto.rec.histo, "s140");
    Field code = f.dropCombo("Código Fato:", ctbhisto.rec.cod_fato).tip("Código Fato Contábil");
    // Leaving the code: a known fact brings its description. A description
    // needs a code (also at Ok).
    code.check([&facts](Form& form) {
        if (!form.validating()) {
            auto at = std::find_if(facts.begin(), facts.end(),
                                   [](const Fact& x) { return x.code == ctbhisto.rec.cod_fato; });
            if (at != facts.end()) {
                ctbhisto.rec.descr_fato = at->text;
                form.display();
            }
        }
        return ctbhisto.rec.descr_fato.clipped().empty() || ctbhisto.rec.cod_fato != 0;
    }).stopsSilently();
    Field description = f.entry("Descrição:", ctbhisto.rec.descr_fato, "s40").tip("Descrição Fato Contábil");
    // The pairing moves the focus without a word.
    description.check([](Form&) { return ctbhisto.rec.cod_fato == 0 || !ctbhisto.rec.descr_fato.clipped().empty(); })
        .stopsSilently();
    std::vector<rt::ui::Choice::Item> items;
    for (auto& x : facts) items.push_back({threeDigits(x.code) + " " + x.text, std::to_string(x.code)});
    rt::ui::Choice(&f.window(), code.control().id()).items(std::move(items));
    f.check(" Ativo", ctbhisto.rec.ativo);
    // A history without a fact stores no fact code; one without a nickname
    // none either (the nickname is unique in the company only when given).
    f.saveCheck([](Form&) {
        if (ctbhisto.rec.cod_fato == 0) ctbhisto.setNull(fieldIndexOf(ctbhisto, &ctbhisto.rec.cod_fato));
        if (ctbhisto.rec.apelido.clipped().empty()) ctbhisto.setNull(fieldIndexOf(ctbhisto, &ctbhisto.rec.apelido));
        return true;
    });
    f.run();
}
