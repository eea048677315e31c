-- What a new database needs before the program's own schema upgrade runs:
-- accent-free comparison. PostgreSQL's to_ascii refuses UTF-8, so ours,
-- in schema compat (ahead of pg_catalog on the search path), answers instead.
CREATE SCHEMA IF NOT EXISTS compat;
CREATE EXTENSION IF NOT EXISTS unaccent SCHEMA compat;
-- PL/pgSQL, not SQL: unaccent is only stable, so an SQL body is never inlined
-- and each call would run a small query of its own, several times the cost
-- of the call (sorting a few thousand names by it pays that per name).
CREATE OR REPLACE FUNCTION compat.to_ascii(text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE
  AS $$ BEGIN RETURN compat.unaccent('compat.unaccent'::regdictionary, $1); END $$;
