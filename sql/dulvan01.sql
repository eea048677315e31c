-- Schema dulvan: the tables the data library declares over it, their key
-- indexes and serial sequences. Run block by block by the schema upgrade
-- ("--SEQ nnnn" opens block nnnn, "--RUN--" sends it); a block that has run is
-- never edited: changes come as new blocks with higher numbers.
-- Tables may already exist (other programs of the suite share the database):
-- every statement is written to be repeatable, and missing columns are added.
-- Key indexes are named <table>_<key>; a key that allows duplicates carries the
-- primary key after its own fields, so that every key gives a total order.

--SEQ 0001
-- The schema exists once the upgrade has made dulvan.cfg; made here too so
-- that the script stands on its own.
CREATE SCHEMA IF NOT EXISTS dulvan;
--RUN--

--SEQ 0002
-- subgr (SUB)
CREATE TABLE IF NOT EXISTS dulvan.grupo (
  id_grupo serial NOT NULL,
  id_empresa integer,
  codigo integer,
  nome char(40),
  tipo smallint,
  estmi integer,
  estma integer,
  estpe integer,
  da date,
  ha time,
  nao_imp_pauta smallint,
  desc_padrao double precision,
  desc_max double precision,
  sobre_preco numeric(7,2),
  int_qub smallint,
  resultado smallint,
  id_nat_estoque integer,
  vip smallint,
  subgrupo_acessorios char(1),
  mascara_referencia char(20),
  cod_vendedor integer,
  taxa_comissao numeric(5,2),
  taxa_contrib numeric(7,2),
  gerar_cod_ean smallint,
  cod_ean1 char(12),
  cod_ean2 char(12),
  produto_variacao smallint,
  ordem_pauta integer,
  id_ctbconta integer,
  id_ctbconta_desp integer,
  id_ctbconta_ept integer,
  id_ctbconta_dtp integer,
  ativo smallint,
  cod_ccusto integer,
  id_natureza integer,
  CONSTRAINT grupo_keyid PRIMARY KEY (id_grupo)
);
ALTER TABLE dulvan.grupo
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS tipo smallint,
  ADD COLUMN IF NOT EXISTS estmi integer,
  ADD COLUMN IF NOT EXISTS estma integer,
  ADD COLUMN IF NOT EXISTS estpe integer,
  ADD COLUMN IF NOT EXISTS da date,
  ADD COLUMN IF NOT EXISTS ha time,
  ADD COLUMN IF NOT EXISTS nao_imp_pauta smallint,
  ADD COLUMN IF NOT EXISTS desc_padrao double precision,
  ADD COLUMN IF NOT EXISTS desc_max double precision,
  ADD COLUMN IF NOT EXISTS sobre_preco numeric(7,2),
  ADD COLUMN IF NOT EXISTS int_qub smallint,
  ADD COLUMN IF NOT EXISTS resultado smallint,
  ADD COLUMN IF NOT EXISTS id_nat_estoque integer,
  ADD COLUMN IF NOT EXISTS vip smallint,
  ADD COLUMN IF NOT EXISTS subgrupo_acessorios char(1),
  ADD COLUMN IF NOT EXISTS mascara_referencia char(20),
  ADD COLUMN IF NOT EXISTS cod_vendedor integer,
  ADD COLUMN IF NOT EXISTS taxa_comissao numeric(5,2),
  ADD COLUMN IF NOT EXISTS taxa_contrib numeric(7,2),
  ADD COLUMN IF NOT EXISTS gerar_cod_ean smallint,
  ADD COLUMN IF NOT EXISTS cod_ean1 char(12),
  ADD COLUMN IF NOT EXISTS cod_ean2 char(12),
  ADD COLUMN IF NOT EXISTS produto_variacao smallint,
  ADD COLUMN IF NOT EXISTS ordem_pauta integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta_desp integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta_ept integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta_dtp integer,
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS cod_ccusto integer,
  ADD COLUMN IF NOT EXISTS id_natureza integer;
CREATE UNIQUE INDEX IF NOT EXISTS grupo_keycodigo ON dulvan.grupo (codigo, id_empresa);
CREATE INDEX IF NOT EXISTS grupo_keynome ON dulvan.grupo (nome, id_grupo);
--RUN--

--SEQ 0003
-- autorizadoxml (AUTORIZADOXML)
CREATE TABLE IF NOT EXISTS dulvan.autorizadoxml (
  id_autorizadoxml serial NOT NULL,
  tab_origem char(10),
  id_origem integer,
  tipo smallint,
  cnpj_cpf char(14),
  CONSTRAINT autorizadoxml_pk_autorizadoxml PRIMARY KEY (id_autorizadoxml)
);
ALTER TABLE dulvan.autorizadoxml
  ADD COLUMN IF NOT EXISTS tab_origem char(10),
  ADD COLUMN IF NOT EXISTS id_origem integer,
  ADD COLUMN IF NOT EXISTS tipo smallint,
  ADD COLUMN IF NOT EXISTS cnpj_cpf char(14);
CREATE UNIQUE INDEX IF NOT EXISTS autorizadoxml_key_autorizadoxml_cnpj_cpf ON dulvan.autorizadoxml (tab_origem, id_origem, cnpj_cpf);
--RUN--

--SEQ 0004
-- ccustoxctb (CCUSTOXCTB)
CREATE TABLE IF NOT EXISTS dulvan.ccustoxctb (
  id_ccustoxctb serial NOT NULL,
  id_empresa integer,
  origem char(20),
  cod_ccusto integer,
  cod_ctbconta integer,
  CONSTRAINT ccustoxctb_pk_ccustoxctb PRIMARY KEY (id_ccustoxctb)
);
ALTER TABLE dulvan.ccustoxctb
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS origem char(20),
  ADD COLUMN IF NOT EXISTS cod_ccusto integer,
  ADD COLUMN IF NOT EXISTS cod_ctbconta integer;
CREATE UNIQUE INDEX IF NOT EXISTS ccustoxctb_keyorigem ON dulvan.ccustoxctb (id_empresa, origem, cod_ccusto);
--RUN--

--SEQ 0005
-- uen (UEN)
CREATE TABLE IF NOT EXISTS dulvan.uen (
  id_uen serial NOT NULL,
  id_empresa integer,
  codigo integer,
  nome char(40),
  ativa smallint,
  apelido char(20),
  id_tabdesp integer,
  CONSTRAINT uen_pk_uen PRIMARY KEY (id_uen)
);
ALTER TABLE dulvan.uen
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS ativa smallint,
  ADD COLUMN IF NOT EXISTS apelido char(20),
  ADD COLUMN IF NOT EXISTS id_tabdesp integer;
CREATE UNIQUE INDEX IF NOT EXISTS uen_keycodigo ON dulvan.uen (codigo, id_empresa);
--RUN--

--SEQ 0006
-- fatconversao (FATCONVERSAO)
CREATE TABLE IF NOT EXISTS dulvan.fatconversao (
  id_fatconversao serial NOT NULL,
  id_empresa integer,
  id_produto integer,
  unid_conv char(6),
  fator numeric(15,6),
  cod_barra char(14),
  arred_conv smallint,
  CONSTRAINT fatconversao_pk_fatconversao PRIMARY KEY (id_fatconversao)
);
ALTER TABLE dulvan.fatconversao
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS id_produto integer,
  ADD COLUMN IF NOT EXISTS unid_conv char(6),
  ADD COLUMN IF NOT EXISTS fator numeric(15,6),
  ADD COLUMN IF NOT EXISTS cod_barra char(14),
  ADD COLUMN IF NOT EXISTS arred_conv smallint;
CREATE UNIQUE INDEX IF NOT EXISTS fatconversao_keyunid_conv ON dulvan.fatconversao (unid_conv, id_produto);
--RUN--

--SEQ 0007
-- tesxcfop (TESXCFOP)
CREATE TABLE IF NOT EXISTS dulvan.tesxcfop (
  id_tesxcfop serial NOT NULL,
  id_empresa integer,
  cod_tes integer,
  cfop integer,
  origem_destino char(1),
  contribuinte_icms smallint,
  tipo_produto char(1),
  cst_icms char(4),
  cod_tes_calbet integer,
  cod_exp_fiscal_av1 char(10),
  cod_exp_fiscal_ap1 char(10),
  cod_exp_fiscal_av2 char(10),
  cod_exp_fiscal_ap2 char(10),
  ativo smallint,
  CONSTRAINT tesxcfop_pk_tesxcfop PRIMARY KEY (id_tesxcfop)
);
ALTER TABLE dulvan.tesxcfop
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS cod_tes integer,
  ADD COLUMN IF NOT EXISTS cfop integer,
  ADD COLUMN IF NOT EXISTS origem_destino char(1),
  ADD COLUMN IF NOT EXISTS contribuinte_icms smallint,
  ADD COLUMN IF NOT EXISTS tipo_produto char(1),
  ADD COLUMN IF NOT EXISTS cst_icms char(4),
  ADD COLUMN IF NOT EXISTS cod_tes_calbet integer,
  ADD COLUMN IF NOT EXISTS cod_exp_fiscal_av1 char(10),
  ADD COLUMN IF NOT EXISTS cod_exp_fiscal_ap1 char(10),
  ADD COLUMN IF NOT EXISTS cod_exp_fiscal_av2 char(10),
  ADD COLUMN IF NOT EXISTS cod_exp_fiscal_ap2 char(10),
  ADD COLUMN IF NOT EXISTS ativo smallint;
CREATE UNIQUE INDEX IF NOT EXISTS tesxcfop_keycodigo ON dulvan.tesxcfop (id_empresa, cod_tes, origem_destino, contribuinte_icms, tipo_produto, cst_icms);
CREATE UNIQUE INDEX IF NOT EXISTS tesxcfop_keycfop ON dulvan.tesxcfop (cfop, id_tesxcfop);
--RUN--

--SEQ 0008
-- planorefsped (PLANOREFSPED)
CREATE TABLE IF NOT EXISTS dulvan.planorefsped (
  id_planorefsped serial NOT NULL,
  plano_contas_ref integer,
  versao char(10),
  codigo char(30),
  descricao char(80),
  tipo char(1),
  nivel smallint,
  dt1 date,
  dt2 date,
  CONSTRAINT planorefsped_pk_planorefsped PRIMARY KEY (id_planorefsped)
);
ALTER TABLE dulvan.planorefsped
  ADD COLUMN IF NOT EXISTS plano_contas_ref integer,
  ADD COLUMN IF NOT EXISTS versao char(10),
  ADD COLUMN IF NOT EXISTS codigo char(30),
  ADD COLUMN IF NOT EXISTS descricao char(80),
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS nivel smallint,
  ADD COLUMN IF NOT EXISTS dt1 date,
  ADD COLUMN IF NOT EXISTS dt2 date;
CREATE UNIQUE INDEX IF NOT EXISTS planorefsped_keycodigo ON dulvan.planorefsped (codigo, dt1);
CREATE UNIQUE INDEX IF NOT EXISTS planorefsped_keydescricao ON dulvan.planorefsped (descricao, id_planorefsped);
--RUN--

--SEQ 0009
-- unidade (UNIDADE)
CREATE TABLE IF NOT EXISTS dulvan.unidade (
  id_unidade serial NOT NULL,
  id_empresa integer,
  unidade char(6),
  descricao char(60),
  ativa smallint,
  CONSTRAINT unidade_pk_unidade PRIMARY KEY (id_unidade)
);
ALTER TABLE dulvan.unidade
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS unidade char(6),
  ADD COLUMN IF NOT EXISTS descricao char(60),
  ADD COLUMN IF NOT EXISTS ativa smallint;
CREATE UNIQUE INDEX IF NOT EXISTS unidade_keyunidade ON dulvan.unidade (unidade, id_empresa);
--RUN--

--SEQ 0010
-- tabobsfiscal (TABOBSFISCAL)
CREATE TABLE IF NOT EXISTS dulvan.tabobsfiscal (
  id_tabobsfiscal serial NOT NULL,
  id_empresa integer,
  tipo char(1),
  codigo integer,
  apelido char(20),
  interesse char(1),
  descricao char(500),
  descr_resumida char(50),
  cod_exp integer,
  CONSTRAINT tabobsfiscal_pk_tabobs PRIMARY KEY (id_tabobsfiscal)
);
ALTER TABLE dulvan.tabobsfiscal
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS apelido char(20),
  ADD COLUMN IF NOT EXISTS interesse char(1),
  ADD COLUMN IF NOT EXISTS descricao char(500),
  ADD COLUMN IF NOT EXISTS descr_resumida char(50),
  ADD COLUMN IF NOT EXISTS cod_exp integer;
CREATE UNIQUE INDEX IF NOT EXISTS tabobsfiscal_keycodigo ON dulvan.tabobsfiscal (codigo, tipo, id_empresa);
CREATE UNIQUE INDEX IF NOT EXISTS tabobsfiscal_keyapelido ON dulvan.tabobsfiscal (apelido, id_empresa);
CREATE UNIQUE INDEX IF NOT EXISTS tabobsfiscal_keydescr_resumida ON dulvan.tabobsfiscal (descr_resumida, codigo);
--RUN--

--SEQ 0011
-- pais (PAIS)
CREATE TABLE IF NOT EXISTS dulvan.pais (
  cod_pais integer NOT NULL,
  nome_pais char(60),
  cod_exportacao char(10),
  cod_pais_siscomex integer,
  CONSTRAINT pais_key_codigo PRIMARY KEY (cod_pais)
);
ALTER TABLE dulvan.pais
  ADD COLUMN IF NOT EXISTS nome_pais char(60),
  ADD COLUMN IF NOT EXISTS cod_exportacao char(10),
  ADD COLUMN IF NOT EXISTS cod_pais_siscomex integer;
CREATE INDEX IF NOT EXISTS pais_key_nome ON dulvan.pais (nome_pais, cod_pais);
CREATE UNIQUE INDEX IF NOT EXISTS pais_key_siscomex ON dulvan.pais (cod_pais_siscomex);
--RUN--

