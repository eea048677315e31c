// A row is a currency (tipo 1: kind "M", no periodicity, a conversion value)
// or an index (tipo 2: a kind and a periodicity, dated values of its own).
#include "registers/reference/moeind.h"

#include "data/globals.h"
#include "data/tables/calbet.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/reference/indicador.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

const char* periodName(rt::Byte perio) {
    static const char* names[] = {"", "Diário", "Mensal", "Bimestral", "Trimestral", "Semestral", "Anual"};
    // The codes index the table directly, 0 being the empty name. The type is unsigned, so the
    // upper bound is the only test needed, and a code above 6 gives an empty text.
    return perio <= 6 ? names[perio] : "";
}

namespace {

void warn(const char* text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// The values of the highlighted index; a currency or an empty list has none.
void updateValues(List& l) {
    // The order matters: there must be a row before it can be read, and it must be read into the
    // moeind buffer before its type is tested. BrowseIndicador then takes the index from that same
    // buffer.
    if (!l.hasRow() || l.readCurrent(false) != 0 || moeind.rec.tipo != 2) {
        warn("Tipo não permitir atualizar indice/cotação!");
        return;
    }
    // BrowseIndicador sets GlobalRequest to 0, so this list's own request is kept and put back.
    rt::Long request = GlobalRequest;
    BrowseIndicador();
    GlobalRequest = request;
    l.refresh();
}

}  // namespace

void BrowseMoeInd() {
    List l(moeind, "BrowseMoeInd", "Moedas / Índices", 640);
    l.ini("calbet.ini")
        .rights("Moedas e Índices", "Atualizar|Novo|Editar|Excluir")
        .popup(Popup::SelectOnly)
        .selectCaption("&Seleciona")
        .form(UpdateMoeInd);
    l.column("Id", moeind.rec.id, "n05", Align::Right)
        .column("Tipo", [](const RowView& r) {
            // The column works on the row's text, not on the buffer, so the codes are compared as
            // strings; a value other than 1 or 2 shows blank.
            std::string t = r.text(moeind.rec.tipo);
            return std::string(t == "1" ? "Moeda" : t == "2" ? "Indicador" : "");
        }, "s9")
        .column("Descrição", moeind.rec.d_sing, "s24")
        .column("Simbolo", moeind.rec.a_sing, "s6")
        .column("Data inicial", moeind.rec.dt_inicial, "d06b", Align::Center)
        .column("Data Final", moeind.rec.dt_fim, "d06b", Align::Center)
        .column("Periodicidade", [](const RowView& r) {
            return std::string(periodName(static_cast<rt::Byte>(std::atoi(r.text(moeind.rec.perio).c_str()))));
        }, "s10");
    l.tab("Id", "KEYID").stepLocator();
    l.tab("Descrição", "KEYD_SING").stepLocator();
    l.action("Atualiza Índice/Cotação", "Atualizar", updateValues);
    l.action("Importar", "", [](List& list) {
        // The import can open this register's list again as its picker, so the request is kept
        // around it as for the index values.
        rt::Long request = GlobalRequest;
        ImpIndicador();
        GlobalRequest = request;
        list.refresh();
    });
    l.run();
}

void UpdateMoeInd() {
    Form f(moeind, "UpdateMoeInd", "Moeda/Indice", 560, 400);
    f.ini("calbet.ini")
        .titles("Novo Moeda/Indice", "Editar Moeda/Indice", "View Record")
        .routines(RIUpdateMoeind, RIDeleteMoeind, RIUpdateMoeindBegin)
        .unique("KEYID", "Id (PK)")
        .okRunsChecks()
        .confirmCancel(false)
        .buttons("&Ok", "&Cancelar")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Grave)
        .prime([](Form&) { moeind.rec.cdeci = 2; });
    f.window().handle().packed();   // the periodicity's buttons in one row
    f.entry("Id:", moeind.rec.id, "n05").readOnly();
    // The number after # is what is stored, the word before it what is shown. The handles of this
    // field and of those the type governs are kept for the checks and the refresh below.
    Field tipo = f.dropList("Tipo:", moeind.rec.tipo, "Moeda|#1|Indicador|#2");
    Field kind = f.dropList("Tp do Indicador:", moeind.rec.tipo_indicador,
                            "Moeda|#M|Percentual|#P|Índice|#I|Acumulado|#A");
    f.entry("Descr. no singular:", moeind.rec.d_sing, "s45");
    f.entry("Abrev.:", moeind.rec.a_sing, "s10").beside();
    f.entry("Descr. no plural:", moeind.rec.d_plur, "s45");
    f.entry("Abrev.:", moeind.rec.a_plur, "s10").beside();
    f.entry("Data inicial", moeind.rec.dt_inicial, "d06b");
    f.entry("Data Final:", moeind.rec.dt_fim, "d06b").beside();
    Field conv = f.entry("Valor p/conversão:", moeind.rec.vl_conv, "n10.2");
    // Six is also the limit that the form of the index values applies to its picture, so a larger
    // setting would have no effect there. A new row starts with 2.
    f.entry("Nº casas decimais:", moeind.rec.cdeci, "n1").check([](Form&) {
        if (moeind.rec.cdeci <= 6) return true;
        warn("Casas decimais do indice não pode ser maior que seis!");
        return false;
    });
    Field period = f.options("Periodicidade", moeind.rec.perio,
                             "Diário|#1|Mensal|#2|Bimestral|#3|Trimestral|#4|Semestral|#5|Anual|#6");
    // An index needs its periodicity, a row its type: the focus alone tells.
    period.check([](Form&) { return moeind.rec.tipo != 2 || moeind.rec.perio != 0; }).stopsSilently();
    // A currency is of kind "M" without periodicity.
    tipo.check([](Form& form) {
        // Choosing currency overwrites a kind and a periodicity already picked, and the redraw
        // shows it. For an index both are left alone, and the periodicity's own check sees that
        // one is chosen.
        if (moeind.rec.tipo == 1) {
            moeind.rec.tipo_indicador = "M";
            moeind.rec.perio = 0;
            form.display();
        }
        return moeind.rec.tipo != 0;
    }).stopsSilently();
    auto values = f.button("&Atualizar Indicadores", [](Form& form) {
        // The value list works on the index in the moeind buffer, which is this form's row. It
        // also clears GlobalRequest, so the form's action is put back before the form goes on.
        BrowseIndicador();
        GlobalRequest = form.action();
        form.display();
    });
    // Which fields the type opens; an index gets values only once stored.
    f.onRefresh([=](Form& form) mutable {
        // A currency opens only the conversion value, an index only the kind and the periodicity.
        // While no type is chosen the kind is enabled and the other two keep their state.
        const bool currency = moeind.rec.tipo == 1, index = moeind.rec.tipo == 2;
        if (currency || index) {
            kind.control().enable(index);
            period.control().enable(index);
            conv.control().enable(currency);
        } else {
            kind.control().enable(true);
        }
        // Values carry the id of their index, so the button waits until the row is no longer being
        // inserted.
        values.enable(index && !form.inserting());
    });
    f.run();
}
