/*
 * Maps the local data files onto C++ records and brings the stored keys of five of them up to
 * date. Each decl() builds one table description on first call and returns that same object
 * afterwards; the table objects beside them hold the current row. File names are either fixed in
 * the description or worked out by a function from another table's row or a global, so diret and
 * tolvamip have to be filled before the tables that depend on them can be located.
 * upgradeLocalKeys takes its paths from the same sources and compares the keys found on disk with
 * the declared ones.
 */
#include "data/tables/local.h"

#include "data/globals.h"

namespace {
// The folder table holds the physical name once the connection set-up has run.
std::string fromDiret(const rt::Text& field) { return std::string(field.clipped()); }

// The product file under either of its two labels.
template <class R>
rt::db::TableDecl produtoDecl(std::string label, std::string prefix) {
    // R must be built on ProdutoFields, because the columns are bound through member pointers of
    // that base; this is what lets two record types share one column list. The file name is given
    // as a function, so diret is read when the name is asked for and not while the description is
    // built.
    return rt::db::declare<R>(std::move(label), std::move(prefix), rt::db::Driver::Local)
        .physicalFrom([] { return fromDiret(diret.rec.produto); })
        .create()
        .field("ID", &ProdutoFields::id)
        .field("CODIGO", &ProdutoFields::codigo)
        .field("NOME", &ProdutoFields::nome)
        .field("DESCR_DET", &ProdutoFields::descr_det)
        .field("REFER", &ProdutoFields::refer)
        .field("ATIVO", &ProdutoFields::ativo)
        .field("CATEG", &ProdutoFields::categ)
        .field("UNIDA", &ProdutoFields::unida)
        .field("EMBALAGEM", &ProdutoFields::embalagem)
        .field("GRUPO", &ProdutoFields::grupo)
        .field("SUBGR", &ProdutoFields::subgr)
        .field("MARCA", &ProdutoFields::marca)
        .field("PRAZO", &ProdutoFields::prazo)
        .field("PRECO", &ProdutoFields::preco)
        .field("PRAZ2", &ProdutoFields::praz2)
        .field("JURO2", &ProdutoFields::juro2)
        .field("PREC2", &ProdutoFields::prec2)
        .field("PRAZ3", &ProdutoFields::praz3)
        .field("JURO3", &ProdutoFields::juro3)
        .field("PREC3", &ProdutoFields::prec3)
        .field("PROMOC", &ProdutoFields::promoc)
        .field("CTREP", &ProdutoFields::ctrep)
        .field("MARGE", &ProdutoFields::marge)
        .field("MARG2", &ProdutoFields::marg2)
        .field("DATAP", &ProdutoFields::datap)
        .field("COD_ST", &ProdutoFields::cod_st)
        .field("COMIS", &ProdutoFields::comis)
        .field("COD_NCM", &ProdutoFields::cod_ncm)
        .field("PESOL", &ProdutoFields::pesol)
        .field("PESOB", &ProdutoFields::pesob)
        .field("ID_EST", &ProdutoFields::id_est)
        .field("ESTOQUE_MINIMO", &ProdutoFields::estoque_minimo)
        .field("DATA", &ProdutoFields::data)
        .field("DA", &ProdutoFields::da)
        .field("HA", &ProdutoFields::ha)
        .field("QT_VOL", &ProdutoFields::qt_vol)
        .field("QTD_EMBALAGEM", &ProdutoFields::qtd_embalagem)
        .field("PDV_EXP", &ProdutoFields::pdv_exp)
        .field("PDV_CODEAN", &ProdutoFields::pdv_codean)
        .field("VARIANTE_LOGISTICA", &ProdutoFields::variante_logistica)
        .field("LOCAL_ESTOQUE", &ProdutoFields::local_estoque)
        .field("PDV_ST", &ProdutoFields::pdv_st)
        .field("TP_CALC_FRETE", &ProdutoFields::tp_calc_frete)
        .field("PESO_MIN", &ProdutoFields::peso_min)
        .field("PESO_MAX", &ProdutoFields::peso_max)
        .field("TARA", &ProdutoFields::tara)
        .field("ID_LOCAL", &ProdutoFields::id_local)
        .field("TAM_M3_FRETE", &ProdutoFields::tam_m3_frete)
        .field("PESO_MEDIO", &ProdutoFields::peso_medio)
        .field("PERC_PESO_MIN", &ProdutoFields::perc_peso_min)
        .field("PERC_PESO_MAX", &ProdutoFields::perc_peso_max)
        .field("FAT_NF_MIL", &ProdutoFields::fat_nf_mil)
        .field("QUALIDADE", &ProdutoFields::qualidade)
        .field("CONTROLAR_ESTOQUE", &ProdutoFields::controlar_estoque)
        .field("CONTROLAR_VASILHAME", &ProdutoFields::controlar_vasilhame)
        .field("DNF_GERA", &ProdutoFields::dnf_gera)
        .field("DNF_COD_PRODUTO", &ProdutoFields::dnf_cod_produto)
        .field("COD_UND_MEDIDA", &ProdutoFields::cod_und_medida)
        .field("DNF_FATOR_CONV", &ProdutoFields::dnf_fator_conv)
        .field("DNF_CAP_VOLUMETRICA", &ProdutoFields::dnf_cap_volumetrica)
        .field("ARQ_IMAGEM", &ProdutoFields::arq_imagem)
        .field("ANOT_PRECO_COMPRA", &ProdutoFields::anot_preco_compra)
        .field("ID_PRODMOD", &ProdutoFields::id_prodmod)
        .field("ID_ACABAMENTO", &ProdutoFields::id_acabamento)
        .field("ID_VIDRO", &ProdutoFields::id_vidro)
        .field("ID_VISTA", &ProdutoFields::id_vista)
        .field("LARGURA", &ProdutoFields::largura)
        .field("ALTURA", &ProdutoFields::altura)
        .field("L1", &ProdutoFields::l1)
        .field("L2", &ProdutoFields::l2)
        .field("L3", &ProdutoFields::l3)
        .field("L4", &ProdutoFields::l4)
        .field("H1", &ProdutoFields::h1)
        .field("H2", &ProdutoFields::h2)
        .field("H3", &ProdutoFields::h3)
        .field("H4", &ProdutoFields::h4)
        .field("SUBCATEGORIA", &ProdutoFields::subcategoria)
        .field("COMPRIMENTO", &ProdutoFields::comprimento)
        .field("PESO_METRO", &ProdutoFields::peso_metro)
        .field("FATOR", &ProdutoFields::fator)
        .field("INTEGRAR_QUB", &ProdutoFields::integrar_qub)
        .field("TAXA_QUEBRA", &ProdutoFields::taxa_quebra)
        .field("TIPO_PRODUTO_TIPI", &ProdutoFields::tipo_produto_tipi)
        .field("TIPO", &ProdutoFields::tipo)
        .field("ORIGEM", &ProdutoFields::origem)
        .field("CNPJ_PRODUTOR", &ProdutoFields::cnpj_produtor)
        .field("CODIGO_SELO", &ProdutoFields::codigo_selo)
        .field("QTD_SELO_UND", &ProdutoFields::qtd_selo_und)
        .field("EX_TIPI", &ProdutoFields::ex_tipi)
        .field("GENERO", &ProdutoFields::genero)
        .field("QTD_TRIB_IPI_UND", &ProdutoFields::qtd_trib_ipi_und)
        .field("PRODUTO_ESPECIFICO", &ProdutoFields::produto_especifico)
        .field("VL_UNID_TRIB_IPI", &ProdutoFields::vl_unid_trib_ipi)
        .field("QTD_TRIB_PIS_UND", &ProdutoFields::qtd_trib_pis_und)
        .field("VL_UNID_TRIB_PIS", &ProdutoFields::vl_unid_trib_pis)
        .field("QTD_TRIB_PISST_UND", &ProdutoFields::qtd_trib_pisst_und)
        .field("VL_UNID_TRIB_PISST", &ProdutoFields::vl_unid_trib_pisst)
        .field("QTD_TRIB_COFINS_UND", &ProdutoFields::qtd_trib_cofins_und)
        .field("VL_UNID_TRIB_COFINS", &ProdutoFields::vl_unid_trib_cofins)
        .field("QTD_TRIB_COFINSST_UND", &ProdutoFields::qtd_trib_cofinsst_und)
        .field("VL_UNID_TRIB_COFINSST", &ProdutoFields::vl_unid_trib_cofinsst)
        .field("COD_CLASS_SERVICO", &ProdutoFields::cod_class_servico)
        .field("PRECO_MAX_CONS", &ProdutoFields::preco_max_cons)
        .field("COD_CCUSTO", &ProdutoFields::cod_ccusto)
        .field("ID_NATUREZA", &ProdutoFields::id_natureza)
        .field("COD_BASE_CRED_PIS_COFINS", &ProdutoFields::cod_base_cred_pis_cofins)
        .key("KEYID", rt::db::Primary, {"ID"})
        .key("KEYCODIGO", rt::db::Unique, {"CODIGO"}, rt::db::leaveOutBlank | rt::db::ignoreCase)
        .key("KEYTIPO_ID", rt::db::Duplicates, {"TIPO", "ID"}, rt::db::ignoreCase)
        .key("KEYNOME", rt::db::Duplicates, {"TIPO", "DESCR_DET"}, rt::db::ignoreCase)
        .key("KEYGRUPO", rt::db::Duplicates, {"GRUPO"})
        .key("KEYSUBGR", rt::db::Duplicates, {"SUBGR"})
        .key("KEYREFER", rt::db::Duplicates, {"REFER"}, rt::db::ignoreCase)
        .key("KEYPDV_CODEAN", rt::db::Duplicates, {"PDV_CODEAN"}, rt::db::leaveOutBlank | rt::db::ignoreCase)
        // Products without a model (all zero) stay out of the family key.
        .key("KEYID_PRODMOD", rt::db::Unique, {"ID_PRODMOD", "ALTURA", "LARGURA", "ID_ACABAMENTO", "ID_VIDRO", "ID_VISTA", "L1", "L2", "L3", "L4", "H1", "H2", "H3", "H4"}, rt::db::leaveOutBlank)
        .key("KEYTMP", rt::db::Duplicates, {})
        .done();
}
}  // namespace

