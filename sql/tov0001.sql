-- Schema tov, and the tables of the schemas calbet and lumo: the tables the
-- data library declares over them, their key indexes and serial sequences.
-- Run block by block by the schema upgrade ("--SEQ nnnn" opens block nnnn,
-- "--RUN--" sends it); a block that has run is never edited: changes come as
-- new blocks with higher numbers.
-- Tables may already exist (the upgrade's own steps and other programs of the
-- suite create some of them): every statement is written to be repeatable,
-- and missing columns are added.
-- Key indexes are named <table>_<key>; a key that allows duplicates carries the
-- primary key after its own fields, so that every key gives a total order.

--SEQ 0001
-- Progress of the scripts of schema tov: the upgrade made tov.cfg with the
-- built-in step number only.
CREATE SCHEMA IF NOT EXISTS tov;
CREATE TABLE IF NOT EXISTS tov.cfg (versao_bd int2 NOT NULL);
ALTER TABLE tov.cfg
  ADD COLUMN IF NOT EXISTS seqatual integer,
  ADD COLUMN IF NOT EXISTS dataatual1 timestamp without time zone,
  ADD COLUMN IF NOT EXISTS dataatual2 timestamp without time zone;
INSERT INTO tov.cfg (versao_bd) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM tov.cfg);
--RUN--

--SEQ 0002
-- Schemas of the accounting tables and of the directory.
CREATE SCHEMA IF NOT EXISTS calbet;
CREATE SCHEMA IF NOT EXISTS lumo;
--RUN--

--SEQ 0003
-- pesomed (PESOMED)
CREATE TABLE IF NOT EXISTS tov.pesomed (
  id_pesomed serial NOT NULL,
  id_produto integer,
  data date,
  larg_cm numeric(7,1),
  alt_cm numeric(7,1),
  prof_cm numeric(7,1),
  tam_m3 numeric(9,5),
  peso_emb numeric(7,3),
  peso_liq numeric(7,3),
  peso_bruto numeric(7,3),
  CONSTRAINT pk_pesomed PRIMARY KEY (id_pesomed),
  CONSTRAINT key_pesomed_id_produto UNIQUE (id_produto, data)
);
ALTER TABLE tov.pesomed
  ADD COLUMN IF NOT EXISTS id_produto integer,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS larg_cm numeric(7,1),
  ADD COLUMN IF NOT EXISTS alt_cm numeric(7,1),
  ADD COLUMN IF NOT EXISTS prof_cm numeric(7,1),
  ADD COLUMN IF NOT EXISTS tam_m3 numeric(9,5),
  ADD COLUMN IF NOT EXISTS peso_emb numeric(7,3),
  ADD COLUMN IF NOT EXISTS peso_liq numeric(7,3),
  ADD COLUMN IF NOT EXISTS peso_bruto numeric(7,3);
-- The upgrade step made tam_m3 numeric(8,5); the declaration holds 9 digits.
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM information_schema.columns
             WHERE table_schema = 'tov' AND table_name = 'pesomed' AND column_name = 'tam_m3'
               AND data_type = 'numeric' AND numeric_precision < 9) THEN
    ALTER TABLE tov.pesomed ALTER COLUMN tam_m3 TYPE numeric(9,5);
  END IF;
END $$;
--RUN--

--SEQ 0004
-- tabdesp (TABDESP)
CREATE TABLE IF NOT EXISTS tov.tabdesp (
  id_tabdesp serial NOT NULL,
  id_empresa integer,
  data date,
  descricao char(60),
  taxa_pis_cofins numeric(7,2),
  taxa_imprevisto numeric(7,2),
  taxa_cpmf numeric(7,2),
  taxa_adm numeric(7,2),
  taxa_fin numeric(7,2),
  taxa_perdas numeric(7,2),
  fc_lucro smallint,
  fc_frete smallint,
  cap_padrao_transp numeric(7,2),
  creditar_icms smallint,
  creditar_ipi smallint,
  fc_icms smallint,
  taxa_trib_simples numeric(7,2),
  adic_comissao smallint,
  base_calc_impr char(1),
  base_calc_adm char(1),
  ativa smallint,
  tab_padrao smallint,
  CONSTRAINT pk_tabdesp PRIMARY KEY (id_tabdesp)
);
ALTER TABLE tov.tabdesp
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS descricao char(60),
  ADD COLUMN IF NOT EXISTS taxa_pis_cofins numeric(7,2),
  ADD COLUMN IF NOT EXISTS taxa_imprevisto numeric(7,2),
  ADD COLUMN IF NOT EXISTS taxa_cpmf numeric(7,2),
  ADD COLUMN IF NOT EXISTS taxa_adm numeric(7,2),
  ADD COLUMN IF NOT EXISTS taxa_fin numeric(7,2),
  ADD COLUMN IF NOT EXISTS taxa_perdas numeric(7,2),
  ADD COLUMN IF NOT EXISTS fc_lucro smallint,
  ADD COLUMN IF NOT EXISTS fc_frete smallint,
  ADD COLUMN IF NOT EXISTS cap_padrao_transp numeric(7,2),
  ADD COLUMN IF NOT EXISTS creditar_icms smallint,
  ADD COLUMN IF NOT EXISTS creditar_ipi smallint,
  ADD COLUMN IF NOT EXISTS fc_icms smallint,
  ADD COLUMN IF NOT EXISTS taxa_trib_simples numeric(7,2),
  ADD COLUMN IF NOT EXISTS adic_comissao smallint,
  ADD COLUMN IF NOT EXISTS base_calc_impr char(1),
  ADD COLUMN IF NOT EXISTS base_calc_adm char(1),
  ADD COLUMN IF NOT EXISTS ativa smallint,
  ADD COLUMN IF NOT EXISTS tab_padrao smallint;
-- The upgrade step made the rates numeric(6,2) and the two credit flags
-- char(1); the declaration holds rates of 7 digits and BYTE flags.
DO $$
DECLARE c text;
BEGIN
  FOREACH c IN ARRAY ARRAY['taxa_pis_cofins', 'taxa_imprevisto', 'taxa_cpmf', 'taxa_adm',
                           'taxa_fin', 'taxa_perdas', 'cap_padrao_transp'] LOOP
    IF EXISTS (SELECT 1 FROM information_schema.columns
               WHERE table_schema = 'tov' AND table_name = 'tabdesp' AND column_name = c
                 AND data_type = 'numeric' AND numeric_precision < 7) THEN
      EXECUTE format('ALTER TABLE tov.tabdesp ALTER COLUMN %I TYPE numeric(7,2)', c);
    END IF;
  END LOOP;
  FOREACH c IN ARRAY ARRAY['creditar_icms', 'creditar_ipi'] LOOP
    IF EXISTS (SELECT 1 FROM information_schema.columns
               WHERE table_schema = 'tov' AND table_name = 'tabdesp' AND column_name = c
                 AND data_type = 'character') THEN
      EXECUTE format('ALTER TABLE tov.tabdesp ALTER COLUMN %I TYPE smallint'
                     ' USING CASE WHEN upper(trim(%I)) IN (''1'', ''S'', ''T'') THEN 1'
                     ' WHEN %I IS NULL THEN NULL ELSE 0 END', c, c, c);
    END IF;
  END LOOP;
END $$;
CREATE UNIQUE INDEX IF NOT EXISTS tabdesp_keydata ON tov.tabdesp (data, id_empresa);
--RUN--

--SEQ 0005
-- corrent (COR)
CREATE TABLE IF NOT EXISTS tov.corrent (
  id_corrent integer NOT NULL,
  ativo smallint,
  pesso smallint,
  consfinal smallint,
  cgcpf char(18),
  inscr char(18),
  razao char(65),
  endereco char(50),
  cxpostal integer,
  compl char(25),
  bairr char(20),
  id_municipio integer,
  cep char(9),
  grupo_eco char(30),
  ddd char(4),
  telef char(35),
  fax char(8),
  data date,
  cod_vendedor integer,
  cod_vendedor2 integer,
  c_ctb integer,
  codigo char(10),
  id_tipo integer,
  id_regiao integer,
  suf_cgcpf char(3),
  cod_pais integer,
  st_especifica char(20),
  indicador_ie smallint,
  num_endereco char(20),
  nasct date,
  sexo smallint,
  e_civ smallint,
  pai char(40),
  mae char(40),
  conju char(40),
  ocupa char(30),
  c_spc char(10),
  t_ser integer,
  l_tra char(40),
  t_end integer,
  inscr_pro char(15),
  ci1 char(2),
  ci2 integer,
  orgex char(5),
  uf char(2),
  dtemi date,
  ct_nu integer,
  ct_se integer,
  nome char(40),
  conta char(25),
  c_dm_nascto integer,
  c_fone char(20),
  con_f char(25),
  f_dm_nascto integer,
  f_fone char(20),
  banc1 integer,
  banc2 integer,
  banc3 integer,
  agen1 char(8),
  agen2 char(8),
  agen3 char(8),
  nagen1 char(30),
  nagen2 char(30),
  nagen3 char(30),
  dt_const date,
  no_reg char(10),
  dt_reg date,
  hor_descarga char(15),
  fat_anul double precision,
  cap_social double precision,
  cap_realiz double precision,
  cap_aberto smallint,
  con_ac_privado smallint,
  con_ac_nacional smallint,
  ramo_ativ char(50),
  cod_ativ_ir integer,
  no_empregados integer,
  importa smallint,
  p_importa integer,
  exporta smallint,
  p_exporta integer,
  princ_produ1 char(35),
  princ_produ2 char(35),
  princ_produ3 char(35),
  perc_vendas1 smallint,
  perc_vendas2 smallint,
  perc_vendas3 smallint,
  inscr_municipal char(20),
  cod_formapag integer,
  aviso_protesto smallint,
  id_moeda integer,
  tp_desconto smallint,
  tx_desc_financ numeric(7,2),
  cod_obs_nf integer,
  descr_obs_nf char(100),
  inscr_suframa char(15),
  validade_suframa date,
  cod_repart_fiscal char(20),
  lei_livre char(15),
  cod_pauta integer,
  obs_entrega varchar(3999),
  perc_carga_trib numeric(7,2),
  enquadramento char(3),
  id_tpcobr integer,
  tx_tol_dif_pedido numeric(7,2),
  cod_vendedor3 integer,
  cod_tes integer,
  id_transportadora integer,
  id_redesp integer,
  redesp_frete smallint,
  e_mail char(80),
  www char(40),
  regra_exclusiva char(30),
  email_nfe char(200),
  i_com varchar(3999),
  i_ban varchar(3999),
  obs varchar(3999),
  alerta smallint,
  classe char(1),
  tolatr integer,
  limcred numeric(13,2),
  vencto_cred date,
  e_ender char(50),
  e_bairr char(20),
  id_municipio_entrega integer,
  e_cep char(9),
  c_ender char(50),
  c_bairr char(20),
  id_municipio_cobranca integer,
  c_cep char(9),
  c_ctb_consig integer,
  natur char(20),
  id_st smallint,
  dt_ult_verif date,
  codigo_vend_prep integer,
  repr_nome char(40),
  repr_ddd char(4),
  repr_fone char(20),
  repr_fax char(8),
  cc1 char(12),
  fornecedor char(1),
  cliente char(1),
  id_ant_forne integer,
  idxfti tsvector,
  dt_atual date,
  apelido char(30),
  senha_web char(20),
  abater_desc_fin smallint,
  id_empresa integer,
  CONSTRAINT corrent_keyid PRIMARY KEY (id_corrent)
);
ALTER TABLE tov.corrent
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS pesso smallint,
  ADD COLUMN IF NOT EXISTS consfinal smallint,
  ADD COLUMN IF NOT EXISTS cgcpf char(18),
  ADD COLUMN IF NOT EXISTS inscr char(18),
  ADD COLUMN IF NOT EXISTS razao char(65),
  ADD COLUMN IF NOT EXISTS endereco char(50),
  ADD COLUMN IF NOT EXISTS cxpostal integer,
  ADD COLUMN IF NOT EXISTS compl char(25),
  ADD COLUMN IF NOT EXISTS bairr char(20),
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS cep char(9),
  ADD COLUMN IF NOT EXISTS grupo_eco char(30),
  ADD COLUMN IF NOT EXISTS ddd char(4),
  ADD COLUMN IF NOT EXISTS telef char(35),
  ADD COLUMN IF NOT EXISTS fax char(8),
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS cod_vendedor integer,
  ADD COLUMN IF NOT EXISTS cod_vendedor2 integer,
  ADD COLUMN IF NOT EXISTS c_ctb integer,
  ADD COLUMN IF NOT EXISTS codigo char(10),
  ADD COLUMN IF NOT EXISTS id_tipo integer,
  ADD COLUMN IF NOT EXISTS id_regiao integer,
  ADD COLUMN IF NOT EXISTS suf_cgcpf char(3),
  ADD COLUMN IF NOT EXISTS cod_pais integer,
  ADD COLUMN IF NOT EXISTS st_especifica char(20),
  ADD COLUMN IF NOT EXISTS indicador_ie smallint,
  ADD COLUMN IF NOT EXISTS num_endereco char(20),
  ADD COLUMN IF NOT EXISTS nasct date,
  ADD COLUMN IF NOT EXISTS sexo smallint,
  ADD COLUMN IF NOT EXISTS e_civ smallint,
  ADD COLUMN IF NOT EXISTS pai char(40),
  ADD COLUMN IF NOT EXISTS mae char(40),
  ADD COLUMN IF NOT EXISTS conju char(40),
  ADD COLUMN IF NOT EXISTS ocupa char(30),
  ADD COLUMN IF NOT EXISTS c_spc char(10),
  ADD COLUMN IF NOT EXISTS t_ser integer,
  ADD COLUMN IF NOT EXISTS l_tra char(40),
  ADD COLUMN IF NOT EXISTS t_end integer,
  ADD COLUMN IF NOT EXISTS inscr_pro char(15),
  ADD COLUMN IF NOT EXISTS ci1 char(2),
  ADD COLUMN IF NOT EXISTS ci2 integer,
  ADD COLUMN IF NOT EXISTS orgex char(5),
  ADD COLUMN IF NOT EXISTS uf char(2),
  ADD COLUMN IF NOT EXISTS dtemi date,
  ADD COLUMN IF NOT EXISTS ct_nu integer,
  ADD COLUMN IF NOT EXISTS ct_se integer,
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS conta char(25),
  ADD COLUMN IF NOT EXISTS c_dm_nascto integer,
  ADD COLUMN IF NOT EXISTS c_fone char(20),
  ADD COLUMN IF NOT EXISTS con_f char(25),
  ADD COLUMN IF NOT EXISTS f_dm_nascto integer,
  ADD COLUMN IF NOT EXISTS f_fone char(20),
  ADD COLUMN IF NOT EXISTS banc1 integer,
  ADD COLUMN IF NOT EXISTS banc2 integer,
  ADD COLUMN IF NOT EXISTS banc3 integer,
  ADD COLUMN IF NOT EXISTS agen1 char(8),
  ADD COLUMN IF NOT EXISTS agen2 char(8),
  ADD COLUMN IF NOT EXISTS agen3 char(8),
  ADD COLUMN IF NOT EXISTS nagen1 char(30),
  ADD COLUMN IF NOT EXISTS nagen2 char(30),
  ADD COLUMN IF NOT EXISTS nagen3 char(30),
  ADD COLUMN IF NOT EXISTS dt_const date,
  ADD COLUMN IF NOT EXISTS no_reg char(10),
  ADD COLUMN IF NOT EXISTS dt_reg date,
  ADD COLUMN IF NOT EXISTS hor_descarga char(15),
  ADD COLUMN IF NOT EXISTS fat_anul double precision,
  ADD COLUMN IF NOT EXISTS cap_social double precision,
  ADD COLUMN IF NOT EXISTS cap_realiz double precision,
  ADD COLUMN IF NOT EXISTS cap_aberto smallint,
  ADD COLUMN IF NOT EXISTS con_ac_privado smallint,
  ADD COLUMN IF NOT EXISTS con_ac_nacional smallint,
  ADD COLUMN IF NOT EXISTS ramo_ativ char(50),
  ADD COLUMN IF NOT EXISTS cod_ativ_ir integer,
  ADD COLUMN IF NOT EXISTS no_empregados integer,
  ADD COLUMN IF NOT EXISTS importa smallint,
  ADD COLUMN IF NOT EXISTS p_importa integer,
  ADD COLUMN IF NOT EXISTS exporta smallint,
  ADD COLUMN IF NOT EXISTS p_exporta integer,
  ADD COLUMN IF NOT EXISTS princ_produ1 char(35),
  ADD COLUMN IF NOT EXISTS princ_produ2 char(35),
  ADD COLUMN IF NOT EXISTS princ_produ3 char(35),
  ADD COLUMN IF NOT EXISTS perc_vendas1 smallint,
  ADD COLUMN IF NOT EXISTS perc_vendas2 smallint,
  ADD COLUMN IF NOT EXISTS perc_vendas3 smallint,
  ADD COLUMN IF NOT EXISTS inscr_municipal char(20),
  ADD COLUMN IF NOT EXISTS cod_formapag integer,
  ADD COLUMN IF NOT EXISTS aviso_protesto smallint,
  ADD COLUMN IF NOT EXISTS id_moeda integer,
  ADD COLUMN IF NOT EXISTS tp_desconto smallint,
  ADD COLUMN IF NOT EXISTS tx_desc_financ numeric(7,2),
  ADD COLUMN IF NOT EXISTS cod_obs_nf integer,
  ADD COLUMN IF NOT EXISTS descr_obs_nf char(100),
  ADD COLUMN IF NOT EXISTS inscr_suframa char(15),
  ADD COLUMN IF NOT EXISTS validade_suframa date,
  ADD COLUMN IF NOT EXISTS cod_repart_fiscal char(20),
  ADD COLUMN IF NOT EXISTS lei_livre char(15),
  ADD COLUMN IF NOT EXISTS cod_pauta integer,
  ADD COLUMN IF NOT EXISTS obs_entrega varchar(3999),
  ADD COLUMN IF NOT EXISTS perc_carga_trib numeric(7,2),
  ADD COLUMN IF NOT EXISTS enquadramento char(3),
  ADD COLUMN IF NOT EXISTS id_tpcobr integer,
  ADD COLUMN IF NOT EXISTS tx_tol_dif_pedido numeric(7,2),
  ADD COLUMN IF NOT EXISTS cod_vendedor3 integer,
  ADD COLUMN IF NOT EXISTS cod_tes integer,
  ADD COLUMN IF NOT EXISTS id_transportadora integer,
  ADD COLUMN IF NOT EXISTS id_redesp integer,
  ADD COLUMN IF NOT EXISTS redesp_frete smallint,
  ADD COLUMN IF NOT EXISTS e_mail char(80),
  ADD COLUMN IF NOT EXISTS www char(40),
  ADD COLUMN IF NOT EXISTS regra_exclusiva char(30),
  ADD COLUMN IF NOT EXISTS email_nfe char(200),
  ADD COLUMN IF NOT EXISTS i_com varchar(3999),
  ADD COLUMN IF NOT EXISTS i_ban varchar(3999),
  ADD COLUMN IF NOT EXISTS obs varchar(3999),
  ADD COLUMN IF NOT EXISTS alerta smallint,
  ADD COLUMN IF NOT EXISTS classe char(1),
  ADD COLUMN IF NOT EXISTS tolatr integer,
  ADD COLUMN IF NOT EXISTS limcred numeric(13,2),
  ADD COLUMN IF NOT EXISTS vencto_cred date,
  ADD COLUMN IF NOT EXISTS e_ender char(50),
  ADD COLUMN IF NOT EXISTS e_bairr char(20),
  ADD COLUMN IF NOT EXISTS id_municipio_entrega integer,
  ADD COLUMN IF NOT EXISTS e_cep char(9),
  ADD COLUMN IF NOT EXISTS c_ender char(50),
  ADD COLUMN IF NOT EXISTS c_bairr char(20),
  ADD COLUMN IF NOT EXISTS id_municipio_cobranca integer,
  ADD COLUMN IF NOT EXISTS c_cep char(9),
  ADD COLUMN IF NOT EXISTS c_ctb_consig integer,
  ADD COLUMN IF NOT EXISTS natur char(20),
  ADD COLUMN IF NOT EXISTS id_st smallint,
  ADD COLUMN IF NOT EXISTS dt_ult_verif date,
  ADD COLUMN IF NOT EXISTS codigo_vend_prep integer,
  ADD COLUMN IF NOT EXISTS repr_nome char(40),
  ADD COLUMN IF NOT EXISTS repr_ddd char(4),
  ADD COLUMN IF NOT EXISTS repr_fone char(20),
  ADD COLUMN IF NOT EXISTS repr_fax char(8),
  ADD COLUMN IF NOT EXISTS cc1 char(12),
  ADD COLUMN IF NOT EXISTS fornecedor char(1),
  ADD COLUMN IF NOT EXISTS cliente char(1),
  ADD COLUMN IF NOT EXISTS id_ant_forne integer,
  ADD COLUMN IF NOT EXISTS idxfti tsvector,
  ADD COLUMN IF NOT EXISTS dt_atual date,
  ADD COLUMN IF NOT EXISTS apelido char(30),
  ADD COLUMN IF NOT EXISTS senha_web char(20),
  ADD COLUMN IF NOT EXISTS abater_desc_fin smallint,
  ADD COLUMN IF NOT EXISTS id_empresa integer;
