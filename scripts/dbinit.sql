-- What a new database needs before the program's own schema upgrade runs:
-- accent-free comparison. PostgreSQL's to_ascii refuses UTF-8, so ours,
-- in schema compat (ahead of pg_catalog on the search path), answers instead.
CREATE SCHEMA IF NOT EXISTS compat;
CREATE EXTENSION IF NOT EXISTS unaccent SCHEMA compat;
CREATE OR REPLACE FUNCTION compat.to_ascii(text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
  AS $$ SELECT compat.unaccent('compat.unaccent'::regdictionary, $1) $$;