// The row of this table supplies file names for other tables: produto, varprod, cfop2, auxiliar
// and contas take theirs from its columns. Its own path therefore has to be fixed, since there is
// nothing earlier to look it up in. It declares no keys.
const rt::db::TableDecl& DiretRecord::decl() {
    // The path is relative, so it is resolved against the working directory of the process, and
    // the data folder must be a sibling of that directory. processWide() goes with the plain
    // global object below, which is not thread_local like the other tables.
    static const rt::db::TableDecl d = rt::db::declare<DiretRecord>("diret", "DIR", rt::db::Driver::Local)
        .physical("..\\dados\\diret.tps")
        .processWide()
        .create()
        .field("CONTAS", &DiretRecord::contas)
        .field("SOCIOS", &DiretRecord::socios)
        .field("MARCA", &DiretRecord::marca)
        .field("PRODUTO", &DiretRecord::produto)
        .field("PROXFOR", &DiretRecord::proxfor)
        .field("VENDEDOR", &DiretRecord::vendedor)
        .field("FORMAPAG", &DiretRecord::formapag)
        .field("NF", &DiretRecord::nf)
        .field("ST", &DiretRecord::st)
        .field("NF_DET", &DiretRecord::nf_det)
        .field("GRUPO", &DiretRecord::grupo)
        .field("STICMS", &DiretRecord::sticms)
        .field("PRAZOPAG", &DiretRecord::prazopag)
        .field("PORTADOR", &DiretRecord::portador)
        .field("FORNE", &DiretRecord::forne)
        .field("CFOP", &DiretRecord::cfop)
        .field("CFOP2", &DiretRecord::cfop2)
        .field("TJUROS", &DiretRecord::tjuros)
        .field("TRANSP", &DiretRecord::transp)
        .field("CARGA", &DiretRecord::carga)
        .field("TES", &DiretRecord::tes)
        .field("TIPCOBR", &DiretRecord::tipcobr)
        .field("AUXILIAR", &DiretRecord::auxiliar)
        .field("CSTPADRAO", &DiretRecord::cstpadrao)
        .field("MUNICIPIO", &DiretRecord::municipio)
        .field("CTBCONTA", &DiretRecord::ctbconta)
        .field("CTBLOTES", &DiretRecord::ctblotes)
        .field("CTBLANCT", &DiretRecord::ctblanct)
        .field("EMACAB", &DiretRecord::emacab)
        .field("EMVIDRO", &DiretRecord::emvidro)
        .field("EMVISTA", &DiretRecord::emvista)
        .field("EMINS", &DiretRecord::emins)
        .field("PAUTA", &DiretRecord::pauta)
        .field("PAUTADET", &DiretRecord::pautadet)
        .field("PCPEST", &DiretRecord::pcpest)
        .field("PCPEST_I", &DiretRecord::pcpest_i)
        .field("NCM", &DiretRecord::ncm)
        .field("FILIAL", &DiretRecord::filial)
        .field("LUMOTEL", &DiretRecord::lumotel)
        .field("LUMODEST", &DiretRecord::lumodest)
        .field("PIMLOTEXRECRIA", &DiretRecord::pimlotexrecria)
        .field("PEDITENS", &DiretRecord::peditens)
        .field("RECBTOS", &DiretRecord::recbtos)
        .field("OCORRENCIA", &DiretRecord::ocorrencia)
        .field("HISTCOBR", &DiretRecord::histcobr)
        .field("CHEQUES", &DiretRecord::cheques)
        .field("OCD", &DiretRecord::ocd)
        .field("ENTRA_I", &DiretRecord::entra_i)
        .field("PAGDET", &DiretRecord::pagdet)
        .field("CTP", &DiretRecord::ctp)
        .done();
    return d;
}
// One object for the whole process: a row loaded by one thread gives the file names to all the
// others, with no need to read it again in each thread. The same sharing means that changing
// diret.rec changes the names that every thread sees from then on.
rt::db::TableOf<DiretRecord> diret;

