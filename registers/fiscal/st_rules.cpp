/*
 * Decides which fields of a tax rule and its ICMS rows are open, and forces or clears the values
 * that follow from the chosen codes. applyRule and applyRow change the record in place and return
 * flags that start from the defaults in their structs. The order of the steps matters, since later
 * tests read values that earlier steps have just cleared or forced. The framing checks share one
 * table of ranges, and code comparisons are either by text (in) or by number (valueIn, codeValue).
 */
#include "registers/fiscal/st_rules.h"

#include <cctype>
#include <initializer_list>

#include "runtime/core/text.h"

namespace st_rules {

namespace {

// Compares text, so "0" does not match "00".
bool in(std::string_view code, std::initializer_list<std::string_view> codes) {
    code = rt::clip(code);
    for (auto c : codes)
        if (code == c) return true;
    return false;
}

// Compares numbers: a list that holds 0 also matches a blank code and "NA", which the callers must
// allow for.
bool valueIn(std::string_view code, std::initializer_list<int> values) {
    int v = codeValue(code);
    for (int x : values)
        if (v == x) return true;
    return false;
}

rt::Decimal hundred(int digits, int places) {
    rt::Decimal d(digits, places);
    d = 100LL;
    return d;
}

// The bounds are three-digit strings compared as text, which orders them like numbers because
// framingInRange insists on three digits.
struct Range {
    const char *low, *high, *message;
};

// The framing codes an exemption, immunity or suspension code allows.
const Range* rangeOf(std::string_view cstIpi) {
    static const Range exemption{"301", "399",
                                 "CST de Isenção e Código de Enquadramento incompatível!|CST (02 ou 52) e Código de "
                                 "Enquadramento fora da faixa (301 até 399)."};
    static const Range immunity{"001", "099",
                                "CST de Imunidade e Código de Enquadramento incompatível!|CST (04 ou 54) e Código de "
                                "Enquadramento fora da faixa (001 até 099)."};
    static const Range suspension{"101", "199",
                                  "CST de Suspensão e Código de Enquadramento incompatível!|CST (05 ou 55) e Código "
                                  "de Enquadramento fora da faixa (101 até 199)."};
    if (in(cstIpi, {"02", "52"})) return &exemption;
    if (in(cstIpi, {"04", "54"})) return &immunity;
    if (in(cstIpi, {"05", "55"})) return &suspension;
    return nullptr;
}

}  // namespace

int codeValue(std::string_view code) {
    code = rt::clip(code);
    int v = 0;
    for (char c : code) {
        // Spaces inside the code are skipped, while one other character that is not a digit makes
        // the whole code count as 0.
        if (c == ' ') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool framingInRange(std::string_view cstIpi, std::string_view code) {
    const Range* r = rangeOf(cstIpi);
    if (!r) return true;
    std::string c(rt::clip(code));
    for (char ch : c)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    // For CST 04, "045" fits but "45" fails on its length; an empty code fails too when the CST
    // has a range.
    return c.size() == 3 && c >= r->low && c <= r->high;
}

std::string framingMessage(std::string_view cstIpi, std::string_view code) {
    const Range* r = rangeOf(cstIpi);
    return r && !framingInRange(cstIpi, code) ? r->message : "";
}

RuleFields applyRule(StRecord& r, rt::Byte& byOperation) {
    RuleFields f;
    std::string_view ipi = r.cst_ipi.clipped();
    f.calcIpi = in(ipi, {"00", "49", "50", "99"});
    if (!f.calcIpi) r.tp_calc_ipi.clear();
    // Not the reverse of calcIpi: 49 and 99 open both fields, 01 and "NA" open neither.
    f.bookIpi = !in(ipi, {"00", "01", "50", "NA"});
    if (!f.bookIpi) r.lancar_ipi = 0;
    if (ipi == "NA") {
        f.framingClass = f.byOperation = f.framingCode = false;
        r.classe_enq_ipi.clear();
        r.codigo_enq_ipi.clear();
    } else if (in(ipi, {"02", "52", "04", "54", "05", "55"})) {
        // With the flag set the code becomes "OP" and its field closes; otherwise the typed code
        // stays for framingInRange to judge.
        f.framingCode = !byOperation;
        if (byOperation) r.codigo_enq_ipi = "OP";
    } else {
        f.byOperation = f.framingCode = false;
        byOperation = 0;
        r.codigo_enq_ipi = "999";
    }
    f.discountIpiBase = r.tp_operacao == "S";
    if (!f.discountIpiBase) r.desc_ipi_bc = 0;

    // Returns whether the user may choose the calculation type: 01 and 02 force "P", 03 forces
    // "Q", 04 and 06 to 09 clear it, and other codes leave it open.
    auto calcType = [](std::string_view cst, rt::String<1>& type) {
        if (in(cst, {"01", "02"})) type = "P";
        else if (in(cst, {"03"})) type = "Q";
        else if (in(cst, {"04", "06", "07", "08", "09"})) type.clear();
        else return true;
        return false;
    };
    f.calcPis = calcType(r.cst_pis.clipped(), r.tp_calc_pis);
    f.calcCofins = calcType(r.cst_cofins.clipped(), r.tp_calc_cofins);
    // Must follow calcType, which may just have set the type. CST 01 with calc_pis 0 gets type
    // "P", yet its rate is closed and zeroed.
    f.ratePis = r.tp_calc_pis == "P" && r.calc_pis != 0;
    f.ratePisSt = r.tp_calc_pisst == "P";
    f.rateCofins = r.tp_calc_cofins == "P" && r.calc_cofins != 0;
    f.rateCofinsSt = r.tp_calc_cofinsst == "P";
    if (!f.ratePis) r.aliq_pis = 0LL;
    if (!f.ratePisSt) r.aliq_pisst = 0LL;
    if (!f.rateCofins) r.aliq_cofins = 0LL;
    if (!f.rateCofinsSt) r.aliq_cofinsst = 0LL;

    f.issqn = !(r.indic_exigi_issqn == "2");
    if (!f.issqn) {
        r.taxa_bc_issqn = 0LL;
        r.aliq_issqn = 0LL;
    }
    return f;
}

RowFields applyRow(SticmsRecord& r, rt::Byte regime, std::string_view issuerState) {
    RowFields f;
    std::string_view cst = r.cst_icms.clipped(), csosn = r.csosn.clipped();
    bool normal = regime == 1, simples = regime == 2;
    f.cst = normal;
    f.csosn = !normal;

    // The cap keeps the base computed below, 100 less the reduction, from going negative.
    if (r.perc_red_bc_icms > hundred(11, 4)) r.perc_red_bc_icms = 100LL;

    f.modality = (normal && in(cst, {"00", "10", "20", "70", "51"})) || (simples && codeValue(csosn) == 900);
    if (!f.modality) r.modal_bc_icms.clear();
    // f.modality says the field is open; this local says a modality is actually chosen. A closed
    // field has just been cleared, so the local is then false.
    bool modality = !r.modal_bc_icms.blank();

    f.reduction = (normal && valueIn(cst, {20, 70})) || (simples && codeValue(csosn) == 900 && modality);
    if (!f.reduction) r.perc_red_bc_icms = 0LL;

    // In the normal regime 10, 30 and 70 from the form's list pass this test, while blank and "NA"
    // count as 0 and do not. In Simples it takes a CSOSN that begins with 2. A regime other than 1
    // or 2 counts as substitution too.
    bool substitution = (normal && !valueIn(cst, {0, 20, 40, 41, 50, 51, 60, 90})) ||
                        (simples && !csosn.empty() && csosn.front() == '2') || (!normal && !simples);
    if (substitution) {
        f.treatment = false;
        f.treatmentItems = "0 - ICMS Antecipado em Dados Adicionais|#0|1 - Destacar e somar na NF|#1";
        r.somar_icmsst_nf = 1;
    } else {
        f.treatmentItems = in(csosn, {"400", "900"})
                               ? "0 - Não se aplica|#0|1 - Destacar e somar na NF|#1|11 - ICMS antecipado em dados "
                                 "adicionais|#11"
                               : "0 - Não se aplica|#0|11 - ICMS antecipado em dados adicionais|#11";
        // Treatment 11 fixes the modality at "4" and drops the reduction, but leaves the MVA and
        // the ST rate open.
        if (r.somar_icmsst_nf == 11) {
            f.modalitySt = f.reductionSt = false;
            r.modal_bc_icmsst = "4";
            // Neither 11 nor 1: the treatment falls back to 0 and the substitution values are
            // emptied with it.
            r.perc_red_bc_icmsst = 0LL;
        } else if (r.somar_icmsst_nf != 1) {
            f.modalitySt = f.rateSt = f.reductionSt = f.mva = f.discountSt = false;
            r.aliq_icmsst = 0LL;
            r.perc_marg_vl_icmsst = 0LL;
            r.somar_icmsst_nf = 0;
            r.inc_desc_bc_icmsst = 0;
            r.modal_bc_icmsst.clear();
            r.perc_red_bc_icmsst = 0LL;
        }
    }
    if (r.contribuinte_icms == 0) {
        f.mva = false;
        r.perc_marg_vl_icmsst = 0LL;
    }

    if (modality) {
        f.rate = true;
        // A reduction of 33.3333 leaves a base of 66.6667.
        r.perc_bc_icms = hundred(11, 4) - r.perc_red_bc_icms;
    } else {
        r.perc_bc_icms = 0LL;
        bool eleven = r.somar_icmsst_nf == 11;
        f.rate = (normal && (codeValue(cst) == 30 || (codeValue(cst) == 41 && eleven))) ||
                 (simples && ((!csosn.empty() && csosn.front() == '2') || valueIn(csosn, {400, 900}) || eleven));
        // While no code is chosen the rate stays open and keeps its value; it is zeroed only once
        // a code rules it out.
        bool hasCode = (normal && !cst.empty()) || (simples && !csosn.empty());
        if (!f.rate && hasCode) r.aliq_icms = 0LL;
        if (!hasCode) f.rate = true;
    }
    // A full base leaves nothing for the other column: no reduction gives 100 and closes the
    // field, a reduction of 40 gives 60 and keeps it open.
    f.book = !(r.perc_bc_icms == hundred(11, 4));
    if (!f.book) r.lancar_icms = 0;

    // Sharing needs a buyer of kind 0 or 2 in a state other than the issuer's; otherwise the three
    // rates are zeroed.
    f.sharing = (r.contribuinte_icms == 0 || r.contribuinte_icms == 2) && !(r.uf == issuerState);
    if (!f.sharing) {
        r.perc_fcp_uf_dest = 0LL;
        r.aliq_icms_uf_dest = 0LL;
        r.aliq_icms_inter = 0LL;
    }
    return f;
}

}  // namespace st_rules
