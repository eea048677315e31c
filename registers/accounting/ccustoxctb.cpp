// Cost centre x accounting account: rows of one origin. Both codes must name
// analytic rows that exist when the row is saved.
#include "registers/accounting/ccustoxctb.h"

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "registers/accounting/ctbconta.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/picker.h"
#include <tuple>

#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

void warn(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// Looks the centre up by code within the current company, not the accounting company that the link
// rows carry. A found row stays in the shared ccusto buffer, where the callers read its kind and
// description. A miss clears the buffer so that the sought code does not linger there as if it
// were a row.
bool readCostCentre(rt::Long code) {
    ccusto.clear();
    ccusto.rec.codigo = code;
    ccusto.rec.id_empresa = glo::id_empresa;
    if (ccusto.get("KEYCODIGO") == 0) return true;
    ccusto.clear();
    return false;
}

// A name shown beside a code, read again when the code changes.
struct Beside {
    // Starts at -1 so that the first refresh of a new row, whose code is still 0, counts as a
    // change.
    rt::Long read = -1;
    std::string text;
    template <class Read>
    void follow(rt::Long code, Read name) {
        // The same code again returns without touching the table. With 12 read, another 12 does
        // nothing, while 13 reads the name anew, so a name changed elsewhere shows only after the
        // code changes.
        if (code == read) return;
        read = code;
        text = name(code);
    }
};

struct Names {
    Beside company, centre, account;
};

std::string companyName(rt::Long id) {
    empresa.clear();
    empresa.rec.id_empresa = id;
    return empresa.get("PK_EMPRESAS") == 0 ? std::string(empresa.rec.nome.clipped()) : std::string();
}

// The tables the form reads beside its own, open while it runs.
struct Lookups {
    // These tables must be open before the first check or refresh, since readCostCentre and
    // companyName read them without opening them.
    Lookups() {
        ccusto.open();
        ctbconta.open();
        empresa.open();
    }
    ~Lookups() {
        empresa.close();
        ctbconta.close();
        ccusto.close();
    }
};

}  // namespace

void BROWSECCUSTOXCTB(std::string origin) {
    // The last argument FALSE makes the setting last for the database session instead of ending
    // with the transaction.
    QUERYSQL("SELECT SET_CONFIG('vrk.semaforo', '0', FALSE);");
    // Cut before either lambda captures it, so that new rows and the filter use the same text.
    origin = std::string(rt::charPrefix(origin, 20));
    const std::string companies = "c.id_empresa=" + std::to_string(glo::id_empresa);
    List l(ccustoxctb, "BrowseCCustoXCTB", "Centro de Custos x Conta Contábil", 620, 360);
    l.ini("vrktov.ini").viewButton("Con&sulta").popup(Popup::ViewOnly).rows(10);
    // The origin is filled in only on insert, because its entry is read-only in the form. An
    // existing row keeps the origin it has.
    l.form([origin] {
        if (GlobalRequest == InsertRecord) ccustoxctb.rec.origem = origin;
        UPDATECCUSTOXCTB();
    });
    // The left joins keep a link in the list even when its centre or account no longer exists.
    // Centres are matched in the current company, accounts in the company of the link row.
    l.source("SELECT x.*, c.descricao AS ccusto_descricao, a.nome AS conta_nome FROM dulvan.ccustoxctb x"
             " LEFT JOIN dulvan.ccusto c ON " + companies + " AND c.codigo=x.cod_ccusto"
             " LEFT JOIN calbet.ctbconta a ON a.id_empresa=x.id_empresa AND a.codigo=x.cod_ctbconta");
    l.column("Código", ccustoxctb.rec.cod_ccusto, "n06", Align::Right)
        .joined("Descrição", "ccusto_descricao", "s40")
        .groupHead("Centro de Custos", 2)
        .column("Código", ccustoxctb.rec.cod_ctbconta, "n06", Align::Right)
        .joined("Descrição", "conta_nome", "s40")
        .groupHead("Conta Contábil", 2);
    l.tab("", "PK_CCUSTOXCTB").stepLocator();
    // This is the same company and origin that new rows receive, so an added link appears in the
    // list it was added from.
    l.filter([origin] {
        return "id_empresa=" + std::to_string(glo::id_empctb) + " AND origem=" + TXTSQL(origin, 1);
    });
    l.run();
}

