/*
 * Declares the in-memory row types for one database schema and, beside them, the table objects
 * through which code works on those rows. A static decl() ties a row type to its table; TableOf
 * takes the row type as its parameter, and the catalogue collects the same decl() results. The
 * table objects are extern thread_local: a thread sees only its own instance, and the definitions
 * must be thread_local too. Nothing here computes or checks values across fields. The names are
 * global, so a local variable called st or nf hides the table object.
 */
#pragma once
// Tables of the schema dulvan (core registers of the management database).
// Record members are the field names in lower case (a trailing _ where the
// name is a C++ word: compl_); each table's decl() gives prefix, columns and keys.
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"

// The row of dulvan.grupo: groups and subgroups are two declarations over it,
// grupo (GRU) and subgr (SUB).
struct GrupoFields {
    // id and codigo are two different numbers for the same row. Other records carry one or the
    // other, as the prefixes show: corxpro has id_subgrupo while sisprod has cod_subgrupo, so
    // check which one a field holds before using it in a lookup.
    rt::Long id = 0;
    // The = 0 initialisers matter: without them a record created with plain default initialisation
    // could hold indeterminate numbers. Keep one on each numeric member added here; the members
    // without an initialiser rely on the default constructor of their own type.
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<40> nome;
    rt::Byte tipo = 0;
    rt::Long estmi = 0;
    rt::Long estma = 0;
    rt::Long estpe = 0;
    rt::Date da;
    rt::Time ha;
    rt::Byte nao_imp_pauta = 0;
    // Both discounts are Real while sobre_preco below is Dec. Comparing or copying them to a Dec
    // field such as vendedor.desconto_max crosses number types, so round to that field's two
    // decimals first.
    rt::Real desc_padrao = 0;
    rt::Real desc_max = 0;
    rt::Dec<7, 2> sobre_preco;
    rt::Byte int_qub = 0;
    rt::Byte resultado = 0;
    rt::Long id_nat_estoque = 0;
    rt::Byte vip = 0;
    rt::String<1> subgrupo_acessorios;
    rt::String<20> mascara_referencia;
    rt::Long cod_vendedor = 0;
    // Narrower than the field of the same name in sisprod: Dec<5, 2> ends at 999.99, Dec<7, 2> at
    // 99999.99. A rate copied from product to group has to fit the smaller range.
    rt::Dec<5, 2> taxa_comissao;
    rt::Dec<7, 2> taxa_contrib;
    rt::Byte gerar_cod_ean = 0;
    // Twelve characters are one short of a complete EAN-13, so a full code with its check digit
    // does not fit in either of these two fields.
    rt::String<12> cod_ean1;
    rt::String<12> cod_ean2;
    rt::Byte produto_variacao = 0;
    rt::Long ordem_pauta = 0;
    rt::Long id_ctbconta = 0;
    rt::Long id_ctbconta_desp = 0;
    rt::Long id_ctbconta_ept = 0;
    rt::Long id_ctbconta_dtp = 0;
    // A new record starts with 0 here. Code that inserts a row has to set the flag itself if it
    // wants another state.
    rt::Byte ativo = 0;
    rt::Long cod_ccusto = 0;
    rt::Long id_natureza = 0;
};

// subgr (SUB): dulvan.grupo
struct SubgrRecord : GrupoFields {
    // Adds no fields, so a member added to GrupoFields appears in this record and in GrupoRecord
    // alike, and both decl() functions have to be kept in step with it. GrupoFields itself has no
    // decl(): code given only the base cannot tell which declaration the row belongs to.
    static const rt::db::TableDecl& decl();
};
// A separate object from grupo below, although both stand over dulvan.grupo. Code can work with a
// group and a subgroup at the same time without one replacing the other's fields.
extern thread_local rt::db::TableOf<SubgrRecord> subgr;