--SEQ 0012
-- nf (NF)
CREATE TABLE IF NOT EXISTS dulvan.nf (
  id_nf serial NOT NULL,
  id_empresa integer,
  status char(1),
  modelo char(2),
  serie char(3),
  numero integer,
  dt_emissao date,
  dt_saient date,
  hr_saida time,
  nat_op varchar(60),
  tp_docto char(1),
  ind_formapag smallint,
  cod_mun_ocorrencia integer,
  motivo_cancelamento varchar(255),
  cnpj_emitente char(14),
  nome_emitente varchar(60),
  fantasia_emitente varchar(60),
  ie_emitente varchar(14),
  iest_emitente varchar(14),
  im_emitente varchar(15),
  cnae_emitente varchar(7),
  id_desrem integer,
  nome_desrem varchar(60),
  tipo_inscr_desrem smallint,
  inscr_desrem char(14),
  ie_desrem varchar(14),
  inscr_suframa_desrem varchar(9),
  bc_icms numeric(13,2),
  vl_icms numeric(13,2),
  bc_icmsst numeric(13,2),
  vl_icmsst numeric(13,2),
  vl_ii numeric(13,2),
  vl_ipi numeric(13,2),
  vl_pis numeric(13,2),
  vl_cofins numeric(13,2),
  vl_serv_nt_icms numeric(13,2),
  bc_iss numeric(13,2),
  vl_iss numeric(13,2),
  vl_pis_serv numeric(13,2),
  vl_cofins_serv numeric(13,2),
  vl_ret_pis numeric(13,2),
  vl_ret_cofins numeric(13,2),
  vl_ret_csll numeric(13,2),
  bc_irrf numeric(13,2),
  vl_irrf numeric(13,2),
  bc_ret_prev numeric(13,2),
  aliq_ret_prev numeric(7,2),
  vl_ret_prev numeric(13,2),
  vl_produtos numeric(13,2),
  vl_frete numeric(13,2),
  vl_seguro numeric(13,2),
  vl_desconto numeric(13,2),
  vl_outras numeric(13,2),
  vl_nf numeric(13,2),
  id_transp integer,
  mod_frete smallint,
  tipo_inscr_transp smallint,
  inscr_transp varchar(14),
  nome_transp varchar(60),
  ie_transp varchar(14),
  ender_transp varchar(60),
  munic_transp varchar(60),
  uf_transp char(2),
  vl_servico_transp numeric(13,2),
  bc_icms_transp numeric(13,2),
  aliq_icms_transp numeric(5,2),
  vl_icms_retido_transp numeric(13,2),
  cfop_transp integer,
  cod_mun_transp integer,
  num_fatura varchar(60),
  vl_orig_fatura numeric(13,2),
  vl_desc_fatura numeric(13,2),
  vl_liqu_fatura numeric(13,2),
  rec_antecipado numeric(13,2),
  cod_condpagto integer,
  uf_emb_exp char(2),
  local_emb_exp varchar(60),
  inf_nota_empenho varchar(17),
  inf_pedido varchar(60),
  inf_contrato varchar(60),
  tp_amb smallint,
  forma_emissao smallint,
  finalidade_emissao smallint,
  tp_imp_danfe smallint,
  danfe_impresso smallint,
  cod_uf_emitente smallint,
  codigo_chave_nfe smallint,
  chave_acesso_nfe char(44),
  digest_value varchar(28),
  lote_nfe integer,
  num_recibo_lote numeric(15,0),
  num_protocolo numeric(15,0),
  dt_protocolo date,
  hr_protocolo time,
  cod_status_nfe integer,
  desc_status_nfe varchar(255),
  num_protocolo_canc_nfe numeric(15,0),
  dt_protocolo_canc_nfe date,
  hr_protocolo_canc_nfe time,
  cod_status_canc_nfe integer,
  desc_status_canc_nfe varchar(255),
  nsu numeric(11,0),
  nsu_data date,
  nsu_hora time,
  dt_impressao date,
  hr_impressao time,
  especie_docto char(5),
  num_pedido integer,
  num_entrega integer,
  id_maqecf integer,
  num_cupom_fiscal integer,
  num_contr_form integer,
  vol_m3 numeric(11,3),
  bc_icms_antecipado numeric(13,2),
  vl_icms_antecipado numeric(13,2),
  receita_emitida char(1),
  contabilizado char(1),
  vl_entrada numeric(13,2),
  aliq_icmsaprov numeric(7,2),
  vl_icmsaprov numeric(13,2),
  somar_frete smallint,
  bc_icmsst_cobrant numeric(13,2),
  vl_icmsst_cobrant numeric(13,2),
  desc_funrural smallint,
  bc_funrural numeric(13,2),
  aliq_funrural numeric(7,2),
  vl_funrural numeric(13,2),
  email_enviado smallint,
  cod_status_dpec smallint,
  desc_status_dpec varchar(254),
  num_registro_dpec numeric(15,0),
  dt_registro_dpec date,
  hr_registro_dpec time,
  docto_frete char(15),
  sistema char(10),
  versao char(10),
  versao_layout char(5),
  dt_contingencia date,
  hr_contingencia time,
  justificativa_contingencia varchar(255),
  crt smallint,
  email_desrem char(60),
  ident_vagao char(20),
  ident_balsa char(20),
  vl_tot_trib numeric(15,2),
  indicador_ie smallint,
  hr_emissao time,
  tp_operacao smallint,
  indic_cons_final smallint,
  indic_presencial char(1),
  im_destinatario char(15),
  vl_tot_icms_deson numeric(15,2),
  dt_prest_serv date,
  vl_deducao_bc_iss numeric(15,2),
  vl_outras_ret_iss numeric(15,2),
  vl_desc_incond numeric(15,2),
  vl_desc_cond numeric(15,2),
  vl_ret_iss numeric(15,2),
  cod_reg_tributado smallint,
  op_cancelada char(1),
  usuario_emissao char(12),
  vl_fcp_uf_dest numeric(15,2),
  vl_icms_uf_dest numeric(15,2),
  vl_icms_uf_remet numeric(15,2),
  dt_reg_canhoto date,
  dt_recb_canhoto date,
  sit_canhoto smallint,
  desc_canhoto varchar(149),
  num_pin integer,
  CONSTRAINT nf_keyid PRIMARY KEY (id_nf)
);
ALTER TABLE dulvan.nf
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS status char(1),
  ADD COLUMN IF NOT EXISTS modelo char(2),
  ADD COLUMN IF NOT EXISTS serie char(3),
  ADD COLUMN IF NOT EXISTS numero integer,
  ADD COLUMN IF NOT EXISTS dt_emissao date,
  ADD COLUMN IF NOT EXISTS dt_saient date,
  ADD COLUMN IF NOT EXISTS hr_saida time,
  ADD COLUMN IF NOT EXISTS nat_op varchar(60),
  ADD COLUMN IF NOT EXISTS tp_docto char(1),
  ADD COLUMN IF NOT EXISTS ind_formapag smallint,
  ADD COLUMN IF NOT EXISTS cod_mun_ocorrencia integer,
  ADD COLUMN IF NOT EXISTS motivo_cancelamento varchar(255),
  ADD COLUMN IF NOT EXISTS cnpj_emitente char(14),
  ADD COLUMN IF NOT EXISTS nome_emitente varchar(60),
  ADD COLUMN IF NOT EXISTS fantasia_emitente varchar(60),
  ADD COLUMN IF NOT EXISTS ie_emitente varchar(14),
  ADD COLUMN IF NOT EXISTS iest_emitente varchar(14),
  ADD COLUMN IF NOT EXISTS im_emitente varchar(15),
  ADD COLUMN IF NOT EXISTS cnae_emitente varchar(7),
  ADD COLUMN IF NOT EXISTS id_desrem integer,
  ADD COLUMN IF NOT EXISTS nome_desrem varchar(60),
  ADD COLUMN IF NOT EXISTS tipo_inscr_desrem smallint,
  ADD COLUMN IF NOT EXISTS inscr_desrem char(14),
  ADD COLUMN IF NOT EXISTS ie_desrem varchar(14),
  ADD COLUMN IF NOT EXISTS inscr_suframa_desrem varchar(9),
  ADD COLUMN IF NOT EXISTS bc_icms numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_icms numeric(13,2),
  ADD COLUMN IF NOT EXISTS bc_icmsst numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_icmsst numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_ii numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_ipi numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_pis numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_cofins numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_serv_nt_icms numeric(13,2),
  ADD COLUMN IF NOT EXISTS bc_iss numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_iss numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_pis_serv numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_cofins_serv numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_ret_pis numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_ret_cofins numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_ret_csll numeric(13,2),
  ADD COLUMN IF NOT EXISTS bc_irrf numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_irrf numeric(13,2),
  ADD COLUMN IF NOT EXISTS bc_ret_prev numeric(13,2),
  ADD COLUMN IF NOT EXISTS aliq_ret_prev numeric(7,2),
  ADD COLUMN IF NOT EXISTS vl_ret_prev numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_produtos numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_frete numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_seguro numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_desconto numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_outras numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_nf numeric(13,2),
  ADD COLUMN IF NOT EXISTS id_transp integer,
  ADD COLUMN IF NOT EXISTS mod_frete smallint,
  ADD COLUMN IF NOT EXISTS tipo_inscr_transp smallint,
  ADD COLUMN IF NOT EXISTS inscr_transp varchar(14),
  ADD COLUMN IF NOT EXISTS nome_transp varchar(60),
  ADD COLUMN IF NOT EXISTS ie_transp varchar(14),
  ADD COLUMN IF NOT EXISTS ender_transp varchar(60),
  ADD COLUMN IF NOT EXISTS munic_transp varchar(60),
  ADD COLUMN IF NOT EXISTS uf_transp char(2),
  ADD COLUMN IF NOT EXISTS vl_servico_transp numeric(13,2),
  ADD COLUMN IF NOT EXISTS bc_icms_transp numeric(13,2),
  ADD COLUMN IF NOT EXISTS aliq_icms_transp numeric(5,2),
  ADD COLUMN IF NOT EXISTS vl_icms_retido_transp numeric(13,2),
  ADD COLUMN IF NOT EXISTS cfop_transp integer,
  ADD COLUMN IF NOT EXISTS cod_mun_transp integer,
  ADD COLUMN IF NOT EXISTS num_fatura varchar(60),
  ADD COLUMN IF NOT EXISTS vl_orig_fatura numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_desc_fatura numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_liqu_fatura numeric(13,2),
  ADD COLUMN IF NOT EXISTS rec_antecipado numeric(13,2),
  ADD COLUMN IF NOT EXISTS cod_condpagto integer,
  ADD COLUMN IF NOT EXISTS uf_emb_exp char(2),
  ADD COLUMN IF NOT EXISTS local_emb_exp varchar(60),
  ADD COLUMN IF NOT EXISTS inf_nota_empenho varchar(17),
  ADD COLUMN IF NOT EXISTS inf_pedido varchar(60),
  ADD COLUMN IF NOT EXISTS inf_contrato varchar(60),
  ADD COLUMN IF NOT EXISTS tp_amb smallint,
  ADD COLUMN IF NOT EXISTS forma_emissao smallint,
  ADD COLUMN IF NOT EXISTS finalidade_emissao smallint,
  ADD COLUMN IF NOT EXISTS tp_imp_danfe smallint,
  ADD COLUMN IF NOT EXISTS danfe_impresso smallint,
  ADD COLUMN IF NOT EXISTS cod_uf_emitente smallint,
  ADD COLUMN IF NOT EXISTS codigo_chave_nfe smallint,
  ADD COLUMN IF NOT EXISTS chave_acesso_nfe char(44),
  ADD COLUMN IF NOT EXISTS digest_value varchar(28),
  ADD COLUMN IF NOT EXISTS lote_nfe integer,
  ADD COLUMN IF NOT EXISTS num_recibo_lote numeric(15,0),
  ADD COLUMN IF NOT EXISTS num_protocolo numeric(15,0),
  ADD COLUMN IF NOT EXISTS dt_protocolo date,
  ADD COLUMN IF NOT EXISTS hr_protocolo time,
  ADD COLUMN IF NOT EXISTS cod_status_nfe integer,
  ADD COLUMN IF NOT EXISTS desc_status_nfe varchar(255),
  ADD COLUMN IF NOT EXISTS num_protocolo_canc_nfe numeric(15,0),
  ADD COLUMN IF NOT EXISTS dt_protocolo_canc_nfe date,
  ADD COLUMN IF NOT EXISTS hr_protocolo_canc_nfe time,
  ADD COLUMN IF NOT EXISTS cod_status_canc_nfe integer,
  ADD COLUMN IF NOT EXISTS desc_status_canc_nfe varchar(255),
  ADD COLUMN IF NOT EXISTS nsu numeric(11,0),
  ADD COLUMN IF NOT EXISTS nsu_data date,
  ADD COLUMN IF NOT EXISTS nsu_hora time,
  ADD COLUMN IF NOT EXISTS dt_impressao date,
  ADD COLUMN IF NOT EXISTS hr_impressao time,
  ADD COLUMN IF NOT EXISTS especie_docto char(5),
  ADD COLUMN IF NOT EXISTS num_pedido integer,
  ADD COLUMN IF NOT EXISTS num_entrega integer,
  ADD COLUMN IF NOT EXISTS id_maqecf integer,
  ADD COLUMN IF NOT EXISTS num_cupom_fiscal integer,
  ADD COLUMN IF NOT EXISTS num_contr_form integer,
  ADD COLUMN IF NOT EXISTS vol_m3 numeric(11,3),
  ADD COLUMN IF NOT EXISTS bc_icms_antecipado numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_icms_antecipado numeric(13,2),
  ADD COLUMN IF NOT EXISTS receita_emitida char(1),
  ADD COLUMN IF NOT EXISTS contabilizado char(1),
  ADD COLUMN IF NOT EXISTS vl_entrada numeric(13,2),
  ADD COLUMN IF NOT EXISTS aliq_icmsaprov numeric(7,2),
  ADD COLUMN IF NOT EXISTS vl_icmsaprov numeric(13,2),
  ADD COLUMN IF NOT EXISTS somar_frete smallint,
  ADD COLUMN IF NOT EXISTS bc_icmsst_cobrant numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_icmsst_cobrant numeric(13,2),
  ADD COLUMN IF NOT EXISTS desc_funrural smallint,
  ADD COLUMN IF NOT EXISTS bc_funrural numeric(13,2),
  ADD COLUMN IF NOT EXISTS aliq_funrural numeric(7,2),
  ADD COLUMN IF NOT EXISTS vl_funrural numeric(13,2),
  ADD COLUMN IF NOT EXISTS email_enviado smallint,
  ADD COLUMN IF NOT EXISTS cod_status_dpec smallint,
  ADD COLUMN IF NOT EXISTS desc_status_dpec varchar(254),
  ADD COLUMN IF NOT EXISTS num_registro_dpec numeric(15,0),
  ADD COLUMN IF NOT EXISTS dt_registro_dpec date,
  ADD COLUMN IF NOT EXISTS hr_registro_dpec time,
  ADD COLUMN IF NOT EXISTS docto_frete char(15),
  ADD COLUMN IF NOT EXISTS sistema char(10),
  ADD COLUMN IF NOT EXISTS versao char(10),
  ADD COLUMN IF NOT EXISTS versao_layout char(5),
  ADD COLUMN IF NOT EXISTS dt_contingencia date,
  ADD COLUMN IF NOT EXISTS hr_contingencia time,
  ADD COLUMN IF NOT EXISTS justificativa_contingencia varchar(255),
  ADD COLUMN IF NOT EXISTS crt smallint,
  ADD COLUMN IF NOT EXISTS email_desrem char(60),
  ADD COLUMN IF NOT EXISTS ident_vagao char(20),
  ADD COLUMN IF NOT EXISTS ident_balsa char(20),
  ADD COLUMN IF NOT EXISTS vl_tot_trib numeric(15,2),
  ADD COLUMN IF NOT EXISTS indicador_ie smallint,
  ADD COLUMN IF NOT EXISTS hr_emissao time,
  ADD COLUMN IF NOT EXISTS tp_operacao smallint,
  ADD COLUMN IF NOT EXISTS indic_cons_final smallint,
  ADD COLUMN IF NOT EXISTS indic_presencial char(1),
  ADD COLUMN IF NOT EXISTS im_destinatario char(15),
  ADD COLUMN IF NOT EXISTS vl_tot_icms_deson numeric(15,2),
  ADD COLUMN IF NOT EXISTS dt_prest_serv date,
  ADD COLUMN IF NOT EXISTS vl_deducao_bc_iss numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_outras_ret_iss numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_desc_incond numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_desc_cond numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_ret_iss numeric(15,2),
  ADD COLUMN IF NOT EXISTS cod_reg_tributado smallint,
  ADD COLUMN IF NOT EXISTS op_cancelada char(1),
  ADD COLUMN IF NOT EXISTS usuario_emissao char(12),
  ADD COLUMN IF NOT EXISTS vl_fcp_uf_dest numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_icms_uf_dest numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_icms_uf_remet numeric(15,2),
  ADD COLUMN IF NOT EXISTS dt_reg_canhoto date,
  ADD COLUMN IF NOT EXISTS dt_recb_canhoto date,
  ADD COLUMN IF NOT EXISTS sit_canhoto smallint,
  ADD COLUMN IF NOT EXISTS desc_canhoto varchar(149),
  ADD COLUMN IF NOT EXISTS num_pin integer;
