// An account of the accounting company's chart: its classification by the
// company's mask, the rules that tie its fields to its type and kind, and its
// links to the official referential chart (written at once, on their own).
#include "registers/accounting/ctbconta.h"

#include <map>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "data/tables/passthrough.h"
#include "registers/accounting/ctbconta_links.h"
#include "registers/accounting/ctbhisto.h"
#include "registers/accounting/mascara.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace {

constexpr const char* AccountTypes =
    "Outras contas|#0|Caixa|#20|Clientes - Sintetica|#100|Fornecedores - Sintetica|#110|"
    "Tributos - Despesas|#520|Tributos - A Recolher|#540|Tributos - A Recuperar|#560|"
    "Tributos - A Recuperar - Ativo Permantente|#570|Tributos - Retido na Fonte|#580|Receita de Juros|#600|"
    "Despesa de Juros|#605|Despesas de Cobrança|#610|Desconto Concedidos|#620|Desconto Recebidos|#625|"
    "Resultados Acumulados|#810|Lucro Distribuido|#820|Apuração de Resultado|#850|Despesas|#910|"
    "Multa, Juros e Correção de Tributos|#980";

bool oneOf(rt::Long v, std::initializer_list<rt::Long> list) {
    for (rt::Long x : list)
        if (v == x) return true;
    return false;
}

std::string company() { return std::to_string(ctbconta.rec.id_empresa); }

// The field's position is found from the member's address, so the argument has to be a member of
// ctbconta.rec itself, not of a copy.
template <class M>
int indexOf(const M& member) {
    return fieldIndexOf(ctbconta, &member);
}

// The statement groups of the form: word, the account's code, its field.
struct Group {
    // The word serves as the key in grupocontas, as the label on the form and as the test for the
    // DRE and DVA rules, so changing it changes all three.
    const char* word;
    rt::String<20> CtbcontaRecord::*code;
    Field field;
    rt::ui::Prompt description;
};

// State of one run of the form. The form's callbacks hold references to it, so it has to outlive
// the form; the controls are filled in while the tabs are built and used by the rules afterwards.
struct Account {
    SisempRecord company;          // the accounting company's row
    int companyError = 0;          // its read's error (0, or 35 when missing)
    std::vector<rt::ui::Choice::Item> branches;
    std::vector<Group> groups;
    Field type, typeCode, branch, anaSin, inactiveFrom, blockDate, histDb, histCr;
    rt::ui::Prompt spedMask, spedName;
    rt::ui::Control spedTab;
    accounting::LinkInput link;
    // What the rules read from the database, by what they read it for.
    std::string natureKey;
    // Belongs to natureKey; zero means that no nature was found, and is remembered like any other
    // result.
    rt::Long nature = 0;
    std::map<std::string, std::string> groupTexts;
};

// Leaves a copy of the row in the account state, so the rest of the form does not depend on
// sisemp, which is closed again here. On failure the copy is blank, and so is its mask.
void readCompany(Account& a) {
    sisemp.open();
    sisemp.clear();
    sisemp.rec.id_empresa = glo::id_empctb;
    a.companyError = sisemp.get("KEYID");
    if (a.companyError != 0) sisemp.clear();
    a.company = sisemp.rec;
    sisemp.close();
}

// The head office and the branches: the companies sharing the first ten
// characters of the tax number, and "all" (0).
std::vector<rt::ui::Choice::Item> branchesOf(const SisempRecord& c) {
    // "All" comes first and is the only choice when the company has no tax number.
    std::vector<rt::ui::Choice::Item> out{{"Matriz/Filiais (Todas)", "0"}};
    std::string root(rt::charPrefix(c.inscricao.clipped(), 10));
    if (rt::clip(root).empty()) return out;
    // The upper bound is the root followed by nines, so the range takes in the tax numbers that
    // begin with the root whatever digits follow.
    if (QUERYSQL("SELECT id_empresa, nome, inscricao FROM calbet.empresa WHERE inscricao>=" + TXTSQL(root) +
                     " AND inscricao<=" + TXTSQL(root + "99999999") + " ORDER BY id_empresa;",
                 &sql) == "1")
        do {
            out.push_back({std::string(sql.rec.c2.clipped()) + " (" + std::string(sql.rec.c3.clipped()) + ")",
                           std::string(sql.rec.c1.clipped())});
        } while (sql.next() == 0);
    return out;
}

