-- Sample data for a new private database (./run loads it once, through
-- "vrklumo --exemplo", into the database it has just created): one company
-- that is its own head office, municipalities (a town has the same id in the
-- company's register and in the directory's own, as the contract form looks
-- a subscriber's town up by that id), regions, neighbourhoods, activities,
-- street types, two payment forms with their instalments, a representative,
-- an edition, a few subscribers with phones and one customer. Everything here
-- is ordinary data the user may change or delete. The advertising kinds live
-- in a local file and are written by the program after these blocks.
-- Blocks end with "--RUN--" and run in one transaction.
INSERT INTO tov.regiao (id_regiao, descricao, ativa)
SELECT v.id, v.descricao, 1
  FROM (VALUES (1, 'CAMPINAS E REGIÃO'), (2, 'BAIXADA SANTISTA'), (3, 'SUL')) AS v(id, descricao)
 WHERE NOT EXISTS (SELECT 1 FROM tov.regiao r WHERE r.id_regiao = v.id);
SELECT setval('tov.regiao_id_regiao_seq', (SELECT max(id_regiao) FROM tov.regiao));
--RUN--
INSERT INTO dulvan.municipio (id_municipio, codigo_ibge, nome, estado, populacao, id_regiao)
SELECT v.id, v.codigo_ibge, v.nome, v.estado, v.populacao, v.regiao
  FROM (VALUES (1, 3550308, 'SÃO PAULO', 'SP', 11451245, 1),
               (2, 3509502, 'CAMPINAS', 'SP', 1139047, 1),
               (3, 3548500, 'SANTOS', 'SP', 418608, 2),
               (4, 3543402, 'RIBEIRÃO PRETO', 'SP', 698642, 1),
               (5, 3552205, 'SOROCABA', 'SP', 723682, 1),
               (6, 4106902, 'CURITIBA', 'PR', 1773718, 3)) AS v(id, codigo_ibge, nome, estado, populacao, regiao)
 WHERE NOT EXISTS (SELECT 1 FROM dulvan.municipio m WHERE m.id_municipio = v.id OR m.codigo_ibge = v.codigo_ibge);
SELECT setval('dulvan.municipio_id_municipio_seq', (SELECT max(id_municipio) FROM dulvan.municipio));
--RUN--
INSERT INTO dulvan.empresa (id_empresa, nome, razao_social, endereco, numero, bairro, id_municipio,
                            estado, cnpj, inscr_estadual, email, cep, id_matriz)
SELECT 1, 'LUMO LISTAS', 'LUMO LISTAS TELEFÔNICAS LTDA', 'RUA DAS FLORES', 100, 'CENTRO',
       2,
       'SP', '11.222.333/0001-81', 'ISENTO', 'contato@lumo.example', 13010000, 1
 WHERE NOT EXISTS (SELECT 1 FROM dulvan.empresa WHERE id_empresa = 1);
--RUN--
INSERT INTO lumo.municipios (id_municipio, nome, estado, cep, ddd)
SELECT v.id, v.nome, v.estado, v.cep, v.ddd
  FROM (VALUES (2, 'CAMPINAS', 'SP', 13000000, 19),
               (3, 'SANTOS', 'SP', 11000000, 13),
               (5, 'SOROCABA', 'SP', 18000000, 15),
               (6, 'CURITIBA', 'PR', 80000000, 41)) AS v(id, nome, estado, cep, ddd)
 WHERE NOT EXISTS (SELECT 1 FROM lumo.municipios m WHERE m.id_municipio = v.id OR (m.nome = v.nome AND m.estado = v.estado));
SELECT setval('lumo.municipios_id_municipio_seq', (SELECT max(id_municipio) FROM lumo.municipios));
--RUN--
INSERT INTO lumo.bairros (id_municipio, tipo, nome)
SELECT m.id_municipio, v.tipo, v.nome
  FROM (VALUES ('CAMPINAS', 'B', 'CENTRO'),
               ('CAMPINAS', 'B', 'CAMBUÍ'),
               ('CAMPINAS', 'B', 'TAQUARAL'),
               ('CAMPINAS', 'L', 'BARÃO GERALDO'),
               ('SANTOS', 'B', 'GONZAGA'),
               ('SANTOS', 'B', 'PONTA DA PRAIA'),
               ('CURITIBA', 'B', 'BATEL')) AS v(municipio, tipo, nome)
  JOIN lumo.municipios m ON m.nome = v.municipio
 WHERE NOT EXISTS (SELECT 1 FROM lumo.bairros b WHERE b.id_municipio = m.id_municipio AND b.nome = v.nome);
--RUN--
INSERT INTO lumo.atividades (descricao)
SELECT v.descricao
  FROM (VALUES ('PADARIA'), ('FARMÁCIA'), ('RESTAURANTE'), ('SUPERMERCADO'), ('OFICINA MECÂNICA'),
               ('ESCRITÓRIO DE CONTABILIDADE')) AS v(descricao)
 WHERE NOT EXISTS (SELECT 1 FROM lumo.atividades a WHERE a.descricao = v.descricao);
--RUN--
INSERT INTO lumo.tipologr (abrev, descricao)
SELECT v.abrev, v.descricao
  FROM (VALUES ('R', 'RUA'), ('AV', 'AVENIDA'), ('AL', 'ALAMEDA'), ('TV', 'TRAVESSA'), ('PC', 'PRAÇA'),
               ('EST', 'ESTRADA')) AS v(abrev, descricao)
 WHERE NOT EXISTS (SELECT 1 FROM lumo.tipologr t WHERE t.abrev = v.abrev);
--RUN--
INSERT INTO dulvan.formapag (id_formapag, id_empresa, codigo, descr, desco, acresc, numparc, arred, ativa, prazo_medio)
SELECT v.id, 1, v.codigo, v.descr, 0, 0, v.numparc, 0.01, 1, v.medio
  FROM (VALUES (1, 1, '30/60/90 DIAS', 3, 60), (2, 2, 'ENTRADA + 30 DIAS', 2, 15)) AS v(id, codigo, descr, numparc, medio)
 WHERE NOT EXISTS (SELECT 1 FROM dulvan.formapag f WHERE f.id_formapag = v.id OR (f.id_empresa = 1 AND f.codigo = v.codigo));
INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag)
SELECT v.forma, v.numparc, v.prazo, v.porpag
  FROM (VALUES (1, 1, 30, 33.33), (1, 2, 60, 33.33), (1, 3, 90, 33.34),
               (2, 1, 0, 50), (2, 2, 30, 50)) AS v(forma, numparc, prazo, porpag)
 WHERE NOT EXISTS (SELECT 1 FROM dulvan.prazopag p WHERE p.id_formapag = v.forma AND p.numparc = v.numparc);
