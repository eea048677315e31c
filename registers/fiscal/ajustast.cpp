// The mass update of tax rules and CEST codes. Products are read as one
// stream and written in batches by id; the local file is written in one local
// transaction committed at the end. Nothing else runs in a transaction:
// products already written stay written whatever happens later.
#include "registers/fiscal/ajustast.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"
#include "registers/sales/ledger.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

using rt::ui::Icon;

namespace ajustast {

// The company is always part of the condition, and a filter left at 0 adds nothing: company 1 with
// rule 60 gives "id_empresa=1 AND cod_st=60". With all three at 0 the whole company matches, which
// the window refuses before it gets here.
std::string productCondition(rt::Long company, const Filter& f) {
    std::string c = "id_empresa=" + std::to_string(company);
    if (f.rule) c += " AND cod_st=" + std::to_string(f.rule);
    if (f.ncm) c += " AND cod_ncm=" + std::to_string(f.ncm);
    if (f.cest) c += " AND cest=" + std::to_string(f.cest);
    return c;
}

// At least one new value must be given, or SET stays empty and the statement is invalid. Rule 60
// with CEST 2100 gives "cod_st=60, cest=2100"; with the CEST alone there is no comma. send() reads
// the RETURNING column to find the local records.
std::string productUpdate(const NewValues& v, const std::string& ids) {
    std::string set;
    if (v.rule) set = "cod_st=" + std::to_string(v.rule);
    if (v.cest) set += (set.empty() ? "cest=" : ", cest=") + std::to_string(v.cest);
    return "UPDATE dulvan.produto SET " + set + " WHERE id_produto IN (" + ids + ") RETURNING id_erp";
}

namespace {

struct Product {
    std::string id;      // id_produto
    rt::Long number = 0; // id_erp: the local record's id
    std::string code;    // codigo, for messages
};

// Blank or non-numeric text gives 0, which writeLocal() skips.
rt::Long number(std::string_view text) { return std::strtol(std::string(rt::clip(text)).c_str(), nullptr, 10); }

std::string errorNumber() { return std::to_string(rt::db::errorcode()); }

// The state of one run. readAll() gathers batches, write() sends them and falls back to single
// products, and send() updates the database first and the local file after it. stop() marks a lost
// connection; the loops then end and go() tells the user.
class Run {
public:
    Run(const NewValues& v, const std::function<void(rt::Long)>& progress) : values_(v), progress_(progress) {}

    Outcome go(rt::Long company, const Filter& f) {
        if (produto.open() != 0) {
            rt::ui::message("Erro (" + errorNumber() + ") ao abrir produto!|" + rt::db::fileerror(), "Aviso",
                            Icon::Exclamation);
            return out_;
        }
        // The local file in batch mode: every record in one transaction.
        if (produto.beginTransaction() != 0) {
            rt::ui::message("Erro (" + errorNumber() + ") ao gravar produto!|" + rt::db::fileerror(), "Aviso",
                            Icon::Exclamation);
            produto.close();
            return out_;
        }
        bool read = readAll(company, f);
        // Committed even when reading failed or the connection was lost: the products written so
        // far are already changed in the database, and the local file has to keep those changes
        // too.
        if (produto.commit() != 0) {
            // Taken before rollback(), so that the message tells the commit's error and not a
            // later one.
            std::string err = errorNumber(), text = rt::db::fileerror();
            produto.rollback();
            rt::ui::message("Erro (" + err + ") ao gravar o arquivo local de produtos!|" + text +
                                "|Nenhum produto do arquivo local foi atualizado.",
                            "Aviso", Icon::Exclamation);
            // The rollback undid the local records counted so far.
            out_.written = 0;
            read = false;
        }
        produto.close();
        out_.finished = read && !stopped_;
        // The message names the best known place: the first product not written, else the last
        // product of the last batch, else that none was reached.
        if (stopped_) {
            rt::ui::message("Conexão com o banco de dados perdida!|" + std::to_string(out_.written) +
                                " Produtos atualizados.|Processamento interrompido " +
                                (!stoppedAt_.empty()   ? "no produto " + stoppedAt_ + "."
                                 : !lastTried_.empty() ? "após o produto " + lastTried_ + "."
                                                       : std::string("antes do primeiro produto.")),
                            "Aviso", Icon::Exclamation);
        }
        return out_;
    }

private:
    bool readAll(rt::Long company, const Filter& f) {
        // Kept apart from writes_, because updates are sent while this result is still being read.
        rt::db::TableOf<SqlRecord> rows;
        if (rows.open() != 0 || writes_.open() != 0) return failedRead();
        if (rows.sendSQL("SELECT id_produto, id_erp, codigo FROM dulvan.produto WHERE " +
                         productCondition(company, f) + " ORDER BY id_erp;") != 0)
            return failedRead();
        std::vector<Product> batch;
        int rc = 0;
        while (!stopped_ && (rc = rows.next()) == 0) {
            batch.push_back({std::string(rt::clip(rows.rec.c1.clipped())), number(rows.rec.c2.clipped()),
                             std::string(rt::clip(rows.rec.c3.clipped()))});
            // 1200 products go out as 500, 500 and, after the loop, the remaining 200.
            if (batch.size() == Batch) {
                write(batch);
                batch.clear();
            }
        }
        // Has to come before the test of rc: a stop inside write() leaves rc at 0, which would
        // pass for a read error below.
        if (stopped_) return false;
        if (rc != rt::db::RecordNotAvailable) {
            if (rt::db::linkLost()) {
                // The products read but not yet sent begin at the front of the batch. With an
                // empty batch the place is unknown here, and go() falls back on lastTried_.
                stop(batch.empty() ? std::string() : batch.front().code);
                return false;
            }
            return failedRead();
        }
        if (!batch.empty()) write(batch);
        return !stopped_;
    }

