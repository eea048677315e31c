// The cost centres' import and printed list.
#include "registers/accounting/ccusto_import.h"

#include <charconv>
#include <memory>

#include "data/company.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "platform/printer/printer.h"
#include "registers/accounting/ccusto.h"
#include "registers/accounting/contas_import.h"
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
    int added = 0, lineNo = 0;
    rt::Long first = 0, last = 0;
    std::string stopped;
    file->set();
    while (file->next() == 0) {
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
        std::string top = QUERYSQL("SELECT max(codigo) FROM dulvan.ccusto WHERE id_empresa=" + company + ";");
        if (top.empty() && rt::db::errorcode() != 0) {
            stopped = "erro " + std::to_string(rt::db::errorcode()) + " ao ler o último código, na linha " +
                      std::to_string(lineNo);
            break;
        }
        auto& r = centres->rec;
        centres->clear();
        r.id_empresa = glo::id_empresa;
        r.codigo = static_cast<rt::Long>(std::atol(top.c_str())) + 1;
        r.mascara = std::string(rt::charPrefix(f[0], 18));
        r.nivel = level(f[1]);
        r.tipo = std::string(rt::charPrefix(f[2], 1));
        r.descricao = std::string(rt::charPrefix(f[3], 40));
        r.classificacao = "AD";
        r.ativo = 1;
        // The level above is found by the masks once every line is in.
        centres->setNull(centres->fieldIndex("COD_NIVEL_ANT"));
        centres->setNull(centres->fieldIndex("TIPO_CUSTO"));
        if (centres->add() != 0) {
            int code = rt::db::errorcode();
            std::string text = rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror();
            rt::ui::message(text, "Erro (" + std::to_string(code) + ")/ccusto", rt::ui::Icon::Exclamation,
                            rt::ui::Ok);
            stopped = "erro " + std::to_string(code) + " na linha " + std::to_string(lineNo) + " (mascara " +
                      std::string(r.mascara.clipped()) + ")";
            break;
        }
        if (first == 0) first = r.codigo;
        last = r.codigo;
        ++added;
    }
    centres->close();
    file->close();
    std::string parents;
    if (added > 0) {
        // Each new centre's level above: the company's centre whose mask is
        // this mask without its last group.
        std::string ok = QUERYSQL(
            "UPDATE dulvan.ccusto c SET cod_nivel_ant = p.codigo FROM dulvan.ccusto p"
            " WHERE c.id_empresa=" + company + " AND c.codigo BETWEEN " + std::to_string(first) + " AND " +
            std::to_string(last) + " AND position('.' in c.mascara) > 0 AND p.id_empresa=c.id_empresa"
            " AND p.mascara = regexp_replace(rtrim(c.mascara), '[.][^.]*$', '');");
        if (ok.empty()) parents = "|Os códigos do nível anterior não foram gravados.";
    }
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    rt::ui::message("Fim do Processamento!|Centros de custo incluídos: " + std::to_string(added) + "|" +
                        (stopped.empty() ? "Arquivo lido até o fim (" + std::to_string(lineNo) + " linhas)."
                                         : "Importação interrompida: " + stopped + ".") +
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
    auto rows = std::make_unique<rt::db::TableOf<CcustoRecord>>();
    rows->open();
    if (QUERYSQL("select * from dulvan.ccusto where id_empresa = " + std::to_string(glo::id_empresa) +
                     " order by mascara",
                 rows.get()) == "1") {
        do {
            const auto& r = rows->rec;
            if (printer::CABECREPORT("Centro de Custo", "  ", company, "vrk03002")) {
                printer::IMPRIME(1, printer::Plin + 1, Heading1);
                printer::IMPRIME(1, printer::Plin + 1, Heading2);
            }
            const std::string tipo(r.tipo.clipped());
            if (tipo == "S") printer::IMPRIME(1, printer::Plin + 1, "");
            printer::IMPRIME(1, printer::Plin + 1, rt::format(std::to_string(r.codigo), "n06"));
            const int indent = r.nivel > 1 ? 2 * (r.nivel - 1) : 0;
            printer::IMPRIME(static_cast<rt::Short>(printer::Pcol + 1 + indent), printer::Plin,
                             rt::padded(r.descricao.clipped(), 40));
            printer::IMPRIME(58, printer::Plin, rt::padded(r.mascara.clipped(), 14));
            printer::IMPRIME(printer::Pcol + 1, printer::Plin,
                             rt::padded(tipo == "A" ? "Analitico" : tipo == "S" ? "Sintetico" : "", 10));
            printer::IMPRIME(printer::Pcol + 1, printer::Plin,
                             rt::padded(classificationText(r.classificacao.str()), 15));
            printer::IMPRIME(printer::Pcol + 3, printer::Plin, std::to_string(r.nivel % 10));
            if (r.cod_nivel_ant != 0)
                printer::IMPRIME(printer::Pcol + 3, printer::Plin, rt::format(std::to_string(r.cod_nivel_ant), "n06"));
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
