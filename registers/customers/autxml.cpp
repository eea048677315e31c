/*
 * Lists and edits the people authorised to fetch XML files, for a customer or for one invoice.
 * BrowseAutXML stores the origin per thread, and the form it opens reads it from there; the id
 * comes from the current invoice or customer buffer, which must hold the right row before the list
 * opens. The limit is tested before the form opens and again inside the save's transaction.
 */
#include "registers/customers/autxml.h"

#include <algorithm>
#include <cctype>

#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace {

// The most rows one origin may have; the two messages about it spell out the number themselves.
constexpr int Limit = 10;
thread_local std::string origin;   // the list's origin, for its form

// Any origin other than "NF" is taken as the customer in the buffer.
std::string originId() { return std::to_string(origin == "NF" ? nf.rec.id_nf : corrent.rec.id); }

// Letters and digits in capitals, as numbers are compared.
std::string plain(std::string_view text) { return rt::upper(utils::SOALFANUM(text)); }

// The rows of the origin in the table as this thread names it (a new
// customer's are staged).
std::string ofOrigin() {
    // The name is asked for at each call, so the count follows the table to a staging copy when
    // the customer form has renamed it.
    return autorizadoxml.name() + " WHERE tab_origem=" + TXTSQL(origin) + " AND id_origem=" + originId();
}

// True while there is room: with 9 rows the insert goes on, with 10 the user is told and it stops.
bool full() {
    if (std::strtol(QUERYSQL("SELECT count(*) FROM " + ofOrigin()).c_str(), nullptr, 10) < Limit) return true;
    rt::ui::message("Limite de autorização de acesso ao XML é 10 pessoas!", "Aviso", rt::ui::Icon::Exclamation,
                    rt::ui::Ok);
    return false;
}

// The refusal of a number the origin already authorises ("" none).
std::string alreadyAuthorised(const std::string& number) {
    // Both sides of each comparison are reduced to letters and digits, so punctuation in the
    // invoice or customer record does not hide a match. The caller must pass the number already in
    // that form.
    if (origin == "NF") {
        if (number == plain(nf.rec.cnpj_emitente.str()) || number == plain(nf.rec.inscr_desrem.str()))
            return "Emitente/Destinatário já estão autorizados!";
        if (number == plain(nf.rec.inscr_transp.str())) return "Transportador já está autorizado!";
        return {};
    }
    return number == plain(corrent.rec.cgcpf.str()) ? "Cliente já está autorizado!" : "";
}

}  // namespace

namespace autxml {
std::string stored(std::string_view number, int type) {
    std::string n = plain(number);
    // With type 1, "191" becomes "00000000000191". An empty number stays empty, one with letters
    // is not padded, and a longer one is not cut.
    std::size_t width = type == 2 ? 11 : 14;
    if (!n.empty() && n.size() < width && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
        n.insert(0, width - n.size(), '0');
    return n;
}
}  // namespace autxml

void BrowseAutXML(std::string from) {
    // Set before the list is built, because its filter, the limit test and the form all read it.
    origin = from;
    List l(autorizadoxml, "BrowseAutXML", "Pessoas autorizadas a acessar o XML", 360, 300);
    l.ini("tolvami.ini")
        .rights("AutorizadoXML", "Concultar|Editar|Novo|Excluir")
        .right(Action::View, "Concultar")
        .viewButton("Con&sulta")
        .popup(Popup::ViewOnly)
        .form(UpdateAutXML)
        // The limit is told before the insert right is tested.
        .beforeForm([](List&, rt::Long action) { return action != InsertRecord || full(); })
        .checkBeforeRights();
    l.column("Tipo", [](const RowView& r) { return r.text(autorizadoxml.rec.tipo) == "2" ? "CPF" : "CNPJ"; })
        .column("CNPJ / CPF", [](const RowView& r) { return utils::CNPJCPF(r.text(autorizadoxml.rec.cnpj_cpf)); },
                "s18");
    l.tab("Id", "PK_AUTORIZADOXML");
    // A function rather than a fixed text: the origin and its id are taken when the filter is
    // asked for.
    l.filter([] { return "tab_origem=" + TXTSQL(origin) + " AND id_origem=" + originId(); });
    l.run();
}

void UpdateAutXML() {
    // The entry works on this text, not on the record; the open event fills it and the save check
    // writes it back in stored form.
    rt::String<18> number;   // as shown, with its punctuation
    Form f(autorizadoxml, "UpdateAutXML", "Autorizado XML", 360, 160);
    f.ini("tolvami.ini")
        .titles("Novo", "Editar", "Consultar")
        .buttons("&Ok", "&Cancela")
        .routines(RIUpdateAutorizadoxml, RIDeleteAutorizadoxml)
        .conflictFlag(1)
        .oneTransaction()
        .unique("PK_AUTORIZADOXML", "Id da autorizadoxml")
        .unique("KEY_AUTORIZADOXML_CNPJ_CPF", "tab_origem + id_origem + cnpj_cpf");
    f.prime([](Form&) {
        // A new row starts as CNPJ and already belongs to the origin.
        autorizadoxml.rec.tipo = 1;
        autorizadoxml.rec.tab_origem = origin;
        autorizadoxml.rec.id_origem = std::strtol(originId().c_str(), nullptr, 10);
    });
    f.dropList("Tipo de inscrição:", autorizadoxml.rec.tipo, "CNPJ|#1|CPF|#2");
    Field entry = f.entry("CNPJ / CPF:", number, utils::CnpjCpfPicture).tip("CNPJ/CPF Autorizado");
    entry.check([&number](Form& form) {
        number = utils::CNPJCPF(number.str());
        form.display();
        // The type chosen above decides which check applies, so the same digits may pass as one
        // and fail as the other.
        if (autorizadoxml.rec.tipo == 2) {
            if (utils::CPF(number.str())) return true;
            rt::ui::message("CPF inválido!", "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
            return false;
        }
        return utils::CNPJ(number.str(), 1) != 0;
    });
    f.onEvent([&number](Form& form, const rt::ui::Event& e) {
        if (!e.open()) return false;
        number = utils::CNPJCPF(autorizadoxml.rec.cnpj_cpf.str());
        form.display();
        return true;
    });
    f.saveCheck([&](Form& form) {
        auto& r = autorizadoxml.rec;
        // The number goes into the record first, since the refusal is tested on its stored form. A
        // refused number keeps the form open with the focus on the entry.
        r.cnpj_cpf = autxml::stored(number.str(), r.tipo);
        r.id_origem = std::strtol(originId().c_str(), nullptr, 10);
        std::string refusal = alreadyAuthorised(std::string(r.cnpj_cpf.clipped()));
        if (refusal.empty()) return true;
        rt::ui::message(refusal, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        form.focus(entry);
        return false;
    });
    // Two stations adding the tenth person at once: the origin's count is
    // taken under its lock, after this row was added.
    f.afterInsert([](Form& form) {
        // The lock lasts until the transaction ends, so a second station waits here until the
        // first has committed or rolled back.
        QUERYSQL("SELECT pg_advisory_xact_lock(hashtext(" + TXTSQL(origin) + "), " + originId() + ")");
        // The new row is already in the count, hence "> Limit" here against "< Limit" before the
        // insert: 10 passes and 11 fails the save.
        if (std::strtol(QUERYSQL("SELECT count(*) FROM " + ofOrigin()).c_str(), nullptr, 10) > Limit)
            form.failSave("Limite de autorização de acesso ao XML é 10 pessoas!");
    });
    f.run();
}