CREATE UNIQUE INDEX IF NOT EXISTS nf_keynumer ON dulvan.nf (numero, serie, modelo, id_empresa);
CREATE INDEX IF NOT EXISTS nf_keyidclien ON dulvan.nf (id_desrem, id_nf);
CREATE INDEX IF NOT EXISTS nf_keyidtrans ON dulvan.nf (id_transp, id_nf);
CREATE INDEX IF NOT EXISTS nf_keynumped ON dulvan.nf (num_pedido, id_empresa, id_nf);
CREATE INDEX IF NOT EXISTS nf_keyncf ON dulvan.nf (num_contr_form, id_nf);
CREATE INDEX IF NOT EXISTS nf_keydtemi_cf_numero ON dulvan.nf (dt_emissao, id_maqecf, num_cupom_fiscal, id_nf);
CREATE UNIQUE INDEX IF NOT EXISTS nf_keynsu ON dulvan.nf (id_empresa, nsu);
CREATE INDEX IF NOT EXISTS nf_keynumentrega ON dulvan.nf (num_entrega, id_empresa, id_nf);
--RUN--

--SEQ 0013
-- mensagemnf (MENSAGEMNF)
CREATE TABLE IF NOT EXISTS dulvan.mensagemnf (
  id_mensagemnf serial NOT NULL,
  id_empresa integer,
  codigo integer,
  descricao char(50),
  linha1 char(150),
  linha2 char(150),
  linha3 char(150),
  linha4 char(150),
  linha5 char(150),
  tipo char(1),
  CONSTRAINT mensagemnf_pk_mensagemnf PRIMARY KEY (id_mensagemnf)
);
ALTER TABLE dulvan.mensagemnf
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS descricao char(50),
  ADD COLUMN IF NOT EXISTS linha1 char(150),
  ADD COLUMN IF NOT EXISTS linha2 char(150),
  ADD COLUMN IF NOT EXISTS linha3 char(150),
  ADD COLUMN IF NOT EXISTS linha4 char(150),
  ADD COLUMN IF NOT EXISTS linha5 char(150),
  ADD COLUMN IF NOT EXISTS tipo char(1);
CREATE INDEX IF NOT EXISTS mensagemnf_keycodigo ON dulvan.mensagemnf (codigo, id_empresa, id_mensagemnf);
CREATE INDEX IF NOT EXISTS mensagemnf_keydescricao ON dulvan.mensagemnf (descricao, id_mensagemnf);
--RUN--

--SEQ 0014
-- aliqicmsaprov (ALIQICMSAPROV)
CREATE TABLE IF NOT EXISTS dulvan.aliqicmsaprov (
  id_aliqicmsaprov serial NOT NULL,
  id_empresa integer,
  mesano date,
  aliq_icms numeric(4,2),
  CONSTRAINT aliqicmsaprov_pk_aliqicmsaprov PRIMARY KEY (id_aliqicmsaprov)
);
ALTER TABLE dulvan.aliqicmsaprov
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS mesano date,
  ADD COLUMN IF NOT EXISTS aliq_icms numeric(4,2);
CREATE UNIQUE INDEX IF NOT EXISTS aliqicmsaprov_key_mesano ON dulvan.aliqicmsaprov (mesano, id_empresa);
--RUN--

--SEQ 0015
-- municipio (MUN)
CREATE TABLE IF NOT EXISTS dulvan.municipio (
  id_municipio serial NOT NULL,
  codigo_ibge integer,
  codigo_estadual integer,
  nome char(30),
  estado char(2),
  id_regiao integer,
  cst_frete_m3 numeric(11,2),
  populacao integer,
  codigo_federal integer,
  CONSTRAINT municipio_keyid PRIMARY KEY (id_municipio)
);
ALTER TABLE dulvan.municipio
  ADD COLUMN IF NOT EXISTS codigo_ibge integer,
  ADD COLUMN IF NOT EXISTS codigo_estadual integer,
  ADD COLUMN IF NOT EXISTS nome char(30),
  ADD COLUMN IF NOT EXISTS estado char(2),
  ADD COLUMN IF NOT EXISTS id_regiao integer,
  ADD COLUMN IF NOT EXISTS cst_frete_m3 numeric(11,2),
  ADD COLUMN IF NOT EXISTS populacao integer,
  ADD COLUMN IF NOT EXISTS codigo_federal integer;
CREATE UNIQUE INDEX IF NOT EXISTS municipio_keycod_rais ON dulvan.municipio (codigo_ibge);
CREATE UNIQUE INDEX IF NOT EXISTS municipio_keycodigo ON dulvan.municipio (codigo_estadual);
CREATE INDEX IF NOT EXISTS municipio_keynome ON dulvan.municipio (nome, id_municipio);
CREATE INDEX IF NOT EXISTS municipio_keyid_regiao ON dulvan.municipio (id_regiao, id_municipio);
--RUN--

--SEQ 0016
-- ccusto (CCUSTO)
CREATE TABLE IF NOT EXISTS dulvan.ccusto (
  id_ccusto serial,
  id_empresa integer,
  codigo integer,
  mascara char(18),
  descricao char(40),
  tipo char(1),
  classificacao char(2),
  nivel smallint,
  cod_nivel_ant integer,
  tipo_custo char(1),
  ativo smallint
);
ALTER TABLE dulvan.ccusto
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS mascara char(18),
  ADD COLUMN IF NOT EXISTS descricao char(40),
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS classificacao char(2),
  ADD COLUMN IF NOT EXISTS nivel smallint,
  ADD COLUMN IF NOT EXISTS cod_nivel_ant integer,
  ADD COLUMN IF NOT EXISTS tipo_custo char(1),
  ADD COLUMN IF NOT EXISTS ativo smallint;
CREATE UNIQUE INDEX IF NOT EXISTS ccusto_pk_ccusto ON dulvan.ccusto (id_ccusto);
CREATE INDEX IF NOT EXISTS ccusto_keydescricao ON dulvan.ccusto (descricao, codigo, id_ccusto);
CREATE UNIQUE INDEX IF NOT EXISTS ccusto_keycodigo ON dulvan.ccusto (codigo, id_empresa);
CREATE UNIQUE INDEX IF NOT EXISTS ccusto_keymascara ON dulvan.ccusto (mascara, id_empresa);
--RUN--

--SEQ 0017
-- empresa (EMP)
CREATE TABLE IF NOT EXISTS dulvan.empresa (
  id_empresa integer NOT NULL,
  nome char(30),
  razao_social char(60),
  endereco char(60),
  numero integer,
  bairro char(30),
  id_municipio integer,
  estado char(2),
  cnpj char(18),
  inscr_estadual char(15),
  inscr_municipal char(15),
  fax char(20),
  email char(60),
  nome_contato char(60),
  dt_bloq_estoque date,
  taxa_juros numeric(7,2),
  fc_juros char(1),
  serie_nf char(2),
  numero_nf integer,
  arq_mod_nf varchar(199),
  serie_gta char(2),
  id_portador_padrao integer,
  integrado_calbet char(1),
  cep integer,
  tp_amb_nfe smallint,
  certificado_digital varchar(199),
  serie_nfe integer,
  numero_nfe integer,
  telefone numeric(11,0),
  complemento char(40),
  cod_pais_ibge integer,
  nome_pais char(40),
  cnae_fiscal integer,
  moddocfiscal char(2),
  tipo_certificado char(2),
  gs1_prefixo_empresa char(9),
  gs1_unidade_fabril smallint,
  gs1_sequencial_sscc integer,
  serie_nf2 char(3),
  numero_nf2 integer,
  id_matriz integer,
  cod_ccusto_estoque integer,
  contribuinte_ipi smallint,
  pasta_dados char(300),
  gera_sped_fiscal smallint,
  crt smallint,
  tp_imp_danfe smallint,
  reajusta_custo_reposicao_ent smallint,
  perc_variacao numeric(11,2),
  atividade_mum integer,
  cmc integer,
  bloq_estoque_neg smallint,
  indic_presencial char(1),
  regi_esp_trib smallint,
  aep_ativa smallint,
  id_tpcobr_padrao integer,
  CONSTRAINT empresa_pk_empresas PRIMARY KEY (id_empresa)
);
ALTER TABLE dulvan.empresa
  ADD COLUMN IF NOT EXISTS nome char(30),
  ADD COLUMN IF NOT EXISTS razao_social char(60),
  ADD COLUMN IF NOT EXISTS endereco char(60),
  ADD COLUMN IF NOT EXISTS numero integer,
  ADD COLUMN IF NOT EXISTS bairro char(30),
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS estado char(2),
  ADD COLUMN IF NOT EXISTS cnpj char(18),
  ADD COLUMN IF NOT EXISTS inscr_estadual char(15),
  ADD COLUMN IF NOT EXISTS inscr_municipal char(15),
  ADD COLUMN IF NOT EXISTS fax char(20),
  ADD COLUMN IF NOT EXISTS email char(60),
  ADD COLUMN IF NOT EXISTS nome_contato char(60),
  ADD COLUMN IF NOT EXISTS dt_bloq_estoque date,
  ADD COLUMN IF NOT EXISTS taxa_juros numeric(7,2),
  ADD COLUMN IF NOT EXISTS fc_juros char(1),
  ADD COLUMN IF NOT EXISTS serie_nf char(2),
  ADD COLUMN IF NOT EXISTS numero_nf integer,
  ADD COLUMN IF NOT EXISTS arq_mod_nf varchar(199),
  ADD COLUMN IF NOT EXISTS serie_gta char(2),
  ADD COLUMN IF NOT EXISTS id_portador_padrao integer,
  ADD COLUMN IF NOT EXISTS integrado_calbet char(1),
  ADD COLUMN IF NOT EXISTS cep integer,
  ADD COLUMN IF NOT EXISTS tp_amb_nfe smallint,
  ADD COLUMN IF NOT EXISTS certificado_digital varchar(199),
  ADD COLUMN IF NOT EXISTS serie_nfe integer,
  ADD COLUMN IF NOT EXISTS numero_nfe integer,
  ADD COLUMN IF NOT EXISTS telefone numeric(11,0),
  ADD COLUMN IF NOT EXISTS complemento char(40),
  ADD COLUMN IF NOT EXISTS cod_pais_ibge integer,
  ADD COLUMN IF NOT EXISTS nome_pais char(40),
  ADD COLUMN IF NOT EXISTS cnae_fiscal integer,
  ADD COLUMN IF NOT EXISTS moddocfiscal char(2),
  ADD COLUMN IF NOT EXISTS tipo_certificado char(2),
  ADD COLUMN IF NOT EXISTS gs1_prefixo_empresa char(9),
  ADD COLUMN IF NOT EXISTS gs1_unidade_fabril smallint,
  ADD COLUMN IF NOT EXISTS gs1_sequencial_sscc integer,
  ADD COLUMN IF NOT EXISTS serie_nf2 char(3),
  ADD COLUMN IF NOT EXISTS numero_nf2 integer,
  ADD COLUMN IF NOT EXISTS id_matriz integer,
  ADD COLUMN IF NOT EXISTS cod_ccusto_estoque integer,
  ADD COLUMN IF NOT EXISTS contribuinte_ipi smallint,
  ADD COLUMN IF NOT EXISTS pasta_dados char(300),
  ADD COLUMN IF NOT EXISTS gera_sped_fiscal smallint,
  ADD COLUMN IF NOT EXISTS crt smallint,
  ADD COLUMN IF NOT EXISTS tp_imp_danfe smallint,
  ADD COLUMN IF NOT EXISTS reajusta_custo_reposicao_ent smallint,
  ADD COLUMN IF NOT EXISTS perc_variacao numeric(11,2),
  ADD COLUMN IF NOT EXISTS atividade_mum integer,
  ADD COLUMN IF NOT EXISTS cmc integer,
  ADD COLUMN IF NOT EXISTS bloq_estoque_neg smallint,
  ADD COLUMN IF NOT EXISTS indic_presencial char(1),
  ADD COLUMN IF NOT EXISTS regi_esp_trib smallint,
  ADD COLUMN IF NOT EXISTS aep_ativa smallint,
  ADD COLUMN IF NOT EXISTS id_tpcobr_padrao integer;
CREATE INDEX IF NOT EXISTS empresa_keynome ON dulvan.empresa (razao_social, id_empresa);
--RUN--

