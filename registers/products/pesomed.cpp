/*
 * Edits dated weight and measure entries of a product and carries the latest one into the product
 * itself. It runs in two modes: called from the product form (glo::escolha 1001) the product is
 * fixed and that form updates itself, otherwise the user chooses the product and updateProduct
 * writes it after each save. Every change of a measure goes through recompute, which derives
 * volume and gross weight and locks the fields so derived. produto is a buffer shared with other
 * forms, so code that reads another product into it puts the former contents back.
 */
#include "registers/products/pesomed.h"

#include <memory>
#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/picker.h"
#include "registers/products/matching.h"
#include "registers/products/statements.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace products {

// Works on the record in place and reports which values it derived. Sides of 50, 40 and 30 cm give
// 60000 / 1000000 = 0.06 m3. If one side is zero, the volume already there is kept and stays open
// to typing.
Computed measure(PesomedRecord& r) {
    Computed c;
    if (!r.larg_cm.isZero() && !r.alt_cm.isZero() && !r.prof_cm.isZero()) {
        rt::Decimal million(7, 0);
        million = 1000000;
        r.tam_m3 = r.larg_cm * r.alt_cm * r.prof_cm / million;
        c.volume = true;
    }
    // Net 10 kg plus packaging 0.5 kg gives gross 10.5 kg; without a packaging weight the typed
    // gross weight stands.
    if (!r.peso_emb.isZero()) {
        r.peso_bruto = r.peso_liq + r.peso_emb;
        c.gross = true;
    }
    return c;
}

// Turns the percentages into limits around the mean weight: a mean of 20 kg with 5% below and 10%
// above gives 19 and 22 kg. A zero percentage leaves its limit as it was, and a zero mean leaves
// both.
void weightLimits(ProdutoFields& p) {
    if (p.peso_medio.isZero()) return;
    rt::Decimal hundred(3, 0);
    hundred = 100;
    if (!p.perc_peso_min.isZero()) p.peso_min = p.peso_medio - p.peso_medio * p.perc_peso_min / hundred;
    if (!p.perc_peso_max.isZero()) p.peso_max = p.peso_medio + p.peso_medio * p.perc_peso_max / hundred;
}

}  // namespace products

namespace {

std::string id(rt::Long n) { return std::to_string(n); }

// The measures of the product's latest entry copied into the new one.
void latestMeasures(rt::Long product) {
    auto& r = pesomed.rec;
    // The newest entry by date is used. On an empty answer the record is left untouched.
    if (QUERYSQL("select larg_cm,alt_cm,prof_cm,tam_m3,peso_emb,peso_liq,peso_bruto FROM tov.pesomed WHERE "
                 "id_produto=" + id(product) + " ORDER BY data DESC LIMIT 1;")
            .empty())
        return;
    r.larg_cm.setFromText(sql.rec.c1.clipped());
    r.alt_cm.setFromText(sql.rec.c2.clipped());
    r.prof_cm.setFromText(sql.rec.c3.clipped());
    r.tam_m3.setFromText(sql.rec.c4.clipped());
    r.peso_emb.setFromText(sql.rec.c5.clipped());
    r.peso_liq.setFromText(sql.rec.c6.clipped());
    r.peso_bruto.setFromText(sql.rec.c7.clipped());
}

// The product's local record (and its database row's volume) after the
// latest entry. Outside the product form only: that form does it itself.
void updateProduct(rt::Long product) {
    const ProdutoRecord keep = produto.rec;
    // Only a file opened here is closed at the end; one the caller had open stays open.
    bool opened = !produto.isOpen() && produto.open() == 0;
    // Starting from "not available" makes a product without a local record end in the error
    // message below instead of passing silently.
    int rc = rt::db::RecordNotAvailable;
    if (products::readLocal(product)) {
        auto& p = produto.rec;
        // Asks for the newest entry by date, not the one just saved: saving an entry for the 1st
        // when one for the 10th exists leaves the product with the measures of the 10th.
        if (!QUERYSQL("SELECT tam_m3, peso_emb, peso_bruto FROM tov.pesomed WHERE id_produto=" + id(product) +
                      " ORDER BY data DESC LIMIT 1;")
                 .empty()) {
            p.tam_m3_frete.setFromText(sql.rec.c1.clipped());
            p.tara.setFromText(sql.rec.c2.clipped());
            p.peso_medio.setFromText(sql.rec.c3.clipped());
        }
        // Must follow the new mean weight, from which the limits are computed.
        products::weightLimits(p);
        rc = produto.put();
        // Sent only once the local record is written. If it fails, the user is told and the local
        // change stays.
        if (rc == 0 && products::detail::send("UPDATE dulvan.produto SET vol_m3=" + p.tam_m3_frete.str() +
                                              " WHERE id_empresa=" + id(products::rowCompany()) +
                                              " AND id_erp=" + id(product)) != 0)
            rt::ui::message("O volume do produto no banco de dados não foi atualizado: " + products::detail::words(),
                            "Erro", rt::ui::Icon::Stop);
    }
    if (rc != 0) rt::ui::message("Erro (" + std::to_string(rc) + ") ao gravar produto!", "Erro", rt::ui::Icon::Stop);
    if (opened) produto.close();
    produto.rec = keep;
}

// State shared by the form's callbacks: the mode, the product name shown, the date offered for the
// next entry, and the controls that are locked and unlocked.
struct Screen {
    bool productForm = false;
    std::string name;
    rt::Date lastWritten;
    rt::ui::Control volume, gross, product;
};

// The computed values and the fields they lock.
void states(Form& form, Screen& s) {
    // measure also rewrites the volume and gross weight in the record, so calling this refreshes
    // the values as well as the locks.
    auto c = products::measure(pesomed.rec);
    bool editing = form.action() != ViewRecord;
    s.volume.enable(editing && !c.volume);
    s.gross.enable(editing && !c.gross);
}

void recompute(Form& form, Screen& s) {
    states(form, s);
    if (s.productForm) {
        s.product.disable();
        // The product form's record is already in produto, so the name is taken from there without
        // a read.
        s.name = std::string(produto.rec.nome.clipped());
    } else {
        const ProdutoRecord keep = produto.rec;
        bool opened = !produto.isOpen() && produto.open() == 0;
        s.name = products::readLocal(pesomed.rec.id_produto) ? std::string(produto.rec.nome.clipped()) : std::string();
        if (opened) produto.close();
        produto.rec = keep;
    }
    form.display();
}

}  // namespace