// The proposed code is one above the highest below 100000: after 1520 comes 1521. With no account
// yet the query gives an empty text, which reads as 0, and the first code is 1.
void primeNew(const Account& a) {
    auto& r = ctbconta.rec;
    r.ativa = 1;
    r.data = rt::date(1, 1, static_cast<int>(a.company.ctb_exercicio));
    r.infusuario = 1;
    r.id_empresa = glo::id_empctb;
    // Codes from 100000 up are kept apart and never proposed from.
    std::string last = QUERYSQL("SELECT codigo FROM calbet.ctbconta WHERE id_empresa=" + company() +
                                " AND codigo<100000 ORDER BY codigo DESC LIMIT 1;");
    r.codigo = static_cast<rt::Long>(std::atol(last.c_str())) + 1;
}

// The nature of the nearest account at or before this one in mask order that has one.
rt::Long natureOf(Account& a) {
    std::string key = company() + "|" + std::string(ctbconta.rec.mascara.clipped());
    // The rules run on each refresh, so the query is repeated only when the company or the mask
    // has changed. The key always holds a "|", so it differs from the empty initial one and the
    // first call does query.
    if (key != a.natureKey) {
        a.natureKey = key;
        // Descending order with a limit of one picks the nearest mask at or below this one. An
        // account without a nature thus takes that of a preceding one, often its parent: 1.1.01
        // can take it from 1.1.
        a.nature = static_cast<rt::Long>(std::atol(
            QUERYSQL("SELECT cod_natureza FROM calbet.ctbconta WHERE id_empresa=" + company() +
                     " AND mascara<=" + TXTSQL(ctbconta.rec.mascara.clipped(), 1) +
                     " AND cod_natureza>0 ORDER BY mascara DESC LIMIT 1;")
                .c_str()));
    }
    return a.nature;
}

std::string groupText(Account& a, const char* word, const std::string& code) {
    if (rt::clip(code).empty()) return {};
    std::string key = company() + "|" + word + "|" + code;
    auto at = a.groupTexts.find(key);
    if (at != a.groupTexts.end()) return at->second;
    std::string text(rt::clip(QUERYSQL("SELECT descricao FROM calbet.grupocontas WHERE id_empresa=" + company() +
                                       " AND grupo=" + TXTSQL(word) + " AND codigo=" + TXTSQL(code) + ";")));
    // An empty description is kept too, so an unknown code is not looked up again while the form
    // is open.
    a.groupTexts.emplace(key, text);
    return text;
}

// The fields that follow the account's type, kind and situation.
void applyRules(Form& form, Account& a) {
    auto& r = ctbconta.rec;
    const bool editing = form.action() == InsertRecord || form.action() == ChangeRecord;
    const bool analytic = r.ana_sin == "A";
    bool changed = false;
    auto enable = [&](Field& f, bool on, const char* right) {
        // A field opens only when both the rule and the user's right allow it; a right alone does
        // not open a field the account's type excludes.
        if (editing) f.control().enable(on && form.allowed(right));
    };
    enable(a.branch, oneOf(r.tip_conta, {100, 110, 520, 540, 560, 570, 580}), "Matriz/Filiais");
    const bool taxes = oneOf(r.tip_conta, {520, 540, 560, 570, 580});
    enable(a.typeCode, taxes, "Cod. Tipo");
    // Type 910 keeps its code although the field is closed to it, because prepareSave numbers that
    // type itself. Clearing it here would lose the number already given.
    if (editing && !taxes && r.tip_conta != 910 && r.codigo_tipo != 0) {
        r.codigo_tipo = 0;
        changed = true;
    }
    // The nature is looked up for analytic accounts only, as the && stops before the query for the
    // others. DRE and DVA depend on this result; the remaining groups stay open.
    const bool income = analytic && oneOf(natureOf(a), {4, 104});
    for (auto& g : a.groups) {
        bool incomeOnly = std::string(g.word) == "DRE" || std::string(g.word) == "DVA";
        enable(g.field, !incomeOnly || income, "");
        g.description.text(groupText(a, g.word, std::string((r.*g.code).clipped())));
    }
    enable(a.inactiveFrom, r.ativa == 0, "");
    // An active account cannot keep an inactivation date, so ticking "Ativa" again drops the date
    // typed before.
    if (editing && r.ativa != 0 && r.data_inativa != 0) {
        r.data_inativa = 0;
        changed = true;
    }
    enable(a.blockDate, analytic, "Data Bloqueio");
    if (editing && !analytic && r.ctb_dt_bloq != 0) {
        r.ctb_dt_bloq = 0;
        changed = true;
    }
    a.spedMask.text(std::string(r.mascara.clipped()));
    a.spedName.text(std::string(r.nome.clipped()));
    a.spedTab.enable(a.company.gera_sped_contabil != 0);
    if (changed) form.display();
}