--SEQ 0018
-- sisprod (SISPROD)
CREATE TABLE IF NOT EXISTS dulvan.produto (
  id_produto serial NOT NULL,
  id_empresa integer,
  codigo char(14),
  descricao char(75),
  referencia char(35),
  cod_barra char(14),
  cod_anterior char(14),
  unidade char(6),
  tipo char(2),
  cod_ncm integer,
  ex_ipi char(3),
  cod_genero char(2),
  cod_class_servico char(5),
  aliq_icms numeric(7,2),
  id_ctbconta integer,
  utilizacao char(255),
  cod_grupo integer,
  cod_subgrupo integer,
  cod_st integer,
  data_cadastro date,
  ativo smallint,
  vl_preco1 numeric(13,3),
  bc_icmsst_cobrant numeric(13,2),
  vl_icmsst_cobrant numeric(13,2),
  data_icmsst_cobrant date,
  docto_icmsst_cobrant integer,
  idxfti char(20),
  aliq_ipi numeric(7,2),
  red_bc_icms numeric(7,2),
  bc_icms_st numeric(15,2),
  cod_classificacao integer,
  id_ctbconta_ept integer,
  id_ctbconta_dtp integer,
  id_ctbconta_desp integer,
  vol_m3 numeric(11,5),
  id_prodvinc integer,
  cod_marca integer,
  descr_det char(150),
  data_reajuste date,
  lista_pauta smallint,
  preco_promocional smallint,
  vl_preco2 numeric(13,3),
  vl_preco3 numeric(13,3),
  peso_liquido numeric(13,3),
  peso_bruto numeric(13,3),
  qtd_volume numeric(13,3),
  cod_estlocal integer,
  dt_atual date,
  taxa_comissao numeric(7,2),
  id_erp integer,
  carac1 char(30),
  carac2 char(30),
  carac3 char(30),
  carac4 char(30),
  carac5 char(30),
  cod_acess1 integer,
  cod_acess2 integer,
  cod_acess3 integer,
  classe_abc char(1),
  subcategoria integer,
  cod_secao integer,
  taxa_margem1 numeric(7,2),
  dt1_promocao date,
  dt2_promocao date,
  pr_sugerido numeric(13,2),
  vendido_peso smallint,
  exportar_balanca smallint,
  validade_dias integer,
  usuario_atual char(20),
  estoque_minimo numeric(15,3),
  data date,
  hora time,
  qtd_und_compra numeric(13,2),
  custo_rep numeric(13,4),
  origem smallint,
  cod_base_cred_pis_cofins char(2),
  produto_grade smallint,
  id_gradev integer,
  id_gradeh integer,
  id_produto_grade integer,
  id_gradedetv integer,
  id_gradedeth integer,
  controlar_estoque smallint,
  cod_estrutura char(14),
  cst_pis char(2),
  aliq_pis numeric(7,2),
  aliq_vl_pis numeric(15,4),
  cst_cofins char(2),
  aliq_cofins numeric(7,2),
  aliq_vl_cofins numeric(15,4),
  largura integer,
  altura integer,
  id_acabamento integer,
  id_vidro integer,
  id_vista integer,
  l1 integer,
  l2 integer,
  l3 integer,
  l4 integer,
  h1 integer,
  h2 integer,
  h3 integer,
  h4 integer,
  comprimento numeric(13,2),
  peso_metro numeric(13,3),
  nat_receita char(3),
  cfop_ecf integer,
  certsanit_obs integer,
  prod_lei12546 smallint,
  cod_ativ_lei12546 char(8),
  obs_preco char(200),
  enviar_web smallint,
  liga char(10),
  tempera char(10),
  dimensoes char(40),
  site_produto varchar(99),
  anotacao_produto varchar(999),
  cod_contrib char(2),
  nao_custo_entrada smallint,
  familia char(30),
  id_erp_estoque integer,
  tx_perda_proc numeric(7,2),
  vl_parc_imp numeric(15,2),
  num_fci char(36),
  tx_cont_imp numeric(7,2),
  vl_imp numeric(15,2),
  permite_acessorios char(1),
  lote_min numeric(15,3),
  lote_mul numeric(15,3),
  cod_uen integer,
  descr_nf char(120),
  aplicacao smallint,
  ind_est numeric(13,3),
  cod_original char(14),
  qtd_embalagem numeric(15,4),
  grupo_st char(30),
  cest integer,
  cod_prod_anp integer,
  CONSTRAINT produto_pk_produto PRIMARY KEY (id_produto)
);
ALTER TABLE dulvan.produto
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo char(14),
  ADD COLUMN IF NOT EXISTS descricao char(75),
  ADD COLUMN IF NOT EXISTS referencia char(35),
  ADD COLUMN IF NOT EXISTS cod_barra char(14),
  ADD COLUMN IF NOT EXISTS cod_anterior char(14),
  ADD COLUMN IF NOT EXISTS unidade char(6),
  ADD COLUMN IF NOT EXISTS tipo char(2),
  ADD COLUMN IF NOT EXISTS cod_ncm integer,
  ADD COLUMN IF NOT EXISTS ex_ipi char(3),
  ADD COLUMN IF NOT EXISTS cod_genero char(2),
  ADD COLUMN IF NOT EXISTS cod_class_servico char(5),
  ADD COLUMN IF NOT EXISTS aliq_icms numeric(7,2),
  ADD COLUMN IF NOT EXISTS id_ctbconta integer,
  ADD COLUMN IF NOT EXISTS utilizacao char(255),
  ADD COLUMN IF NOT EXISTS cod_grupo integer,
  ADD COLUMN IF NOT EXISTS cod_subgrupo integer,
  ADD COLUMN IF NOT EXISTS cod_st integer,
  ADD COLUMN IF NOT EXISTS data_cadastro date,
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS vl_preco1 numeric(13,3),
  ADD COLUMN IF NOT EXISTS bc_icmsst_cobrant numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_icmsst_cobrant numeric(13,2),
  ADD COLUMN IF NOT EXISTS data_icmsst_cobrant date,
  ADD COLUMN IF NOT EXISTS docto_icmsst_cobrant integer,
  ADD COLUMN IF NOT EXISTS idxfti char(20),
  ADD COLUMN IF NOT EXISTS aliq_ipi numeric(7,2),
  ADD COLUMN IF NOT EXISTS red_bc_icms numeric(7,2),
  ADD COLUMN IF NOT EXISTS bc_icms_st numeric(15,2),
  ADD COLUMN IF NOT EXISTS cod_classificacao integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta_ept integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta_dtp integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta_desp integer,
  ADD COLUMN IF NOT EXISTS vol_m3 numeric(11,5),
  ADD COLUMN IF NOT EXISTS id_prodvinc integer,
  ADD COLUMN IF NOT EXISTS cod_marca integer,
  ADD COLUMN IF NOT EXISTS descr_det char(150),
  ADD COLUMN IF NOT EXISTS data_reajuste date,
  ADD COLUMN IF NOT EXISTS lista_pauta smallint,
  ADD COLUMN IF NOT EXISTS preco_promocional smallint,
  ADD COLUMN IF NOT EXISTS vl_preco2 numeric(13,3),
  ADD COLUMN IF NOT EXISTS vl_preco3 numeric(13,3),
  ADD COLUMN IF NOT EXISTS peso_liquido numeric(13,3),
  ADD COLUMN IF NOT EXISTS peso_bruto numeric(13,3),
  ADD COLUMN IF NOT EXISTS qtd_volume numeric(13,3),
  ADD COLUMN IF NOT EXISTS cod_estlocal integer,
  ADD COLUMN IF NOT EXISTS dt_atual date,
  ADD COLUMN IF NOT EXISTS taxa_comissao numeric(7,2),
  ADD COLUMN IF NOT EXISTS id_erp integer,
  ADD COLUMN IF NOT EXISTS carac1 char(30),
  ADD COLUMN IF NOT EXISTS carac2 char(30),
  ADD COLUMN IF NOT EXISTS carac3 char(30),
  ADD COLUMN IF NOT EXISTS carac4 char(30),
  ADD COLUMN IF NOT EXISTS carac5 char(30),
  ADD COLUMN IF NOT EXISTS cod_acess1 integer,
  ADD COLUMN IF NOT EXISTS cod_acess2 integer,
  ADD COLUMN IF NOT EXISTS cod_acess3 integer,
  ADD COLUMN IF NOT EXISTS classe_abc char(1),
  ADD COLUMN IF NOT EXISTS subcategoria integer,
  ADD COLUMN IF NOT EXISTS cod_secao integer,
  ADD COLUMN IF NOT EXISTS taxa_margem1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS dt1_promocao date,
  ADD COLUMN IF NOT EXISTS dt2_promocao date,
  ADD COLUMN IF NOT EXISTS pr_sugerido numeric(13,2),
  ADD COLUMN IF NOT EXISTS vendido_peso smallint,
  ADD COLUMN IF NOT EXISTS exportar_balanca smallint,
  ADD COLUMN IF NOT EXISTS validade_dias integer,
  ADD COLUMN IF NOT EXISTS usuario_atual char(20),
  ADD COLUMN IF NOT EXISTS estoque_minimo numeric(15,3),
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS hora time,
  ADD COLUMN IF NOT EXISTS qtd_und_compra numeric(13,2),
  ADD COLUMN IF NOT EXISTS custo_rep numeric(13,4),
  ADD COLUMN IF NOT EXISTS origem smallint,
  ADD COLUMN IF NOT EXISTS cod_base_cred_pis_cofins char(2),
  ADD COLUMN IF NOT EXISTS produto_grade smallint,
  ADD COLUMN IF NOT EXISTS id_gradev integer,
  ADD COLUMN IF NOT EXISTS id_gradeh integer,
  ADD COLUMN IF NOT EXISTS id_produto_grade integer,
  ADD COLUMN IF NOT EXISTS id_gradedetv integer,
  ADD COLUMN IF NOT EXISTS id_gradedeth integer,
  ADD COLUMN IF NOT EXISTS controlar_estoque smallint,
  ADD COLUMN IF NOT EXISTS cod_estrutura char(14),
  ADD COLUMN IF NOT EXISTS cst_pis char(2),
  ADD COLUMN IF NOT EXISTS aliq_pis numeric(7,2),
  ADD COLUMN IF NOT EXISTS aliq_vl_pis numeric(15,4),
  ADD COLUMN IF NOT EXISTS cst_cofins char(2),
  ADD COLUMN IF NOT EXISTS aliq_cofins numeric(7,2),
  ADD COLUMN IF NOT EXISTS aliq_vl_cofins numeric(15,4),
  ADD COLUMN IF NOT EXISTS largura integer,
  ADD COLUMN IF NOT EXISTS altura integer,
  ADD COLUMN IF NOT EXISTS id_acabamento integer,
  ADD COLUMN IF NOT EXISTS id_vidro integer,
  ADD COLUMN IF NOT EXISTS id_vista integer,
  ADD COLUMN IF NOT EXISTS l1 integer,
  ADD COLUMN IF NOT EXISTS l2 integer,
  ADD COLUMN IF NOT EXISTS l3 integer,
  ADD COLUMN IF NOT EXISTS l4 integer,
  ADD COLUMN IF NOT EXISTS h1 integer,
  ADD COLUMN IF NOT EXISTS h2 integer,
  ADD COLUMN IF NOT EXISTS h3 integer,
  ADD COLUMN IF NOT EXISTS h4 integer,
  ADD COLUMN IF NOT EXISTS comprimento numeric(13,2),
  ADD COLUMN IF NOT EXISTS peso_metro numeric(13,3),
  ADD COLUMN IF NOT EXISTS nat_receita char(3),
  ADD COLUMN IF NOT EXISTS cfop_ecf integer,
  ADD COLUMN IF NOT EXISTS certsanit_obs integer,
  ADD COLUMN IF NOT EXISTS prod_lei12546 smallint,
  ADD COLUMN IF NOT EXISTS cod_ativ_lei12546 char(8),
  ADD COLUMN IF NOT EXISTS obs_preco char(200),
  ADD COLUMN IF NOT EXISTS enviar_web smallint,
  ADD COLUMN IF NOT EXISTS liga char(10),
  ADD COLUMN IF NOT EXISTS tempera char(10),
  ADD COLUMN IF NOT EXISTS dimensoes char(40),
  ADD COLUMN IF NOT EXISTS site_produto varchar(99),
  ADD COLUMN IF NOT EXISTS anotacao_produto varchar(999),
  ADD COLUMN IF NOT EXISTS cod_contrib char(2),
  ADD COLUMN IF NOT EXISTS nao_custo_entrada smallint,
  ADD COLUMN IF NOT EXISTS familia char(30),
  ADD COLUMN IF NOT EXISTS id_erp_estoque integer,
  ADD COLUMN IF NOT EXISTS tx_perda_proc numeric(7,2),
  ADD COLUMN IF NOT EXISTS vl_parc_imp numeric(15,2),
  ADD COLUMN IF NOT EXISTS num_fci char(36),
  ADD COLUMN IF NOT EXISTS tx_cont_imp numeric(7,2),
  ADD COLUMN IF NOT EXISTS vl_imp numeric(15,2),
  ADD COLUMN IF NOT EXISTS permite_acessorios char(1),
  ADD COLUMN IF NOT EXISTS lote_min numeric(15,3),
  ADD COLUMN IF NOT EXISTS lote_mul numeric(15,3),
  ADD COLUMN IF NOT EXISTS cod_uen integer,
  ADD COLUMN IF NOT EXISTS descr_nf char(120),
  ADD COLUMN IF NOT EXISTS aplicacao smallint,
  ADD COLUMN IF NOT EXISTS ind_est numeric(13,3),
  ADD COLUMN IF NOT EXISTS cod_original char(14),
  ADD COLUMN IF NOT EXISTS qtd_embalagem numeric(15,4),
  ADD COLUMN IF NOT EXISTS grupo_st char(30),
  ADD COLUMN IF NOT EXISTS cest integer,
  ADD COLUMN IF NOT EXISTS cod_prod_anp integer;
CREATE UNIQUE INDEX IF NOT EXISTS produto_keycodigo ON dulvan.produto (codigo, id_empresa);
CREATE INDEX IF NOT EXISTS produto_keydescricao ON dulvan.produto (descr_det, id_produto);
CREATE UNIQUE INDEX IF NOT EXISTS produto_keyid_erp ON dulvan.produto (id_erp, id_empresa);
--RUN--

--SEQ 0019
-- cfop (CFOP)
CREATE TABLE IF NOT EXISTS dulvan.cfop (
  id_cfop integer NOT NULL,
  codigo integer,
  tipo smallint,
  descr char(180),
  descr_resumida char(40),
  obs varchar(999),
  item smallint,
  ggrupo smallint,
  grupo smallint,
  aliqir double precision,
  somafatur smallint,
  aliqicms double precision,
  vlcontabil smallint,
  ativperm smallint,
  st_old integer,
  st_pet_ene smallint,
  listar_dipj_ipi smallint,
  CONSTRAINT cfop_keyid PRIMARY KEY (id_cfop)
);
ALTER TABLE dulvan.cfop
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS tipo smallint,
  ADD COLUMN IF NOT EXISTS descr char(180),
  ADD COLUMN IF NOT EXISTS descr_resumida char(40),
  ADD COLUMN IF NOT EXISTS obs varchar(999),
  ADD COLUMN IF NOT EXISTS item smallint,
  ADD COLUMN IF NOT EXISTS ggrupo smallint,
  ADD COLUMN IF NOT EXISTS grupo smallint,
  ADD COLUMN IF NOT EXISTS aliqir double precision,
  ADD COLUMN IF NOT EXISTS somafatur smallint,
  ADD COLUMN IF NOT EXISTS aliqicms double precision,
  ADD COLUMN IF NOT EXISTS vlcontabil smallint,
  ADD COLUMN IF NOT EXISTS ativperm smallint,
  ADD COLUMN IF NOT EXISTS st_old integer,
  ADD COLUMN IF NOT EXISTS st_pet_ene smallint,
  ADD COLUMN IF NOT EXISTS listar_dipj_ipi smallint;
CREATE INDEX IF NOT EXISTS cfop_keydescr ON dulvan.cfop (descr, id_cfop);
CREATE INDEX IF NOT EXISTS cfop_keyggrupo ON dulvan.cfop (ggrupo, id_cfop);
CREATE INDEX IF NOT EXISTS cfop_keygrupo ON dulvan.cfop (ggrupo, grupo, id_cfop);
CREATE INDEX IF NOT EXISTS cfop_keysubgr ON dulvan.cfop (ggrupo, grupo, codigo, id_cfop);
CREATE INDEX IF NOT EXISTS cfop_keyitem ON dulvan.cfop (ggrupo, grupo, codigo, item, id_cfop);
--RUN--

--SEQ 0020
-- pautadet (PAUTADET)
CREATE TABLE IF NOT EXISTS dulvan.pauxpro (
  id_pauxpro serial,
  id_pauta integer,
  id_prod integer,
  preco1 numeric(13,4),
  preco2 numeric(13,4),
  preco3 numeric(13,4),
  cst_rep numeric(13,4),
  margem1 numeric(11,4),
  margem2 numeric(11,4),
  id_acabamento integer,
  id_vidro integer,
  largura numeric(9,2),
  altura numeric(9,2),
  id_varprod integer,
  valor1 numeric(13,2),
  valor_pauta_icms_st numeric(13,2),
  taxa_margem1 numeric(9,5),
  taxa_margem2 numeric(9,5),
  taxa_margem3 numeric(9,5),
  markup_despfixas1 numeric(7,2),
  markup_impostos1 numeric(7,2),
  markup_comissao1 numeric(7,2),
  markup_lucro1 numeric(7,2),
  markup_desconto1 numeric(7,2),
  markup_financ1 numeric(7,2),
  markup_frete1 numeric(7,2),
  preco_pratic_sug smallint,
  dt_atual date,
  bc_comissao char(20)
);
ALTER TABLE dulvan.pauxpro
  ADD COLUMN IF NOT EXISTS id_pauta integer,
  ADD COLUMN IF NOT EXISTS id_prod integer,
  ADD COLUMN IF NOT EXISTS preco1 numeric(13,4),
  ADD COLUMN IF NOT EXISTS preco2 numeric(13,4),
  ADD COLUMN IF NOT EXISTS preco3 numeric(13,4),
  ADD COLUMN IF NOT EXISTS cst_rep numeric(13,4),
  ADD COLUMN IF NOT EXISTS margem1 numeric(11,4),
  ADD COLUMN IF NOT EXISTS margem2 numeric(11,4),
  ADD COLUMN IF NOT EXISTS id_acabamento integer,
  ADD COLUMN IF NOT EXISTS id_vidro integer,
  ADD COLUMN IF NOT EXISTS largura numeric(9,2),
  ADD COLUMN IF NOT EXISTS altura numeric(9,2),
  ADD COLUMN IF NOT EXISTS id_varprod integer,
  ADD COLUMN IF NOT EXISTS valor1 numeric(13,2),
  ADD COLUMN IF NOT EXISTS valor_pauta_icms_st numeric(13,2),
  ADD COLUMN IF NOT EXISTS taxa_margem1 numeric(9,5),
  ADD COLUMN IF NOT EXISTS taxa_margem2 numeric(9,5),
  ADD COLUMN IF NOT EXISTS taxa_margem3 numeric(9,5),
  ADD COLUMN IF NOT EXISTS markup_despfixas1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS markup_impostos1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS markup_comissao1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS markup_lucro1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS markup_desconto1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS markup_financ1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS markup_frete1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS preco_pratic_sug smallint,
  ADD COLUMN IF NOT EXISTS dt_atual date,
  ADD COLUMN IF NOT EXISTS bc_comissao char(20);
