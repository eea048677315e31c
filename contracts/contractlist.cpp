/*
 * Sets up the contract list and runs it, with the customer table open beside it for the lookup.
 * The customer tab's entry holds an id that serves three ends: it filters the list, it is checked
 * against the customers, and it fills in a new contract started there. Cancelling a billing is
 * left to the billing module, after which the list is read again.
 */
#include "contracts/contractlist.h"

#include <cstdlib>

#include "contracts/billing.h"
#include "contracts/lumocont.h"
#include "data/tables/lumo.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"

using namespace registers;
using rt::ui::Align;

namespace {

// Counted from 0 in the order of the tab() calls below; a tab added before "Cliente" changes it.
constexpr std::size_t CustomerTab = 2;
// Posted when the customer lookup was cancelled: the focus goes back to the entry.
constexpr int BackToCustomer = 0x4C43;

// Text that does not start with a number gives 0, so the filter is still valid SQL.
rt::Long customerOf(const std::string& value) { return static_cast<rt::Long>(std::strtol(value.c_str(), nullptr, 10)); }

// Leaves the customer found in corrent's buffer, replacing what it held.
bool customerExists(rt::Long id) {
    if (id == 0) return false;
    corrent.clear();
    corrent.rec.id = id;
    return corrent.get(corrent.decl().primaryKey()->name) == 0;
}

}  // namespace

void BROWSELUMOCONT() {
    // Declared before the list, so it is destroyed after it and the tables outlast the list.
    struct Opened {
        Opened() {
            corrent.open();
            ctr.open();
        }
        ~Opened() {
            corrent.close();
            ctr.close();
        }
    } opened;
    List l(lumocont, "BrowseLumoCont", "Contrato Publicidade", 620);
    l.ini("lumo2.INI").rights("Contratos", "Cancelar|Novo|Editar|Excluir");
    l.ordinaryKeys();
    // The left join keeps contracts whose customer no longer exists.
    l.source(
        "SELECT c.*, r.razao AS cliente FROM lumo.contrato c"
        " LEFT JOIN tov.corrent r ON r.id_corrent = c.id_cliente");
    l.column("Número", lumocont.rec.numero, "n06", Align::Right)
        .column("Data", lumocont.rec.data, "d06b", Align::Center)
        .column("Faturamento", lumocont.rec.data_faturamento, "d06b", Align::Center)
        .joined("Cliente", "cliente", "s65", Align::Left, 40);
    l.tab("Número", "KEYNUMERO").entryLocator("Número:", "n06");
    l.tab("Data", "KEYDATA").entryLocator("Data:", "d06b");
    l.tab("Cliente", "KEYID_CLIENTE")
        .filterEntry(
            "Cliente:", "n06",
            [](const std::string& value) { return "id_cliente=" + std::to_string(customerOf(value)); },
            [&l] {
                auto entry = l.tabEntry(CustomerTab);
                rt::Long id = customerOf(std::string(rt::clip(entry.text())));
                if (customerExists(id)) return;
                if (pickWith("BROWSECLIENTES"))
                    l.entryText(CustomerTab, std::to_string(corrent.rec.id));
                else
                    l.window().post(BackToCustomer);
            });
    l.entryText(CustomerTab, "0");
    l.action("&Cancelar", "Cancelar", [](List& list) {
        // Reads the row into the buffer first, since the id passed on comes from there.
        if (!list.hasRow() || list.readCurrent(false) != 0) return;
        lumo2::billing::cancel(lumocont.rec.id);
        // Done whatever cancel() returned, since another station may have changed the contract.
        list.refresh();
    });
    l.onEvent([](List& list, const rt::ui::Event& e) {
        if (!e.posted(BackToCustomer)) return false;
        list.window().select(list.tabEntry(CustomerTab));
        return true;
    });
    // A contract started on the customer tab is that customer's.
    l.form([&l] {
        if (GlobalRequest == InsertRecord && l.currentTab() == static_cast<int>(CustomerTab))
            lumocont.rec.id_cliente = customerOf(std::string(rt::clip(l.tabEntry(CustomerTab).text())));
        Updatelumocont();
    });
    l.run();
}
