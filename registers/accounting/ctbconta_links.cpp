/*
 * Builds the referential chart tab of the account form and carries out its three buttons. The
 * handlers take the account from the shared ctbconta buffer and work through the shared
 * ctbcontaxpcr buffer, which addLink fills itself and the other two load from the highlighted row.
 * After a write is attempted the list is refreshed, whether or not it succeeded. The button
 * handlers hold the typed input and the company record by reference, so both must outlive the
 * form.
 */
#include "registers/accounting/ctbconta_links.h"

#include <cstdio>

#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "registers/common/errors.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace accounting {

namespace {

// Each label is followed by its value after "#". The values run from 1 to 10, the range addLink
// accepts, and are matched against plano_contas_ref.
constexpr const char* PlanKinds =
    "1 - PJ em Geral (L100A + L300A da ECF)|#1|2 - PJ em Geral - Lucro Presumido (P100 + P150 da ECF)|#2|"
    "3 - Financeiras (L100B + L300B da ECF)|#3|4 - Seguradoras (L100C + L300C da ECF)|#4|"
    "5 - Imunes e Isentas em Geral (U100A + U150A da ECF)|#5|"
    "6 - Financeiras - Imunes e Isentas (U100B + U150B da ECF)|#6|"
    "7 - Seguradoras - Imunes e Isentas (U100C + U150C da ECF)|#7|"
    "8 - Entidades Fechadas de Previdência Complementar (U100D + U150D da ECF)|#8|"
    "9 - Partidos Políticos (U100E + U150E da ECF)|#9|10 - FCONT / ECD Ano Base 2013|#10";

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

bool confirmed(const std::string& text) {
    return rt::ui::message(text, "Confirme", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) == rt::ui::Yes;
}

void writeFailed() {
    SavedError e = lastError();
    rt::ui::message(e.fileText.empty() ? e.text : e.fileText, "Erro (" + std::to_string(e.code) + ")/ctbcontaxpcr",
                    rt::ui::Icon::Stop, rt::ui::Ok);
}

// The referential account of the kind and code valid at the end of the
// company's accounting year.
void addLink(InnerList& l, const LinkInput& in, const SisempRecord& company) {
    // The kind starts as the company's plano_contas_ref, which may lie outside the list, so it is
    // tested before any query.
    if (in.kind < 1 || in.kind > 10) {
        notice("Plano referêncial inválido!");
        return;
    }
    std::string id;
    const rt::Long year = company.ctb_exercicio;
    // A year outside 1 to 9999 runs no query and leaves id empty, so it ends in the same message
    // as an unknown code.
    if (year >= 1 && year <= 9999) {
        char end[16];
        std::snprintf(end, sizeof end, "%04d-12-31", static_cast<int>(year));
        // The same code may exist for several periods; the date picks the one in force. For 2023
        // the test is '2023-12-31' BETWEEN dt1 AND dt2, both ends included.
        id = QUERYSQL("SELECT id_planorefsped FROM dulvan.planorefsped WHERE plano_contas_ref=" +
                      std::to_string(in.kind) + " AND codigo=" + TXTSQL(in.code) + " AND '" + end +
                      "' BETWEEN dt1 AND dt2;");
    }
    if (id.empty()) {
        notice("Código inválido!");
        return;
    }
    // Cleared first so that nothing of a link read earlier goes into the new row.
    ctbcontaxpcr.clear();
    ctbcontaxpcr.rec.id_ctbconta = ctbconta.rec.id_ctbconta;
    ctbcontaxpcr.rec.id_planorefsped = static_cast<rt::Long>(std::atol(id.c_str()));
    if (ctbcontaxpcr.add() != 0) writeFailed();
    l.refresh();
}

void removeLink(InnerList& l) {
    if (!l.hasRow() || !confirmed("Confirma exclusão?")) return;
    // The highlighted row must be in the buffer before remove; when reading fails, remove is not
    // called, so no other row is deleted.
    if (l.readCurrent(false) != 0 || ctbcontaxpcr.remove() != 0) writeFailed();
    l.refresh();
}

// Links every analytic direct sub-account without a link of the highlighted
// link's plan kind to that link's referential account, in one statement.
void applyToAnalytics(InnerList& l) {
    auto& r = ctbconta.rec;
    if (r.ana_sin != "S") {
        notice("Conta não é sintetica!");
        return;
    }
    if (!l.hasRow()) {
        notice("Sem conta referencial SPED lançada!");
        return;
    }
    if (l.readCurrent(false) != 0) return;
    const std::string ref = std::to_string(ctbcontaxpcr.rec.id_planorefsped);
    std::string code, kind;
    // Any answer but "1" leaves code and kind empty, and the test below then stops before kind is
    // put into the SQL.
    if (QUERYSQL("SELECT codigo, plano_contas_ref FROM dulvan.planorefsped WHERE id_planorefsped=" + ref, &sql) ==
        "1") {
        code = std::string(rt::clip(sql.rec.c1.clipped()));
        kind = std::string(rt::clip(sql.rec.c2.clipped()));
    }
    if (code.empty() || kind.empty()) {
        notice("Selecione qual conta referencia que deverá ser aplicada para as contas analiticas!");
        return;
    }
    // Shared by the count and the insert so that both apply the same conditions. From an account
    // of level 2 it takes analytic accounts of level 3 under its mask, not those of level 4. A
    // link of another plan kind does not exclude an account; one of the same kind does, so
    // existing links stay as they are.
    const std::string candidates =
        " FROM calbet.ctbconta c WHERE c.id_empresa=" + std::to_string(r.id_empresa) +
        " AND starts_with(c.mascara::text, " + TXTSQL(r.mascara.clipped(), 1) + ") AND c.ana_sin='A' AND c.nivel=" +
        std::to_string(r.nivel + 1) +
        " AND NOT EXISTS (SELECT 1 FROM calbet.ctbcontaxpcr x JOIN dulvan.planorefsped p"
        " ON p.id_planorefsped=x.id_planorefsped WHERE x.id_ctbconta=c.id_ctbconta AND p.plano_contas_ref=" +
        kind + ")";
    std::string count = QUERYSQL("SELECT count(*)" + candidates);
    if (count.empty()) return;   // the failure was shown
    if (count == "0") {
        notice("Não há contas a serem atualizadas!");
        return;
    }
    if (!confirmed("Confirme atualizar " + count + " contas contábeis com o Plano Referencial SPED (" + code + ")?"))
        return;
    // The conditions are evaluated again here, so an account linked while the question was open is
    // skipped and the number written can differ from the one confirmed.
    if (!QUERYSQL("INSERT INTO calbet.ctbcontaxpcr (id_ctbconta, id_planorefsped) SELECT c.id_ctbconta, " + ref +
                  candidates + " ORDER BY c.codigo")
             .empty())
        notice("Contas atualizadas!");
    l.refresh();
}

}  // namespace

