-- Functions and triggers over the tables of every schema; the last script of
-- the upgrade, so every table of dulvan01.sql and tov0001.sql exists here.
--
-- Block-0 text only (no "--SEQ" line): it is sent whole each time this file
-- is newer than its recorded stamp, so every statement must be safe to
-- repeat. Numbered blocks of schema tov stay in tov0001.sql (both files share
-- tov's single seqatual). A table created later by a new block gets its
-- trigger when this file is next changed.
-- The runner wraps each text between --RUN-- lines in a transaction of its
-- own; no text here opens or ends one itself.

-- Full-text vectors (idxfti, read by the customer, supplier, product and
-- account lists) kept by dulvan.fn_idxfti over the columns named here. A
-- table that does not exist yet, or has no tsvector column idxfti, is left
-- alone; a table that gets the trigger now has its vectors filled once
-- (dulvan.produto's column became a vector in block 0035 of dulvan01.sql).
DO $$
DECLARE
  t record;
  rel regclass;
BEGIN
  FOR t IN SELECT * FROM (VALUES
        ('tov',    'corrent',  ARRAY['razao', 'nome']),
        ('tov',    'forne',    ARRAY['nome', 'fanta']),
        ('dulvan', 'produto',  ARRAY['descr_det']),
        ('calbet', 'ctbconta', ARRAY['nome'])) AS v(sch, tab, cols)
  LOOP
    rel := to_regclass(format('%I.%I', t.sch, t.tab));
    CONTINUE WHEN rel IS NULL;
    CONTINUE WHEN NOT EXISTS (
      SELECT 1 FROM pg_attribute
       WHERE attrelid = rel AND attname = 'idxfti' AND NOT attisdropped
         AND atttypid = 'tsvector'::regtype);
    CONTINUE WHEN EXISTS (
      SELECT 1 FROM pg_trigger WHERE tgrelid = rel AND tgname = 'trg_idxfti');
    EXECUTE format('CREATE TRIGGER trg_idxfti BEFORE INSERT OR UPDATE ON %s '
                   'FOR EACH ROW EXECUTE FUNCTION dulvan.fn_idxfti(%s)',
                   rel, (SELECT string_agg(quote_literal(c), ', ') FROM unnest(t.cols) AS c));
    EXECUTE format('UPDATE %s SET idxfti = NULL', rel);
  END LOOP;
END $$;
--RUN--