// Second view of the product file. It resolves to the same physical name as produto,
// diret.rec.produto, and has the same columns and keys, but its own label, prefix and record.
const rt::db::TableDecl& VarprodRecord::decl() {
    // A change to produtoDecl reaches this table and produto together, so a column or key cannot
    // be added for just one of them there.
    static const rt::db::TableDecl d = produtoDecl<VarprodRecord>("varprod", "VARPROD");
    return d;
}
// Being a separate object from produto, it can hold one product while produto holds another, for
// instance product 10 here and product 25 there. Each thread has its own copy, so a row read in
// one thread is not visible in another.
thread_local rt::db::TableOf<VarprodRecord> varprod;

// The description is a function-local static, so it is built on the first call, whatever order the
// globals are initialised in, and the language guarantees that threads arriving together still
// build it once. Callers get a reference that stays valid until the program ends.
const rt::db::TableDecl& LumocfgRecord::decl() {
    // The prefix differs from the label here, LUMOCFG1 against lumocfg, so neither can be derived
    // from the other when searching for uses.
    static const rt::db::TableDecl d = rt::db::declare<LumocfgRecord>("lumocfg", "LUMOCFG1", rt::db::Driver::Local)
        .physical("..\\dados\\lumocfg.tps")
        .create()
        .field("ID", &LumocfgRecord::id)
        .field("RELEASE", &LumocfgRecord::release)
        .field("SIT_CONVERSAL_SQL", &LumocfgRecord::sit_conversal_sql)
        .key("KEYID", rt::db::Primary, {"ID"})
        .done();
    return d;
}
// Per-thread row: a thread that needs these settings has to read them itself, because a new thread
// starts with a fresh record and not with what another thread loaded.
thread_local rt::db::TableOf<LumocfgRecord> lumocfg;

// The name comes from the CFOP2 column of diret. That table also has a CFOP column for a different
// name, so the two must not be swapped when this is edited.
const rt::db::TableDecl& Cfop2Record::decl() {
    // CODIG is the primary key, so a code occurs once, while KEYDESCR lets several codes share a
    // description. Neither key asks for case to be ignored, unlike the description keys of
    // lumopub, setor and contas.
    static const rt::db::TableDecl d = rt::db::declare<Cfop2Record>("cfop2", "CFOP2", rt::db::Driver::Local)
        .physicalFrom([] { return fromDiret(diret.rec.cfop2); })
        .create()
        .field("CODIG", &Cfop2Record::codig)
        .field("DESCR", &Cfop2Record::descr)
        .field("OBS", &Cfop2Record::obs)
        .field("DADADIC", &Cfop2Record::dadadic)
        .field("OBS_NF1", &Cfop2Record::obs_nf1)
        .field("OBS_NF2", &Cfop2Record::obs_nf2)
        .field("LISTAR_REL_IR", &Cfop2Record::listar_rel_ir)
        .field("DT1", &Cfop2Record::dt1)
        .field("DT2", &Cfop2Record::dt2)
        .field("COD_INFCOMP", &Cfop2Record::cod_infcomp)
        .key("KEYCODIG", rt::db::Primary, {"CODIG"})
        .key("KEYDESCR", rt::db::Duplicates, {"DESCR"})
        .done();
    return d;
}
thread_local rt::db::TableOf<Cfop2Record> cfop2;