void UpdPesoMed() {
    auto s = std::make_shared<Screen>();
    s->productForm = glo::escolha == 1001;
    // Cleared at once so that a later opening of this form is not mistaken for a call from the
    // product form.
    if (s->productForm) glo::escolha = 0;
    s->lastWritten = rt::today();
    Form f(pesomed, "UpdPesoMed", "Pesos e Medidas", 470, 330);
    f.ini("vrktov.ini")
        .titles("Novo", "Editar", "Consultar")
        .routines(RIUpdatePesomed, RIDeletePesomed, RIUpdatePesomedBegin)
        .serial("tov.pesomed_id_pesomed_seq", pesomed.rec.id_pesomed)
        .insertMode(InsertMode::StayOpen)
        .unique("PK_PESOMED", "Id Peso/Medida (PK)")
        .unique("KEYPRODUTO", "Produto + Data")
        .audit("pesomed", [](Form&) { return id(pesomed.rec.id_pesomed); },
               [](Form&) { return rt::format(std::to_string(pesomed.rec.data.day), "d06b"); });
    f.prime([s](Form&) {
        // Outside the product form a series of entries keeps the date of the last one saved,
        // starting with today; from the product form each entry starts with today.
        pesomed.rec.data = s->lastWritten;
        if (!s->productForm) return;
        pesomed.rec.id_produto = produto.rec.id;
        pesomed.rec.data = rt::today();
        latestMeasures(produto.rec.id);
    });
    auto& r = pesomed.rec;
    auto after = [s](Form& form) {
        recompute(form, *s);
        return true;
    };
    f.entry("Id Embalagem:", r.id_pesomed, "n_10").readOnly();
    s->product = f.entry("Produto:", r.id_produto, "n06").check([s](Form& form) {
        // Nothing is looked up while the whole form is being validated, nor when the product is
        // fixed by the product form.
        if (form.validating() || s->productForm) return true;
        rt::Long code = pesomed.rec.id_produto;
        // Both the lookup and the picker can load another product into produto, so its contents
        // are set aside first and restored whatever the outcome.
        const ProdutoRecord keep = produto.rec;
        bool opened = !produto.isOpen() && produto.open() == 0;
        bool ok = foundOrPicked(code, products::readLocal, [] { return pickWith("BrowseProdutos"); },
                                [] { return produto.rec.id; });
        if (opened) produto.close();
        produto.rec = keep;
        if (ok) {
            pesomed.rec.id_produto = code;
            // Only a new entry takes over earlier measures; changing the product of an existing
            // entry keeps its own.
            if (form.inserting()) latestMeasures(code);
        }
        recompute(form, *s);
        return ok;
    }).control();
    f.entry("", s->name, "s40").readOnly().noHistory().beside();
    auto date = f.entry("Data:", r.data, "d06b");
    f.entry("Largura (cm):", r.larg_cm, "n-9.1").check(after);
    f.entry("Altura (cm):", r.alt_cm, "n-9.1").check(after);
    f.entry("Profundidade (cm):", r.prof_cm, "n-9.1").check(after);
    s->volume = f.entry("Tamanho (m3):", r.tam_m3, "n-11.5").check(after).control();
    f.entry("Peso da Embalagem (kg):", r.peso_emb, "n-9.3").check(after);
    f.entry("Peso Líquido (kg):", r.peso_liq, "n-9.3").check(after);
    s->gross = f.entry("Peso Bruto (kg):", r.peso_bruto, "n-9.3").check(after).control();

    // One entry per product and date. A failed query stops the save (its
    // message shown): it is never taken for "no other entry".
    f.saveCheck([date](Form& form) {
        auto& e = pesomed.rec;
        if (e.data.day == 0) {
            rt::ui::message("Informe a data.", "Aviso", rt::ui::Icon::Exclamation);
            form.focus(date);
            return false;
        }
        // The entry's own id is left out of the count, so saving an edited entry under its old
        // date is not refused.
        std::string n = QUERYSQL("select count(*) from tov.pesomed where id_produto = " + id(e.id_produto) +
                                 " and data = '" + rt::dateToIso(e.data.day) + "' and id_pesomed <> " +
                                 id(e.id_pesomed));
        if (n.empty()) {
            form.focus(date);
            return false;
        }
        if (n == "0") return true;
        rt::ui::message("Produto já cadastrado com esta data!", "Aviso", rt::ui::Icon::Exclamation);
        form.focus(date);
        return false;
    });
    f.afterSaved([s](Form&) {
        // Remembered before the form, which stays open after an insert, primes the next entry.
        s->lastWritten = pesomed.rec.data;
        if (!s->productForm) updateProduct(pesomed.rec.id_produto);
    });
    f.onRefresh([s](Form& form) { states(form, *s); });
    f.onEvent([s](Form& form, const rt::ui::Event& e) {
        // Recomputed on regaining focus too, so the name and locks match the record after another
        // window was in front.
        if (e.open() || e.gainedFocus()) recompute(form, *s);
        return false;
    });
    f.run();
}
