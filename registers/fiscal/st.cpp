// The tax rule's form: its IPI, PIS, COFINS, ISSQN, CSLL and IRPJ settings,
// its ICMS rows per state and its links to operation types. Rules belong to
// the head office and are shared by its establishments.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/consultalog.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/fiscal/st.h"
#include "registers/fiscal/st_rules.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;
using rt::ui::Choice;

namespace {

// Change with the code and the operation type open (a rule just duplicated).
constexpr rt::Long ChangeDuplicate = 1002;

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// The value stored is the bare code, the second of each pair. Entry rules take 00 to 49 and exit
// rules 50 to 99, with "NA" in both, so the list has to be rebuilt whenever the kind of operation
// changes; the form's refresh does that.
std::vector<Choice::Item> ipiItems(bool entry) {
    if (entry)
        return {{"00 - Entrada com recuperação de crédito", "00"}, {"01 - Entrada tributada com alíquota zero", "01"},
                {"02 - Entrada isenta", "02"},    {"03 - Entrada não-tributada", "03"},
                {"04 - Entrada imune", "04"},     {"05 - Entrada com suspensão", "05"},
                {"49 - Outras entradas", "49"},   {"NA - Não se aplica (Empresa não tem IPI)", "NA"}};
    return {{"50 - Saída tributada", "50"},   {"51 - Saída tributada com alíquota zero", "51"},
            {"52 - Saída isenta", "52"},      {"53 - Saída não-tributada", "53"},
            {"54 - Saída imune", "54"},       {"55 - Saída com suspensão", "55"},
            {"99 - Outras saídas", "99"},     {"NA - Não se aplica (Empresa não tem IPI)", "NA"}};
}

// PIS and COFINS codes valid today for the rule's kind of operation.
std::vector<Choice::Item> pisItems() {
    // Rows marked 'A' serve entries and exits alike, and a row without dt2 has no end. The list is
    // empty when the query gives no row.
    std::vector<Choice::Item> items;
    std::string q = "SELECT descricao,codigo FROM dulvan.cst   WHERE tributo='PIS' AND tp_operacao IN (" +
                    TXTSQL(st.rec.tp_operacao.clipped(), 1) +
                    ",'A') AND dt1<=NOW() AND (dt2 IS NULL OR dt2>=NOW())   ORDER BY codigo; ";
    // The rows arrive in the shared `sql` record, so they are read to the end here before another
    // query can reuse it.
    if (QUERYSQL(q, &sql) == "1")
        do {
            std::string code(rt::clip(sql.rec.c2.clipped()));
            items.push_back({code + " - " + std::string(sql.rec.c1.clipped()), code});
        } while (sql.next() == 0);
    return items;
}

// The state comes from the establishment in use, not from the head office that owns the rule; it
// is only the proposal for a new rule's issuer state.
std::string companyState() {
    return QUERYSQL("SELECT estado FROM dulvan.empresa WHERE id_empresa=" + std::to_string(glo::id_empresa));
}

// The operation types linked to the rule, with their descriptions, in one read.
std::vector<rt::ui::Row> linksOf() {
    // Links hold the rule's code and company, not its id. The id is tested only to tell a rule not
    // yet written, which has no links to show.
    std::vector<rt::ui::Row> rows;
    if (st.rec.id_st == 0) return rows;
    // The description is a subselect rather than a join, so a link whose operation type no longer
    // exists is still listed and can be removed, and LIMIT 1 keeps one row per link.
    std::string q = "SELECT x.cod_tes, (SELECT substr(t.descr, 1, 60) FROM calbet.tes t WHERE t.codigo=x.cod_tes"
                    " AND t.id_empresa=x.id_empresa LIMIT 1) FROM dulvan.stxtes x WHERE x.id_empresa=" +
                    std::to_string(st.rec.id_empresa) + " AND x.cod_st=" + std::to_string(st.rec.codigo) +
                    " ORDER BY x.cod_tes;";
    if (QUERYSQL(q, &sql) == "1")
        do {
            std::string code(sql.rec.c1.clipped());
            // The code goes in twice: as the text of the first column and as the row's position,
            // which the remove button turns back into a number.
            rows.push_back({{code, std::string(sql.rec.c2.clipped())}, code, {}});
        } while (sql.next() == 0);
    return rows;
}

// Turns the stored digit into its label: "2" gives "PF". Anything but a single character from 0 to
// 4, a blank included, gives an empty text instead of reading past the table.
const char* contributorText(const std::string& kind) {
    static const char* texts[] = {"PJ Não Contribuinte", "PJ Contribuinte", "PF", "PJ Contribuinte Consumidor",
                                  "PF Contribuinte"};
    int k = kind.size() == 1 && kind[0] >= '0' && kind[0] <= '4' ? kind[0] - '0' : -1;
    return k < 0 ? "" : texts[k];
}

}  // namespace

