#include "registers/products/sqlwriter.h"

#include <cstdlib>
#include <optional>

#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "registers/common/transaction.h"
#include "registers/products/fiscalcodes.h"
#include "registers/products/matching.h"
#include "registers/products/save.h"
#include "registers/products/statements.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace products {

namespace {

void stop(const std::string& text, const std::string& caption) {
    rt::ui::message(text, caption, rt::ui::Icon::Stop);
}

// Whether a local record has this number.
bool localHas(rt::Long number) {
    if (number <= 0 || varprod.open() != 0) return false;
    varprod.clear();
    varprod.rec.id = number;
    bool found = varprod.get("KEYID") == 0;
    varprod.close();
    return found;
}

}  // namespace

WriteOutcome GravaProdutoSQL(ProdutoFields& p, rt::Long company) {
    if (company == 0) company = rowCompany();
    if (p.unida.blank()) return WriteOutcome::Skipped;
    if (p.codigo.blank()) p.codigo = std::to_string(p.id);
    const std::string genero = generoOfNcm(p.cod_ncm);
    if (p.data == 0) p.data = rt::today();
    const std::string code(p.codigo.clipped()), c = std::to_string(company);

    // The unit: a failed query or insert is shown and the row written all the same.
    std::string u = rt::upper(p.unida.clipped());
    std::string has = QUERYSQL("SELECT coalesce((SELECT id_unidade FROM dulvan.unidade WHERE id_empresa=" + c +
                               " AND unidade=" + TXTSQL(u, 1) + " LIMIT 1),0) LIMIT 1");
    if (has == "0")
        QUERYSQL("INSERT INTO dulvan.unidade(id_empresa, unidade, descricao) VALUES (" + c + ", " + TXTSQL(u, 1) +
                 "," + TXTSQL(p.unida.clipped(), 1) + ")");

    // A row buffer of its own, so that the shared sisprod buffer a list holds
    // stays as it is.
    SisprodRecord row;
    rt::db::Table sisprod2(SisprodRecord::decl(), &row);
    if (sisprod2.open() != 0) {
        stop(detail::words() + "|Codigo: " + code, "Erro (" + std::to_string(rt::db::errorcode()) + ")/sisprod2");
        return WriteOutcome::Failed;
    }
    struct Close {
        rt::db::Table& t;
        ~Close() { t.close(); }
    } close{sisprod2};
    row.id_empresa = company;
    row.id_erp = p.id;
    std::string oldCode = code;
    if (sisprod2.get("KEYID_ERP") == 0) {
        oldCode = std::string(row.codigo.clipped());
    } else {
        sisprod2.clear();
        row.id_empresa = company;
        row.codigo = code;
        if (sisprod2.get("KEYCODIGO") == 0) {
            // Found by code: re-linked only when it belongs to no other product.
            if (!sisprod2.isNull(sisprod2.fieldIndex("ID_ERP")) && row.id_erp != 0 && row.id_erp != p.id &&
                localHas(row.id_erp)) {
                rt::ui::message("O código " + code + " já pertence ao produto " + std::to_string(row.id_erp) +
                                    " no banco de dados: o produto " + std::to_string(p.id) + " não foi gravado.",
                                "Aviso", rt::ui::Icon::Exclamation);
                return WriteOutcome::Failed;
            }
        } else {
            sisprod2.clear();
            row.id_produto = 0;
        }
    }
    const bool cascade = row.id_produto != 0 && rt::upper(oldCode) != rt::upper(code);
    if (cascade && rt::charCount(oldCode) > 10) {
        rt::ui::message("O código do produto no banco de dados (" + oldCode +
                            ") tem mais de 10 caracteres e não será trocado pelo código " + code + ".",
                        "Aviso", rt::ui::Icon::Exclamation);
        return WriteOutcome::Failed;
    }

    row.id_empresa = company;
    row.id_erp = p.id;
    row.codigo = code;
    row.descr_det = p.descr_det.clipped();
    row.descricao = p.nome.clipped();
    row.referencia = p.refer.clipped();
    row.unidade = u;
    row.cod_ncm = p.cod_ncm;
    row.ex_ipi = p.ex_tipi.clipped();
    row.cod_grupo = p.grupo;
    row.cod_subgrupo = p.subgr;
    row.data_cadastro = p.data;
    row.ativo = p.ativo;
    row.vl_preco1 = p.preco;
    row.vl_preco2 = p.prec2;
    row.vl_preco3 = p.prec3;
    row.subcategoria = p.subcategoria;
    row.id_prodvinc = p.id_prodmod;
    row.id_acabamento = p.id_acabamento;
    row.id_vidro = p.id_vidro;
    row.id_vista = p.id_vista;
    row.largura = static_cast<rt::Long>(p.largura.toLong());
    row.altura = static_cast<rt::Long>(p.altura.toLong());
    row.l1 = p.l1, row.l2 = p.l2, row.l3 = p.l3, row.l4 = p.l4;
    row.h1 = p.h1, row.h2 = p.h2, row.h3 = p.h3, row.h4 = p.h4;
    row.peso_liquido = p.pesol;
    row.peso_bruto = p.pesob;
    row.comprimento = p.comprimento;
    row.peso_metro = p.peso_metro;
    row.id_erp_estoque = p.id_est;
    row.controlar_estoque = p.controlar_estoque;
    if (p.id_prodmod == 0 || p.id_prodmod == p.id) row.lista_pauta = 1;
    if (!genero.empty()) row.cod_genero = genero;
    if (row.id_ctbconta == 0) sisprod2.setNull(sisprod2.fieldIndex("ID_CTBCONTA"));
    if (std::string t = itemTypeOf(p.categ); !t.empty()) row.tipo = t;

    // The code change and the row in one transaction: a failed step leaves
    // the row and the fiscal tables with the old code together.
    std::optional<registers::SaveTransaction> tx;
    if (cascade) {
        tx.emplace(sisprod2);
        if (!tx->ok() || TrocaCodigoProduto(company, oldCode, code) != 0) {
            stop("Erro ao trocar o código " + oldCode + " para " + code + ".|" + detail::words(), "Erro SQL");
            return WriteOutcome::Failed;
        }
    }
    int rc = row.id_produto != 0 ? sisprod2.put() : sisprod2.add();
    if (rc == 0 && tx) rc = tx->commit();
    if (rc != 0) {
        stop(detail::words() + "|Codigo: " + code, "Erro (" + std::to_string(rc) + ")/sisprod2");
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}

}  // namespace products