// A history code of the account's company; one that does not exist is
// chosen from the company's histories (cancelled: the focus stays).
bool historyFound(Form& form, rt::Long& code) {
    // Zero means no history and passes here; prepareSave refuses it later when the account has a
    // type code.
    if (code == 0) return true;
    if (QUERYSQL("SELECT count(*) FROM calbet.ctbhisto WHERE id_empresa=" + company() +
                 " AND codigo=" + std::to_string(code)) == "1")
        return true;
    // The list works as a picker through the global request and response, and leaves the chosen
    // row in ctbhisto.rec, from which the code is taken.
    GlobalRequest = SelectRecord;
    BrowseCtbHisto(company());
    if (GlobalResponse != RequestCompleted) return false;
    code = ctbhisto.rec.codigo;
    form.display();
    return true;
}

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// The checks and settings of a save, in order; false stops it with the focus
// on the field at fault.
bool prepareSave(Form& form, Account& a) {
    auto& r = ctbconta.rec;
    // Taken before anything below writes to the record, so that the settings made here do not
    // count as the user's changes when the alteration date is decided.
    const bool differs = form.changed();
    // Entries in ctblanct refer to the account by its id, so one that already has entries cannot
    // be turned into a synthetic one.
    if (form.action() == ChangeRecord && r.ana_sin == "S" &&
        std::atol(QUERYSQL("select count(*) from calbet.ctblanct where id_ctbconta=" +
                           std::to_string(r.id_ctbconta)).c_str()) > 0) {
        notice("Conta com movimento vinculado não pode ser sintética!");
        form.focus(a.anaSin);
        return false;
    }
    // An account with a type code needs both histories. This stands before the numbering of type
    // 910, so a code first given below is not yet seen here.
    if (r.codigo_tipo != 0) {
        if (r.hist_db == 0) {
            form.focus(a.histDb);
            return false;
        }
        if (r.hist_cr == 0) {
            form.focus(a.histCr);
            return false;
        }
    }
    // A synthetic account carries no opening balance of its own, so the amount and its debit or
    // credit mark are both emptied.
    if (r.ana_sin == "S") {
        r.si_valor = rt::Dec<7, 2>();
        r.si_dc = "";
    }
    if (r.tip_conta == 910) {
        // The next code of type 910 free in the company and company scope.
        auto taken = [&] {
            return QUERYSQL("SELECT count(*) FROM calbet.ctbconta WHERE tip_conta=910 AND codigo_tipo=" +
                            std::to_string(r.codigo_tipo) + " AND cod_matriz_filial=" +
                            std::to_string(r.cod_matriz_filial) + " AND id_empresa=" + company() +
                            " AND id_ctbconta<>" + std::to_string(r.id_ctbconta)) == "1";
        };
        while (taken()) ++r.codigo_tipo;
    }
    const std::string dre(r.grupo_dre.clipped());
    if (!dre.empty()) {
        std::string mark = QUERYSQL("SELECT COALESCE(indicador, ' ') FROM calbet.grupocontas WHERE id_empresa=" +
                                    company() + " AND grupo='DRE' AND codigo=" + TXTSQL(dre) + ";");
        // The mark is empty when the company has no such DRE group; groups marked "T" or "=" are
        // refused as well. The save then stops without a message, with the focus on the DRE field.
        if (mark.empty() || mark == "T" || mark == "=") {
            for (auto& g : a.groups)
                if (std::string(g.word) == "DRE") form.focus(g.field);
            return false;
        }
    }
    // A new account takes its registration date; a changed one takes today. One saved without
    // changes keeps its date, or takes the registration date if it had none.
    if (form.action() == InsertRecord) r.data_alteracao = r.data;
    else if (differs) r.data_alteracao = rt::today();
    else if (r.data_alteracao == 0) r.data_alteracao = r.data;
    // An inactive account gives up its alternative code. Done before the blank test below, so the
    // field is stored as NULL and the code is free for another account.
    if (r.ativa == 0) r.apelido = "";
    // Empty values stored as NULL: type 0, blank groups and a blank
    // alternative code (unique per company only when given).
    if (r.tip_conta == 0) ctbconta.setNull(indexOf(r.tip_conta));
    for (auto& g : a.groups)
        if ((r.*g.code).clipped().empty()) ctbconta.setNull(indexOf(r.*g.code));
    if (r.apelido.clipped().empty()) ctbconta.setNull(indexOf(r.apelido));
    return true;
}