// This table is in the list of upgradeLocalKeys, so a change to a key name or option here leads to
// a rebuild of existing files on the next run of that function.
const rt::db::TableDecl& LumopubRecord::decl() {
    // KEYDESCRICAO stands before the primary KEYID. That order counts, because upgradeKeys
    // compares stored and declared keys by position: swapping the two lines would make an
    // up-to-date file look different and have it rebuilt.
    static const rt::db::TableDecl d = rt::db::declare<LumopubRecord>("lumopub", "LUMOPUB", rt::db::Driver::Local)
        .physical("..\\dados\\lumopub.tps")
        .create()
        .field("ID", &LumopubRecord::id)
        .field("DESCRICAO", &LumopubRecord::descricao)
        .field("ATIVA", &LumopubRecord::ativa)
        .key("KEYDESCRICAO", rt::db::Duplicates, {"DESCRICAO"}, rt::db::ignoreCase)
        .key("KEYID", rt::db::Primary, {"ID"})
        .done();
    return d;
}
thread_local rt::db::TableOf<LumopubRecord> lumopub;

// Link table between ID_NATUREZA and ID_SETOR, with a TAXA_RATEIO for each pair. It has no ID
// column and no primary key; the pair itself identifies a row.
const rt::db::TableDecl& NatxsetRecord::decl() {
    // The two unique keys hold the same pair in opposite order, so rows can be walked from either
    // side. A row with ID_NATUREZA 5 and ID_SETOR 3 is filed as 5,3 in the first key and as 3,5 in
    // the second, and a second row with that pair breaks both. This is the one description here
    // that carries a layoutVersion.
    static const rt::db::TableDecl d = rt::db::declare<NatxsetRecord>("natxset", "NATXSET", rt::db::Driver::Local)
        .physical("..\\dados\\natxset.tps")
        .create()
        .layoutVersion(2)
        .field("ID_NATUREZA", &NatxsetRecord::id_natureza)
        .field("ID_SETOR", &NatxsetRecord::id_setor)
        .field("TAXA_RATEIO", &NatxsetRecord::taxa_rateio)
        .key("KEYID_NATUREZA", rt::db::Unique, {"ID_NATUREZA", "ID_SETOR"})
        .key("KEYID_SETOR", rt::db::Unique, {"ID_SETOR", "ID_NATUREZA"})
        .done();
    return d;
}
thread_local rt::db::TableOf<NatxsetRecord> natxset;

// The path is fixed, so upgradeLocalKeys can take it from physicalName without needing a row of
// diret for this table.
const rt::db::TableDecl& SetorRecord::decl() {
    // DESCR may repeat, so a search by description can give several rows and only ID picks out a
    // single one. With ignoreCase, "Corte" and "CORTE" stand together in that key.
    static const rt::db::TableDecl d = rt::db::declare<SetorRecord>("setor", "SETOR", rt::db::Driver::Local)
        .physical("..\\dados\\setor.tps")
        .create()
        .field("ID", &SetorRecord::id)
        .field("DESCR", &SetorRecord::descr)
        .key("KEYID", rt::db::Primary, {"ID"})
        .key("KEYDESCR", rt::db::Duplicates, {"DESCR"}, rt::db::ignoreCase)
        .done();
    return d;
}
thread_local rt::db::TableOf<SetorRecord> setor;

// One table serves several kinds of entry, told apart by TIPO. Code that looks up a CODIGO
// therefore has to supply the TIPO as well, since the code alone is not unique.
const rt::db::TableDecl& AuxiliarRecord::decl() {
    // KEYCODIGO and KEYTIPO enforce the same rule in two sort orders: code 1 may exist under TIPO
    // A and under TIPO B, but not twice under A. KEYSIGLA is stricter, because it covers the whole
    // table without regard to TIPO or case, so "KG" and "kg" clash even under different types.
    // Blank values are left out of it; otherwise a second row without a SIGLA would count as a
    // duplicate.
    static const rt::db::TableDecl d = rt::db::declare<AuxiliarRecord>("auxiliar", "AUX", rt::db::Driver::Local)
        .physicalFrom([] { return fromDiret(diret.rec.auxiliar); })
        .create()
        .field("ID", &AuxiliarRecord::id)
        .field("TIPO", &AuxiliarRecord::tipo)
        .field("CODIGO", &AuxiliarRecord::codigo)
        .field("DESCRICAO", &AuxiliarRecord::descricao)
        .field("ID_VINC1", &AuxiliarRecord::id_vinc1)
        .field("SIGLA", &AuxiliarRecord::sigla)
        .field("GRUPO", &AuxiliarRecord::grupo)
        .field("VALOR", &AuxiliarRecord::valor)
        .field("ID_VINC2", &AuxiliarRecord::id_vinc2)
        .field("ID_VINC3", &AuxiliarRecord::id_vinc3)
        .field("IE_SUBST_TRIB", &AuxiliarRecord::ie_subst_trib)
        .field("ATIVO", &AuxiliarRecord::ativo)
        .key("KEYID", rt::db::Primary, {"ID"})
        .key("KEYDESCRICAO", rt::db::Duplicates, {"DESCRICAO"})
        .key("KEYCODIGO", rt::db::Unique, {"CODIGO", "TIPO"})
        .key("KEYTIPO", rt::db::Unique, {"TIPO", "CODIGO"})
        .key("KEYSIGLA", rt::db::Unique, {"SIGLA"}, rt::db::leaveOutBlank | rt::db::ignoreCase)
        .done();
    return d;
}
// The file name follows the shared diret row, but the current row is separate for each thread.
thread_local rt::db::TableOf<AuxiliarRecord> auxiliar;

