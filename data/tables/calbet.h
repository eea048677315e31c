/*
 * Describes eight accounting tables as plain structs, each with one row buffer per thread. A
 * struct holds the values of one row, its decl() describes the table to the runtime, and the
 * TableOf object joins the two for table calls. A fetch such as QUERYSQL(statement, &tes)
 * overwrites the record in that buffer, so values still needed must be copied out first. Because
 * the buffers are thread_local, a row read on one thread is not seen through the same name on
 * another.
 */
#pragma once
// Tables of the schema calbet (accounting: accounts, histories, operation types, currencies).
// Record members are the field names in lower case (a trailing _ where the
// name is a C++ word: compl_); each table's decl() gives prefix, columns and keys.
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"

// indice (IND): calbet.indice
struct IndiceRecord {
    // The = 0 on number members gives a locally declared record known values; date, decimal and
    // text members rely on their own constructors instead.
    rt::Long id_indice = 0;
    rt::Long id_moeind = 0;
    rt::Date data;
    // Six decimals against the two of vl_parcela: 0.012345 keeps its digits here but would shrink
    // to 0.01 there, so do not pass an index value through a two-decimal member.
    rt::Dec<21, 6> valor;
    rt::Dec<13, 2> vl_parcela;
    // Static, so the description is reached without a row. C++ does not derive columns from
    // members, so a member added to the struct needs its column in decl() as well.
    static const rt::db::TableDecl& decl();
};
// QUERYSQL fills the record by position, so a SELECT list must follow the column order of decl().
// With no row it clears the record and answers ""; a refused statement also answers "" but leaves
// the record uncleared, so test the answer before using the values.
extern thread_local rt::db::TableOf<IndiceRecord> indice;

