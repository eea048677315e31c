-- Sample data for a new private database (./run loads it once, through
-- "vrklumo --exemplo", into the database it has just created): one company
-- that is its own head office, a few municipalities (the company's register
-- and the directory's own), neighbourhoods, activities and street types.
-- Blocks end with "--RUN--" and run in one transaction.
INSERT INTO dulvan.municipio (codigo_ibge, nome, estado, populacao)
SELECT v.codigo_ibge, v.nome, v.estado, v.populacao
  FROM (VALUES (3550308, 'SÃO PAULO', 'SP', 11451245),
               (3509502, 'CAMPINAS', 'SP', 1139047),
               (3548500, 'SANTOS', 'SP', 418608),
               (3543402, 'RIBEIRÃO PRETO', 'SP', 698642),
               (3552205, 'SOROCABA', 'SP', 723682),
               (4106902, 'CURITIBA', 'PR', 1773718)) AS v(codigo_ibge, nome, estado, populacao)
 WHERE NOT EXISTS (SELECT 1 FROM dulvan.municipio m WHERE m.codigo_ibge = v.codigo_ibge);
--RUN--
INSERT INTO dulvan.empresa (id_empresa, nome, razao_social, endereco, numero, bairro, id_municipio,
                            estado, cnpj, inscr_estadual, email, cep, id_matriz)
SELECT 1, 'LUMO LISTAS', 'LUMO LISTAS TELEFÔNICAS LTDA', 'RUA DAS FLORES', 100, 'CENTRO',
       (SELECT id_municipio FROM dulvan.municipio WHERE codigo_ibge = 3509502),
       'SP', '11.222.333/0001-81', 'ISENTO', 'contato@lumo.example', 13010000, 1
 WHERE NOT EXISTS (SELECT 1 FROM dulvan.empresa WHERE id_empresa = 1);
--RUN--
INSERT INTO lumo.municipios (nome, estado, cep, ddd)
SELECT v.nome, v.estado, v.cep, v.ddd
  FROM (VALUES ('CAMPINAS', 'SP', 13000000, 19),
               ('SANTOS', 'SP', 11000000, 13),
               ('SOROCABA', 'SP', 18000000, 15),
               ('CURITIBA', 'PR', 80000000, 41)) AS v(nome, estado, cep, ddd)
 WHERE NOT EXISTS (SELECT 1 FROM lumo.municipios m WHERE m.nome = v.nome AND m.estado = v.estado);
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
