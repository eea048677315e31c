/*
 * Carries a saved product from the local record to its variations and to its database row.
 * saveProduct writes the audit entry, calls updateVariations for the local file, then repeats
 * writeDatabase until it succeeds, meets a change made elsewhere or the user gives up.
 * writeDatabase does its work in one transaction: unit, columns and accounts, code change, the row
 * itself, then copyToFamily. All of it works on the shared buffers produto and sisprod, so produto
 * must hold the saved product and sisprod its row, with id_produto 0 when there is none yet.
 */
#include "registers/products/save.h"

#include <cstdlib>
#include <optional>

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/common/errors.h"
#include "registers/common/transaction.h"
#include "registers/products/matching.h"
#include "registers/products/statements.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "runtime/ui/warning.h"
#include "runtime/ui/window.h"

namespace products {

namespace {

// Fields of the main product carried to each variation (same name).
const char* const FamilyFields[] = {
    "ATIVO", "CATEG", "UNIDA", "EMBALAGEM", "GRUPO", "SUBGR", "MARCA", "DATAP", "COMIS", "COD_NCM", "ID_EST",
    "ESTOQUE_MINIMO", "DATA", "DA", "HA", "QTD_EMBALAGEM", "PDV_EXP", "VARIANTE_LOGISTICA", "LOCAL_ESTOQUE",
    "PDV_ST", "TP_CALC_FRETE", "PESO_MIN", "PESO_MAX", "TARA", "TAM_M3_FRETE", "PESO_MEDIO", "PERC_PESO_MIN",
    "PERC_PESO_MAX", "FAT_NF_MIL", "QUALIDADE", "CONTROLAR_ESTOQUE", "CONTROLAR_VASILHAME", "DNF_GERA",
    "DNF_COD_PRODUTO", "COD_UND_MEDIDA", "DNF_FATOR_CONV", "DNF_CAP_VOLUMETRICA", "ARQ_IMAGEM",
    "ANOT_PRECO_COMPRA", "SUBCATEGORIA", "COMPRIMENTO", "PESO_METRO", "FATOR", "INTEGRAR_QUB", "TAXA_QUEBRA",
    "TIPO_PRODUTO_TIPI", "ORIGEM", "CNPJ_PRODUTOR", "CODIGO_SELO", "QTD_SELO_UND", "EX_TIPI", "GENERO",
    "QTD_TRIB_IPI_UND", "VL_UNID_TRIB_IPI", "QTD_TRIB_PIS_UND", "VL_UNID_TRIB_PIS", "QTD_TRIB_PISST_UND",
    "VL_UNID_TRIB_PISST", "QTD_TRIB_COFINS_UND", "VL_UNID_TRIB_COFINS", "QTD_TRIB_COFINSST_UND",
    "VL_UNID_TRIB_COFINSST", "PRODUTO_ESPECIFICO", "COD_CLASS_SERVICO", "PRECO_MAX_CONS", "COD_CCUSTO",
    "ID_NATUREZA",
};

// A decimal as plain text without trailing zeros ("120.50" -> "120.5").
std::string plain(const rt::Decimal& d) {
    std::string s = d.str();
    // Without a point nothing is cut, so 100 stays 100; with one, 3.00 loses its zeros and then
    // the point, giving 3.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// A column's value as the family copy writes it: quoted text, Null for NULL.
std::string quoted(const char* column) {
    int i = sisprod.fieldIndex(column);
    // A NULL must stay NULL in the family, so the null flag is tested before the field's text is
    // used.
    if (sisprod.isNull(i)) return "Null";
    return TXTSQL(sisprod.fieldText(i));
}

// The account id of a code in the chart of glo:id_empctb: the column is NULL
// when no account has it. False when the query failed.
bool account(rt::Long code, rt::Long& column, const char* name) {
    int i = sisprod.fieldIndex(name);
    // column is a field of sisprod.rec and starts at 0, so code 0 and an unknown code end alike as
    // NULL.
    column = 0;
    if (code != 0) {
        auto id = detail::first("SELECT coalesce((SELECT id_ctbconta FROM calbet.ctbconta WHERE id_empresa=" +
                                std::to_string(glo::id_empctb) + " AND codigo=" + std::to_string(code) +
                                " ORDER BY id_ctbconta LIMIT 1),0) LIMIT 1");
        if (!id) return false;
        column = std::strtol(id->c_str(), nullptr, 10);
    }
    // Both branches are needed: the flag left by the last read would otherwise hide a newly found
    // account or keep one that is gone.
    if (column == 0) sisprod.setNull(i);
    else sisprod.clearNull(i);
    return true;
}

// The company's unit, added when it has it no more (upper-cased, itself as
// description). A blank unit is never added.
bool unit(rt::Long company, std::string& failure) {
    std::string u = rt::upper(produto.rec.unida.clipped());
    if (u.empty()) return true;
    std::string c = std::to_string(company);
    // Three outcomes: an id means the unit exists, 0 leads to the insert, and no answer skips the
    // insert and falls through to the failure text. Both sides are compared in capitals, so kg
    // finds KG.
    auto found = detail::first("SELECT coalesce((SELECT id_unidade FROM dulvan.unidade WHERE upper(trim(unidade))=" +
                               TXTSQL(u) + " AND id_empresa=" + c + " LIMIT 1),0) LIMIT 1");
    if (found && *found != "0") return true;
    if (found && detail::send("INSERT INTO dulvan.unidade(id_empresa,unidade,descricao) VALUES(" + c + "," +
                              TXTSQL(u) + "," + TXTSQL(u) + ")") == 0)
        return true;
    failure = "Unidade " + u + ": " + detail::words();
    return false;
}

// The copied columns of the row from the local record.
void copyColumns(rt::Long company) {
    auto& r = sisprod.rec;
    const auto& p = produto.rec;
    r.id_empresa = company;
    r.codigo = p.codigo.clipped();
    r.descricao = p.nome.clipped();
    r.referencia = p.refer.clipped();
    r.unidade = rt::upper(p.unida.clipped());
    r.cod_ncm = p.cod_ncm;
    r.ex_ipi = p.ex_tipi.clipped();
    r.cod_grupo = p.grupo;
    r.cod_subgrupo = p.subgr;
    r.data_cadastro = p.data;
    r.ativo = p.ativo;
    // Four decimals into three: rounded half away from zero.
    r.vl_preco1 = p.preco;
    r.vl_preco2 = p.prec2;
    r.vl_preco3 = p.prec3;
    r.vol_m3 = p.tam_m3_frete;
    r.cod_marca = p.marca;
    r.preco_promocional = p.promoc;
    r.peso_liquido = p.pesol;
    r.peso_bruto = p.pesob;
    r.taxa_comissao = p.comis;
    r.id_erp = p.id;
    r.descr_det = p.descr_det.clipped();
    r.subcategoria = p.subcategoria;
    r.id_prodvinc = p.id_prodmod;
    r.id_erp_estoque = p.id_est;
    r.controlar_estoque = p.controlar_estoque;
    r.estoque_minimo = p.estoque_minimo;
    // Set for main products; a variation, whose id_prodmod names its main product, keeps the value
    // its row already has.
    if (p.id_prodmod == 0) r.lista_pauta = 1;
}

}  // namespace

int copyToFamily(rt::Long company) {
    // Reads the row buffer, not the local record, so copyColumns and account must have filled
    // sisprod first. Code, description, prices and weights are not in the list, so each variation
    // keeps its own. A product without variations matches no row, and the UPDATE then changes
    // nothing.
    std::string s = "UPDATE dulvan.produto SET unidade=" + quoted("UNIDADE") + ", tipo=" + quoted("TIPO") +
                    ", cod_ncm=" + quoted("COD_NCM") + ", ex_ipi=" + quoted("EX_IPI") +
                    ", cod_genero=" + quoted("COD_GENERO") + ", cod_class_servico=" + quoted("COD_CLASS_SERVICO") +
                    ", aliq_icms=" + quoted("ALIQ_ICMS") + ", id_ctbconta=" + quoted("ID_CTBCONTA") +
                    ", cod_grupo=" + quoted("COD_GRUPO") + ", estoque_minimo=" + quoted("ESTOQUE_MINIMO") +
                    ", cod_subgrupo=" + quoted("COD_SUBGRUPO") + ", cod_st=" + quoted("COD_ST") +
                    ", data_cadastro=" + DTSQL(sisprod.rec.data_cadastro) + ", ativo=" + quoted("ATIVO") +
                    ", aliq_ipi=" + quoted("ALIQ_IPI") + ", cod_classificacao=" + quoted("COD_CLASSIFICACAO") +
                    ", id_ctbconta_ept=" + quoted("ID_CTBCONTA_EPT") + ", id_ctbconta_dtp=" +
                    quoted("ID_CTBCONTA_DTP") + ", id_ctbconta_desp=" + quoted("ID_CTBCONTA_DESP") +
                    ", cod_uen=" + std::to_string(sisprod.rec.cod_uen) +
                    ", controlar_estoque=" + std::to_string(sisprod.rec.controlar_estoque) +
                    " WHERE id_prodvinc=" + std::to_string(produto.rec.id) + " AND id_empresa=" +
                    std::to_string(company);
    return detail::send(s);
}

std::string variationName(std::string_view name, std::string_view width, std::string_view height, std::size_t size) {
    // Chapa with 1.5 and 2 gives Chapa 1.5 x 2. The cut is made on the whole text, so a
    // 38-character name at size 40 keeps just the first character of the width.
    std::string s = std::string(rt::clip(name)) + " " + std::string(width) + " x " + std::string(height);
    return std::string(rt::charPrefix(s, size));
}

int TrocaCodigoProduto(rt::Long company, std::string_view oldCode, std::string_view newCode) {
    // The statements only move the rows that refer to the product; its own codigo is written later
    // by the put in writeDatabase. Deferral comes first, so deferrable constraints wait while the
    // two disagree. The triggers are switched on again before the function returns success.
    std::string where = " WHERE id_empresa=" + std::to_string(company) + " AND cod_produto=" + TXTSQL(oldCode, 1);
    std::string to = TXTSQL(newCode, 1);
    // Triggers stay off only inside the transaction: a failure rolls the
    // switch back with the rest.
    const std::string steps[] = {
        "SET CONSTRAINTS ALL DEFERRED",
        "ALTER TABLE dulvan.itemdocto DISABLE TRIGGER ALL",
        "ALTER TABLE dulvan.estterceiro DISABLE TRIGGER ALL",
        "ALTER TABLE dulvan.produto DISABLE TRIGGER ALL",
        "UPDATE dulvan.itemdocto SET cod_produto=" + to + where,
        "UPDATE dulvan.estterceiro SET cod_produto=" + to + where,
        "UPDATE dulvan.cfopxtes SET cod_produto=" + to + where,
        "UPDATE dulvan.sped1310 SET cod_produto=" + to + where,
        "UPDATE dulvan.sped1370 SET cod_produto=" + to + where,
        "UPDATE dulvan.spedc197 SET cod_produto=" + to + where,
        "ALTER TABLE dulvan.itemdocto ENABLE TRIGGER ALL",
        "ALTER TABLE dulvan.estterceiro ENABLE TRIGGER ALL",
        "ALTER TABLE dulvan.produto ENABLE TRIGGER ALL",
    };
    for (const auto& s : steps)
        if (int rc = detail::send(s)) return rc;
    return 0;
}

void mirrorToLocal() {
    auto& p = produto.rec;
    const auto& r = sisprod.rec;
    p.pdv_codean = std::string(rt::charPrefix(r.cod_barra.clipped(), 13));
    p.cod_st = r.cod_st;
    p.qt_vol = r.qtd_volume;
    p.id_local = r.cod_estlocal;
    p.genero = static_cast<rt::Short>(std::strtol(std::string(r.cod_genero.clipped()).c_str(), nullptr, 10));
    p.cod_class_servico = r.cod_class_servico.clipped();
}

bool updateVariations() {
    const auto& p = produto.rec;
    // Number 0 would match each record without a main product in the loop below.
    if (p.id <= 0) return true;
    if (varprod.open() != 0) {
        rt::ui::message("Variações não atualizadas: " + detail::words(), "Erro", rt::ui::Icon::Stop);
        return false;
    }
    if (varprod.beginTransaction(1) != 0) {
        rt::ui::message("Variações não atualizadas: o arquivo de produtos está em uso por outra estação.", "Erro",
                        rt::ui::Icon::Stop);
        varprod.close();
        return false;
    }
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    bool all = true;
    // The ids are gathered before the first write, because writing records while walking the key
    // could disturb the walk. The walk starts at the first record of the family and ends when
    // id_prodmod changes; the main product itself is passed over.
    std::vector<rt::Long> ids;
    varprod.clear(-1);
    varprod.rec.id_prodmod = p.id;
    varprod.setFrom("KEYID_PRODMOD");
    while (varprod.next() == 0 && varprod.rec.id_prodmod == p.id)
        if (varprod.rec.id != p.id) ids.push_back(varprod.rec.id);
    for (rt::Long id : ids) {
        varprod.clear();
        varprod.rec.id = id;
        if (varprod.get("KEYID") != 0) continue;
        auto& v = varprod.rec;
        v.tipo = 2;
        // Width and height belong to the variation and are not in FamilyFields, so each name is
        // built from its own size: 1.50 and 2.00 give 1.5 x 2.
        std::string w = plain(v.largura), h = plain(v.altura);
        v.nome = variationName(p.nome.clipped(), w, h, 40);
        v.descr_det = variationName(p.descr_det.clipped(), w, h, 150);
        // Fields are matched by name in both tables and passed as text, so a name added to
        // FamilyFields must exist in produto and varprod.
        for (const char* f : FamilyFields)
            varprod.setFieldText(varprod.fieldIndex(f), produto.fieldText(produto.fieldIndex(f)));
        v.qt_vol = sisprod.rec.qtd_volume;
        v.id_local = sisprod.rec.cod_estlocal;
        // One failed write does not stop the others: the loop goes on, the commit keeps what was
        // written, and the result turns false.
        if (int rc = varprod.put()) {
            all = false;
            rt::ui::message("Erro (" + std::to_string(rc) + ") ao gravar variação do produto!", "Erro",
                            rt::ui::Icon::Stop);
        }
    }
    if (varprod.commit() != 0) {
        all = false;
        rt::ui::message("Variações não atualizadas: " + detail::words(), "Erro", rt::ui::Icon::Stop);
    }
    varprod.close();
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    return all;
}

int writeDatabase(const AccountCodes& accounts, std::string& failure) {
    const rt::Long company = rowCompany();
    // Taken before copyColumns overwrites the buffer; it supplies the old code and restores the
    // row buffer after a failure.
    const SisprodRecord asRead = sisprod.rec;
    const bool hadRow = asRead.id_produto != 0;
    const std::string position = hadRow ? sisprod.position() : std::string();
    const std::string oldCode(asRead.codigo.clipped()), newCode(produto.rec.codigo.clipped());
    // A change of case alone, ab1 to AB1, does not count and is written by the put like other
    // columns.
    const bool codeChanges = hadRow && rt::upper(oldCode) != rt::upper(newCode);
    failure.clear();
    if (codeChanges && rt::charCount(oldCode) > 10) {
        failure = "O código do produto no banco de dados (" + oldCode + ") tem mais de 10 caracteres e não será "
                  "trocado pelo código " + newCode + ".";
        return rt::db::FileSystemErr;
    }
    int rc = 0;
    {
        registers::SaveTransaction tx(sisprod);
        // Keeps the first failure text and makes rc nonzero in each case, with FileSystemErr when
        // errorcode is 0. The later steps test rc, so after a failure none of them runs.
        auto fail = [&](std::string what) {
            if (failure.empty()) failure = std::move(what);
            if (!rc) rc = rt::db::errorcode() ? rt::db::errorcode() : rt::db::FileSystemErr;
        };
        if (!tx.ok()) fail(detail::words());
        if (!rc && !unit(company, failure)) fail({});
        if (!rc) {
            copyColumns(company);
            if (!account(accounts.own, sisprod.rec.id_ctbconta, "ID_CTBCONTA") ||
                !account(accounts.heldByOthers, sisprod.rec.id_ctbconta_ept, "ID_CTBCONTA_EPT") ||
                !account(accounts.othersHeld, sisprod.rec.id_ctbconta_dtp, "ID_CTBCONTA_DTP") ||
                !account(accounts.expense, sisprod.rec.id_ctbconta_desp, "ID_CTBCONTA_DESP"))
                fail(detail::words());
            int barcode = sisprod.fieldIndex("COD_BARRA");
            if (sisprod.rec.cod_barra.blank()) sisprod.setNull(barcode);
            else sisprod.clearNull(barcode);
        }
        if (!rc && codeChanges && TrocaCodigoProduto(company, oldCode, newCode) != 0)
            fail("Troca do código " + oldCode + " para " + newCode + ": " + detail::words());
        if (!rc) {
            int w = hadRow ? sisprod.put() : sisprod.add();
            // A row changed elsewhere is passed on as its own code with no text, because
            // saveProduct answers it by reading the row again.
            if (w == rt::db::RecordChangedErr) rc = w;
            else if (w != 0) fail(detail::words());
        }
        // Main products carry id_prodvinc 0, so number 0 here would update all of them; hence the
        // test for a positive id.
        if (!rc && produto.rec.id > 0 && copyToFamily(company) != 0) fail("Família: " + detail::words());
        // Deferred checks (the code change's) run before the commit, so that a
        // refusal comes with the database's words.
        if (!rc && (detail::send("SET CONSTRAINTS ALL IMMEDIATE") != 0 || tx.commit() != 0)) fail(detail::words());
    }
    if (rc != 0 && rc != rt::db::RecordChangedErr) {
        // Nothing was stored: the row is remembered as it is stored again, and
        // the buffer as the form had it, for a retry or the next save.
        if (hadRow) {
            // The transaction block has ended, so reget reads the stored row. The copy goes back
            // last, because reget fills the same buffer.
            sisprod.watch();
            sisprod.reget(position);
        }
        sisprod.rec = asRead;
    }
    return rc;
}

DatabaseOutcome saveProduct(bool inserted, const AccountCodes& accounts) {
    const auto& p = produto.rec;
    GRAVALOG(inserted ? "INC" : "ALT", "produto", std::to_string(p.id), p.nome.clipped(),
             std::to_string(glo::id_empresa));
    // The result is not used: updateVariations has shown its own message, and the database is
    // written either way.
    updateVariations();
    // After a failure writeDatabase has put sisprod back, so each new try starts from the same
    // values. The audit entry and the variations stand before the loop and are not repeated.
    for (;;) {
        std::string failure;
        int rc = writeDatabase(accounts, failure);
        if (rc == 0) return DatabaseOutcome::Written;
        if (rc == rt::db::RecordChangedErr) {
            registers::warning(38);
            readRow(p.id);
            return DatabaseOutcome::ChangedElsewhere;
        }
        int b = rt::ui::message("Produto gravado no arquivo local, mas o banco de dados não foi atualizado.|" +
                                    failure + "|Tentar novamente? (Não: a próxima gravação do produto atualiza "
                                              "o banco de dados.)",
                                "Erro", rt::ui::Icon::Stop, rt::ui::Yes | rt::ui::No);
        if (b != rt::ui::Yes) return DatabaseOutcome::NotWritten;
    }
}

}  // namespace products
