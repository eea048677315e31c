#include "registers/suppliers/fornecedores_lista.h"

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"
#include "registers/suppliers/forne.h"
#include "runtime/proc/registry.h"

using registers::List;
using rt::ui::Align;
namespace search = registers::search;

namespace {

constexpr int TradeNameTab = 3;

// The supplier's product links; the corxpro buffer comes back as it was, as
// the product's supplier-codes form holds a link in it while it picks here.
void products(List& l) {
    if (!l.hasRow() || l.readCurrent(false) != 0) return;
    const CorxproRecord held = corxpro.rec;
    rt::proc::call<void(rt::Long)>("ConsProdutosFornecedor", forne.rec.id);
    corxpro.rec = held;
    l.refresh();
}

}  // namespace

void BROWSEFORNECEDORES() {
    registers::PartySearch find({.iniFile = "vrktov.ini", .iniSection = "Fornecedores", .table = "tov.forne",
                                 .name = "nome", .tradeName = "fanta", .document = "cnpj_cpf", .district = "",
                                 .situation = "", .words = "tov.forne_palavras"});
    find.readSettings();
    // Version 8 servers search in their default configuration on this connection.
    if (glo::versao_postgresql == 8) QUERYSQL("SELECT set_curcfg('default');");

    List l(forne, "BrowseFornecedores", "Fornecedores", 760, 400);
    l.ini("vrk01.INI").rights("Forne").form(UpdateFORNE);
    l.source("SELECT f.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.forne f"
             " LEFT JOIN dulvan.municipio m ON m.id_municipio = f.id_municipio");
    List* lp = &l;
    l.column("Id", forne.rec.id, "n06", Align::Center)
        .column("Nome / Razão Social",
                [lp](const registers::RowView& r) {
                    return lp->currentTab() == TradeNameTab ? r.text(forne.rec.fanta) : r.text(forne.rec.nome);
                },
                "s60", Align::Left, 40)   // 60 characters, shown 40 wide so that the list fits
        .column("CNPJ / CPF", forne.rec.cgcpf, "s18")
        .joined("Município", "municipio_nome", "s25")
        .joined("UF", "municipio_uf", "s2", Align::Center);
    find.filters(l);
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.tabOrder("Nome / Razão Social", search::foldedOrder("nome"), forne.rec.nome);
    find.nameTab(l);
    l.tab("CNPJ / CPF", "KEYCGCPF");
    find.documentTab(l);
    l.tabOrder("Fantasia", search::foldedOrder("fanta"), forne.rec.fanta);
    find.tradeNameTab(l);
    l.tab("Município", "KEYID_MUNICIPIO");
    find.cityTab(l);
    // What it should write is not settled: shown, but it does nothing.
    l.action("&Grava CALBET", "", {});
    l.action("&Produtos", "", products);
    l.rows(8).run();
    find.writeSettings();
}
