-- Functions and shared objects of schema dulvan, run after dulvan01.sql.
--
-- Everything here is block-0 text (no "--SEQ" line): the runner sends it
-- whole each time this file is newer than its recorded stamp, so every
-- statement must be safe to repeat (IF NOT EXISTS, CREATE OR REPLACE).
-- Numbered blocks stay in dulvan01.sql: both files share dulvan's single
-- seqatual, so a numbered block here would hide later blocks of dulvan01.sql.
-- The runner wraps each text between --RUN-- lines in a transaction of its
-- own; no text here opens or ends one itself.

-- Audit log written by GRAVALOG (and, with alerta, by the maintenance
-- program); read newest first per table and record by CONSULTALOG.
CREATE TABLE IF NOT EXISTS dulvan.log (
  id_log       serial NOT NULL,
  data         timestamp without time zone NOT NULL DEFAULT now(),
  nome_cpd     varchar(20),
  nome_usuario varchar(20),
  operacao     varchar(10),
  tabela       varchar(60),
  id           varchar(60),
  descricao    text,
  id_empresa   integer,
  alerta       smallint NOT NULL DEFAULT 0,
  CONSTRAINT pk_log PRIMARY KEY (id_log)
);
CREATE INDEX IF NOT EXISTS key_log_data ON dulvan.log (data);
CREATE INDEX IF NOT EXISTS key_log_tabela_id ON dulvan.log (tabela, id, data);
--RUN--

-- Full-text search. The lists match "idxfti @@ to_tsquery(text)" with the
-- session's default configuration, so the vectors are built with the same
-- default, and the database's default becomes a configuration that ignores
-- case and accents ("jose" finds "José").
DO $$
DECLARE
  dict_schema text;
BEGIN
  SELECT n.nspname INTO dict_schema
    FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace
   WHERE e.extname = 'unaccent';
  IF dict_schema IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM pg_ts_config c JOIN pg_namespace n ON n.oid = c.cfgnamespace
        WHERE n.nspname = 'compat' AND c.cfgname = 'portugues') THEN
    CREATE TEXT SEARCH CONFIGURATION compat.portugues (COPY = pg_catalog.simple);
    EXECUTE format('ALTER TEXT SEARCH CONFIGURATION compat.portugues '
                   'ALTER MAPPING FOR asciiword, word, numword, asciihword, hword, '
                   'hword_asciipart, hword_part, hword_numpart WITH %I.unaccent, simple',
                   dict_schema);
  END IF;
  IF EXISTS (SELECT 1 FROM pg_ts_config c JOIN pg_namespace n ON n.oid = c.cfgnamespace
              WHERE n.nspname = 'compat' AND c.cfgname = 'portugues') THEN
    BEGIN
      EXECUTE format('ALTER DATABASE %I SET default_text_search_config = %L',
                     current_database(), 'compat.portugues');
    EXCEPTION WHEN insufficient_privilege THEN
      RAISE NOTICE 'default_text_search_config not changed: the login does not own the database';
    END;
    PERFORM set_config('default_text_search_config', 'compat.portugues', false);
  END IF;
END $$;
--RUN--

-- Trigger function that keeps a table's idxfti column: the text of the
-- columns named as trigger arguments, as a search vector. funcoes.sql
-- attaches it to the tables searched by full text. The vector is built in
-- compat.portugues, which the searches name, whatever the session's default
-- (a database whose default could not be set, or a copy of one).
CREATE OR REPLACE FUNCTION dulvan.fn_idxfti() RETURNS trigger
  LANGUAGE plpgsql AS $$
DECLARE
  r jsonb := to_jsonb(NEW);
  t text := '';
  c text;
BEGIN
  FOREACH c IN ARRAY TG_ARGV LOOP
    t := t || ' ' || coalesce(r ->> c, '');
  END LOOP;
  NEW.idxfti := to_tsvector(coalesce(
      (SELECT c.oid FROM pg_ts_config c JOIN pg_namespace n ON n.oid = c.cfgnamespace
        WHERE n.nspname = 'compat' AND c.cfgname = 'portugues')::regconfig,
      current_setting('default_text_search_config')::regconfig), t);
  RETURN NEW;
END $$;
--RUN--