CREATE UNIQUE INDEX IF NOT EXISTS pauxpro_keyid_pauta ON dulvan.pauxpro (id_pauta, id_prod, id_varprod);
CREATE UNIQUE INDEX IF NOT EXISTS pauxpro_keyid_produto ON dulvan.pauxpro (id_prod, id_varprod, id_pauta);
CREATE INDEX IF NOT EXISTS pauxpro_keyid_varprod ON dulvan.pauxpro (id_varprod, id_pauta, id_prod);
--RUN--

--SEQ 0021
-- pauta (PAUTA)
CREATE TABLE IF NOT EXISTS dulvan.pauta (
  id_pauta serial NOT NULL,
  id_empresa integer,
  codigo integer,
  num_pauta char(20),
  dt_cadast date,
  descricao char(50),
  obs char(60),
  ativo smallint,
  perc_acresc1 numeric(11,2),
  perc_acresc2 numeric(11,2),
  perc_acresc3 numeric(11,2),
  perc_acresc4 numeric(11,2),
  perc_comiss1 numeric(11,2),
  perc_comiss2 numeric(11,2),
  perc_comiss3 numeric(11,2),
  perc_comiss4 numeric(11,2),
  bloquear_preco smallint,
  dt_ini date,
  dt_fim date,
  taxa_perda_perfil numeric(5,2),
  taxa_comissao numeric(5,2),
  taxa_margem numeric(7,4),
  taxa_icms numeric(7,4),
  taxa_frete numeric(7,4),
  prazo_medio integer,
  referencia char(20),
  dt_atual date,
  bc_comissao char(20),
  id_tabdesp integer,
  bloq_descontos smallint,
  vl_pedido1 numeric(15,2),
  vl_pedido2 numeric(15,2),
  vl_pedido3 numeric(15,2),
  vl_pedido4 numeric(15,2),
  vl_pedido5 numeric(15,2),
  tx_desconto1 numeric(7,2),
  tx_desconto2 numeric(7,2),
  tx_desconto3 numeric(7,2),
  tx_desconto4 numeric(7,2),
  tx_desconto5 numeric(7,2),
  CONSTRAINT pauta_keyid PRIMARY KEY (id_pauta)
);
ALTER TABLE dulvan.pauta
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS num_pauta char(20),
  ADD COLUMN IF NOT EXISTS dt_cadast date,
  ADD COLUMN IF NOT EXISTS descricao char(50),
  ADD COLUMN IF NOT EXISTS obs char(60),
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS perc_acresc1 numeric(11,2),
  ADD COLUMN IF NOT EXISTS perc_acresc2 numeric(11,2),
  ADD COLUMN IF NOT EXISTS perc_acresc3 numeric(11,2),
  ADD COLUMN IF NOT EXISTS perc_acresc4 numeric(11,2),
  ADD COLUMN IF NOT EXISTS perc_comiss1 numeric(11,2),
  ADD COLUMN IF NOT EXISTS perc_comiss2 numeric(11,2),
  ADD COLUMN IF NOT EXISTS perc_comiss3 numeric(11,2),
  ADD COLUMN IF NOT EXISTS perc_comiss4 numeric(11,2),
  ADD COLUMN IF NOT EXISTS bloquear_preco smallint,
  ADD COLUMN IF NOT EXISTS dt_ini date,
  ADD COLUMN IF NOT EXISTS dt_fim date,
  ADD COLUMN IF NOT EXISTS taxa_perda_perfil numeric(5,2),
  ADD COLUMN IF NOT EXISTS taxa_comissao numeric(5,2),
  ADD COLUMN IF NOT EXISTS taxa_margem numeric(7,4),
  ADD COLUMN IF NOT EXISTS taxa_icms numeric(7,4),
  ADD COLUMN IF NOT EXISTS taxa_frete numeric(7,4),
  ADD COLUMN IF NOT EXISTS prazo_medio integer,
  ADD COLUMN IF NOT EXISTS referencia char(20),
  ADD COLUMN IF NOT EXISTS dt_atual date,
  ADD COLUMN IF NOT EXISTS bc_comissao char(20),
  ADD COLUMN IF NOT EXISTS id_tabdesp integer,
  ADD COLUMN IF NOT EXISTS bloq_descontos smallint,
  ADD COLUMN IF NOT EXISTS vl_pedido1 numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_pedido2 numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_pedido3 numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_pedido4 numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_pedido5 numeric(15,2),
  ADD COLUMN IF NOT EXISTS tx_desconto1 numeric(7,2),
  ADD COLUMN IF NOT EXISTS tx_desconto2 numeric(7,2),
  ADD COLUMN IF NOT EXISTS tx_desconto3 numeric(7,2),
  ADD COLUMN IF NOT EXISTS tx_desconto4 numeric(7,2),
  ADD COLUMN IF NOT EXISTS tx_desconto5 numeric(7,2);
CREATE INDEX IF NOT EXISTS pauta_keyreferencia ON dulvan.pauta (referencia, id_pauta);
CREATE UNIQUE INDEX IF NOT EXISTS pauta_keycodigo ON dulvan.pauta (codigo);
CREATE UNIQUE INDEX IF NOT EXISTS pauta_keynumero ON dulvan.pauta (num_pauta);
CREATE INDEX IF NOT EXISTS pauta_keydescricao ON dulvan.pauta (descricao, id_pauta);
--RUN--

--SEQ 0022
-- corxpro (CORXPRO)
CREATE TABLE IF NOT EXISTS dulvan.corxpro (
  id_corxpro serial NOT NULL,
  id_empresa integer,
  id_correntista integer,
  id_produto integer,
  id_subgrupo integer,
  id_erp_forne integer,
  data date,
  cod_prod_forne char(15),
  ref_prod_forne char(15),
  descr_prod_forne char(60),
  und_prod_forne char(6),
  cod_barras_forne char(14),
  unidade_entrada char(6),
  fator numeric(15,6),
  preco_compra numeric(13,4),
  preco_venda numeric(13,4),
  vl_comissao numeric(13,4),
  obs char(80),
  dt_atual date,
  CONSTRAINT corxpro_keyid PRIMARY KEY (id_corxpro)
);
ALTER TABLE dulvan.corxpro
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS id_correntista integer,
  ADD COLUMN IF NOT EXISTS id_produto integer,
  ADD COLUMN IF NOT EXISTS id_subgrupo integer,
  ADD COLUMN IF NOT EXISTS id_erp_forne integer,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS cod_prod_forne char(15),
  ADD COLUMN IF NOT EXISTS ref_prod_forne char(15),
  ADD COLUMN IF NOT EXISTS descr_prod_forne char(60),
  ADD COLUMN IF NOT EXISTS und_prod_forne char(6),
  ADD COLUMN IF NOT EXISTS cod_barras_forne char(14),
  ADD COLUMN IF NOT EXISTS unidade_entrada char(6),
  ADD COLUMN IF NOT EXISTS fator numeric(15,6),
  ADD COLUMN IF NOT EXISTS preco_compra numeric(13,4),
  ADD COLUMN IF NOT EXISTS preco_venda numeric(13,4),
  ADD COLUMN IF NOT EXISTS vl_comissao numeric(13,4),
  ADD COLUMN IF NOT EXISTS obs char(80),
  ADD COLUMN IF NOT EXISTS dt_atual date;
CREATE INDEX IF NOT EXISTS corxpro_keyid_produto ON dulvan.corxpro (id_produto, data, id_corxpro);
CREATE INDEX IF NOT EXISTS corxpro_keyid_corrent ON dulvan.corxpro (id_correntista, data, id_produto, id_corxpro);
CREATE INDEX IF NOT EXISTS corxpro_keycod_prod_forne ON dulvan.corxpro (cod_prod_forne, id_erp_forne, id_corxpro);
CREATE UNIQUE INDEX IF NOT EXISTS corxpro_keydescr_prod_forne ON dulvan.corxpro (descr_prod_forne, id_corxpro);
CREATE UNIQUE INDEX IF NOT EXISTS corxpro_keyforprodund ON dulvan.corxpro (id_empresa, id_erp_forne, cod_prod_forne, und_prod_forne);
CREATE UNIQUE INDEX IF NOT EXISTS corxpro_keycod_prod_forne2 ON dulvan.corxpro (cod_prod_forne, id_corxpro);
--RUN--

--SEQ 0023
-- socios (SOC)
CREATE TABLE IF NOT EXISTS dulvan.socios (
  id_socio serial NOT NULL,
  id_cliente integer,
  nome char(40),
  cpf char(14),
  naciona char(20),
  ma_entrada date,
  vl_quotas numeric(13,2),
  funcao char(20),
  CONSTRAINT socios_pk_id_socio PRIMARY KEY (id_socio)
);
ALTER TABLE dulvan.socios
  ADD COLUMN IF NOT EXISTS id_cliente integer,
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS cpf char(14),
  ADD COLUMN IF NOT EXISTS naciona char(20),
  ADD COLUMN IF NOT EXISTS ma_entrada date,
  ADD COLUMN IF NOT EXISTS vl_quotas numeric(13,2),
  ADD COLUMN IF NOT EXISTS funcao char(20);
CREATE INDEX IF NOT EXISTS socios_keyid_cliente ON dulvan.socios (id_cliente, id_socio);
--RUN--

--SEQ 0024
-- sticms (STICMS)
CREATE TABLE IF NOT EXISTS dulvan.sticms (
  id_sticms serial NOT NULL,
  id_st integer,
  uf char(2),
  cst_icms char(2),
  modal_bc_icms char(1),
  perc_red_bc_icms numeric(11,4),
  perc_bc_icms numeric(11,4),
  aliq_icms numeric(5,2),
  modal_bc_icmsst char(1),
  aliq_icmsst numeric(5,2),
  perc_red_bc_icmsst numeric(5,2),
  perc_marg_vl_icmsst numeric(7,2),
  somar_icmsst_nf smallint,
  cod_mensagemnf1 integer,
  cod_mensagemnf2 integer,
  lancar_icms smallint,
  st_especifica char(20),
  csosn char(3),
  rec_icms_ant smallint,
  perc_credito_presumido numeric(11,4),
  dt_atual date,
  contribuinte_icms smallint,
  inc_desc_bc_icmsst smallint,
  perc_carga_trib numeric(7,2),
  perc_diferimento numeric(7,2),
  perc_fcp_uf_dest numeric(5,2),
  aliq_icms_uf_dest numeric(5,2),
  aliq_icms_inter numeric(5,2),
  red_bc_icms_partilha numeric(7,2),
  CONSTRAINT sticms_pk_icmsst PRIMARY KEY (id_sticms)
);
ALTER TABLE dulvan.sticms
  ADD COLUMN IF NOT EXISTS id_st integer,
  ADD COLUMN IF NOT EXISTS uf char(2),
  ADD COLUMN IF NOT EXISTS cst_icms char(2),
  ADD COLUMN IF NOT EXISTS modal_bc_icms char(1),
  ADD COLUMN IF NOT EXISTS perc_red_bc_icms numeric(11,4),
  ADD COLUMN IF NOT EXISTS perc_bc_icms numeric(11,4),
  ADD COLUMN IF NOT EXISTS aliq_icms numeric(5,2),
  ADD COLUMN IF NOT EXISTS modal_bc_icmsst char(1),
  ADD COLUMN IF NOT EXISTS aliq_icmsst numeric(5,2),
  ADD COLUMN IF NOT EXISTS perc_red_bc_icmsst numeric(5,2),
  ADD COLUMN IF NOT EXISTS perc_marg_vl_icmsst numeric(7,2),
  ADD COLUMN IF NOT EXISTS somar_icmsst_nf smallint,
  ADD COLUMN IF NOT EXISTS cod_mensagemnf1 integer,
  ADD COLUMN IF NOT EXISTS cod_mensagemnf2 integer,
  ADD COLUMN IF NOT EXISTS lancar_icms smallint,
  ADD COLUMN IF NOT EXISTS st_especifica char(20),
  ADD COLUMN IF NOT EXISTS csosn char(3),
  ADD COLUMN IF NOT EXISTS rec_icms_ant smallint,
  ADD COLUMN IF NOT EXISTS perc_credito_presumido numeric(11,4),
  ADD COLUMN IF NOT EXISTS dt_atual date,
  ADD COLUMN IF NOT EXISTS contribuinte_icms smallint,
  ADD COLUMN IF NOT EXISTS inc_desc_bc_icmsst smallint,
  ADD COLUMN IF NOT EXISTS perc_carga_trib numeric(7,2),
  ADD COLUMN IF NOT EXISTS perc_diferimento numeric(7,2),
  ADD COLUMN IF NOT EXISTS perc_fcp_uf_dest numeric(5,2),
  ADD COLUMN IF NOT EXISTS aliq_icms_uf_dest numeric(5,2),
  ADD COLUMN IF NOT EXISTS aliq_icms_inter numeric(5,2),
  ADD COLUMN IF NOT EXISTS red_bc_icms_partilha numeric(7,2);
CREATE UNIQUE INDEX IF NOT EXISTS sticms_keyst_especifica2 ON dulvan.sticms (id_st, uf, st_especifica, contribuinte_icms);
--RUN--