    // Shows a read error at once, but leaves a lost connection to go(), so that it is told a
    // single time.
    bool failedRead() {
        if (rt::db::linkLost()) {
            stop({});
            return false;
        }
        rt::ui::message(rt::db::fileerror());
        return false;
    }

    void stop(const std::string& at) {
        stopped_ = true;
        stoppedAt_ = at;
    }

    // One statement for the batch; when it is refused, one per product.
    void write(const std::vector<Product>& batch) {
        if (progress_) progress_(batch.front().number);
        std::string ids;
        for (const auto& p : batch) ids += (ids.empty() ? "" : ",") + p.id;
        lastTried_ = batch.back().code;
        if (send(ids)) return;
        if (rt::db::linkLost()) {
            stop(batch.front().code);
            return;
        }
        // Reached only when the batch failed with the connection still up. A product refused here
        // is shown and the next one is tried; a lost connection ends the loop at the product it
        // struck.
        for (const auto& p : batch) {
            if (progress_) progress_(p.number);
            if (send(p.id)) continue;
            if (rt::db::linkLost()) {
                stop(p.code);
                return;
            }
            rt::ui::message(rt::db::fileerror() + "|Produto: " + p.code, "Erro (" + errorNumber() + ")/sisprod",
                            Icon::Stop);
        }
    }

    // Writes the products and then the local record of each one written.
    bool send(const std::string& ids) {
        if (writes_.sendSQL(productUpdate(values_, ids)) != 0) return false;
        std::vector<rt::Long> numbers;
        int rc;
        while ((rc = writes_.next()) == 0) numbers.push_back(number(writes_.rec.c1.clipped()));
        // Anything but the normal end of the answer is a failure. No local record has been touched
        // by then, so the product-by-product retry in write() counts nothing twice.
        if (rc != rt::db::RecordNotAvailable) return false;
        for (rt::Long n : numbers) writeLocal(n);
        return true;
    }

    void writeLocal(rt::Long n) {
        // A product without a local number has no record to look for.
        if (n == 0) return;
        produto.clear();
        produto.rec.id = n;
        if (produto.get("KEYID") != 0) return;   // only in the database: not counted
        if (values_.rule) produto.rec.cod_st = values_.rule;
        if (produto.put() == 0) {
            ++out_.written;
            return;
        }
        rt::ui::message("Erro (" + errorNumber() + ") ao gravar produto # " + std::to_string(n), "Aviso",
                        Icon::Exclamation);
    }

