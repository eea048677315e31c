// The supplier form: the supplier over four tabs (the person tab of its
// kind shown), the municipality and account lookups, the CNPJ and state tax
// number checks, and the link of its account holder after every save.
#include "registers/suppliers/forne.h"

#include <functional>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/options.h"
#include "data/tables/calbet.h"
#include "registers/accounting/ctbconta.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/address.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/partysearch.h"
#include "registers/common/picker.h"
#include "registers/customers/clientes_campos.h"
#include "registers/suppliers/correntista.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace {

// System option: a supplier needs its CNPJ/CPF (and a legal person its state
// tax number).
constexpr rt::Long DocumentRequired = 14010;

enum Tab { General, Natural, Legal, Representative };

std::string trimmed(const rt::Text& t) { return std::string(rt::clip(t.str())); }

void warn(std::string_view text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

bool readMunicipio(rt::Long id) {
    municipio.clear();
    municipio.rec.id = id;
    if (municipio.get("KEYID") == 0) return true;
    municipio.clear();
    return false;
}

// A CNPJ left blank or all zeros is not checked.
bool blankOrZero(std::string_view document) {
    return document.find_first_not_of("0./- ") == std::string_view::npos;
}

// The form's state beside the record.
struct Screen {
    rt::Long account = 0;              // the account holder's shown code
    std::string municipio, estado;
    std::vector<int> tabStarts;        // control id of each tab, in order
    rt::ui::Control tabs[4], rntrc, carrierKind, hopTo[3];   // Apelido, Fantasia, representative's name
    Field cpf, cnpj, stateTax;
    int lastTab = General;
    bool perCompany = false;

    int tabOf(int control) const {
        int tab = General;
        for (std::size_t i = 0; i < tabStarts.size(); ++i)
            if (control > tabStarts[i]) tab = static_cast<int>(i);
        return tab;
    }
};

void showMunicipio(Screen& s) {
    readMunicipio(forne.rec.id_municipio);
    s.municipio = trimmed(municipio.rec.nome);
    s.estado = trimmed(municipio.rec.estado);
}

// What follows the record on every refresh: the person tab of the kind, the
// carrier's fields, the municipality beside its code.
void follow(Form& form, Screen& s) {
    rt::Byte kind = forne.rec.pesso;
    s.tabs[Natural].hide(kind != 2);
    s.tabs[Legal].hide(kind != 1);
    bool carrier = forne.rec.transportador != 0 && form.action() != ViewRecord;
    s.rntrc.enable(carrier);
    s.carrierKind.enable(carrier);
}

// Tab or Enter reaching "&OK" goes on to the next tab instead.
void hopFromOk(Form& form, Screen& s) {
    rt::ui::Control to;
    if (s.lastTab == General) to = forne.rec.pesso == 1 ? s.hopTo[1] : s.hopTo[0];
    else if (s.lastTab == Natural || s.lastTab == Legal) to = s.hopTo[2];
    if (to) form.window().select(to);
}

// ---- field rules --------------------------------------------------------------

bool postcodeAccepted(Form& form) {
    forne.rec.cep = clientes::postalCode(forne.rec.cep.str());
    form.display();
    return true;
}

bool cpfAccepted(Form& form) {
    forne.rec.cgcpf = clientes::document(forne.rec.cgcpf.str(), 2);
    form.display();
    return true;
}

bool cnpjAccepted(Form& form) {
    if (forne.rec.pesso != 1) return true;
    forne.rec.cgcpf = clientes::document(forne.rec.cgcpf.str(), 1);
    form.display();
    std::string cnpj = trimmed(forne.rec.cgcpf);
    return blankOrZero(cnpj) || utils::CNPJ(cnpj, 1) != 0;
}

// Checked when the user leaves the field only: a refused number does not stop the save.
bool stateTaxAccepted(Form& form) {
    if (form.validating() || forne.rec.pesso != 1 || forne.rec.inscr.blank()) return true;
    readMunicipio(forne.rec.id_municipio);
    return utils::VALIDAIE(trimmed(forne.rec.inscr), utils::Uf(trimmed(municipio.rec.estado))) != 0;
}

bool municipioAccepted(Form& form, Screen& s) {
    if (form.validating()) return true;
    bool ok = foundOrPicked(forne.rec.id_municipio, readMunicipio, [] { return pickWith("BROWSEMUNIC"); },
                            [] { return municipio.rec.id; });
    showMunicipio(s);
    form.display();
    return ok;
}

bool accountingAccepted(Form& form) {
    if (form.validating()) return true;
    bool ok = foundOrPicked(
        forne.rec.codigo_contabil, accounting::readAccount,
        [] { return pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb)); },
        [] { return ctbconta.rec.codigo; });
    form.display();
    return ok;
}