// Options are stored one per row and found by CODIGO, which is the only key, so a code can hold
// only one OPCAO for the whole file.
const rt::db::TableDecl& CfgsisRecord::decl() {
    static const rt::db::TableDecl d = rt::db::declare<CfgsisRecord>("cfgsis", "CFGSIS", rt::db::Driver::Local)
        .physical("..\\dados\\cfgsis.tps")
        .create()
        .field("CODIGO", &CfgsisRecord::codigo)
        .field("DESCR", &CfgsisRecord::descr)
        .field("NIVEL", &CfgsisRecord::nivel)
        .field("OPCAO", &CfgsisRecord::opcao)
        .field("BLOQUEADO", &CfgsisRecord::bloqueado)
        .field("LISTA_OPCOES", &CfgsisRecord::lista_opcoes)
        .key("KEYCODIGO", rt::db::Primary, {"CODIGO"})
        .done();
    return d;
}
thread_local rt::db::TableOf<CfgsisRecord> cfgsis;

// Main view of the product file, and the one whose description upgradeLocalKeys uses. Since
// varprod opens the same physical file with the same keys, checking it through this description
// covers both.
const rt::db::TableDecl& ProdutoRecord::decl() {
    // The description has ten keys, but KEYTMP has no fields, so upgradeKeys compares nine with
    // the file. The blank options matter for the unique ones: products without a CODIGO can
    // coexist because they stay out of KEYCODIGO, whereas two products with CODIGO "ab1" and "AB1"
    // clash. KEYNOME sorts by TIPO and DESCR_DET, not by the NOME column.
    static const rt::db::TableDecl d = produtoDecl<ProdutoRecord>("produto", "PRO");
    return d;
}
thread_local rt::db::TableOf<ProdutoRecord> produto;

// Product file kept in the folder named by tolvamip.pasta_balanca. Its columns are a different set
// from ProdutoFields, with EST1, FLAG and NOME_RESUMIDO among them, so it cannot use produtoDecl.
// It is the one table here declared without create().
const rt::db::TableDecl& ProprodRecord::decl() {
    // The function reads tolvamip, which is thread_local: it sees the row of the thread that asks
    // for the name. A thread must have loaded its own tolvamip row first, even if another thread
    // already has, or the folder comes out empty.
    static const rt::db::TableDecl d = rt::db::declare<ProprodRecord>("proprod", "PROPROD", rt::db::Driver::Local)
        .physicalFrom([] {
            // Clipped before joining, so that padding in the stored text does not end up between
            // the folder and the file name.
            std::string folder(tolvamip.rec.pasta_balanca.clipped());
            // An unset folder gives an empty name instead of a bare "\produto.tps", which would
            // point at the root of the current drive. A folder of "D:\peso" gives
            // "D:\peso\produto.tps".
            return folder.empty() ? std::string() : folder + "\\produto.tps";
        })
        .field("ID", &ProprodRecord::id)
        .field("NOME", &ProprodRecord::nome)
        .field("DESCR_DET", &ProprodRecord::descr_det)
        .field("REFER", &ProprodRecord::refer)
        .field("ATIVO", &ProprodRecord::ativo)
        .field("CATEG", &ProprodRecord::categ)
        .field("UNIDA", &ProprodRecord::unida)
        .field("GRUPO", &ProprodRecord::grupo)
        .field("SUBGR", &ProprodRecord::subgr)
        .field("MARCA", &ProprodRecord::marca)
        .field("PRAZO", &ProprodRecord::prazo)
        .field("PRECO", &ProprodRecord::preco)
        .field("PRAZ2", &ProprodRecord::praz2)
        .field("JURO2", &ProprodRecord::juro2)
        .field("PREC2", &ProprodRecord::prec2)
        .field("PRAZ3", &ProprodRecord::praz3)
        .field("JURO3", &ProprodRecord::juro3)
        .field("PREC3", &ProprodRecord::prec3)
        .field("ID_PRODMOD", &ProprodRecord::id_prodmod)
        .field("CTREP", &ProprodRecord::ctrep)
        .field("MARGE", &ProprodRecord::marge)
        .field("MARG2", &ProprodRecord::marg2)
        .field("DATAP", &ProprodRecord::datap)
        .field("ST", &ProprodRecord::st)
        .field("EST1", &ProprodRecord::est1)
        .field("EST2", &ProprodRecord::est2)
        .field("AEST1", &ProprodRecord::aest1)
        .field("AEST2", &ProprodRecord::aest2)
        .field("VAL1", &ProprodRecord::val1)
        .field("VAL2", &ProprodRecord::val2)
        .field("AVAL1", &ProprodRecord::aval1)
        .field("AVAL2", &ProprodRecord::aval2)
        .field("COMIS", &ProprodRecord::comis)
        .field("COD_NCM", &ProprodRecord::cod_ncm)
        .field("PESOL", &ProprodRecord::pesol)
        .field("PESOB", &ProprodRecord::pesob)
        .field("ID_LOCAL", &ProprodRecord::id_local)
        .field("IND_EST", &ProprodRecord::ind_est)
        .field("DATA", &ProprodRecord::data)
        .field("DA", &ProprodRecord::da)
        .field("HA", &ProprodRecord::ha)
        .field("QT_VOL", &ProprodRecord::qt_vol)
        .field("CUSTO_REPOSICAO", &ProprodRecord::custo_reposicao)
        .field("CONTROLAR_ESTOQUE", &ProprodRecord::controlar_estoque)
        .field("PDV_CODEAN", &ProprodRecord::pdv_codean)
        .field("NOME_RESUMIDO", &ProprodRecord::nome_resumido)
        .field("PDV_ST", &ProprodRecord::pdv_st)
        .field("PDV_DEPTO", &ProprodRecord::pdv_depto)
        .field("PESO_MIN", &ProprodRecord::peso_min)
        .field("PESO_MAX", &ProprodRecord::peso_max)
        .field("TARA", &ProprodRecord::tara)
        .field("PESO_MEDIO", &ProprodRecord::peso_medio)
        .field("FLAG", &ProprodRecord::flag)
        .key("KEYID", rt::db::Primary, {"ID"})
        .key("KEYNOME", rt::db::Duplicates, {"NOME"})
        .key("KEYGRUPO", rt::db::Duplicates, {"GRUPO"})
        .key("KEYSUBGR", rt::db::Duplicates, {"SUBGR"})
        .key("KEYREFER", rt::db::Duplicates, {"REFER"})
        .key("KEYPDV_CODEAN", rt::db::Duplicates, {"PDV_CODEAN"})
        .done();
    return d;
}
thread_local rt::db::TableOf<ProprodRecord> proprod;