--SEQ 0025
-- vendedor (VEN)
CREATE TABLE IF NOT EXISTS dulvan.vendedor (
  id_vendedor serial NOT NULL,
  id_empresa integer,
  codigo integer,
  ativo smallint,
  tipo smallint,
  nome char(40),
  ender char(40),
  num_endereco char(20),
  bairro char(25),
  id_municipio integer,
  cep char(9),
  ie char(20),
  cnpj_cpf char(18),
  contato char(20),
  fone char(30),
  fax char(15),
  celular char(15),
  e_mail char(40),
  data date,
  id_tipo integer,
  login char(12),
  origem_com smallint,
  taxa_com numeric(11,2),
  taxa_com2 numeric(11,2),
  forma_pag char(1),
  dt_nascimento date,
  dados_adicionais varchar(999),
  exp_qub smallint,
  cod_supervisor integer,
  taxa_com_super numeric(7,2),
  forma_pag_super char(1),
  pontos_instalacao_qub smallint,
  banco char(40),
  agencia char(40),
  agencia_num char(5),
  conta_num char(20),
  desconto_max numeric(7,2),
  senha char(6),
  nome_supervisor char(50),
  com_ven numeric(13,2),
  com_rec numeric(13,2),
  obs varchar(1023),
  cod_grupo1 integer,
  cod_grupo2 integer,
  cod_grupo3 integer,
  cod_pauta1 integer,
  cod_pauta2 integer,
  cod_pauta3 integer,
  bc_comissao char(20),
  permitir_flex smallint,
  cod_pauta4 integer,
  cod_pauta5 integer,
  cod_pauta6 integer,
  desc_pauta_flex numeric(7,2),
  desc_rateio_com numeric(7,2),
  email_nfe char(200),
  qub_todos_clientes smallint,
  tx_irrf numeric(7,2),
  cod_uen_padrao integer,
  vl_ped_minimo numeric(15,2),
  permitir_analise_lucro smallint,
  CONSTRAINT vendedor_keyid PRIMARY KEY (id_vendedor)
);
ALTER TABLE dulvan.vendedor
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS tipo smallint,
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS ender char(40),
  ADD COLUMN IF NOT EXISTS num_endereco char(20),
  ADD COLUMN IF NOT EXISTS bairro char(25),
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS cep char(9),
  ADD COLUMN IF NOT EXISTS ie char(20),
  ADD COLUMN IF NOT EXISTS cnpj_cpf char(18),
  ADD COLUMN IF NOT EXISTS contato char(20),
  ADD COLUMN IF NOT EXISTS fone char(30),
  ADD COLUMN IF NOT EXISTS fax char(15),
  ADD COLUMN IF NOT EXISTS celular char(15),
  ADD COLUMN IF NOT EXISTS e_mail char(40),
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS id_tipo integer,
  ADD COLUMN IF NOT EXISTS login char(12),
  ADD COLUMN IF NOT EXISTS origem_com smallint,
  ADD COLUMN IF NOT EXISTS taxa_com numeric(11,2),
  ADD COLUMN IF NOT EXISTS taxa_com2 numeric(11,2),
  ADD COLUMN IF NOT EXISTS forma_pag char(1),
  ADD COLUMN IF NOT EXISTS dt_nascimento date,
  ADD COLUMN IF NOT EXISTS dados_adicionais varchar(999),
  ADD COLUMN IF NOT EXISTS exp_qub smallint,
  ADD COLUMN IF NOT EXISTS cod_supervisor integer,
  ADD COLUMN IF NOT EXISTS taxa_com_super numeric(7,2),
  ADD COLUMN IF NOT EXISTS forma_pag_super char(1),
  ADD COLUMN IF NOT EXISTS pontos_instalacao_qub smallint,
  ADD COLUMN IF NOT EXISTS banco char(40),
  ADD COLUMN IF NOT EXISTS agencia char(40),
  ADD COLUMN IF NOT EXISTS agencia_num char(5),
  ADD COLUMN IF NOT EXISTS conta_num char(20),
  ADD COLUMN IF NOT EXISTS desconto_max numeric(7,2),
  ADD COLUMN IF NOT EXISTS senha char(6),
  ADD COLUMN IF NOT EXISTS nome_supervisor char(50),
  ADD COLUMN IF NOT EXISTS com_ven numeric(13,2),
  ADD COLUMN IF NOT EXISTS com_rec numeric(13,2),
  ADD COLUMN IF NOT EXISTS obs varchar(1023),
  ADD COLUMN IF NOT EXISTS cod_grupo1 integer,
  ADD COLUMN IF NOT EXISTS cod_grupo2 integer,
  ADD COLUMN IF NOT EXISTS cod_grupo3 integer,
  ADD COLUMN IF NOT EXISTS cod_pauta1 integer,
  ADD COLUMN IF NOT EXISTS cod_pauta2 integer,
  ADD COLUMN IF NOT EXISTS cod_pauta3 integer,
  ADD COLUMN IF NOT EXISTS bc_comissao char(20),
  ADD COLUMN IF NOT EXISTS permitir_flex smallint,
  ADD COLUMN IF NOT EXISTS cod_pauta4 integer,
  ADD COLUMN IF NOT EXISTS cod_pauta5 integer,
  ADD COLUMN IF NOT EXISTS cod_pauta6 integer,
  ADD COLUMN IF NOT EXISTS desc_pauta_flex numeric(7,2),
  ADD COLUMN IF NOT EXISTS desc_rateio_com numeric(7,2),
  ADD COLUMN IF NOT EXISTS email_nfe char(200),
  ADD COLUMN IF NOT EXISTS qub_todos_clientes smallint,
  ADD COLUMN IF NOT EXISTS tx_irrf numeric(7,2),
  ADD COLUMN IF NOT EXISTS cod_uen_padrao integer,
  ADD COLUMN IF NOT EXISTS vl_ped_minimo numeric(15,2),
  ADD COLUMN IF NOT EXISTS permitir_analise_lucro smallint;
CREATE INDEX IF NOT EXISTS vendedor_keynome ON dulvan.vendedor (nome, id_vendedor);
CREATE UNIQUE INDEX IF NOT EXISTS vendedor_keycodigo ON dulvan.vendedor (codigo, id_empresa);
--RUN--

--SEQ 0026
-- marca (MAR)
CREATE TABLE IF NOT EXISTS dulvan.marca (
  id_marca serial NOT NULL,
  id_empresa integer,
  codigo integer,
  nome char(25),
  da date,
  ha time,
  ativo smallint,
  CONSTRAINT marca_keyid PRIMARY KEY (id_marca)
);
ALTER TABLE dulvan.marca
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS nome char(25),
  ADD COLUMN IF NOT EXISTS da date,
  ADD COLUMN IF NOT EXISTS ha time,
  ADD COLUMN IF NOT EXISTS ativo smallint;
CREATE UNIQUE INDEX IF NOT EXISTS marca_keycodigo ON dulvan.marca (codigo, id_empresa);
CREATE INDEX IF NOT EXISTS marca_keynome ON dulvan.marca (nome, id_marca);
--RUN--

--SEQ 0027
-- st (ST)
CREATE TABLE IF NOT EXISTS dulvan.st (
  id_st serial NOT NULL,
  id_empresa integer,
  codigo integer,
  descricao char(60),
  tp_operacao char(1),
  ativa smallint,
  cst_ipi char(2),
  classe_enq_ipi char(5),
  codigo_enq_ipi char(3),
  tp_calc_ipi char(1),
  aliq_ipi numeric(5,2),
  lancar_ipi smallint,
  calc_pis smallint,
  cst_pis char(2),
  tp_calc_pis char(1),
  aliq_pis numeric(5,2),
  tp_calc_pisst char(1),
  aliq_pisst numeric(5,2),
  calc_cofins smallint,
  cst_cofins char(2),
  tp_calc_cofins char(1),
  aliq_cofins numeric(5,2),
  tp_calc_cofinsst char(1),
  aliq_cofinsst numeric(5,2),
  taxa_bc_issqn numeric(7,2),
  aliq_issqn numeric(5,2),
  base_csll numeric(5,2),
  aliq_csll numeric(5,2),
  base_irpj numeric(5,2),
  aliq_irpj numeric(5,2),
  ecf_cod_st char(4),
  ecf_st char(1),
  ecf_aliquota numeric(5,2),
  desc_icms_bc_pis_cofins smallint,
  tp_calc_issqn char(1),
  agrupamento char(30),
  reg_tributacao smallint,
  nat_rec_pis_cofins char(4),
  uf_emitente char(2),
  indic_exigi_issqn char(2),
  indic_incent_issqn smallint,
  desc_ipi_bc smallint,
  CONSTRAINT st_keyid PRIMARY KEY (id_st)
);
ALTER TABLE dulvan.st
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS descricao char(60),
  ADD COLUMN IF NOT EXISTS tp_operacao char(1),
  ADD COLUMN IF NOT EXISTS ativa smallint,
  ADD COLUMN IF NOT EXISTS cst_ipi char(2),
  ADD COLUMN IF NOT EXISTS classe_enq_ipi char(5),
  ADD COLUMN IF NOT EXISTS codigo_enq_ipi char(3),
  ADD COLUMN IF NOT EXISTS tp_calc_ipi char(1),
  ADD COLUMN IF NOT EXISTS aliq_ipi numeric(5,2),
  ADD COLUMN IF NOT EXISTS lancar_ipi smallint,
  ADD COLUMN IF NOT EXISTS calc_pis smallint,
  ADD COLUMN IF NOT EXISTS cst_pis char(2),
  ADD COLUMN IF NOT EXISTS tp_calc_pis char(1),
  ADD COLUMN IF NOT EXISTS aliq_pis numeric(5,2),
  ADD COLUMN IF NOT EXISTS tp_calc_pisst char(1),
  ADD COLUMN IF NOT EXISTS aliq_pisst numeric(5,2),
  ADD COLUMN IF NOT EXISTS calc_cofins smallint,
  ADD COLUMN IF NOT EXISTS cst_cofins char(2),
  ADD COLUMN IF NOT EXISTS tp_calc_cofins char(1),
  ADD COLUMN IF NOT EXISTS aliq_cofins numeric(5,2),
  ADD COLUMN IF NOT EXISTS tp_calc_cofinsst char(1),
  ADD COLUMN IF NOT EXISTS aliq_cofinsst numeric(5,2),
  ADD COLUMN IF NOT EXISTS taxa_bc_issqn numeric(7,2),
  ADD COLUMN IF NOT EXISTS aliq_issqn numeric(5,2),
  ADD COLUMN IF NOT EXISTS base_csll numeric(5,2),
  ADD COLUMN IF NOT EXISTS aliq_csll numeric(5,2),
  ADD COLUMN IF NOT EXISTS base_irpj numeric(5,2),
  ADD COLUMN IF NOT EXISTS aliq_irpj numeric(5,2),
  ADD COLUMN IF NOT EXISTS ecf_cod_st char(4),
  ADD COLUMN IF NOT EXISTS ecf_st char(1),
  ADD COLUMN IF NOT EXISTS ecf_aliquota numeric(5,2),
  ADD COLUMN IF NOT EXISTS desc_icms_bc_pis_cofins smallint,
  ADD COLUMN IF NOT EXISTS tp_calc_issqn char(1),
  ADD COLUMN IF NOT EXISTS agrupamento char(30),
  ADD COLUMN IF NOT EXISTS reg_tributacao smallint,
  ADD COLUMN IF NOT EXISTS nat_rec_pis_cofins char(4),
  ADD COLUMN IF NOT EXISTS uf_emitente char(2),
  ADD COLUMN IF NOT EXISTS indic_exigi_issqn char(2),
  ADD COLUMN IF NOT EXISTS indic_incent_issqn smallint,
  ADD COLUMN IF NOT EXISTS desc_ipi_bc smallint;
CREATE UNIQUE INDEX IF NOT EXISTS st_keycodigo ON dulvan.st (codigo, id_empresa);
CREATE INDEX IF NOT EXISTS st_keydescricao ON dulvan.st (descricao, id_st);
--RUN--

--SEQ 0028
-- estlocal (ESTLOCAL)
CREATE TABLE IF NOT EXISTS dulvan.estlocal (
  id_estlocal serial NOT NULL,
  nome char(40),
  sit_estoque smallint,
  id_empmovto integer,
  status smallint,
  imagem_logo varchar(99),
  id_corr_prop integer,
  id_corr_poder integer,
  pref_cod_inv char(3),
  CONSTRAINT estlocal_keyid PRIMARY KEY (id_estlocal)
);
ALTER TABLE dulvan.estlocal
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS sit_estoque smallint,
  ADD COLUMN IF NOT EXISTS id_empmovto integer,
  ADD COLUMN IF NOT EXISTS status smallint,
  ADD COLUMN IF NOT EXISTS imagem_logo varchar(99),
  ADD COLUMN IF NOT EXISTS id_corr_prop integer,
  ADD COLUMN IF NOT EXISTS id_corr_poder integer,
  ADD COLUMN IF NOT EXISTS pref_cod_inv char(3);
CREATE INDEX IF NOT EXISTS estlocal_keynome ON dulvan.estlocal (nome, id_estlocal);
--RUN--

--SEQ 0029
-- tpcobr (TPC)
CREATE TABLE IF NOT EXISTS dulvan.tpcobr (
  id serial NOT NULL,
  descr char(30),
  gerar_mov_fin smallint,
  titulo_desc smallint,
  imp_bloq_dup smallint,
  CONSTRAINT tpcobr_keyid PRIMARY KEY (id)
);
ALTER TABLE dulvan.tpcobr
  ADD COLUMN IF NOT EXISTS descr char(30),
  ADD COLUMN IF NOT EXISTS gerar_mov_fin smallint,
  ADD COLUMN IF NOT EXISTS titulo_desc smallint,
  ADD COLUMN IF NOT EXISTS imp_bloq_dup smallint;
CREATE INDEX IF NOT EXISTS tpcobr_keydescr ON dulvan.tpcobr (descr, id);
--RUN--

--SEQ 0030
-- prazopag (PRA)
CREATE TABLE IF NOT EXISTS dulvan.prazopag (
  id_prazopag serial NOT NULL,
  id_formapag integer,
  numparc smallint,
  prazo integer,
  porpag numeric(9,4),
  CONSTRAINT prazopag_keyidprazopag PRIMARY KEY (id_prazopag)
);
ALTER TABLE dulvan.prazopag
  ADD COLUMN IF NOT EXISTS id_formapag integer,
  ADD COLUMN IF NOT EXISTS numparc smallint,
  ADD COLUMN IF NOT EXISTS prazo integer,
  ADD COLUMN IF NOT EXISTS porpag numeric(9,4);
CREATE INDEX IF NOT EXISTS prazopag_keyid ON dulvan.prazopag (id_formapag, id_prazopag);
CREATE UNIQUE INDEX IF NOT EXISTS prazopag_keynumparc ON dulvan.prazopag (id_formapag, numparc);
--RUN--

--SEQ 0031
-- formapag (FORPAG)
CREATE TABLE IF NOT EXISTS dulvan.formapag (
  id_formapag serial NOT NULL,
  id_empresa integer,
  codigo integer,
  descr char(30),
  desco numeric(7,2),
  acresc numeric(7,2),
  numparc smallint,
  frete smallint,
  ipi smallint,
  arred numeric(5,2),
  cobr_ban smallint,
  integrar_qub smallint,
  lancar_fila_cf smallint,
  ativa smallint,
  id_carteira integer,
  id_portador integer,
  forma_pagto_normal smallint,
  tipo_correntista integer,
  ind_formapag smallint,
  icms_ant smallint,
  dias_icms_ant smallint,
  prazo_medio numeric(7,2),
  vct_dia_util smallint,
  CONSTRAINT formapag_keyid PRIMARY KEY (id_formapag)
);
ALTER TABLE dulvan.formapag
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS descr char(30),
  ADD COLUMN IF NOT EXISTS desco numeric(7,2),
  ADD COLUMN IF NOT EXISTS acresc numeric(7,2),
  ADD COLUMN IF NOT EXISTS numparc smallint,
  ADD COLUMN IF NOT EXISTS frete smallint,
  ADD COLUMN IF NOT EXISTS ipi smallint,
  ADD COLUMN IF NOT EXISTS arred numeric(5,2),
  ADD COLUMN IF NOT EXISTS cobr_ban smallint,
  ADD COLUMN IF NOT EXISTS integrar_qub smallint,
  ADD COLUMN IF NOT EXISTS lancar_fila_cf smallint,
  ADD COLUMN IF NOT EXISTS ativa smallint,
  ADD COLUMN IF NOT EXISTS id_carteira integer,
  ADD COLUMN IF NOT EXISTS id_portador integer,
  ADD COLUMN IF NOT EXISTS forma_pagto_normal smallint,
  ADD COLUMN IF NOT EXISTS tipo_correntista integer,
  ADD COLUMN IF NOT EXISTS ind_formapag smallint,
  ADD COLUMN IF NOT EXISTS icms_ant smallint,
  ADD COLUMN IF NOT EXISTS dias_icms_ant smallint,
  ADD COLUMN IF NOT EXISTS prazo_medio numeric(7,2),
  ADD COLUMN IF NOT EXISTS vct_dia_util smallint;
