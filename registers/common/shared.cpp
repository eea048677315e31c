/*
 * Turns typed numbers into SQL values and finds which company's rows a shared table is read under.
 * The second answer is kept in one program-wide entry behind a mutex, while each thread queries on
 * its own channel. The lock is not held during the query, so two threads may ask the same thing at
 * once.
 */
#include "registers/common/shared.h"

#include <mutex>

#include "data/sql.h"
#include "data/tables/all.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

std::string ValorOuNull(std::string_view text) {
    std::string_view s = rt::clip(text);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Digits collect on either side of the first point or comma. A second separator gives Null, so
    // "1.234,50" is not read as a number, while "1234,50" gives "1234.5".
    std::string whole, frac;
    bool point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') (point ? frac : whole) += c;
        else if ((c == '.' || c == ',') && !point) point = true;
        else return "Null";
    }
    if (whole.empty() && frac.empty()) return "Null";
    std::size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? std::string() : whole.substr(lead);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    // Zeros were stripped from both ends, so nothing left means zero: "0,00" gives Null.
    if (whole.empty() && frac.empty()) return "Null";
    std::string out = negative ? "-" : "";
    // "-,50" becomes "-0.5": a missing whole part is written as 0.
    out += whole.empty() ? "0" : whole;
    if (!frac.empty()) out += "." + frac;
    return out;
}

namespace {

// One entry only: another word or another current company misses and replaces it.
struct Cache {
    std::mutex m;
    bool set = false;
    rt::Long company = 0;
    std::string word;
    rt::Long answer = 0;
};
Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

namespace registers {
void clearTabCompCache() {
    std::lock_guard g(cache().m);
    cache().set = false;
}
}  // namespace registers

rt::Long EmpresaTabComp(std::string_view word) {
    // The table is opened only while its buffer holds no company; later calls use the buffer.
    if (tolvamip.rec.id_empresa == 0 && tolvamip.open() == 0) {
        tolvamip.set();
        tolvamip.next();
        tolvamip.close();
    }
    rt::Long company = tolvamip.rec.id_empresa;
    std::string w(rt::clip(word));
    if (w.empty()) return company;
    {
        auto& c = cache();
        std::lock_guard g(c.m);
        if (c.set && c.word == w && c.company == company) return c.answer;
    }
    thread_local rt::db::TableOf<SqlRecord> channel;
    if (!channel.isOpen()) channel.open();
    std::string statement = "SELECT id_empresa_tabcomp FROM dulvan.tabcomp WHERE id_empresa=" +
                            std::to_string(company) + " AND nome_tabcomp=" + TXTSQL(w) + ";";
    rt::Long answer = company;
    // True once the database has answered, with a row or with none; only then is the answer kept.
    bool real = false;
    if (channel.sendSQL(statement) != 0) {
        rt::ui::message(rt::db::fileerror(), "Erro", rt::ui::Icon::Exclamation, rt::ui::Ok);
    } else {
        int rc = channel.next();
        if (rc == 0) {
            answer = static_cast<rt::Long>(std::strtoll(std::string(channel.rec.c1.clipped()).c_str(), nullptr, 10));
            real = true;
        } else if (rc == rt::db::RecordNotAvailable) {
            real = true;
        } else {
            rt::ui::message(rt::db::fileerror(), "Erro", rt::ui::Icon::Exclamation, rt::ui::Ok);
        }
    }
    if (real) {
        auto& c = cache();
        std::lock_guard g(c.m);
        c.set = true;
        c.word = w;
        c.company = company;
        c.answer = answer;
    }
    return answer;
}
