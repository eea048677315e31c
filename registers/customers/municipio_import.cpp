// The municipality imports. Lines are read through the runtime's text-file
// driver (a UTF-8 BOM dropped, Windows-1252 lines recognised) and sent in
// batches: one statement adds or updates a few hundred rows, and a batch the
// server refuses is sent again line by line, so that the rows before a bad
// line are kept and the bad line is named. Numbers reach SQL only as parsed
// numbers and names only through TXTSQL.
#include "registers/customers/municipio_import.h"

#include <charconv>
#include <vector>

#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "platform/access/access.h"
#include "registers/common/frame.h"
#include "registers/customers/municipio.h"
#include "runtime/core/log.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace municipios {
namespace {

constexpr std::size_t BatchRows = 2000;

// One line of an import file (at most 512 characters are read).
struct LineRecord {
    rt::String<512> lin;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d = rt::db::declare<LineRecord>("arqmunic", "ARQ", rt::db::Driver::ASCII)
                                               .field("LIN", &LineRecord::lin)
                                               .done();
        return d;
    }
};

bool openFile(rt::db::TableOf<LineRecord>& file, const std::string& path) {
    file.setName(path);
    if (file.open() == 0) return true;
    rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir o arquivo " + path + "!", "Erro",
                    rt::ui::Icon::Stop, rt::ui::Ok);
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits only, at most `maxDigits` of them, as a number; 0 when not so.
rt::Long number(std::string_view s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return 0;
    rt::Long n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size() && s.front() != '-' && s.front() != '+' ? n : 0;
}

// A statement whose answer is one count, sent without a message box: the
// count, or -1 with the server's message in `error`.
long countOf(const std::string& statement, std::string& error, std::string& code) {
    rt::db::TableOf<SqlRecord> q;
    q.open();
    if (q.sendSQL(statement) != 0 || q.next() != 0) {
        error = rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror();
        code = std::to_string(rt::db::errorcode());
        return -1;
    }
    return std::strtol(std::string(q.rec.c1.clipped()).c_str(), nullptr, 10);
}

void summary(const std::string& title, const ImportCounts& c, const char* added, const char* existing) {
    rt::ui::message(title + "|" + added + std::to_string(c.added) + "|" + existing + std::to_string(c.existing) +
                        "|Linhas inválidas (ignoradas): " + std::to_string(c.malformed) +
                        "|Linhas com erro: " + std::to_string(c.failed),
                    "Aviso", rt::ui::Icon::Information, rt::ui::Ok);
}

// ---- IBGE list ---------------------------------------------------------------

struct IbgeRow {
    rt::Long code;
    std::string name, uf;
};

// "code|name|...": a seven-digit code and a name; false for any other line.
bool parseIbge(std::string_view line, IbgeRow& row) {
    std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) return false;
    std::string_view code = trim(line.substr(0, bar));
    if (code.size() != 7 || (row.code = number(code, 7)) == 0) return false;
    std::string_view rest = line.substr(bar + 1);
    std::string_view name = trim(rest.substr(0, rest.find('|')));
    if (name.empty()) return false;
    row.name = std::string(rt::charPrefix(name, 30));
    row.uf = ufOfIbge(row.code);
    return true;
}

std::string addStatement(const std::vector<IbgeRow>& rows) {
    std::string values;
    for (std::size_t i = 0; i < rows.size(); ++i)
        values += (i ? "," : "") + std::string("(") + std::to_string(rows[i].code) + "," + TXTSQL(rows[i].name) + "," +
                  TXTSQL(rows[i].uf, 1) + "," + std::to_string(i) + ")";
    // A code repeated in the file is added once, as its first line gives it.
    return "WITH v(codigo_ibge, nome, estado, ordem) AS (VALUES " + values +
           "), novos AS (INSERT INTO dulvan.municipio (codigo_ibge, nome, estado, populacao, cst_frete_m3)"
           " SELECT DISTINCT ON (codigo_ibge) codigo_ibge, nome, estado, 0, 0 FROM v"
           " WHERE NOT EXISTS (SELECT 1 FROM dulvan.municipio m WHERE m.codigo_ibge = v.codigo_ibge)"
           " ORDER BY codigo_ibge, ordem ON CONFLICT (codigo_ibge) DO NOTHING RETURNING 1)"
           " SELECT count(*) FROM novos";
}

// Adds a batch; false when a line failed (reported; the lines before it stay).
bool addBatch(const std::vector<IbgeRow>& rows, ImportCounts& c) {
    if (rows.empty()) return true;
    std::string error, code;
    long n = countOf(addStatement(rows), error, code);
    if (n >= 0) {
        c.added += static_cast<int>(n);
        c.existing += static_cast<int>(rows.size() - n);
        return true;
    }
    for (const IbgeRow& r : rows) {
        n = countOf(addStatement({r}), error, code);
        if (n < 0) {
            ++c.failed;
            rt::ui::message(error + "|Estado: " + r.uf + "|Código IBGE: " + std::to_string(r.code), "Erro: " + code,
                            rt::ui::Icon::Stop, rt::ui::Ok);
            return false;
        }
        (n ? c.added : c.existing) += 1;
    }
    return true;
}

// ---- federal codes --------------------------------------------------------------