CREATE UNIQUE INDEX IF NOT EXISTS formapag_keycodigo ON dulvan.formapag (codigo, id_empresa);
CREATE INDEX IF NOT EXISTS formapag_keydescr ON dulvan.formapag (descr, id_formapag);
--RUN--

--SEQ 0032
-- comissao (COM)
CREATE TABLE IF NOT EXISTS dulvan.comissao (
  id_comissao serial NOT NULL,
  id_empresa integer,
  id_vendedor integer,
  data date,
  descr char(40),
  valor numeric(15,2),
  tipo char(1),
  docto char(10),
  data_confirmacao date,
  CONSTRAINT comissao_pk_comissao PRIMARY KEY (id_comissao)
);
ALTER TABLE dulvan.comissao
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS id_vendedor integer,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS descr char(40),
  ADD COLUMN IF NOT EXISTS valor numeric(15,2),
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS docto char(10),
  ADD COLUMN IF NOT EXISTS data_confirmacao date;
CREATE INDEX IF NOT EXISTS comissao_keyvendedor ON dulvan.comissao (id_empresa, id_vendedor, data, id_comissao);
CREATE INDEX IF NOT EXISTS comissao_keydata ON dulvan.comissao (data, id_comissao);
--RUN--

--SEQ 0033
-- cstpadrao (CSTPADRAO)
CREATE TABLE IF NOT EXISTS dulvan.cstpadrao (
  id_cstpadrao serial NOT NULL,
  id_empresa integer,
  id_entrada integer,
  id_produto integer,
  id_subgrupo integer,
  id_vendedor integer,
  uf char(2),
  data date,
  hora time,
  custo_forn_prod numeric(13,4),
  taxa_icms numeric(7,2),
  valor_icms numeric(13,4),
  taxa_ipi numeric(7,2),
  valor_ipi numeric(13,4),
  taxa_pis_cofins numeric(7,2),
  valor_pis_cofins numeric(13,4),
  taxa_frete numeric(9,2),
  valor_frete numeric(13,4),
  valor_icmsst numeric(13,4),
  taxa_outros numeric(7,2),
  valor_outros numeric(13,4),
  valor numeric(13,6),
  historico char(30),
  inf_usuario smallint,
  id_pauta integer,
  valor_outros_fora numeric(13,4),
  valor_fora numeric(13,4),
  taxa_icmsst numeric(9,2),
  cst_insumo1 numeric(13,4),
  cst_insumo2 numeric(13,4),
  cst_insumo3 numeric(13,4),
  cst_insumo4 numeric(13,4),
  cst_insumo5 numeric(13,4),
  CONSTRAINT cstpadrao_pk_cstpadrao PRIMARY KEY (id_cstpadrao)
);
ALTER TABLE dulvan.cstpadrao
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS id_entrada integer,
  ADD COLUMN IF NOT EXISTS id_produto integer,
  ADD COLUMN IF NOT EXISTS id_subgrupo integer,
  ADD COLUMN IF NOT EXISTS id_vendedor integer,
  ADD COLUMN IF NOT EXISTS uf char(2),
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS hora time,
  ADD COLUMN IF NOT EXISTS custo_forn_prod numeric(13,4),
  ADD COLUMN IF NOT EXISTS taxa_icms numeric(7,2),
  ADD COLUMN IF NOT EXISTS valor_icms numeric(13,4),
  ADD COLUMN IF NOT EXISTS taxa_ipi numeric(7,2),
  ADD COLUMN IF NOT EXISTS valor_ipi numeric(13,4),
  ADD COLUMN IF NOT EXISTS taxa_pis_cofins numeric(7,2),
  ADD COLUMN IF NOT EXISTS valor_pis_cofins numeric(13,4),
  ADD COLUMN IF NOT EXISTS taxa_frete numeric(9,2),
  ADD COLUMN IF NOT EXISTS valor_frete numeric(13,4),
  ADD COLUMN IF NOT EXISTS valor_icmsst numeric(13,4),
  ADD COLUMN IF NOT EXISTS taxa_outros numeric(7,2),
  ADD COLUMN IF NOT EXISTS valor_outros numeric(13,4),
  ADD COLUMN IF NOT EXISTS valor numeric(13,6),
  ADD COLUMN IF NOT EXISTS historico char(30),
  ADD COLUMN IF NOT EXISTS inf_usuario smallint,
  ADD COLUMN IF NOT EXISTS id_pauta integer,
  ADD COLUMN IF NOT EXISTS valor_outros_fora numeric(13,4),
  ADD COLUMN IF NOT EXISTS valor_fora numeric(13,4),
  ADD COLUMN IF NOT EXISTS taxa_icmsst numeric(9,2),
  ADD COLUMN IF NOT EXISTS cst_insumo1 numeric(13,4),
  ADD COLUMN IF NOT EXISTS cst_insumo2 numeric(13,4),
  ADD COLUMN IF NOT EXISTS cst_insumo3 numeric(13,4),
  ADD COLUMN IF NOT EXISTS cst_insumo4 numeric(13,4),
  ADD COLUMN IF NOT EXISTS cst_insumo5 numeric(13,4);
CREATE INDEX IF NOT EXISTS cstpadrao_keydata ON dulvan.cstpadrao (data, id_cstpadrao);
CREATE INDEX IF NOT EXISTS cstpadrao_keyid_produto ON dulvan.cstpadrao (id_produto, data, id_cstpadrao);
CREATE INDEX IF NOT EXISTS cstpadrao_keyid_vendedor ON dulvan.cstpadrao (id_vendedor, uf, data, id_cstpadrao);
CREATE INDEX IF NOT EXISTS cstpadrao_keyid_subgrupo ON dulvan.cstpadrao (id_subgrupo, data, id_cstpadrao);
CREATE INDEX IF NOT EXISTS cstpadrao_keyid_entrada ON dulvan.cstpadrao (id_entrada, id_cstpadrao);
--RUN--

--SEQ 0034
-- tabcomp: which company's rows of a table (by its word, such as
-- "cstpadrao") each company uses. Read by EmpresaTabComp; written by no part
-- of this system.
CREATE TABLE IF NOT EXISTS dulvan.tabcomp (
  id_empresa integer NOT NULL,
  nome_tabcomp varchar(30) NOT NULL,
  id_empresa_tabcomp integer NOT NULL,
  CONSTRAINT pk_tabcomp PRIMARY KEY (id_empresa, nome_tabcomp)
);
--RUN--

--SEQ 0035
-- Country names searched by prefix: the accent-free order of the name,
-- compared byte by byte, from one index (as the lists page by it).
-- Product descriptions are searched anywhere: trigrams of the accent-free
-- description find the rows, the folded order pages them.
DO $$
DECLARE
  trgm_schema text;
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS pais_nome_folded
      ON dulvan.pais ((upper(compat.to_ascii(nome_pais::text))) COLLATE "C", cod_pais);
    CREATE INDEX IF NOT EXISTS produto_descr_det_folded
      ON dulvan.produto ((upper(compat.to_ascii(descr_det::text))) COLLATE "C", id_produto);
    BEGIN
      CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA compat;
    EXCEPTION WHEN insufficient_privilege OR undefined_file THEN
      RAISE NOTICE 'pg_trgm not installed: searches inside descriptions read without an index';
    END;
    SELECT n.nspname INTO trgm_schema
      FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace
     WHERE e.extname = 'pg_trgm';
    IF trgm_schema IS NOT NULL THEN
      EXECUTE format('CREATE INDEX IF NOT EXISTS produto_descr_det_trgm ON dulvan.produto '
                     'USING gin ((upper(compat.to_ascii(descr_det::text))) COLLATE "C" %I.gin_trgm_ops)', trgm_schema);
    END IF;
  END IF;
END $$;
--RUN--

--SEQ 0036
-- produto.idxfti becomes the full-text vector the product lists search, as
-- in tov.corrent and tov.forne: the program never wrote the old char(20)
-- column, so nothing stored is lost; funcoes.sql adds the trigger that fills
-- it from descr_det.
ALTER TABLE dulvan.produto ALTER COLUMN idxfti TYPE tsvector USING NULL::tsvector;
CREATE INDEX IF NOT EXISTS produto_idxfti ON dulvan.produto USING gin (idxfti);
--RUN--

--SEQ 0037
-- Instalments whose payment form is gone (added while another station
-- deleted the form) are removed, each one noted in the log; from here on a
-- foreign key refuses them and carries a form's deletion and change of id
-- over to its instalments.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN DELETE FROM dulvan.prazopag p
           WHERE p.id_formapag IS NOT NULL
             AND NOT EXISTS (SELECT 1 FROM dulvan.formapag f WHERE f.id_formapag = p.id_formapag)
           RETURNING p.id_prazopag, p.id_formapag, p.numparc LOOP
    RAISE NOTICE 'Parcela % órfã (forma de pagamento % inexistente) removida', r.id_prazopag, r.id_formapag;
    IF to_regclass('dulvan.log') IS NOT NULL THEN
      EXECUTE 'INSERT INTO dulvan.log (nome_cpd, nome_usuario, operacao, tabela, id, descricao) '
              'VALUES (''SYS'', ''SYS'', ''DEL'', ''prazopag'', $1, $2)'
        USING r.id_prazopag::text,
              'Parcela ' || coalesce(r.numparc::text, '?') || ' da forma de pagamento ' || r.id_formapag ||
              ', que não existe mais, removida pela atualização do banco de dados';
    END IF;
  END LOOP;
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'prazopag_fk_formapag'
                 AND conrelid = 'dulvan.prazopag'::regclass) THEN
    ALTER TABLE dulvan.prazopag ADD CONSTRAINT prazopag_fk_formapag FOREIGN KEY (id_formapag)
      REFERENCES dulvan.formapag (id_formapag) ON DELETE CASCADE ON UPDATE CASCADE;
  END IF;
END $$;
--RUN--

--SEQ 0038
-- bccomissao: commission calculation-base groups, kept by the management
-- software; representatives name one of the active groups of their company.
CREATE TABLE IF NOT EXISTS dulvan.bccomissao (
  grupo char(20),
  id_empresa integer,
  ativo smallint
);
ALTER TABLE dulvan.bccomissao
  ADD COLUMN IF NOT EXISTS grupo char(20),
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS ativo smallint;
CREATE INDEX IF NOT EXISTS bccomissao_keyempresa ON dulvan.bccomissao (id_empresa, grupo);
--RUN--

--SEQ 0039
-- correntista: account holders of the management software. A customer or a
-- supplier is linked to its holder through cod_erp_cli / cod_erp_for.
CREATE TABLE IF NOT EXISTS dulvan.correntista (
  id_correntista serial PRIMARY KEY,
  id_empresa integer,
  codigo integer,
  cod_erp_cli integer,
  cod_erp_for integer,
  cnpj_cpf char(18)
);
ALTER TABLE dulvan.correntista
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS cod_erp_cli integer,
  ADD COLUMN IF NOT EXISTS cod_erp_for integer,
  ADD COLUMN IF NOT EXISTS cnpj_cpf char(18);
CREATE INDEX IF NOT EXISTS correntista_keycodigo ON dulvan.correntista (id_empresa, codigo);
CREATE INDEX IF NOT EXISTS correntista_keycli ON dulvan.correntista (id_empresa, cod_erp_cli);
CREATE INDEX IF NOT EXISTS correntista_keyfor ON dulvan.correntista (id_empresa, cod_erp_for);
--RUN--

--SEQ 0040
-- A supplier's links in description and code order (the supplier's product
-- list reads them a page at a time within one company and supplier).
CREATE INDEX IF NOT EXISTS corxpro_keyforne_descr ON dulvan.corxpro (id_empresa, id_erp_forne, descr_prod_forne, id_corxpro);
CREATE INDEX IF NOT EXISTS corxpro_keyforne_cod ON dulvan.corxpro (id_empresa, id_erp_forne, cod_prod_forne, id_corxpro);
--RUN--

--SEQ 0041
-- The cost centres' description key ignores case: read in lower-case order.
CREATE INDEX IF NOT EXISTS ccusto_keydescricao_lower ON dulvan.ccusto (lower(descricao), codigo, id_ccusto);
--RUN--

--SEQ 0042
-- The code users see and type for an account holder is
-- COALESCE(cod_erp_cli, codigo): the supplier form finds holders by it.
CREATE INDEX IF NOT EXISTS correntista_keyshown
  ON dulvan.correntista (id_empresa, (COALESCE(cod_erp_cli, codigo)));
--RUN--

--SEQ 0043
-- A search inside product descriptions is answered one of two ways: a
-- common text by walking the description order until a page matches, a rare
-- one through the trigram index. The order's index now carries the
-- description, so that walk reads no table row. The planner tells the two
-- apart by the rows of its sample that hold the text: from the default
-- sample a text in one description of a hundred was as often taken for a
-- rare one (all its rows then read and sorted) as not; a larger sample of the
-- folded description tells them apart.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS produto_descr_det_folded_text
      ON dulvan.produto ((upper(compat.to_ascii(descr_det::text))) COLLATE "C", id_produto) INCLUDE (descr_det);
    DROP INDEX IF EXISTS dulvan.produto_descr_det_folded;
    ALTER INDEX dulvan.produto_descr_det_folded_text ALTER COLUMN 1 SET STATISTICS 1000;
    IF to_regclass('dulvan.produto_descr_det_trgm') IS NOT NULL THEN
      ALTER INDEX dulvan.produto_descr_det_trgm ALTER COLUMN 1 SET STATISTICS 1000;
    END IF;
  END IF;
END $$;
--RUN--

--SEQ 0044
-- Brand names searched by prefix and paged in their accent-free order,
-- compared byte by byte, from one index.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS marca_nome_folded
      ON dulvan.marca ((upper(compat.to_ascii(nome::text))) COLLATE "C", id_marca);
  END IF;
END $$;
--RUN--

