// Bearers: list and form. Beside the row, each bearer has two values in the
// station's registry (protest days and the boleto instruction) that the
// financial software's boleto printing reads, and a posting list of users
// and groups of the user-access library.
#include "registers/payments/portador.h"

#include <string>
#include <vector>

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/customers/clientes_campos.h"
#include "registers/payments/postingusers.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

// Slot 2 onwards of the form's rights, empty slots kept for their bits.
const std::string FormRights = "Usuários Lançtos|Prefixo Nr" + std::string(13, '|') + "CNAB" + std::string(5, '|') +
                               "Bloq. Lançto";

// Takes the id from the row at the moment of the call, so the registry keys and audit rows built
// on it follow whatever bearer portador holds then.
std::string idText() { return std::to_string(portador.rec.id); }

// For bearer 7, "Instrucao_" gives the key Instrucao_7. The id must be set in the row before this
// is called.
std::string registryKey(const char* name) { return name + idText(); }

// What the opening found in the registry and the row, and the posting list.
struct State {
    rt::Byte days = 0;
    // instruction is the text the form edits and remembered is its copy from the opening.
    // registryStep writes to the registry when the two differ.
    std::string instruction, remembered;
    std::vector<payments::PostingChoice> choices;
    rt::ui::VectorSource rows;
    rt::ui::ListBox list;

    // Rebuilds the lines from the row's text, so marks not yet put there by storeMarks would be
    // lost.
    void loadChoices() {
        choices = payments::postingChoices(portador.rec.usuarios_lanctos.str());
        showChoices();
    }
    // Each row carries its index in choices as its position text, which toggleMark turns back into
    // a number. The rows must be rebuilt whenever choices changes, or a line would point at
    // another entry.
    void showChoices() {
        std::vector<rt::ui::Row> r;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            const auto& c = choices[i];
            rt::ui::Row row{{c.type == 'T' ? "Todos" : c.type == 'G' ? "Grupo" : "Usuário", c.name,
                             c.marked ? "Sim" : ""},
                            std::to_string(i), {}};
            row.style.bold = c.marked;
            r.push_back(std::move(row));
        }
        rows.set(std::move(r));
        if (list) list.refresh();
    }
    // postingText stops at 50 entries, so with 51 marked the row holds a shortened text for a
    // while. postingFits therefore counts the marks, not the entries in the row.
    void storeMarks() {
        portador.rec.usuarios_lanctos = payments::postingText(payments::markedCodes(choices));
    }
};

// Cuts by characters, not bytes, so an accented letter is not split at the limit.
std::string clippedInstruction(const std::string& text) {
    return std::string(rt::charPrefix(text, payments::InstructionWidth));
}

// Marks or unmarks the highlighted line; lines sharing its entry go with it.
void toggleMark(Form& f, State& st) {
    // The button, the space bar and the double click all end here, so this one test keeps the
    // marks unchanged when the form is viewing or deleting.
    if (f.action() != InsertRecord && f.action() != ChangeRecord) return;
    const rt::ui::Row* r = st.list.current();
    if (!r) return;
    std::size_t i = std::stoul(r->position);
    if (i >= st.choices.size()) return;
    bool on = !st.choices[i].marked;
    // The stored text holds entries, not lines, so two names alike in their first 20 characters
    // can't be told apart when read back. If one stayed marked while the other was cleared, the
    // shared entry would remain in the text and both would come back marked.
    auto others = payments::sharingCode(st.choices, i);
    st.choices[i].marked = on;
    for (auto k : others) st.choices[k].marked = on;
    st.storeMarks();
    st.showChoices();
    // Marking gives access to more people than the line chosen, hence the warning; unmarking needs
    // none.
    if (on && !others.empty()) {
        std::string names;
        for (auto k : others) names += (names.empty() ? "" : ", ") + st.choices[k].name;
        rt::ui::message("\"" + st.choices[i].name + "\" e \"" + names +
                            "\" têm os mesmos 20 primeiros caracteres no nome e o mesmo código de acesso:|"
                            "todos eles terão acesso aos lançamentos deste portador.",
                        "Aviso", rt::ui::Icon::Exclamation);
    }
}

