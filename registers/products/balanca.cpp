#include "registers/products/balanca.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "data/globals.h"
#include "data/tables/local.h"
#include "data/tables/passthrough.h"
#include "registers/products/statements.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "runtime/ui/steps.h"

namespace products {

namespace {

constexpr rt::Byte FinishedProduct = 2;

void error(const std::string& text) { rt::ui::message(text, "Erro", rt::ui::Icon::Stop); }

// The latest value per product of a query giving (id_produto, value...):
// one read each, not one query per product. A failed read is shown and
// leaves the values at zero.
std::map<rt::Long, std::vector<std::string>> latest(const std::string& query, int columns) {
    std::map<rt::Long, std::vector<std::string>> out;
    sql.open();
    if (sql.sendSQL(query) != 0) {
        error(detail::words());
    } else {
        while (sql.next() == 0) {
            std::vector<std::string> v;
            const rt::Text* cols[] = {&sql.rec.c2, &sql.rec.c3};
            for (int i = 0; i < columns; ++i) v.emplace_back(cols[i]->clipped());
            out[std::strtol(std::string(sql.rec.c1.clipped()).c_str(), nullptr, 10)] = std::move(v);
        }
    }
    sql.close();
    return out;
}

void setDecimal(rt::Decimal& d, const std::string& text) {
    d = 0;
    if (!text.empty()) d.setFromText(text);
}

// A weight limit: the gross weight moved by its percentage, or the stored one.
rt::Dec<7, 3> limit(const rt::Decimal& gross, const rt::Decimal& percent, int sign, const rt::Decimal& stored) {
    rt::Dec<7, 3> out;
    if (gross.units() > 0 && !percent.isZero()) {
        rt::Dec<3, 0> hundred;
        hundred = 100;
        const rt::Decimal step = (gross * percent) / hundred;
        out = sign < 0 ? gross - step : gross + step;
    } else {
        out = stored;
    }
    return out;
}

// Why the scale file did not open, besides the error's number.
std::string openFailure(int rc) {
    switch (rc) {
    case 2: return "|O arquivo não existe ou a pasta não está acessível.";
    case 5: return "|O arquivo está em uso em outra estação ou em outra exportação.|Tente novamente em instantes.";
    case 46: return "|As chaves do arquivo estão danificadas (índice ausente): nada foi exportado.";
    case 47: return "|O arquivo tem um formato diferente do esperado: nada foi exportado.";
    default: return {};
    }
}

constexpr int StepRecords = 250;   // records per step of the window's loop

// The export's walks, a step at a time: the database reads, the local
// products (each active finished one written), then the scale's records
// (those not written removed).
struct ScaleRun {
    explicit ScaleRun(int steps) : total(steps) {}

    int total;
    int count = 0;           // records walked
    std::string reached;     // the last one's name
    std::string repeated;    // an id the scale file holds twice (nothing is kept then)

    // False once the walks are over (or the file is found damaged).
    bool step() {
        switch (stage_) {
        case Stage::Read: read(); return true;
        case Stage::Products: products(); return true;
        case Stage::Scale: return scale();
        }
        return false;
    }

private:
    enum class Stage { Read, Products, Scale };
    Stage stage_ = Stage::Read;
    std::map<rt::Long, std::vector<std::string>> costs_, weights_;
    std::vector<rt::Long> exported_;
    rt::Long last_ = 0;
    bool any_ = false;

    void read() {
        // The latest cost (of the head office) and weights of every product.
        costs_ = latest("SELECT DISTINCT ON (id_produto) id_produto, valor FROM dulvan.cstpadrao WHERE id_empresa=" +
                            std::to_string(glo::id_empmatriz) + " ORDER BY id_produto, data DESC, id_cstpadrao DESC",
                        1);
        weights_ = latest("SELECT DISTINCT ON (id_produto) id_produto, peso_emb, peso_bruto FROM tov.pesomed"
                          " ORDER BY id_produto, data DESC, id_pesomed DESC",
                          2);
        proprod.beginTransaction();
        produto.set("KEYID");
        stage_ = Stage::Products;
    }

    void products() {
        for (int i = 0; i < StepRecords; ++i) {
            if (produto.next() != 0) {
                std::sort(exported_.begin(), exported_.end());
                proprod.set("KEYID");
                stage_ = Stage::Scale;
                return;
            }
            const auto& p = produto.rec;
            ++count;
            if (p.categ != FinishedProduct || p.ativo == 0) continue;
            rt::Dec<15, 4> cost;
            rt::Dec<13, 3> tare, gross;
            if (auto c = costs_.find(p.id); c != costs_.end()) setDecimal(cost, c->second[0]);
            if (auto m = weights_.find(p.id); m != weights_.end()) {
                setDecimal(tare, m->second[0]);
                setDecimal(gross, m->second[1]);
            }
            proprod.clear();
            proprod.rec.id = p.id;
            const bool found = proprod.get("KEYID") == 0;
            if (!found) {
                proprod.clear();
                proprod.rec.id = p.id;
            }
            fillScaleRecord(p, tare, gross, cost, proprod.rec);
            if (int rc = found ? proprod.put() : proprod.add(); rc != 0)
                error("Erro (" + std::to_string(rc) + ") ao gravar produtos/produção.");
            exported_.push_back(p.id);
        }
        reached = std::string(produto.rec.nome.clipped());
    }

