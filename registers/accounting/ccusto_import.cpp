// The cost centres' import and printed list.
#include "registers/accounting/ccusto_import.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/company.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "platform/printer/printer.h"
#include "registers/accounting/ccusto.h"
#include "registers/accounting/contas_import.h"
#include "registers/common/rowbatch.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace costcentre {
namespace {

constexpr std::size_t MaxFields = 30;
constexpr std::size_t MaxFieldChars = 199;

struct LineRecord {
    rt::String<10000> lin;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d = rt::db::declare<LineRecord>("ARQCCUSTO", "ARQ", rt::db::Driver::ASCII)
                                               .field("LIN", &LineRecord::lin)
                                               .done();
        return d;
    }
};

// A code in six digits, as the picture n06 shows it.
std::string six(rt::Long n) {
    char b[24];
    std::snprintf(b, sizeof b, "%06ld", static_cast<long>(n));
    return b;
}

void warn(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// "Nivel": a small whole number; anything else is 0.
rt::Byte level(std::string_view s) {
    s = rt::clip(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    int n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size() && n >= 0 && n <= 255 ? static_cast<rt::Byte>(n) : 0;
}

}  // namespace

void importCostCentres() {
    rt::ui::FileDialog d;
    d.title = "Seleciona Arquivo para Importação";
    d.filters = "CSV|*.csv|Texto|*.txt|Todos|*.*";
    std::string path = rt::ui::fileDialog(d);
    if (!path.empty()) importFile(path);
}

namespace {

// Centres per statement.
constexpr std::size_t BatchRows = 500;

struct Row {
    int line = 0;
    std::string mask;
    std::vector<std::string> items;   // the code's item is given by the statement
};

// Adds the rows numbered from `after` + 1 in file order (a single row:
// after the company's highest code, read by the statement itself); answers
// the first and last codes given.
std::string addStatement(const rt::db::Table& t, const std::vector<Row>& rows, const std::string& company,
                         rt::Long after) {
    static const int codeAt = registers::insertItemOf(t, t.fieldIndex("CODIGO"));
    std::string s = "WITH novos AS (INSERT INTO dulvan.ccusto " + registers::insertColumns(t) + " VALUES ";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto items = rows[i].items;
        items.at(static_cast<std::size_t>(codeAt)) =
            rows.size() == 1 ? "(SELECT coalesce(max(codigo), 0) + 1 FROM dulvan.ccusto WHERE id_empresa=" + company + ")"
                             : std::to_string(after + static_cast<rt::Long>(i) + 1);
        s += (i ? "," : "") + registers::insertTuple(items);
    }
    return s + " RETURNING codigo) SELECT min(codigo), max(codigo) FROM novos";
}

struct Batch {
    rt::db::Table& centres;
    std::string company;
    std::vector<Row> rows;
    int added = 0;
    rt::Long first = 0, last = 0;
    std::string stopped;

    bool send(const std::vector<Row>& some) {
        rt::db::TableOf<SqlRecord> q;
        q.open();
        rt::Long after = 0;
        if (some.size() > 1) {
            // A station adding meanwhile makes the batch fail on the codes'
            // unique key; its lines are then numbered one by one.
            if (q.sendSQL("SELECT coalesce(max(codigo), 0) FROM dulvan.ccusto WHERE id_empresa=" + company) != 0 ||
                q.next() != 0)
                return false;
            after = std::atol(std::string(q.rec.c1.clipped()).c_str());
        }
        if (q.sendSQL(addStatement(centres, some, company, after)) != 0 || q.next() != 0) return false;
        const rt::Long from = std::atol(std::string(q.rec.c1.clipped()).c_str());
        if (first == 0) first = from;
        last = std::atol(std::string(q.rec.c2.clipped()).c_str());
        added += static_cast<int>(some.size());
        return true;
    }
    // False once a line was refused (told; the lines before it stay).
    bool flush() {
        std::vector<Row> some;
        some.swap(rows);
        if (some.empty() || send(some)) return true;
        // The batch left nothing: line by line, up to the refused one.
        for (const Row& r : some) {
            if (send({r})) continue;
            int code = rt::db::errorcode();
            std::string text = rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror();
            rt::ui::message(text, "Erro (" + std::to_string(code) + ")/ccusto", rt::ui::Icon::Exclamation,
                            rt::ui::Ok);
            stopped = "erro " + std::to_string(code) + " na linha " + std::to_string(r.line) + " (mascara " + r.mask +
                      ")";
            return false;
        }
        return true;
    }
};

}  // namespace