// Holds one balance row per place, product and MES_ANO, with opening, incoming, outgoing and
// closing quantities beside their values.
const rt::db::TableDecl& EstsaldoRecord::decl() {
    // The unique KEYID_LOCAL is what keeps a second balance from being added for the same place,
    // product and period. KEYID_PRODUTO leaves out the place and so must allow duplicates: product
    // 12 held in places 1 and 2 has two rows for one period, and a total over places has to read
    // both.
    static const rt::db::TableDecl d = rt::db::declare<EstsaldoRecord>("estsaldo", "ESTSALDO", rt::db::Driver::Local)
        .physical("..\\dados\\estsaldo.tps")
        .create()
        .field("ID", &EstsaldoRecord::id)
        .field("MES_ANO", &EstsaldoRecord::mes_ano)
        .field("ID_LOCAL", &EstsaldoRecord::id_local)
        .field("ID_PRODUTO", &EstsaldoRecord::id_produto)
        .field("ESTOQ_INF_USUARIO", &EstsaldoRecord::estoq_inf_usuario)
        .field("DATA_EI", &EstsaldoRecord::data_ei)
        .field("QTD_INI", &EstsaldoRecord::qtd_ini)
        .field("SLD_INI", &EstsaldoRecord::sld_ini)
        .field("QTD_ENT", &EstsaldoRecord::qtd_ent)
        .field("VL_ENT", &EstsaldoRecord::vl_ent)
        .field("QTD_SAI", &EstsaldoRecord::qtd_sai)
        .field("VL_SAI", &EstsaldoRecord::vl_sai)
        .field("QTD_FIM", &EstsaldoRecord::qtd_fim)
        .field("SLD_FIM", &EstsaldoRecord::sld_fim)
        .field("VL_CUSTO", &EstsaldoRecord::vl_custo)
        .field("QTD_EMPENHADA", &EstsaldoRecord::qtd_empenhada)
        .field("ENCERRADO", &EstsaldoRecord::encerrado)
        .key("KEYID", rt::db::Primary, {"ID"})
        .key("KEYID_LOCAL", rt::db::Unique, {"ID_LOCAL", "ID_PRODUTO", "MES_ANO"})
        .key("KEYID_PRODUTO", rt::db::Duplicates, {"ID_PRODUTO", "MES_ANO"})
        .done();
    return d;
}
thread_local rt::db::TableOf<EstsaldoRecord> estsaldo;