// The posting text from the marks; more entries than the column holds are refused.
bool postingFits(Form&, State& st) {
    // Lines sharing an entry count once: 51 marked lines of which two share an entry give 50 codes
    // and pass, while 51 distinct codes are refused. Fifty entries of 21 characters make a text of
    // 1050.
    auto codes = payments::markedCodes(st.choices);
    if (codes.size() > payments::MaxPostingEntries) {
        rt::ui::message("Foram marcados " + std::to_string(codes.size()) +
                            " usuários e/ou grupos: o portador admite no máximo " +
                            std::to_string(payments::MaxPostingEntries) + ".|Desmarque alguns e grave novamente.",
                        "Aviso", rt::ui::Icon::Exclamation);
        return false;
    }
    portador.rec.usuarios_lanctos = payments::postingText(codes);
    return true;
}

// Cuts and tells, but does not refuse: the result is true even after a cut. A text of 256
// characters loses its last one, and the form is redrawn before the message so that the user sees
// what will be stored.
bool instructionFits(Form& f, State& st) {
    if (rt::charCount(st.instruction) > payments::InstructionWidth) {
        st.instruction = clippedInstruction(st.instruction);
        f.display();
        rt::ui::message("A instrução do boleto foi cortada em " + std::to_string(payments::InstructionWidth) +
                            " caracteres.",
                        "Aviso", rt::ui::Icon::Exclamation);
    }
    return true;
}

// The protest days and the instruction that changed since the opening go to
// the registry, each with an audit row.
void registryStep(State& st) {
    const std::string company = std::to_string(glo::id_empresa);
    // Compared with the value at the opening, so a save that leaves the days alone writes neither
    // the registry nor an audit row. days and remembered are not updated here, and prime depends
    // on that for the next bearer.
    if (portador.rec.dias_protesto != st.days) {
        std::string days = std::to_string(portador.rec.dias_protesto);
        utils::GRAVAREGISTRO(payments::BoletoRoot, payments::BoletoSection, registryKey("Dia_protesto_"), days);
        GRAVALOG("ALT", "portador", idText(), "Dia protesto:" + days, company);
    }
    if (st.instruction != st.remembered) {
        utils::GRAVAREGISTRO(payments::BoletoRoot, payments::BoletoSection, registryKey("Instrucao_"),
                             st.instruction);
        // The audit row takes the first 100 characters, while the registry receives the whole
        // instruction.
        GRAVALOG("ALT", "portador", idText(), "Instrução:" + std::string(rt::charPrefix(st.instruction, 100)),
                 company);
    }
}

// A deleted bearer's registry values go with it: a new bearer given the same
// id must not print the old instruction.
void clearRegistry() {
    // The row must still hold the deleted bearer's id here, since the keys are built from it. A
    // value is emptied, not removed, and one that already reads as empty is not written again.
    for (const char* name : {"Dia_protesto_", "Instrucao_"})
        if (!utils::LEREGISTRO(payments::BoletoRoot, payments::BoletoSection, registryKey(name), "").empty())
            utils::GRAVAREGISTRO(payments::BoletoRoot, payments::BoletoSection, registryKey(name), "");
}

// The protest days and instruction as the form opens (for a new bearer, of
// its proposed id): what a save compares with.
void rememberOpening(State& st) {
    // The days come from the row and the instruction from the registry, so both the row and its id
    // must be in place before this runs.
    st.days = portador.rec.dias_protesto;
    st.instruction = clippedInstruction(
        utils::LEREGISTRO(payments::BoletoRoot, payments::BoletoSection, registryKey("Instrucao_"), ""));
    // The copy is taken after the cut. A registry text of 300 characters opens as 255 in both
    // fields, so the cut alone does not count as a change and an untouched save leaves the
    // registry as it was.
    st.remembered = st.instruction;
}

// The order matters: the posting text is set before loadChoices reads it, and the id before
// rememberOpening builds its key. With the window already open, remembered stays as it was: if it
// was empty and "X" was typed for bearer 7, "X" still differs from it when bearer 8 is saved, and
// so is written under 8 as well.
void prime(Form& f, State& st) {
    portador.rec.imp_bloq_dup = 1;
    portador.rec.usuarios_lanctos = payments::postingCode('T', "Todos");
    portador.rec.dias_lib_cobranca = 1;
    portador.rec.status = 1;
    portador.rec.ativo = 1;
    // A highest id of 12 proposes 13. A result with no number in it, as for an empty table, is
    // read as 0 and proposes 1.
    std::string top = QUERYSQL("SELECT MAX(id) FROM tov.portador");
    portador.rec.id = static_cast<rt::Long>(std::strtol(top.c_str(), nullptr, 10) + 1);
    st.loadChoices();
    // A bearer primed after a save keeps the opening's values and the instruction typed.
    if (!f.window().isOpen()) rememberOpening(st);
}

}  // namespace