// With the option on, a supplier without CNPJ/CPF (or a legal person without
// state tax number) is not saved.
bool documentsGiven(Form& form, Screen& s) {
    if (CFGSISTEMA(DocumentRequired) == 0) return true;
    if (forne.rec.cgcpf.blank()) {
        warn(forne.rec.pesso == 2 ? "Informe o CPF do fornecedor." : "Informe o CNPJ do fornecedor.");
        form.focus(forne.rec.pesso == 2 ? s.cpf : s.cnpj);
        return false;
    }
    if (forne.rec.pesso == 1 && forne.rec.inscr.blank()) {
        warn("Informe a inscrição estadual do fornecedor.");
        form.focus(s.stateTax);
        return false;
    }
    return true;
}

// Blank or zero values the database keeps as NULL.
bool nullsForBlanks(Form& form) {
    auto& t = form.table();
    auto& r = forne.rec;
    if (r.cgcpf.blank()) t.setNull(fieldIndexOf(t, &r.cgcpf));
    if (r.enquadramento.blank()) t.setNull(fieldIndexOf(t, &r.enquadramento));
    if (r.col_id_municipio == 0) t.setNull(fieldIndexOf(t, &r.col_id_municipio));
    if (r.id_empresa == 0) t.setNull(fieldIndexOf(t, &r.id_empresa));
    return true;
}

// The tables the form reads, open while it runs.
struct Tables {
    Tables() {
        municipio.open();
        ctbconta.open();
    }
    ~Tables() {
        ctbconta.close();
        municipio.close();
    }
};

void declare(Form& f, Screen& s) {
    auto& r = forne.rec;
    auto tab = [&](int i, std::string_view caption) {
        auto t = f.tab(caption);
        s.tabs[i] = t.handle();
        s.tabStarts.push_back(t.handle().id());
        return t;
    };
    auto contact = [&s](Form& form) {
        if (!form.validating()) form.window().select(s.hopTo[2]);
        return true;
    };
    auto bank = [&] {
        f.entry("Conta corrente:", r.cc, "s12");
        f.entry("Código da agência:", r.cagen, "s10");
        f.entry("Banco:", r.banco, "s25");
        f.entry("Agência:", r.agenc, "s30");
        f.entry("Pessoa contato:", r.conta, "s20").check(contact);
    };

    auto general = tab(General, " Dados &Cadastrais ");
    // Its rows packed, two or three fields each, so that the tab fits the frame.
    general.handle().packed();
    f.entry("Id:", r.id, "n06").readOnly().noHistory();
    // Both person tabs show the same fields: the one shown now shows them as they are.
    f.options("Pessoa:", r.pesso, "&Física|#2|&Jurídica|#1")
        .check([](Form& form) {
            form.display();
            return true;
        })
        .control()
        .beside();
    f.entry("Nome:", r.nome, "s50");
    f.entry("Endereço:", r.endereco, "s50");
    f.entry("Nº:", r.num_endereco, "s20").beside();
    f.entry("Bairro:", r.bairr, "s20");
    f.entry("CEP:", r.cep, "s9").check(postcodeAccepted).beside();
    f.entry("Município:", r.id_municipio, "n06").check([&s](Form& form) { return municipioAccepted(form, s); });
    general.entry("", s.estado, "s2").readOnly(true).beside().tip("Estado");
    general.entry("", s.municipio, "s30").readOnly(true).beside().tip("Nome");
    f.entry("Telefone:", r.ddd, "s4");
    f.entry("", r.fone, "s20").control().beside();
    f.entry("Fax:", r.fax, "s20").beside();
    f.entry("e-mail:", r.e_mail, "s40");
    f.entry("Data:", r.cadas, "d06b").beside();
    f.entry("Cód. Contábil:", r.codigo_contabil, "n06").check(accountingAccepted);
    f.dropCombo("Categoria:", r.categoria)
        .choicesFrom("SELECT DISTINCT categoria FROM tov.forne WHERE categoria IS NOT NULL ORDER BY categoria;")
        .beside();
    f.entry("Cód. Correntista:", s.account, "n06").noHistory().check([&s](Form&) {
        return suppliers::codeAgrees(s.account, forne.rec.cgcpf.str());
    });
    f.dropList("Enquadrame.:", r.enquadramento,
                          "NA - Não se Aplica|#NA|LR - Lucro Real|#LR|LP - Lucro Presumido |#LP|"
                          "EPP - Empresa Pequeno Porte|#EPP|ME - Microempresa|#ME|"
                          "MEI - Microempreendedor Individual|#MEI").beside();
    f.check("Transportador", r.transportador).control().beside();
    s.rntrc = f.entry("RNTRC Transportador:", r.rntrc_transp, "s20").control();
    auto carrierKind =
        f.dropList("Tipo do Transportador:", r.tp_transp, "0-TAC Agregado|#0|1-TAC Independente|#1|2-Outros|#2");
    carrierKind.beside();
    s.carrierKind = carrierKind.control();
    f.button("&Ender. Coleta", [&s](Form& form) {
        UpdEndColeta();
        showMunicipio(s);
        form.display();
    });

    tab(Natural, " Pessoa &Física");
    s.hopTo[0] = f.entry("Apelido:", r.fanta, "s40").control();
    s.cpf = f.entry("CPF:", r.cgcpf, utils::CnpjCpfPicture).check(cpfAccepted);
    f.entry("Carteira de identidade:", r.inscr, "s15");
    bank();

    tab(Legal, " Pessoa &Jurídica");
    s.hopTo[1] = f.entry("Fantasia:", r.fanta, "s40").control();
    s.cnpj = f.entry("CNPJ:", r.cgcpf, utils::CnpjCpfPicture).check(cnpjAccepted);
    s.stateTax = f.entry("Inscrição estadual:", r.inscr, "s15").check(stateTaxAccepted);
    bank();

    tab(Representative, " &Representante ");
    s.hopTo[2] = f.entry("Nome:", r.repre, "s20").control();
    f.entry("Telefone:", r.dddr, "s4");
    f.entry("", r.teler, "s20").control().beside();
    f.entry("Fax:", r.faxr, "s8");
    f.text("Obs.:", r.obs);
}

}  // namespace

