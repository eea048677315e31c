// The commission window and its reports. The reports read the ledger in one
// streamed query each; the write-off holds the representatives while it reads
// the balances and posts the debits, so that a rerun or a second station
// never posts the same balance twice.
#include "registers/sales/relcomissao.h"

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "platform/printer/printer.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"
#include "registers/common/transaction.h"
#include "registers/sales/ledger.h"
#include "runtime/core/datetime.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace sales {

namespace {

constexpr const char* StatementTitle = "Ficha de Comissão do Representante";
constexpr const char* BalancesTitle = "Comissão do Representante";
constexpr const char* ProgramId = "vrk01005";

std::string dateText(rt::Long day) { return rt::format(std::to_string(day), "d06b"); }
std::string isoDate(rt::Long day) { return rt::dateToIso(static_cast<std::int32_t>(day)); }
std::string padded(std::string_view text, std::size_t width) {
    std::string t = rt::format(std::string(text), "s" + std::to_string(width));
    return t;
}

// The text is copied into a string because strtol needs a terminated one. Text without leading
// digits gives 0.
rt::Long number(std::string_view text) { return std::strtol(std::string(rt::clip(text)).c_str(), nullptr, 10); }

rt::Decimal amountOf(std::string_view text) {
    rt::Decimal d(15, 2);
    d.setFromText(rt::clip(text));
    return d;
}

// An amount without its letter, in 12 positions (wider when it must be).
std::string bare(const rt::Decimal& v) {
    // reportAmount() ends in a blank and the letter, so dropping two characters leaves the amount
    // whatever its width.
    std::string a = reportAmount(v);
    return a.substr(0, a.size() - 2);
}

// A statement of its own on this thread's connection, outside the caller's
// pass-through rows: 0 or the error code.
thread_local rt::db::TableOf<SqlRecord> channel;
// The channel is opened by the first statement on the thread and kept for later ones. Rows of a
// statement are then read with channel.next(), so they must be read before the next send().
int send(const std::string& statement) {
    if (!channel.isOpen() && channel.open() != 0) return rt::db::errorcode();
    return channel.sendSQL(statement);
}

}  // namespace