CREATE INDEX IF NOT EXISTS corrent_keyrazao ON tov.corrent (razao, id_corrent);
CREATE UNIQUE INDEX IF NOT EXISTS corrent_keycgc ON tov.corrent (cgcpf, suf_cgcpf);
CREATE INDEX IF NOT EXISTS corrent_keyvende ON tov.corrent (cod_vendedor, id_corrent);
CREATE INDEX IF NOT EXISTS corrent_keyfanta ON tov.corrent (nome, id_corrent);
CREATE UNIQUE INDEX IF NOT EXISTS corrent_keyapelido ON tov.corrent (apelido, id_corrent);
CREATE INDEX IF NOT EXISTS corrent_idxfti ON tov.corrent USING gin (idxfti);
--RUN--

--SEQ 0006
-- regiao (REG)
CREATE TABLE IF NOT EXISTS tov.regiao (
  id_regiao serial NOT NULL,
  descricao char(60),
  ativa smallint,
  CONSTRAINT pk_regiao PRIMARY KEY (id_regiao)
);
ALTER TABLE tov.regiao
  ADD COLUMN IF NOT EXISTS descricao char(60),
  ADD COLUMN IF NOT EXISTS ativa smallint;
CREATE INDEX IF NOT EXISTS regiao_keynome ON tov.regiao (descricao, id_regiao);
--RUN--

--SEQ 0007
-- recbtos (REC)
CREATE TABLE IF NOT EXISTS tov.recbtos (
  id_recbto serial NOT NULL,
  id_ctr integer,
  forma smallint,
  data date,
  data_credito date,
  valor numeric(13,2),
  obs char(255),
  id_banco integer,
  docto integer,
  tarif_cobranca numeric(13,2),
  bom date,
  id_cheque integer,
  com_data_credito date,
  com_base numeric(15,2),
  com_valor numeric(15,2),
  com_dt_pg date,
  com_status smallint,
  contabilizado char(1),
  vl_desconto numeric(13,2),
  vl_juros numeric(13,2),
  tx_desconto numeric(7,2),
  vl_cap_rec numeric(15,2),
  vl_desp_rec numeric(15,2),
  vl_jur_rec numeric(15,2),
  id_emp_baixa integer,
  vl_desc_cap_desp numeric(13,2),
  id_lancto integer,
  id_entrada integer,
  tx_cambio numeric(7,4),
  vl_cambio numeric(13,2),
  com_dt_pg_vend2 date,
  CONSTRAINT recbtos_keyid PRIMARY KEY (id_recbto)
);
ALTER TABLE tov.recbtos
  ADD COLUMN IF NOT EXISTS id_ctr integer,
  ADD COLUMN IF NOT EXISTS forma smallint,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS data_credito date,
  ADD COLUMN IF NOT EXISTS valor numeric(13,2),
  ADD COLUMN IF NOT EXISTS obs char(255),
  ADD COLUMN IF NOT EXISTS id_banco integer,
  ADD COLUMN IF NOT EXISTS docto integer,
  ADD COLUMN IF NOT EXISTS tarif_cobranca numeric(13,2),
  ADD COLUMN IF NOT EXISTS bom date,
  ADD COLUMN IF NOT EXISTS id_cheque integer,
  ADD COLUMN IF NOT EXISTS com_data_credito date,
  ADD COLUMN IF NOT EXISTS com_base numeric(15,2),
  ADD COLUMN IF NOT EXISTS com_valor numeric(15,2),
  ADD COLUMN IF NOT EXISTS com_dt_pg date,
  ADD COLUMN IF NOT EXISTS com_status smallint,
  ADD COLUMN IF NOT EXISTS contabilizado char(1),
  ADD COLUMN IF NOT EXISTS vl_desconto numeric(13,2),
  ADD COLUMN IF NOT EXISTS vl_juros numeric(13,2),
  ADD COLUMN IF NOT EXISTS tx_desconto numeric(7,2),
  ADD COLUMN IF NOT EXISTS vl_cap_rec numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_desp_rec numeric(15,2),
  ADD COLUMN IF NOT EXISTS vl_jur_rec numeric(15,2),
  ADD COLUMN IF NOT EXISTS id_emp_baixa integer,
  ADD COLUMN IF NOT EXISTS vl_desc_cap_desp numeric(13,2),
  ADD COLUMN IF NOT EXISTS id_lancto integer,
  ADD COLUMN IF NOT EXISTS id_entrada integer,
  ADD COLUMN IF NOT EXISTS tx_cambio numeric(7,4),
  ADD COLUMN IF NOT EXISTS vl_cambio numeric(13,2),
  ADD COLUMN IF NOT EXISTS com_dt_pg_vend2 date;
CREATE INDEX IF NOT EXISTS recbtos_keyid_ctr ON tov.recbtos (id_ctr, id_recbto);
CREATE UNIQUE INDEX IF NOT EXISTS recbtos_keydata ON tov.recbtos (data, id_recbto);
CREATE INDEX IF NOT EXISTS recbtos_keyid_cheque ON tov.recbtos (id_cheque, id_recbto);
CREATE INDEX IF NOT EXISTS recbtos_keyid_entrada ON tov.recbtos (id_entrada, id_recbto);
--RUN--

--SEQ 0008
-- portador (POR)
CREATE TABLE IF NOT EXISTS tov.portador (
  id integer NOT NULL,
  nome char(40),
  nome_correntista char(30),
  banco char(35),
  banco_num integer,
  agenc char(35),
  agencia_num integer,
  agencia_dv char(2),
  ender char(40),
  munic char(30),
  uf char(2),
  id_municipio integer,
  cep char(9),
  bairr char(30),
  cc_num integer,
  cc_dv char(2),
  cod_ctb integer,
  cod_ctb_desconto integer,
  porta smallint,
  cobra smallint,
  cc smallint,
  mod_bloq varchar(199),
  pre_n_nr char(15),
  seq_n_nr integer,
  cobr_codempresa char(20),
  cobr_carteira char(3),
  vl_tarifa numeric(13,2),
  tx_juros_mes numeric(7,2),
  tx_iof_mes numeric(9,4),
  tx_cpmf numeric(5,2),
  tx_iss numeric(5,2),
  tx_servico numeric(5,2),
  vl_servico numeric(13,2),
  d_mais smallint,
  tx_juros_reembolso numeric(7,2),
  dias_reembolso integer,
  tx_juros_prorrogacao numeric(7,2),
  vl_tarifa_reeb_prorr numeric(13,2),
  limite_operacional numeric(13,2),
  si_fluxo_caixa smallint,
  imp_bloq_dup smallint,
  usuarios_lanctos char(1050),
  dias_lib_cobranca smallint,
  data_bloq_lancto date,
  dt_ini_contab date,
  dias_protesto smallint,
  status smallint,
  ativo smallint,
  cobr_convenio integer,
  cobr_variacao char(2),
  cod_ctb_cobr integer,
  cnpj_correntista char(18),
  pref_boleto smallint,
  CONSTRAINT portador_keyid PRIMARY KEY (id)
);
ALTER TABLE tov.portador
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS nome_correntista char(30),
  ADD COLUMN IF NOT EXISTS banco char(35),
  ADD COLUMN IF NOT EXISTS banco_num integer,
  ADD COLUMN IF NOT EXISTS agenc char(35),
  ADD COLUMN IF NOT EXISTS agencia_num integer,
  ADD COLUMN IF NOT EXISTS agencia_dv char(2),
  ADD COLUMN IF NOT EXISTS ender char(40),
  ADD COLUMN IF NOT EXISTS munic char(30),
  ADD COLUMN IF NOT EXISTS uf char(2),
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS cep char(9),
  ADD COLUMN IF NOT EXISTS bairr char(30),
  ADD COLUMN IF NOT EXISTS cc_num integer,
  ADD COLUMN IF NOT EXISTS cc_dv char(2),
  ADD COLUMN IF NOT EXISTS cod_ctb integer,
  ADD COLUMN IF NOT EXISTS cod_ctb_desconto integer,
  ADD COLUMN IF NOT EXISTS porta smallint,
  ADD COLUMN IF NOT EXISTS cobra smallint,
  ADD COLUMN IF NOT EXISTS cc smallint,
  ADD COLUMN IF NOT EXISTS mod_bloq varchar(199),
  ADD COLUMN IF NOT EXISTS pre_n_nr char(15),
  ADD COLUMN IF NOT EXISTS seq_n_nr integer,
  ADD COLUMN IF NOT EXISTS cobr_codempresa char(20),
  ADD COLUMN IF NOT EXISTS cobr_carteira char(3),
  ADD COLUMN IF NOT EXISTS vl_tarifa numeric(13,2),
  ADD COLUMN IF NOT EXISTS tx_juros_mes numeric(7,2),
  ADD COLUMN IF NOT EXISTS tx_iof_mes numeric(9,4),
  ADD COLUMN IF NOT EXISTS tx_cpmf numeric(5,2),
  ADD COLUMN IF NOT EXISTS tx_iss numeric(5,2),
  ADD COLUMN IF NOT EXISTS tx_servico numeric(5,2),
  ADD COLUMN IF NOT EXISTS vl_servico numeric(13,2),
  ADD COLUMN IF NOT EXISTS d_mais smallint,
  ADD COLUMN IF NOT EXISTS tx_juros_reembolso numeric(7,2),
  ADD COLUMN IF NOT EXISTS dias_reembolso integer,
  ADD COLUMN IF NOT EXISTS tx_juros_prorrogacao numeric(7,2),
  ADD COLUMN IF NOT EXISTS vl_tarifa_reeb_prorr numeric(13,2),
  ADD COLUMN IF NOT EXISTS limite_operacional numeric(13,2),
  ADD COLUMN IF NOT EXISTS si_fluxo_caixa smallint,
  ADD COLUMN IF NOT EXISTS imp_bloq_dup smallint,
  ADD COLUMN IF NOT EXISTS usuarios_lanctos char(1050),
  ADD COLUMN IF NOT EXISTS dias_lib_cobranca smallint,
  ADD COLUMN IF NOT EXISTS data_bloq_lancto date,
  ADD COLUMN IF NOT EXISTS dt_ini_contab date,
  ADD COLUMN IF NOT EXISTS dias_protesto smallint,
  ADD COLUMN IF NOT EXISTS status smallint,
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS cobr_convenio integer,
  ADD COLUMN IF NOT EXISTS cobr_variacao char(2),
  ADD COLUMN IF NOT EXISTS cod_ctb_cobr integer,
  ADD COLUMN IF NOT EXISTS cnpj_correntista char(18),
  ADD COLUMN IF NOT EXISTS pref_boleto smallint;
