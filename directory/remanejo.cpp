#include "directory/remanejo.h"

#include <cstdlib>
#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "data/tables/passthrough.h"
#include "directory/lumobair.h"
#include "directory/registers.h"
#include "registers/common/frame.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace lumo3 {

namespace {
constexpr int Batch = 1000;

rt::Long number(std::string_view text) {
    return static_cast<rt::Long>(std::strtol(std::string(text).c_str(), nullptr, 10));
}
}  // namespace

bool reassignNeighbourhood(rt::Long from, rt::Long to, const std::function<void(rt::Long)>& progress) {
    const std::string origin = std::to_string(from), destination = std::to_string(to);
    if (QUERYSQL("BEGIN;").empty()) return false;
    auto fail = [] {
        rt::db::rollbackThread();
        return false;
    };
    // Batches in id order, so the progress moves and no statement holds
    // more rows than a batch.
    rt::Long last = 0, moved = 0;
    for (;;) {
        std::string count = QUERYSQL("SELECT count(*), max(id_assinante) FROM (SELECT id_assinante "
                                     "FROM lumo.assinantes WHERE id_bairro=" + origin +
                                     " AND id_assinante>" + std::to_string(last) + " ORDER BY id_assinante LIMIT " +
                                     std::to_string(Batch) + ") s");
        if (count.empty()) return fail();
        rt::Long n = number(count);
        if (n == 0) break;
        rt::Long bound = number(sql.rec.c2.clipped());
        if (QUERYSQL("UPDATE lumo.assinantes SET id_bairro=" + destination + " WHERE id_bairro=" + origin +
                     " AND id_assinante>" + std::to_string(last) + " AND id_assinante<=" + std::to_string(bound))
                .empty())
            return fail();
        moved += n;
        last = bound;
        if (progress) progress(moved);
    }
    // Subscribers another station put there meanwhile go too; then the
    // neighbourhood, which the database refuses to delete while anything
    // still points to it.
    if (QUERYSQL("UPDATE lumo.assinantes SET id_bairro=" + destination + " WHERE id_bairro=" + origin).empty())
        return fail();
    if (QUERYSQL("DELETE FROM lumo.bairros WHERE id_bairro=" + origin).empty()) return fail();
    if (QUERYSQL("COMMIT;").empty()) return fail();
    return true;
}

}  // namespace lumo3

namespace {

using namespace registers;

// The neighbourhood of an id field: its row, or the one chosen in the list
// (select mode). False when nothing was chosen.
bool pick(rt::Long& id) {
    lumobair.rec.id_bairro = id;
    if (id != 0 && lumobair.get() == 0) return true;
    GlobalRequest = SelectRecord;
    BROWSELUMOBAIR();
    if (GlobalResponse != RequestCompleted) return false;
    id = lumobair.rec.id_bairro;
    return true;
}

// The municipality of a neighbourhood; -1 when the id has no row.
rt::Long municipalityOf(rt::Long id) {
    lumobair.rec.id_bairro = id;
    if (id == 0 || lumobair.get() != 0) return -1;
    return lumobair.rec.id_municipio;
}

struct Remanejo {
    rt::Long origem = 0, destino = 0;
    rt::String<40> nomeOrigem;

    // The origin's name from its row; then the destination's row into the
    // buffer, whose name the window shows (cleared when there is none).
    void refreshNames() {
        lumobair.rec.id_bairro = origem;
        nomeOrigem = origem != 0 && lumobair.get() == 0 ? lumobair.rec.nome.clipped() : std::string_view();
        lumobair.rec.id_bairro = destino;
        if (destino == 0 || lumobair.get() != 0) lumobair.clear();
    }

    // The ids must name two different neighbourhoods of one municipality:
    // otherwise subscribers would be left without a valid neighbourhood.
    bool validIds() {
        rt::Long from = municipalityOf(origem), to = municipalityOf(destino);
        refreshNames();
        if (from < 0) {
            lumo3::aviso("Informe o bairro de origem.");
            return false;
        }
        if (to < 0) {
            lumo3::aviso("Informe o bairro de destino.");
            return false;
        }
        if (origem == destino) {
            lumo3::aviso("O bairro de destino deve ser diferente do bairro de origem.");
            return false;
        }
        if (from != to) {
            lumo3::aviso("Os bairros de origem e de destino são de municípios diferentes.");
            return false;
        }
        return true;
    }

    void convert(rt::ui::Window& w, rt::ui::Progress& bar) {
        if (!validIds()) return;
        std::string count = QUERYSQL("SELECT count(*) FROM lumo.assinantes WHERE id_bairro=" + std::to_string(origem));
        if (count.empty()) return;
        if (count == "0") {
            lumo3::aviso("Este bairro nao está vinculado a nenhum assinate!");
            return;
        }
        if (rt::ui::message("A quantidade de bairros encontrados com este endereço foi " + count +
                                "!|Você deseja substituí-los e excluir o cadastro deste bairro?",
                            "Aviso", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) != rt::ui::Yes)
            return;
        long total = std::strtol(count.c_str(), nullptr, 10);
        bar.range(0, static_cast<int>(total)).value(0);
        rt::ui::setCursor(rt::ui::Cursor::Wait);
        bool done = lumo3::reassignNeighbourhood(origem, destino, [&bar, total](rt::Long moved) {
            bar.value(static_cast<int>(moved < total ? moved : total));
        });
        rt::ui::setCursor(rt::ui::Cursor::Normal);
        if (!done) bar.value(0);
        refreshNames();
        w.display();
    }
};

}  // namespace

void REMANEJOBAIIRO() {
    // Whatever the caller asked, the window starts clean for the lists it calls.
    GlobalRequest = 0;
    GlobalResponse = 0;
    lumoassi.open();
    lumobair.open();
    struct Release {
        ~Release() {
            lumobair.close();
            lumoassi.close();
        }
    } release;

    Remanejo r;
    lumobair.clear();
    rt::ui::Window w("Remanejar Bairros", 460, 180);
    w.remember("lumo3.INI", "RemanejoBaiiro");
    auto origem = w.entry("Bairro origem:", r.origem, "n06");
    w.entry("", r.nomeOrigem, "s40").readOnly().beside();
    auto destino = w.entry("Bairro Destino:", r.destino, "n06");
    w.entry("", lumobair.rec.nome, "s30").readOnly().beside();
    auto bar = w.progress(0, 100);
    auto converter = w.button("&Converter");
    auto fechar = w.button("&Fechar");
    w.open();
    while (auto e = w.next()) {
        if (e.accepted(origem) || e.accepted(destino)) {
            rt::Long& id = e.accepted(origem) ? r.origem : r.destino;
            bool chosen = pick(id);
            r.refreshNames();
            w.display();
            if (!chosen) w.select(e.accepted(origem) ? origem : destino);
        } else if (e.gainedFocus()) {
            r.refreshNames();
            w.display();
        } else if (e.pressed(converter)) {
            r.convert(w, bar);
        } else if (e.pressed(fechar)) {
            w.close();
        }
    }
    GlobalResponse = RequestCancelled;
}