void UpdateFORNE() {
    Screen s;
    s.perCompany = customersPerCompany();
    Tables tables;
    Form f(forne, "UpdateFORNE", "Atualização de Registros", 640, 600);
    // Enter moves on like Tab; the keypad's point types a point.
    f.window().keypadComma(false);
    f.ini("vrk01.INI")
        .titles("Novo Fornecedor", "Edita Fornecedor", "View Record")
        .buttons("&OK", "&Cancelar")
        .routines(RIUpdateForne, RIDeleteForne, RIUpdateForneBegin)
        .conflictFlag(0)
        .serial("tov.forne_id_forne_seq", forne.rec.id)
        .insertMode(InsertMode::StayOpen)
        // By the database's index names: the id is the database's, never in the buffer.
        .unique("forne_keyid", "ID Forne")
        .unique("forne_keycgcpf", "FOR:KEYCGCPF")
        .unique("forne_keyapelido", "Apelido + Id")
        .okRunsChecks()
        .audit("forne", [](Form&) { return std::to_string(forne.rec.id); },
               [](Form&) { return trimmed(forne.rec.nome) + " " + std::string(forne.rec.cgcpf.str()); });
    f.prime([&s](Form&) {
        auto& r = forne.rec;
        r.pesso = 1;
        r.cadas = rt::today();
        r.enquadramento = "NA";
        if (s.perCompany) r.id_empresa = glo::id_empresa;
        s.account = 0;
        showMunicipio(s);
    });
    f.saveCheck([&s](Form& form) { return documentsGiven(form, s); });
    f.saveCheck(nullsForBlanks);
    // The holder is linked after every save; a failed link leaves the supplier saved.
    f.afterInsert([&s](Form&) { suppliers::link(s.account, forne.rec.id); });
    f.afterChange([&s](Form&) { suppliers::link(s.account, forne.rec.id); });
    f.onRefresh([&s](Form& form) { follow(form, s); });
    f.onEvent([&s](Form& form, const rt::ui::Event& e) {
        if (e.open() || e.gainedFocus()) {
            showMunicipio(s);
            form.display();
        } else if (e.is(rt::ui::EventKind::Selected)) {
            auto c = form.window().control(e.control);
            if (c.kind() == rt::ui::ControlKind::Button && c.text() == "&OK") hopFromOk(form, s);
            else if (c.kind() != rt::ui::ControlKind::Button) s.lastTab = s.tabOf(e.control);
        }
        return false;
    });
    declare(f, s);
    if (GlobalRequest == ChangeRecord || GlobalRequest == ViewRecord) s.account = suppliers::linkedCode(forne.rec.id);
    f.run();
}

void UpdEndColeta() {
    auto& r = forne.rec;
    addressWindow(forne, {"Endereço de Coleta", r.col_ender, "s40", r.col_bairro, r.col_cep, "P##.###-###Pb",
                          r.col_id_municipio});
}