void BROWSEPORTADOR() {
    List l(portador, "BrowsePortador", "Portadores", 700);
    l.ini("vrk01.INI").rights("Lista Portadores").form(UpdatePORTADOR);
    l.column("Id", portador.rec.id, "n03", Align::Right)
        .column("Nome", portador.rec.nome, "s30", Align::Left, 20)
        .column("Banco", portador.rec.banco_num, "n03b", Align::Right)
        .column("Nome do Banco", portador.rec.banco, "s35", Align::Left, 14)
        .groupHead("Banco", 2)
        .column("Agência", portador.rec.agencia_num, "n04b", Align::Right)
        .column("Nome da Agência", portador.rec.agenc, "s35", Align::Left, 14)
        .groupHead("Agência", 2)
        .column("Conta Corrente", portador.rec.cc_num, "n09b", Align::Right)
        .column("DV", portador.rec.cc_dv, "s2")
        .groupHead("Conta Corrente", 2);
    l.tab("Id", "KEYID").entryLocator("Id:", "n03");
    l.tab("Nome", "KEYNOME").incremental("Nome:", "s30");
    l.run();
}

// The callbacks hold st by reference, so it is declared before the form and outlives it. They
// share it for the whole run: prime fills it, the list and its button change it, the save checks
// test it and registryStep writes it out.
void UpdatePORTADOR() {
    State st;
    Form f(portador, "UpdatePORTADOR", " Portador", 620, 420);
    f.ini("vrk01.INI")
        .titles("Novo", "Editar", "Consultar")
        .rights("Portador", FormRights)
        .routines(RIUpdatePortador, RIDeletePortador, RIUpdatePortadorBegin)
        .conflictFlag(0)
        .insertMode(InsertMode::StayOpen)
        .unique("KEYID", "Id")
        .audit("portador", portador.rec.id, portador.rec.nome)
        .prime([&st](Form& form) { prime(form, st); })
        .afterInsert([&st](Form&) { registryStep(st); })
        .afterChange([&st](Form&) { registryStep(st); })
        .afterDelete([](Form&) { clearRegistry(); });
    // The keypad's decimal point types a point in this form, not a comma.
    f.window().keypadComma(false);

    f.tab("Dados");
    // The registry keys carry the id, so changing it on an existing bearer would leave its values
    // behind under the old keys.
    f.entry("Id:", portador.rec.id, "n06").insertOnly();
    f.entry("Descrição:", portador.rec.nome, "s40");
    f.entry("Nome Correntista:", portador.rec.nome_correntista, "s30");
    f.entry("Banco:", portador.rec.banco, "s35");
    f.entry("Código:", portador.rec.banco_num, "n03b").beside();
    f.entry("Agência:", portador.rec.agenc, "s35");
    f.entry("Número:", portador.rec.agencia_num, "n05b").beside();
    f.entry("DV Agência:", portador.rec.agencia_dv, "s2").beside();
    f.entry("Nº Conta Corrente:", portador.rec.cc_num, "n09b");
    f.entry("DV Conta:", portador.rec.cc_dv, "s2").beside();
    f.entry("Status:", portador.rec.status, "n03");
    f.entry("Limite Operacão:", portador.rec.limite_operacional, "n-15.2").beside();
    f.check("Portador", portador.rec.porta);
    f.check("Conta p/cobrança", portador.rec.cobra);
    f.check("Conta Corrente", portador.rec.cc);
    f.check("Considerar saldo no fluxo de caixa", portador.rec.si_fluxo_caixa);
    f.check("Preferêncial para Boleto", portador.rec.pref_boleto);

    f.tab("Endereço");
    f.entry("Endereço:", portador.rec.ender, "s40");
    f.entry("Bairro:", portador.rec.bairr, "s30");
    f.entry("Municipio:", portador.rec.munic, "s30");
    f.entry("Estado:", portador.rec.uf, "s2").beside();
    // Rewrites the code through postalCode and redraws it; it does not refuse what was typed.
    f.entry("CEP:", portador.rec.cep, "s9").check([](Form& form) {
        portador.rec.cep = clientes::postalCode(portador.rec.cep.str());
        form.display();
        return true;
    });

    f.tab("Contabilidade");
    f.entry("Código Contabil:", portador.rec.cod_ctb, "n09b");
    f.entry("Código Contabil Desconto:", portador.rec.cod_ctb_desconto, "n09b");
    f.note("999999 = não gera lançamento contábil de desconto para este portador");
    f.entry("Código Contabil Cobrança:", portador.rec.cod_ctb_cobr, "n09b");
    f.entry("Data Inicial Contabilização:", portador.rec.dt_ini_contab, "d06b")
        .tip("Gera Lançamento Contábil")
        .locked();
    f.entry("Data Bloqueio Lançamento:", portador.rec.data_bloq_lancto, "d06b").right("Bloq. Lançto");
    f.entry("Lib. Cobrança:", portador.rec.dias_lib_cobranca, "n03");
    f.note("(Para crédito, em dias)");

    f.tab("Boleto");
    f.check("Imprimir Bloqueto/Duplicata", portador.rec.imp_bloq_dup);
    f.entry("Nosso Número - Prefixo:", portador.rec.pre_n_nr, "s15").right("Prefixo Nr");
    f.entry("Sequencial:", portador.rec.seq_n_nr, "n09b");
    f.entry("Dias para Protesto:", portador.rec.dias_protesto, "n03");
    // Bound to the form's state, not to a column of the row. It reaches the registry through
    // registryStep, after the row is inserted or changed.
    f.text("Instrução Boleto:", st.instruction);

    auto cnab = f.tab("Arquivo CNAB");
    // The name must match one in FormRights, where place gives the slot: "Usuários Lançtos" is 2,
    // "Prefixo Nr" 3, "CNAB" 16 after thirteen separators, and "Bloq. Lançto" 21 after five more.
    f.right(cnab.handle(), "CNAB");
    f.entry("Código Empresa:", portador.rec.cobr_codempresa, "s20");
    f.entry("Carteira:", portador.rec.cobr_carteira, "s3");
    f.entry("Variação Carteira:", portador.rec.cobr_variacao, "s2");
    f.entry("Nº Convênio:", portador.rec.cobr_convenio, "n09b");

    auto users = f.tab("Usuários");
    f.right(users.handle(), "Usuários Lançtos");
    f.note("Selecione os usuários e/ou grupos");
    f.note("teram acesso aos lançamentos.");
    // Must come before loadChoices and the event handler below, which both use st.list.
    st.list = users.list({{"Tipo", "", 8}, {"Usuário/Grupo", "", 20}, {"Acesso", "", 6}}).source(st.rows).rows(10);
    st.list.alert({rt::ui::Key::Space, rt::ui::Key::DoubleClick});
    auto mark = f.button("&Marcar/Desmarcar", [&st](Form& form) { toggleMark(form, st); }, "Usuários Lançtos");

    f.saveCheck([&st](Form& form) { return postingFits(form, st); });
    f.saveCheck([&st](Form& form) { return instructionFits(form, st); });
    // No entry of this form sets id_municipio, so a zero is turned into a null here before the row
    // is saved.
    f.saveCheck([](Form&) {
        if (portador.rec.id_municipio == 0) portador.setNull(portador.fieldIndex("ID_MUNICIPIO"));
        return true;
    });
    // The keys on the list do not pass through the button, so the right is tested again here. When
    // viewing, the button is disabled as the window opens.
    f.onEvent([&st, mark](Form& form, const rt::ui::Event& e) {
        if (e.open() && form.action() == ViewRecord) rt::ui::Control(mark).disable();
        if ((e.keyed(rt::ui::Key::Space, st.list) || e.keyed(rt::ui::Key::DoubleClick, st.list)) &&
            form.allowed("Usuários Lançtos"))
            toggleMark(form, st);
        return false;
    });

    // The row is already in portador for these two requests. An insertion gets the same loading
    // from prime, once its id is known, and a deletion needs none because clearRegistry reads the
    // registry itself.
    if (GlobalRequest == ChangeRecord || GlobalRequest == ViewRecord) {
        rememberOpening(st);
        st.loadChoices();
    }
    f.run();
}