// Reads the ledger from its beginning up to `to`, not just the period: entries before `from` are
// not printed but build the opening balance. The answer is false only when the head office has no
// representative with this code; a report file that could not be made still answers true.
bool printStatement(rt::Long company, rt::Long code, rt::Long from, rt::Long to, const std::string& companyName) {
    std::string rep = QUERYSQL("SELECT id_vendedor, nome FROM dulvan.vendedor WHERE codigo=" + std::to_string(code) +
                               " AND id_empresa=" + std::to_string(glo::id_empmatriz));
    if (rep.empty()) return false;
    const std::string id = rep;
    // Taken now, because the ledger query below puts its own rows into sql.rec.
    const std::string name(rt::clip(sql.rec.c2.clipped()));

    printer::PNome = "..\\rel\\Ficha de Comissão do Representante.rel";
    printer::STARTREPORT(StatementTitle);
    if (printer::reportPath().empty()) return true;   // the file could not be made (shown)
    rt::Decimal balance(15, 2);
    bool firstPage = true;
    const std::string subtitle = "Período de " + dateText(from) + " a " + dateText(to);
    // Date order, so that the running balance and the opening line hold.
    if (QUERYSQL("SELECT data, tipo, valor, descr FROM dulvan.comissao WHERE id_empresa=" + std::to_string(company) +
                     " AND id_vendedor=" + id + " AND tipo IN ('D','C') AND data<='" + isoDate(to) +
                     "' ORDER BY data, id_comissao;",
                 &sql) == "1") {
        // The query has already put its first row into sql.rec, so the row is handled before
        // next() is asked for another.
        do {
            // A date that can't be read becomes 0 and so falls before the period, into the opening
            // balance.
            rt::Long day = rt::isoToDate(rt::clip(sql.rec.c1.clipped())).value_or(0);
            bool credit = rt::clip(sql.rec.c2.clipped()) == "C";
            rt::Decimal value = amountOf(sql.rec.c3.clipped());
            // A credit of 100.00 and a debit of 30.00 before `from` leave 70.00 here, which the
            // first page shows as the opening balance.
            if (day < from) {
                balance = credit ? balance + value : balance - value;
                continue;
            }
            // The representative and the column titles are repeated whenever CABECREPORT96 answers
            // true. It is asked before each printed row, so a row never comes before its titles.
            if (printer::CABECREPORT96(StatementTitle, subtitle, companyName, ProgramId)) {
                using printer::IMPRIME;
                IMPRIME(1, printer::Plin + 1, "Representante: " + rt::zeroPadded(code) + " " + name);
                IMPRIME(1, printer::Plin + 1, std::string(96, '-'));
                IMPRIME(1, printer::Plin + 1,
                        "   DATA      HISTÓRICO                                  DÉBITOS     CRÉDITOS          SALDO ");
                IMPRIME(1, printer::Plin + 1,
                        "---------- ---------------------------------------- ------------ ------------ --------------");
                // Only the first page may show this line: by a later page the balance already
                // includes entries of the period. It is printed before the first row is added to
                // the balance, and left out when the balance is zero.
                if (firstPage && !balance.isZero()) {
                    IMPRIME(12, printer::Plin + 1, "Saldo período anterior");
                    // Plin without + 1 stays on the line just begun. Column 79 is the start of the
                    // balance column: 10 + 40 + 12 + 12 characters and four blanks come before it.
                    IMPRIME(79, printer::Plin, reportAmount(balance));
                }
                firstPage = false;
            }
            printer::IMPRIME(1, printer::Plin + 1, dateText(day));
            printer::IMPRIME(printer::Pcol + 1, printer::Plin, padded(sql.rec.c4.clipped(), 40));
            // Each cell is placed relative to the end of the one before, so the unused side is
            // filled with 12 blanks; without them a credit would slide into the debit column.
            printer::IMPRIME(printer::Pcol + 1, printer::Plin, credit ? std::string(12, ' ') : bare(value));
            printer::IMPRIME(printer::Pcol + 1, printer::Plin, credit ? bare(value) : std::string(12, ' '));
            // Added before printing, so the line shows the balance after its own entry: from
            // 70.00, a debit of 20.00 prints 50.00.
            balance = credit ? balance + value : balance - value;
            printer::IMPRIME(printer::Pcol + 1, printer::Plin, reportAmount(balance));
        } while (sql.next() == 0);
    }
    // firstPage is still true when the query gave no rows and also when all of them fell before
    // `from`; in the second case `balance` holds their sum.
    if (firstPage) {
        // Nothing in the period: the heading, what was asked for, and the balance brought forward.
        printer::CABECREPORT96(StatementTitle, subtitle, companyName, ProgramId);
        printer::noRows("Representante: " + rt::zeroPadded(code) + " " + name + "   " + subtitle);
        if (!balance.isZero()) {
            printer::IMPRIME(12, printer::Plin + 2, "Saldo período anterior");
            printer::IMPRIME(79, printer::Plin, reportAmount(balance));
        }
    }
    printer::ENDREPORT();
    return true;
}

