// The chart import. The whole file goes in one transaction, a few hundred
// accounts per statement; the first statement that fails ends the file (the
// connection has already rolled the transaction back, so nothing may be sent
// after it) and nothing of the file stays. A refused batch does not say which
// account was refused: the file is then read again in a new transaction, line
// by line from that batch on, to name it with the layout's message.
#include "registers/accounting/ctbconta_import.h"

#include <charconv>
#include <climits>
#include <memory>
#include <set>
#include <vector>

#include "data/globals.h"
#include "data/tables/calbet.h"
#include "registers/accounting/mascara.h"
#include "registers/common/frame.h"
#include "registers/common/rowbatch.h"
#include "registers/common/transaction.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace accounting {
namespace {

struct LineRecord {
    rt::String<360> lin;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d = rt::db::declare<LineRecord>("ARQCTB", "ARQ", rt::db::Driver::ASCII)
                                               .field("LIN", &LineRecord::lin)
                                               .done();
        return d;
    }
};

using Accounts = rt::db::TableOf<CtbcontaRecord>;

// Characters `from` to `to` (counted from 1) of a line, as decoded.
std::string columns(std::string_view line, std::size_t from, std::size_t to) {
    std::size_t skip = rt::charPrefix(line, from - 1).size();
    if (skip >= line.size()) return {};
    return std::string(rt::charPrefix(line.substr(skip), to - from + 1));
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return rt::clip(s);
}

// An account code: a whole number from 1 up; 0 when the text is not one.
rt::Long code(std::string_view s) {
    s = trimmed(s);
    long long n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || n < 1 || n > INT_MAX) return 0;
    return static_cast<rt::Long>(n);
}

// A level: its numeric value; 0 when it is not a number.
rt::Byte level(std::string_view s) {
    s = trimmed(s);
    int n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && n >= 0 && n <= 255 ? static_cast<rt::Byte>(n) : 0;
}

int pointsOf(std::string_view s) {
    int n = 0;
    for (char c : s) n += c == '.';
    return n;
}

// An account ready to be sent, with what its layout's failure message names.
struct Row {
    int line = 0;
    rt::Long code = 0;
    std::string mask, values;
};

struct Reader {
    Accounts& t;
    std::string mask;   // the company's template
    int lineNo = 0;
    std::string badText;   // the code text of a line whose code is no number
    int field(const void* member) const { return registers::fieldIndexOf(t, member); }

    void fresh() {
        t.clear();
        t.rec.id_empresa = glo::id_empctb;
    }
    // What every layout sets alike; blank nicknames and no type as NULL
    // (both are unique in the company when given).
    void common() {
        auto& r = t.rec;
        r.data = rt::today();
        r.tip_conta = 0;
        t.setNull(field(&r.tip_conta));
        if (r.apelido.clipped().empty()) t.setNull(field(&r.apelido));
    }
    bool badCode(const std::string& text) {
        badText = text;
        return false;
    }
    Row row() const {
        return {lineNo, t.rec.codigo, std::string(t.rec.mascara.clipped()), registers::insertTuple(registers::insertItems(t))};
    }
};

std::string driverText() { return rt::db::fileerror().empty() ? rt::db::error() : rt::db::fileerror(); }
std::string errorNumber() { return std::to_string(rt::db::errorcode()); }

// A Projedata account: its code's row is updated when there is one (its
// situation and nickname kept, a blank nickname NULL), else added active.
bool projedata(Reader& rd, const std::string& line) {
    auto& r = rd.t.rec;
    std::size_t lastPoint = rt::clip(rd.mask).rfind('.');
    const std::size_t p = lastPoint == std::string_view::npos ? 0 : lastPoint + 1;
    const std::string codeText = columns(line, 136, 279);
    const rt::Long c = code(codeText);
    if (c == 0) return rd.badCode(codeText);
    rd.fresh();
    r.codigo = c;
    r.ativa = 1;
    r.mascara = std::string(rt::clip(AplicaMascara(rd.mask, columns(line, 16, 30))));
    r.nome = columns(line, 31, 70);
    r.nivel = level(columns(line, 134, 135));
    r.ana_sin = r.mascara.clipped().size() > p ? "A" : "S";
    r.codigo_tipo = 0;
    r.cod_matriz_filial = 0;
    r.si_dc = "";
    r.si_valor = rt::Dec<7, 2>();
    rd.common();
    return true;
}

