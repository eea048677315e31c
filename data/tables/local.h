/*
 * Lays out the rows of the local files in memory and declares one global table object for each
 * layout. A record struct holds the current row, its decl() ties the members to the file's
 * columns, and the rt::db::TableOf built on the record is the object the rest of the program works
 * with. Several file names are data, not constants: they come from diret's row, so that row has to
 * be filled before a table such as produto, contas or auxiliar can find its file. diret is one
 * object for the whole process; the other tables are thread_local, so a row loaded on one thread
 * is not seen on another.
 */
#pragma once
// Local tables: files under the data folder, one layout per declaration.
// Record members are the field names in lower case (a trailing _ where the
// name is a C++ word: compl_); each table's decl() gives prefix, columns and keys.
#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"

// diret (DIR): ..\dados\diret.tps
struct DiretRecord {
    // The values here are file names, not business data. Several members share their name with a
    // global table: diret.rec.contas is the text that names the file, while contas is the table
    // object opened under that name. The same holds for produto, auxiliar and cfop2.
    rt::CString<100> contas;
    rt::CString<100> socios;
    rt::CString<100> marca;
    rt::CString<100> produto;
    rt::CString<100> proxfor;
    rt::CString<100> vendedor;
    rt::CString<100> formapag;
    rt::CString<100> nf;
    rt::CString<100> st;
    rt::CString<100> nf_det;
    rt::CString<100> grupo;
    rt::CString<100> sticms;
    rt::CString<199> prazopag;
    rt::CString<100> portador;
    rt::CString<100> forne;
    rt::CString<100> cfop;
    rt::CString<100> cfop2;
    rt::CString<100> tjuros;
    rt::CString<100> transp;
    rt::CString<100> carga;
    rt::CString<100> tes;
    rt::CString<100> tipcobr;
    rt::CString<100> auxiliar;
    rt::CString<100> cstpadrao;
    rt::CString<100> municipio;
    rt::CString<100> ctbconta;
    rt::CString<100> ctblotes;
    rt::CString<100> ctblanct;
    rt::CString<100> emacab;
    rt::CString<100> emvidro;
    rt::CString<100> emvista;
    rt::CString<100> emins;
    rt::CString<100> pauta;
    rt::CString<100> pautadet;
    rt::CString<100> pcpest;
    rt::CString<100> pcpest_i;
    rt::CString<100> ncm;
    rt::CString<100> filial;
    // lumotel and lumodest are read by the declarations of the two tables of the same names in
    // lumo.cpp, which use the text as the physical name. They are narrower than the file names
    // above, CString<20> against CString<100>, so a schema-qualified name has to fit the smaller
    // size.
    rt::CString<20> lumotel;
    rt::CString<20> lumodest;
    rt::CString<20> pimlotexrecria;
    rt::CString<100> peditens;
    rt::CString<100> recbtos;
    rt::CString<100> ocorrencia;
    rt::CString<100> histcobr;
    rt::CString<100> cheques;
    rt::CString<50> ocd;
    rt::CString<50> entra_i;
    rt::CString<50> pagdet;
    rt::CString<50> ctp;
    static const rt::db::TableDecl& decl();
};
// Not thread_local, unlike the other tables here. The callbacks in lumo.cpp read diret.rec on
// whichever thread runs them, and a per-thread copy would be blank on a thread that had not loaded
// the row itself. The price is that a change to diret.rec reaches all threads at once, so it
// belongs in start-up, before other threads use it.
extern rt::db::TableOf<DiretRecord> diret;