void importFile(const std::string& path) {
    auto file = std::make_unique<rt::db::TableOf<LineRecord>>();
    file->setName(path);
    if (file->open() != 0) {
        warn("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir o arquivo \"" + path + "\"!");
        return;
    }
    auto centres = std::make_unique<rt::db::TableOf<CcustoRecord>>();
    if (centres->open() != 0) {
        file->close();
        warn("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir os centros de custo:|" +
             rt::db::fileerror());
        return;
    }
    const std::string company = std::to_string(glo::id_empresa);
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    Batch batch{*centres, company, {}, 0, 0, 0, {}};
    int lineNo = 0;
    bool going = true;
    file->set();
    while (going && file->next() == 0) {
        ++lineNo;
        std::string line(file->rec.lin.clipped());
        bool more = false;
        auto f = chart::splitFields(line, &more, MaxFields, MaxFieldChars);
        // A blank line would add a centre without a mask.
        if (f.empty() || rt::clip(f[0]).empty()) continue;
        if (more)
            warn("Mais de " + std::to_string(MaxFields) + " campos! Limite de campos excedido!|Linha: " + line);
        if (rt::upper(rt::clip(f[0])) == "MASCARA") continue;
        f.resize(std::max<std::size_t>(f.size(), 4));
        auto& r = centres->rec;
        centres->clear();
        r.id_empresa = glo::id_empresa;
        r.mascara = std::string(rt::charPrefix(f[0], 18));
        r.nivel = level(f[1]);
        r.tipo = std::string(rt::charPrefix(f[2], 1));
        r.descricao = std::string(rt::charPrefix(f[3], 40));
        r.classificacao = "AD";
        r.ativo = 1;
        // The level above is found by the masks once every line is in.
        centres->setNull(centres->fieldIndex("COD_NIVEL_ANT"));
        centres->setNull(centres->fieldIndex("TIPO_CUSTO"));
        // Numbered after the company's highest code by the statement.
        batch.rows.push_back({lineNo, std::string(r.mascara.clipped()), registers::insertItems(*centres)});
        if (batch.rows.size() >= BatchRows) going = batch.flush();
    }
    if (going) batch.flush();
    centres->close();
    file->close();
    std::string parents;
    if (batch.added > 0) {
        // Each new centre's level above: the company's centre whose mask is
        // this mask without its last group (compared as the column's type, so
        // that the look-up goes through the company's mask index).
        std::string ok = QUERYSQL(
            "UPDATE dulvan.ccusto c SET cod_nivel_ant = p.codigo FROM dulvan.ccusto p"
            " WHERE c.id_empresa=" + company + " AND c.codigo BETWEEN " + std::to_string(batch.first) + " AND " +
            std::to_string(batch.last) + " AND position('.' in c.mascara) > 0 AND p.id_empresa=c.id_empresa"
            " AND p.mascara = CAST(regexp_replace(rtrim(c.mascara), '[.][^.]*$', '') AS char(18));");
        if (ok.empty()) parents = "|Os códigos do nível anterior não foram gravados.";
    }
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    rt::ui::message("Fim do Processamento!|Centros de custo incluídos: " + std::to_string(batch.added) + "|" +
                        (batch.stopped.empty() ? "Arquivo lido até o fim (" + std::to_string(lineNo) + " linhas)."
                                               : "Importação interrompida: " + batch.stopped + ".") +
                        parents,
                    "Aviso", rt::ui::Icon::Information, rt::ui::Ok);
}

void printList() {
    static const char* Heading1 =
        "CODIGO  DESCRICAO                                         MASCARA        TIPO       CLASSIFICACAO  NIVEL "
        "COD NIVEL ANT";
    static const char* Heading2 =
        "------ ------------------------------------------------- -------------- ---------- --------------- ----- "
        "-------------";
    const std::string company = companyName();
    printer::PNome = "..\\rel\\Centro_Custo.rel";
    printer::STARTREPORT();
    // Each centre is one line made here and printed at once: code, the name
    // indented by level (cut where the mask begins), mask, kind,
    // classification, level and the code of the level above.
    auto rows = std::make_unique<rt::db::TableOf<SqlRecord>>();
    rows->open();
    if (QUERYSQL("select codigo, descricao, mascara, tipo, classificacao, nivel, cod_nivel_ant from dulvan.ccusto"
                 " where id_empresa = " + std::to_string(glo::id_empresa) + " order by mascara",
                 rows.get()) == "1") {
        std::string line;
        do {
            const auto& r = rows->rec;
            if (printer::CABECREPORT("Centro de Custo", "  ", company, "vrk03002")) {
                printer::IMPRIME(1, printer::Plin + 1, Heading1);
                printer::IMPRIME(1, printer::Plin + 1, Heading2);
            }
            const std::string tipo(r.c4.clipped());
            const int nivel = std::atoi(std::string(r.c6.clipped()).c_str());
            const rt::Long above = std::atol(std::string(r.c7.clipped()).c_str());
            if (tipo == "S") printer::IMPRIME(1, printer::Plin + 1, "");
            line = six(std::atol(std::string(r.c1.clipped()).c_str()));
            line += std::string(static_cast<std::size_t>(1 + (nivel > 1 ? 2 * (nivel - 1) : 0)), ' ');
            line += rt::padded(r.c2.clipped(), 40);
            line = rt::padded(line, 57);
            line += rt::padded(r.c3.clipped(), 14);
            line += " " + rt::padded(tipo == "A" ? "Analitico" : tipo == "S" ? "Sintetico" : "", 10);
            line += " " + rt::padded(classificationText(r.c5.clipped()), 15);
            line += "   " + std::to_string(nivel % 10);
            if (above != 0) line += "   " + six(above);
            printer::IMPRIME(1, printer::Plin + 1, line);
        } while (rows->next() == 0);
        if (rt::db::errorcode() != 0 && rt::db::errorcode() != 33) rt::ui::message(rt::db::fileerror());
    }
    rows->close();
    if (printer::Ppag == 0) {
        printer::CABECREPORT("Centro de Custo", "  ", company, "vrk03002");
        printer::noRows("Centros de custo da empresa " + std::to_string(glo::id_empresa));
    }
    printer::ENDREPORT();
}

}  // namespace costcentre