// The type code is left out of a deletion's text.
std::string auditText(Form& form) {
    std::string t = "TP Conta: " + std::to_string(ctbconta.rec.tip_conta);
    if (form.action() != DeleteRecord) t += " Cod. Tipo: " + std::to_string(ctbconta.rec.codigo_tipo);
    return t;
}

// Every analytic account under this one takes its mask (its company only).
void groupSubAccounts(Form&) {
    auto& r = ctbconta.rec;
    if (r.ana_sin != "S") return;
    if (rt::ui::message("Confirmar agrupar sub-contas analiticas?", "CONFIRME?", rt::ui::Icon::Question,
                        rt::ui::Yes | rt::ui::No) != rt::ui::Yes)
        return;
    // Goes by the superior account's code, so it reaches the accounts directly below and not those
    // further down. It is sent when the button is confirmed, apart from the form's own save, and
    // takes the mask as it stands on the screen.
    QUERYSQL("UPDATE calbet.ctbconta SET mascara=" + TXTSQL(r.mascara.clipped()) + " WHERE id_empresa=" + company() +
             " AND cod_conta_sup=" + std::to_string(r.codigo) + " AND ana_sin='A';");
}

}  // namespace

void UpdateCtbConta() {
    Account a;
    readCompany(a);
    // A deletion goes ahead without a mask or a readable company, since it classifies nothing; the
    // branch list then stays empty.
    if (GlobalRequest != DeleteRecord) {
        std::string problem;
        // A missing company row is not reported as a read error: its blank record falls to the
        // mask test below.
        if (a.companyError != 0 && a.companyError != rt::db::RecordNotFound)
            problem = "Erro (" + std::to_string(a.companyError) + ") ao ler cadastro da empresa.";
        else if (a.company.ctb_mascara.clipped().empty())
            problem = " Mascara de classificação não definida nesta empresa.";
        if (!problem.empty()) {
            rt::ui::message(problem, a.companyError ? "Erro" : "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
            // The request is ended and answered as cancelled before a form exists, so the caller
            // does not take the account as saved.
            GlobalRequest = 0;
            GlobalResponse = RequestCancelled;
            return;
        }
        a.branches = branchesOf(a.company);
    }
    auto& r = ctbconta.rec;
    Form f(ctbconta, "UpdateCtbConta", "Update the CtbConta File", 640, 440);
    f.titles("Nova", "Editar", "View Record")
        .rights("Contas", "Tipo|Cod. Tipo|Matriz/Filiais|Data Bloqueio")
        .routines(RIUpdateCtbconta, RIDeleteCtbconta, RIUpdateCtbcontaBegin)
        .serial("calbet.ctbconta_id_ctbconta_seq", r.id_ctbconta)
        .insertMode(InsertMode::StayOpen)
        .confirmCancel(false)
        .okRunsChecks()
        .unique("PK_CTBCONTA", "Id Conta Contábil (PK)")
        .unique("KEYCODIGO", "Código + Empresa")
        .unique("KEYMASCARA", "Mascara + A/S + Nome")
        .unique("KEYTIP_CONTA", "Tipo + Código do Tipo + Cód. Matriz/Filial + Empresa")
        .unique("KEYAPELIDO", "Apelido + Empresa")
        .audit(
            "ctbconta", [](Form&) { return std::to_string(ctbconta.rec.id_ctbconta); }, auditText)
        .prime([&a](Form&) { primeNew(a); })
        .saveCheck([&a](Form& form) { return prepareSave(form, a); })
        .onRefresh([&a](Form& form) { applyRules(form, a); });
    f.window().keypadComma(false);

    f.entry("Id Conta Contábil:", r.id_ctbconta, "n09").readOnly();
    // Its rows packed, two fields each where they fit, so that the tab fits the frame.
    f.tab("Conta").handle().packed();
    f.entry("Código:", r.codigo, "n06").insertOnly();
    f.entry("Mascara:", r.mascara, "s17").beside();
    const std::string mask(a.company.ctb_mascara.clipped());
    // The mask is applied when this field is checked, the one after "Mascara", and not in that
    // field's own check. The company's mask is captured by value.
    f.entry("Apelido:", r.apelido, "s30").check([mask](Form& form) {
        ctbconta.rec.mascara = AplicaMascara(mask, ctbconta.rec.mascara.clipped());
        form.display();
        return true;
    });
    f.entry("Nome:", r.nome, "s40");
    a.anaSin = f.entry("Analitica/Sintetica:", r.ana_sin, "s1");
    // Lower case is accepted and turned into upper case first, because the rules and queries
    // compare with "A" and "S" exactly.
    a.anaSin.check([](Form& form) {
        ctbconta.rec.ana_sin = rt::upper(std::string(ctbconta.rec.ana_sin.clipped()));
        form.display();
        return ctbconta.rec.ana_sin == "A" || ctbconta.rec.ana_sin == "S";
    });
    f.entry("Data do Cadastro:", r.data, "d06b").beside();
    f.check("Conta de controle financeiro (Caixa, bancos, etc)", r.cta_financeira);
    f.check("Ativa", r.ativa);
    f.check("Informado p/usuário", r.infusuario).control().beside();
    a.inactiveFrom = f.entry("Inativa a partir de:", r.data_inativa, "d06b").beside();
    a.histDb = f.entry("Histórico p/débito:", r.hist_db, "n06");
    a.histDb.check([](Form& form) { return historyFound(form, ctbconta.rec.hist_db); });
    a.histCr = f.entry("Histórico p/crédito:", r.hist_cr, "n06").beside();
    a.histCr.check([](Form& form) { return historyFound(form, ctbconta.rec.hist_cr); });
    f.lockUntilCtrlA(f.button("&Agrupar Sub-Contas", groupSubAccounts));

    auto groupTab = f.tab("Grupo Conta");
    // The list has to be complete before the loop gives each entry its field and description;
    // applyRules and prepareSave later go through the same entries.
    a.groups = {{"DRE", &CtbcontaRecord::grupo_dre, {}, {}},
                {"DMPL", &CtbcontaRecord::grupo_dmpl, {}, {}},
                {"DFC", &CtbcontaRecord::grupo_dfc, {}, {}},
                {"DLPA", &CtbcontaRecord::grupo_dlpa, {}, {}},
                {"DVA", &CtbcontaRecord::grupo_dva, {}, {}}};
    for (auto& g : a.groups) {
        g.field = f.entry("Grupo " + std::string(g.word) + ":", r.*g.code, "s20");
        g.description = groupTab.prompt("");
        rt::ui::Control(g.description).beside();
    }

    auto sped = f.tab("Plano Referencial SPED");
    a.spedTab = sped.handle();
    a.spedMask = sped.prompt("");
    a.spedName = sped.prompt("");
    rt::ui::Control(a.spedName).beside();
    accounting::linksTab(f, sped, a.link, a.company);

    f.tab("+ Informações");
    // The names given to right() are those listed in rights() above and used again in applyRules;
    // the three have to stay the same.
    a.type = f.dropList("Tipo da conta: ", r.tip_conta, AccountTypes).right("Tipo");
    a.typeCode = f.entry("Código do Tipo:", r.codigo_tipo, "n06").right("Cod. Tipo");
    a.branch = f.dropList("Matriz/Filial:", r.cod_matriz_filial, "").right("Matriz/Filiais");
    // The choices depend on the company, so the list is declared empty and filled from the
    // branches read at the start.
    rt::ui::Choice(&f.window(), a.branch.control().id()).items(a.branches);
    a.blockDate = f.entry("Data do Bloqueio:", r.ctb_dt_bloq, "d06b").right("Data Bloqueio");
    f.run();
}

namespace accounting {

// Looks the code up in the current accounting company. On success the account stays in
// ctbconta.rec for the caller; on failure the record is blanked, so the code searched for does not
// remain in it.
bool readAccount(rt::Long code) {
    ctbconta.clear();
    ctbconta.rec.codigo = code;
    ctbconta.rec.id_empresa = glo::id_empctb;
    if (ctbconta.get("KEYCODIGO") == 0) return true;
    ctbconta.clear();
    return false;
}

}  // namespace accounting
