/*
 * Rebuilds a local product record from the database row in sisprod. The texts that must fit are
 * measured before the file is opened, then the fields are copied, added and read back by key, and
 * the audit entry comes last. A refusal or a failed add shows a message, except for a row without
 * a number, which returns false silently.
 */
#include "registers/products/restore.h"

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/products/fiscalcodes.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace products {

namespace {

// A text of the row that the local field would cut: the message naming it.
bool fits(const std::string& value, std::size_t width, const char* field, rt::Long id) {
    if (rt::charCount(value) <= width) return true;
    rt::ui::message("O produto " + std::to_string(id) + " não foi recuperado do banco de dados:|" + field + " \"" +
                        value + "\" tem mais de " + std::to_string(width) + " caracteres e não cabe no cadastro local.",
                    "Aviso", rt::ui::Icon::Exclamation);
    return false;
}

}  // namespace

bool restoreLocal() {
    const SisprodRecord& r = sisprod.rec;
    if (r.id_erp == 0) return false;
    const std::string code(r.codigo.clipped()), name(r.descricao.clipped()), ref(r.referencia.clipped()),
        unit(r.unidade.clipped());
    // Measured in characters, not bytes; an 11-character code stops the restore here, since a cut
    // one would no longer match the row.
    if (!fits(code, 10, "Código", r.id_erp) || !fits(name, 40, "Descrição", r.id_erp) ||
        !fits(ref, 20, "Referência", r.id_erp) || !fits(unit, 3, "Unidade", r.id_erp))
        return false;
    if (produto.open() != 0) {
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao gravar produto/tps", "Erro",
                        rt::ui::Icon::Stop);
        return false;
    }
    // Closes the file on each return below, pairing the open that has just succeeded.
    struct Close {
        ~Close() { produto.close(); }
    } close;
    produto.clear();
    auto& p = produto.rec;
    p.id = r.id_erp;
    p.codigo = code;
    p.nome = name;
    p.descr_det = r.descr_det.clipped();
    p.refer = ref;
    p.ativo = r.ativo;
    p.unida = unit;
    p.grupo = r.cod_grupo;
    p.subgr = r.cod_subgrupo;
    p.marca = r.cod_marca;
    p.preco = r.vl_preco1;
    p.prec2 = r.vl_preco2;
    p.prec3 = r.vl_preco3;
    p.cod_ncm = r.cod_ncm;
    p.pesol = r.peso_liquido;
    p.pesob = r.peso_bruto;
    p.data = r.data_cadastro;
    p.qt_vol = r.qtd_volume;
    p.qtd_embalagem = r.qtd_embalagem;
    p.categ = static_cast<rt::Byte>(categoryOf(r.tipo.clipped()));
    if (int rc = produto.add(); rc != 0) {
        rt::ui::message("Erro (" + std::to_string(rc) + ") ao gravar produto/tps", "Erro", rt::ui::Icon::Stop);
        return false;
    }
    // p refers to the buffer that clear empties, so the id is saved first; the keyed read then
    // loads the record as stored.
    const rt::Long id = p.id;
    produto.clear();
    produto.rec.id = id;
    produto.get("KEYID");
    GRAVALOG("INC", "produto", std::to_string(id), "Recuperado SQL", std::to_string(glo::id_empresa));
    return true;
}

}  // namespace products
