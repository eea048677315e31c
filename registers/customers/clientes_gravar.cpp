/*
 * Prepares the shared customer record `corrent` for saving and does the work that accompanies a
 * save: audit entries, and copying a credit limit to other establishments with the same CNPJ root.
 * The checks also fill in and null fields of that record. The audit and credit steps compare it
 * with `before`, the caller's copy of the earlier values. An accepted offer travels as a
 * CreditCopy from offerCreditCopy to applyCreditCopy, which reads the limit and expiry from the
 * record again, so those must stay unchanged between the two calls.
 */
#include "registers/customers/clientes_gravar.h"

#include <cctype>
#include <cstdlib>

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/options.h"
#include "data/sql.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "runtime/ui/message.h"

namespace clientes {

namespace {

using registers::Form;

void warn(std::string_view text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

std::string id() { return std::to_string(corrent.rec.id); }

// Gives the audit statement back as text, so that auditDetails can join several into one string.
std::string auditLine(const std::string& description) {
    return auditStatement("ALT", "correntistas", id(), description, std::to_string(glo::id_empresa));
}

void audit(const std::string& description) {
    GRAVALOG("ALT", "correntistas", id(), description, std::to_string(glo::id_empresa));
}

// The column is found by the member's address, so pass the field inside `corrent.rec` itself,
// never a copy of its value.
template <class M>
void storeNull(const M& member) {
    corrent.setNull(registers::fieldIndexOf(corrent, &member));
}

// The normalised root of the column, as the index on it is built.
constexpr const char* RootOfColumn = "upper(substr(regexp_replace(cgcpf, '[^0-9A-Za-z]', '', 'g'), 1, 8))";

}  // namespace

// On an empty table MAX is null, COALESCE turns it into 0 and the first id is 1.
rt::Long nextId() {
    // One row: its LIMIT lets it run as a plain statement rather than through a cursor.
    return std::strtol(QUERYSQL("SELECT COALESCE(MAX(id_corrent), 0) + 1 FROM tov.corrent LIMIT 1").c_str(), nullptr,
                       10);
}

bool readyToSave(Form& form, const SaveFields& f) {
    auto& c = corrent.rec;
    // Day 0 means no expiry and skips the check; 365 days ahead still passes, 366 is refused.
    if (c.vencto_cred.day != 0 && c.vencto_cred.day - rt::today() > 365) {
        form.focus(f.expiry);
        warn("Data vencimento do crédito não pode ser superior a 1 ano!");
        return false;
    }
    // With this option on, a missing field is shown only by moving the focus there, without a
    // message.
    if (CFGSISTEMA(14010)) {
        if (c.cgcpf.blank()) {
            form.focus(f.document);
            return false;
        }
        if (c.pesso == 1 && c.inscr.blank()) {
            form.focus(f.stateTax);
            return false;
        }
    }
    // Zero stands for "none" in these references and is stored as null. From here on the record is
    // modified, and a refusal further down does not undo it.
    for (const rt::Long* v : {&c.cod_pauta, &c.id_municipio_entrega, &c.id_municipio_cobranca, &c.cod_vendedor2,
                              &c.cod_vendedor3, &c.id_transportadora, &c.id_ant_forne, &c.id_empresa})
        if (*v == 0) corrent.setNull(registers::fieldIndexOf(corrent, v));
    if (c.cgcpf.blank() && c.pesso == 3) storeNull(c.cgcpf);
    if (c.enquadramento.blank()) storeNull(c.enquadramento);
    if (c.id == 0) c.id = nextId();
    c.dt_atual = rt::Date{rt::today()};
    // An id of 0 means no collection type was chosen and needs no lookup; otherwise an empty
    // answer means the id does not exist.
    if (c.id_tpcobr != 0 &&
        QUERYSQL("SELECT id FROM dulvan.tpcobr WHERE id=" + std::to_string(c.id_tpcobr)).empty()) {
        warn("Tipo de Cobrança inválido!");
        form.focus(f.collectionType);
        return false;
    }
    if (c.pesso != 3 && c.cep.blank()) {
        form.focus(f.postalCode);
        warn("Cep inválido!");
        return false;
    }
    return true;
}

// Both values of a pair are logged even if just one changed. The result is empty when none of the
// watched fields differ.
std::string auditDetails(const CorrentRecord& before) {
    auto& c = corrent.rec;
    std::string lines;
    if (c.st_especifica.str() != before.st_especifica.str() || c.cod_tes != before.cod_tes)
        lines += auditLine("ST Especifica: " + std::string(c.st_especifica.str()) + "/TES: " + std::to_string(c.cod_tes));
    if (c.indicador_ie != before.indicador_ie || c.inscr.str() != before.inscr.str())
        lines += auditLine("Indicador IE: " + std::to_string(c.indicador_ie) + "/IE: " + std::string(c.inscr.str()));
    if (c.ativo != before.ativo) lines += auditLine(c.ativo != 0 ? "Ativado" : "Desativado");
    return lines;
}

std::string cnpjRoot(std::string_view document) {
    std::string plain;
    for (char ch : document)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            plain += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // 12.345.678/0001-95 reduces to 14 characters and yields 12345678; a CPF leaves 11 and yields
    // an empty root, which offerCreditCopy takes as nothing to match.
    return plain.size() == 14 ? plain.substr(0, 8) : std::string();
}

std::string otherEstablishments(std::string_view root, rt::Long id) {
    // Spelled as the partial index corrent_raiz_cnpj14 is, so that it is used.
    return std::string(RootOfColumn) + "=" + TXTSQL(root) + " AND length(regexp_replace(cgcpf, '[^0-9A-Za-z]', '', 'g'))=14" +
           " AND id_corrent<>" + std::to_string(id);
}

// An empty CreditCopy means there is nothing to apply, whether the limit is unchanged, no other
// establishment exists or the user declined.
CreditCopy offerCreditCopy(const CorrentRecord& before) {
    auto& c = corrent.rec;
    if (c.limcred.str() == before.limcred.str() || c.pesso != 1) return {};
    std::string root = cnpjRoot(c.cgcpf.str());
    if (root.empty()) return {};
    CreditCopy copy;
    copy.where = otherEstablishments(root, c.id);
    copy.count = QUERYSQL("SELECT count(*) FROM tov.corrent WHERE " + copy.where);
    if (std::strtol(copy.count.c_str(), nullptr, 10) == 0) return {};
    copy.limit = rt::format(c.limcred.str(), "n13.2");
    if (rt::ui::message("Cliente com outro(s) " + copy.count + " estabelecimento(s) cadastrado(s) no sistema!|"
                        "Deseja atualizar o limite de crédito (R$ " + copy.limit + ") para este(s) estabelecimento(s)?",
                        "Confirme", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) != rt::ui::Yes)
        return {};
    return copy;
}

bool applyCreditCopy(const CreditCopy& copy) {
    // Besides covering the declined offer, this keeps the UPDATE below from running without a
    // condition.
    if (copy.where.empty()) return true;
    auto& c = corrent.rec;
    // The limit comes from the record because `copy.limit` is formatted for display. An empty
    // answer counts as failure, and then no audit entry is written.
    if (QUERYSQL("UPDATE tov.corrent SET limcred=" + std::string(c.limcred.str()) +
                 ",vencto_cred=" + DTSQL(c.vencto_cred.day) + " WHERE " + copy.where)
            .empty())
        return false;
    audit("Atualizado Limite Crédito de R$ " + copy.limit + " em outro(s) " + copy.count + " estabelecimento(s)");
    return true;
}

}  // namespace clientes