// The row of the product file (DIR:PRODUTO): products and their variations
// are two declarations over it, produto (PRO) and varprod (VARPROD).
struct ProdutoFields {
    // A member added, removed or resized here changes both ProdutoRecord and VarprodRecord, so the
    // two decl() functions have to be kept in step with it. The integer members carry = 0 so that
    // a fresh record starts from known values; the strings, decimals and dates are left to their
    // own constructors.
    rt::Long id = 0;
    rt::String<10> codigo;
    rt::String<40> nome;
    rt::String<150> descr_det;
    rt::String<20> refer;
    rt::Byte ativo = 0;
    rt::Byte categ = 0;
    rt::String<3> unida;
    rt::String<30> embalagem;
    rt::Long grupo = 0;
    rt::Long subgr = 0;
    rt::Long marca = 0;
    rt::String<15> prazo;
    rt::Dec<13, 4> preco;
    // praz2, juro2 and prec2 form a second set of price fields and praz3, juro3 and prec3 a third.
    // The first set is prazo and preco alone, with no juro member, so a loop over the three sets
    // cannot treat them alike.
    rt::String<15> praz2;
    rt::Dec<5, 2> juro2;
    rt::Dec<13, 4> prec2;
    rt::String<15> praz3;
    rt::Dec<5, 2> juro3;
    rt::Dec<13, 4> prec3;
    rt::Byte promoc = 0;
    rt::Dec<13, 4> ctrep;
    rt::Dec<7, 2> marge;
    rt::Dec<7, 2> marg2;
    rt::Date datap;
    rt::Long cod_st = 0;
    rt::Dec<5, 2> comis;
    rt::Long cod_ncm = 0;
    rt::Dec<13, 3> pesol;
    rt::Dec<13, 3> pesob;
    rt::Long id_est = 0;
    rt::Dec<13, 3> estoque_minimo;
    rt::Date data;
    rt::Long da = 0;
    rt::Long ha = 0;
    rt::Dec<7, 2> qt_vol;
    rt::Dec<13, 4> qtd_embalagem;
    rt::Byte pdv_exp = 0;
    // Kept as text, so a code that begins with zeros keeps them: 0012345678905 stays 13
    // characters, where a number would shrink it to 11 digits.
    rt::String<13> pdv_codean;
    rt::String<1> variante_logistica;
    rt::String<30> local_estoque;
    rt::Byte pdv_st = 0;
    rt::Byte tp_calc_frete = 0;
    rt::Dec<7, 3> peso_min;
    rt::Dec<7, 3> peso_max;
    rt::Dec<7, 3> tara;
    rt::Long id_local = 0;
    rt::Dec<11, 5> tam_m3_frete;
    rt::Dec<11, 3> peso_medio;
    rt::Dec<5, 2> perc_peso_min;
    rt::Dec<7, 2> perc_peso_max;
    rt::Byte fat_nf_mil = 0;
    rt::Byte qualidade = 0;
    rt::Byte controlar_estoque = 0;
    rt::Byte controlar_vasilhame = 0;
    rt::Byte dnf_gera = 0;
    rt::Long dnf_cod_produto = 0;
    rt::Long cod_und_medida = 0;
    rt::Dec<11, 3> dnf_fator_conv;
    rt::Long dnf_cap_volumetrica = 0;
    rt::CString<255> arq_imagem;
    rt::String<30> anot_preco_compra;
    // 0 is the value of a fresh record. KEYID_PRODMOD leaves out products without a model, so a
    // scan in that key's order does not reach the whole file; use another key when every product
    // is wanted.
    rt::Long id_prodmod = 0;
    rt::Long id_acabamento = 0;
    rt::Long id_vidro = 0;
    rt::Long id_vista = 0;
    rt::Dec<9, 2> largura;
    rt::Dec<9, 2> altura;
    rt::Long l1 = 0;
    rt::Long l2 = 0;
    rt::Long l3 = 0;
    rt::Long l4 = 0;
    rt::Long h1 = 0;
    rt::Long h2 = 0;
    rt::Long h3 = 0;
    rt::Long h4 = 0;
    rt::Byte subcategoria = 0;
    rt::Dec<9, 2> comprimento;
    rt::Dec<7, 3> peso_metro;
    rt::Dec<13, 4> fator;
    rt::Byte integrar_qub = 0;
    rt::Dec<7, 2> taxa_quebra;
    rt::Long tipo_produto_tipi = 0;
    rt::Byte tipo = 0;
    rt::Byte origem = 0;
    // Fourteen characters hold a CNPJ as digits alone. The punctuated form, 00.000.000/0000-00,
    // takes 18, which is the width of cgc in TolvamipRecord, so text copied from a field of that
    // kind needs its punctuation removed first.
    rt::String<14> cnpj_produtor;
    rt::String<7> codigo_selo;
    rt::Long qtd_selo_und = 0;
    rt::String<3> ex_tipi;
    rt::Short genero = 0;
    // The quantity and value members from here to vl_unid_trib_cofinsst come in pairs, one pair
    // per tax: a quantity with Dec<17, 4> and a unit value with Dec<15, 4>. Keep both halves of a
    // pair together when copying or clearing.
    rt::Dec<17, 4> qtd_trib_ipi_und;
    rt::String<1> produto_especifico;
    rt::Dec<15, 4> vl_unid_trib_ipi;
    rt::Dec<17, 4> qtd_trib_pis_und;
    rt::Dec<15, 4> vl_unid_trib_pis;
    rt::Dec<17, 4> qtd_trib_pisst_und;
    rt::Dec<15, 4> vl_unid_trib_pisst;
    rt::Dec<17, 4> qtd_trib_cofins_und;
    rt::Dec<15, 4> vl_unid_trib_cofins;
    rt::Dec<17, 4> qtd_trib_cofinsst_und;
    rt::Dec<15, 4> vl_unid_trib_cofinsst;
    rt::String<5> cod_class_servico;
    rt::Dec<13, 2> preco_max_cons;
    rt::Long cod_ccusto = 0;
    rt::Long id_natureza = 0;
    rt::String<2> cod_base_cred_pis_cofins;
};