    bool scale() {
        for (int i = 0; i < StepRecords; ++i) {
            if (proprod.next() != 0) return false;
            const rt::Long id = proprod.rec.id;
            // Only a damaged file holds an id twice: which record the scale
            // reads is then anybody's guess, so nothing is written.
            if (any_ && id == last_) {
                repeated = std::to_string(id);
                return false;
            }
            any_ = true;
            last_ = id;
            ++count;
            if (std::binary_search(exported_.begin(), exported_.end(), id)) continue;
            if (int rc = proprod.remove(); rc != 0) error("Erro (" + std::to_string(rc) + ") ao excluir produtos/produção.");
        }
        reached = std::string(proprod.rec.nome.clipped());
        return true;
    }
};

}  // namespace

void fillScaleRecord(const ProdutoRecord& p, const rt::Decimal& tare, const rt::Decimal& gross,
                     const rt::Decimal& cost, ProprodRecord& s) {
    s.nome = p.nome.clipped();
    s.refer = p.refer.clipped();
    s.ativo = p.ativo;
    s.categ = p.categ;
    s.qt_vol = static_cast<long long>(p.qt_vol.toLong());
    s.pdv_codean = p.pdv_codean.clipped();
    s.subgr = p.subgr;
    s.grupo = p.grupo;
    s.peso_min = limit(gross, p.perc_peso_min, -1, p.peso_min);
    s.peso_max = limit(gross, p.perc_peso_max, +1, p.peso_max);
    s.tara = tare;
    s.peso_medio = gross;
    s.flag = 1;
    s.id_local = p.id_local;
    s.id_prodmod = static_cast<rt::Byte>(p.id_prodmod & 0xFF);   // the scale keeps the low byte
    s.controlar_estoque = p.controlar_estoque;
    s.custo_reposicao = cost;
}

std::string scaleFolder() {
    if (tolvamip.open() != 0) return {};
    tolvamip.set();
    if (tolvamip.next() != 0) tolvamip.clear();
    std::string folder(rt::clip(tolvamip.rec.pasta_balanca.clipped()));
    tolvamip.close();
    return folder;
}

void exportToScale() {
    if (scaleFolder().empty()) return;
    const std::string file = proprod.name();
    proprod.forceClose();
    if (int rc = proprod.openExclusive(); rc != 0) {
        error("Erro (" + std::to_string(rc) + ") ao abrir produtos/balança (" + file + ")" + openFailure(rc));
        return;
    }
    struct Close {
        ~Close() { proprod.forceClose(); }   // rolls back what was not committed
    } closeScale;
    if (produto.open() != 0) {
        error("Erro (" + std::to_string(rt::db::errorcode()) + ") ao abrir produto/tps");
        return;
    }
    struct CloseLocal {
        ~CloseLocal() { produto.close(); }
    } closeLocal;

    ScaleRun run(static_cast<int>(std::min<std::int64_t>(proprod.records() + produto.records(), 1 << 30)));
    std::string current = "Lendo custos e pesos...";
    rt::ui::Window w("Exportando para Balança", 420, 110);
    w.resizable(false);
    auto bar = w.progress(0, std::max(run.total, 1));
    w.entry("", current, "s40").readOnly();
    auto cancel = w.button("&Cancelar");
    w.cursor(rt::ui::Cursor::Wait);
    w.open();
    const bool stopped = rt::ui::runSteps(w, cancel, [&] {
        if (!run.step()) return false;
        current = run.reached;
        bar.value(std::min(run.count, run.total));
        return true;
    });
    if (stopped || !run.repeated.empty()) {
        proprod.rollback();
        if (stopped)
            rt::ui::message("Exportação interrompida pelo usuário.|Nada foi gravado no arquivo da balança.", "Aviso",
                            rt::ui::Icon::Exclamation);
        else
            error("O arquivo da balança (" + file + ") tem o id " + run.repeated +
                  " repetido.|Nada foi exportado: corrija o arquivo e exporte novamente.");
        return;
    }
    if (int rc = proprod.commit(); rc != 0)
        error("Erro (" + std::to_string(rc) + ") ao gravar produtos/produção.|Nada foi gravado no arquivo da balança.");
}

}  // namespace products
