/*
 * Walks the local product file in number order and, by the run chosen, writes products to the
 * database, normalises their codes or fills blank item types. updateDatabase asks for the run,
 * opens the file and lets runSteps call runChunk until it returns false or the user cancels. Each
 * chunk reads its products, looks up their database rows where the run needs them and passes each
 * product to the writer for that run. The shared produto record is both the reading cursor and the
 * record changed by the code run, and the tally gathers the outcomes for the closing message.
 */
#include "registers/products/dbupdate.h"

#include <map>
#include <string>
#include <vector>

#include "data/auditlog.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/passthrough.h"
#include "registers/products/fiscalcodes.h"
#include "registers/products/matching.h"
#include "registers/products/sqlwriter.h"
#include "registers/products/statements.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "runtime/ui/steps.h"

namespace products {

namespace {

// The values are button positions plus one, so the order here and that of the captions in ask must
// stay the same.
enum class Run { New = 1, All, Codes, Types, None };

// Products read, checked and written per chunk: one query finds the chunk's
// rows, and the user may stop between chunks.
constexpr int ChunkSize = 200;

// The question with the run's own buttons; closing it is "&Não".
Run ask() {
    rt::ui::Window w("Confirma", 520, 120);
    w.resizable(false);
    w.prompt("Confirma atualizar produtos TPS->SQL?");
    const char* captions[] = {"Sim, &Novos", "Sim, &Todos", "Aj.&Código", "Aj.&Tipo", "&Não"};
    std::vector<rt::ui::PushButton> buttons;
    for (const char* c : captions) buttons.push_back(w.button(c));
    buttons[3].isDefault();
    w.open();
    w.select(buttons[3]);
    while (auto e = w.next()) {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (e.pressed(buttons[i])) {
                w.close();
                // "Aj.&Código" is at index 2 and gives 3, which is Codes.
                return static_cast<Run>(i + 1);
            }
    }
    return Run::None;
}

// The database's code and item type of each product of a chunk that has a row.
struct Row {
    std::string code, tipo;
};
// The key is id_erp, and a product without a row is simply missing from the map. On a failed query
// the map is empty, so callers must look at `failed` before taking a missing product for a new
// one.
std::map<rt::Long, Row> rowsOf(rt::Long from, rt::Long to, bool& failed) {
    std::map<rt::Long, Row> out;
    sql.open();
    if (sql.sendSQL("SELECT id_erp, codigo, tipo FROM dulvan.produto WHERE id_empresa=" +
                    std::to_string(rowCompany()) + " AND id_erp BETWEEN " + std::to_string(from) + " AND " +
                    std::to_string(to)) != 0) {
        failed = true;
        rt::ui::message("Erro ao ler os produtos do banco de dados:|" + detail::words(), "Erro", rt::ui::Icon::Stop);
    } else {
        while (sql.next() == 0)
            out[std::strtol(std::string(sql.rec.c1.clipped()).c_str(), nullptr, 10)] = {
                std::string(sql.rec.c2.clipped()), std::string(sql.rec.c3.clipped())};
    }
    sql.close();
    return out;
}

struct Tally {
    long written = 0, skipped = 0, failed = 0;
    void count(WriteOutcome o) {
        (o == WriteOutcome::Written ? written : o == WriteOutcome::Skipped ? skipped : failed) += 1;
    }
};

// The code a product gets from its number; empty when the database's code
// already is it.
std::string normalCode(rt::Long id, const Row* row) {
    // Numbers above 999999 are written plainly; the others take the form codeText gives them.
    std::string code = id > 999999 ? std::to_string(id) : codeText(id);
    if (!row) return code;
    if (id > 999999) {
        const std::string& c = row->code;
        // For large numbers the codes are compared by value, so "01234567" already counts as
        // 1234567 and is left alone. Fewer than 12 digits also keeps stoll within its range.
        bool digits = !c.empty() && c.size() < 12 && c.find_first_not_of("0123456789") == std::string::npos;
        return digits && std::stoll(c) == id ? std::string() : code;
    }
    return row->code == code ? std::string() : code;
}

// The local file is changed first and the database second. If the second step fails the product
// counts as failed, and since normalCode judges by the database's code, the next run takes it up
// again.
void normaliseCode(rt::Long id, const Row* row, Tally& t) {
    const std::string code = normalCode(id, row);
    if (code.empty()) {
        ++t.skipped;
        return;
    }
    produto.clear();
    produto.rec.id = id;
    // The record is read again by number because the chunk holds copies and put works on the
    // shared record.
    int rc = produto.get("KEYID");
    if (rc == 0) {
        produto.rec.codigo = code;
        rc = produto.put();
    }
    if (rc != 0) {
        rt::ui::message("Erro ao atualizar o produto!|Id: " + std::to_string(id) + "|Código: " + code,
                        "Erro (" + std::to_string(rc) + ")", rt::ui::Icon::Stop);
        ++t.failed;
        return;
    }
    GRAVALOG("ALT", "produto", std::to_string(id), "Código Normalizado: " + code, std::to_string(glo::id_empresa));
    WriteOutcome o = GravaProdutoSQL(produto.rec, 0);
    if (o != WriteOutcome::Written) {
        rt::ui::message("O produto " + std::to_string(id) + " tem o código " + code +
                            " no cadastro local, mas o banco de dados não foi atualizado: os dois diferem.|"
                            "Execute Aj.Código novamente para corrigir.",
                        "Aviso", rt::ui::Icon::Exclamation);
        o = WriteOutcome::Failed;
    }
    t.count(o);
}

void fillType(const ProdutoFields& p, const Row* row, Tally& t) {
    const std::string tipo = itemTypeOf(p.categ);
    // Only a row that exists, has a blank type and whose category maps to one is filled; category
    // 2 gives "04". A type already set is never overwritten.
    if (!row || !rt::clip(row->tipo).empty() || tipo.empty()) {
        ++t.skipped;
        return;
    }
    if (detail::send("UPDATE dulvan.produto SET tipo='" + tipo + "' WHERE id_empresa=" + std::to_string(rowCompany()) +
                     " AND id_erp=" + std::to_string(p.id)) != 0) {
        rt::ui::message(detail::words(), "Erro (" + std::to_string(rt::db::errorcode()) + ")/sisprod",
                        rt::ui::Icon::Stop);
        ++t.failed;
        return;
    }
    ++t.written;
}

// One chunk after `last`: false when the file holds no more products.
bool runChunk(Run run, rt::Long& last, long& done, Tally& t, bool& stop) {
    std::vector<ProdutoRecord> chunk;
    produto.clear();
    // Starting one past the last number read resumes the walk without keeping a cursor between
    // chunks.
    produto.rec.id = last + 1;
    produto.setFrom("KEYID");
    while (static_cast<int>(chunk.size()) < ChunkSize && produto.next() == 0) chunk.push_back(produto.rec);
    if (chunk.empty()) return false;
    last = chunk.back().id;
    done += static_cast<long>(chunk.size());
    bool failed = false;
    // "Todos" reads the rows as it writes them.
    std::map<rt::Long, Row> rows;
    // The numbers in a chunk are ascending, so its first and last bound the whole query.
    if (run != Run::All) rows = rowsOf(chunk.front().id, chunk.back().id, failed);
    if (failed) {
        // Without the rows nobody can tell new products from known ones, so the whole chunk counts
        // as failed and the run ends.
        stop = true;
        t.failed += static_cast<long>(chunk.size());
        return false;
    }
    if (run == Run::New || run == Run::All) {
        // These pointers lead into chunk, which must not grow or shrink until the write is done.
        std::vector<ProdutoFields*> write;
        for (auto& p : chunk) {
            if (run == Run::New && rows.count(p.id)) ++t.skipped;
            else write.push_back(&p);
        }
        for (WriteOutcome o : GravaProdutosSQL(write, 0)) t.count(o);
        return true;
    }
    for (auto& p : chunk) {
        auto it = rows.find(p.id);
        const Row* row = it == rows.end() ? nullptr : &it->second;
        if (run == Run::Codes) normaliseCode(p.id, row, t);
        else if (run == Run::Types) fillType(p, row, t);
    }
    return true;
}

}  // namespace

void updateDatabase() {
    const Run run = ask();
    if (run == Run::None) return;
    if (produto.open() != 0) {
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir produto/tps", "Erro",
                        rt::ui::Icon::Stop);
        return;
    }
    // Closes the product file on every way out after a successful open, including an exception.
    struct Close {
        ~Close() { produto.close(); }
    } close;
    // The count is capped at 1073741824 so that it fits the int the progress bar takes.
    const auto total = static_cast<int>(std::min<std::int64_t>(produto.records(), 1 << 30));

    rt::Long last = 0;
    long done = 0;
    std::string reached;
    Tally t;
    bool stopped = false, failed = false;
    {
        rt::ui::Window w("Atualizando Produtos", 420, 130);
        w.resizable(false);
        w.entry("Produto:", reached, "s20").readOnly();
        auto bar = w.progress(0, std::max(total, 1));
        auto cancel = w.button("&Cancelar");
        w.cursor(rt::ui::Cursor::Wait);
        w.open();
        stopped = rt::ui::runSteps(w, cancel, [&] {
            if (!runChunk(run, last, done, t, failed)) return false;
            reached = std::to_string(last);
            // The bar is held at total, since the file may have gained products after it was
            // counted.
            bar.value(static_cast<int>(std::min<long>(done, total)));
            return true;
        });
    }
    std::string text = std::string(stopped ? "Atualização interrompida pelo usuário."
                                           : failed ? "Atualização interrompida por erro." : "Atualização concluída.") +
                       "|Gravados: " + std::to_string(t.written) + "|Ignorados: " + std::to_string(t.skipped) +
                       "|Com erro: " + std::to_string(t.failed);
    rt::ui::message(text, "Atual. SQL", rt::ui::Icon::Information);
}

}  // namespace products