    // Both refer to the arguments of updateProducts(), so a Run must not outlive that call.
    const NewValues& values_;
    const std::function<void(rt::Long)>& progress_;
    rt::db::TableOf<SqlRecord> writes_;
    Outcome out_;
    bool stopped_ = false;
    std::string stoppedAt_;   // the first product not written, when known
    std::string lastTried_;   // the last product of the last batch
};

}  // namespace

Outcome updateProducts(rt::Long company, const Filter& f, const NewValues& v,
                       const std::function<void(rt::Long)>& progress) {
    return Run(v, progress).go(company, f);
}

// The aliases a and b are those of orderCount() and orderUpdate(), which embed this text. The two
// lists work in opposite ways: a 'P' row is taken unless its situa is listed, an 'E' row only if
// it is. A new situa value would therefore take in the first kind and leave out the second.
std::string orderCondition(rt::Long ruleId, rt::Long company) {
    return "b.id_st=" + std::to_string(ruleId) + " AND a.id_empresa=" + std::to_string(company) +
           " AND ((a.tipo='P' AND a.situa NOT IN (3,4,5,6)) OR (a.tipo='E' AND a.situa IN (1,2,51)))";
}

// The join gives one row per item, so orders need DISTINCT: three items in two orders answer 3 and
// 2. Orders without items drop out, as b.id_st is null for them.
std::string orderCount(const std::string& condition) {
    return "SELECT count(*),count(DISTINCT a.id_pedido)   FROM tov.pedidos A   LEFT OUTER JOIN tov.peditens B ON "
           "(a.id_pedido=b.id_pedido)   WHERE " +
           condition + ";";
}

// Selects the items by the same join and condition as orderCount(), so a change to one join has to
// be made in the other too.
std::string orderUpdate(rt::Long newRuleId, const std::string& condition) {
    return "UPDATE tov.peditens SET id_st=" + std::to_string(newRuleId) +
           " WHERE id_peditem IN (   SELECT id_peditem     FROM tov.pedidos A     LEFT OUTER JOIN tov.peditens B ON "
           "(a.id_pedido=b.id_pedido)     WHERE " +
           condition + "  );";
}

}  // namespace ajustast

namespace {

using namespace ajustast;

// The rule with code `code` in the head office: its id and whether it is
// active; id 0 when there is none.
struct Rule {
    rt::Long id = 0;
    bool active = false;
};
// QUERYSQL answers the first column and leaves the row in sql, which is read here before another
// query replaces it. An empty answer returns the defaults: id 0, not active.
Rule ruleByCode(rt::Long code) {
    Rule r;
    if (QUERYSQL("SELECT id_st, ativa FROM dulvan.st WHERE codigo=" + std::to_string(code) +
                 " AND id_empresa=" + std::to_string(glo::id_empmatriz)) .empty())
        return r;
    r.id = std::strtol(std::string(rt::clip(sql.rec.c1.clipped())).c_str(), nullptr, 10);
    r.active = rt::clip(sql.rec.c2.clipped()) == "1";
    return r;
}

void warn(const char* text) { rt::ui::message(text, "Aviso", Icon::Exclamation); }

}  // namespace

