// converte: the directory editions and advertising contracts that earlier
// installations kept in local files move into the database, once. A release
// number in lumocfg says what was moved; each step runs in one transaction,
// so a failure part-way leaves the database as it was and the next start
// tries that step again.
#include <chrono>
#include <functional>
#include <vector>

#include "data/connection.h"
#include "data/sql.h"
#include "data/tables/local.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"
#include "runtime/db/table.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "shell/converte.h"
#include "shell/shell.h"

thread_local rt::db::TableOf<LumolistTpsRecord> lumolist_tps;
thread_local rt::db::TableOf<LumocontTpsRecord> lumocont_tps;

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;

// The window "Aguarde o Processamento...": the step, a bar and the count.
struct Progress {
    rt::ui::Window w{"Aguarde o Processamento...", 360, 110};
    rt::ui::Prompt step = w.prompt("");
    rt::ui::Progress bar = w.progress(0, 1000);
    rt::ui::Prompt count = w.prompt("");
    long n = 0;
    Clock::time_point shown{};

    Progress() {
        w.remember("vrklumo.INI", "converte").resizable(false);
        w.open();
    }
    void start(std::string_view text) {
        step.text(text);
        n = 0;
        bar.value(0);
        count.text("0");
    }
    // The window follows the count at most ten times a second.
    void advance(bool last = false) {
        ++n;
        auto now = Clock::now();
        if (!last && now - shown < std::chrono::milliseconds(100)) return;
        shown = now;
        bar.value(conversionProgress(n));
        count.text(std::to_string(n));
    }
};

// A statement of the step; its failure ends the program, the step rolled back.
void quietOrFatal(std::string_view statement, std::string_view suffix) {
    startup::Outcome o = startup::exec(statement);
    if (!o.ok) {
        startup::exec("ROLLBACK;");
        throw Fatal(o.message + std::string(suffix));
    }
}

long number(std::string_view text) {
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The next multiple of 10,000 above the highest id (0 for an empty table).
long offsetAbove(long highest) { return highest == 0 ? 0 : (highest / 10000 + 1) * 10000; }

// A text column that must not be NULL: '' for an empty text.
std::string textOrEmpty(std::string_view s) {
    return rt::clip(s).empty() ? std::string("''") : TXTSQL(s);
}

struct Step {
    const char* status;
    const char* anyRow;        // the database already holds rows
    const char* highest;
    const char* table;         // for messages
    const char* setval;
    rt::db::Table* local;
    const char* localName;
    std::function<std::string(long offset)> insert;   // for the current local record
    std::function<long()> localId;
};

// One step: nothing when the database already has rows or the local file has
// none; otherwise every local row, in one transaction.
void convert(Progress& ui, const Step& s) {
    ui.start(s.status);
    startup::Outcome check;
    std::vector<std::string> any = startup::firstRow(s.anyRow, &check);
    if (check.ok && !any.empty()) return;

    rt::db::Table& t = *s.local;
    if (t.open() != 0)
        throw Fatal("Erro " + std::to_string(rt::db::errorcode()) + " ao abrir " + s.localName);
    struct Closer {
        rt::db::Table& t;
        ~Closer() { t.close(); }
    } closer{t};
    if (t.records() == 0) return;   // nothing to move
    if (!check.ok) throw Fatal(check.message + "/" + s.table);

    quietOrFatal("BEGIN;", std::string("/") + s.table);
    // Stations that share the data folder convert one after the other; the
    // later one finds the rows there and moves nothing.
    quietOrFatal("SELECT pg_advisory_xact_lock(hashtext('vrklumo.converte'));", std::string("/") + s.table);
    any = startup::firstRow(s.anyRow, &check);
    if (check.ok && !any.empty()) {
        startup::exec("ROLLBACK;");
        return;
    }
    const long offset = offsetAbove(number(QUERYSQL(s.highest)));
    t.set();
    while (t.next() == 0) {
        ui.advance();
        quietOrFatal(s.insert(offset), std::string("/") + s.table + " /Id: " + std::to_string(s.localId()));
    }
    ui.advance(true);
    quietOrFatal(s.setval, std::string("/") + s.table);
    quietOrFatal("COMMIT;", std::string("/") + s.table);
}

std::string n(long v) { return std::to_string(v); }

std::string editionInsert(long offset) {
    const auto& r = lumolist_tps.rec;
    return "INSERT INTO lumo.lista(             id_lista, descricao, data1,  data2, ativa)     VALUES (" +
           n(r.id + offset) + ", " + textOrEmpty(r.descricao) + ", " + DTSQL(r.data1) + ", " + DTSQL(r.data2) + ", " +
           n(r.ativa) + ");";
}

std::string contractInsert(long offset) {
    const auto& r = lumocont_tps.rec;
    return "INSERT INTO lumo.contrato( id, numero, data, id_lista, id_cliente, contato, id_vendedor, taxa_comissao, "
           "id_publicidade, foto_publicidade, valor_contrato, valor_rec_antecipado, condicao_pagto, id_cobranca, "
           "data_faturamento, obs) VALUES (" +
           n(r.id + offset) + ", " + n(r.numero) + ", " + DTSQL(r.data) + ", " + n(r.id_lista) + ", " +
           n(r.id_cliente) + ", " + TXTSQL(r.contato) + ", " + n(r.id_vendedor) + ", " + r.taxa_comissao.str() + ", " +
           n(r.id_publicidade) + ", " + TXTSQL(n(r.foto_publicidade)) + ", " + r.valor_contrato.str() + ", " +
           r.valor_rec_antecipado.str() + ", " + n(r.condicao_pagto) + ", " + n(r.id_cobranca) + ", " +
           DTSQL(r.data_faturamento) + ", " + TXTSQL(r.obs) + ");";
}

}  // namespace

int conversionProgress(long count) { return count <= 0 ? 0 : static_cast<int>((count - 1) % 999 + 1); }

void converte() {
    lumocfg.open();
    lumocfg.set();
    if (lumocfg.next() != 0) {
        lumocfg.clear();
        lumocfg.add();
        lumocfg.set();
        if (lumocfg.next() != 0) lumocfg.clear();
    }
    const rt::Long read = lumocfg.rec.release;
    if (read >= 2) {
        lumocfg.close();
        return;
    }
    struct Closer {
        ~Closer() { lumocfg.close(); }
    } closer;

    Progress ui;
    rt::Long release = read;
    if (release < 1) {
        convert(ui, {"Convertendo Lista...", "SELECT id_lista FROM lumo.lista limit 1;",
                     "SELECT MAX(id_lista) FROM lumo.lista;", "lumo.lista",
                     "SELECT setval(' lumo.lista_id_lista_seq', (SELECT MAX(id_lista) FROM lumo.lista), true);",
                     &lumolist_tps, "lumolist.tps", editionInsert, [] { return long(lumolist_tps.rec.id); }});
        release = 1;
    }
    if (release < 2) {
        convert(ui, {"Convertendo Contrato...", "SELECT id FROM lumo.contrato limit 1;",
                     "SELECT MAX(id) FROM lumo.contrato;", "lumo.contrato",
                     "SELECT setval('lumo.contrato_id_contrato_seq', (SELECT MAX(id) FROM lumo.contrato), true);",
                     &lumocont_tps, "lumocont.tps", contractInsert, [] { return long(lumocont_tps.rec.id); }});
        release = 2;
    }
    if (release != read) {
        lumocfg.rec.release = release;
        if (lumocfg.put() != 0)
            rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao gravar configuração!", "Erro",
                            rt::ui::Icon::Stop);
    }
    ui.w.close();
}

}  // namespace shell