SELECT setval('dulvan.formapag_id_formapag_seq', (SELECT max(id_formapag) FROM dulvan.formapag));
--RUN--
INSERT INTO dulvan.vendedor (id_vendedor, id_empresa, codigo, ativo, tipo, nome, id_municipio, fone, e_mail,
                             origem_com, forma_pag, taxa_com, com_ven, com_rec)
SELECT 1, 1, 1, 1, 1, 'MARINA SOUZA', 2, '(19) 3232-4545', 'marina@lumo.example', 1, 'F', 10, 10, 0
 WHERE NOT EXISTS (SELECT 1 FROM dulvan.vendedor WHERE id_vendedor = 1 OR (id_empresa = 1 AND codigo = 1));
SELECT setval('dulvan.vendedor_id_vendedor_seq', (SELECT max(id_vendedor) FROM dulvan.vendedor));
--RUN--
INSERT INTO lumo.lista (id_lista, descricao, data1, data2, ativa)
SELECT 1, 'LISTA CAMPINAS 2027', DATE '2027-03-01', DATE '2027-06-30', 1
 WHERE NOT EXISTS (SELECT 1 FROM lumo.lista WHERE id_lista = 1);
SELECT setval('lumo.lista_id_lista_seq', (SELECT max(id_lista) FROM lumo.lista));
--RUN--
INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, tipologr, endereco, numero, id_bairro, id_municipio,
                             id_atividade, cliente_lista)
SELECT v.id, v.pessoa, v.nome, 'R', v.endereco, v.numero, b.id_bairro, m.id_municipio, a.id_atividade, v.cliente
  FROM (VALUES (1, 'J', 'PADARIA PÃO QUENTE', 'BARÃO DE JAGUARA', 1200, 'CAMPINAS', 'CENTRO', 'PADARIA', 'S'),
               (2, 'J', 'FARMÁCIA BOA SAÚDE', 'DOUTOR QUIRINO', 845, 'CAMPINAS', 'CAMBUÍ', 'FARMÁCIA', 'N'),
               (3, 'F', 'ANA MARIA OLIVEIRA', 'DAS PALMEIRAS', 37, 'CAMPINAS', 'TAQUARAL', NULL, 'N'),
               (4, 'J', 'RESTAURANTE MAR AZUL', 'DA PRAIA', 310, 'SANTOS', 'GONZAGA', 'RESTAURANTE', 'N'),
               (5, 'F', 'JOSÉ CARLOS PEREIRA', 'CONSELHEIRO NÉBIAS', 92, 'SANTOS', 'PONTA DA PRAIA', NULL, 'N'))
       AS v(id, pessoa, nome, endereco, numero, municipio, bairro, atividade, cliente)
  JOIN lumo.municipios m ON m.nome = v.municipio
  JOIN lumo.bairros b ON b.id_municipio = m.id_municipio AND b.nome = v.bairro
  LEFT JOIN lumo.atividades a ON a.descricao = v.atividade
 WHERE NOT EXISTS (SELECT 1 FROM lumo.assinantes s WHERE s.id_assinante = v.id);
SELECT setval('lumo.assinantes_id_assinante_seq', (SELECT max(id_assinante) FROM lumo.assinantes));
--RUN--
INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar, ordem)
SELECT v.assinante, v.ddd, v.telefone, v.tipo, 0, 'A', v.ordem
  FROM (VALUES (1, 19, '32321010', 'T', 1), (1, 19, '32321011', 'X', 2), (2, 19, '32554080', 'T', 1),
               (3, 19, '991234567', 'C', 1), (4, 13, '32847700', 'T', 1), (5, 13, '32365511', 'T', 1))
       AS v(assinante, ddd, telefone, tipo, ordem)
  JOIN lumo.assinantes s ON s.id_assinante = v.assinante
 WHERE NOT EXISTS (SELECT 1 FROM lumo.telefones t WHERE t.ddd = v.ddd AND t.telefone = v.telefone AND t.ramal = 0);
--RUN--
INSERT INTO tov.corrent (id_corrent, ativo, pesso, consfinal, cgcpf, inscr, razao, nome, endereco, num_endereco,
                         bairr, id_municipio, cep, ddd, telef, e_mail, id_regiao, indicador_ie, suf_cgcpf, cod_vendedor, data)
SELECT 1, 1, 1, 1, '12.345.678/0001-95', NULL, 'PADARIA PÃO QUENTE LTDA', 'PADARIA PÃO QUENTE',
       'RUA BARÃO DE JAGUARA', '1200', 'CENTRO', 2, '13015-001', '19', '3232-1010', 'compras@paoquente.example', 1, 9, '', 1, current_date
 WHERE NOT EXISTS (SELECT 1 FROM tov.corrent WHERE id_corrent = 1);
--RUN--
