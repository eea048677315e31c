// The chart's import. Lines are added as they stand, without the form's
// checks: number as written, level from the file, no role or rates. A line
// that cannot be added stops the import there, the lines before it kept.
#include "registers/accounting/contas_import.h"

#include <charconv>
#include <memory>

#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/text.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace chart {
namespace {

constexpr std::size_t MaxFields = 20;

struct LineRecord {
    rt::String<10000> lin;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d = rt::db::declare<LineRecord>("ARQTXT", "ARQTXT", rt::db::Driver::ASCII)
                                               .field("LIN", &LineRecord::lin)
                                               .done();
        return d;
    }
};

rt::Byte wholeNumber(const std::string& s) {
    int n = 0;
    auto t = rt::clip(s);
    std::size_t start = t.find_first_not_of(' ');
    if (start == std::string_view::npos) return 0;
    auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), n);
    return ec == std::errc() && n >= 0 && n <= 255 ? static_cast<rt::Byte>(n) : 0;
}

}  // namespace

std::vector<std::string> splitFields(std::string_view line, bool* more, std::size_t maxFields, std::size_t maxChars) {
    std::vector<std::string> fields;
    if (more) *more = false;
    std::string_view rest = rt::clip(line);
    std::size_t at = 0;
    while (at < rest.size()) {
        if (fields.size() == maxFields) {
            if (more) *more = true;
            break;
        }
        std::size_t semi = rest.find(';', at);
        std::size_t end = semi == std::string_view::npos ? rest.size() : semi;
        fields.emplace_back(rt::charPrefix(rest.substr(at, end - at), maxChars));
        at = end + 1;
    }
    return fields;
}

void importChart() {
    rt::ui::FileDialog d;
    d.title = "Seleciona Arquivo para Importação";
    d.filters = "CSV|*.csv|Texto|*.txt|Todos|*.*";
    std::string path = rt::ui::fileDialog(d);
    if (!path.empty()) importFile(path);
}

void importFile(const std::string& path) {
    auto file = std::make_unique<rt::db::TableOf<LineRecord>>();
    file->setName(path);
    // Opened for reading only: a file others may only read, or a read-only
    // one, imports too.
    if (file->open() != 0) {
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir o arquivo \"" + path + "\"!",
                        "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        return;
    }
    if (contas.open() != 0) {
        file->close();
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir o plano de contas:|" +
                            rt::db::fileerror(),
                        "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        return;
    }
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    int added = 0, lineNo = 0;
    std::string stopped;
    // The accounts go into the file in one transaction (a file write of its
    // own for each would cost far more than the account), ended before any
    // box is shown, so that no other station waits on the file meanwhile.
    // `pending`: accounts added since it began.
    int pending = 0;
    bool writing = false;
    rt::Long next = 0;
    auto store = [&] {
        if (!writing) return true;
        writing = false;
        const bool kept = contas.commit() == 0;
        if (kept) added += pending;
        else stopped += (stopped.empty() ? "erro " : "; erro ") + std::to_string(rt::db::errorcode()) +
                        " ao gravar o plano de contas";
        pending = 0;
        return kept;
    };
    file->set();
    while (file->next() == 0) {
        ++lineNo;
        std::string line(file->rec.lin.clipped());
        bool more = false;
        auto f = splitFields(line, &more);
        // A blank line would add a blank number.
        if (f.empty()) continue;
        if (more) {
            if (!store()) break;
            rt::ui::message("Mais de " + std::to_string(MaxFields) + " campos! Limite de campos excedido!|Linha: " + line,
                            "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        }
        if (rt::upper(rt::clip(f[0])) == "MASCARA") continue;
        f.resize(std::max<std::size_t>(f.size(), 4));
        if (!writing) {
            if (contas.beginTransaction() != 0) {
                stopped = "erro " + std::to_string(rt::db::errorcode()) + " ao gravar o plano de contas";
                break;
            }
            writing = true;
            // The next ID is read once the file is held: no other station
            // adds meanwhile, so each analytic account takes the one after.
            if (registers::nextNumber(contas, "KEYID", contas.fieldIndex("ID"), "", next) != 0) {
                stopped = "erro " + std::to_string(rt::db::errorcode()) + " ao ler o plano de contas";
                break;
            }
        }
        contas.clear();
        contas.rec.ativo = 1;
        contas.rec.numero = f[0];
        contas.rec.descr = f[1];
        contas.rec.grau = wholeNumber(f[2]);
        contas.rec.ana_sin = std::string(rt::charPrefix(f[3], 1));
        contas.rec.id = contas.rec.ana_sin.str() == "A" ? next : 0;
        if (contas.add() != 0) {
            int code = rt::db::errorcode();
            // The lines before it stay.
            if (!store()) break;
            rt::ui::message("Número: " + rt::padded(f[0], 15) + "|Descrição: " + rt::padded(f[1], 40),
                            "Erro (" + std::to_string(code) + ")/contas", rt::ui::Icon::Exclamation, rt::ui::Ok);
            stopped = "erro " + std::to_string(code) + " na linha " + std::to_string(lineNo);
            break;
        }
        ++pending;
        if (contas.rec.id != 0) ++next;
    }
    // Whatever stopped the file, the accounts added before it stay.
    store();
    contas.close();
    file->close();
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    rt::ui::message("Fim do Processamento!|Contas incluídas: " + std::to_string(added) + "|" +
                        (stopped.empty() ? "Arquivo lido até o fim (" + std::to_string(lineNo) + " linhas)."
                                         : "Importação interrompida: " + stopped + "."),
                    "Aviso", rt::ui::Icon::Information, rt::ui::Ok);
}

}  // namespace chart