// One row for each active representative of the head office, with the balances of companies `a`
// and `b` up to and including `date`. The conditions on the entries stand in the join, not in
// WHERE, so a representative without entries stays in the list, and COALESCE gives it 0.
std::string balancesQuery(rt::Long date, const std::string& a, const std::string& b) {
    auto sumOf = [](const std::string& company) {
        // The outer CASE has no ELSE: entries of the other company become NULL, which SUM ignores.
        // With companies 1 and 9001, a credit of 100 in 1 and a debit of 40 in 9001 give 100 and
        // -40.
        return "COALESCE(SUM(CASE WHEN c.id_empresa=" + company +
               " THEN CASE WHEN c.tipo='C' THEN c.valor ELSE -c.valor END END),0)";
    };
    return "SELECT v.codigo, v.nome, " + sumOf(a) + ", " + sumOf(b) +
           " FROM dulvan.vendedor v LEFT JOIN dulvan.comissao c ON c.id_vendedor=v.id_vendedor AND c.id_empresa IN (" +
           a + "," + b + ") AND c.tipo IN ('D','C') AND c.data<='" + isoDate(date) + "' WHERE v.id_empresa=" +
           std::to_string(glo::id_empmatriz) + " AND v.ativo=1 GROUP BY v.id_vendedor, v.codigo, v.nome" +
           " ORDER BY v.nome, v.codigo";
}

// `b` is the current company and `a` its reduced id, so company 9001 with two columns shows 1
// under (A) and 9001 under (B). With one column both are the same id, and only the second sum is
// printed and totalled.
void printBalances(rt::Long date, const std::string& companyName, bool twoColumns) {
    const std::string b = std::to_string(glo::id_empresa);
    const std::string a = std::to_string(twoColumns ? rowCompany(glo::id_empresa) : glo::id_empresa);
    printer::PNome = "..\\rel\\Comissão do Representante.rel";
    printer::STARTREPORT(BalancesTitle);
    if (printer::reportPath().empty()) return;
    rt::Decimal totalA(15, 2), totalB(15, 2);
    const std::string subtitle = "Saldos em " + dateText(rt::today());
    using printer::IMPRIME;
    // Every balance in one pass: the representatives joined to their entries.
    if (QUERYSQL(balancesQuery(date, a, b), &sql) == "1") {
        do {
            // Both amounts are taken out of sql.rec first; the row stays there until next()
            // replaces it.
            rt::Decimal balanceA = amountOf(sql.rec.c3.clipped()), balanceB = amountOf(sql.rec.c4.clipped());
            if (printer::CABECREPORT96("Saldo de Comissão por Representante", subtitle, companyName, ProgramId)) {
                if (twoColumns) {
                    IMPRIME(1, printer::Plin + 1,
                            "  REPRESENTANTE                                       SALDO (A)       SALDO (B)            "
                            "TOTAL");
                    IMPRIME(1, printer::Plin + 1,
                            "-----------------------------------------------  --------------  --------------   "
                            "--------------");
                } else {
                    IMPRIME(1, printer::Plin + 1, "  REPRESENTANTE                                           SALDO");
                    IMPRIME(1, printer::Plin + 1, "-----------------------------------------------  --------------");
                }
            }
            IMPRIME(1, printer::Plin + 1, rt::zeroPadded(number(sql.rec.c1.clipped())));
            IMPRIME(printer::Pcol + 1, printer::Plin, padded(sql.rec.c2.clipped(), 40));
            if (twoColumns) {
                IMPRIME(printer::Pcol + 2, printer::Plin, reportAmount(balanceA));
                totalA = totalA + balanceA;
            }
            IMPRIME(printer::Pcol + 2, printer::Plin, reportAmount(balanceB));
            totalB = totalB + balanceB;
            // The row's total is computed here and not accumulated; the last line gets its grand
            // total from totalA + totalB.
            if (twoColumns) IMPRIME(printer::Pcol + 3, printer::Plin, reportAmount(balanceA + balanceB));
        } while (sql.next() == 0);
        if (twoColumns) {
            // Column 50 is the start of the first balance column, so the totals stand under their
            // rows, with one line left blank.
            IMPRIME(50, printer::Plin + 2, reportAmount(totalA));
            IMPRIME(printer::Pcol + 2, printer::Plin, reportAmount(totalB));
            IMPRIME(printer::Pcol + 3, printer::Plin, reportAmount(totalA + totalB));
        } else {
            IMPRIME(50, printer::Plin + 2, reportAmount(totalB));
        }
    }
    // No page was begun, so the query gave no representatives: the report still gets a heading and
    // says what was asked for.
    if (printer::Ppag == 0) {
        printer::CABECREPORT96("Saldo de Comissão por Representante", subtitle, companyName, ProgramId);
        printer::noRows("Representantes ativos, saldos até " + dateText(date));
    }
    printer::ENDREPORT();
}