--SEQ 0045
-- Fiscal documents of the management software, where it is not installed: the
-- columns read here. They refer to a product by its code within a company, so
-- a code change is carried over to them.
CREATE TABLE IF NOT EXISTS dulvan.itemdocto (
  id_itemdocto serial NOT NULL,
  id_empresa integer,
  cod_produto varchar(14),
  CONSTRAINT itemdocto_pkey PRIMARY KEY (id_itemdocto)
);
ALTER TABLE dulvan.itemdocto
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS cod_produto varchar(14);
CREATE INDEX IF NOT EXISTS itemdocto_produto ON dulvan.itemdocto (id_empresa, cod_produto);
CREATE TABLE IF NOT EXISTS dulvan.estterceiro (
  id_estterceiro serial NOT NULL,
  id_empresa integer,
  cod_produto varchar(14),
  CONSTRAINT estterceiro_pkey PRIMARY KEY (id_estterceiro)
);
ALTER TABLE dulvan.estterceiro
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS cod_produto varchar(14);
CREATE INDEX IF NOT EXISTS estterceiro_produto ON dulvan.estterceiro (id_empresa, cod_produto);
CREATE TABLE IF NOT EXISTS dulvan.cfopxtes (
  id_cfopxtes serial NOT NULL,
  id_empresa integer,
  cod_produto varchar(14),
  CONSTRAINT cfopxtes_pkey PRIMARY KEY (id_cfopxtes)
);
ALTER TABLE dulvan.cfopxtes
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS cod_produto varchar(14);
CREATE INDEX IF NOT EXISTS cfopxtes_produto ON dulvan.cfopxtes (id_empresa, cod_produto);
CREATE TABLE IF NOT EXISTS dulvan.sped1310 (
  id_sped1310 serial NOT NULL,
  id_empresa integer,
  cod_produto varchar(14),
  CONSTRAINT sped1310_pkey PRIMARY KEY (id_sped1310)
);
ALTER TABLE dulvan.sped1310
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS cod_produto varchar(14);
CREATE INDEX IF NOT EXISTS sped1310_produto ON dulvan.sped1310 (id_empresa, cod_produto);
CREATE TABLE IF NOT EXISTS dulvan.sped1370 (
  id_sped1370 serial NOT NULL,
  id_empresa integer,
  cod_produto varchar(14),
  CONSTRAINT sped1370_pkey PRIMARY KEY (id_sped1370)
);
ALTER TABLE dulvan.sped1370
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS cod_produto varchar(14);
CREATE INDEX IF NOT EXISTS sped1370_produto ON dulvan.sped1370 (id_empresa, cod_produto);
CREATE TABLE IF NOT EXISTS dulvan.spedc197 (
  id_spedc197 serial NOT NULL,
  id_empresa integer,
  cod_produto varchar(14),
  CONSTRAINT spedc197_pkey PRIMARY KEY (id_spedc197)
);
ALTER TABLE dulvan.spedc197
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS cod_produto varchar(14);
CREATE INDEX IF NOT EXISTS spedc197_produto ON dulvan.spedc197 (id_empresa, cod_produto);
--RUN--

--SEQ 0046
-- Where a product is in use (quotations, production, stock movements) and its
-- stock balances: a product in use is not deleted, one with stock not
-- inactivated. Each usage column has its own index for the product's checks.
CREATE TABLE IF NOT EXISTS dulvan.propitem (
  id_propitem serial NOT NULL,
  id_produto integer,
  id_varprod integer,
  CONSTRAINT propitem_pkey PRIMARY KEY (id_propitem)
);
ALTER TABLE dulvan.propitem
  ADD COLUMN IF NOT EXISTS id_produto integer,
  ADD COLUMN IF NOT EXISTS id_varprod integer;
CREATE INDEX IF NOT EXISTS propitem_id_produto ON dulvan.propitem (id_produto);
CREATE INDEX IF NOT EXISTS propitem_id_varprod ON dulvan.propitem (id_varprod);
CREATE TABLE IF NOT EXISTS dulvan.producao (
  id_producao serial NOT NULL,
  id_produto integer,
  id_varprod integer,
  CONSTRAINT producao_pkey PRIMARY KEY (id_producao)
);
ALTER TABLE dulvan.producao
  ADD COLUMN IF NOT EXISTS id_produto integer,
  ADD COLUMN IF NOT EXISTS id_varprod integer;
CREATE INDEX IF NOT EXISTS producao_id_produto ON dulvan.producao (id_produto);
CREATE INDEX IF NOT EXISTS producao_id_varprod ON dulvan.producao (id_varprod);
CREATE TABLE IF NOT EXISTS dulvan.estmovto (
  id_estmovto serial NOT NULL,
  id_produto integer,
  CONSTRAINT estmovto_pkey PRIMARY KEY (id_estmovto)
);
ALTER TABLE dulvan.estmovto
  ADD COLUMN IF NOT EXISTS id_produto integer;
CREATE INDEX IF NOT EXISTS estmovto_id_produto ON dulvan.estmovto (id_produto);
CREATE TABLE IF NOT EXISTS dulvan.estsaldo (
  id_estsaldo serial NOT NULL,
  id_empresa integer,
  id_estlocal integer,
  id_produto integer,
  qtdade numeric(15,3),
  CONSTRAINT estsaldo_pkey PRIMARY KEY (id_estsaldo)
);
ALTER TABLE dulvan.estsaldo
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS id_estlocal integer,
  ADD COLUMN IF NOT EXISTS id_produto integer,
  ADD COLUMN IF NOT EXISTS qtdade numeric(15,3);
CREATE INDEX IF NOT EXISTS estsaldo_produto ON dulvan.estsaldo (id_produto, id_empresa);
-- A product's family: the rows whose model is the product.
CREATE INDEX IF NOT EXISTS produto_id_prodvinc ON dulvan.produto (id_prodvinc, id_empresa);
--RUN--

--SEQ 0047
-- Entry documents (header and items), with the columns the conversion
-- factors read: a factor whose unit an entry item of the product carries is
-- not deleted, and changing it asks first. The items are found by product
-- code and unit through their own index.
CREATE TABLE IF NOT EXISTS dulvan.entradas (
  id_entrada serial NOT NULL,
  numero integer,
  id_empresa integer,
  CONSTRAINT entradas_pk_entradas PRIMARY KEY (id_entrada)
);
ALTER TABLE dulvan.entradas
  ADD COLUMN IF NOT EXISTS numero integer,
  ADD COLUMN IF NOT EXISTS id_empresa integer;
CREATE TABLE IF NOT EXISTS dulvan.entradet (
  id_entradet serial NOT NULL,
  id_entrada integer,
  produ integer,
  und char(6),
  CONSTRAINT entradet_pk_entradet PRIMARY KEY (id_entradet)
);
ALTER TABLE dulvan.entradet
  ADD COLUMN IF NOT EXISTS id_entrada integer,
  ADD COLUMN IF NOT EXISTS produ integer,
  ADD COLUMN IF NOT EXISTS und char(6);
CREATE INDEX IF NOT EXISTS entradet_keyprodund ON dulvan.entradet (produ, und, id_entrada);
--RUN--

--SEQ 0048
-- Links of tax rules to operation types, by code, under the head office;
-- cod_st_exclusivo names a rule that replaces cod_st under that operation.
CREATE TABLE IF NOT EXISTS dulvan.stxtes (
  id_stxtes serial NOT NULL,
  id_empresa integer NOT NULL,
  cod_st integer NOT NULL,
  cod_tes integer NOT NULL,
  cod_st_exclusivo integer,
  CONSTRAINT stxtes_pk PRIMARY KEY (id_stxtes)
);
CREATE INDEX IF NOT EXISTS stxtes_keyst ON dulvan.stxtes (id_empresa, cod_st, cod_tes);
CREATE INDEX IF NOT EXISTS stxtes_keytes ON dulvan.stxtes (id_empresa, cod_tes);
CREATE INDEX IF NOT EXISTS stxtes_keyexclusivo ON dulvan.stxtes (id_empresa, cod_st_exclusivo);
-- Tax-situation codes by tax (PIS, SIMPLES...), kind of operation (E, S, or
-- A for both) and validity.
CREATE TABLE IF NOT EXISTS dulvan.cst (
  id_cst serial NOT NULL,
  codigo char(3) NOT NULL,
  descricao varchar(250),
  tributo varchar(10) NOT NULL,
  tp_operacao char(1) NOT NULL DEFAULT 'A',
  dt1 date NOT NULL DEFAULT DATE '2000-01-01',
  dt2 date,
  CONSTRAINT cst_pk PRIMARY KEY (id_cst)
);
CREATE INDEX IF NOT EXISTS cst_keytributo ON dulvan.cst (tributo, codigo);
--RUN--

--SEQ 0049
-- A tax rule always has its code and head office. Said to the database, a
-- page of the rule list in code order is one index range. A database that
-- holds older rules without them keeps the columns as they are.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM dulvan.st WHERE codigo IS NULL OR id_empresa IS NULL) THEN
    ALTER TABLE dulvan.st ALTER COLUMN codigo SET NOT NULL, ALTER COLUMN id_empresa SET NOT NULL;
  END IF;
END $$;
--RUN--

--SEQ 0050
-- The financial chart's copy that other software reads: the reduced code
-- and the description of each account (the list of the financial chart
-- rewrites it whole on request).
CREATE TABLE IF NOT EXISTS dulvan.natureza (
  id_natureza integer NOT NULL,
  descricao varchar(40),
  CONSTRAINT natureza_keyid UNIQUE (id_natureza)
);
--RUN--

--SEQ 0057
-- An operation type's CFOP rows are listed by their ICMS tax situation.
CREATE INDEX IF NOT EXISTS tesxcfop_keycst ON dulvan.tesxcfop (id_empresa, cod_tes, cst_icms, id_tesxcfop);
--RUN--

--SEQ 0063
-- Company-led indexes of the cost-centre list's orders, so that a page of
-- one company's centres is one index range.
CREATE INDEX IF NOT EXISTS ccusto_empresa_codigo ON dulvan.ccusto (id_empresa, codigo);
CREATE INDEX IF NOT EXISTS ccusto_empresa_mascara ON dulvan.ccusto (id_empresa, mascara);
CREATE INDEX IF NOT EXISTS ccusto_empresa_descricao ON dulvan.ccusto (id_empresa, lower(descricao), codigo, id_ccusto);
--RUN--

--SEQ 0064
-- Company-led indexes of the product list's orders (description, code, id,
-- each with the row's id last): a page of one company's products is one
-- index range, never a walk over the other companies' rows.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS produto_empresa_descr_det_folded
      ON dulvan.produto (id_empresa, (upper(compat.to_ascii(descr_det::text))) COLLATE "C", id_produto)
      INCLUDE (descr_det);
    ALTER INDEX dulvan.produto_empresa_descr_det_folded ALTER COLUMN 2 SET STATISTICS 1000;
  END IF;
END $$;
CREATE INDEX IF NOT EXISTS produto_empresa_codigo ON dulvan.produto (id_empresa, codigo, id_produto);
CREATE INDEX IF NOT EXISTS produto_empresa_id_erp ON dulvan.produto (id_empresa, id_erp, id_produto);
--RUN--

--SEQ 0065
-- Words tables: each word of a row's search vector (idxfti) beside the
-- row's place in a list's order (palavra, ordem1, ordem2, ...; the last is
-- the row's id), so that a full-text page reads one word's rows in the
-- list's order from an index instead of walking the whole order.
-- fn_palavras keeps one up to date from its table (arguments: the words
-- table, the table's id column, the words table's id column, the order's
-- items as a select list over the row); palavras_criar builds one, fills
-- it from the rows at hand and attaches the triggers.
CREATE OR REPLACE FUNCTION dulvan.fn_palavras() RETURNS trigger
  LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'TRUNCATE' THEN
    EXECUTE format('TRUNCATE %s', TG_ARGV[0]);
    RETURN NULL;
  END IF;
  IF TG_OP <> 'INSERT' THEN
    EXECUTE format('DELETE FROM %s WHERE %I = ($1).%I', TG_ARGV[0], TG_ARGV[2], TG_ARGV[1]) USING OLD;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    EXECUTE format('INSERT INTO %s SELECT lumo_l, %s FROM (SELECT ($1).*) AS lumo_r, '
                   'unnest(tsvector_to_array(lumo_r.idxfti)) AS lumo_l', TG_ARGV[0], TG_ARGV[3]) USING NEW;
  END IF;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION dulvan.palavras_criar(tabela regclass, palavras text, id text, ordem text[],
                                                 colunas text[]) RETURNS void
  LANGUAGE plpgsql AS $$
DECLARE
  n int := array_length(ordem, 1);
  itens text := '';
  chave text := '';
  muda text := 'OLD.idxfti IS DISTINCT FROM NEW.idxfti';
  c text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = tabela AND attname = 'idxfti' AND NOT attisdropped
                    AND atttypid = 'tsvector'::regtype) THEN
    RAISE NOTICE '% has no search vector: no words table', tabela;
    RETURN;
  END IF;
  FOR i IN 1..n LOOP
    itens := itens || CASE WHEN i > 1 THEN ', ' ELSE '' END || ordem[i] || ' AS ordem' || i;
    chave := chave || ', ordem' || i;
  END LOOP;
  FOREACH c IN ARRAY colunas LOOP
    muda := muda || format(' OR OLD.%1$I IS DISTINCT FROM NEW.%1$I', c);
  END LOOP;
  EXECUTE format('DROP TRIGGER IF EXISTS trg_palavras ON %s', tabela);
  EXECUTE format('DROP TRIGGER IF EXISTS trg_palavras_muda ON %s', tabela);
  EXECUTE format('DROP TRIGGER IF EXISTS trg_palavras_esvazia ON %s', tabela);
  EXECUTE format('DROP TABLE IF EXISTS %s', palavras);
  EXECUTE format('CREATE TABLE %s AS SELECT lumo_l AS palavra, %s FROM %s AS lumo_r, '
                 'unnest(tsvector_to_array(lumo_r.idxfti)) AS lumo_l ORDER BY 1%s', palavras, itens, tabela, chave);
  EXECUTE format('CREATE INDEX ON %s (palavra%s)', palavras, chave);
  EXECUTE format('CREATE INDEX ON %s (ordem%s)', palavras, n);
  -- The statistics of the most common words choose which of a search's
  -- words drives it.
  EXECUTE format('ALTER TABLE %s ALTER COLUMN palavra SET STATISTICS 1000', palavras);
  EXECUTE format('CREATE TRIGGER trg_palavras AFTER INSERT OR DELETE ON %s FOR EACH ROW '
                 'EXECUTE FUNCTION dulvan.fn_palavras(%L, %L, %L, %L)',
                 tabela, palavras, id, 'ordem' || n, array_to_string(ordem, ', '));
  EXECUTE format('CREATE TRIGGER trg_palavras_muda AFTER UPDATE ON %s FOR EACH ROW WHEN (%s) '
                 'EXECUTE FUNCTION dulvan.fn_palavras(%L, %L, %L, %L)',
                 tabela, muda, palavras, id, 'ordem' || n, array_to_string(ordem, ', '));
  EXECUTE format('CREATE TRIGGER trg_palavras_esvazia AFTER TRUNCATE ON %s FOR EACH STATEMENT '
                 'EXECUTE FUNCTION dulvan.fn_palavras(%L)', tabela, palavras);
  EXECUTE format('ANALYZE %s', palavras);
END $$;
--RUN--


--SEQ 0066
-- The product list's description order also holds what its full-text search
-- tests on a walk of that order (the search vector, the list's conditions:
-- active, main product, category): the walk reads the index alone, no row
-- and no accent-free form computed per row. It takes the place of the
-- company-led description index.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS produto_empresa_descr_det_walk
      ON dulvan.produto (id_empresa, (upper(compat.to_ascii(descr_det::text))) COLLATE "C", id_produto)
      INCLUDE (descr_det, idxfti, ativo, id_erp, id_prodvinc, tipo);
    ALTER INDEX dulvan.produto_empresa_descr_det_walk ALTER COLUMN 2 SET STATISTICS 1000;
    DROP INDEX IF EXISTS dulvan.produto_empresa_descr_det_folded;
  END IF;
END $$;
--RUN--

--SEQ 0067
-- The tax rule report reads one head office's rules in kind and code order.
CREATE INDEX IF NOT EXISTS st_empresa_operacao ON dulvan.st (id_empresa, tp_operacao, codigo);
--RUN--
