/*
 * Holds the field rules for converting older local files and hands them out per table as plain
 * field names. The entries are built once and shared by reference. convertRules picks them by
 * label, puts the `before` rules ahead of the entry's own, strips the prefixes and keeps the order
 * in what it returns. openWithUpgrade asks for that list when a file's fields differ from the
 * declaration.
 */
#include "maintenance/rules.h"

namespace lumobd {
namespace {

// renames() looks only at the former name, so it must not be empty here.
UpgradeRule rename(std::string current, std::string former) { return {std::move(current), std::move(former), {}}; }
// The empty former name makes renames() false, which lets convertRules pass the value on. Values
// are text even for numbers.
UpgradeRule whenNew(std::string current, std::string value) { return {std::move(current), {}, std::move(value)}; }

// The product file's rules, under the prefix of the label it is opened with.
std::vector<UpgradeRule> productRules(const std::string& p) {
    // Only the current labels take the prefix p; the former ones keep "pro:" for both callers,
    // since convertRules drops prefixes anyway. A field may have two rules: controlar_estoque
    // first names estoque as its former field, then gives "1" as a new field's value. One former
    // field may also serve two current ones, as fator_conv does.
    return {
        rename(p + ":codigo", "pro:id"),
        rename(p + ":CATEG", "PRO:TIPO"),
        rename(p + ":cod_st", "PRO:ST"),
        rename(p + ":cod_ncm", "pro:classif_fiscal"),
        rename(p + ":estoque_minimo", "pro:IND_EST"),
        rename(p + ":qtd_embalagem", "pro:PR1_EXT"),
        rename(p + ":local_estoque", "pro:pdv_abrev"),
        rename(p + ":tp_calc_frete", "pro:PDV_DEPTO"),
        whenNew(p + ":id_local", "1"),
        whenNew(p + ":tam_m3_frete", "0.0670"),
        rename(p + ":controlar_estoque", "pro:estoque"),
        whenNew(p + ":controlar_estoque", "1"),
        rename(p + ":dnf_gera", "pro:gera_arqdnf"),
        rename(p + ":dnf_cod_produto", "pro:cod_especie"),
        rename(p + ":dnf_fator_conv", "pro:fator_conv"),
        rename(p + ":dnf_cap_volumetrica", "pro:fator_conv"),
        rename(p + ":peso_metro", "pro:peso_1m_perf"),
        whenNew(p + ":fator", "1"),
        whenNew(p + ":tipo", "1"),
    };
}

// The fields that `varprod` reads, under its own prefix, from the file `produto` writes.
constexpr const char* SharedProductFields[] = {
    "ID", "codigo", "NOME", "DESCR_DET", "REFER", "ATIVO", "CATEG", "UNIDA", "embalagem", "GRUPO",
    "SUBGR", "MARCA", "PRAZO", "PRECO", "PRAZ2", "JURO2", "PREC2", "PRAZ3", "JURO3", "PREC3", "PROMOC",
    "CTREP", "MARGE", "MARG2", "DATAP", "cod_st", "COMIS", "cod_ncm", "PESOL", "PESOB", "ID_EST",
    "estoque_minimo", "DATA", "DA", "HA", "qt_vol", "qtd_embalagem", "PDV_EXP", "PDV_CODEAN",
    "variante_logistica", "local_estoque", "PDV_ST", "tp_calc_frete", "peso_min", "peso_max", "tara",
    "id_local", "tam_m3_frete", "peso_medio", "perc_peso_min", "perc_peso_max", "fat_nf_mil",
    "qualidade", "controlar_estoque", "controlar_vasilhame", "dnf_gera", "dnf_cod_produto",
    "cod_und_medida", "dnf_fator_conv", "dnf_cap_volumetrica", "arq_imagem", "anot_preco_compra",
    "id_prodmod", "id_acabamento", "id_vidro", "id_vista", "largura", "altura", "L1", "L2", "L3", "L4",
    "H1", "H2", "H3", "H4", "subcategoria", "comprimento", "peso_metro", "fator", "integrar_qub",
    "taxa_quebra", "tipo_produto_tipi", "tipo", "origem", "cnpj_produtor", "codigo_selo",
    "qtd_selo_und", "ex_tipi", "genero", "qtd_trib_ipi_und", "produto_especifico", "vl_unid_trib_ipi",
    "qtd_trib_pis_und", "vl_unid_trib_pis", "qtd_trib_pisst_und", "vl_unid_trib_pisst",
    "qtd_trib_cofins_und", "vl_unid_trib_cofins", "qtd_trib_cofinsst_und", "vl_unid_trib_cofinsst",
    "cod_class_servico", "preco_max_cons", "cod_ccusto", "id_natureza", "cod_base_cred_pis_cofins"
};

// Each label must equal the one in the table's declaration, because convertRules searches by it
// alone.
std::vector<UpgradeEntry> build() {
    std::vector<UpgradeEntry> e;
    e.push_back({"auxiliar", "aux", 6, {}, {}});
    e.push_back({"cfgsis", "cfgsis", 2, {}, {rename("cfgsis:opcao", "cfgsis:ativo")}});
    e.push_back({"cfop2", "cfop2", 11, {}, {}});
    e.push_back({"contas", "contas", 13, {},
                 {whenNew("contas:ap_res_ctr", "1"), whenNew("contas:ap_res_ctp", "1"),
                  whenNew("contas:ap_res_caixa", "1"), whenNew("contas:ativo", "1"),
                  whenNew("contas:atribuir_custo", "1"), whenNew("contas:gera_contabil", "1")}});
    // Former labels may carry another prefix or none: "tes:tipfat" becomes tipfat and "estados"
    // stays whole. CFOP serves as the former name of both CFOP and CFOP2.
    e.push_back({"diret", "dir", 32, {},
                 {rename("dir:contas", "dir:corrent"), rename("dir:CFOP", "DIR:CFOP"), rename("dir:CFOP2", "DIR:CFOP"),
                  rename("dir:tes", "tes:tipfat"), rename("dir:auxiliar", "estados")}});
    e.push_back({"estsaldo", "estsaldo", 2, {}, {}});
    e.push_back({"lumocfg", "lumocfg1", 1, {}, {whenNew("lumocfg1:id", "1")}});
    e.push_back({"lumopub", "lumopub", 0, {}, {}});
    e.push_back({"tolvamip", "ger", 54, {},
                 {whenNew("ger:form_calc_frete", "1"), rename("ger:estoque_negativo", "ger:AVISO_EST_NEG"),
                  rename("ger:credito_tributos_entrada", "ger:CRED_ICMS"), whenNew("ger:CD_PRECO", "2"),
                  whenNew("ger:cap_padrao_transp", "67.5"), rename("ger:data_vasilhame", "GER:data_vasillhame"),
                  whenNew("ger:fc_lucro", "1")}});
    e.push_back({"natxset", "natxset", 0, {}, {}});
    e.push_back({"produto", "pro", 72, {}, productRules("pro")});
    e.push_back({"setor", "Setor", 0, {}, {}});
    // Without prefixes, the `before` rules name each field as its own former name:
    // "varprod:codigo" and "pro:codigo" both give codigo. The product rules come after them, and
    // there codigo has the former name id.
    UpgradeEntry varprod{"varprod", "varprod", 72, {}, {}};
    for (const char* f : SharedProductFields)
        varprod.before.push_back(rename(std::string("varprod:") + f, std::string("pro:") + f));
    for (auto& r : productRules("varprod")) varprod.rules.push_back(std::move(r));
    e.push_back(std::move(varprod));
    return e;
}

// A label without its prefix ("pro:codigo" gives "codigo"; "estados" stays).
std::string fieldName(const std::string& label) {
    auto colon = label.find(':');
    return colon == std::string::npos ? label : label.substr(colon + 1);
}

}  // namespace

const std::vector<UpgradeEntry>& upgradeEntries() {
    // Built on the first call, once even with several threads, and kept until the program ends, so
    // the returned reference stays valid.
    static const std::vector<UpgradeEntry> entries = build();
    return entries;
}

std::vector<rt::db::ConvertRule> convertRules(std::string_view label) {
    std::vector<rt::db::ConvertRule> out;
    for (const auto& e : upgradeEntries()) {
        // The comparison is exact, including case. An unknown label gives an empty list, just like
        // an entry without rules such as lumopub.
        if (e.label != label) continue;
        // Works on a copy, so the append leaves the shared entry unchanged.
        std::vector<UpgradeRule> all = e.before;
        all.insert(all.end(), e.rules.begin(), e.rules.end());
        for (const auto& r : all) {
            // A new-field rule has an empty former name, which fieldName returns as it is. The
            // value stays nullopt for a field-name rule: "pro:fator" with "1" gives fator, an
            // empty former name and "1", while "pro:codigo" from "pro:id" gives codigo, id and no
            // value.
            rt::db::ConvertRule c{fieldName(r.current), fieldName(r.former), std::nullopt};
            if (!r.renames()) c.whenNew = r.value;
            out.push_back(std::move(c));
        }
    }
    return out;
}

}  // namespace lumobd