// Gives id, code, balance and a done flag for each active representative. The balance takes
// entries before `date` only: credits of 500 and debits of 120 give 380. The debit is posted on
// `date` itself and so does not lower that balance on a rerun; the flag, set by a write-off debit
// on or after `date`, is what stops a second posting. FILTER is needed because balanceSum() would
// subtract entries of other kinds.
std::string writeOffQuery(rt::Long date) {
    const std::string company = std::to_string(glo::id_empresa);
    return "SELECT v.id_vendedor, v.codigo, COALESCE(" + balanceSum("c") + " FILTER (WHERE c.tipo IN ('D','C')"
           " AND c.data<'" + isoDate(date) + "'),0), COALESCE(bool_or(c.tipo='D' AND rtrim(c.descr)=" +
           TXTSQL(WriteOffText) + " AND c.data>='" + isoDate(date) + "'),false)::int FROM dulvan.vendedor v LEFT JOIN dulvan.comissao c ON "
           "c.id_vendedor=v.id_vendedor AND c.id_empresa=" + company + " WHERE v.id_empresa=" +
           std::to_string(glo::id_empmatriz) + " AND v.ativo=1 GROUP BY v.id_vendedor, v.codigo, v.nome"
           " ORDER BY v.nome, v.codigo";
}

namespace {

// Every debit in one transaction that holds every active representative of
// the head office: true when it holds, with what it wrote and skipped.
bool writeOffAll(rt::Long date, WriteOffResult& out) {
    // The query becomes a derived table whose four columns get names here, so the count and the
    // insert below choose their rows from the same definition.
    const std::string candidates = "(" + writeOffQuery(date) + ") b(id, codigo, saldo, baixado)";
    // Runs a statement that answers a single number. False, from the statement or from reading its
    // row, ends the && chain below, so nothing after it runs.
    auto count = [](const std::string& query, int& n) {
        if (send(query) != 0 || channel.next() != 0) return false;
        n = static_cast<int>(number(channel.rec.c1.clipped()));
        return true;
    };
    int held = 0, skipped = 0, written = 0;
    registers::SaveTransaction tx(comissao, 0);
    // The order matters: the representatives are locked before any balance is read, so a station
    // that had to wait reads the debits the other one posted. Locking in id order keeps two
    // stations from waiting for each other. FOR UPDATE can't stand beside an aggregate, hence the
    // inner SELECT, and counting its rows makes the query lock them all. The insert reports its
    // own rows through RETURNING, so `written` is what was really posted.
    bool ok = tx.ok() &&
              count("SELECT count(*) FROM (SELECT id_vendedor FROM dulvan.vendedor WHERE id_empresa=" +
                        std::to_string(glo::id_empmatriz) + " AND ativo=1 ORDER BY id_vendedor FOR UPDATE) h",
                    held) &&
              count("SELECT count(*) FROM " + candidates + " WHERE baixado=1", skipped) &&
              count("WITH posted AS (INSERT INTO dulvan.comissao (id_empresa, id_vendedor, data, descr, valor, tipo) "
                    "SELECT " + std::to_string(glo::id_empresa) + ", id, '" + isoDate(date) + "', " +
                        TXTSQL(WriteOffText) + ", saldo, 'D' FROM " + candidates +
                        " WHERE saldo>0 AND baixado=0 RETURNING 1) SELECT count(*) FROM posted",
                    written) &&
              tx.commit() == 0;
    // Nothing of this attempt stays, and the error is cleared without a message, because
    // writeOff() goes on to try each representative alone and tells the refusals there.
    if (!ok) {
        tx.rollback();
        rt::db::clearError();
        return false;
    }
    // Filled only after the commit: a failed attempt leaves `out` at its initial counts, and the
    // second pass can count from there.
    out.written = written;
    out.skipped = skipped;
    return true;
}

}  // namespace