bool dominio(Reader& rd, const std::string& line) {
    auto& r = rd.t.rec;
    const std::string codeText = columns(line, 1, 7);
    const rt::Long c = code(codeText);
    if (c == 0) return rd.badCode(codeText);
    rd.fresh();
    r.codigo = c;
    r.apelido = std::to_string(c);
    r.mascara = std::string(rt::clip(AplicaMascara(rd.mask, columns(line, 8, 27))));
    r.nome = columns(line, 28, 67);
    r.ana_sin = columns(line, 68, 68);
    // Active and levelled, as the other layouts make their accounts.
    r.ativa = 1;
    r.nivel = static_cast<rt::Byte>(1 + pointsOf(r.mascara.clipped()));
    rd.common();
    return true;
}

// The text from `skip` characters after the separator at `at` up to the next
// ";" (or the end); `at` moves to that next ";".
std::string csvField(std::string_view line, std::size_t& at, std::size_t skip) {
    if (at == std::string_view::npos) return {};
    std::size_t start = at + 1;
    for (std::size_t i = 1; i < skip && start < line.size(); ++i) rt::nextChar(line, start);
    std::size_t next = line.find(';', at + 1);
    at = next;
    if (start >= line.size() || (next != std::string_view::npos && start > next)) return {};
    return std::string(line.substr(start, (next == std::string_view::npos ? line.size() : next) - start));
}

bool dominioCsv(Reader& rd, const std::string& line) {
    auto& r = rd.t.rec;
    std::string_view l = rt::clip(line);
    std::size_t at = l.find(';');
    const std::string codeText(l.substr(0, at));
    const rt::Long c = code(codeText);
    if (c == 0) return rd.badCode(codeText);
    // The level is the next-to-last character of the line.
    const rt::Byte lv = rt::charCount(l) >= 2 ? level(columns(l, rt::charCount(l) - 1, rt::charCount(l) - 1)) : 0;
    rd.fresh();
    r.codigo = c;
    r.nivel = lv;
    std::string kind = csvField(l, at, 2);
    r.ana_sin = rt::clip(kind).empty() ? std::string("A") : std::string(rt::charPrefix(kind, 1));
    r.mascara = std::string(rt::clip(csvField(l, at, 2)));
    r.nome = csvField(l, at, static_cast<std::size_t>(lv) + 2);
    r.ativa = 1;
    rd.common();
    return true;
}

// The layout's message for an account the database refused.
void refused(ChartLayout layout, const Row& r) {
    switch (layout) {
    case ChartLayout::Projedata:
        rt::ui::message(driverText() + " Código: " + std::to_string(r.code) + "Erro (" + errorNumber() +
                        ")/ctbconta");
        break;
    case ChartLayout::Dominio: rt::ui::message(driverText(), "Erro (" + errorNumber() + ")/ctbconta."); break;
    case ChartLayout::DominioCsv:
        rt::ui::message(driverText() + "|Código: " + std::to_string(r.code) + "|Mascara: " + r.mask,
                        "Erro (" + errorNumber() + ")/ctbconta.");
        break;
    }
}