// moeind (MOE): calbet.moeind
struct MoeindRecord {
    // Named plain id, unlike id_indice or id_tes in the other records.
    rt::Long id = 0;
    rt::Byte tipo = 0;
    rt::String<45> d_sing;
    rt::String<45> d_plur;
    rt::String<10> a_sing;
    rt::String<10> a_plur;
    rt::Date dt_inicial;
    rt::Date dt_fim;
    rt::Dec<13, 2> vl_conv;
    rt::Byte perio = 0;
    rt::Byte cdeci = 0;
    rt::String<1> tipo_indicador;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<MoeindRecord> moeind;

// grupocontas (GRUPOCONTAS): calbet.grupocontas
struct GrupocontasRecord {
    rt::Long id_grupocontas = 0;
    rt::Long id_empresa = 0;
    rt::String<5> grupo;
    // Text here, while codigo in ctbhisto, ctbconta and tes is a number, so "01" and "1" are
    // different values in this table only.
    rt::String<20> codigo;
    rt::Byte nivel = 0;
    rt::String<1> indicador;
    rt::String<50> descricao;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<GrupocontasRecord> grupocontas;

// ctbcontaxpcr (CTBCONTAXPCR): calbet.ctbcontaxpcr
struct CtbcontaxpcrRecord {
    // The row holds nothing but three numbers, so any name or code of the account needs a second
    // read. All three share one type, and swapping two of them in an assignment compiles without a
    // warning.
    rt::Long id_ctbcontaxpcr = 0;
    rt::Long id_ctbconta = 0;
    rt::Long id_planorefsped = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CtbcontaxpcrRecord> ctbcontaxpcr;

// sisemp (SISEMP): calbet.empresa
struct SisempRecord {
    // The one table here whose C++ name differs from its database name: SQL text must say
    // calbet.empresa, while code uses sisemp.
    rt::Long id_empresa = 0;
    rt::String<45> nome;
    rt::String<65> nome_junta;
    rt::String<3> logra;
    rt::String<30> ender;
    rt::String<5> numer;
    // compl is the C++ alternative spelling of the ~ operator and cannot name a member.
    rt::String<20> compl_;
    rt::String<20> bairro;
    rt::Long codmun = 0;
    // A number keeps no leading zero: 01234567 is held as 1234567, so pad it to eight digits when
    // showing it.
    rt::Long cep = 0;
    rt::String<2> estado;
    rt::String<20> insce;
    rt::Byte tipo_inscricao = 0;
    rt::String<18> inscricao;
    rt::String<13> tele1;
    rt::String<13> tele2;
    rt::String<13> fax;
    rt::Date dtinicio;
    rt::Date dtbloqueio;
    rt::Long natjud = 0;
    rt::Long cnae = 0;
    rt::Long cae = 0;
    rt::Byte ipi = 0;
    rt::Byte icms = 0;
    rt::Byte iss = 0;
    rt::Byte st_icms = 0;
    rt::Dec<15, 2> capit;
    rt::Long pemi = 0;
    rt::Long pent = 0;
    rt::Long psai = 0;
    rt::Long picms = 0;
    rt::Long pipi = 0;
    rt::Long piss = 0;
    rt::Long pinv = 0;
    rt::Long plmc = 0;
    rt::String<15> nrjunta;
    rt::Date datareg;
    rt::Byte cnd = 0;
    rt::Byte crs = 0;
    rt::Byte cnfn = 0;
    rt::Byte cnuf = 0;
    rt::Byte cnpm = 0;
    rt::Long id_enq = 0;
    rt::Date vct_cartao_cgc;
    rt::Byte ctrl_credito_icms = 0;
    rt::Dec<15, 2> arbitra;
    // Fetching the company with this number through sisemp replaces the row the number came from,
    // so copy the members still needed before that read.
    rt::Long id_matriz = 0;
    rt::Dec<7, 2> fp_adto;
    rt::Dec<7, 2> fp_provi;
    rt::Dec<7, 2> fp_arrend;
    rt::Byte fp_med_13 = 0;
    rt::Byte fp_mes_pagto_adiant_13 = 0;
    rt::String<60> fantasia;
    rt::String<20> fp_respo;
    rt::Long fp_fgts_bco = 0;
    rt::String<14> fp_fgts_cod;
    rt::Byte fp_fgts_reco = 0;
    rt::Long fp_fgts_centra = 0;
    rt::Dec<7, 2> fp_fgts_cp41;
    rt::Dec<7, 2> fp_sat_inss;
    rt::Long codigo_fpas = 0;
    rt::Long codigo_terceiros = 0;
    rt::Long codigo_pagto_gps = 0;
    rt::Dec<7, 2> aliq_terceiros;
    rt::Dec<7, 2> aliq_rat;
    rt::Byte fp_tipo_fil = 0;
    rt::Long fp_grps_empre = 0;
    rt::Byte ativ_obrig_inss = 0;
    rt::Date fp_darf_dtini;
    rt::Date fp_darf_dtfim;
    rt::Long fp_rais_natu = 0;
    rt::String<20> fp_obra_cei;
    rt::Long fp_ir_ramo = 0;
    rt::Long fp_ibge_ramo = 0;
    rt::Long fp_cta_bco = 0;
    rt::String<9> fp_cta_num;
    rt::Dec<7, 2> fp_conve;
    rt::Dec<7, 2> fp_diretor;
    rt::Byte fp_empre = 0;
    rt::Date fp_ativ_ini;
    rt::Date fp_ativ_fim;
    rt::Byte fp_motivo = 0;
    rt::Date fp_mudanca;
    rt::Date fp_muda_cgc;
    rt::Byte fp_causa = 0;
    rt::String<20> fp_cgc_anti;
    rt::Long fp_pis_age = 0;
    rt::Long fp_pis_age2 = 0;
    rt::Byte fp_porte_emp = 0;
    rt::Byte fp_medias = 0;
    rt::Byte fp_mes_media = 0;
    rt::Long ctb_icms = 0;
    rt::Long ctb_icms_h = 0;
    rt::Long ctb_icms_recol = 0;
    rt::Long ctb_icms_recol_h = 0;
    rt::Long ctb_icms_recup = 0;
    rt::Long ctb_icms_recup_h = 0;
    rt::Byte situacao = 0;
    rt::Byte cndau = 0;
    rt::Byte rais_dtbase = 0;
    rt::Byte rais_pat = 0;
    rt::Byte fp_simples = 0;
    rt::Byte rais_naogera = 0;
    rt::Date data_baixa;
    rt::Date caged_dt_1decl;
    rt::Byte caged_naogera = 0;
    rt::Dec<7, 2> p_isencao_filantropia;
    rt::Long ctb_exercicio = 0;
    rt::String<17> ctb_mascara;
    // ctbconta has a member of the same name. The company row and the account row each carry their
    // own date, and setting one leaves the other as it was.
    rt::Date ctb_dt_bloq;
    rt::String<50> e_mail;
    rt::Long ctb_hist_estorno_ap = 0;
    rt::Long ctb_hist_credito_ap = 0;
    rt::Long ctb_hist_recup = 0;
    rt::Long ctb_hist_recup_ipi = 0;
    rt::Long ctb_hist_simples = 0;
    rt::Long id_contador = 0;
    rt::Date data_encerramento;
    rt::Byte pis_cofins_nao_cumulativo = 0;
    rt::Long tipo_estabelecimento = 0;
    // One character of text among Byte members, so compare it with a character and not with 1 or
    // 0.
    rt::String<1> calcula_dsr;
    rt::Long sefip_cnae_preponderante = 0;
    rt::Date sefip_alt_endereco;
    rt::Date sefip_alt_cnae;
    rt::Byte calcular_folha = 0;
    rt::String<30> grupo;
    rt::String<40> apelido;
    rt::String<20> im;
    rt::String<9> inscr_suframa;
    rt::Byte gera_sped_fiscal = 0;
    rt::String<1> perfil_sped;
    rt::Byte gera_sped_contabil = 0;
    rt::Long plano_contas_ref = 0;
    rt::Date data_arq_conv;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<SisempRecord> sisemp;

// ctbhisto (CTBHISTO): calbet.ctbhisto
struct CtbhistoRecord {
    rt::Long id_ctbhisto = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<140> histo;
    rt::String<30> apelido;
    rt::Long cod_fato = 0;
    rt::String<40> descr_fato;
    // A fresh record has 0 here, as do ativa in ctbconta and ativo in tes, so code that inserts a
    // row must set the value it wants.
    rt::Byte ativo = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CtbhistoRecord> ctbhisto;

// ctbconta (CTBCONTA): calbet.ctbconta
struct CtbcontaRecord {
    rt::Long id_ctbconta = 0;
    // The account pickers go by glo::id_empctb, which can differ from glo::id_empresa; filtering
    // this member by the current company may then show another chart of accounts.
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    // Has the same width, 17, as ctb_mascara in sisemp; change both together if text is copied
    // between them.
    rt::String<17> mascara;
    rt::String<40> nome;
    rt::String<1> ana_sin;
    rt::Date data;
    rt::Long tip_conta = 0;
    rt::Long codigo_tipo = 0;
    rt::Long cod_matriz_filial = 0;
    rt::Long hist_db = 0;
    rt::Long hist_cr = 0;
    rt::Byte cta_financeira = 0;
    rt::Byte infusuario = 0;
    rt::Dec<7, 2> si_valor;
    rt::String<1> si_dc;
    rt::String<30> apelido;
    rt::Byte nivel = 0;
    rt::String<20> idxfti;
    rt::Long cod_natureza = 0;
    rt::Long cod_conta_sup = 0;
    rt::String<20> grupo_dre;
    rt::String<20> grupo_dlpa;
    rt::String<20> grupo_doar;
    rt::String<20> grupo_dmpl;
    rt::Byte ativa = 0;
    rt::Date data_inativa;
    rt::Date data_alteracao;
    rt::Date ctb_dt_bloq;
    rt::String<20> grupo_dfc;
    rt::String<20> grupo_dva;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CtbcontaRecord> ctbconta;

// tes (TES): calbet.tes
struct TesRecord {
    rt::Long id_tes = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::Byte ativo = 0;
    // If this is blank, TXTSQL writes Null, and a condition such as tipo=Null matches no row in
    // SQL. Passing flag 1 writes ' ' instead, which can be compared.
    rt::String<1> tipo;
    rt::String<100> descr;
    rt::Long cfop_dentro = 0;
    rt::Long cfop_fora = 0;
    rt::Byte calc_icms = 0;
    rt::Byte calc_ipi = 0;
    rt::Byte calc_pis_cofins = 0;
    rt::String<50> descr_desc_icms;
    rt::Byte gerar_ctr = 0;
    rt::Byte atual_estoque = 0;
    rt::Byte cred_icms = 0;
    rt::Byte cred_ipi = 0;
    rt::String<20> texto_padrao;
    rt::String<1> poder_terc;
    rt::Byte soma_ipi = 0;
    rt::Byte calc_ipi_frete = 0;
    rt::Byte calc_ipi_da = 0;
    rt::Byte vincular_docto = 0;
    rt::Byte baixar_ctr = 0;
    rt::Long codigo_contabil = 0;
    rt::Long id_natureza = 0;
    rt::Byte operacional = 0;
    rt::Byte integrar_qub = 0;
    rt::Byte lancar_icms = 0;
    rt::Byte lancar_ipi = 0;
    rt::String<30> conta_deb_ctb;
    rt::String<30> hist_deb_ctb;
    rt::String<30> conta_cre_ctb;
    rt::String<30> hist_cre_ctb;
    // Text of up to seven characters, while cfop_dentro and cfop_fora are numbers; leading zeros
    // and punctuation survive only in the text form, so convert before comparing them.
    rt::String<7> cfop_estendido_av;
    rt::String<7> cfop_estendido_ap;
    rt::String<3> prefixo_ctr;
    rt::Byte gera_prod_fiscal = 0;
    rt::Byte flag_faturamento = 0;
    rt::Byte flag_valor_contabil = 0;
    rt::Byte flag_ativo_permanente = 0;
    rt::Byte flag_compras = 0;
    rt::Byte flag_fat_servicos = 0;
    rt::Byte flag_cons_trib_icms = 0;
    // This and gera_lancto_fiscal are text, unlike the Byte flag_ members above, so a numeric test
    // written for those does not carry over.
    rt::String<1> gera_lancto_contabil;
    rt::String<1> gera_lancto_fiscal;
    rt::String<50> descr_desc_pis_cofins;
    rt::String<1> natureza;
    rt::Long cod_ccusto = 0;
    rt::String<60> nat_op;
    rt::String<2> linha_dacon;
    rt::Byte lancar_ctp = 0;
    rt::Byte gera_estoque_fiscal = 0;
    rt::Date data_cadastro;
    rt::Byte gera_deb_especial = 0;
    rt::String<10> cod_aj;
    rt::String<100> descricao_aj;
    // Text, so "01" keeps its zero, whereas cst_pis and cst_cofins below would hold the same code
    // as 1. Pad those two when a fixed-width code is written out.
    rt::String<2> cst_ipi;
    rt::Long cst_pis = 0;
    rt::Long cst_cofins = 0;
    rt::Long cod_mensagemnf1 = 0;
    rt::Long cod_mensagemnf2 = 0;
    rt::Byte fat_qtd_pecas = 0;
    rt::String<2> nat_bc_credito;
    rt::String<1> ind_orig_cred;
    rt::String<1> ind_nat_frt;
    rt::Byte cred_icms_lib_dcip = 0;
    rt::Byte flag_soma_saidas_ciap = 0;
    rt::String<3> cod_cred;
    rt::Byte ind_cred_ori = 0;
    rt::String<3> nat_receita;
    rt::Long id_st = 0;
    rt::Long cod_conta_icms_deb = 0;
    rt::Byte irrf_retido = 0;
    rt::Byte tes_valida_cons_final = 0;
    rt::Long tp_atividade_dime = 0;
    rt::Byte cod_mot_deson = 0;
    rt::Long cod_ic_deson = 0;
    rt::Byte usar_st_exclusiva = 0;
    rt::String<3> codigo_enq_ipi;
    rt::Long id_estlocal_trx = 0;
    rt::Byte exigir_oc = 0;
    static const rt::db::TableDecl& decl();
};
// &tes is the address of the calling thread's own buffer and becomes invalid when that thread
// ends. Hand a worker thread copied values or an id to read again, not this pointer.
extern thread_local rt::db::TableOf<TesRecord> tes;