// Tries all debits in one transaction first and returns if that holds. Otherwise each
// representative gets a transaction of its own, so one refused debit no longer takes the others
// back. The result counts what was written and skipped and lists the codes that failed.
WriteOffResult writeOff(rt::Long date) {
    WriteOffResult out;
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    bool done = writeOffAll(date, out);
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    if (done) return out;
    // A debit was refused: representative by representative, so that the
    // others are posted and each refusal is told.
    const std::string company = std::to_string(glo::id_empresa);
    // Every balance in one pass; only positive ones not yet written off go on.
    std::vector<std::pair<std::string, rt::Long>> due;   // id, code
    if (QUERYSQL(writeOffQuery(date), &sql) == "1")
        do {
            // Those already written off are counted here and don't enter `due`, so the loop below
            // can't count them twice. A balance of zero or less is neither posted nor counted.
            if (rt::clip(sql.rec.c4.clipped()) == "1") ++out.skipped;
            else if (amountOf(sql.rec.c3.clipped()).units() > 0)
                due.emplace_back(std::string(rt::clip(sql.rec.c1.clipped())), number(sql.rec.c2.clipped()));
        } while (sql.next() == 0);

    rt::db::TableOf<ComissaoRecord> entry;
    // If the table can't be opened, the loop still runs, so that each representative due is
    // reported as failed.
    bool opened = entry.open() == 0;
    rt::ui::setCursor(rt::ui::Cursor::Wait);
    // `due` carries no amounts, because it was read without a lock. Each round locks the
    // representative, reads its balance and flag again and posts that fresh balance.
    for (auto& [id, code] : due) {
        registers::SaveTransaction tx(entry, 0);
        // The code is copied into the lambda under its own name, since a structured binding can't
        // be captured directly before C++20. The pointer is set to normal while the message waits
        // for the user, then back to waiting for the remaining rounds.
        auto fail = [&, code = code](int rc) {
            std::string err = std::to_string(rc);
            tx.rollback();
            out.failed.push_back(code);
            rt::ui::setCursor(rt::ui::Cursor::Normal);
            rt::ui::message("Erro (" + err + ")/comissao", "Erro", rt::ui::Icon::Stop);
            rt::ui::setCursor(rt::ui::Cursor::Wait);
        };
        // The representative is held until its debit is stored: a second
        // station waits here, then reads again and finds the debit.
        if (!opened || !tx.ok() ||
            send("SELECT id_vendedor FROM dulvan.vendedor WHERE id_vendedor=" + id + " FOR UPDATE") != 0 ||
            (channel.next(), false) ||
            send("SELECT COALESCE(" + balanceSum() + " FILTER (WHERE tipo IN ('D','C') AND data<'" + isoDate(date) +
                 "'),0), COALESCE(bool_or(tipo='D' AND rtrim(descr)=" + TXTSQL(WriteOffText) +
                 " AND data>='" + isoDate(date) + "'),false)::int FROM dulvan.comissao WHERE id_vendedor=" + id + " AND id_empresa=" + company) !=
                0 ||
            channel.next() != 0) {
            // The error code is read as the argument, before fail() rolls back, so the message
            // shows the code of the step that failed.
            fail(rt::db::errorcode());
            continue;
        }
        rt::Decimal balance = amountOf(channel.rec.c1.clipped());
        // The flag or the balance may have changed since `due` was filled, for instance by another
        // station that held the lock first. Only the flag counts as skipped.
        if (rt::clip(channel.rec.c2.clipped()) == "1" || balance.units() <= 0) {
            if (rt::clip(channel.rec.c2.clipped()) == "1") ++out.skipped;
            continue;
        }
        // The record is reused from round to round; clearing it keeps values of the previous
        // representative out of the new debit.
        entry.clear();
        entry.rec.id_empresa = glo::id_empresa;
        entry.rec.id_vendedor = number(id);
        // The debit carries the date that the query's flag looks for, which is how a later run
        // recognises it.
        entry.rec.data = static_cast<std::int32_t>(date);
        entry.rec.descr = WriteOffText;
        // The amount is stored positive and tipo "D" makes it count as negative: a balance of 380
        // gets a debit of 380 and comes to 0.
        entry.rec.valor = balance;
        entry.rec.tipo = "D";
        int rc = entry.add();
        // A failed commit is treated like a refused insert; the debit counts as written only when
        // both succeeded.
        if (rc == 0) rc = tx.commit();
        if (rc != 0) {
            fail(rc);
            continue;
        }
        ++out.written;
    }
    if (opened) entry.close();
    rt::ui::setCursor(rt::ui::Cursor::Normal);
    return out;
}

}  // namespace sales