// Declares the fields tab by tab, then hangs the handlers on them, and only then runs the form.
// What depends on the loaded record waits for the first refresh, since the record is not looked at
// while the window is being built.
void UpdateST() {
    // The request is kept before it is overwritten: a duplicate (1002) goes on as a plain
    // ChangeRecord, while `request` still says 1002 and leaves the code and the operation type
    // open in the first refresh.
    const rt::Long request = GlobalRequest;
    if (request == ChangeDuplicate) GlobalRequest = ChangeRecord;
    Form f(st, "UpdateST", "ST", 780, 520);
    // The sequence named in serial() is the one writeEarly asks for its current value, so the two
    // names must change together.
    f.ini("vrktov.ini")
        .titles("Nova ST", "Editar ST", "Consulta ST")
        .buttons("&OK", "&Cancelar")
        .routines(RIUpdateSt, RIDeleteSt, RIUpdateStBegin)
        .conflictFlag(0)
        .oneTransaction()
        .serial("dulvan.st_id_st_seq", st.rec.id_st)
        .insertMode(InsertMode::StayOpen)
        .okRunsChecks()
        .unique("KEYID", "Id Situação tributária")
        .unique("KEYCODIGO", "Código + Empresa")
        .audit("st", st.rec.id_st, st.rec.descricao)
        .historyKey(0);

    // Not a column: the first refresh derives it from the framing code, and the field's check and
    // the enabling rules read it afterwards.
    rt::Byte byOperation = 0;   // framing code defined by the operation type ("OP")
    // The discount flag as last recorded in the trail; discountAudit compares against it and moves
    // it on.
    rt::Byte discountAtOpening = 0;
    const std::string state = companyState();

    f.window().handle().packed();
    Field code = f.entry("Código:", st.rec.codigo, "n06");
    Field operation = f.dropList("Tipo de Operação:", st.rec.tp_operacao, "Saída|#S|Entrada|#E");
    operation.beside();
    f.entry("UF do Emitente:", st.rec.uf_emitente, "s2").beside();
    f.check("Ativa", st.rec.ativa).beside();
    f.entry("Descrição:", st.rec.descricao, "s60");

    f.tab("IPI (*)");
    // The list starts empty because its codes depend on the kind of operation; the refresh fills
    // it, as it does for PIS and COFINS.
    Field cstIpi = f.dropList("CST:", st.rec.cst_ipi, "");
    cstIpi.tip("CST do IPI");
    Field calcIpi = f.dropList("Tipo do Cálculo:", st.rec.tp_calc_ipi, "");
    // "Não cálcula" stores a blank, which the save check accepts only while the IPI rate is zero.
    Choice(&f.window(), calcIpi.control().id())
        .items({{"Valor por unidade", "Q"}, {"Alíquota", "P"}, {"Não cálcula", ""}});
    f.entry("Alíquota:", st.rec.aliq_ipi, "n6.2").tip("Alíquota do IPI");
    Field bookIpi = f.dropList("Lançar na Coluna:", st.rec.lancar_ipi, "Isentas|#1|Outras|#2");
    Field framingClass = f.entry("Classe de Enquadramento:", st.rec.classe_enq_ipi, "s5");
    Field byOp = f.check("Código de Enquadramento Legal Definido por Operação (TES)", byOperation);
    Field framingCode = f.entry("Código de Enquadramento:", st.rec.codigo_enq_ipi, "s3");
    Field discountIpi = f.check("Considerar desconto na base de cálculo do ipi", st.rec.desc_ipi_bc);

    // Builds the PIS or the COFINS tab over the record fields passed by reference; they belong to
    // the global `st`, so the bindings outlive this call. With `pis` true the tab also takes the
    // two settings that serve both taxes, which therefore appear once.
    auto taxTab = [&f](const char* tab, const char* tax, rt::Byte& regime, rt::String<2>& cst,
                       rt::String<1>& calc, rt::Dec<5, 2>& rate, rt::String<1>& calcSt, rt::Dec<5, 2>& rateSt,
                       bool pis) {
        f.tab(tab);
        std::string t(tax);
        f.dropList("Regime Apuração:", regime, "Não tem|#0|Cumulativo|#1|Não Cumulativo|#2").tip("Regime do " + t);
        Field c = f.dropList("CST:", cst, "");
        c.tip("CST do " + t);
        Field k = f.dropList("Tipo de Cálculo:", calc, "Valor por unidade|#Q|Alíquota|#P");
        k.tip("Tipo de Cálculo do " + t);
        Field r = f.entry("Alíquota:", rate, "n6.2");
        r.tip("Alíquota do " + t);
        if (pis) {
            f.entry("Natureza da Receita PIS/COFINS:", st.rec.nat_rec_pis_cofins, "s4");
            f.check("Descontar ICMS da BC do PIS/COFINS", st.rec.desc_icms_bc_pis_cofins);
        }
        f.note(pis ? " PIS - Substituição Tributária " : " COFINS - Substituição Tributária");
        Field ks = f.dropList("Tipo de Cálculo:", calcSt, "");
        Choice(&f.window(), ks.control().id()).items({{"", ""}, {"Valor por unidade", "Q"}, {"Alíquota", "P"}});
        ks.tip("Tipo de Cálculo do " + t + " ST");
        Field rs = f.entry("Alíquota:", rateSt, "n6.2");
        rs.tip("Alíquota do " + t + " ST");
        // Callers use these by position: 0 the CST, 1 the calculation type, 2 the rate, 3 and 4
        // the same two for tax substitution. A field added to the tab must not shift them.
        return std::vector<Field>{c, k, r, ks, rs};
    };
    auto pis = taxTab("PIS (*)", "PIS", st.rec.calc_pis, st.rec.cst_pis, st.rec.tp_calc_pis, st.rec.aliq_pis,
                      st.rec.tp_calc_pisst, st.rec.aliq_pisst, true);
    auto cofins = taxTab("COFINS (*)", "COFINS", st.rec.calc_cofins, st.rec.cst_cofins, st.rec.tp_calc_cofins,
                         st.rec.aliq_cofins, st.rec.tp_calc_cofinsst, st.rec.aliq_cofinsst, false);

    f.tab("ICMS (*)");
    Field regime = f.dropList("Regime Tributação:", st.rec.reg_tributacao, "Tributação Normal|#1|Simples Nacional|#2");
    auto& icms = f.innerList(sticms, "ICMS");
    // Rows are tied to the rule by its id, which a new rule lacks until it is written; hence the
    // early write before an insert.
    icms.link(sticms.rec.id_st, st.rec.id_st)
        .order("KEYST_ESPECIFICA2")
        .column("UF", sticms.rec.uf, "s2")
        .column("Contribuinte ICMS",
                [](const RowView& r) { return std::string(contributorText(r.text(sticms.rec.contribuinte_icms))); },
                "s16")
        .column("ST Específica", sticms.rec.st_especifica, "s10")
        .column("CST",
                [](const RowView& r) {
                    // The column follows the regime now in the form, not the saved one: with
                    // Simples Nacional (2) it shows the CSOSN, otherwise the ICMS CST.
                    return st.rec.reg_tributacao == 2 ? r.text(sticms.rec.csosn) : r.text(sticms.rec.cst_icms);
                },
                "s3")
        .column("Redução BC", sticms.rec.perc_red_bc_icms, "n8.4", Align::Right)
        .column("Alíquota", sticms.rec.aliq_icms, "n6.2", Align::Right)
        .column("Red. BC ST", sticms.rec.perc_red_bc_icmsst, "n6.2", Align::Right)
        .column("Alíq. ST", sticms.rec.aliq_icmsst, "n6.2", Align::Right)
        .column("MVA", sticms.rec.perc_marg_vl_icmsst, "n8.2", Align::Right)
        .rows(4)
        .form(UpdateSTICMS, true, true, true, true);

    f.tab("ISSQN (*)");
    Field exigibility = f.dropList("Exigibilidade:", st.rec.indic_exigi_issqn,
                                   "1 - Exigível|#1|2 - Não incidência|#2|3 - Isenção|#3|4 - Exportação|#4|"
                                   "5 - Imunidade|#5|6 - Suspensa por Decisão Judicial|#6|"
                                   "7 - Suspensa por Processo Administrativo|#7");
    Field calcIssqn = f.dropList("Tipo de cálculo:", st.rec.tp_calc_issqn, "");
    Choice(&f.window(), calcIssqn.control().id())
        .items({{"Não se aplica", ""}, {"Normal", "N"}, {"Retida", "R"}, {"Substituta", "S"}, {"Isenta", "I"}});
    Field baseIssqn = f.entry("Base de Cálculo (%):", st.rec.taxa_bc_issqn, "n8.2");
    baseIssqn.tip("Base do ISSQN");
    Field rateIssqn = f.entry("Alíquota:", st.rec.aliq_issqn, "n6.2");
    rateIssqn.tip("Alíquota do ISSQN");
    f.dropList("Indic. incentivo Fiscal:", st.rec.indic_incent_issqn, "Sim|#1|Não|#2");

    f.tab("CSLL");
    f.entry("Base de Cálculo (%):", st.rec.base_csll, "n6.2").tip("Base da CSLL");
    f.entry("Alíquota:", st.rec.aliq_csll, "n6.2").tip("Alíquota da CSLL");
    f.tab("IRPJ");
    f.entry("Base de Cálculo (%):", st.rec.base_irpj, "n6.2").tip("Base do IRPJ");
    f.entry("Alíquota:", st.rec.aliq_irpj, "n6.2").tip("Alíquota do IRPJ");

    rt::ui::Container linksTab = f.tab("Tipo Entrada/Saída");
    // The choices are the groupings already used by head-office rules, each once.
    f.dropCombo("Agrupamento:", st.rec.agrupamento)
        .choicesFrom("SELECT agrupamento FROM dulvan.st WHERE id_empresa=" + std::to_string(glo::id_empmatriz) +
                     " GROUP BY agrupamento ORDER BY agrupamento;");
    // Only holds what is typed for the add button; it is no field of the rule and is not saved
    // with it.
    rt::Long tesCode = 0;
    rt::ui::VectorSource links;
    rt::ui::ListBox linkList = linksTab.list({{"Código", "n06", 0, Align::Right}, {"Descrição", "s60"}});
    linkList.source(links).rows(4);
    rt::ui::Entry tesEntry = linksTab.entry("Código:", rt::ui::Binding(tesCode), "n06");
    tesEntry.tip("Código do Tipo Entrada/Saída");
    // Reads the links again from the table, so it is called after a link is added or removed and
    // when the rule's id changes.
    auto showLinks = [&] {
        links.set(linksOf());
        linkList.reset();
    };

    // A new rule is written before its first ICMS row or link, which need its
    // id; Ok then rewrites it. Its insert is audited now: a rule left by
    // Cancel keeps its trail.
    auto writeEarly = [&](Form& form) {
        // An id means the rule is already in the table, so repeated calls write it once. Callers
        // go on only when this returns true.
        if (st.rec.id_st != 0) return true;
        if (!form.inserting()) return false;
        // The same three codes the save check demands, repeated because this add is called
        // directly. The cursor goes to the first one missing: with IPI "NA" and PIS blank, to the
        // PIS list.
        if (st.rec.cst_ipi.blank() || st.rec.cst_pis.blank() || st.rec.cst_cofins.blank()) {
            form.focus(st.rec.cst_ipi.blank() ? cstIpi : st.rec.cst_pis.blank() ? pis[0] : cofins[0]);
            return false;
        }
        if (int rc = st.add(); rc != 0) {
            // Another station saved the proposed code first: the key is named,
            // as on Ok, and the user types another code.
            if (rc == rt::db::DupKeyErr) {
                clearSavedError();
                warning(24, "Código + Empresa");
                form.focus(code);
                return false;
            }
            // The error is copied before the message is built; the server's own text and code are
            // shown when there are any, otherwise the runtime's.
            SavedError e = lastError();
            rt::ui::message(e.fileText.empty() ? errorText(e) : e.fileText,
                            "Erro (" + (e.fileCode.empty() ? std::to_string(e.code) : e.fileCode) + ")/ST",
                            rt::ui::Icon::Stop, rt::ui::Ok);
            return false;
        }
        // currval gives the last number this same session drew from the sequence, so it has to be
        // asked right after the add, before anything else draws one.
        std::string id = QUERYSQL("SELECT currval('dulvan.st_id_st_seq');");
        st.rec.id_st = static_cast<rt::Long>(std::strtol(id.c_str(), nullptr, 10));
        // The id is set first because it is the key of this read, which brings the row back as the
        // server stored it.
        st.get("KEYID");
        GRAVALOG("INC", "st", id, st.rec.descricao.clipped(), std::to_string(glo::id_empresa));
        form.writtenEarly();
        return true;
    };

    // ICMS rows need the regime, and a written rule.
    std::optional<SticmsRecord> copied;
    auto regimeChosen = [&] {
        if (st.rec.reg_tributacao != 0) return true;
        f.focus(regime);
        return false;
    };
    // Only a change is held back here; an insert has its own check below, and viewing or deleting
    // needs no regime.
    icms.beforeForm([&](InnerList&, rt::Long action) { return action != ChangeRecord || regimeChosen(); });
    // The order matters: without a regime the test stops there and no rule is written early.
    icms.beforeInsert([&](InnerList&) { return regimeChosen() && writeEarly(f); });
    // Readies the ICMS row: a copy waiting from "Duplica" is used once and dropped, so the next
    // insert does not repeat it. The zeroed id makes it a new row, and the rule's id is set last
    // so that it also replaces the copied one.
    icms.prepare([&] {
        if (copied) sticms.rec = *copied;
        copied.reset();
        sticms.rec.id_sticms = 0;
        sticms.rec.id_st = st.rec.id_st;
    });
    icms.action("&Duplica", "", [&](InnerList& l) {
        if (!l.hasRow() || l.readCurrent(false) != 0) return;
        // Kept apart from the record buffer so that whatever the insert does to the buffer first
        // cannot lose it; prepare puts it back.
        copied = sticms.rec;
        l.callForm(InsertRecord);
        // Drops the copy if the insert ended before prepare could use it; otherwise it would fill
        // the next plain insert.
        copied.reset();
    });

    rt::ui::PushButton add = f.button(linksTab, "&Adiciona", [&](Form& form) {
        if (!writeEarly(form)) return;
        // The type is looked up in the rule's company. An empty answer is a failed query and ends
        // quietly here; "0" means there is no such type.
        std::string found = QUERYSQL("SELECT count(*) FROM calbet.tes WHERE codigo=" + std::to_string(tesCode) +
                                     " AND id_empresa=" + std::to_string(st.rec.id_empresa));
        if (found.empty()) return;
        if (found == "0") {
            notice("Código do Tipo Entrada/Saída inválido!");
            return;
        }
        if (QUERYSQL("INSERT INTO dulvan.stxtes(id_empresa, cod_st, cod_tes) VALUES ( " +
                     std::to_string(st.rec.id_empresa) + ", " + std::to_string(st.rec.codigo) + ", " +
                     std::to_string(tesCode) + ");") == "1")
            showLinks();
    });
    rt::ui::PushButton remove = f.button(linksTab, "&Remove", [&](Form&) {
        // There is no current row when the list is empty, and a rule without an id has nothing to
        // remove.
        const rt::ui::Row* r = linkList.current();
        if (!r || st.rec.id_st == 0) return;
        rt::Long cod = static_cast<rt::Long>(std::strtol(r->position.c_str(), nullptr, 10));
        if (QUERYSQL("DELETE FROM dulvan.stxtes WHERE id_empresa=" + std::to_string(st.rec.id_empresa) +
                     " AND cod_st=" + std::to_string(st.rec.codigo) + " AND cod_tes=" + std::to_string(cod) +
                     ";") == "1")
            showLinks();
    });

    // Field checks on leaving a field.
    calcIpi.check([calcIpi](Form&) {
        // A blank calculation type passes only for CST 49 or 99, or while the field is disabled:
        // with CST "00" and the field open, leaving it blank fails the check.
        return !(calcIpi.control().enabled() && st.rec.tp_calc_ipi.blank() && !(st.rec.cst_ipi == "49") &&
                 !(st.rec.cst_ipi == "99"));
    });
    bookIpi.check([bookIpi](Form&) { return !(bookIpi.control().enabled() && st.rec.lancar_ipi == 0); });
    for (Field k : {pis[1], cofins[1]}) {
        // The same check serves both taxes; the field's index tells which record field it must
        // look at.
        rt::String<1>* calc = k.index() == pis[1].index() ? &st.rec.tp_calc_pis : &st.rec.tp_calc_cofins;
        k.check([k, calc](Form&) { return !(k.control().enabled() && calc->blank()); });
    }
    regime.check([](Form&) { return st.rec.reg_tributacao != 0; });
    framingCode.check([&byOperation](Form&) {
        // With the code left to the operation type there is nothing to check. Otherwise a short
        // number is padded to three digits, "7" becoming "007", while blanks and codes with
        // letters stay as typed.
        if (byOperation) return true;
        std::string c(st.rec.codigo_enq_ipi.clipped());
        bool digits = !c.empty() && c.find_first_not_of("0123456789") == std::string::npos;
        if (digits && c.size() < 3) {
            c.insert(0, 3 - c.size(), '0');
            st.rec.codigo_enq_ipi = c;
        }
        // Runs after the padding, so the code is judged together with the IPI CST in the form in
        // which it will be stored.
        std::string m = st_rules::framingMessage(st.rec.cst_ipi.clipped(), st.rec.codigo_enq_ipi.clipped());
        if (m.empty()) return true;
        notice(m);
        return false;
    });

    f.prime([&](Form&) {
        // A zero id marks the rule as not yet written; writeEarly, the links and the remove button
        // all rely on it.
        st.rec.id_st = 0;
        st.rec.ativa = 1;
        st.rec.id_empresa = glo::id_empmatriz;
        st.rec.tp_operacao = "S";
        st.rec.uf_emitente = state;
        st.rec.indic_exigi_issqn = "2";
        byOperation = 0;
        // Proposes the highest code of the company plus one: "41" gives 42, and with no rules the
        // text converts to 0 and gives 1. The company must be set before this query. The number is
        // not reserved, so the key still decides at the save.
        std::string max = QUERYSQL("SELECT max(codigo) FROM dulvan.st WHERE id_empresa=" +
                                   std::to_string(st.rec.id_empresa) + ";");
        st.rec.codigo = static_cast<rt::Long>(std::strtol(max.c_str(), nullptr, 10) + 1);
    });

    f.saveCheck([&](Form& form) {
        // Catches on Ok the codes whose lists the user never visited.
        if (st.rec.cst_ipi.blank() || st.rec.cst_pis.blank() || st.rec.cst_cofins.blank()) {
            form.focus(st.rec.cst_ipi.blank() ? cstIpi : st.rec.cst_pis.blank() ? pis[0] : cofins[0]);
            return false;
        }
        // A rate above zero goes only with the type "P": 5.00 with "Q" or with no type is refused,
        // while a zero rate passes with any type.
        if ((st.rec.tp_calc_ipi == "Q" || st.rec.tp_calc_ipi.blank()) && st.rec.aliq_ipi.units() > 0) {
            notice("Tipo do Cálculo do IPI Inválido!");
            form.focus(calcIpi);
            return false;
        }
        return true;
    });
    // The discount in the IPI base switched: a row of its own in the trail.
    auto discountAudit = [&](Form&) {
        // Runs after an insert and after a change, and writes only if the flag differs from the
        // last one recorded. Moving the mark afterwards keeps a second save from logging the same
        // switch again.
        if (st.rec.desc_ipi_bc == discountAtOpening) return;
        GRAVALOG("ALT", "st", std::to_string(st.rec.id_st),
                 st.rec.desc_ipi_bc == 1 ? "Ativado desconto na BC do Ipi " : "Desativado desconto na BC do Ipi ",
                 std::to_string(glo::id_empresa));
        discountAtOpening = st.rec.desc_ipi_bc;
    };
    f.afterInsert(discountAudit);
    f.afterChange(discountAudit);

    // A rule goes with its ICMS rows and its links to operation types (as the
    // rule or as the one replacing it), in the delete's transaction: a code
    // reused by the next new rule starts clean.
    f.afterDelete([](Form& form) {
        // The record still holds the deleted rule's keys. ICMS rows go by its id, links by company
        // and code. If either statement fails, failSave is called, so the rule is not removed
        // without them.
        std::string id = std::to_string(st.rec.id_st), company = std::to_string(st.rec.id_empresa),
                    cod = std::to_string(st.rec.codigo);
        if (QUERYSQL("DELETE FROM dulvan.sticms WHERE id_st=" + id) != "1" ||
            QUERYSQL("DELETE FROM dulvan.stxtes WHERE id_empresa=" + company + " AND (cod_st=" + cod +
                     " OR cod_st_exclusivo=" + cod + ")") != "1")
            form.failSave();
    });

    // These three start at values that match no real state: "?" is no operation type and -1 no id,
    // so the first refresh loads the lists and the links even for a new rule with id 0.
    bool first = true;
    std::string lastOperation = "?";
    rt::Long shownLinks = -1;
    f.onRefresh([&](Form& form) {
        bool viewing = form.action() == ViewRecord;
        // Done once, when the record is at hand: later refreshes must not overwrite the user's
        // choice of framing by operation or the audit mark.
        if (first) {
            first = false;
            if (st.rec.indic_exigi_issqn.blank()) st.rec.indic_exigi_issqn = "2";
            discountAtOpening = st.rec.desc_ipi_bc;
            byOperation = st.rec.codigo_enq_ipi == "OP" ? 1 : 0;
            // In a plain change the code is closed, since the links refer to the rule by it. The
            // operation type stays locked until Ctrl+A, because the CST lists depend on it; a new
            // or duplicated rule has both open.
            if (request == ChangeRecord) code.control().readOnly(true).color({}, rt::ui::Color::of(rt::ui::Gray));
            if (!st.rec.tp_operacao.blank() && request != InsertRecord && request != ChangeDuplicate)
                form.lockUntilCtrlA(operation.control());
        }
        // The id also changes while the form is open, when the early write turns 0 into the real
        // one.
        if (shownLinks != st.rec.id_st) {
            shownLinks = st.rec.id_st;
            showLinks();
        }
        // The lists are rebuilt only when the kind of operation differs from the last one seen,
        // which spares a query at each refresh. PIS and COFINS get the same items.
        if (lastOperation != st.rec.tp_operacao.clipped()) {
            lastOperation = st.rec.tp_operacao.clipped();
            Choice(&form.window(), cstIpi.control().id()).items(ipiItems(lastOperation == "E"));
            auto items = pisItems();
            Choice(&form.window(), pis[0].control().id()).items(items);
            Choice(&form.window(), cofins[0].control().id()).items(items);
        }
        // Comes after the first-time block, which sets byOperation, and before the enabling, which
        // follows the flags it returns.
        auto on = st_rules::applyRule(st.rec, byOperation);
        // Viewing wins over the rule: in a consultation every field passed here is disabled
        // whatever its flag says.
        auto set = [viewing](Field fld, bool enabled) { fld.control().enable(enabled && !viewing); };
        set(calcIpi, on.calcIpi);
        set(bookIpi, on.bookIpi);
        set(framingClass, on.framingClass);
        set(byOp, on.byOperation);
        set(framingCode, on.framingCode);
        set(discountIpi, on.discountIpiBase);
        set(pis[1], on.calcPis);
        set(pis[2], on.ratePis);
        set(pis[4], on.ratePisSt);
        set(cofins[1], on.calcCofins);
        set(cofins[2], on.rateCofins);
        set(cofins[4], on.rateCofinsSt);
        set(baseIssqn, on.issqn);
        set(rateIssqn, on.issqn);
        (void)exigibility;
        // These controls belong to the links tab and not to the rule's flags, so only viewing
        // closes them.
        tesEntry.enable(!viewing);
        add.enable(!viewing);
        remove.enable(!viewing);
        form.display();
    });
    // The handlers hold this function's locals by reference, so they are valid only while this
    // call lasts; nothing may keep them after it returns.
    f.run();
}