CREATE INDEX IF NOT EXISTS portador_keynome ON tov.portador (nome, id);
CREATE INDEX IF NOT EXISTS portador_keyagencia ON tov.portador (agencia_num, cc_num, id);
--RUN--

--SEQ 0009
-- transp (TRA)
CREATE TABLE IF NOT EXISTS tov.transp (
  id_transp serial NOT NULL,
  tipo smallint,
  nome char(40),
  ender char(40),
  munic char(30),
  uf char(2),
  cgcpf char(18),
  ie char(20),
  placa char(7),
  ufplaca char(2),
  fone char(30),
  obs varchar(1023),
  ativo smallint,
  rntc_veiculo char(20),
  email_nfe char(200),
  CONSTRAINT transp_keyid PRIMARY KEY (id_transp)
);
ALTER TABLE tov.transp
  ADD COLUMN IF NOT EXISTS tipo smallint,
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS ender char(40),
  ADD COLUMN IF NOT EXISTS munic char(30),
  ADD COLUMN IF NOT EXISTS uf char(2),
  ADD COLUMN IF NOT EXISTS cgcpf char(18),
  ADD COLUMN IF NOT EXISTS ie char(20),
  ADD COLUMN IF NOT EXISTS placa char(7),
  ADD COLUMN IF NOT EXISTS ufplaca char(2),
  ADD COLUMN IF NOT EXISTS fone char(30),
  ADD COLUMN IF NOT EXISTS obs varchar(1023),
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS rntc_veiculo char(20),
  ADD COLUMN IF NOT EXISTS email_nfe char(200);
CREATE INDEX IF NOT EXISTS transp_keynome ON tov.transp (nome, id_transp);
CREATE INDEX IF NOT EXISTS transp_keyplaca ON tov.transp (placa, id_transp);
--RUN--

--SEQ 0010
-- forne (FOR)
CREATE TABLE IF NOT EXISTS tov.forne (
  id_forne serial NOT NULL,
  nome char(50),
  fanta char(40),
  pesso smallint,
  cnpj_cpf char(18),
  inscr char(15),
  endereco char(50),
  id_municipio integer,
  cep char(9),
  bairr char(20),
  conta char(20),
  ddd char(4),
  fone char(20),
  fax char(20),
  repre char(20),
  dddr char(4),
  teler char(20),
  faxr char(8),
  cadas date,
  compr date,
  clasf char(4),
  codigo_ef integer,
  codigo_contabil integer,
  banco char(25),
  agenc char(30),
  cagen char(10),
  cc char(12),
  col_ender char(40),
  col_bairro char(20),
  col_cep integer,
  col_id_municipio integer,
  e_mail char(40),
  obs varchar(999),
  categoria char(30),
  transportador smallint,
  num_endereco char(20),
  cod_ccusto integer,
  id_natureza integer,
  rntrc_transp char(20),
  tp_transp smallint,
  apelido char(30),
  enquadramento char(3),
  id_empresa integer,
  CONSTRAINT forne_keyid PRIMARY KEY (id_forne)
);
ALTER TABLE tov.forne
  ADD COLUMN IF NOT EXISTS nome char(50),
  ADD COLUMN IF NOT EXISTS fanta char(40),
  ADD COLUMN IF NOT EXISTS pesso smallint,
  ADD COLUMN IF NOT EXISTS cnpj_cpf char(18),
  ADD COLUMN IF NOT EXISTS inscr char(15),
  ADD COLUMN IF NOT EXISTS endereco char(50),
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS cep char(9),
  ADD COLUMN IF NOT EXISTS bairr char(20),
  ADD COLUMN IF NOT EXISTS conta char(20),
  ADD COLUMN IF NOT EXISTS ddd char(4),
  ADD COLUMN IF NOT EXISTS fone char(20),
  ADD COLUMN IF NOT EXISTS fax char(20),
  ADD COLUMN IF NOT EXISTS repre char(20),
  ADD COLUMN IF NOT EXISTS dddr char(4),
  ADD COLUMN IF NOT EXISTS teler char(20),
  ADD COLUMN IF NOT EXISTS faxr char(8),
  ADD COLUMN IF NOT EXISTS cadas date,
  ADD COLUMN IF NOT EXISTS compr date,
  ADD COLUMN IF NOT EXISTS clasf char(4),
  ADD COLUMN IF NOT EXISTS codigo_ef integer,
  ADD COLUMN IF NOT EXISTS codigo_contabil integer,
  ADD COLUMN IF NOT EXISTS banco char(25),
  ADD COLUMN IF NOT EXISTS agenc char(30),
  ADD COLUMN IF NOT EXISTS cagen char(10),
  ADD COLUMN IF NOT EXISTS cc char(12),
  ADD COLUMN IF NOT EXISTS col_ender char(40),
  ADD COLUMN IF NOT EXISTS col_bairro char(20),
  ADD COLUMN IF NOT EXISTS col_cep integer,
  ADD COLUMN IF NOT EXISTS col_id_municipio integer,
  ADD COLUMN IF NOT EXISTS e_mail char(40),
  ADD COLUMN IF NOT EXISTS obs varchar(999),
  ADD COLUMN IF NOT EXISTS categoria char(30),
  ADD COLUMN IF NOT EXISTS transportador smallint,
  ADD COLUMN IF NOT EXISTS num_endereco char(20),
  ADD COLUMN IF NOT EXISTS cod_ccusto integer,
  ADD COLUMN IF NOT EXISTS id_natureza integer,
  ADD COLUMN IF NOT EXISTS rntrc_transp char(20),
  ADD COLUMN IF NOT EXISTS tp_transp smallint,
  ADD COLUMN IF NOT EXISTS apelido char(30),
  ADD COLUMN IF NOT EXISTS enquadramento char(3),
  ADD COLUMN IF NOT EXISTS id_empresa integer;
-- The supplier list searches the full-text vector kept by the database.
ALTER TABLE tov.forne ADD COLUMN IF NOT EXISTS idxfti tsvector;
CREATE INDEX IF NOT EXISTS forne_idxfti ON tov.forne USING gin (idxfti);
CREATE INDEX IF NOT EXISTS forne_keynome ON tov.forne (nome, id_forne);
CREATE INDEX IF NOT EXISTS forne_keyfanta ON tov.forne (fanta, id_forne);
CREATE UNIQUE INDEX IF NOT EXISTS forne_keycgcpf ON tov.forne (cnpj_cpf);
CREATE INDEX IF NOT EXISTS forne_keyid_municipio ON tov.forne (id_municipio, id_forne);
CREATE UNIQUE INDEX IF NOT EXISTS forne_keyapelido ON tov.forne (apelido, id_forne);
--RUN--

--SEQ 0011
-- ctr (CTR)
CREATE TABLE IF NOT EXISTS tov.ctr (
  id_ctr serial NOT NULL,
  id_empresa integer,
  id_entrega integer,
  id_nf integer,
  prefixo char(3),
  numero char(12),
  docto char(10),
  porta integer,
  deved integer,
  emiss date,
  vecto date,
  valor numeric(15,2),
  recbt numeric(15,2),
  saldo numeric(15,2),
  desco numeric(15,2),
  juros numeric(15,2),
  cod_vendedor integer,
  bcomis numeric(15,2),
  comis numeric(9,2),
  especie char(5),
  nbanco char(20),
  desp_cobranca numeric(13,2),
  id_tpcobr integer,
  status smallint,
  situacao char(1),
  id_lumocont integer,
  id_viagem integer,
  CONSTRAINT ctr_keyid PRIMARY KEY (id_ctr)
);
ALTER TABLE tov.ctr
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS id_entrega integer,
  ADD COLUMN IF NOT EXISTS id_nf integer,
  ADD COLUMN IF NOT EXISTS prefixo char(3),
  ADD COLUMN IF NOT EXISTS numero char(12),
  ADD COLUMN IF NOT EXISTS docto char(10),
  ADD COLUMN IF NOT EXISTS porta integer,
  ADD COLUMN IF NOT EXISTS deved integer,
  ADD COLUMN IF NOT EXISTS emiss date,
  ADD COLUMN IF NOT EXISTS vecto date,
  ADD COLUMN IF NOT EXISTS valor numeric(15,2),
  ADD COLUMN IF NOT EXISTS recbt numeric(15,2),
  ADD COLUMN IF NOT EXISTS saldo numeric(15,2),
  ADD COLUMN IF NOT EXISTS desco numeric(15,2),
  ADD COLUMN IF NOT EXISTS juros numeric(15,2),
  ADD COLUMN IF NOT EXISTS cod_vendedor integer,
  ADD COLUMN IF NOT EXISTS bcomis numeric(15,2),
  ADD COLUMN IF NOT EXISTS comis numeric(9,2),
  ADD COLUMN IF NOT EXISTS especie char(5),
  ADD COLUMN IF NOT EXISTS nbanco char(20),
  ADD COLUMN IF NOT EXISTS desp_cobranca numeric(13,2),
  ADD COLUMN IF NOT EXISTS id_tpcobr integer,
  ADD COLUMN IF NOT EXISTS status smallint,
  ADD COLUMN IF NOT EXISTS situacao char(1),
  ADD COLUMN IF NOT EXISTS id_lumocont integer,
  ADD COLUMN IF NOT EXISTS id_viagem integer;