namespace {

// What the reports take from the tolvamip table: `company` is the name in their headings, `linked`
// asks for the balances report with two company columns.
struct Settings {
    std::string company;
    bool linked = false;
};

Settings readSettings() {
    Settings s;
    // A table that can't be opened, or has no record, leaves the defaults: an empty name and one
    // balance column. Only the first record is read.
    if (tolvamip.open() != 0) return s;
    tolvamip.set();
    if (tolvamip.next() == 0) {
        s.company = std::string(rt::clip(tolvamip.rec.usuario.str()));
        s.linked = tolvamip.rec.vinc2base_a != 0;
    }
    tolvamip.close();
    return s;
}

// The name of the head office's representative `code`; nullopt when none.
std::optional<std::string> representative(rt::Long code) {
    std::string id = QUERYSQL("SELECT id_vendedor, nome FROM dulvan.vendedor WHERE codigo=" + std::to_string(code) +
                              " AND id_empresa=" + std::to_string(glo::id_empmatriz));
    // An empty id means no such representative. Otherwise the same query has left the name in the
    // second column of sql.rec.
    if (id.empty()) return std::nullopt;
    return std::string(rt::clip(sql.rec.c2.clipped()));
}

}  // namespace

// Runs the commission window until it is closed: the chosen report decides which fields are
// enabled, and the buttons start printStatement(), printBalances() or writeOff(). The global
// vendedor record supplies the first code and name, may be moved by the picker, and is put back
// afterwards.
void RelComissao() {
    // The caller's representative stays as it was, unsaved edits and all.
    const VendedorRecord callers = vendedor.rec;
    rt::Byte kind = 1;
    rt::Long company = sales::rowCompany(glo::id_empresa);
    rt::Long code = vendedor.rec.codigo;
    rt::String<40> name = vendedor.rec.nome;
    const std::int32_t today = rt::today();
    std::int32_t back = today - 30;
    // The period starts on the first day of the month 30 days ago: on 15 March that is 1 February,
    // on 31 March of a common year it is 1 March.
    rt::Date from = rt::date(rt::month(back), 1, rt::year(back));
    rt::Date to = today, balanceDate = today;
    const Settings settings = readSettings();

    rt::ui::Window w("Comissão Representante", 460, 260);
    w.enterAsTab(true).keypadComma(true);
    auto kindField = w.options("Emitir:", kind, " Ficha|#1| Saldos|#2");
    w.dropList("Empresa:", company, sales::companyChoices(glo::id_empresa));
    auto codeField = w.entry("Representante:", code, "n06");
    w.entry("", name, "s40").readOnly(true);
    auto fromField = w.entry("Período de:", from, "d06b");
    auto toField = w.entry("até", to, "d06b");
    auto balanceField = w.entry("Data Saldo:", balanceDate, "d06b");
    auto writeOffButton = w.button("&Baixa Crédito");
    auto emit = w.button("&Emitir").isDefault();
    auto close = w.button("&Fechar");
    // The statement uses the code and the period, the balances report only its date. Called once
    // before the first event and again on each change of the choice.
    auto apply = [&] {
        codeField.enable(kind == 1);
        fromField.enable(kind == 1);
        toField.enable(kind == 1);
        balanceField.enable(kind == 2);
    };
    // Looks the code up; the list chooses when it is not found.
    auto checkCode = [&]() -> bool {
        bool picked = false;
        // Three steps are handed over: look the code up, open the list, read the chosen record.
        // The last one takes name and code from the global vendedor record, so that record may be
        // restored only after this call.
        const bool ok = registers::foundOrPicked(
            code,
            [&name](rt::Long c) {
                auto n = representative(c);
                if (n) name = *n;
                return n.has_value();
            },
            [&picked] {
                picked = true;
                return registers::pickWith("BROWSEVENDEDOR");
            },
            [&name] {
                name = vendedor.rec.nome;
                return static_cast<rt::Long>(vendedor.rec.codigo);
            });
        // Only the list moves the global record, so it needs restoring only when the list was
        // opened.
        if (picked) vendedor.rec = callers;
        w.display();
        if (!ok) w.select(codeField);
        return ok;
    };
    w.open();
    // The write-off button starts disabled and is enabled by Ctrl+A, which the alert below makes
    // the window report.
    writeOffButton.disable();
    w.alert({rt::ui::Key::Ctrl | 'A'});
    apply();
    w.select(kindField);
    while (auto e = w.next()) {
        if (e.accepted(kindField)) {
            apply();
        } else if (e.accepted(codeField)) {
            checkCode();
        } else if (e.keyed(rt::ui::Key::Ctrl | 'A')) {
            writeOffButton.enable();
        } else if (e.pressed(close) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(emit)) {
            if (from == 0) {
                w.select(fromField);
                continue;
            }
            // This also catches an empty end date, since 0 is below any start date that passed the
            // check above.
            if (to < from) {
                w.select(toField);
                continue;
            }
            if (kind == 1) {
                // The code is looked up again on printing, because checkCode() may have left one
                // that was not found in the field.
                if (!representative(code)) {
                    rt::ui::message("Representante inválido!", "Aviso", rt::ui::Icon::Exclamation);
                    w.select(codeField);
                    continue;
                }
                // When the printer setup answers false, nothing is printed and the window stays
                // open with its values.
                if (!printer::CONFIGIMPRESSORA()) continue;
                sales::printStatement(company, code, from, to, settings.company);
            } else {
                if (!printer::CONFIGIMPRESSORA()) continue;
                sales::printBalances(balanceDate, settings.company, settings.linked);
            }
        } else if (e.pressed(writeOffButton)) {
            // "No" is the preselected answer, so pressing Enter alone doesn't post anything.
            if (rt::ui::message("Confirma baixa saldos das comissões?", "Confirme?", rt::ui::Icon::Question,
                                rt::ui::Yes | rt::ui::No, rt::ui::No) != rt::ui::Yes)
                continue;
            // The write-off goes by the balance date and the current company; the company chosen
            // in the window applies to the statement.
            auto r = sales::writeOff(balanceDate);
            std::string text = "Fim do Processamento!|Baixas gravadas: " + std::to_string(r.written) +
                               "|Já baixados nesta data: " + std::to_string(r.skipped) +
                               "|Falhas: " + std::to_string(r.failed.size());
            // The codes follow the number of failures in brackets, separated by commas, so that
            // the user knows which representatives still have their balance.
            if (!r.failed.empty()) {
                text += " (";
                for (std::size_t i = 0; i < r.failed.size(); ++i)
                    text += (i ? ", " : "") + rt::zeroPadded(r.failed[i]);
                text += ")";
            }
            rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation);
        }
    }
    vendedor.rec = callers;
}