// autorizadoxml (AUTORIZADOXML): dulvan.autorizadoxml
struct AutorizadoxmlRecord {
    rt::Long id_autorizadoxml = 0;
    // tab_origem and id_origem belong together: the first names a table and the second a row in
    // it, so an id without its table name is ambiguous. Set and search them as a pair.
    rt::String<10> tab_origem;
    rt::Long id_origem = 0;
    rt::Byte tipo = 0;
    // Holds digits only: a CNPJ has 14 and a CPF 11. With its two dots, slash and dash a CNPJ
    // takes 18 characters, the width of empresa.cnpj, so strip punctuation before comparing or
    // copying between the two.
    rt::String<14> cnpj_cpf;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<AutorizadoxmlRecord> autorizadoxml;

// ccustoxctb (CCUSTOXCTB): dulvan.ccustoxctb
struct CcustoxctbRecord {
    rt::Long id_ccustoxctb = 0;
    rt::Long id_empresa = 0;
    rt::String<20> origem;
    // Links by code, as the prefix shows, whereas ccusto has both id_ccusto and codigo. Codes are
    // read together with id_empresa, since ccusto rows carry a company as well.
    rt::Long cod_ccusto = 0;
    rt::Long cod_ctbconta = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CcustoxctbRecord> ccustoxctb;

// uen (UEN): dulvan.uen
struct UenRecord {
    rt::Long id_uen = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<40> nome;
    // Spelled ativa here and ativo in other records, such as ccusto and pauta, so shared code
    // cannot rely on one member name.
    rt::Byte ativa = 0;
    rt::String<20> apelido;
    rt::Long id_tabdesp = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<UenRecord> uen;

// fatconversao (FATCONVERSAO): dulvan.fatconversao
struct FatconversaoRecord {
    rt::Long id_fatconversao = 0;
    rt::Long id_empresa = 0;
    rt::Long id_produto = 0;
    rt::String<6> unid_conv;
    // Six decimals limit how exactly a fraction can be kept. One twelfth is stored as 0.083333,
    // and 12 times that gives 0.999996, not 1, so round after converting and do not expect a
    // conversion there and back to return the starting quantity.
    rt::Dec<15, 6> fator;
    // Fourteen characters hold the longest GTIN, and text keeps the leading zeros that a numeric
    // field would drop.
    rt::String<14> cod_barra;
    rt::Byte arred_conv = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<FatconversaoRecord> fatconversao;

// tesxcfop (TESXCFOP): dulvan.tesxcfop
struct TesxcfopRecord {
    rt::Long id_tesxcfop = 0;
    rt::Long id_empresa = 0;
    rt::Long cod_tes = 0;
    // A number here matches the type of cfop.codigo; cfop.id is the other Long in that table and
    // is not the same value.
    rt::Long cfop = 0;
    rt::String<1> origem_destino;
    rt::Byte contribuinte_icms = 0;
    rt::String<1> tipo_produto;
    // Four characters wide, against two for sticms.cst_icms. A value longer than two does not fit
    // when copied from here to there.
    rt::String<4> cst_icms;
    rt::Long cod_tes_calbet = 0;
    rt::String<10> cod_exp_fiscal_av1;
    rt::String<10> cod_exp_fiscal_ap1;
    rt::String<10> cod_exp_fiscal_av2;
    rt::String<10> cod_exp_fiscal_ap2;
    rt::Byte ativo = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<TesxcfopRecord> tesxcfop;

// planorefsped (PLANOREFSPED): dulvan.planorefsped
struct PlanorefspedRecord {
    rt::Long id_planorefsped = 0;
    // The chart is identified by number and versao by text, so codigo alone does not tell which
    // chart or version a row comes from.
    rt::Long plano_contas_ref = 0;
    rt::String<10> versao;
    rt::String<30> codigo;
    rt::String<80> descricao;
    rt::String<1> tipo;
    rt::Byte nivel = 0;
    // dt1 and dt2 are a pair of plain dates, and nothing in the record keeps dt1 at or before dt2.
    // Code that writes them has to see to the order.
    rt::Date dt1;
    rt::Date dt2;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<PlanorefspedRecord> planorefsped;

// unidade (UNIDADE): dulvan.unidade
struct UnidadeRecord {
    rt::Long id_unidade = 0;
    rt::Long id_empresa = 0;
    // Six characters, the same width as the unit fields in sisprod, corxpro and fatconversao, so a
    // unit moves between them without being cut. Widen them together.
    rt::String<6> unidade;
    rt::String<60> descricao;
    rt::Byte ativa = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<UnidadeRecord> unidade;

// tabobsfiscal (TABOBSFISCAL): dulvan.tabobsfiscal
struct TabobsfiscalRecord {
    rt::Long id_tabobsfiscal = 0;
    rt::Long id_empresa = 0;
    rt::String<1> tipo;
    rt::Long codigo = 0;
    rt::String<20> apelido;
    rt::String<1> interesse;
    // The full text has 500 characters and descr_resumida only 50. The short one is a column of
    // its own and does not follow changes to the long one by itself.
    rt::String<500> descricao;
    rt::String<50> descr_resumida;
    rt::Long cod_exp = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<TabobsfiscalRecord> tabobsfiscal;

// pais (PAIS): dulvan.pais
struct PaisRecord {
    // There is no separate id here: the country code is the first field, and cod_pais_siscomex is
    // a second numbering. Do not use one where the other is expected.
    rt::Long cod_pais = 0;
    rt::String<60> nome_pais;
    rt::String<10> cod_exportacao;
    rt::Long cod_pais_siscomex = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<PaisRecord> pais;

// nf (NF): dulvan.nf
struct NfRecord {
    rt::Long id_nf = 0;
    rt::Long id_empresa = 0;
    rt::String<1> status;
    // Stored as text, while empresa.serie_nfe is a Long. Convert before comparing: the number 1
    // and the texts "1" and "001" can mean the same series yet are unequal as strings.
    rt::String<2> modelo;
    rt::String<3> serie;
    rt::Long numero = 0;
    rt::Date dt_emissao;
    // The time for this date is hr_saida just below, but the time for dt_emissao is hr_emissao,
    // far down in the record. Code that sets or clears one half of a pair has to remember the
    // other.
    rt::Date dt_saient;
    rt::Time hr_saida;
    rt::CString<61> nat_op;
    rt::String<1> tp_docto;
    rt::Byte ind_formapag = 0;
    rt::Long cod_mun_ocorrencia = 0;
    rt::CString<256> motivo_cancelamento;
    // The issuer's tax number and names are columns of the invoice, beside id_empresa. The
    // recipient and the carrier are handled the same way, so a later change in their own registers
    // does not alter these fields; refreshing them takes an explicit copy.
    rt::String<14> cnpj_emitente;
    rt::CString<61> nome_emitente;
    rt::CString<61> fantasia_emitente;
    rt::CString<15> ie_emitente;
    rt::CString<15> iest_emitente;
    rt::CString<16> im_emitente;
    rt::CString<8> cnae_emitente;
    rt::Long id_desrem = 0;
    rt::CString<61> nome_desrem;
    // Says which kind of number inscr_desrem holds. The 14 characters fit both a CNPJ of 14 digits
    // and a CPF of 11, so set type and number together.
    rt::Byte tipo_inscr_desrem = 0;
    rt::String<14> inscr_desrem;
    rt::CString<15> ie_desrem;
    rt::CString<10> inscr_suframa_desrem;
    // Most amounts below are Dec<13, 2>, which leaves eleven digits before the point, while some
    // later ones are Dec<15, 2> with thirteen. Check the range when moving a sum from the wider
    // kind to the narrower.
    rt::Dec<13, 2> bc_icms;
    rt::Dec<13, 2> vl_icms;
    rt::Dec<13, 2> bc_icmsst;
    rt::Dec<13, 2> vl_icmsst;
    rt::Dec<13, 2> vl_ii;
    rt::Dec<13, 2> vl_ipi;
    rt::Dec<13, 2> vl_pis;
    rt::Dec<13, 2> vl_cofins;
    rt::Dec<13, 2> vl_serv_nt_icms;
    rt::Dec<13, 2> bc_iss;
    rt::Dec<13, 2> vl_iss;
    rt::Dec<13, 2> vl_pis_serv;
    rt::Dec<13, 2> vl_cofins_serv;
    rt::Dec<13, 2> vl_ret_pis;
    rt::Dec<13, 2> vl_ret_cofins;
    rt::Dec<13, 2> vl_ret_csll;
    rt::Dec<13, 2> bc_irrf;
    rt::Dec<13, 2> vl_irrf;
    rt::Dec<13, 2> bc_ret_prev;
    rt::Dec<7, 2> aliq_ret_prev;
    rt::Dec<13, 2> vl_ret_prev;
    rt::Dec<13, 2> vl_produtos;
    rt::Dec<13, 2> vl_frete;
    rt::Dec<13, 2> vl_seguro;
    rt::Dec<13, 2> vl_desconto;
    rt::Dec<13, 2> vl_outras;
    // Stored as its own column, not derived from the product, freight, discount and tax fields
    // around it. Changing one of those leaves this total as it was until the caller works it out
    // again and writes it.
    rt::Dec<13, 2> vl_nf;
    rt::Long id_transp = 0;
    rt::Byte mod_frete = 0;
    rt::Byte tipo_inscr_transp = 0;
    // Same role as inscr_desrem but a CString of 15 instead of a String of 14. Code shared between
    // carrier and recipient has to cope with both types.
    rt::CString<15> inscr_transp;
    rt::CString<61> nome_transp;
    rt::CString<15> ie_transp;
    rt::CString<61> ender_transp;
    rt::CString<61> munic_transp;
    rt::String<2> uf_transp;
    rt::Dec<13, 2> vl_servico_transp;
    rt::Dec<13, 2> bc_icms_transp;
    rt::Dec<5, 2> aliq_icms_transp;
    rt::Dec<13, 2> vl_icms_retido_transp;
    rt::Long cfop_transp = 0;
    rt::Long cod_mun_transp = 0;
    rt::CString<61> num_fatura;
    rt::Dec<13, 2> vl_orig_fatura;
    rt::Dec<13, 2> vl_desc_fatura;
    rt::Dec<13, 2> vl_liqu_fatura;
    rt::Dec<13, 2> rec_antecipado;
    rt::Long cod_condpagto = 0;
    rt::String<2> uf_emb_exp;
    rt::CString<61> local_emb_exp;
    rt::CString<18> inf_nota_empenho;
    rt::CString<61> inf_pedido;
    rt::CString<61> inf_contrato;
    rt::Byte tp_amb = 0;
    rt::Byte forma_emissao = 0;
    rt::Byte finalidade_emissao = 0;
    rt::Byte tp_imp_danfe = 0;
    rt::Byte danfe_impresso = 0;
    rt::Byte cod_uf_emitente = 0;
    rt::Byte codigo_chave_nfe = 0;
    // An NF-e access key has exactly 44 digits: 2 for the state, 4 for year and month, 14 for the
    // CNPJ, 2 for the model, 3 for the series, 9 for the number, 1 for the emission type, 8 for
    // the numeric code and 1 check digit. Those parts repeat data held in other fields, so
    // changing the number or series means building a new key.
    rt::String<44> chave_acesso_nfe;
    // A SHA-1 digest is 20 bytes, which Base64 turns into 28 characters; the declared size of 29
    // leaves one more. A longer digest would need a wider column as well.
    rt::CString<29> digest_value;
    rt::Long lote_nfe = 0;
    // Fifteen digits with no decimals. A 32-bit integer ends at ten digits, so do not pass this or
    // the protocol numbers below through one.
    rt::Dec<15, 0> num_recibo_lote;
    rt::Dec<15, 0> num_protocolo;
    rt::Date dt_protocolo;
    rt::Time hr_protocolo;
    rt::Long cod_status_nfe = 0;
    rt::CString<256> desc_status_nfe;
    // Cancellation has its own protocol, date, time and status, parallel to the authorisation
    // fields above. Writing the answer to a cancellation into the first group would lose the proof
    // of authorisation.
    rt::Dec<15, 0> num_protocolo_canc_nfe;
    rt::Date dt_protocolo_canc_nfe;
    rt::Time hr_protocolo_canc_nfe;
    rt::Long cod_status_canc_nfe = 0;
    rt::CString<256> desc_status_canc_nfe;
    rt::Dec<11, 0> nsu;
    rt::Date nsu_data;
    rt::Time nsu_hora;
    rt::Date dt_impressao;
    rt::Time hr_impressao;
    rt::String<5> especie_docto;
    rt::Long num_pedido = 0;
    rt::Long num_entrega = 0;
    rt::Long id_maqecf = 0;
    rt::Long num_cupom_fiscal = 0;
    rt::Long num_contr_form = 0;
    // Three decimals here against five in sisprod.vol_m3, so add up first and round last. A
    // thousand units of 0.00042 make 0.420, but each unit rounded alone to three decimals is
    // 0.000.
    rt::Dec<11, 3> vol_m3;
    rt::Dec<13, 2> bc_icms_antecipado;
    rt::Dec<13, 2> vl_icms_antecipado;
    rt::String<1> receita_emitida;
    rt::String<1> contabilizado;
    rt::Dec<13, 2> vl_entrada;
    rt::Dec<7, 2> aliq_icmsaprov;
    rt::Dec<13, 2> vl_icmsaprov;
    rt::Byte somar_frete = 0;
    rt::Dec<13, 2> bc_icmsst_cobrant;
    rt::Dec<13, 2> vl_icmsst_cobrant;
    rt::Byte desc_funrural = 0;
    rt::Dec<13, 2> bc_funrural;
    rt::Dec<7, 2> aliq_funrural;
    rt::Dec<13, 2> vl_funrural;
    rt::Byte email_enviado = 0;
    rt::Short cod_status_dpec = 0;
    // One less than the 256 of desc_status_nfe and desc_status_canc_nfe. Do not copy between them
    // by a size taken from the larger field.
    rt::CString<255> desc_status_dpec;
    rt::Dec<15, 0> num_registro_dpec;
    rt::Date dt_registro_dpec;
    rt::Time hr_registro_dpec;
    rt::String<15> docto_frete;
    rt::String<10> sistema;
    rt::String<10> versao;
    rt::String<5> versao_layout;
    rt::Date dt_contingencia;
    rt::Time hr_contingencia;
    rt::CString<256> justificativa_contingencia;
    rt::Byte crt = 0;
    rt::String<60> email_desrem;
    rt::String<20> ident_vagao;
    rt::String<20> ident_balsa;
    rt::Dec<15, 2> vl_tot_trib;
    rt::Byte indicador_ie = 0;
    rt::Time hr_emissao;
    rt::Byte tp_operacao = 0;
    rt::Byte indic_cons_final = 0;
    rt::String<1> indic_presencial;
    rt::String<15> im_destinatario;
    rt::Dec<15, 2> vl_tot_icms_deson;
    rt::Date dt_prest_serv;
    rt::Dec<15, 2> vl_deducao_bc_iss;
    rt::Dec<15, 2> vl_outras_ret_iss;
    rt::Dec<15, 2> vl_desc_incond;
    rt::Dec<15, 2> vl_desc_cond;
    rt::Dec<15, 2> vl_ret_iss;
    rt::Byte cod_reg_tributado = 0;
    rt::String<1> op_cancelada;
    rt::String<12> usuario_emissao;
    rt::Dec<15, 2> vl_fcp_uf_dest;
    rt::Dec<15, 2> vl_icms_uf_dest;
    rt::Dec<15, 2> vl_icms_uf_remet;
    // Two different dates for the same slip, with its state and description in the next two
    // fields. Keep them apart when filtering, as the names differ by only a few letters.
    rt::Date dt_reg_canhoto;
    rt::Date dt_recb_canhoto;
    rt::Byte sit_canhoto = 0;
    rt::CString<150> desc_canhoto;
    rt::Long num_pin = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<NfRecord> nf;

// mensagemnf (MENSAGEMNF): dulvan.mensagemnf
struct MensagemnfRecord {
    rt::Long id_mensagemnf = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<50> descricao;
    // Five separate columns of 150 characters rather than one text. A message has to be split
    // before it is stored, and a word that would cross the 150th character must move to the next
    // line or it is cut in two.
    rt::String<150> linha1;
    rt::String<150> linha2;
    rt::String<150> linha3;
    rt::String<150> linha4;
    rt::String<150> linha5;
    rt::String<1> tipo;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<MensagemnfRecord> mensagemnf;

// aliqicmsaprov (ALIQICMSAPROV): dulvan.aliqicmsaprov
struct AliqicmsaprovRecord {
    rt::Long id_aliqicmsaprov = 0;
    rt::Long id_empresa = 0;
    // A month kept in a full Date. A lookup by equality finds the row only if it uses the same day
    // of the month as the code that wrote it, so keep to one convention.
    rt::Date mesano;
    // Dec<4, 2> ends at 99.99, so a rate of 100.00 does not fit, although it does in the Dec<7, 2>
    // of nf.aliq_icmsaprov.
    rt::Dec<4, 2> aliq_icms;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<AliqicmsaprovRecord> aliqicmsaprov;

// municipio (MUN): dulvan.municipio
struct MunicipioRecord {
    // One of several numbers for a town: id, cod_rais, codigo and codigo_federal are separate
    // columns. empresa and vendedor refer to a town through id_municipio, while nf has cod_mun
    // fields, so choose the matching column for each join.
    rt::Long id = 0;
    rt::Long cod_rais = 0;
    rt::Long codigo = 0;
    rt::String<30> nome;
    rt::String<2> estado;
    rt::Long id_regiao = 0;
    rt::Dec<11, 2> cst_frete_m3;
    rt::Long populacao = 0;
    rt::Long codigo_federal = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<MunicipioRecord> municipio;

// ccusto (CCUSTO): dulvan.ccusto
struct CcustoRecord {
    rt::Long id_ccusto = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<18> mascara;
    rt::String<40> descricao;
    rt::String<1> tipo;
    rt::String<2> classificacao;
    rt::Byte nivel = 0;
    // Refers to another cost centre by code, and nivel is stored beside it. Moving a centre to
    // another place means updating both, and the centres below it carry values of their own that
    // do not change with it.
    rt::Long cod_nivel_ant = 0;
    rt::String<1> tipo_custo;
    rt::Byte ativo = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CcustoRecord> ccusto;

// empresa (EMP): dulvan.empresa
struct EmpresaRecord {
    rt::Long id_empresa = 0;
    rt::String<30> nome;
    rt::String<60> razao_social;
    rt::String<60> endereco;
    rt::Long numero = 0;
    rt::String<30> bairro;
    rt::Long id_municipio = 0;
    rt::String<2> estado;
    // Eighteen characters leave room for a CNPJ with punctuation, while nf.cnpj_emitente has 14.
    // Remove the two dots, the slash and the dash before filling the invoice: 18 minus 4 is 14.
    rt::String<18> cnpj;
    rt::String<15> inscr_estadual;
    rt::String<15> inscr_municipal;
    rt::String<20> fax;
    rt::String<60> email;
    rt::String<60> nome_contato;
    rt::Date dt_bloq_estoque;
    rt::Dec<7, 2> taxa_juros;
    rt::String<1> fc_juros;
    rt::String<2> serie_nf;
    rt::Long numero_nf = 0;
    rt::CString<200> arq_mod_nf;
    rt::String<2> serie_gta;
    rt::Long id_portador_padrao = 0;
    rt::String<1> integrado_calbet;
    // A postal code held as a number loses its leading zero: 01000-000 is stored as 1000000. Pad
    // it to eight digits for output; vendedor.cep is text with room for the hyphen.
    rt::Long cep = 0;
    rt::Byte tp_amb_nfe = 0;
    rt::CString<200> certificado_digital;
    rt::Long serie_nfe = 0;
    // Last or next number is not settled by the type, and the counter is shared by every thread
    // and station that issues for the company. Reading it and writing it back must form one
    // protected step, or two invoices can take the same number.
    rt::Long numero_nfe = 0;
    rt::Dec<11, 0> telefone;
    rt::String<40> complemento;
    rt::Long cod_pais_ibge = 0;
    rt::String<40> nome_pais;
    rt::Long cnae_fiscal = 0;
    rt::String<2> moddocfiscal;
    rt::String<2> tipo_certificado;
    rt::String<9> gs1_prefixo_empresa;
    rt::Byte gs1_unidade_fabril = 0;
    // An SSCC has 18 digits. With one extension digit, a nine-digit company prefix and the check
    // digit, at most seven are left for the serial part, so the counter cannot grow without limit.
    rt::Long gs1_sequencial_sscc = 0;
    rt::String<3> serie_nf2;
    rt::Long numero_nf2 = 0;
    // Points from one company row to another in this same table. Code that follows it needs to
    // expect 0, the value in a new record.
    rt::Long id_matriz = 0;
    rt::Long cod_ccusto_estoque = 0;
    rt::Byte contribuinte_ipi = 0;
    rt::String<300> pasta_dados;
    rt::Byte gera_sped_fiscal = 0;
    rt::Byte crt = 0;
    rt::Byte tp_imp_danfe = 0;
    rt::Byte reajusta_custo_reposicao_ent = 0;
    rt::Dec<11, 2> perc_variacao;
    rt::Long atividade_mum = 0;
    rt::Long cmc = 0;
    rt::Byte bloq_estoque_neg = 0;
    rt::String<1> indic_presencial;
    rt::Byte regi_esp_trib = 0;
    rt::Byte aep_ativa = 0;
    rt::Long id_tpcobr_padrao = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<EmpresaRecord> empresa;

// sisprod (SISPROD): dulvan.produto
struct SisprodRecord {
    // The record is called sisprod but its table is dulvan.produto. The catalogue also lists a
    // ProdutoRecord, a different type with its own declaration, so look up the label that fits the
    // record in use.
    rt::Long id_produto = 0;
    rt::Long id_empresa = 0;
    rt::String<14> codigo;
    rt::String<75> descricao;
    rt::String<35> referencia;
    rt::String<14> cod_barra;
    rt::String<14> cod_anterior;
    rt::String<6> unidade;
    rt::String<2> tipo;
    // An NCM code has eight digits, and as a number it loses a leading zero: 0101.21.00 becomes
    // 1012100. Pad to eight digits when writing it to a document. cest below needs the same care,
    // with seven digits.
    rt::Long cod_ncm = 0;
    rt::String<3> ex_ipi;
    rt::String<2> cod_genero;
    rt::String<5> cod_class_servico;
    rt::Dec<7, 2> aliq_icms;
    rt::Long id_ctbconta = 0;
    rt::String<255> utilizacao;
    rt::Long cod_grupo = 0;
    rt::Long cod_subgrupo = 0;
    rt::Long cod_st = 0;
    rt::Date data_cadastro;
    rt::Byte ativo = 0;
    // Three decimals, while the prices in pautadet have four. A list price of 1.2345 cannot be
    // kept exactly in this field, so comparing the two directly can show a difference that is only
    // rounding.
    rt::Dec<13, 3> vl_preco1;
    rt::Dec<13, 2> bc_icmsst_cobrant;
    rt::Dec<13, 2> vl_icmsst_cobrant;
    rt::Date data_icmsst_cobrant;
    rt::Long docto_icmsst_cobrant = 0;
    rt::String<20> idxfti;
    rt::Dec<7, 2> aliq_ipi;
    rt::Dec<7, 2> red_bc_icms;
    rt::Dec<15, 2> bc_icms_st;
    rt::Long cod_classificacao = 0;
    rt::Long id_ctbconta_ept = 0;
    rt::Long id_ctbconta_dtp = 0;
    rt::Long id_ctbconta_desp = 0;
    rt::Dec<11, 5> vol_m3;
    rt::Long id_prodvinc = 0;
    rt::Long cod_marca = 0;
    rt::String<150> descr_det;
    rt::Date data_reajuste;
    rt::Byte lista_pauta = 0;
    rt::Byte preco_promocional = 0;
    rt::Dec<13, 3> vl_preco2;
    rt::Dec<13, 3> vl_preco3;
    rt::Dec<13, 3> peso_liquido;
    rt::Dec<13, 3> peso_bruto;
    rt::Dec<13, 3> qtd_volume;
    rt::Long cod_estlocal = 0;
    rt::Date dt_atual;
    rt::Dec<7, 2> taxa_comissao;
    rt::Long id_erp = 0;
    rt::String<30> carac1;
    rt::String<30> carac2;
    rt::String<30> carac3;
    rt::String<30> carac4;
    rt::String<30> carac5;
    rt::Long cod_acess1 = 0;
    rt::Long cod_acess2 = 0;
    rt::Long cod_acess3 = 0;
    rt::String<1> classe_abc;
    rt::Long subcategoria = 0;
    rt::Long cod_secao = 0;
    rt::Dec<7, 2> taxa_margem1;
    // A promotion needs both dates and the preco_promocional flag further up. They are independent
    // columns, so switching the flag on does not fill in the period.
    rt::Date dt1_promocao;
    rt::Date dt2_promocao;
    rt::Dec<13, 2> pr_sugerido;
    rt::Byte vendido_peso = 0;
    rt::Byte exportar_balanca = 0;
    rt::Long validade_dias = 0;
    rt::String<20> usuario_atual;
    rt::Dec<15, 3> estoque_minimo;
    rt::Date data;
    rt::Time hora;
    rt::Dec<13, 2> qtd_und_compra;
    rt::Dec<13, 4> custo_rep;
    rt::Byte origem = 0;
    rt::String<2> cod_base_cred_pis_cofins;
    rt::Byte produto_grade = 0;
    rt::Long id_gradev = 0;
    rt::Long id_gradeh = 0;
    // Links a product to another row of this table for a grid, with id_gradedetv and id_gradedeth
    // giving its place along the two axes. A new record has 0 in all three.
    rt::Long id_produto_grade = 0;
    rt::Long id_gradedetv = 0;
    rt::Long id_gradedeth = 0;
    rt::Byte controlar_estoque = 0;
    rt::String<14> cod_estrutura;
    rt::String<2> cst_pis;
    rt::Dec<7, 2> aliq_pis;
    rt::Dec<15, 4> aliq_vl_pis;
    rt::String<2> cst_cofins;
    rt::Dec<7, 2> aliq_cofins;
    rt::Dec<15, 4> aliq_vl_cofins;
    rt::Long largura = 0;
    rt::Long altura = 0;
    rt::Long id_acabamento = 0;
    rt::Long id_vidro = 0;
    rt::Long id_vista = 0;
    rt::Long l1 = 0;
    rt::Long l2 = 0;
    rt::Long l3 = 0;
    rt::Long l4 = 0;
    rt::Long h1 = 0;
    rt::Long h2 = 0;
    rt::Long h3 = 0;
    rt::Long h4 = 0;
    rt::Dec<13, 2> comprimento;
    rt::Dec<13, 3> peso_metro;
    rt::String<3> nat_receita;
    rt::Long cfop_ecf = 0;
    rt::Long certsanit_obs = 0;
    rt::Byte prod_lei12546 = 0;
    rt::String<8> cod_ativ_lei12546;
    rt::String<200> obs_preco;
    rt::Byte enviar_web = 0;
    rt::String<10> liga;
    rt::String<10> tempera;
    rt::String<40> dimensoes;
    rt::CString<100> site_produto;
    rt::CString<1000> anotacao_produto;
    rt::String<2> cod_contrib;
    rt::Byte nao_custo_entrada = 0;
    rt::String<30> familia;
    rt::Long id_erp_estoque = 0;
    rt::Dec<7, 2> tx_perda_proc;
    rt::Dec<15, 2> vl_parc_imp;
    // An FCI number is written as 32 hexadecimal digits and four hyphens, which makes exactly 36
    // characters. Store it with the hyphens so that comparisons match.
    rt::String<36> num_fci;
    rt::Dec<7, 2> tx_cont_imp;
    rt::Dec<15, 2> vl_imp;
    rt::String<1> permite_acessorios;
    rt::Dec<15, 3> lote_min;
    rt::Dec<15, 3> lote_mul;
    rt::Long cod_uen = 0;
    rt::String<120> descr_nf;
    rt::Byte aplicacao = 0;
    rt::Dec<13, 3> ind_est;
    rt::String<14> cod_original;
    rt::Dec<15, 4> qtd_embalagem;
    rt::String<30> grupo_st;
    rt::Long cest = 0;
    rt::Long cod_prod_anp = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<SisprodRecord> sisprod;

// cfop (CFOP): dulvan.cfop
struct CfopRecord {
    rt::Long id = 0;
    rt::Long codigo = 0;
    rt::Byte tipo = 0;
    rt::String<180> descr;
    rt::String<40> descr_resumida;
    rt::CString<1000> obs;
    rt::Byte item = 0;
    rt::Byte ggrupo = 0;
    rt::Byte grupo = 0;
    // Real here and for aliqicms, unlike the Dec rates in sticms and st. Round before testing for
    // equality with those.
    rt::Real aliqir = 0;
    rt::Byte somafatur = 0;
    rt::Real aliqicms = 0;
    rt::Byte vlcontabil = 0;
    rt::Byte ativperm = 0;
    rt::Long st_old = 0;
    rt::Byte st_pet_ene = 0;
    rt::Byte listar_dipj_ipi = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CfopRecord> cfop;

// pautadet (PAUTADET): dulvan.pauxpro
struct PautadetRecord {
    // This table's physical name is dulvan.pauxpro, not pautadet. Hand-written SQL has to use the
    // physical name, and code that works through the declaration uses the label.
    rt::Long id = 0;
    rt::Long id_pauta = 0;
    rt::Long id_produto = 0;
    rt::Dec<13, 4> preco1;
    rt::Dec<13, 4> preco2;
    rt::Dec<13, 4> preco3;
    rt::Dec<13, 4> cst_rep;
    rt::Dec<11, 4> margem1;
    rt::Dec<11, 4> margem2;
    rt::Long id_acabamento = 0;
    rt::Long id_vidro = 0;
    rt::Dec<9, 2> largura;
    rt::Dec<9, 2> altura;
    rt::Long id_varprod = 0;
    // The name itself says not to use this value. The member stands for a declared column, so it
    // cannot be dropped here without changing decl() as well.
    rt::Dec<13, 2> valor1_nao_usar;
    rt::Dec<13, 2> valor_pauta_icms_st;
    // Five decimals, against four in margem1 and pauta.taxa_margem. A rate worked out from a price
    // can be kept more finely here, so copying it to the header loses the last digit.
    rt::Dec<9, 5> taxa_margem1;
    rt::Dec<9, 5> taxa_margem2;
    rt::Dec<9, 5> taxa_margem3;
    rt::Dec<7, 2> markup_despfixas1;
    rt::Dec<7, 2> markup_impostos1;
    rt::Dec<7, 2> markup_comissao1;
    rt::Dec<7, 2> markup_lucro1;
    rt::Dec<7, 2> markup_desconto1;
    rt::Dec<7, 2> markup_financ1;
    rt::Dec<7, 2> markup_frete1;
    rt::Byte preco_pratic_sug = 0;
    rt::Date dt_atual;
    rt::String<20> bc_comissao;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<PautadetRecord> pautadet;

// pauta (PAUTA): dulvan.pauta
struct PautaRecord {
    rt::Long id = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<20> num_pauta;
    rt::Date dt_cadast;
    rt::String<50> descricao;
    rt::String<60> obs;
    rt::Byte ativo = 0;
    // Four surcharges and four commissions, matched by their suffix. Code that picks a level
    // should use the same number in both runs.
    rt::Dec<11, 2> perc_acresc1;
    rt::Dec<11, 2> perc_acresc2;
    rt::Dec<11, 2> perc_acresc3;
    rt::Dec<11, 2> perc_acresc4;
    rt::Dec<11, 2> perc_comiss1;
    rt::Dec<11, 2> perc_comiss2;
    rt::Dec<11, 2> perc_comiss3;
    rt::Dec<11, 2> perc_comiss4;
    rt::Byte bloquear_preco = 0;
    rt::Date data1;
    rt::Date data2;
    rt::Dec<5, 2> taxa_perda_perfil;
    rt::Dec<5, 2> taxa_comissao;
    rt::Dec<7, 4> taxa_margem;
    rt::Dec<7, 4> taxa_icms;
    rt::Dec<7, 4> taxa_frete;
    rt::Long prazo_medio = 0;
    rt::String<20> referencia;
    rt::Date dt_atual;
    rt::String<20> bc_comissao;
    rt::Long id_tabdesp = 0;
    rt::Byte bloq_descontos = 0;
    // Five order values and five discounts further down, paired by suffix. They are single
    // members, not arrays, so a loop over the levels needs an explicit mapping, and a sixth level
    // would need a member and a column in both runs.
    rt::Dec<15, 2> vl_pedido1;
    rt::Dec<15, 2> vl_pedido2;
    rt::Dec<15, 2> vl_pedido3;
    rt::Dec<15, 2> vl_pedido4;
    rt::Dec<15, 2> vl_pedido5;
    rt::Dec<7, 2> tx_desconto1;
    rt::Dec<7, 2> tx_desconto2;
    rt::Dec<7, 2> tx_desconto3;
    rt::Dec<7, 2> tx_desconto4;
    rt::Dec<7, 2> tx_desconto5;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<PautaRecord> pauta;

// corxpro (CORXPRO): dulvan.corxpro
struct CorxproRecord {
    rt::Long id_corxpro = 0;
    rt::Long id_empresa = 0;
    rt::Long id_correntista = 0;
    rt::Long id_produto = 0;
    // Uses the subgroup's id, whereas sisprod stores cod_subgrupo. Going from a product to these
    // rows means finding the subgroup by its code first and taking its id.
    rt::Long id_subgrupo = 0;
    rt::Long id_erp_forne = 0;
    rt::Date data;
    rt::String<15> cod_prod_forne;
    rt::String<15> ref_prod_forne;
    rt::String<60> descr_prod_forne;
    rt::String<6> und_prod_forne;
    rt::String<14> cod_barras_forne;
    rt::String<6> unidade_entrada;
    // Same precision as fatconversao.fator, so a factor can be copied across without loss. The
    // stored number does not say whether to multiply or divide; check that where it is applied.
    rt::Dec<15, 6> fator;
    rt::Dec<13, 4> preco_compra;
    rt::Dec<13, 4> preco_venda;
    rt::Dec<13, 4> vl_comissao;
    rt::String<80> obs;
    rt::Date dt_atual;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CorxproRecord> corxpro;

// socios (SOC): name from DIR:SOCIOS
struct SociosRecord {
    rt::Long id_socio = 0;
    // Ties a partner to a correntista row. Several partners may share one value, so it does not
    // identify a row by itself; id_socio is the separate number for that.
    rt::Long id_corrent = 0;
    rt::String<40> nome;
    rt::String<14> cpf;
    rt::String<20> naciona;
    rt::Date ma_entrada;
    rt::Dec<13, 2> vl_quotas;
    rt::String<20> funcao;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<SociosRecord> socios;

// sticms (STICMS): dulvan.sticms
struct SticmsRecord {
    rt::Long id_sticms = 0;
    rt::Long id_st = 0;
    // Rules are held per state under one id_st, so reading by id_st alone can return several rows.
    // Add uf, and contribuinte_icms where the case depends on it.
    rt::String<2> uf;
    // Text keeps "00", which is a valid CST. Do not treat it as empty or turn it into the number
    // 0. csosn below has three characters because those codes have three digits.
    rt::String<2> cst_icms;
    rt::String<1> modal_bc_icms;
    rt::Dec<11, 4> perc_red_bc_icms;
    rt::Dec<11, 4> perc_bc_icms;
    rt::Dec<5, 2> aliq_icms;
    rt::String<1> modal_bc_icmsst;
    rt::Dec<5, 2> aliq_icmsst;
    // Two decimals here but four in perc_red_bc_icms. On a base of 100000.00 a reduction of
    // 33.3333 percent is 33333.30, while 33.33 percent gives 33330.00, so do not move a rate
    // between the two without expecting that gap.
    rt::Dec<5, 2> perc_red_bc_icmsst;
    rt::Dec<7, 2> perc_marg_vl_icmsst;
    rt::Byte somar_icmsst_nf = 0;
    rt::Long cod_mensagemnf1 = 0;
    rt::Long cod_mensagemnf2 = 0;
    rt::Byte lancar_icms = 0;
    rt::String<20> st_especifica;
    rt::String<3> csosn;
    rt::Byte rec_icms_ant = 0;
    rt::Dec<11, 4> perc_credito_presumido;
    rt::Date dt_atual;
    rt::Byte contribuinte_icms = 0;
    rt::Byte inc_desc_bc_icmsst = 0;
    rt::Dec<7, 2> perc_carga_trib;
    rt::Dec<7, 2> perc_diferimento;
    rt::Dec<5, 2> perc_fcp_uf_dest;
    rt::Dec<5, 2> aliq_icms_uf_dest;
    rt::Dec<5, 2> aliq_icms_inter;
    rt::Dec<7, 2> red_bc_icms_partilha;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<SticmsRecord> sticms;

// vendedor (VEN): dulvan.vendedor
struct VendedorRecord {
    rt::Long id = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::Byte ativo = 0;
    rt::Byte tipo = 0;
    rt::String<40> nome;
    rt::String<40> ender;
    rt::String<20> num_endereco;
    rt::String<25> bairro;
    rt::Long id_municipio = 0;
    rt::String<9> cep;
    rt::String<20> ie;
    // Eighteen characters take a formatted CNPJ or a shorter CPF. Normalise it before comparing
    // with the 14-character fields of nf or autorizadoxml.
    rt::String<18> cgcpf;
    rt::String<20> contato;
    rt::String<30> fone;
    rt::String<15> fax;
    rt::String<15> celular;
    rt::String<40> e_mail;
    rt::Date data;
    rt::Long id_tipo = 0;
    rt::String<12> login;
    rt::Byte origem_com = 0;
    rt::Dec<11, 2> taxa_com;
    rt::Dec<11, 2> taxa_com2;
    rt::String<1> forma_pag;
    rt::Date dt_nascimento;
    rt::CString<1000> dados_adicionais;
    rt::Byte exp_qub = 0;
    // A supervisor is given by code, and nome_supervisor further down is a separate text. Changing
    // the code does not change the name.
    rt::Long cod_supervisor = 0;
    rt::Dec<7, 2> taxa_com_super;
    rt::String<1> forma_pag_super;
    rt::Byte pontos_instalacao_qub = 0;
    rt::String<40> banco;
    rt::String<40> agencia;
    rt::String<5> agencia_num;
    rt::String<20> conta_num;
    rt::Dec<7, 2> desconto_max;
    rt::String<6> senha;
    rt::String<50> nome_supervisor;
    rt::Dec<13, 2> com_ven;
    rt::Dec<13, 2> com_rec;
    rt::CString<1024> obs;
    rt::Long cod_grupo1 = 0;
    rt::Long cod_grupo2 = 0;
    rt::Long cod_grupo3 = 0;
    // The six price-list codes are split: 1 to 3 stand here and 4 to 6 after permitir_flex. They
    // do not lie next to each other, so never step from one to the next through a pointer.
    rt::Long cod_pauta1 = 0;
    rt::Long cod_pauta2 = 0;
    rt::Long cod_pauta3 = 0;
    rt::String<20> bc_comissao;
    rt::Byte permitir_flex = 0;
    rt::Long cod_pauta4 = 0;
    rt::Long cod_pauta5 = 0;
    rt::Long cod_pauta6 = 0;
    rt::Dec<7, 2> desc_pauta_flex;
    rt::Dec<7, 2> desc_rateio_com;
    rt::String<200> email_nfe;
    rt::Byte qub_todos_clientes = 0;
    rt::Dec<7, 2> tx_irrf;
    rt::Long cod_uen_padrao = 0;
    rt::Dec<15, 2> vl_ped_minimo;
    rt::Byte permitir_analise_lucro = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<VendedorRecord> vendedor;

// marca (MAR): dulvan.marca
struct MarcaRecord {
    rt::Long id = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<25> nome;
    rt::Date da;
    rt::Time ha;
    // Starts at 0 in a new record, like the same flag in grupo; the caller sets it before
    // inserting.
    rt::Byte ativo = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<MarcaRecord> marca;

// st (ST): dulvan.st
struct StRecord {
    rt::Long id_st = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<60> descricao;
    rt::String<1> tp_operacao;
    rt::Byte ativa = 0;
    // The CST fields are text so that codes with a leading zero, such as "01", stay whole. An
    // empty value means no code was set and differs from "00".
    rt::String<2> cst_ipi;
    rt::String<5> classe_enq_ipi;
    rt::String<3> codigo_enq_ipi;
    rt::String<1> tp_calc_ipi;
    rt::Dec<5, 2> aliq_ipi;
    rt::Byte lancar_ipi = 0;
    rt::Byte calc_pis = 0;
    rt::String<2> cst_pis;
    rt::String<1> tp_calc_pis;
    // PIS and COFINS each have a plain rate and a second one ending in st, with a calculation type
    // for each. Keep a rate and its tp_calc field together when copying, since the type decides
    // how the rate is to be read.
    rt::Dec<5, 2> aliq_pis;
    rt::String<1> tp_calc_pisst;
    rt::Dec<5, 2> aliq_pisst;
    rt::Byte calc_cofins = 0;
    rt::String<2> cst_cofins;
    rt::String<1> tp_calc_cofins;
    rt::Dec<5, 2> aliq_cofins;
    rt::String<1> tp_calc_cofinsst;
    rt::Dec<5, 2> aliq_cofinsst;
    rt::Dec<7, 2> taxa_bc_issqn;
    rt::Dec<5, 2> aliq_issqn;
    rt::Dec<5, 2> base_csll;
    rt::Dec<5, 2> aliq_csll;
    rt::Dec<5, 2> base_irpj;
    rt::Dec<5, 2> aliq_irpj;
    rt::String<4> ecf_cod_st;
    rt::String<1> ecf_st;
    rt::Dec<5, 2> ecf_aliquota;
    rt::Byte desc_icms_bc_pis_cofins = 0;
    rt::String<1> tp_calc_issqn;
    rt::String<30> agrupamento;
    rt::Byte reg_tributacao = 0;
    rt::String<4> nat_rec_pis_cofins;
    rt::String<2> uf_emitente;
    rt::String<2> indic_exigi_issqn;
    rt::Byte indic_incent_issqn = 0;
    rt::Byte desc_ipi_bc = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<StRecord> st;

// estlocal (ESTLOCAL): dulvan.estlocal
struct EstlocalRecord {
    rt::Long id = 0;
    rt::String<40> nome;
    rt::Byte sit_estoque = 0;
    // There is no id_empresa in this record, so a generic filter on that member does not compile
    // for it. The company link is this field under another name.
    rt::Long id_empmovto = 0;
    rt::Byte status = 0;
    rt::CString<100> imagem_logo;
    rt::Long id_corr_prop = 0;
    rt::Long id_corr_poder = 0;
    rt::String<3> pref_cod_inv;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<EstlocalRecord> estlocal;

// grupo (GRU): dulvan.grupo
struct GrupoRecord : GrupoFields {
    // Only decl() differs from SubgrRecord. The two are unrelated types apart from their base, so
    // a GrupoRecord cannot be assigned to a SubgrRecord directly; copy through GrupoFields.
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<GrupoRecord> grupo;

// tpcobr (TPC): dulvan.tpcobr
struct TpcobrRecord {
    // No company field here, unlike formapag and most other registers in this header, so these
    // rows cannot be told apart by company.
    rt::Long id = 0;
    rt::String<30> descr;
    rt::Byte gerar_mov_fin = 0;
    rt::Byte titulo_desc = 0;
    rt::Byte imp_bloq_dup = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<TpcobrRecord> tpcobr;

// prazopag (PRA): name from DIR:PRAZOPAG
struct PrazopagRecord {
    // Two identifiers stand side by side: id_prazopag follows the naming of a row's own number,
    // and id is another value. Check the keys in decl() before searching by either.
    rt::Long id_prazopag = 0;
    rt::Long id = 0;
    rt::Byte numparc = 0;
    rt::Long prazo = 0;
    // Four decimals let equal shares come close to the whole but not always reach it: three parts
    // of 33.3333 make 99.9999. Give the remaining amount to one instalment, or the sum falls
    // short.
    rt::Dec<9, 4> porpag;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<PrazopagRecord> prazopag;

// formapag (FORPAG): name from DIR:FORMAPAG
struct FormapagRecord {
    rt::Long id = 0;
    rt::Long id_empresa = 0;
    rt::Long codigo = 0;
    rt::String<30> descr;
    rt::Dec<7, 2> desco;
    rt::Dec<7, 2> acresc;
    // Stored independently of the prazopag rows, which have a numparc of their own. Adding or
    // removing instalment rows leaves this count unchanged.
    rt::Byte numparc = 0;
    rt::Byte frete = 0;
    rt::Byte ipi = 0;
    rt::Dec<5, 2> arred;
    rt::Byte cobr_ban = 0;
    rt::Byte integrar_qub = 0;
    rt::Byte lancar_fila_cf = 0;
    rt::Byte ativa = 0;
    rt::Long id_carteira = 0;
    rt::Long id_portador = 0;
    rt::Byte forma_pagto_normal = 0;
    rt::Long tipo_correntista = 0;
    rt::Byte ind_formapag = 0;
    rt::Byte icms_ant = 0;
    rt::Short dias_icms_ant = 0;
    rt::Dec<7, 2> prazo_medio;
    rt::Byte vct_dia_util = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<FormapagRecord> formapag;

// comissao (COM): dulvan.comissao
struct ComissaoRecord {
    rt::Long id_comissao = 0;
    rt::Long id_empresa = 0;
    rt::Long id_vendedor = 0;
    rt::Date data;
    rt::String<40> descr;
    rt::Dec<15, 2> valor;
    rt::String<1> tipo;
    rt::String<10> docto;
    // A second date beside data. A new record has not been given a value for it, so reports have
    // to choose which of the two dates they select by.
    rt::Date data_confirmacao;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<ComissaoRecord> comissao;

// cstpadrao (CSTPADRAO): dulvan.cstpadrao
struct CstpadraoRecord {
    rt::Long id_cstpadrao = 0;
    rt::Long id_empresa = 0;
    rt::Long id_entrada = 0;
    rt::Long id_produto = 0;
    rt::Long id_subgrupo = 0;
    rt::Long id_vendedor = 0;
    rt::String<2> uf;
    rt::Date data;
    rt::Time hora;
    rt::Dec<13, 4> custo_forn_prod;
    // Most cost parts come as a rate with two decimals and an amount with four. Both are stored,
    // so changing the rate requires the amount to be worked out again: 12.00 percent of 10.0000 is
    // 1.2000.
    rt::Dec<7, 2> taxa_icms;
    rt::Dec<13, 4> valor_icms;
    rt::Dec<7, 2> taxa_ipi;
    rt::Dec<13, 4> valor_ipi;
    rt::Dec<7, 2> taxa_pis_cofins;
    rt::Dec<13, 4> valor_pis_cofins;
    rt::Dec<9, 2> taxa_frete;
    rt::Dec<13, 4> valor_frete;
    rt::Dec<13, 4> valor_icmsst;
    rt::Dec<7, 2> taxa_outros;
    rt::Dec<13, 4> valor_outros;
    // Six decimals leave only seven digits before the point, while the Dec<13, 4> parts have nine.
    // A total can therefore overflow although each part fits: 10000000.0000 is valid above but not
    // here.
    rt::Dec<13, 6> valor;
    rt::String<30> historico;
    rt::Byte inf_usuario = 0;
    rt::Long id_pauta = 0;
    rt::Dec<13, 4> valor_outros_fora;
    rt::Dec<13, 4> valor_fora;
    rt::Dec<9, 2> taxa_icmsst;
    // Five input costs as separate members. Code that adds them must name each one, and a new one
    // has to be added to those sums as well.
    rt::Dec<13, 4> cst_insumo1;
    rt::Dec<13, 4> cst_insumo2;
    rt::Dec<13, 4> cst_insumo3;
    rt::Dec<13, 4> cst_insumo4;
    rt::Dec<13, 4> cst_insumo5;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CstpadraoRecord> cstpadrao;