void linksTab(Form& form, rt::ui::Container& tab, LinkInput& input, const SisempRecord& company) {
    input.kind = company.plano_contas_ref;
    auto& links = form.innerList(ctbcontaxpcr, "Plano Referencial SPED");
    // The LEFT JOIN keeps a link in the list even when its referential row is not found. An
    // account with id 0 has no row to link to yet, hence the activeWhen test.
    links.link(ctbcontaxpcr.rec.id_ctbconta, ctbconta.rec.id_ctbconta)
        .source("SELECT x.*, p.plano_contas_ref, p.codigo, p.descricao,"
                " COALESCE(to_char(p.dt1, 'DD/MM/YY'), '') AS inicial,"
                " COALESCE(to_char(p.dt2, 'DD/MM/YY'), '') AS final FROM calbet.ctbcontaxpcr x"
                " LEFT JOIN dulvan.planorefsped p ON p.id_planorefsped = x.id_planorefsped")
        .joined("Plano", "plano_contas_ref", "s2")
        .joined("Código", "codigo", "s20")
        .joined("Descrição", "descricao", "s40")
        .joined("Inicial", "inicial", "s8")
        .joined("Final", "final", "s8")
        .rows(4)
        .noPopup()
        .activeWhen([] { return ctbconta.rec.id_ctbconta != 0; })
        .action("&Incluir", "", [&input, &company](InnerList& l) { addLink(l, input, company); })
        .action("&Aplicar Analíticas", "", applyToAnalytics)
        .action("E&xcluir", "", removeLink);
    tab.dropList("Plano Referêncial:", input.kind, PlanKinds);
    tab.entry("Código:", input.code, "s30").tip("Código referencial").beside();
}

}  // namespace accounting