void UPDATECCUSTOXCTB() {
    auto& r = ccustoxctb.rec;
    // The order of these locals matters: they are destroyed in reverse, so the form goes before
    // the names its entries show, and the tables close last.
    Lookups open;
    Names names;
    Form f(ccustoxctb, "Updateccustoxctb", "Form ccustoxctb", 520, 240);
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "Consultar")
        .routines(RIUpdateCcustoxctb, RIDeleteCcustoxctb, RIUpdateCcustoxctbBegin)
        .okRunsChecks()
        .unique("PK_CCUSTOXCTB", "Id (PK)")
        .unique("KEYORIGEM", "Empresa + Origem + Centro de Custos")
        .prime([](Form&) { ccustoxctb.rec.id_empresa = glo::id_empctb; });
    f.window().keypadComma(true);
    f.entry("Empresa:", r.id_empresa, "n06").readOnly();
    f.entry("", names.company.text, "s30").readOnly().beside();
    f.entry("Origem:", r.origem, "s20").readOnly();
    Field centre = f.entry("Centro de Custos:", r.cod_ccusto, "n06").tip("Código do Centro de Custos");
    // While the whole form is being validated the check passes at once, leaving the verdict to the
    // save check and keeping the picker from opening. Otherwise the code comes from the row the
    // picker leaves in the ccusto buffer.
    centre.check([](Form& form) {
        if (form.validating()) return true;
        return foundOrPicked(ccustoxctb.rec.cod_ccusto, readCostCentre, [] { return pickWith("BROWSECCUSTO"); },
                             [] { return ccusto.rec.codigo; });
    });
    f.entry("", names.centre.text, "s40").readOnly().beside();
    Field account = f.entry("Conta Contábil:", r.cod_ctbconta, "n06").tip("Código da Conta Contábil");
    account.check([](Form& form) {
        if (form.validating()) return true;
        return foundOrPicked(
            ccustoxctb.rec.cod_ctbconta, accounting::readAccount,
            [] { return pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb)); },
            [] { return ctbconta.rec.codigo; });
    });
    f.entry("", names.account.text, "s40").readOnly().beside();
    // Both rows read again at Ok: one deleted meanwhile blocks the save.
    f.saveCheck([centre, account](Form& form) {
        // The read must come first, as it fills the buffer whose kind is then tested. A centre
        // that exists but has kind "S" is refused just like a missing one.
        if (!readCostCentre(ccustoxctb.rec.cod_ccusto) || ccusto.rec.tipo.clipped() != "A") {
            warn("Centro de Custos Inválido!");
            form.focus(centre);
            return false;
        }
        if (!accounting::readAccount(ccustoxctb.rec.cod_ctbconta) || ctbconta.rec.ana_sin.clipped() != "A") {
            warn("Conta Contábil Inválida!");
            form.focus(account);
            return false;
        }
        return true;
    });
    f.onRefresh([&names](Form& form) {
        // The codes are compared before and after, so the form is redrawn only when one of the
        // three names was read again.
        auto before = std::make_tuple(names.company.read, names.centre.read, names.account.read);
        names.company.follow(ccustoxctb.rec.id_empresa, companyName);
        // An unknown code gives an empty text, so the name of the previous centre does not stay
        // beside it.
        names.centre.follow(ccustoxctb.rec.cod_ccusto, [](rt::Long c) {
            return readCostCentre(c) ? std::string(ccusto.rec.descricao.clipped()) : std::string();
        });
        names.account.follow(ccustoxctb.rec.cod_ctbconta, [](rt::Long c) {
            return accounting::readAccount(c) ? std::string(ctbconta.rec.nome.clipped()) : std::string();
        });
        if (before != std::make_tuple(names.company.read, names.centre.read, names.account.read)) form.display();
    });
    f.run();
}
