-- Sample data for a new private database (./run loads it once, through
-- "vrklumo --exemplo", into the database it has just created): one company
-- that is its own head office, and a few municipalities. Blocks end with
-- "--RUN--" and run in one transaction.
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
