/*
 * Shows the customer list over the corrent table, with searching shared between the list's own
 * tabs and a PartySearch that works on the words table tov.corrent_palavras. The search settings
 * are read before the list is built and written back once it has run. Rows come from a query
 * joined to the municipality, and UpdateCLIENTES is the form behind the buttons.
 */
#include "registers/customers/clientes_lista.h"

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/partysearch.h"
#include "registers/common/search.h"
#include "registers/customers/clientes.h"

using registers::List;
using rt::ui::Align;
namespace search = registers::search;

void BROWSECLIENTES() {
    registers::PartySearch find(
        {.iniFile = "vrktov.ini", .iniSection = "Clientes", .table = "tov.corrent", .words = "tov.corrent_palavras"});
    find.readSettings();
    // Version 8 servers search in their default configuration on this connection.
    if (glo::versao_postgresql == 8) QUERYSQL("SELECT set_curcfg('default');");

    List l(corrent, "BrowseClientes", "Correntistas", 760, 400);
    l.rights("Correntistas", "Novo|Editar|Excluir|Consultar").viewButton().form(UpdateCLIENTES);
    // The LEFT JOIN keeps customers without a municipality in the list; the two aliases are the
    // names the joined columns below ask for.
    l.source("SELECT c.*, m.nome AS municipio_nome, m.estado AS municipio_uf FROM tov.corrent c"
             " LEFT JOIN dulvan.municipio m ON m.id_municipio = c.id_municipio");
    List* lp = &l;
    l.column("Id", corrent.rec.id, "n06", Align::Center)
        .column("Nome / Razão Social",
                [lp](const registers::RowView& r) {
                    // The test goes by tab position: counted from zero, 3 is Fantasia, the tab
                    // ordered by nome. Adding or moving a tab before it means changing this
                    // number.
                    return lp->currentTab() == 3 ? r.text(corrent.rec.nome) : r.text(corrent.rec.razao);
                },
                "s40")
        .column("CNPJ/CPF/Inscr.", corrent.rec.cgcpf, "s18")
        .joined("Municipio", "municipio_nome", "s25")
        .joined("UF", "municipio_uf", "s2", Align::Center);
    find.filters(l);
    l.tabOrder("Nome / Razão Social", search::foldedOrder("razao"), corrent.rec.razao);
    find.nameTab(l);
    l.tab("Id", "KEYID").entryLocator("Id:", "n06");
    l.tab("CNPJ / CPF", "KEYCGC");
    find.documentTab(l);
    l.tabOrder("Fantasia", search::foldedOrder("nome"), corrent.rec.nome);
    find.tradeNameTab(l);
    // This tab is ordered by company name, not by municipality.
    l.tabOrder("Município", search::foldedOrder("razao"), corrent.rec.razao);
    find.cityTab(l);
    // Buttons of the management software's own; here they change nothing.
    l.action("&Grava CALBET", "", [](List&) {});
    l.action("At Dulvan", "", [](List&) {}, true);
    l.rows(8).run();
    find.writeSettings();
}