CREATE UNIQUE INDEX IF NOT EXISTS ctr_keypref_numero_empresa ON tov.ctr (prefixo, numero, id_empresa);
CREATE INDEX IF NOT EXISTS ctr_keynumero ON tov.ctr (numero, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keyid_entrega ON tov.ctr (id_entrega, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keyid_nf ON tov.ctr (id_nf, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keydeved ON tov.ctr (deved, vecto, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keyportador ON tov.ctr (porta, id_ctr);
CREATE UNIQUE INDEX IF NOT EXISTS ctr_keyvecto ON tov.ctr (vecto, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keyvende ON tov.ctr (cod_vendedor, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keynbanco_empresa ON tov.ctr (nbanco, id_empresa, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keyid_viagem ON tov.ctr (id_viagem, id_ctr);
CREATE INDEX IF NOT EXISTS ctr_keyid_lumocont ON tov.ctr (id_lumocont, id_ctr);
--RUN--

--SEQ 0012
-- indice (IND)
CREATE TABLE IF NOT EXISTS calbet.indice (
  id_indice serial NOT NULL,
  id_moeind integer,
  data date,
  valor numeric(21,6),
  vl_parcela numeric(13,2),
  CONSTRAINT indice_pk_indice PRIMARY KEY (id_indice)
);
ALTER TABLE calbet.indice
  ADD COLUMN IF NOT EXISTS id_moeind integer,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS valor numeric(21,6),
  ADD COLUMN IF NOT EXISTS vl_parcela numeric(13,2);
CREATE INDEX IF NOT EXISTS indice_keymoeind ON calbet.indice (id_moeind, id_indice);
CREATE UNIQUE INDEX IF NOT EXISTS indice_keydata ON calbet.indice (id_moeind, data);
--RUN--

--SEQ 0013
-- moeind (MOE)
CREATE TABLE IF NOT EXISTS calbet.moeind (
  id serial NOT NULL,
  tipo smallint,
  d_sing char(45),
  d_plur char(45),
  a_sing char(10),
  a_plur char(10),
  dt_inicial date,
  dt_fim date,
  vl_conv numeric(13,2),
  perio smallint,
  cdeci smallint,
  tipo_indicador char(1),
  CONSTRAINT moeind_keyid PRIMARY KEY (id)
);
ALTER TABLE calbet.moeind
  ADD COLUMN IF NOT EXISTS tipo smallint,
  ADD COLUMN IF NOT EXISTS d_sing char(45),
  ADD COLUMN IF NOT EXISTS d_plur char(45),
  ADD COLUMN IF NOT EXISTS a_sing char(10),
  ADD COLUMN IF NOT EXISTS a_plur char(10),
  ADD COLUMN IF NOT EXISTS dt_inicial date,
  ADD COLUMN IF NOT EXISTS dt_fim date,
  ADD COLUMN IF NOT EXISTS vl_conv numeric(13,2),
  ADD COLUMN IF NOT EXISTS perio smallint,
  ADD COLUMN IF NOT EXISTS cdeci smallint,
  ADD COLUMN IF NOT EXISTS tipo_indicador char(1);
CREATE INDEX IF NOT EXISTS moeind_keyd_sing ON calbet.moeind (d_sing, id);
--RUN--

--SEQ 0014
-- grupocontas (GRUPOCONTAS)
CREATE TABLE IF NOT EXISTS calbet.grupocontas (
  id_grupocontas serial,
  id_empresa integer,
  grupo char(5),
  codigo char(20),
  nivel smallint,
  indicador char(1),
  descricao char(50)
);
ALTER TABLE calbet.grupocontas
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS grupo char(5),
  ADD COLUMN IF NOT EXISTS codigo char(20),
  ADD COLUMN IF NOT EXISTS nivel smallint,
  ADD COLUMN IF NOT EXISTS indicador char(1),
  ADD COLUMN IF NOT EXISTS descricao char(50);
CREATE UNIQUE INDEX IF NOT EXISTS grupocontas_pk_grupocontas ON calbet.grupocontas (id_grupocontas);
CREATE UNIQUE INDEX IF NOT EXISTS grupocontas_keycodigo ON calbet.grupocontas (codigo, grupo, id_empresa);
--RUN--

--SEQ 0015
-- ctbcontaxpcr (CTBCONTAXPCR)
CREATE TABLE IF NOT EXISTS calbet.ctbcontaxpcr (
  id_ctbcontaxpcr serial NOT NULL,
  id_ctbconta integer,
  id_planorefsped integer,
  CONSTRAINT ctbcontaxpcr_pk_ctbcontaxpcr PRIMARY KEY (id_ctbcontaxpcr)
);
ALTER TABLE calbet.ctbcontaxpcr
  ADD COLUMN IF NOT EXISTS id_ctbconta integer,
  ADD COLUMN IF NOT EXISTS id_planorefsped integer;
--RUN--

--SEQ 0016
-- sisemp (SISEMP)
CREATE TABLE IF NOT EXISTS calbet.empresa (
  id_empresa integer NOT NULL,
  nome char(45),
  nome_junta char(65),
  logra char(3),
  ender char(30),
  numer char(5),
  compl char(20),
  bairro char(20),
  codmun integer,
  cep integer,
  estado char(2),
  insce char(20),
  tipo_inscricao smallint,
  inscricao char(18),
  tele1 char(13),
  tele2 char(13),
  fax char(13),
  dtinicio date,
  dtbloqueio date,
  natjud integer,
  cnae integer,
  cae integer,
  ipi smallint,
  icms smallint,
  iss smallint,
  st_icms smallint,
  capit numeric(15,2),
  pemi integer,
  pent integer,
  psai integer,
  picms integer,
  pipi integer,
  piss integer,
  pinv integer,
  plmc integer,
  nrjunta char(15),
  datareg date,
  cnd smallint,
  crs smallint,
  cnfn smallint,
  cnuf smallint,
  cnpm smallint,
  id_enq integer,
  vct_cartao_cgc date,
  ctrl_credito_icms smallint,
  arbitra numeric(15,2),
  id_matriz integer,
  fp_adto numeric(7,2),
  fp_provi numeric(7,2),
  fp_arrend numeric(7,2),
  fp_med_13 smallint,
  fp_mes_pagto_adiant_13 smallint,
  fantasia char(60),
  fp_respo char(20),
  fp_fgts_bco integer,
  fp_fgts_cod char(14),
  fp_fgts_reco smallint,
  fp_fgts_centra integer,
  fp_fgts_cp41 numeric(7,2),
  fp_sat_inss numeric(7,2),
  codigo_fpas integer,
  codigo_terceiros integer,
  codigo_pagto_gps integer,
  aliq_terceiros numeric(7,2),
  aliq_rat numeric(7,2),
  fp_tipo_fil smallint,
  fp_grps_empre integer,
  ativ_obrig_inss smallint,
  fp_darf_dtini date,
  fp_darf_dtfim date,
  fp_rais_natu integer,
  fp_obra_cei char(20),
  fp_ir_ramo integer,
  fp_ibge_ramo integer,
  fp_cta_bco integer,
  fp_cta_num char(9),
  fp_conve numeric(7,2),
  fp_diretor numeric(7,2),
  fp_empre smallint,
  fp_ativ_ini date,
  fp_ativ_fim date,
  fp_motivo smallint,
  fp_mudanca date,
  fp_muda_cgc date,
  fp_causa smallint,
  fp_cgc_anti char(20),
  fp_pis_age integer,
  fp_pis_age2 integer,
  fp_porte_emp smallint,
  fp_medias smallint,
  fp_mes_media smallint,
  ctb_icms integer,
  ctb_icms_h integer,
  ctb_icms_recol integer,
  ctb_icms_recol_h integer,
  ctb_icms_recup integer,
  ctb_icms_recup_h integer,
  situacao smallint,
  cndau smallint,
  rais_dtbase smallint,
  rais_pat smallint,
  fp_simples smallint,
  rais_naogera smallint,
  data_baixa date,
  caged_dt_1decl date,
  caged_naogera smallint,
  p_isencao_filantropia numeric(7,2),
  ctb_exercicio integer,
  ctb_mascara char(17),
  ctb_dt_bloq date,
  e_mail char(50),
  ctb_hist_estorno_ap integer,
  ctb_hist_credito_ap integer,
  ctb_hist_recup integer,
  ctb_hist_recup_ipi integer,
  ctb_hist_simples integer,
  id_contador integer,
  data_encerramento date,
  pis_cofins_nao_cumulativo smallint,
  tipo_estabelecimento integer,
  calcula_dsr char(1),
  sefip_cnae_preponderante integer,
  sefip_alt_endereco date,
  sefip_alt_cnae date,
  calcular_folha smallint,
  grupo char(30),
  apelido char(40),
  im char(20),
  inscr_suframa char(9),
  gera_sped_fiscal smallint,
  perfil_sped char(1),
  gera_sped_contabil smallint,
  plano_contas_ref integer,
  data_arq_conv date,
  CONSTRAINT empresa_keyid PRIMARY KEY (id_empresa)
);
ALTER TABLE calbet.empresa
  ADD COLUMN IF NOT EXISTS nome char(45),
  ADD COLUMN IF NOT EXISTS nome_junta char(65),
  ADD COLUMN IF NOT EXISTS logra char(3),
  ADD COLUMN IF NOT EXISTS ender char(30),
  ADD COLUMN IF NOT EXISTS numer char(5),
  ADD COLUMN IF NOT EXISTS compl char(20),
  ADD COLUMN IF NOT EXISTS bairro char(20),
  ADD COLUMN IF NOT EXISTS codmun integer,
  ADD COLUMN IF NOT EXISTS cep integer,
  ADD COLUMN IF NOT EXISTS estado char(2),
  ADD COLUMN IF NOT EXISTS insce char(20),
  ADD COLUMN IF NOT EXISTS tipo_inscricao smallint,
  ADD COLUMN IF NOT EXISTS inscricao char(18),
  ADD COLUMN IF NOT EXISTS tele1 char(13),
  ADD COLUMN IF NOT EXISTS tele2 char(13),
  ADD COLUMN IF NOT EXISTS fax char(13),
  ADD COLUMN IF NOT EXISTS dtinicio date,
  ADD COLUMN IF NOT EXISTS dtbloqueio date,
  ADD COLUMN IF NOT EXISTS natjud integer,
  ADD COLUMN IF NOT EXISTS cnae integer,
  ADD COLUMN IF NOT EXISTS cae integer,
  ADD COLUMN IF NOT EXISTS ipi smallint,
  ADD COLUMN IF NOT EXISTS icms smallint,
  ADD COLUMN IF NOT EXISTS iss smallint,
  ADD COLUMN IF NOT EXISTS st_icms smallint,
  ADD COLUMN IF NOT EXISTS capit numeric(15,2),
  ADD COLUMN IF NOT EXISTS pemi integer,
  ADD COLUMN IF NOT EXISTS pent integer,
  ADD COLUMN IF NOT EXISTS psai integer,
  ADD COLUMN IF NOT EXISTS picms integer,
  ADD COLUMN IF NOT EXISTS pipi integer,
  ADD COLUMN IF NOT EXISTS piss integer,
  ADD COLUMN IF NOT EXISTS pinv integer,
  ADD COLUMN IF NOT EXISTS plmc integer,
  ADD COLUMN IF NOT EXISTS nrjunta char(15),
  ADD COLUMN IF NOT EXISTS datareg date,
  ADD COLUMN IF NOT EXISTS cnd smallint,
  ADD COLUMN IF NOT EXISTS crs smallint,
  ADD COLUMN IF NOT EXISTS cnfn smallint,
  ADD COLUMN IF NOT EXISTS cnuf smallint,
  ADD COLUMN IF NOT EXISTS cnpm smallint,
  ADD COLUMN IF NOT EXISTS id_enq integer,
  ADD COLUMN IF NOT EXISTS vct_cartao_cgc date,
  ADD COLUMN IF NOT EXISTS ctrl_credito_icms smallint,
  ADD COLUMN IF NOT EXISTS arbitra numeric(15,2),
  ADD COLUMN IF NOT EXISTS id_matriz integer,
  ADD COLUMN IF NOT EXISTS fp_adto numeric(7,2),
  ADD COLUMN IF NOT EXISTS fp_provi numeric(7,2),
  ADD COLUMN IF NOT EXISTS fp_arrend numeric(7,2),
  ADD COLUMN IF NOT EXISTS fp_med_13 smallint,
  ADD COLUMN IF NOT EXISTS fp_mes_pagto_adiant_13 smallint,
  ADD COLUMN IF NOT EXISTS fantasia char(60),
  ADD COLUMN IF NOT EXISTS fp_respo char(20),
  ADD COLUMN IF NOT EXISTS fp_fgts_bco integer,
  ADD COLUMN IF NOT EXISTS fp_fgts_cod char(14),
  ADD COLUMN IF NOT EXISTS fp_fgts_reco smallint,
  ADD COLUMN IF NOT EXISTS fp_fgts_centra integer,
  ADD COLUMN IF NOT EXISTS fp_fgts_cp41 numeric(7,2),
  ADD COLUMN IF NOT EXISTS fp_sat_inss numeric(7,2),
  ADD COLUMN IF NOT EXISTS codigo_fpas integer,
  ADD COLUMN IF NOT EXISTS codigo_terceiros integer,
  ADD COLUMN IF NOT EXISTS codigo_pagto_gps integer,
  ADD COLUMN IF NOT EXISTS aliq_terceiros numeric(7,2),
  ADD COLUMN IF NOT EXISTS aliq_rat numeric(7,2),
  ADD COLUMN IF NOT EXISTS fp_tipo_fil smallint,
  ADD COLUMN IF NOT EXISTS fp_grps_empre integer,
  ADD COLUMN IF NOT EXISTS ativ_obrig_inss smallint,
  ADD COLUMN IF NOT EXISTS fp_darf_dtini date,
  ADD COLUMN IF NOT EXISTS fp_darf_dtfim date,
  ADD COLUMN IF NOT EXISTS fp_rais_natu integer,
  ADD COLUMN IF NOT EXISTS fp_obra_cei char(20),
  ADD COLUMN IF NOT EXISTS fp_ir_ramo integer,
  ADD COLUMN IF NOT EXISTS fp_ibge_ramo integer,
  ADD COLUMN IF NOT EXISTS fp_cta_bco integer,
  ADD COLUMN IF NOT EXISTS fp_cta_num char(9),
  ADD COLUMN IF NOT EXISTS fp_conve numeric(7,2),
  ADD COLUMN IF NOT EXISTS fp_diretor numeric(7,2),
  ADD COLUMN IF NOT EXISTS fp_empre smallint,
  ADD COLUMN IF NOT EXISTS fp_ativ_ini date,
  ADD COLUMN IF NOT EXISTS fp_ativ_fim date,
  ADD COLUMN IF NOT EXISTS fp_motivo smallint,
  ADD COLUMN IF NOT EXISTS fp_mudanca date,
  ADD COLUMN IF NOT EXISTS fp_muda_cgc date,
  ADD COLUMN IF NOT EXISTS fp_causa smallint,
  ADD COLUMN IF NOT EXISTS fp_cgc_anti char(20),
  ADD COLUMN IF NOT EXISTS fp_pis_age integer,
  ADD COLUMN IF NOT EXISTS fp_pis_age2 integer,
  ADD COLUMN IF NOT EXISTS fp_porte_emp smallint,
  ADD COLUMN IF NOT EXISTS fp_medias smallint,
  ADD COLUMN IF NOT EXISTS fp_mes_media smallint,
  ADD COLUMN IF NOT EXISTS ctb_icms integer,
  ADD COLUMN IF NOT EXISTS ctb_icms_h integer,
  ADD COLUMN IF NOT EXISTS ctb_icms_recol integer,
  ADD COLUMN IF NOT EXISTS ctb_icms_recol_h integer,
  ADD COLUMN IF NOT EXISTS ctb_icms_recup integer,
  ADD COLUMN IF NOT EXISTS ctb_icms_recup_h integer,
  ADD COLUMN IF NOT EXISTS situacao smallint,
  ADD COLUMN IF NOT EXISTS cndau smallint,
  ADD COLUMN IF NOT EXISTS rais_dtbase smallint,
  ADD COLUMN IF NOT EXISTS rais_pat smallint,
  ADD COLUMN IF NOT EXISTS fp_simples smallint,
  ADD COLUMN IF NOT EXISTS rais_naogera smallint,
  ADD COLUMN IF NOT EXISTS data_baixa date,
  ADD COLUMN IF NOT EXISTS caged_dt_1decl date,
  ADD COLUMN IF NOT EXISTS caged_naogera smallint,
  ADD COLUMN IF NOT EXISTS p_isencao_filantropia numeric(7,2),
  ADD COLUMN IF NOT EXISTS ctb_exercicio integer,
  ADD COLUMN IF NOT EXISTS ctb_mascara char(17),
  ADD COLUMN IF NOT EXISTS ctb_dt_bloq date,
  ADD COLUMN IF NOT EXISTS e_mail char(50),
  ADD COLUMN IF NOT EXISTS ctb_hist_estorno_ap integer,
  ADD COLUMN IF NOT EXISTS ctb_hist_credito_ap integer,
  ADD COLUMN IF NOT EXISTS ctb_hist_recup integer,
  ADD COLUMN IF NOT EXISTS ctb_hist_recup_ipi integer,
  ADD COLUMN IF NOT EXISTS ctb_hist_simples integer,
  ADD COLUMN IF NOT EXISTS id_contador integer,
  ADD COLUMN IF NOT EXISTS data_encerramento date,
  ADD COLUMN IF NOT EXISTS pis_cofins_nao_cumulativo smallint,
  ADD COLUMN IF NOT EXISTS tipo_estabelecimento integer,
  ADD COLUMN IF NOT EXISTS calcula_dsr char(1),
  ADD COLUMN IF NOT EXISTS sefip_cnae_preponderante integer,
  ADD COLUMN IF NOT EXISTS sefip_alt_endereco date,
  ADD COLUMN IF NOT EXISTS sefip_alt_cnae date,
  ADD COLUMN IF NOT EXISTS calcular_folha smallint,
  ADD COLUMN IF NOT EXISTS grupo char(30),
  ADD COLUMN IF NOT EXISTS apelido char(40),
  ADD COLUMN IF NOT EXISTS im char(20),
  ADD COLUMN IF NOT EXISTS inscr_suframa char(9),
  ADD COLUMN IF NOT EXISTS gera_sped_fiscal smallint,
  ADD COLUMN IF NOT EXISTS perfil_sped char(1),
  ADD COLUMN IF NOT EXISTS gera_sped_contabil smallint,
  ADD COLUMN IF NOT EXISTS plano_contas_ref integer,
  ADD COLUMN IF NOT EXISTS data_arq_conv date;
CREATE INDEX IF NOT EXISTS empresa_keynatjud ON calbet.empresa (natjud, id_empresa);
CREATE INDEX IF NOT EXISTS empresa_keycnae ON calbet.empresa (cnae, id_empresa);
CREATE INDEX IF NOT EXISTS empresa_keycae ON calbet.empresa (cae, id_empresa);
CREATE UNIQUE INDEX IF NOT EXISTS empresa_keycgc ON calbet.empresa (inscricao);
CREATE INDEX IF NOT EXISTS empresa_keycodmun ON calbet.empresa (codmun, id_empresa);
CREATE INDEX IF NOT EXISTS empresa_keynome ON calbet.empresa (nome, id_empresa);
CREATE INDEX IF NOT EXISTS empresa_keyie ON calbet.empresa (insce, id_empresa);
--RUN--

--SEQ 0017
-- ctbhisto (CTBHISTO)
CREATE TABLE IF NOT EXISTS calbet.ctbhisto (
  id_ctbhisto serial NOT NULL,
  id_empresa integer,
  codigo integer,
  histo char(140),
  apelido char(30),
  cod_fato integer,
  descr_fato char(40),
  ativo smallint,
  CONSTRAINT ctbhisto_pk_ctbhisto PRIMARY KEY (id_ctbhisto)
);
ALTER TABLE calbet.ctbhisto
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS histo char(140),
  ADD COLUMN IF NOT EXISTS apelido char(30),
  ADD COLUMN IF NOT EXISTS cod_fato integer,
  ADD COLUMN IF NOT EXISTS descr_fato char(40),
  ADD COLUMN IF NOT EXISTS ativo smallint;
CREATE UNIQUE INDEX IF NOT EXISTS ctbhisto_keycodigo ON calbet.ctbhisto (codigo, id_empresa);
CREATE INDEX IF NOT EXISTS ctbhisto_keyhisto ON calbet.ctbhisto (histo, codigo, id_ctbhisto);
CREATE UNIQUE INDEX IF NOT EXISTS ctbhisto_keyapelido ON calbet.ctbhisto (apelido, id_empresa);
--RUN--

--SEQ 0018
-- ctbconta (CTBCONTA)
CREATE TABLE IF NOT EXISTS calbet.ctbconta (
  id_ctbconta serial NOT NULL,
  id_empresa integer,
  codigo integer,
  mascara char(17),
  nome char(40),
  ana_sin char(1),
  data date,
  tip_conta integer,
  codigo_tipo integer,
  cod_matriz_filial integer,
  hist_db integer,
  hist_cr integer,
  cta_financeira smallint,
  infusuario smallint,
  si_valor numeric(7,2),
  si_dc char(1),
  apelido char(30),
  nivel smallint,
  idxfti tsvector,
  cod_natureza integer,
  cod_conta_sup integer,
  grupo_dre char(20),
  grupo_dlpa char(20),
  grupo_doar char(20),
  grupo_dmpl char(20),
  ativa smallint,
  data_inativa date,
  data_alteracao date,
  ctb_dt_bloq date,
  grupo_dfc char(20),
  grupo_dva char(20),
  CONSTRAINT ctbconta_pk_ctbconta PRIMARY KEY (id_ctbconta)
);
ALTER TABLE calbet.ctbconta
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS mascara char(17),
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS ana_sin char(1),
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS tip_conta integer,
  ADD COLUMN IF NOT EXISTS codigo_tipo integer,
  ADD COLUMN IF NOT EXISTS cod_matriz_filial integer,
  ADD COLUMN IF NOT EXISTS hist_db integer,
  ADD COLUMN IF NOT EXISTS hist_cr integer,
  ADD COLUMN IF NOT EXISTS cta_financeira smallint,
  ADD COLUMN IF NOT EXISTS infusuario smallint,
  ADD COLUMN IF NOT EXISTS si_valor numeric(7,2),
  ADD COLUMN IF NOT EXISTS si_dc char(1),
  ADD COLUMN IF NOT EXISTS apelido char(30),
  ADD COLUMN IF NOT EXISTS nivel smallint,
  ADD COLUMN IF NOT EXISTS idxfti tsvector,
  ADD COLUMN IF NOT EXISTS cod_natureza integer,
  ADD COLUMN IF NOT EXISTS cod_conta_sup integer,
  ADD COLUMN IF NOT EXISTS grupo_dre char(20),
  ADD COLUMN IF NOT EXISTS grupo_dlpa char(20),
  ADD COLUMN IF NOT EXISTS grupo_doar char(20),
  ADD COLUMN IF NOT EXISTS grupo_dmpl char(20),
  ADD COLUMN IF NOT EXISTS ativa smallint,
  ADD COLUMN IF NOT EXISTS data_inativa date,
  ADD COLUMN IF NOT EXISTS data_alteracao date,
  ADD COLUMN IF NOT EXISTS ctb_dt_bloq date,
  ADD COLUMN IF NOT EXISTS grupo_dfc char(20),
  ADD COLUMN IF NOT EXISTS grupo_dva char(20);
CREATE UNIQUE INDEX IF NOT EXISTS ctbconta_keycodigo ON calbet.ctbconta (codigo, id_empresa);
CREATE UNIQUE INDEX IF NOT EXISTS ctbconta_keymascara ON calbet.ctbconta (mascara, nome, codigo);
CREATE INDEX IF NOT EXISTS ctbconta_keynome ON calbet.ctbconta (nome, codigo, id_ctbconta);
CREATE UNIQUE INDEX IF NOT EXISTS ctbconta_keytip_conta ON calbet.ctbconta (tip_conta, codigo_tipo, cod_matriz_filial, id_empresa);
CREATE UNIQUE INDEX IF NOT EXISTS ctbconta_keyapelido ON calbet.ctbconta (apelido, id_empresa);
CREATE INDEX IF NOT EXISTS ctbconta_idxfti ON calbet.ctbconta USING gin (idxfti);
--RUN--

--SEQ 0019
-- tes (TES)
CREATE TABLE IF NOT EXISTS calbet.tes (
  id_tes integer NOT NULL,
  id_empresa integer,
  codigo integer,
  ativo smallint,
  tipo char(1),
  descr char(100),
  cfop_dentro integer,
  cfop_fora integer,
  calc_icms smallint,
  calc_ipi smallint,
  calc_pis_cofins smallint,
  descr_desc_icms char(50),
  gerar_ctr smallint,
  atual_estoque smallint,
  cred_icms smallint,
  cred_ipi smallint,
  texto_padrao char(20),
  poder_terc char(1),
  soma_ipi smallint,
  calc_ipi_frete smallint,
  calc_ipi_da smallint,
  vincular_docto smallint,
  baixar_ctr smallint,
  codigo_contabil integer,
  id_natureza integer,
  operacional smallint,
  integrar_qub smallint,
  lancar_icms smallint,
  lancar_ipi smallint,
  conta_deb_ctb char(30),
  hist_deb_ctb char(30),
  conta_cre_ctb char(30),
  hist_cre_ctb char(30),
  cfop_estendido_av char(7),
  cfop_estendido_ap char(7),
  prefixo_ctr char(3),
  gera_prod_fiscal smallint,
  flag_faturamento smallint,
  flag_valor_contabil smallint,
  flag_ativo_permanente smallint,
  flag_compras smallint,
  flag_fat_servicos smallint,
  flag_cons_trib_icms smallint,
  gera_lancto_contabil char(1),
  gera_lancto_fiscal char(1),
  descr_desc_pis_cofins char(50),
  natureza char(1),
  cod_ccusto integer,
  nat_op char(60),
  linha_dacon char(2),
  lancar_ctp smallint,
  gera_estoque_fiscal smallint,
  data_cadastro date,
  gera_deb_especial smallint,
  cod_aj char(10),
  descricao_aj char(100),
  cst_ipi char(2),
  cst_pis integer,
  cst_cofins integer,
  cod_mensagemnf1 integer,
  cod_mensagemnf2 integer,
  fat_qtd_pecas smallint,
  nat_bc_credito char(2),
  ind_orig_cred char(1),
  ind_nat_frt char(1),
  cred_icms_lib_dcip smallint,
  flag_soma_saidas_ciap smallint,
  cod_cred char(3),
  ind_cred_ori smallint,
  nat_receita char(3),
  id_st integer,
  cod_conta_icms_deb integer,
  irrf_retido smallint,
  tes_valida_cons_final smallint,
  tp_atividade_dime integer,
  cod_mot_deson smallint,
  cod_ic_deson integer,
  usar_st_exclusiva smallint,
  codigo_enq_ipi char(3),
  id_estlocal_trx integer,
  exigir_oc smallint,
  CONSTRAINT tes_keyid PRIMARY KEY (id_tes)
);
ALTER TABLE calbet.tes
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS codigo integer,
  ADD COLUMN IF NOT EXISTS ativo smallint,
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS descr char(100),
  ADD COLUMN IF NOT EXISTS cfop_dentro integer,
  ADD COLUMN IF NOT EXISTS cfop_fora integer,
  ADD COLUMN IF NOT EXISTS calc_icms smallint,
  ADD COLUMN IF NOT EXISTS calc_ipi smallint,
  ADD COLUMN IF NOT EXISTS calc_pis_cofins smallint,
  ADD COLUMN IF NOT EXISTS descr_desc_icms char(50),
  ADD COLUMN IF NOT EXISTS gerar_ctr smallint,
  ADD COLUMN IF NOT EXISTS atual_estoque smallint,
  ADD COLUMN IF NOT EXISTS cred_icms smallint,
  ADD COLUMN IF NOT EXISTS cred_ipi smallint,
  ADD COLUMN IF NOT EXISTS texto_padrao char(20),
  ADD COLUMN IF NOT EXISTS poder_terc char(1),
  ADD COLUMN IF NOT EXISTS soma_ipi smallint,
  ADD COLUMN IF NOT EXISTS calc_ipi_frete smallint,
  ADD COLUMN IF NOT EXISTS calc_ipi_da smallint,
  ADD COLUMN IF NOT EXISTS vincular_docto smallint,
  ADD COLUMN IF NOT EXISTS baixar_ctr smallint,
  ADD COLUMN IF NOT EXISTS codigo_contabil integer,
  ADD COLUMN IF NOT EXISTS id_natureza integer,
  ADD COLUMN IF NOT EXISTS operacional smallint,
  ADD COLUMN IF NOT EXISTS integrar_qub smallint,
  ADD COLUMN IF NOT EXISTS lancar_icms smallint,
  ADD COLUMN IF NOT EXISTS lancar_ipi smallint,
  ADD COLUMN IF NOT EXISTS conta_deb_ctb char(30),
  ADD COLUMN IF NOT EXISTS hist_deb_ctb char(30),
  ADD COLUMN IF NOT EXISTS conta_cre_ctb char(30),
  ADD COLUMN IF NOT EXISTS hist_cre_ctb char(30),
  ADD COLUMN IF NOT EXISTS cfop_estendido_av char(7),
  ADD COLUMN IF NOT EXISTS cfop_estendido_ap char(7),
  ADD COLUMN IF NOT EXISTS prefixo_ctr char(3),
  ADD COLUMN IF NOT EXISTS gera_prod_fiscal smallint,
  ADD COLUMN IF NOT EXISTS flag_faturamento smallint,
  ADD COLUMN IF NOT EXISTS flag_valor_contabil smallint,
  ADD COLUMN IF NOT EXISTS flag_ativo_permanente smallint,
  ADD COLUMN IF NOT EXISTS flag_compras smallint,
  ADD COLUMN IF NOT EXISTS flag_fat_servicos smallint,
  ADD COLUMN IF NOT EXISTS flag_cons_trib_icms smallint,
  ADD COLUMN IF NOT EXISTS gera_lancto_contabil char(1),
  ADD COLUMN IF NOT EXISTS gera_lancto_fiscal char(1),
  ADD COLUMN IF NOT EXISTS descr_desc_pis_cofins char(50),
  ADD COLUMN IF NOT EXISTS natureza char(1),
  ADD COLUMN IF NOT EXISTS cod_ccusto integer,
  ADD COLUMN IF NOT EXISTS nat_op char(60),
  ADD COLUMN IF NOT EXISTS linha_dacon char(2),
  ADD COLUMN IF NOT EXISTS lancar_ctp smallint,
  ADD COLUMN IF NOT EXISTS gera_estoque_fiscal smallint,
  ADD COLUMN IF NOT EXISTS data_cadastro date,
  ADD COLUMN IF NOT EXISTS gera_deb_especial smallint,
  ADD COLUMN IF NOT EXISTS cod_aj char(10),
  ADD COLUMN IF NOT EXISTS descricao_aj char(100),
  ADD COLUMN IF NOT EXISTS cst_ipi char(2),
  ADD COLUMN IF NOT EXISTS cst_pis integer,
  ADD COLUMN IF NOT EXISTS cst_cofins integer,
  ADD COLUMN IF NOT EXISTS cod_mensagemnf1 integer,
  ADD COLUMN IF NOT EXISTS cod_mensagemnf2 integer,
  ADD COLUMN IF NOT EXISTS fat_qtd_pecas smallint,
  ADD COLUMN IF NOT EXISTS nat_bc_credito char(2),
  ADD COLUMN IF NOT EXISTS ind_orig_cred char(1),
  ADD COLUMN IF NOT EXISTS ind_nat_frt char(1),
  ADD COLUMN IF NOT EXISTS cred_icms_lib_dcip smallint,
  ADD COLUMN IF NOT EXISTS flag_soma_saidas_ciap smallint,
  ADD COLUMN IF NOT EXISTS cod_cred char(3),
  ADD COLUMN IF NOT EXISTS ind_cred_ori smallint,
  ADD COLUMN IF NOT EXISTS nat_receita char(3),
  ADD COLUMN IF NOT EXISTS id_st integer,
  ADD COLUMN IF NOT EXISTS cod_conta_icms_deb integer,
  ADD COLUMN IF NOT EXISTS irrf_retido smallint,
  ADD COLUMN IF NOT EXISTS tes_valida_cons_final smallint,
  ADD COLUMN IF NOT EXISTS tp_atividade_dime integer,
  ADD COLUMN IF NOT EXISTS cod_mot_deson smallint,
  ADD COLUMN IF NOT EXISTS cod_ic_deson integer,
  ADD COLUMN IF NOT EXISTS usar_st_exclusiva smallint,
  ADD COLUMN IF NOT EXISTS codigo_enq_ipi char(3),
  ADD COLUMN IF NOT EXISTS id_estlocal_trx integer,
  ADD COLUMN IF NOT EXISTS exigir_oc smallint;
CREATE INDEX IF NOT EXISTS tes_keydescr ON calbet.tes (descr, id_tes);
CREATE INDEX IF NOT EXISTS tes_keycodigo ON calbet.tes (codigo, id_empresa, id_tes);
--RUN--

--SEQ 0020
-- contratoxass (CONXASS)
CREATE TABLE IF NOT EXISTS lumo.contratoxass (
  id serial NOT NULL,
  id_contrato integer,
  id_assinante integer,
  CONSTRAINT contratoxass_pk_contatoxass PRIMARY KEY (id)
);
ALTER TABLE lumo.contratoxass
  ADD COLUMN IF NOT EXISTS id_contrato integer,
  ADD COLUMN IF NOT EXISTS id_assinante integer;
--RUN--

--SEQ 0021
-- lumolog (LUMOLOG)
CREATE TABLE IF NOT EXISTS lumo.lumolog (
  id_lumolog serial NOT NULL,
  id_lumoassi integer,
  data date,
  hora time,
  usuario char(12),
  solicitante char(30),
  descricao varchar(511),
  desc_complementar varchar(511),
  cpf char(15),
  data_nascimento date,
  CONSTRAINT lumolog_lumolog_pk PRIMARY KEY (id_lumolog)
);
ALTER TABLE lumo.lumolog
  ADD COLUMN IF NOT EXISTS id_lumoassi integer,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS hora time,
  ADD COLUMN IF NOT EXISTS usuario char(12),
  ADD COLUMN IF NOT EXISTS solicitante char(30),
  ADD COLUMN IF NOT EXISTS descricao varchar(511),
  ADD COLUMN IF NOT EXISTS desc_complementar varchar(511),
  ADD COLUMN IF NOT EXISTS cpf char(15),
  ADD COLUMN IF NOT EXISTS data_nascimento date;
--RUN--

--SEQ 0022
-- lumoativ (LUMOATIV)
CREATE TABLE IF NOT EXISTS lumo.atividades (
  id_atividade serial NOT NULL,
  descricao char(60),
  CONSTRAINT atividades_pk_atividades PRIMARY KEY (id_atividade)
);
ALTER TABLE lumo.atividades
  ADD COLUMN IF NOT EXISTS descricao char(60);
CREATE INDEX IF NOT EXISTS atividades_keydescr ON lumo.atividades (descricao, id_atividade);
--RUN--

--SEQ 0023
-- lumologr (LUMOLOGR)
CREATE TABLE IF NOT EXISTS lumo.tipologr (
  abrev char(4) NOT NULL,
  descricao char(10),
  CONSTRAINT tipologr_primarykey PRIMARY KEY (abrev)
);
ALTER TABLE lumo.tipologr
  ADD COLUMN IF NOT EXISTS descricao char(10);
--RUN--

--SEQ 0024
-- lumotel (LUMOTEL)
CREATE TABLE IF NOT EXISTS lumo.telefones (
  id_telefone serial NOT NULL,
  id_assinante integer,
  ddd integer,
  telefone char(13),
  tipo char(1),
  ramal integer,
  listar char(1),
  conferido char(1),
  id_destaque integer,
  descricao char(20),
  ordem smallint,
  CONSTRAINT telefones_pk_telefones PRIMARY KEY (id_telefone)
);
ALTER TABLE lumo.telefones
  ADD COLUMN IF NOT EXISTS id_assinante integer,
  ADD COLUMN IF NOT EXISTS ddd integer,
  ADD COLUMN IF NOT EXISTS telefone char(13),
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS ramal integer,
  ADD COLUMN IF NOT EXISTS listar char(1),
  ADD COLUMN IF NOT EXISTS conferido char(1),
  ADD COLUMN IF NOT EXISTS id_destaque integer,
  ADD COLUMN IF NOT EXISTS descricao char(20),
  ADD COLUMN IF NOT EXISTS ordem smallint;
CREATE INDEX IF NOT EXISTS telefones_key_id_assinante ON lumo.telefones (id_assinante, id_telefone);
CREATE UNIQUE INDEX IF NOT EXISTS telefones_key_telefones_ddd_telefone_ramal ON lumo.telefones (ddd, telefone, ramal);
CREATE INDEX IF NOT EXISTS telefones_keyordem ON lumo.telefones (ordem, id_telefone);
--RUN--

--SEQ 0025
-- lumomun (LUMOMUN)
CREATE TABLE IF NOT EXISTS lumo.municipios (
  id_municipio serial NOT NULL,
  nome char(40),
  estado char(2),
  cep integer,
  ddd integer,
  CONSTRAINT municipios_primarykey PRIMARY KEY (id_municipio)
);
ALTER TABLE lumo.municipios
  ADD COLUMN IF NOT EXISTS nome char(40),
  ADD COLUMN IF NOT EXISTS estado char(2),
  ADD COLUMN IF NOT EXISTS cep integer,
  ADD COLUMN IF NOT EXISTS ddd integer;
CREATE INDEX IF NOT EXISTS municipios_key_nome ON lumo.municipios (nome, id_municipio);
--RUN--

--SEQ 0026
-- lumoassi (LUMOASSI)
CREATE TABLE IF NOT EXISTS lumo.assinantes (
  id_assinante serial NOT NULL,
  pessoa char(1),
  nome char(60),
  tipologr char(4),
  endereco char(60),
  numero integer,
  complemento char(20),
  id_bairro integer,
  id_municipio integer,
  id_atividade integer,
  cliente_lista char(1),
  cnpj_cpf char(18),
  cliente_web char(1),
  texto_web char(100),
  site char(1),
  url_site char(40),
  email char(40),
  nome_abrev char(60),
  endereco_abrev char(60),
  CONSTRAINT assinantes_pk_lumoassi PRIMARY KEY (id_assinante)
);
ALTER TABLE lumo.assinantes
  ADD COLUMN IF NOT EXISTS pessoa char(1),
  ADD COLUMN IF NOT EXISTS nome char(60),
  ADD COLUMN IF NOT EXISTS tipologr char(4),
  ADD COLUMN IF NOT EXISTS endereco char(60),
  ADD COLUMN IF NOT EXISTS numero integer,
  ADD COLUMN IF NOT EXISTS complemento char(20),
  ADD COLUMN IF NOT EXISTS id_bairro integer,
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS id_atividade integer,
  ADD COLUMN IF NOT EXISTS cliente_lista char(1),
  ADD COLUMN IF NOT EXISTS cnpj_cpf char(18),
  ADD COLUMN IF NOT EXISTS cliente_web char(1),
  ADD COLUMN IF NOT EXISTS texto_web char(100),
  ADD COLUMN IF NOT EXISTS site char(1),
  ADD COLUMN IF NOT EXISTS url_site char(40),
  ADD COLUMN IF NOT EXISTS email char(40),
  ADD COLUMN IF NOT EXISTS nome_abrev char(60),
  ADD COLUMN IF NOT EXISTS endereco_abrev char(60);
CREATE INDEX IF NOT EXISTS assinantes_key_nome ON lumo.assinantes (nome, id_assinante);
--RUN--

--SEQ 0027
-- lumodest (LUMODEST)
CREATE TABLE IF NOT EXISTS lumo.destaques (
  id_destaque serial NOT NULL,
  id_assinante integer,
  nome char(60),
  tipo char(1),
  id_municipio integer,
  inf_endereco smallint,
  tipologr char(4),
  endereco char(60),
  numero integer,
  destaque_azul smallint,
  CONSTRAINT destaques_pk_destaque PRIMARY KEY (id_destaque)
);
ALTER TABLE lumo.destaques
  ADD COLUMN IF NOT EXISTS id_assinante integer,
  ADD COLUMN IF NOT EXISTS nome char(60),
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS inf_endereco smallint,
  ADD COLUMN IF NOT EXISTS tipologr char(4),
  ADD COLUMN IF NOT EXISTS endereco char(60),
  ADD COLUMN IF NOT EXISTS numero integer,
  ADD COLUMN IF NOT EXISTS destaque_azul smallint;
CREATE INDEX IF NOT EXISTS destaques_key_id_assinante ON lumo.destaques (id_assinante, id_destaque);
--RUN--

--SEQ 0028
-- lumobair (LUMOBAIR)
CREATE TABLE IF NOT EXISTS lumo.bairros (
  id_bairro serial NOT NULL,
  id_municipio integer,
  tipo char(1),
  nome char(30),
  CONSTRAINT bairros_primarykey PRIMARY KEY (id_bairro)
);
ALTER TABLE lumo.bairros
  ADD COLUMN IF NOT EXISTS id_municipio integer,
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS nome char(30);
CREATE INDEX IF NOT EXISTS bairros_key_nome ON lumo.bairros (nome, id_bairro);
--RUN--

--SEQ 0029
-- lumolist (LUMOLIST)
CREATE TABLE IF NOT EXISTS lumo.lista (
  id_lista serial NOT NULL,
  descricao char(80),
  data1 date,
  data2 date,
  ativa smallint,
  CONSTRAINT lista_keyid PRIMARY KEY (id_lista)
);
ALTER TABLE lumo.lista
  ADD COLUMN IF NOT EXISTS descricao char(80),
  ADD COLUMN IF NOT EXISTS data1 date,
  ADD COLUMN IF NOT EXISTS data2 date,
  ADD COLUMN IF NOT EXISTS ativa smallint;
CREATE INDEX IF NOT EXISTS lista_keydescricao ON lumo.lista (descricao, id_lista);
--RUN--

--SEQ 0030
-- lumocont (LUMOCONT)
CREATE SEQUENCE IF NOT EXISTS lumo.contrato_id_contrato_seq;
CREATE TABLE IF NOT EXISTS lumo.contrato (
  id integer DEFAULT nextval('lumo.contrato_id_contrato_seq') NOT NULL,
  numero integer,
  data date,
  id_lista integer,
  id_cliente integer,
  contato char(40),
  id_vendedor integer,
  taxa_comissao numeric(5,2),
  id_publicidade integer,
  foto_publicidade smallint,
  valor_contrato numeric(13,2),
  valor_rec_antecipado numeric(13,2),
  condicao_pagto integer,
  id_cobranca integer,
  data_faturamento date,
  obs char(1024),
  CONSTRAINT contrato_keyid PRIMARY KEY (id)
);
ALTER TABLE lumo.contrato
  ADD COLUMN IF NOT EXISTS numero integer,
  ADD COLUMN IF NOT EXISTS data date,
  ADD COLUMN IF NOT EXISTS id_lista integer,
  ADD COLUMN IF NOT EXISTS id_cliente integer,
  ADD COLUMN IF NOT EXISTS contato char(40),
  ADD COLUMN IF NOT EXISTS id_vendedor integer,
  ADD COLUMN IF NOT EXISTS taxa_comissao numeric(5,2),
  ADD COLUMN IF NOT EXISTS id_publicidade integer,
  ADD COLUMN IF NOT EXISTS foto_publicidade smallint,
  ADD COLUMN IF NOT EXISTS valor_contrato numeric(13,2),
  ADD COLUMN IF NOT EXISTS valor_rec_antecipado numeric(13,2),
  ADD COLUMN IF NOT EXISTS condicao_pagto integer,
  ADD COLUMN IF NOT EXISTS id_cobranca integer,
  ADD COLUMN IF NOT EXISTS data_faturamento date,
  ADD COLUMN IF NOT EXISTS obs char(1024);
ALTER SEQUENCE lumo.contrato_id_contrato_seq OWNED BY lumo.contrato.id;
CREATE UNIQUE INDEX IF NOT EXISTS contrato_keynumero ON lumo.contrato (numero);
CREATE INDEX IF NOT EXISTS contrato_keydata ON lumo.contrato (data, id);
CREATE INDEX IF NOT EXISTS contrato_keyid_cliente ON lumo.contrato (id_cliente, data, id);
--RUN--

--SEQ 0031
-- Directory data model: the serial sequences under the names the program
-- reads new ids back from, owned by their columns, and never behind an id
-- already stored (tables made by other programs may carry other sequences).
DO $$
DECLARE
  s record;
  seq text;
  mx bigint;
  lv bigint;
  called boolean;
BEGIN
  FOR s IN SELECT * FROM (VALUES
        ('assinantes', 'id_assinante'),
        ('telefones', 'id_telefone'),
        ('destaques', 'id_destaque'),
        ('lumolog', 'id_lumolog'),
        ('bairros', 'id_bairro'),
        ('municipios', 'id_municipio'),
        ('atividades', 'id_atividade')) AS v(tab, col)
  LOOP
    seq := s.tab || '_' || s.col || '_seq';
    EXECUTE format('CREATE SEQUENCE IF NOT EXISTS lumo.%I', seq);
    EXECUTE format('ALTER SEQUENCE lumo.%I OWNED BY lumo.%I.%I', seq, s.tab, s.col);
    EXECUTE format('ALTER TABLE lumo.%I ALTER COLUMN %I SET DEFAULT nextval(%L::regclass)',
                   s.tab, s.col, 'lumo.' || seq);
    EXECUTE format('SELECT max(%I) FROM lumo.%I', s.col, s.tab) INTO mx;
    EXECUTE format('SELECT last_value, is_called FROM lumo.%I', seq) INTO lv, called;
    IF mx IS NOT NULL AND (mx > lv OR (mx = lv AND NOT called)) THEN
      PERFORM setval('lumo.' || quote_ident(seq), mx, true);
    END IF;
  END LOOP;
END $$;
-- Defaults of the rows the import writes through SQL: a new subscriber is no
-- customer of the list, the web or a site; a new phone is an ordinary line
-- printed in both listings, with extension 0 (so that the unique key of DDD,
-- number and extension holds) and found by the import that made it (never
-- 'N', which would report it as missing); a new highlight is printed, black,
-- without an address of its own; a new neighbourhood is a "Bairro".
ALTER TABLE lumo.assinantes
  ALTER COLUMN cliente_lista SET DEFAULT 'N',
  ALTER COLUMN cliente_web SET DEFAULT 'N',
  ALTER COLUMN site SET DEFAULT 'N';
ALTER TABLE lumo.telefones
  ALTER COLUMN tipo SET DEFAULT 'T',
  ALTER COLUMN ramal SET DEFAULT 0,
  ALTER COLUMN listar SET DEFAULT 'A',
  ALTER COLUMN conferido SET DEFAULT 'S';
ALTER TABLE lumo.destaques
  ALTER COLUMN tipo SET DEFAULT 'I',
  ALTER COLUMN inf_endereco SET DEFAULT 0,
  ALTER COLUMN destaque_azul SET DEFAULT 0;
ALTER TABLE lumo.bairros
  ALTER COLUMN tipo SET DEFAULT 'B';
-- The names the register lists page over are never NULL, so that a page
-- boundary is one row comparison over the name index.
UPDATE lumo.bairros SET nome = '' WHERE nome IS NULL;
ALTER TABLE lumo.bairros ALTER COLUMN nome SET DEFAULT '', ALTER COLUMN nome SET NOT NULL;
UPDATE lumo.municipios SET nome = '' WHERE nome IS NULL;
ALTER TABLE lumo.municipios ALTER COLUMN nome SET DEFAULT '', ALTER COLUMN nome SET NOT NULL;
UPDATE lumo.atividades SET descricao = '' WHERE descricao IS NULL;
ALTER TABLE lumo.atividades ALTER COLUMN descricao SET DEFAULT '', ALTER COLUMN descricao SET NOT NULL;
-- Change log of the subscriber import (no table declaration: SQL only).
-- Writers name id_assinante, usuario, operacao and historico; the database
-- fills the id and the time of insertion.
CREATE TABLE IF NOT EXISTS lumo.log (
  id_log serial NOT NULL,
  id_assinante integer,
  usuario varchar(20),
  operacao varchar(20),
  historico text,
  data_hora timestamp without time zone NOT NULL DEFAULT now(),
  CONSTRAINT log_pk_log PRIMARY KEY (id_log)
);
ALTER TABLE lumo.log
  ADD COLUMN IF NOT EXISTS id_assinante integer,
  ADD COLUMN IF NOT EXISTS usuario varchar(20),
  ADD COLUMN IF NOT EXISTS operacao varchar(20),
  ADD COLUMN IF NOT EXISTS historico text,
  ADD COLUMN IF NOT EXISTS data_hora timestamp without time zone DEFAULT now();
ALTER TABLE lumo.log ALTER COLUMN data_hora SET DEFAULT now();
--RUN--

--SEQ 0032
-- Directory indexes beyond the declared keys: the neighbourhoods of one
-- municipality in name and id order, the rows that use a neighbourhood,
-- municipality, activity or street type, the subscribers and highlights of
-- one municipality (statistics, typesetting view), the change log by
-- subscriber and time, and a subscriber's contracts.
CREATE INDEX IF NOT EXISTS bairros_municipio_nome ON lumo.bairros (id_municipio, nome, id_bairro);
CREATE INDEX IF NOT EXISTS bairros_municipio_id ON lumo.bairros (id_municipio, id_bairro);
CREATE INDEX IF NOT EXISTS assinantes_bairro ON lumo.assinantes (id_bairro, id_assinante);
CREATE INDEX IF NOT EXISTS assinantes_municipio ON lumo.assinantes (id_municipio, id_assinante);
CREATE INDEX IF NOT EXISTS assinantes_atividade ON lumo.assinantes (id_atividade);
CREATE INDEX IF NOT EXISTS assinantes_tipologr ON lumo.assinantes (tipologr);
CREATE INDEX IF NOT EXISTS destaques_municipio ON lumo.destaques (id_municipio, id_destaque);
CREATE INDEX IF NOT EXISTS destaques_tipologr ON lumo.destaques (tipologr);
CREATE INDEX IF NOT EXISTS telefones_destaque ON lumo.telefones (id_destaque, ordem, id_telefone);
CREATE INDEX IF NOT EXISTS log_assinante ON lumo.log (id_assinante, data_hora, id_log);
CREATE INDEX IF NOT EXISTS log_data_hora ON lumo.log (data_hora);
CREATE INDEX IF NOT EXISTS contratoxass_assinante ON lumo.contratoxass (id_assinante, id_contrato);
-- Accent- and case-free names, as the duplicate checks and the searches
-- compare them (equality and LIKE prefixes), where our to_ascii exists.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS bairros_nome_ascii
      ON lumo.bairros (id_municipio, upper(compat.to_ascii(nome::text)) text_pattern_ops);
    CREATE INDEX IF NOT EXISTS municipios_nome_ascii
      ON lumo.municipios (upper(compat.to_ascii(nome::text)) text_pattern_ops);
    CREATE INDEX IF NOT EXISTS atividades_descricao_ascii
      ON lumo.atividades (upper(compat.to_ascii(descricao::text)) text_pattern_ops);
  END IF;
END $$;
--RUN--

--SEQ 0033
-- A neighbourhood, municipality, activity or street type still in use is
-- never deleted, whichever program tries: the delete is refused with the
-- name of what uses it, so no subscriber, highlight or neighbourhood is left
-- pointing at nothing. (References are not foreign keys: subscribers keep a
-- neighbourhood, activity or street type of 0 or blank meaning none.)
CREATE OR REPLACE FUNCTION lumo.fn_exclusao_em_uso() RETURNS trigger
  LANGUAGE plpgsql AS $$
DECLARE
  usos text := '';
BEGIN
  IF TG_TABLE_NAME = 'bairros' THEN
    IF EXISTS (SELECT 1 FROM lumo.assinantes WHERE id_bairro = OLD.id_bairro) THEN
      usos := 'assinantes';
    END IF;
    IF usos <> '' THEN
      RAISE EXCEPTION 'O bairro % está em uso por % e não pode ser excluído.', rtrim(OLD.nome), usos
        USING ERRCODE = '23503';
    END IF;
  ELSIF TG_TABLE_NAME = 'municipios' THEN
    IF EXISTS (SELECT 1 FROM lumo.assinantes WHERE id_municipio = OLD.id_municipio) THEN
      usos := 'assinantes';
    END IF;
    IF EXISTS (SELECT 1 FROM lumo.destaques WHERE id_municipio = OLD.id_municipio) THEN
      usos := usos || CASE WHEN usos = '' THEN '' ELSE ', ' END || 'destaques';
    END IF;
    IF EXISTS (SELECT 1 FROM lumo.bairros WHERE id_municipio = OLD.id_municipio) THEN
      usos := usos || CASE WHEN usos = '' THEN '' ELSE ', ' END || 'bairros';
    END IF;
    IF usos <> '' THEN
      RAISE EXCEPTION 'O município % está em uso por % e não pode ser excluído.', rtrim(OLD.nome), usos
        USING ERRCODE = '23503';
    END IF;
  ELSIF TG_TABLE_NAME = 'atividades' THEN
    IF EXISTS (SELECT 1 FROM lumo.assinantes WHERE id_atividade = OLD.id_atividade) THEN
      RAISE EXCEPTION 'A atividade % está em uso por assinantes e não pode ser excluída.', rtrim(OLD.descricao)
        USING ERRCODE = '23503';
    END IF;
  ELSIF TG_TABLE_NAME = 'tipologr' THEN
    IF EXISTS (SELECT 1 FROM lumo.assinantes WHERE tipologr = OLD.abrev) THEN
      usos := 'assinantes';
    END IF;
    IF EXISTS (SELECT 1 FROM lumo.destaques WHERE tipologr = OLD.abrev) THEN
      usos := usos || CASE WHEN usos = '' THEN '' ELSE ', ' END || 'destaques';
    END IF;
    IF usos <> '' THEN
      RAISE EXCEPTION 'O tipo de logradouro % está em uso por % e não pode ser excluído.', rtrim(OLD.abrev), usos
        USING ERRCODE = '23503';
    END IF;
  END IF;
  RETURN OLD;
END $$;
DROP TRIGGER IF EXISTS trg_exclusao_em_uso ON lumo.bairros;
CREATE TRIGGER trg_exclusao_em_uso BEFORE DELETE ON lumo.bairros
  FOR EACH ROW EXECUTE FUNCTION lumo.fn_exclusao_em_uso();
DROP TRIGGER IF EXISTS trg_exclusao_em_uso ON lumo.municipios;
CREATE TRIGGER trg_exclusao_em_uso BEFORE DELETE ON lumo.municipios
  FOR EACH ROW EXECUTE FUNCTION lumo.fn_exclusao_em_uso();
DROP TRIGGER IF EXISTS trg_exclusao_em_uso ON lumo.atividades;
CREATE TRIGGER trg_exclusao_em_uso BEFORE DELETE ON lumo.atividades
  FOR EACH ROW EXECUTE FUNCTION lumo.fn_exclusao_em_uso();
DROP TRIGGER IF EXISTS trg_exclusao_em_uso ON lumo.tipologr;
CREATE TRIGGER trg_exclusao_em_uso BEFORE DELETE ON lumo.tipologr
  FOR EACH ROW EXECUTE FUNCTION lumo.fn_exclusao_em_uso();
--RUN--

--SEQ 0034
-- Subscriber statistics of each directory municipality (the municipality
-- form's tab): phones of its subscribers by kind (t ordinary lines and fax,
-- c mobiles, x switchboards, r extensions; a highlight's own phones are not
-- counted), their total, the subscribers who are customers of the printed
-- list or the web, and taxa, the customers per hundred phones (0 without
-- phones). A filter on id_municipio reaches the indexes of one municipality.
CREATE OR REPLACE VIEW lumo.vresumo_lumo AS
SELECT m.id_municipio, f.t, f.c, f.x, f.r, f.total, k.clientes,
       CASE WHEN f.total = 0 THEN 0::numeric(12,2)
            ELSE round(k.clientes * 100.0 / f.total, 2)::numeric(12,2) END AS taxa
  FROM lumo.municipios m
  CROSS JOIN LATERAL (
        SELECT count(*) FILTER (WHERE coalesce(tel.tipo, '') NOT IN ('C', 'P', 'R')) AS t,
               count(*) FILTER (WHERE tel.tipo = 'C') AS c,
               count(*) FILTER (WHERE tel.tipo = 'P') AS x,
               count(*) FILTER (WHERE tel.tipo = 'R') AS r,
               count(*) AS total
          FROM lumo.assinantes a
          JOIN lumo.telefones tel ON tel.id_assinante = a.id_assinante
         WHERE a.id_municipio = m.id_municipio) f
  CROSS JOIN LATERAL (
        SELECT count(*) AS clientes
          FROM lumo.assinantes a
         WHERE a.id_municipio = m.id_municipio
           AND (a.cliente_lista = 'S' OR a.cliente_web = 'S')) k;
-- Listing lines of the printed directory, read by position by the
-- typesetting export: 1 name, 2 street type, 3 street, 4 house number,
-- 5 subscriber, 6 origin ('P' own listing, 'D' highlight), 7 customer flag,
-- 8 highlight (NULL for an own listing), 9 neighbourhood, 10 blue (1),
-- 11 the subscriber's latest advertising contract (0 none), then the
-- municipality in whose directory the line is listed. Every subscriber has
-- its own line; the printed highlights of customers of the list add theirs,
-- with their own address when they have one.
CREATE OR REPLACE VIEW lumo.vlista1 AS
SELECT a.nome, a.tipologr, a.endereco, a.numero, a.id_assinante,
       'P'::char(1) AS origem, a.cliente_lista AS cliente, NULL::integer AS id_destaque,
       a.id_bairro, 0::smallint AS azul,
       coalesce((SELECT max(cx.id_contrato) FROM lumo.contratoxass cx
                  WHERE cx.id_assinante = a.id_assinante), 0) AS id_contrato,
       a.id_municipio
  FROM lumo.assinantes a
UNION ALL
SELECT d.nome,
       CASE WHEN d.inf_endereco = 1 THEN d.tipologr ELSE a.tipologr END,
       CASE WHEN d.inf_endereco = 1 THEN d.endereco ELSE a.endereco END,
       CASE WHEN d.inf_endereco = 1 THEN d.numero ELSE a.numero END,
       d.id_assinante, 'D'::char(1), a.cliente_lista, d.id_destaque,
       a.id_bairro, coalesce(d.destaque_azul, 0)::smallint,
       coalesce((SELECT max(cx.id_contrato) FROM lumo.contratoxass cx
                  WHERE cx.id_assinante = d.id_assinante), 0),
       d.id_municipio
  FROM lumo.destaques d
  JOIN lumo.assinantes a ON a.id_assinante = d.id_assinante
 WHERE d.tipo = 'I' AND a.cliente_lista = 'S';
--RUN--

--SEQ 0035
-- The statistics of a directory municipality count from indexes alone: its
-- customers, and its subscribers' phones by kind.
CREATE INDEX IF NOT EXISTS assinantes_municipio_clientes ON lumo.assinantes (id_municipio)
  WHERE cliente_lista = 'S' OR cliente_web = 'S';
CREATE INDEX IF NOT EXISTS telefones_assinante_tipo ON lumo.telefones (id_assinante, tipo);
--RUN--

--SEQ 0036
-- The name searches page in the accent-free order of the name, compared byte
-- by byte: one index gives both the rows a prefix matches and their order,
-- so a search reads only the page it shows, whatever the text.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS bairros_municipio_nome_folded
      ON lumo.bairros (id_municipio, (upper(compat.to_ascii(nome::text))) COLLATE "C", id_bairro);
    CREATE INDEX IF NOT EXISTS municipios_nome_folded
      ON lumo.municipios ((upper(compat.to_ascii(nome::text))) COLLATE "C", id_municipio);
    CREATE INDEX IF NOT EXISTS atividades_descricao_folded
      ON lumo.atividades ((upper(compat.to_ascii(descricao::text))) COLLATE "C", id_atividade);
    CREATE INDEX IF NOT EXISTS corrent_razao_folded
      ON tov.corrent ((upper(compat.to_ascii(razao::text))) COLLATE "C", id_corrent);
    CREATE INDEX IF NOT EXISTS corrent_nome_folded
      ON tov.corrent ((upper(compat.to_ascii(nome::text))) COLLATE "C", id_corrent);
  END IF;
END $$;
--RUN--

--SEQ 0037
-- The statistics' "Relação Fones/Clientes": taxa is the ratio of phones to
-- customers as a percentage (phones per hundred customers; 0 without
-- customers), no longer its inverse.
CREATE OR REPLACE VIEW lumo.vresumo_lumo AS
SELECT m.id_municipio, f.t, f.c, f.x, f.r, f.total, k.clientes,
       CASE WHEN k.clientes = 0 THEN 0::numeric(12,2)
            ELSE round(f.total * 100.0 / k.clientes, 2)::numeric(12,2) END AS taxa
  FROM lumo.municipios m
  CROSS JOIN LATERAL (
        SELECT count(*) FILTER (WHERE coalesce(tel.tipo, '') NOT IN ('C', 'P', 'R')) AS t,
               count(*) FILTER (WHERE tel.tipo = 'C') AS c,
               count(*) FILTER (WHERE tel.tipo = 'P') AS x,
               count(*) FILTER (WHERE tel.tipo = 'R') AS r,
               count(*) AS total
          FROM lumo.assinantes a
          JOIN lumo.telefones tel ON tel.id_assinante = a.id_assinante
         WHERE a.id_municipio = m.id_municipio) f
  CROSS JOIN LATERAL (
        SELECT count(*) AS clientes
          FROM lumo.assinantes a
         WHERE a.id_municipio = m.id_municipio
           AND (a.cliente_lista = 'S' OR a.cliente_web = 'S')) k;
--RUN--

--SEQ 0038
-- DDD, number and extension identify a phone among the subscribers' own
-- phones, and within one highlight: a highlight may print a number its
-- subscriber or another highlight also has (a duplicated highlight copies
-- its numbers). The declared key over the three columns allows duplicates
-- and pages with the phone's id last.
DROP INDEX IF EXISTS lumo.telefones_key_telefones_ddd_telefone_ramal;
CREATE INDEX telefones_key_telefones_ddd_telefone_ramal
  ON lumo.telefones (ddd, telefone, ramal, id_telefone);
CREATE UNIQUE INDEX IF NOT EXISTS telefones_assinante_ddd_telefone_ramal
  ON lumo.telefones (ddd, telefone, ramal) WHERE id_destaque IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS telefones_destaque_ddd_telefone_ramal
  ON lumo.telefones (id_destaque, ddd, telefone, ramal) WHERE id_destaque IS NOT NULL;
--RUN--

--SEQ 0039
-- Orders and deliveries of the management software, where it is not installed:
-- the columns this system reads (payment forms in use, orders to update).
CREATE TABLE IF NOT EXISTS tov.pedidos (
  id_pedido serial NOT NULL,
  id_empresa integer,
  tipo char(1),
  situa smallint,
  cod_formapag integer,
  cod_formapag2 integer,
  CONSTRAINT pedidos_pkey PRIMARY KEY (id_pedido)
);
ALTER TABLE tov.pedidos
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS tipo char(1),
  ADD COLUMN IF NOT EXISTS situa smallint,
  ADD COLUMN IF NOT EXISTS cod_formapag integer,
  ADD COLUMN IF NOT EXISTS cod_formapag2 integer;
-- Where a payment form's code is in use by a company of a head office: 1 in
-- orders (either payment-form column), else 2 in invoices, else 0. A function,
-- so that its plans are made once per connection: each EXISTS is then one
-- index probe over the head office's companies.
CREATE OR REPLACE FUNCTION tov.formapag_em_uso(p_codigo integer, p_matriz integer) RETURNS integer
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM tov.pedidos WHERE cod_formapag = p_codigo AND id_empresa =
               ANY (ARRAY(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz = p_matriz)))
     OR EXISTS (SELECT 1 FROM tov.pedidos WHERE cod_formapag2 = p_codigo AND id_empresa =
               ANY (ARRAY(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz = p_matriz))) THEN
    RETURN 1;
  END IF;
  IF EXISTS (SELECT 1 FROM dulvan.nf WHERE cod_condpagto = p_codigo AND id_empresa =
               ANY (ARRAY(SELECT id_empresa FROM dulvan.empresa WHERE id_matriz = p_matriz))) THEN
    RETURN 2;
  END IF;
  RETURN 0;
END
$$;
--RUN--

--SEQ 0040
-- The customer form's questions about other customers read one index each:
-- the same CNPJ/CPF (letters and digits, case ignored) with the same suffix,
-- a customer with the same postal code, and the economic groups in use.
CREATE INDEX IF NOT EXISTS corrent_cgcpf_normalizado
  ON tov.corrent ((upper(regexp_replace(cgcpf, '[^0-9A-Za-z]', '', 'g'))), suf_cgcpf);
CREATE INDEX IF NOT EXISTS corrent_cep ON tov.corrent (cep);
CREATE INDEX IF NOT EXISTS corrent_grupo_eco ON tov.corrent (grupo_eco);
--RUN--

--SEQ 0041
-- A number looked up without its area code (the check against the old
-- system) reads an index, not the whole table.
CREATE INDEX IF NOT EXISTS telefones_telefone ON lumo.telefones (telefone);
--RUN--

--SEQ 0042
-- New contracts take their ids from the sequence, set past every id a
-- contract, a subscriber link or a receivable names already, so that no new
-- contract inherits the links or receivables of a deleted one.
SELECT setval('lumo.contrato_id_contrato_seq',
              greatest((SELECT max(id) FROM lumo.contrato), (SELECT max(id_contrato) FROM lumo.contratoxass),
                       (SELECT max(id_lumocont) FROM tov.ctr), 0) + 1, false);
-- A contract's links are read a page at a time in id order.
CREATE INDEX IF NOT EXISTS contratoxass_contrato ON lumo.contratoxass (id_contrato, id);
--RUN--

--SEQ 0043
-- A customer type is not deleted while customers have it: the count of one
-- type's customers reads this index alone.
CREATE INDEX IF NOT EXISTS corrent_id_tipo ON tov.corrent (id_tipo);
--RUN--

--SEQ 0044
-- The subscriber list pages one municipality's subscribers in the
-- accent-free order of their names: one index gives the rows a name prefix
-- matches and their order. The name is never NULL (a row written without
-- one gets a blank name), so a page edge is one row comparison.
CREATE OR REPLACE FUNCTION lumo.assinantes_nome_em_branco() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.nome := coalesce(NEW.nome, '');
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS assinantes_nome_em_branco ON lumo.assinantes;
CREATE TRIGGER assinantes_nome_em_branco BEFORE INSERT OR UPDATE OF nome ON lumo.assinantes
  FOR EACH ROW WHEN (NEW.nome IS NULL) EXECUTE FUNCTION lumo.assinantes_nome_em_branco();
UPDATE lumo.assinantes SET nome = '' WHERE nome IS NULL;
ALTER TABLE lumo.assinantes ALTER COLUMN nome SET DEFAULT '', ALTER COLUMN nome SET NOT NULL;
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS assinantes_municipio_nome_folded
      ON lumo.assinantes (id_municipio, (upper(compat.to_ascii(nome::text))) COLLATE "C", id_assinante);
  END IF;
END $$;
--RUN--

--SEQ 0045
-- The customer list's city tab pages a city's customers in the accent-free
-- order of their names, with or without one neighbourhood, and offers the
-- city's neighbourhoods from one DISTINCT over the second index.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS corrent_municipio_razao_folded
      ON tov.corrent (id_municipio, (upper(compat.to_ascii(razao::text))) COLLATE "C", id_corrent);
    CREATE INDEX IF NOT EXISTS corrent_municipio_bairro_folded
      ON tov.corrent (id_municipio, (upper(compat.to_ascii(bairr::text))) COLLATE "C",
                      (upper(compat.to_ascii(razao::text))) COLLATE "C", id_corrent);
  END IF;
END $$;
--RUN--

--SEQ 0046
-- The billing run reads the contracts of one edition (and representative);
-- the contract list pages by number and id.
CREATE INDEX IF NOT EXISTS contrato_lista_vendedor ON lumo.contrato (id_lista, id_vendedor, id);
CREATE INDEX IF NOT EXISTS contrato_numero_id ON lumo.contrato (numero, id);
--RUN--

--SEQ 0047
-- The contract reports read one edition's contracts, and the ageing report
-- sums the contract value of each edition it prints.
CREATE INDEX IF NOT EXISTS contrato_id_lista ON lumo.contrato (id_lista, numero);
--RUN--

--SEQ 0048
-- Keys that ignore case are read in the order of their lower-case text: these
-- indexes serve that order and the page bounds over it.
CREATE INDEX IF NOT EXISTS ctbconta_keymascara_lower
  ON calbet.ctbconta (lower(mascara), lower(nome), codigo, id_ctbconta);
CREATE INDEX IF NOT EXISTS ctbconta_keynome_lower ON calbet.ctbconta (lower(nome), codigo, id_ctbconta);
CREATE INDEX IF NOT EXISTS ctbconta_keyapelido_lower ON calbet.ctbconta (lower(apelido), id_empresa, id_ctbconta);
CREATE INDEX IF NOT EXISTS ctbhisto_keyhisto_lower ON calbet.ctbhisto (lower(histo), codigo, id_ctbhisto);
CREATE INDEX IF NOT EXISTS tes_keydescr_lower ON calbet.tes (lower(descr), id_tes);
CREATE INDEX IF NOT EXISTS transp_keynome_lower ON tov.transp (lower(nome), id_transp);
CREATE INDEX IF NOT EXISTS transp_keyplaca_lower ON tov.transp (lower(placa), id_transp);
CREATE INDEX IF NOT EXISTS lista_keydescricao_lower ON lumo.lista (lower(descricao), id_lista);
--RUN--

--SEQ 0049
-- The supplier list searches and orders names and trade names without
-- accents or case, as the customer list does.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS forne_nome_folded
      ON tov.forne ((upper(compat.to_ascii(nome::text))) COLLATE "C", id_forne);
    CREATE INDEX IF NOT EXISTS forne_fanta_folded
      ON tov.forne ((upper(compat.to_ascii(fanta::text))) COLLATE "C", id_forne);
  END IF;
END $$;
--RUN--

--SEQ 0050
-- The credit limit a customer shares with the other establishments of its
-- company finds them by the CNPJ's root: its first eight letters and digits.
-- Only a 14-character CNPJ has a root the others share: the index holds just
-- those, so that the copy's condition (which names the length too) reaches
-- its few rows even before the table has statistics.
CREATE INDEX IF NOT EXISTS corrent_raiz_cnpj14
  ON tov.corrent ((upper(substr(regexp_replace(cgcpf, '[^0-9A-Za-z]', '', 'g'), 1, 8))))
  WHERE length(regexp_replace(cgcpf, '[^0-9A-Za-z]', '', 'g')) = 14;
--RUN--

--SEQ 0051
-- The customer and supplier lists' full-text search walks the name order
-- testing each row's words before it asks the words' own index: the name
-- order's index carries the words and the list's filters (situation,
-- company), so that walk reads no table row. It takes the place of the
-- plain name order index.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS corrent_razao_folded_words
      ON tov.corrent ((upper(compat.to_ascii(razao::text))) COLLATE "C", id_corrent)
      INCLUDE (razao, ativo, id_empresa, idxfti);
    DROP INDEX IF EXISTS tov.corrent_razao_folded;
    CREATE INDEX IF NOT EXISTS forne_nome_folded_words
      ON tov.forne ((upper(compat.to_ascii(nome::text))) COLLATE "C", id_forne)
      INCLUDE (nome, id_empresa, idxfti);
    DROP INDEX IF EXISTS tov.forne_nome_folded;
  END IF;
END $$;
--RUN--

--SEQ 0052
-- Accent-free comparison runs on every row a search or an accent-free order
-- reads. unaccent is declared STABLE (its rules file could change), so our
-- IMMUTABLE to_ascii over it was never inlined and each call ran a query of
-- its own, several times the cost of the folding itself. Declared IMMUTABLE,
-- as the indexes on to_ascii already take it to be, it lets the call inline;
-- those indexes keep their values (the text is the same). Only the owner of
-- the extension (a superuser) may change it: otherwise the old form stays,
-- and so it does in a copy restored from a dump, slower but the same.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL
     AND to_regprocedure('compat.unaccent(regdictionary, text)') IS NOT NULL
     AND (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    ALTER FUNCTION compat.unaccent(regdictionary, text) IMMUTABLE;
  END IF;
END $$;
--RUN--

--SEQ 0053
-- Order items of the management software, where it is not installed: the
-- columns read here (a product in use is not deleted; the tax rules of the
-- items of open orders are updated in bulk).
CREATE TABLE IF NOT EXISTS tov.peditens (
  id_peditem serial NOT NULL,
  id_pedido integer,
  produ integer,
  id_varprod integer,
  id_st integer,
  CONSTRAINT peditens_pkey PRIMARY KEY (id_peditem)
);
ALTER TABLE tov.peditens
  ADD COLUMN IF NOT EXISTS id_pedido integer,
  ADD COLUMN IF NOT EXISTS produ integer,
  ADD COLUMN IF NOT EXISTS id_varprod integer,
  ADD COLUMN IF NOT EXISTS id_st integer;
CREATE INDEX IF NOT EXISTS peditens_produ ON tov.peditens (produ);
CREATE INDEX IF NOT EXISTS peditens_id_varprod ON tov.peditens (id_varprod);
CREATE INDEX IF NOT EXISTS peditens_id_st ON tov.peditens (id_st);
CREATE INDEX IF NOT EXISTS pedidos_empresa_tipo_situa ON tov.pedidos (id_empresa, tipo, situa);
--RUN--

--SEQ 0054
-- ctblanct: accounting entries, written by the accounting software; this
-- system only counts an account's entries.
CREATE TABLE IF NOT EXISTS calbet.ctblanct (
  id_ctblanct serial NOT NULL,
  id_empresa integer,
  id_ctbconta integer,
  CONSTRAINT ctblanct_pk_ctblanct PRIMARY KEY (id_ctblanct)
);
ALTER TABLE calbet.ctblanct
  ADD COLUMN IF NOT EXISTS id_empresa integer,
  ADD COLUMN IF NOT EXISTS id_ctbconta integer;
CREATE INDEX IF NOT EXISTS ctblanct_id_ctbconta ON calbet.ctblanct (id_ctbconta);
--RUN--

--SEQ 0055
-- The chart of accounts is listed one company at a time: each order of its
-- list (code, mask, the accent-free name compared byte by byte) from an index
-- led by the company, so a page reads no other company's rows; the links of
-- an account read by the account.
CREATE INDEX IF NOT EXISTS ctbconta_empresa_codigo ON calbet.ctbconta (id_empresa, codigo) INCLUDE (ativa);
CREATE INDEX IF NOT EXISTS ctbconta_empresa_mascara
  ON calbet.ctbconta (id_empresa, lower(mascara), lower(nome), codigo, id_ctbconta);
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS ctbconta_empresa_nome_folded
      ON calbet.ctbconta (id_empresa, (upper(compat.to_ascii(nome::text))) COLLATE "C", id_ctbconta)
      INCLUDE (ativa);
  END IF;
END $$;
CREATE INDEX IF NOT EXISTS ctbcontaxpcr_id_ctbconta ON calbet.ctbcontaxpcr (id_ctbconta, id_ctbcontaxpcr);
--RUN--

--SEQ 0062
-- Relief percentages of an operation type (ICMS, PIS, COFINS), and the
-- accounting rows of operation types: one per accounting company, type, CFOP
-- and product type; the type's own row has CFOP 0 and no product type.
ALTER TABLE calbet.tes
  ADD COLUMN IF NOT EXISTS desc_icms numeric(7,2),
  ADD COLUMN IF NOT EXISTS desc_pis_cofins numeric(7,2),
  ADD COLUMN IF NOT EXISTS desc_cofins numeric(7,2);
CREATE TABLE IF NOT EXISTS calbet.tesxctb (
  id_tesxctb serial NOT NULL,
  id_empresa integer NOT NULL,
  id_tes integer NOT NULL,
  cfop integer NOT NULL DEFAULT 0,
  tipo_produto char(1) NOT NULL DEFAULT '',
  conta_deb_ctb varchar(30),
  hist_deb_ctb varchar(30),
  conta_cre_ctb varchar(30),
  hist_cre_ctb varchar(30),
  cod_conta_icms_deb integer,
  cod_conta_pis_deb integer,
  cod_conta_cofins_deb integer,
  cod_acum_av integer,
  cod_acum_ap integer,
  CONSTRAINT tesxctb_pk PRIMARY KEY (id_tesxctb)
);
CREATE UNIQUE INDEX IF NOT EXISTS tesxctb_keytes ON calbet.tesxctb (id_empresa, id_tes, cfop, tipo_produto);
CREATE INDEX IF NOT EXISTS tesxctb_id_tes ON calbet.tesxctb (id_tes);
--RUN--

--SEQ 0063
-- A name searched anywhere ("%SILVA") is answered one of two ways: a common
-- text by walking the name order until a page matches, a rare or absent one
-- through the trigrams of the same accent-free name the lists compare.
DO $$
DECLARE
  trgm_schema text;
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    BEGIN
      CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA compat;
    EXCEPTION WHEN insufficient_privilege OR undefined_file THEN
      RAISE NOTICE 'pg_trgm not installed: names searched anywhere are read without an index';
    END;
    SELECT n.nspname INTO trgm_schema
      FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace
     WHERE e.extname = 'pg_trgm';
    IF trgm_schema IS NOT NULL THEN
      EXECUTE format('CREATE INDEX IF NOT EXISTS corrent_razao_trgm ON tov.corrent '
                     'USING gin ((upper(compat.to_ascii(razao::text))) COLLATE "C" %I.gin_trgm_ops)', trgm_schema);
      EXECUTE format('CREATE INDEX IF NOT EXISTS corrent_nome_trgm ON tov.corrent '
                     'USING gin ((upper(compat.to_ascii(nome::text))) COLLATE "C" %I.gin_trgm_ops)', trgm_schema);
      EXECUTE format('CREATE INDEX IF NOT EXISTS forne_nome_trgm ON tov.forne '
                     'USING gin ((upper(compat.to_ascii(nome::text))) COLLATE "C" %I.gin_trgm_ops)', trgm_schema);
      EXECUTE format('CREATE INDEX IF NOT EXISTS forne_fanta_trgm ON tov.forne '
                     'USING gin ((upper(compat.to_ascii(fanta::text))) COLLATE "C" %I.gin_trgm_ops)', trgm_schema);
      EXECUTE format('CREATE INDEX IF NOT EXISTS assinantes_nome_trgm ON lumo.assinantes '
                     'USING gin ((upper(compat.to_ascii(nome::text))) COLLATE "C" %I.gin_trgm_ops)', trgm_schema);
    END IF;
  END IF;
END $$;
--RUN--

--SEQ 0064
-- A trade name searched anywhere walks the trade-name order testing each
-- name first: that order's index now carries the trade name and the list's
-- filters (situation, company), so the walk reads no table row. They take the
-- place of the plain trade-name order indexes.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS corrent_nome_folded_text
      ON tov.corrent ((upper(compat.to_ascii(nome::text))) COLLATE "C", id_corrent)
      INCLUDE (nome, ativo, id_empresa);
    DROP INDEX IF EXISTS tov.corrent_nome_folded;
    CREATE INDEX IF NOT EXISTS forne_fanta_folded_text
      ON tov.forne ((upper(compat.to_ascii(fanta::text))) COLLATE "C", id_forne)
      INCLUDE (fanta, id_empresa);
    DROP INDEX IF EXISTS tov.forne_fanta_folded;
  END IF;
END $$;
--RUN--

--SEQ 0065
-- The customer and supplier lists' full-text search reads one word's rows
-- in the name order from a words table (dulvan.palavras_criar), so that a
-- page costs the page wherever the word's rows lie in the order.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    PERFORM dulvan.palavras_criar('tov.corrent', 'tov.corrent_palavras', 'id_corrent',
      ARRAY['upper(compat.to_ascii(razao::text)) COLLATE "C"', 'id_corrent'], ARRAY['razao', 'id_corrent']);
    PERFORM dulvan.palavras_criar('tov.forne', 'tov.forne_palavras', 'id_forne',
      ARRAY['upper(compat.to_ascii(nome::text)) COLLATE "C"', 'id_forne'], ARRAY['nome', 'id_forne']);
  END IF;
END $$;
--RUN--

--SEQ 0066
-- The chart of accounts' code and mask tabs page in the order of the column
-- and then the account's id (both columns may be NULL): an index led by the
-- company in that order gives a page as one range. They take the place of
-- the company-led code and mask indexes.
CREATE INDEX IF NOT EXISTS ctbconta_empresa_codigo_id
  ON calbet.ctbconta (id_empresa, codigo, id_ctbconta) INCLUDE (ativa);
DROP INDEX IF EXISTS calbet.ctbconta_empresa_codigo;
CREATE INDEX IF NOT EXISTS ctbconta_empresa_mascara_id
  ON calbet.ctbconta (id_empresa, lower(mascara), id_ctbconta) INCLUDE (ativa);
DROP INDEX IF EXISTS calbet.ctbconta_empresa_mascara;
--RUN--

--SEQ 0067
-- The chart of accounts' name order also holds what its full-text search
-- tests on a walk of that order (the name, the search vector, active): the
-- walk reads the index alone. It takes the place of the company-led name
-- index.
DO $$
BEGIN
  IF to_regprocedure('compat.to_ascii(text)') IS NOT NULL THEN
    CREATE INDEX IF NOT EXISTS ctbconta_empresa_nome_walk
      ON calbet.ctbconta (id_empresa, (upper(compat.to_ascii(nome::text))) COLLATE "C", id_ctbconta)
      INCLUDE (ativa, nome, idxfti);
    DROP INDEX IF EXISTS calbet.ctbconta_empresa_nome_folded;
  END IF;
END $$;
--RUN--

--SEQ 0070
-- A name searched anywhere is read by walking the list's order when the
-- planner takes the text for a common one, else through its few matches.
-- From the default sample a rare text that one of the hundred histogram
-- bounds happens to hold is taken for one name in a hundred, and its page
-- walks the order far past its few matches; a larger sample tells them apart.
DO $$
DECLARE
  i text;
BEGIN
  FOREACH i IN ARRAY ARRAY['tov.corrent_razao_folded_words', 'tov.corrent_nome_folded_text',
                           'tov.forne_nome_folded_words', 'tov.forne_fanta_folded_text'] LOOP
    IF to_regclass(i) IS NOT NULL THEN
      EXECUTE format('ALTER INDEX %s ALTER COLUMN 1 SET STATISTICS 1000', i);
    END IF;
  END LOOP;
END $$;
--RUN--

--SEQ 0071
-- The operation type report reads one head office's types in kind and id order.
CREATE INDEX IF NOT EXISTS tes_empresa_tipo ON calbet.tes (id_empresa, tipo, id_tes);
--RUN--