// General settings row, which other tables rely on: proprod builds its path from PASTA_BALANCA. It
// has no keys, so it cannot be looked up by value.
const rt::db::TableDecl& TolvamipRecord::decl() {
    // Its own name comes from glo::pasta_config and not from diret, so that global must be set
    // before the table is opened. The COMPL column is bound to compl_ because compl is a reserved
    // operator word in C++ and cannot be a member name. SENHA_FTP is the only column marked
    // rt::db::secret; keep the mark when editing the list.
    static const rt::db::TableDecl d = rt::db::declare<TolvamipRecord>("tolvamip", "GER", rt::db::Driver::Local)
        .physicalFrom([] { return std::string(glo::pasta_config.clipped()); })
        .create()
        .field("VERSAO", &TolvamipRecord::versao)
        .field("BUILD", &TolvamipRecord::build)
        .field("USUARIO", &TolvamipRecord::usuario)
        .field("ENDER", &TolvamipRecord::ender)
        .field("COMPL", &TolvamipRecord::compl_)
        .field("MUNIC", &TolvamipRecord::munic)
        .field("BAIRR", &TolvamipRecord::bairr)
        .field("UF", &TolvamipRecord::uf)
        .field("CEP", &TolvamipRecord::cep)
        .field("FONE", &TolvamipRecord::fone)
        .field("FAX", &TolvamipRecord::fax)
        .field("CGC", &TolvamipRecord::cgc)
        .field("IE", &TolvamipRecord::ie)
        .field("I_MUNIC", &TolvamipRecord::i_munic)
        .field("NUM_PEDIDO", &TolvamipRecord::num_pedido)
        .field("NUM_ENTREGA", &TolvamipRecord::num_entrega)
        .field("DOCVENDA", &TolvamipRecord::docvenda)
        .field("JURODIA", &TolvamipRecord::jurodia)
        .field("DT_ATCRED", &TolvamipRecord::dt_atcred)
        .field("DIAS_ATCRED", &TolvamipRecord::dias_atcred)
        .field("LIM_CRED", &TolvamipRecord::lim_cred)
        .field("DOCPARCELAS", &TolvamipRecord::docparcelas)
        .field("PRVENDA", &TolvamipRecord::prvenda)
        .field("DOCENTRADA", &TolvamipRecord::docentrada)
        .field("DESCR_SERV", &TolvamipRecord::descr_serv)
        .field("COM_VENDA", &TolvamipRecord::com_venda)
        .field("COM_RECBTO", &TolvamipRecord::com_recbto)
        .field("DATA_ESTOQUE", &TolvamipRecord::data_estoque)
        .field("VINC2BASE_A", &TolvamipRecord::vinc2base_a)
        .field("VINC2BASE_B", &TolvamipRecord::vinc2base_b)
        .field("DIRET_VINC_A", &TolvamipRecord::diret_vinc_a)
        .field("DIRET_VINC_B", &TolvamipRecord::diret_vinc_b)
        .field("NFSTFRETE", &TolvamipRecord::nfstfrete)
        .field("NFNUMERO1", &TolvamipRecord::nfnumero1)
        .field("NFSERIE1", &TolvamipRecord::nfserie1)
        .field("NFLANCCTR", &TolvamipRecord::nflancctr)
        .field("NFQPROD", &TolvamipRecord::nfqprod)
        .field("ID_AEST", &TolvamipRecord::id_aest)
        .field("FORM_CALC_FRETE", &TolvamipRecord::form_calc_frete)
        .field("C_PRVENDA", &TolvamipRecord::c_prvenda)
        .field("DTEMI_NF", &TolvamipRecord::dtemi_nf)
        .field("INFAUPD_EF", &TolvamipRecord::infaupd_ef)
        .field("CPO_TAM_FIB", &TolvamipRecord::cpo_tam_fib)
        .field("ESTOQUE_NEGATIVO", &TolvamipRecord::estoque_negativo)
        .field("ARQ_PEDIDO", &TolvamipRecord::arq_pedido)
        .field("ARQ_VENDA", &TolvamipRecord::arq_venda)
        .field("ARQ_NF", &TolvamipRecord::arq_nf)
        .field("ARQ_NFC", &TolvamipRecord::arq_nfc)
        .field("ARQ_DUPLIC", &TolvamipRecord::arq_duplic)
        .field("ARQ_CARNE", &TolvamipRecord::arq_carne)
        .field("MASC_CONTA", &TolvamipRecord::masc_conta)
        .field("CREDITO_TRIBUTOS_ENTRADA", &TolvamipRecord::credito_tributos_entrada)
        .field("CRED_IPI", &TolvamipRecord::cred_ipi)
        .field("CD_PRECO", &TolvamipRecord::cd_preco)
        .field("PRAZO1", &TolvamipRecord::prazo1)
        .field("PRAZO2", &TolvamipRecord::prazo2)
        .field("PRAZO3", &TolvamipRecord::prazo3)
        .field("COM_IR", &TolvamipRecord::com_ir)
        .field("COM_IR_MIN", &TolvamipRecord::com_ir_min)
        .field("CONTA_CAIXA", &TolvamipRecord::conta_caixa)
        .field("CONTA_CHEQUE", &TolvamipRecord::conta_cheque)
        .field("PASTA_BALANCA", &TolvamipRecord::pasta_balanca)
        .field("TAXA_PIS_COFINS", &TolvamipRecord::taxa_pis_cofins)
        .field("TAXA_CPMF", &TolvamipRecord::taxa_cpmf)
        .field("TAXA_ADM", &TolvamipRecord::taxa_adm)
        .field("TAXA_FINANCEIRA", &TolvamipRecord::taxa_financeira)
        .field("TAXA_PERDAS", &TolvamipRecord::taxa_perdas)
        .field("TAXA_IMPREVISTO", &TolvamipRecord::taxa_imprevisto)
        .field("CAP_PADRAO_TRANSP", &TolvamipRecord::cap_padrao_transp)
        .field("SERVIDOR_FTP", &TolvamipRecord::servidor_ftp)
        .field("USUARIO_FTP", &TolvamipRecord::usuario_ftp)
        .field("SENHA_FTP", &TolvamipRecord::senha_ftp, rt::db::secret)
        .field("DATA_VASILHAME", &TolvamipRecord::data_vasilhame)
        .field("DATA_BLOQ_LANCTO", &TolvamipRecord::data_bloq_lancto)
        .field("CTB_EXERCICIO_ATIVO", &TolvamipRecord::ctb_exercicio_ativo)
        .field("CTB_DATA1", &TolvamipRecord::ctb_data1)
        .field("ESTOQ_GRADE", &TolvamipRecord::estoq_grade)
        .field("ID_NAT_CHEQUE", &TolvamipRecord::id_nat_cheque)
        .field("IMAGEM_LOGO", &TolvamipRecord::imagem_logo)
        .field("FC_LUCRO", &TolvamipRecord::fc_lucro)
        .field("ID_EMPRESA", &TolvamipRecord::id_empresa)
        .done();
    return d;
}
// Each thread holds its own settings row, so a change made to the record in one thread does not
// reach the copies that others have already read.
thread_local rt::db::TableOf<TolvamipRecord> tolvamip;