// Two jobs share one window. Products are matched by rule code and can also be filtered by NCM and
// CEST; order items carry the rule's id, so that job first turns both codes into ids. A failed
// check or a refused question goes back to the event loop and leaves the window open with its
// values.
void AjustaST() {
    rt::Long current = 0, ncm = 0, cest = 0, newRule = 0, newCest = 0;
    rt::String<39> status;

    rt::ui::Window w("Atualizar ST/CEST na Tabela de Produtos", 440, 300);
    w.remember("vrktov.ini", "AjustaST");
    w.keypadComma(true);
    auto filters = w.group("");
    auto currentField = filters.entry("Filtro - Situação Tributaria Atual:", current, "n06");
    auto ncmField = filters.entry("Filtro - NCM:", ncm, "p####.##.##p");
    filters.entry("Filtro - CEST:", cest, "p##.###.##p");
    auto values = w.group("");
    auto newRuleField = values.entry("Nova Situação Tributária:", newRule, "n06");
    values.entry("Novo CEST:", newCest, "p##.###.##p");
    auto statusField = w.entry("", status, "s39").readOnly().tip("Andamento");
    auto products = w.button("&Atualizar Produtos");
    auto orders = w.button("Atualizar &Pedidos");
    auto close = w.button("&Fechar");

    // A rule code not found in the head office (0 included) is chosen in
    // the rule list; cancelled, the field keeps the focus.
    auto lookUp = [&](rt::Long& code, const rt::ui::Control& field) {
        bool chosen = registers::foundOrPicked(
            code, [](rt::Long c) { return ruleByCode(c).id != 0; },
            [] { return registers::pickWith("BROWSEST"); }, [] { return st.rec.codigo; });
        // Zeroed whatever the outcome, so that no request or response from the pick is still set
        // when this window goes on.
        GlobalRequest = 0;
        GlobalResponse = 0;
        w.display();
        if (!chosen) w.select(field);
    };
    auto show = [&](const std::string& text) {
        status = text;
        statusField.display();
    };

    w.open();
    w.select(currentField);
    while (auto e = w.next()) {
        if (e.accepted(currentField)) {
            lookUp(current, currentField);
        } else if (e.accepted(newRuleField)) {
            lookUp(newRule, newRuleField);
        } else if (e.pressed(close) || e.closeRequest()) {
            w.close();
        } else if (e.pressed(products)) {
            // Without a filter every product of the company would be rewritten.
            if (current == 0 && ncm == 0 && cest == 0) {
                warn("Obrigatório Filtro ST Atual ou NCM ou CEST!");
                w.select(currentField);
                continue;
            }
            // With neither value productUpdate() would have nothing to set.
            if (newRule == 0 && newCest == 0) {
                w.select(newRuleField);
                continue;
            }
            if (rt::ui::message("Deseja realmente atualizar ST/CEST na Tabela de Produtos??", "Confirme",
                                Icon::Question, rt::ui::Yes | rt::ui::No, rt::ui::No) != rt::ui::Yes)
                continue;
            show("Pesquisando Produtos...");
            rt::ui::setCursor(rt::ui::Cursor::Wait);
            // The status line is repainted a few times a second, not per product.
            auto shown = std::chrono::steady_clock::now();
            Outcome r = updateProducts(sales::rowCompany(glo::id_empresa), {current, ncm, cest}, {newRule, newCest},
                                       [&](rt::Long n) {
                                           auto now = std::chrono::steady_clock::now();
                                           // Calls at 40, 120, 180 and 230 ms after the start
                                           // repaint at 120 and 230 only, because the time is
                                           // counted from the last repaint.
                                           if (now - shown < std::chrono::milliseconds(100)) return;
                                           shown = now;
                                           show("Atualizando Produto # " + std::to_string(n) + "...");
                                       });
            rt::ui::setCursor(rt::ui::Cursor::Normal);
            show("");
            // An unfinished run has already shown its own message.
            if (r.finished)
                rt::ui::message("Fim do processamento!|" + std::to_string(r.written) + " Produtos atualizados!", "OK!",
                                Icon::Information);
        } else if (e.pressed(orders)) {
            // orderCondition() takes only the rule, so these filters would otherwise be ignored
            // without a word.
            if (ncm != 0 || cest != 0) {
                warn("Filtro CEST/NCM não são válidos para atualizar pedidos!");
                w.select(ncmField);
                continue;
            }
            Rule from = ruleByCode(current);
            if (from.id == 0) {
                warn("Código ST atual inválido!");
                continue;
            }
            // Only the new rule has to be active: items may be moved away from an inactive one.
            Rule to = ruleByCode(newRule);
            if (to.id == 0 || !to.active) {
                warn("Nova ST inválida ou inativa!");
                continue;
            }
            const std::string condition = orderCondition(from.id, glo::id_empresa);
            rt::ui::setCursor(rt::ui::Cursor::Wait);
            std::string items = QUERYSQL(orderCount(condition));
            // The second column of the same row, copied before another query reuses sql.
            std::string count = std::string(rt::clip(sql.rec.c2.clipped()));
            rt::ui::setCursor(rt::ui::Cursor::Normal);
            if (items.empty()) continue;   // the error was shown
            if (items == "0") {
                warn("Nenhum pedido a ser atualizado para nova ST!");
                continue;
            }
            if (rt::ui::message("Confirma atualizar ST em " + items + " itens de " + count + " pedidos/entregas?",
                                "CONFIRME", Icon::Question, rt::ui::Yes | rt::ui::No) != rt::ui::Yes)
                continue;
            rt::ui::setCursor(rt::ui::Cursor::Wait);
            // An update that worked is recognised by a non-empty answer.
            bool done = !QUERYSQL(orderUpdate(to.id, condition)).empty();
            rt::ui::setCursor(rt::ui::Cursor::Normal);
            if (done) rt::ui::message("Fim do processamento!", "OK!", Icon::Information);
        }
    }
}