struct FederalRow {
    rt::Long ibge, federal;
};

// Columns split on any run of blanks or tabs; column 2 the IBGE code,
// column 3 the federal code, both nonzero numbers.
bool parseFederal(std::string_view line, FederalRow& row) {
    std::vector<std::string_view> cols;
    std::size_t i = 0;
    while (i < line.size() && cols.size() < 3) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) cols.push_back(line.substr(start, i - start));
    }
    if (cols.size() < 3) return false;
    row.ibge = number(cols[1], 7);
    row.federal = number(cols[2], 8);
    return row.ibge != 0 && row.federal != 0;
}

std::string updateStatement(const std::vector<FederalRow>& rows) {
    std::string values;
    for (std::size_t i = 0; i < rows.size(); ++i)
        values += (i ? "," : "") + std::string("(") + std::to_string(rows[i].ibge) + "," +
                  std::to_string(rows[i].federal) + "," + std::to_string(i) + ")";
    // A code repeated in the file takes its last line's federal code.
    return "WITH v(codigo_ibge, codigo_federal, ordem) AS (VALUES " + values +
           "), u AS (SELECT DISTINCT ON (codigo_ibge) codigo_ibge, codigo_federal FROM v"
           " ORDER BY codigo_ibge, ordem DESC), feitos AS (UPDATE dulvan.municipio m"
           " SET codigo_federal = u.codigo_federal FROM u WHERE m.codigo_ibge = u.codigo_ibge"
           " RETURNING m.codigo_ibge) SELECT count(*) FROM v WHERE codigo_ibge IN (SELECT codigo_ibge FROM feitos)";
}

bool updateBatch(const std::vector<FederalRow>& rows, ImportCounts& c) {
    if (rows.empty()) return true;
    std::string error, code;
    long n = countOf(updateStatement(rows), error, code);
    if (n >= 0) {
        c.added += static_cast<int>(n);
        c.existing += static_cast<int>(rows.size() - n);
        return true;
    }
    // Line by line: a failing line is counted, logged, and the rest go on.
    for (const FederalRow& r : rows) {
        n = countOf(updateStatement({r}), error, code);
        if (n < 0) {
            ++c.failed;
            rt::log("importação do código federal, IBGE " + std::to_string(r.ibge) + ": " + error);
        } else {
            (n ? c.added : c.existing) += 1;
        }
    }
    return true;
}

struct BusyCursor {
    BusyCursor() { rt::ui::setCursor(rt::ui::Cursor::Wait); }
    ~BusyCursor() { rt::ui::setCursor(rt::ui::Cursor::Normal); }
};

// Reads the file line by line: `parse` makes a row of a line (false: the
// line is malformed), `send` writes each batch of rows (false: stop reading).
// False when the file could not be opened (said so).
template <class Row>
bool readInBatches(const std::string& path, ImportCounts& c, bool (*parse)(std::string_view, Row&),
                   bool (*send)(const std::vector<Row>&, ImportCounts&)) {
    rt::db::TableOf<LineRecord> file;
    if (!openFile(file, path)) return false;
    c.opened = true;
    BusyCursor busy;
    std::vector<Row> batch;
    bool more = true;
    while (more && file.next() == 0) {
        Row row;
        if (!parse(file.rec.lin.clipped(), row)) {
            ++c.malformed;
            continue;
        }
        batch.push_back(std::move(row));
        if (batch.size() == BatchRows) {
            more = send(batch, c);
            batch.clear();
        }
    }
    if (more) send(batch, c);
    return true;
}

}  // namespace

ImportCounts importIbge(const std::string& path) {
    ImportCounts c;
    if (!readInBatches<IbgeRow>(path, c, parseIbge, addBatch)) return c;
    {
        // Every name of the register in capitals without accents, also after a failed add.
        BusyCursor busy;
        QUERYSQL("UPDATE dulvan.municipio SET nome=UPPER(TO_ASCII(nome)) WHERE NOT nome=UPPER(TO_ASCII(nome));");
    }
    summary("Importação de municípios concluída.", c, "Incluídos: ", "Já cadastrados (ignorados): ");
    return c;
}

ImportCounts importFederal(const std::string& path) {
    ImportCounts c;
    if (!readInBatches<FederalRow>(path, c, parseFederal, updateBatch)) return c;
    summary("Atualização do código federal concluída.", c, "Municípios atualizados: ",
            "Código IBGE não cadastrado: ");
    return c;
}

void importFile(registers::List& list) {
    std::string path = rt::ui::fileDialog({"Selecione Arquivo", "Texto|*.txt|Todos|*.*", {}, false});
    if (path.empty()) return;
    bool federal = rt::upper(path).find("DOMINIO") != std::string::npos;
    // The IBGE list adds and renames rows; the federal codes change them.
    using registers::Action;
    if (!list.allowed(Action::Change) || (!federal && !list.allowed(Action::Insert))) {
        useraccess::ds_AccessMessage("AccessRestricted");
        return;
    }
    if (federal) {
        rt::ui::message("Rotina somente fara atualização do codigo federal!", "Aviso", rt::ui::Icon::Exclamation,
                        rt::ui::Ok);
        importFederal(path);
    } else {
        importIbge(path);
    }
    list.refresh();
}

}  // namespace municipios
