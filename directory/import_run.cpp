#include "directory/import_run.h"

#include <algorithm>

#include "data/connection.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/sqlarray.h"
#include "directory/registers.h"
#include "directory/text.h"
#include "platform/access/access.h"
#include "runtime/ui/message.h"

namespace lumo3::import {

namespace {

bool run(const std::string& statement) { return !QUERYSQL(statement).empty(); }

std::string num(rt::Long v) { return std::to_string(v); }

// Case- and accent-free form of an SQL expression, as the indexes hold it.
std::string folded(const std::string& expr) { return "upper(to_ascii((" + expr + ")::text))"; }
// A folded name as the name indexes compare it.
std::string keyed(const std::string& foldedExpr) { return foldedExpr + " COLLATE \"C\""; }

// A column most batches leave empty: sent whole only when some line gives
// a value, else as an empty array.
class Sparse {
public:
    explicit Sparse(std::string_view type) : full_(type), empty_(type) {}
    // Whether staging sends `v` as null (see SqlArray::add).
    static bool blank(std::string_view v) { return v.find_last_not_of(' ') == std::string_view::npos || v.front() == '\0'; }
    void add(std::string_view v) {
        any_ = any_ || !blank(v);
        full_.add(v);
    }
    const SqlArray& array() const { return any_ ? full_ : empty_; }

private:
    SqlArray full_, empty_;
    bool any_ = false;
};

}  // namespace

Run::Run(Compare compare, std::string novoAssinante, std::string divergence)
    : compare_(compare), novoAssinante_(std::move(novoAssinante)), divergence_(std::move(divergence)) {}

Run::~Run() { rollback(); }

void Run::rollback() {
    if (open_) QUERYSQL("rollback");
    open_ = false;
}

bool Run::begin() {
    // The staged lines stay in memory too (a new session's temporary tables
    // would spill past 8 MB); a session that used temporary tables already
    // keeps its size, which only costs time.
    startup::exec("SET temp_buffers = '256MB'");
    if (!run("begin")) return false;
    open_ = true;
    // The run's sorts and hashes over all its lines stay in memory.
    if (!run("SET LOCAL work_mem = '64MB'")) {
        rollback();
        return false;
    }
    if (run("CREATE TEMP TABLE imp_linha (seq integer, mun integer, pessoa char(1), nome text, "
            "tipologr text, endereco text, numero integer, bairro text, bairro_novo text, atividade text, "
            "nome_abrev text, endereco_abrev text, ddd integer, telefone char(13), rua text, tipo text, divend text, "
            "inctel text, sub integer, criador boolean) ON COMMIT DROP"))
        return true;
    rollback();
    return false;
}

bool Run::municipality(rt::Long id) {
    if (std::find(municipalities_.begin(), municipalities_.end(), id) != municipalities_.end()) return true;
    // A second station importing the same municipality would wait on this
    // run's rows until it ends: it is refused at once instead.
    std::string got = QUERYSQL("SELECT CASE WHEN pg_try_advisory_xact_lock(19, " + num(id) + ") THEN 1 ELSE 0 END");
    if (got.empty()) return false;
    if (got != "1") {
        aviso("Importação deste município em andamento em outra estação!");
        return false;
    }
    municipalities_.push_back(id);
    return true;
}

std::string Staging::statement(std::vector<Line>& lines) {
    if (lines.empty()) return {};
    // The first line of a phone is the one that creates it when the
    // directory lacks it (trailing blanks do not count in the column).
    for (Line& l : lines) l.first = phones_.insert(num(l.ddd) + "|" + std::string(rt::clip(l.telefone))).second;
    // The batch goes as one array per column; each line comes with the
    // subscriber of its phone when the directory has it: the first
    // subscriber phone with the number (a highlight's own phone is no
    // subscriber's). Columns most lines leave empty go as an empty array
    // when every line does (unnest fills them with nulls), and an
    // abbreviated name that is the name goes as null.
    SqlArray mun("bigint"), pessoa("text"), nome("text"), tipologr("text"), endereco("text"),
        numero("bigint"), bairro("text"), bairroNovo("text"), atividade("text"), enderecoAbrev("text"),
        ddd("bigint"), telefone("text"), primeira("boolean");
    Sparse nomeAbrev("text"), semAbrev("boolean"), rua("text"), tipo("text"), divend("text"), inctel("text");
    nome.reserve(lines.size() * 64);
    for (const Line& l : lines) {
        mun.add(l.municipio);
        pessoa.add(l.pessoa);
        nome.add(l.nome);
        tipologr.add(l.tipologr);
        endereco.add(l.endereco);
        numero.add(l.numero);
        bairro.add(l.bairro);
        bairroNovo.add(l.bairroNovo);
        atividade.add(l.atividade);
        const bool same = l.nomeAbrev == l.nome;
        nomeAbrev.add(same ? std::string_view() : std::string_view(l.nomeAbrev));
        semAbrev.add(!same && Sparse::blank(l.nomeAbrev) ? "t" : "");
        enderecoAbrev.add(l.enderecoAbrev);
        ddd.add(l.ddd);
        telefone.add(l.telefone);
        rua.add(l.rua);
        tipo.add(l.tipo);
        divend.add(l.divend);
        inctel.add(l.inctel);
        primeira.flag(l.first);
    }
    // The lines' numbers go on from the last batch's.
    const std::string first = std::to_string(seq_);
    seq_ += rt::Long(lines.size());
    lines.clear();
    const std::string cols = "mun, pessoa, nome, tipologr, endereco, numero, bairro, bairro_novo, atividade, "
                             "nome_abrev, endereco_abrev, ddd, telefone, rua, tipo, divend, inctel";
    std::string s = "INSERT INTO imp_linha (seq, " + cols + ", sub, criador) SELECT " + first + " + v.o, mun, "
                    "pessoa, nome, tipologr, endereco, numero, bairro, bairro_novo, atividade, CASE WHEN v.sem_abrev "
                    "THEN NULL ELSE coalesce(v.nome_abrev, v.nome) END, endereco_abrev, ddd, telefone, rua, tipo, "
                    "divend, inctel, f.sub, v.primeira AND f.sub IS NULL FROM unnest(";
    const std::initializer_list<const SqlArray*> arrays = {&mun,      &pessoa,    &nome,          &tipologr,
                                                           &endereco, &numero,    &bairro,        &bairroNovo,
                                                           &atividade, &nomeAbrev.array(), &enderecoAbrev, &ddd,
                                                           &telefone, &rua.array(), &tipo.array(), &divend.array(),
                                                           &inctel.array(), &primeira, &semAbrev.array()};
    std::size_t size = s.size() + 400;
    for (const SqlArray* a : arrays) size += a->size() + 2;
    s.reserve(size);
    for (const SqlArray* a : arrays) {
        if (a != *arrays.begin()) s += ", ";
        a->appendTo(s);
    }
    // A new phone's first line creates it, and a person's creating line
    // its subscriber. (The "+ 0"s keep the planner on the number's index:
    // walking the primary key or the subscriber index for the first match
    // reads the table, whatever the statistics say.)
    s += ") WITH ORDINALITY v(" + cols + ", primeira, sem_abrev, o) LEFT JOIN LATERAL (SELECT t.id_assinante sub FROM lumo.telefones t "
         "WHERE t.ddd = v.ddd AND t.telefone = v.telefone::char(13) AND t.id_assinante + 0 > 0 ORDER "
         "BY t.id_telefone + 0 LIMIT 1) f ON true";
    return s;
}

bool Run::stage(const std::string& statement) {
    if (statement.empty()) return true;
    startup::Outcome o = startup::exec(statement);
    if (o.ok) return true;
    // The statement holds the whole batch: its head is enough to tell it.
    startup::showSqlError(o, statement.substr(0, 300) + " ...");
    return false;
}

// The lines in order decide as one after the other would: the first line of
// a phone the directory lacks creates it (and what it needs), every other
// line of that phone finds it known.
std::string Run::idList() const {
    std::string ids = "0";
    for (rt::Long m : municipalities_) ids += "," + num(m);
    return ids;
}

bool Run::resolve() {
    const std::string fb = folded("b.nome");
    // The session reads the directory through its indexes (enable_seqscan
    // off). Over the run's own tables that makes every plan cost alike, and
    // the planner then sorts 100,000 lines where a hash would do: the steps
    // that read only them and the small name tables plan with it on.
    const std::string scans = QUERYSQL("SELECT current_setting('enable_seqscan')");
    if (scans.empty()) return false;
    const std::string steps[] = {
        // (Indexed once the lines are in: cheaper than while they come.)
        "ALTER TABLE imp_linha ADD PRIMARY KEY (seq)",
        "CREATE INDEX ON imp_linha (ddd, telefone)",
        "ANALYZE imp_linha (seq, mun, ddd, telefone, sub)",
        // The municipalities' phones the source no longer holds are left
        // unchecked (before the run adds any: those it adds it holds), every
        // phone it holds checked; only changed rows are written, so a
        // repeated import of the same list writes none.
        "UPDATE lumo.telefones t SET conferido = 'N' FROM lumo.assinantes a WHERE a.id_assinante = t.id_assinante "
        "AND a.id_municipio IN (" + idList() + ") AND t.conferido IS DISTINCT FROM 'N' AND NOT EXISTS (SELECT 1 "
        "FROM imp_linha k WHERE k.ddd = t.ddd AND k.telefone = t.telefone)",
        "SET LOCAL enable_seqscan = on",
        // Neighbourhoods by name in the line's municipality, the missing ones
        // made first, by the first line naming them (each spelling folded once).
        "INSERT INTO lumo.bairros (id_municipio, tipo, nome) SELECT mun, 'B', bairro_novo FROM (SELECT DISTINCT ON "
        "(mun, k) mun, k, bairro_novo, seq FROM (SELECT mun, " + folded("bairro") + " k, bairro_novo, seq FROM (SELECT "
        "mun, bairro, bairro_novo, min(seq) seq FROM imp_linha WHERE criador AND bairro IS NOT NULL GROUP BY mun, "
        "bairro, bairro_novo) r) x ORDER BY mun, k, seq) n WHERE NOT EXISTS (SELECT 1 FROM "
        "lumo.bairros b WHERE b.id_municipio = n.mun AND " + fb + " = n.k) ORDER BY seq",
        // Activities likewise, over the whole directory.
        "INSERT INTO lumo.atividades (descricao) SELECT atividade FROM (SELECT DISTINCT ON (k) k, atividade, seq FROM "
        "(SELECT " + folded("atividade") + " k, atividade, seq FROM (SELECT atividade, min(seq) seq FROM imp_linha "
        "WHERE criador AND atividade IS NOT NULL GROUP BY atividade) r) x ORDER BY k, seq) n WHERE NOT EXISTS (SELECT 1 FROM lumo.atividades a WHERE " + folded("a.descricao") +
            " = n.k) ORDER BY seq",
        // Street types the directory lacks.
        "INSERT INTO lumo.tipologr (abrev, descricao) SELECT DISTINCT tipologr, tipologr FROM imp_linha l "
        "WHERE criador AND tipologr IS NOT NULL AND NOT EXISTS (SELECT 1 FROM lumo.tipologr g WHERE g.abrev = "
        "l.tipologr::char(4))",
        "SET LOCAL enable_seqscan = " + TXTSQL(scans),
        // The creating lines with their new subscribers' ids (taken in line
        // order), neighbourhoods and activities (looked up once per name), in
        // a table of their own: the staged lines are not written again. Each
        // person's line makes a subscriber; a company's line joins the first
        // company of its name in its municipality, or else makes it when it
        // is the first line of that name (`junta`: that line, for the others;
        // a company without a name joins none and makes its own).
        "CREATE TEMP TABLE imp_criador ON COMMIT DROP AS SELECT l.seq, l.mun, l.pessoa, l.nome, l.tipologr, "
        "l.endereco, l.numero, l.nome_abrev, l.endereco_abrev, l.ddd, l.telefone, coalesce(l.inctel, 'TELEFONE (' "
        "|| l.ddd || ') ' || l.telefone || ' INCLUIDO NO ASSINANTE') inctel, l.novo, coalesce(l.reusa, false) reusa, "
        "coalesce(l.id, l.ex) sub, l.junta, b.id id_bairro, a.id id_atividade FROM (SELECT *, CASE WHEN novo THEN "
        "nextval('lumo.assinantes_id_assinante_seq') END id FROM (SELECT l.*, coalesce(j.novo, l.pessoa IS "
        "DISTINCT FROM 'J') novo, j.reusa, j.ex, j.junta FROM imp_linha l LEFT JOIN (SELECT seq, ex, ex IS NULL "
        "AND (primeira = seq OR k IS NULL) novo, (ex IS NOT NULL OR primeira <> seq) AND k IS NOT NULL reusa, CASE WHEN ex IS NULL AND primeira <> "
        "seq AND k IS NOT NULL THEN primeira END junta FROM (SELECT l.seq, l.k, c.id ex, first_value(l.seq) OVER "
        "(PARTITION BY l.mun, l.k ORDER BY l.seq) primeira FROM (SELECT seq, mun, " + keyed(folded("nome")) +
            " k FROM imp_linha WHERE criador AND pessoa = 'J') l LEFT JOIN (SELECT id_municipio, " +
            keyed(folded("nome")) + " k, min(id_assinante) id FROM lumo.assinantes WHERE pessoa = 'J' AND "
        "id_municipio IN (SELECT mun FROM imp_linha) GROUP BY 1, 2) c ON c.id_municipio = l.mun AND c.k = l.k) x) "
        "j ON j.seq = l.seq WHERE l.criador) x ORDER BY seq) l "
        "LEFT JOIN (SELECT mun, bairro, (SELECT min(b.id_bairro) FROM lumo.bairros b WHERE b.id_municipio = d.mun "
        "AND " + keyed(fb) + " = " + keyed(folded("d.bairro")) + ") id FROM (SELECT DISTINCT mun, bairro FROM "
        "imp_linha WHERE criador) d) b ON b.mun = l.mun AND b.bairro = l.bairro LEFT JOIN (SELECT atividade, "
        "(SELECT min(a.id_atividade) FROM lumo.atividades a WHERE " + keyed(folded("a.descricao")) + " = " +
            keyed(folded("d.atividade")) + ") id FROM (SELECT DISTINCT atividade FROM imp_linha WHERE criador) d) a "
        "ON a.atividade = l.atividade",
        "UPDATE imp_criador l SET sub = f.sub FROM imp_criador f WHERE l.junta IS NOT NULL AND f.seq = l.junta",
        // What is written from the creating lines is read in their order.
        "CREATE INDEX ON imp_criador (seq)",
        "INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, tipologr, endereco, numero, id_bairro, "
        "id_municipio, id_atividade, nome_abrev, endereco_abrev) SELECT sub, pessoa, nome, tipologr, endereco, "
        "numero, id_bairro, mun, id_atividade, nome_abrev, endereco_abrev FROM imp_criador WHERE novo ORDER BY seq",
        // A joined company takes the activity of its last line that gives one.
        "UPDATE lumo.assinantes a SET id_atividade = x.id_atividade FROM (SELECT DISTINCT ON (sub) sub, "
        "id_atividade FROM imp_criador WHERE reusa AND id_atividade IS NOT NULL ORDER BY sub, seq DESC) x "
        "WHERE a.id_assinante = x.sub",
        "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo) SELECT sub, ddd, telefone, 'T' "
        "FROM imp_criador ORDER BY seq",
        // Later lines of a phone made in this run find it known.
        "UPDATE imp_linha l SET sub = c.sub FROM imp_criador c WHERE NOT l.criador AND l.sub IS NULL "
        "AND c.ddd = l.ddd AND c.telefone = l.telefone",
        "UPDATE lumo.telefones t SET conferido = 'S' FROM (SELECT DISTINCT ddd, telefone FROM imp_linha WHERE NOT "
        "criador) k WHERE t.ddd = k.ddd AND t.telefone = k.telefone AND t.conferido IS DISTINCT FROM 'S'",
    };
    for (const std::string& s : steps)
        if (!run(s)) return false;

    // The known lines compared with their subscribers (a subscriber id
    // without a row compares as an empty record).
    std::string nameDiffers, addressDiffers;
    if (compare_ == Compare::Exact) {
        nameDiffers = "coalesce(rtrim(a.nome), '') <> coalesce(rtrim(l.nome), '')";
        addressDiffers = "coalesce(rtrim(a.endereco), '') <> coalesce(rtrim(l.endereco), '')";
    } else {
        // Only a false answer is a difference: a blank side answers null.
        nameDiffers = "NOT coalesce(" + folded("nullif(rtrim(a.nome), '')") + " = " + folded("l.nome") + ", true)";
        addressDiffers = "NOT coalesce(" +
                         folded("coalesce(rtrim(a.endereco), '') || ' ' || CASE WHEN coalesce(a.numero, 0) = 0 "
                                "THEN 'S N' ELSE a.numero::text END") +
                         " = " + folded("l.rua") + ", true)";
    }
    const std::string rows =
        "SELECT seq, 1 k, sub, 'INCASS' op, 'INCLUIDO NOVO ASSINANTE' txt FROM imp_criador WHERE novo "
        "UNION ALL SELECT seq, 2, sub, 'INCTEL', inctel FROM imp_criador "
        "UNION ALL SELECT l.seq, 3 + d.k, l.sub, CASE d.k WHEN 0 THEN 'DIVNOME' WHEN 1 THEN 'DIVEND' ELSE 'CONFERIDO' "
        "END, CASE d.k WHEN 0 THEN 'NOME DIVERGE: ' || rtrim(l.nome) WHEN 1 THEN coalesce(l.divend, rtrim('ENDEREÇO "
        "DIVERGE: ' || " + divergence_ + ")) ELSE "
        "'NOME E ENDEREÇO CONFERIDOS' END FROM imp_linha l LEFT JOIN lumo.assinantes a ON a.id_assinante = l.sub "
        "CROSS JOIN LATERAL (SELECT 0 k WHERE " + nameDiffers + " UNION ALL SELECT 1 WHERE " + addressDiffers +
        " UNION ALL SELECT 2 WHERE NOT (" + nameDiffers + ") AND NOT (" + addressDiffers + ")) d WHERE NOT l.criador";
    std::string login(rt::charPrefix(useraccess::ds_CurrentLogin(useraccess::Operator(AppNumQueue.appnum())), 12));
    if (!run("INSERT INTO lumo.log (id_assinante, usuario, operacao, historico) SELECT sub, 'IMPORTACAO', op, txt "
             "FROM (" + rows + ") r ORDER BY seq, k"))
        return false;
    // (The creating lines come in order by their index: only each line's
    // two rows are put in order.)
    if (!run("INSERT INTO lumo.lumolog (id_lumoassi, data, hora, usuario, solicitante, descricao) SELECT sub, "
             "current_date, localtime(0), " + TXTSQL(login) + ", 'IMPORTAÇÃO', CASE v.k WHEN 1 THEN " +
             TXTSQL(novoAssinante_) + " ELSE c.inctel END FROM imp_criador c CROSS JOIN LATERAL (VALUES (1), (2)) v(k) "
             "WHERE v.k = 2 OR c.novo ORDER BY c.seq, v.k"))
        return false;
    std::string count = QUERYSQL("SELECT count(*) FROM imp_linha WHERE NOT criador");
    if (count.empty()) return false;
    known_ = std::strtol(count.c_str(), nullptr, 10);
    // The phones of each municipality the source no longer holds.
    for (rt::Long m : municipalities_)
        if (!run("INSERT INTO lumo.log (id_assinante, usuario, operacao, historico) SELECT t.id_assinante, "
                 "'IMPORTACAO', 'NAOCONSTA', 'TELEFONE (' || coalesce(t.ddd, 0) || ') ' || rpad(coalesce(t.telefone, "
                 "''), 13) || ' NÃO CONSTA' FROM lumo.telefones t JOIN lumo.assinantes a ON a.id_assinante = "
                 "t.id_assinante WHERE a.id_municipio = " + num(m) + " AND t.tipo IS DISTINCT FROM 'C' AND "
                 "t.conferido = 'N' ORDER BY t.id_telefone"))
            return false;
    return true;
}

bool Run::commit() {
    if (!open_) return false;
    if (!resolve() || !run("commit")) {
        rollback();
        return false;
    }
    open_ = false;
    return true;
}

void endMessage(rt::Long known) {
    aviso("Fim do processamento!|" + std::to_string(known) +
          " Assinantes não foram importados por seus telefones já constarem no sistema!");
}

}  // namespace lumo3::import