void notWritten() {
    rt::ui::message("Erro (" + errorNumber() + ") ao gravar as contas: " + driverText() +
                        "|Nenhuma conta do arquivo foi importada.",
                    "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
}

// Accounts per statement.
constexpr std::size_t BatchRows = 500;

// The statement that writes some accounts: Projedata updates the accounts it
// finds by code, the other layouts only add.
std::string writeStatement(ChartLayout layout, const Accounts& t, const std::vector<Row>& rows) {
    std::string s = "INSERT INTO calbet.ctbconta AS c " + registers::insertColumns(t) + " VALUES ";
    for (std::size_t i = 0; i < rows.size(); ++i) s += (i ? "," : "") + rows[i].values;
    if (layout == ChartLayout::Projedata)
        s += " ON CONFLICT (codigo, id_empresa) DO UPDATE SET mascara=EXCLUDED.mascara, nome=EXCLUDED.nome,"
             " nivel=EXCLUDED.nivel, ana_sin=EXCLUDED.ana_sin, codigo_tipo=EXCLUDED.codigo_tipo,"
             " cod_matriz_filial=EXCLUDED.cod_matriz_filial, si_dc=EXCLUDED.si_dc, si_valor=EXCLUDED.si_valor,"
             " data=EXCLUDED.data, tip_conta=NULL, apelido=NULLIF(c.apelido, '')";
    return s;
}

enum class End { Committed, Stopped, BatchRefused };

// One reading of the file in one transaction. Accounts go in batches; from
// line `singleFrom` on each goes alone, so that the one refused is named.
// BatchRefused: a batch was refused (the transaction is gone, nothing was
// shown); `refusedFrom` is its first line.
End importPass(ChartLayout layout, rt::db::Table& file, const LineRecord& line, Accounts& accounts,
               const std::string& mask, int singleFrom, int& refusedFrom) {
    Reader rd{accounts, mask, 0, {}};
    registers::SaveTransaction tx(accounts);
    if (!tx.ok()) {
        rt::ui::message("Erro (" + errorNumber() + ") ao iniciar a transação: " + driverText(), "Erro");
        return End::Stopped;
    }
    std::vector<Row> rows;
    std::set<rt::Long> codes;   // of the rows waiting
    auto flush = [&] {
        if (rows.empty()) return End::Committed;
        if (accounts.sendSQL(writeStatement(layout, accounts, rows)) == 0) {
            rows.clear();
            codes.clear();
            return End::Committed;
        }
        if (rt::db::linkLost()) {
            notWritten();
            return End::Stopped;
        }
        if (rows.size() == 1) {
            refused(layout, rows[0]);
            return End::Stopped;
        }
        refusedFrom = rows[0].line;
        return End::BatchRefused;
    };
    file.set();
    while (file.next() == 0) {
        ++rd.lineNo;
        const std::string text(line.lin.clipped());
        // A blank line is no account.
        if (rt::clip(text).empty()) continue;
        if (layout == ChartLayout::Dominio && columns(text, 1, 7) == "9999999") break;
        bool ok = false;
        switch (layout) {
        case ChartLayout::Projedata: ok = projedata(rd, text); break;
        case ChartLayout::Dominio: ok = dominio(rd, text); break;
        case ChartLayout::DominioCsv: ok = dominioCsv(rd, text); break;
        }
        if (!ok) {
            // The lines before it first: a refused one among them is told instead.
            End e = flush();
            if (e != End::Committed) return e;
            rt::ui::message("Código de conta inválido na linha " + std::to_string(rd.lineNo) + ": \"" +
                                std::string(trimmed(rd.badText)) + "\".|Nenhuma conta do arquivo foi importada.",
                            "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
            return End::Stopped;
        }
        // A code given twice in a batch is written twice, in file order.
        if (codes.count(rd.t.rec.codigo)) {
            End e = flush();
            if (e != End::Committed) return e;
        }
        rows.push_back(rd.row());
        codes.insert(rd.t.rec.codigo);
        if (rows.size() >= BatchRows || rd.lineNo >= singleFrom) {
            End e = flush();
            if (e != End::Committed) return e;
        }
    }
    End e = flush();
    if (e != End::Committed) return e;
    if (tx.commit() != 0) {
        notWritten();
        return End::Stopped;
    }
    return End::Committed;
}

std::string companyMask() {
    auto company = std::make_unique<rt::db::TableOf<SisempRecord>>();
    std::string mask;
    if (company->open() != 0) return mask;
    company->rec.id_empresa = glo::id_empctb;
    if (company->get("KEYID") == 0) mask = std::string(company->rec.ctb_mascara.clipped());
    company->close();
    return mask;
}

}  // namespace

bool importChart(rt::ui::Window& w) {
    int layout = rt::ui::popup(w, "Projedata|Domínio|Domínio (csv)|-|Cancelar");
    if (layout < 1 || layout > 3) return false;
    rt::ui::FileDialog d;
    d.title = "Escolha a arquivo";
    d.filters = "Texto|*.txt|Todos|*.*";
    std::string path = rt::ui::fileDialog(d);
    if (path.empty()) return false;
    if (rt::ui::message("Confirma importar contas?", "Confirme", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) !=
        rt::ui::Yes)
        return false;
    return importChartFile(static_cast<ChartLayout>(layout), path);
}

bool importChartFile(ChartLayout layout, const std::string& path) {
    auto file = std::make_unique<rt::db::TableOf<LineRecord>>();
    file->setName(path);
    if (file->open() != 0) {
        rt::ui::message("Erro (" + errorNumber() + ") ao abrir o arquivo " + path, "Erro", rt::ui::Icon::Stop,
                        rt::ui::Ok);
        return false;
    }
    auto accounts = std::make_unique<Accounts>();
    if (accounts->open() != 0) {
        rt::ui::message("Erro (" + errorNumber() + ") ao abrir o plano de contas: " + driverText(), "Erro",
                        rt::ui::Icon::Stop, rt::ui::Ok);
        file->close();
        return false;
    }
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    const std::string mask = companyMask();
    // A refused batch: the file again, line by line from that batch on.
    int refusedFrom = 0;
    End end = importPass(layout, *file, file->rec, *accounts, mask, INT_MAX, refusedFrom);
    if (end == End::BatchRefused)
        end = importPass(layout, *file, file->rec, *accounts, mask, refusedFrom, refusedFrom);
    if (end == End::BatchRefused) notWritten();
    const bool ok = end == End::Committed;
    file->close();
    accounts->close();
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    if (ok) rt::ui::message("Fim do processamento!", "Aviso");
    return ok;
}

}  // namespace accounting