// varprod (VARPROD): name from DIR:PRODUTO
struct VarprodRecord : ProdutoFields {
    // The struct adds no data of its own. It exists as a separate type so that this decl() can
    // describe the same row under another name and prefix than ProdutoRecord's.
    static const rt::db::TableDecl& decl();
};
// Has its own row buffer, apart from produto's, although both work on one file. A product can stay
// loaded in produto while its variation is loaded here; in turn, a change made through one object
// does not refresh a row already held by the other.
extern thread_local rt::db::TableOf<VarprodRecord> varprod;

// lumocfg (LUMOCFG1): ..\dados\lumocfg.tps
struct LumocfgRecord {
    rt::Long id = 0;
    rt::Long release = 0;
    rt::Long sit_conversal_sql = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumocfgRecord> lumocfg;

// cfop2 (CFOP2): name from DIR:CFOP2
struct Cfop2Record {
    rt::Long codig = 0;
    rt::String<50> descr;
    rt::String<100> obs;
    rt::String<500> dadadic;
    rt::String<120> obs_nf1;
    rt::String<120> obs_nf2;
    rt::Byte listar_rel_ir = 0;
    rt::Date dt1;
    rt::Date dt2;
    rt::Long cod_infcomp = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<Cfop2Record> cfop2;

// lumopub (LUMOPUB): ..\dados\lumopub.tps
struct LumopubRecord {
    rt::Long id = 0;
    rt::String<80> descricao;
    rt::Byte ativa = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<LumopubRecord> lumopub;

// natxset (NATXSET): ..\dados\natxset.tps
struct NatxsetRecord {
    rt::Long id_natureza = 0;
    rt::Long id_setor = 0;
    // The figure is a percentage, not a fraction: 25.00 on an account amount of 200.00 gives the
    // sector 50.00. A calculation has to divide by 100. The row describes one account and sector
    // pair, so an account split over three sectors takes three rows.
    rt::Dec<7, 2> taxa_rateio;   // percentage of the account apportioned to the sector
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<NatxsetRecord> natxset;

// setor (SETOR): ..\dados\setor.tps
struct SetorRecord {
    rt::Long id = 0;
    rt::String<40> descr;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<SetorRecord> setor;

// auxiliar (AUX): name from DIR:AUXILIAR
struct AuxiliarRecord {
    rt::Long id = 0;
    rt::String<3> tipo;
    rt::Long codigo = 0;
    rt::String<40> descricao;
    rt::Long id_vinc1 = 0;
    rt::String<3> sigla;
    rt::String<20> grupo;
    rt::Dec<11, 2> valor;
    rt::Long id_vinc2 = 0;
    rt::Long id_vinc3 = 0;
    rt::String<20> ie_subst_trib;
    rt::Byte ativo = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<AuxiliarRecord> auxiliar;

// cfgsis (CFGSIS): ..\dados\cfgsis.tps
struct CfgsisRecord {
    rt::Long codigo = 0;
    rt::String<60> descr;
    rt::Byte nivel = 0;
    rt::Byte opcao = 0;
    rt::Byte bloqueado = 0;
    rt::CString<255> lista_opcoes;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<CfgsisRecord> cfgsis;

// produto (PRO): name from DIR:PRODUTO
struct ProdutoRecord : ProdutoFields {
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<ProdutoRecord> produto;

// proprod (PROPROD): the weighing scale's own product file, GER:PASTA_BALANCA
// + "\produto.tps". The scale program owns it: it is never created here.
struct ProprodRecord {
    // Not derived from ProdutoFields, because the layout belongs to another program and differs in
    // members, types and order. Data passed between the two has to go member by member, and a
    // change to ProdutoFields must not be carried over here.
    rt::Long id = 0;
    rt::String<40> nome;
    rt::String<150> descr_det;
    rt::String<20> refer;
    rt::Byte ativo = 0;
    rt::Byte categ = 0;
    rt::String<3> unida;
    rt::Long grupo = 0;
    rt::Long subgr = 0;
    rt::Long marca = 0;
    rt::String<15> prazo;
    rt::Dec<13, 4> preco;
    rt::String<15> praz2;
    rt::Dec<5, 2> juro2;
    rt::Dec<13, 4> prec2;
    rt::String<15> praz3;
    rt::Dec<5, 2> juro3;
    rt::Dec<13, 4> prec3;
    // A Byte here but a Long in ProdutoFields. An id above 255 from the main product file does not
    // fit: 300 would be cut to 44 by a plain conversion to eight bits.
    rt::Byte id_prodmod = 0;
    rt::Dec<13, 4> ctrep;
    rt::Dec<7, 2> marge;
    rt::Dec<7, 2> marg2;
    rt::Date datap;
    rt::Long st = 0;
    rt::Dec<13, 3> est1;
    rt::Dec<13, 3> est2;
    rt::Dec<13, 3> aest1;
    rt::Dec<13, 3> aest2;
    rt::Dec<13, 2> val1;
    rt::Dec<13, 2> val2;
    rt::Dec<13, 2> aval1;
    rt::Dec<13, 2> aval2;
    rt::Dec<5, 2> comis;
    rt::Long cod_ncm = 0;
    rt::Dec<13, 3> pesol;
    rt::Dec<13, 3> pesob;
    rt::Long id_local = 0;
    rt::Dec<13, 3> ind_est;
    rt::Date data;
    rt::Long da = 0;
    rt::Long ha = 0;
    // Declared Dec<7, 0>, against Dec<7, 2> in ProdutoFields, so this side has no decimals: a
    // figure such as 2.50 cannot be carried over unchanged.
    rt::Dec<7, 0> qt_vol;
    rt::Dec<13, 4> custo_reposicao;
    rt::Byte controlar_estoque = 0;
    rt::String<13> pdv_codean;
    rt::String<30> nome_resumido;
    rt::Byte pdv_st = 0;
    rt::Byte pdv_depto = 0;
    rt::Dec<7, 3> peso_min;
    rt::Dec<7, 3> peso_max;
    rt::Dec<7, 3> tara;
    rt::Dec<11, 3> peso_medio;
    rt::Byte flag = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<ProprodRecord> proprod;

// estsaldo (ESTSALDO): ..\dados\estsaldo.tps
struct EstsaldoRecord {
    rt::Long id = 0;
    rt::Date mes_ano;
    rt::Long id_local = 0;
    rt::Long id_produto = 0;
    rt::Byte estoq_inf_usuario = 0;
    rt::Date data_ei;
    // Opening, incoming, outgoing and closing figures are separate stored fields, each a quantity
    // with three decimals beside a value with two. The record computes nothing, so code that
    // alters one of them has to write the dependent ones too.
    rt::Dec<11, 3> qtd_ini;
    rt::Dec<11, 2> sld_ini;
    rt::Dec<11, 3> qtd_ent;
    rt::Dec<11, 2> vl_ent;
    rt::Dec<11, 3> qtd_sai;
    rt::Dec<11, 2> vl_sai;
    rt::Dec<11, 3> qtd_fim;
    rt::Dec<11, 2> sld_fim;
    rt::Dec<13, 5> vl_custo;
    rt::Dec<11, 3> qtd_empenhada;
    rt::Byte encerrado = 0;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<EstsaldoRecord> estsaldo;

// tolvamip (GER): name from glo:pasta_config
struct TolvamipRecord {
    rt::String<4> versao;
    rt::Long build = 0;
    rt::String<50> usuario;
    rt::String<50> ender;
    // compl is a C++ operator token, another spelling of ~, so the member cannot bear the plain
    // field name.
    rt::String<30> compl_;
    rt::String<30> munic;
    rt::String<25> bairr;
    rt::String<2> uf;
    rt::String<9> cep;
    rt::String<15> fone;
    rt::String<15> fax;
    rt::String<18> cgc;
    rt::String<15> ie;
    rt::String<15> i_munic;
    rt::Long num_pedido = 0;
    rt::Long num_entrega = 0;
    rt::Byte docvenda = 0;
    rt::Real jurodia = 0;
    rt::Long dt_atcred = 0;
    rt::Long dias_atcred = 0;
    rt::Byte lim_cred = 0;
    rt::Byte docparcelas = 0;
    rt::Byte prvenda = 0;
    rt::Byte docentrada = 0;
    rt::Byte descr_serv = 0;
    rt::Byte com_venda = 0;
    rt::Byte com_recbto = 0;
    rt::Date data_estoque;
    rt::Byte vinc2base_a = 0;
    rt::Byte vinc2base_b = 0;
    rt::CString<100> diret_vinc_a;
    rt::CString<100> diret_vinc_b;
    rt::Long nfstfrete = 0;
    rt::Long nfnumero1 = 0;
    rt::String<2> nfserie1;
    rt::Byte nflancctr = 0;
    rt::Long nfqprod = 0;
    rt::Byte id_aest = 0;
    rt::Byte form_calc_frete = 0;
    rt::Byte c_prvenda = 0;
    rt::Long dtemi_nf = 0;
    rt::Byte infaupd_ef = 0;
    rt::Byte cpo_tam_fib = 0;
    rt::Byte estoque_negativo = 0;
    rt::CString<150> arq_pedido;
    rt::CString<150> arq_venda;
    rt::CString<150> arq_nf;
    rt::CString<150> arq_nfc;
    rt::CString<150> arq_duplic;
    rt::CString<150> arq_carne;
    rt::String<15> masc_conta;
    rt::Byte credito_tributos_entrada = 0;
    rt::Byte cred_ipi = 0;
    rt::Byte cd_preco = 0;
    rt::String<15> prazo1;
    rt::String<15> prazo2;
    rt::String<15> prazo3;
    rt::Real com_ir = 0;
    rt::Real com_ir_min = 0;
    rt::Long conta_caixa = 0;
    rt::Long conta_cheque = 0;
    // Supplies the folder part of proprod's file name. This row therefore has to be loaded before
    // proprod's name is worked out; with the folder blank, only "\produto.tps" would remain.
    rt::CString<100> pasta_balanca;
    rt::Dec<7, 2> taxa_pis_cofins;
    rt::Dec<7, 2> taxa_cpmf;
    rt::Dec<7, 2> taxa_adm;
    rt::Dec<7, 2> taxa_financeira;
    rt::Dec<7, 2> taxa_perdas;
    rt::Dec<5, 2> taxa_imprevisto;
    rt::Dec<7, 2> cap_padrao_transp;
    rt::CString<30> servidor_ftp;
    rt::CString<20> usuario_ftp;
    rt::CString<20> senha_ftp;
    rt::Date data_vasilhame;
    rt::Date data_bloq_lancto;
    rt::Short ctb_exercicio_ativo = 0;
    rt::Date ctb_data1;
    rt::Byte estoq_grade = 0;
    rt::Long id_nat_cheque = 0;
    rt::CString<100> imagem_logo;
    rt::Byte fc_lucro = 0;
    rt::Long id_empresa = 0;
    static const rt::db::TableDecl& decl();
};
// thread_local, so settings loaded on one thread are not present on a new one, which starts with
// the defaults above until it loads the row itself.
extern thread_local rt::db::TableOf<TolvamipRecord> tolvamip;

// contas (CONTAS): name from DIR:CONTAS
struct ContasRecord {
    // numero is text and id a Long, two different ways to name an account. The account members of
    // TolvamipRecord, conta_caixa and conta_cheque, are Long and so cannot carry the text of
    // numero.
    rt::String<15> numero;
    rt::String<40> descr;
    rt::String<1> ana_sin;
    rt::Long id = 0;
    rt::Byte conta_custo = 0;
    rt::Byte conta_financeira = 0;
    rt::Byte transf_conta = 0;
    rt::String<3> carac;
    rt::Byte grau = 0;
    rt::Byte deb_cre = 0;
    rt::Byte ap_res_ctr = 0;
    rt::Byte ap_res_ctp = 0;
    rt::Byte ap_res_caixa = 0;
    rt::Short dr_classe = 0;
    rt::Long dr_mascara = 0;
    rt::Byte ativo = 0;
    rt::Byte fro_tipo = 0;
    rt::Byte fro_desp_manut = 0;
    rt::Byte fro_desp_comb = 0;
    rt::Byte fro_desp_alimen = 0;
    rt::Byte atribuir_custo = 0;
    rt::Long cod_ctbconta = 0;
    rt::Long cod_ctbhisto = 0;
    rt::Byte gera_contabil = 0;
    rt::String<3> codigo;
    static const rt::db::TableDecl& decl();
};
extern thread_local rt::db::TableOf<ContasRecord> contas;

// Local files made before a key of theirs took its options (auxiliar's
// KEYSIGLA, contas' reduced code and role, setor's description, produto's
// KEYID_PRODMOD: products without a model left out) get their keys rebuilt
// from the declaration, at start-up. 0, or the error of the first rebuild
// that failed, with that file's name in `failed` (a file whose rows the new
// keys refuse keeps its old keys).
int upgradeLocalKeys(std::string* failed = nullptr);