// The primary key is NUMERO, compared without regard to case; ID is a second, optional identifier.
// Code that joins on ID must allow for accounts that have none.
const rt::db::TableDecl& ContasRecord::decl() {
    // KEYID and KEYCARAC are unique but leave blanks out, so many accounts may have a zero ID or
    // an empty CARAC, while two accounts with ID 7 clash. Without leaveOutBlank, the second
    // account lacking either value would be refused as a duplicate.
    static const rt::db::TableDecl d = rt::db::declare<ContasRecord>("contas", "CONTAS", rt::db::Driver::Local)
        .physicalFrom([] { return fromDiret(diret.rec.contas); })
        .create()
        .field("NUMERO", &ContasRecord::numero)
        .field("DESCR", &ContasRecord::descr)
        .field("ANA_SIN", &ContasRecord::ana_sin)
        .field("ID", &ContasRecord::id)
        .field("CONTA_CUSTO", &ContasRecord::conta_custo)
        .field("CONTA_FINANCEIRA", &ContasRecord::conta_financeira)
        .field("TRANSF_CONTA", &ContasRecord::transf_conta)
        .field("CARAC", &ContasRecord::carac)
        .field("GRAU", &ContasRecord::grau)
        .field("DEB_CRE", &ContasRecord::deb_cre)
        .field("AP_RES_CTR", &ContasRecord::ap_res_ctr)
        .field("AP_RES_CTP", &ContasRecord::ap_res_ctp)
        .field("AP_RES_CAIXA", &ContasRecord::ap_res_caixa)
        .field("DR_CLASSE", &ContasRecord::dr_classe)
        .field("DR_MASCARA", &ContasRecord::dr_mascara)
        .field("ATIVO", &ContasRecord::ativo)
        .field("FRO_TIPO", &ContasRecord::fro_tipo)
        .field("FRO_DESP_MANUT", &ContasRecord::fro_desp_manut)
        .field("FRO_DESP_COMB", &ContasRecord::fro_desp_comb)
        .field("FRO_DESP_ALIMEN", &ContasRecord::fro_desp_alimen)
        .field("ATRIBUIR_CUSTO", &ContasRecord::atribuir_custo)
        .field("COD_CTBCONTA", &ContasRecord::cod_ctbconta)
        .field("COD_CTBHISTO", &ContasRecord::cod_ctbhisto)
        .field("GERA_CONTABIL", &ContasRecord::gera_contabil)
        .field("CODIGO", &ContasRecord::codigo)
        .key("KEYNUMERO", rt::db::Primary, {"NUMERO"}, rt::db::ignoreCase)
        .key("KEYDESCR", rt::db::Duplicates, {"DESCR"}, rt::db::ignoreCase)
        .key("KEYID", rt::db::Unique, {"ID"}, rt::db::leaveOutBlank)
        .key("KEYCARAC", rt::db::Unique, {"CARAC"}, rt::db::leaveOutBlank | rt::db::ignoreCase)
        .key("KEYDR_CLASSE", rt::db::Duplicates, {"DR_CLASSE", "DR_MASCARA"})
        .done();
    return d;
}
thread_local rt::db::TableOf<ContasRecord> contas;

namespace {
// Rebuilds a file's keys when their names or options differ from the declared ones.
int upgradeKeys(const std::string& path, const rt::db::TableDecl& d) {
    // Filled by readStoredLayout and used only after that call has returned 0. The empty path is
    // tested first, so a table whose name is not known yet is passed over without touching the
    // disk, and the result is 0.
    rt::db::StoredLayout stored;
    // No file yet: it is made with the declared keys when first opened.
    if (path.empty() || rt::db::readStoredLayout(path, stored) != 0) return 0;
    // A key without fields is made at run time and never stored in the file.
    std::vector<const rt::db::KeyDecl*> declared;
    // Pointers into d.keys are enough, since the description is not changed while they are in use.
    // Order is preserved, which the comparison by position depends on. For produto this drops
    // KEYTMP; counting it would make the sizes differ every time and force a rebuild on every run.
    for (const auto& k : d.keys)
        if (!k.fields.empty()) declared.push_back(&k);
    // The sizes are compared first because the loop uses one index for both lists: with eight keys
    // stored and nine declared, the loop is skipped and nothing is read past the end.
    bool same = stored.keys.size() == declared.size();
    // Stops at the first difference, as same is part of the loop condition. Keys are paired by
    // position, so the same keys in another order also count as a difference.
    for (std::size_t i = 0; same && i < declared.size(); ++i)
        same = stored.keys[i].name == declared[i]->name && stored.keys[i].options == declared[i]->options;
    // A file that already matches is left alone, which makes repeated calls cheap. The rebuild
    // receives the full description, including keys without fields, and its result code goes back
    // unchanged.
    return same ? 0 : rt::db::rebuildKeys(path, &d);
}
}  // namespace

// Call this after the diret row has been loaded: auxiliar, contas and produto take their paths
// from it, and an empty path is skipped with result 0, so an early call reports success without
// having looked at those tables. Returns 0 when all is done, otherwise the code of the first
// failure. failed may be null and is written only on failure.
int upgradeLocalKeys(std::string* failed) {
    // Tables with a fixed file name supply it through physicalName; the others have it worked out
    // from diret, the same source their descriptions use. Keeping pointers to the descriptions is
    // sound because they are statics that outlive the loop. A new table needs an entry here for
    // its keys to be checked.
    for (auto [path, decl] : {std::pair{fromDiret(diret.rec.auxiliar), &AuxiliarRecord::decl()},
                              std::pair{fromDiret(diret.rec.contas), &ContasRecord::decl()},
                              std::pair{SetorRecord::decl().physicalName, &SetorRecord::decl()},
                              std::pair{fromDiret(diret.rec.produto), &ProdutoRecord::decl()},
                              std::pair{LumopubRecord::decl().physicalName, &LumopubRecord::decl()}}) {
        // The first failure ends the run. If produto fails, auxiliar, contas and setor have
        // already been handled and stay that way, while lumopub is not reached. A later call can
        // start again from the top, since files whose keys match are passed over.
        if (int rc = upgradeKeys(path, *decl)) {
            // Copied into the caller's string, because path belongs to this pass of the loop and
            // is gone after the return.
            if (failed) *failed = path;
            return rc;
        }
    }
    return 0;
}
