// The contract list through the headless driver on the real database: its
// rights, the customer tab with its lookup, and the cancellation of a
// billing beside a receipt another station books.
#include "contracts/contractlist.h"
#include "data/tables/tov.h"
#include "platform/access/access.h"
#include "runtime/proc/registry.h"
#include "tests/contracts/support.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

rt::Long chosenCustomer = 0;

class ContractList : public ctrtest::Fixture {
protected:
    void SetUp() override {
        ctrtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        glo::id_empresa = 1;
        exec("TRUNCATE tov.ctr, tov.corrent, lumo.contratoxass RESTART IDENTITY");
        exec("INSERT INTO tov.corrent (id_corrent, razao) VALUES (1, 'Padaria Central'), (2, 'Oficina Sul')");
        // 1 unbilled; 2 billed with money received on its prepaid row; 3
        // (number 123) billed with a prepaid row and two instalments; 4 of
        // customer 0; 5 of a customer that does not exist.
        exec("INSERT INTO lumo.contrato (id, numero, data, id_cliente, valor_contrato, valor_rec_antecipado, "
             "data_faturamento) VALUES (1, 1, '2026-03-05', 1, 100, 0, NULL), "
             "(2, 2, '2026-03-04', 2, 100, 10, '2026-03-10'), (3, 123, '2026-03-03', 1, 100, 10, '2026-03-10'), "
             "(4, 4, '2026-03-02', 0, 100, 0, NULL), (5, 5, '2026-03-01', 999, 100, 0, NULL)");
        exec("SELECT setval('lumo.contrato_id_contrato_seq', 100)");
        exec("INSERT INTO tov.ctr (id_empresa, prefixo, numero, docto, porta, valor, recbt, saldo, status, "
             "id_lumocont) VALUES (1, '', '000002/A', '000002', 1, 10, 10, 0, 2, 2), "
             "(1, '', '000123/A', '000123', 1, 10, 0, 10, 2, 3), (1, '', '000123/B', '000123', 1, 45, 0, 45, 3, 3), "
             "(1, '', '000123/C', '000123', 1, 45, 0, 45, 3, 3)");
        chosenCustomer = 0;
        rt::proc::registerProcedure("BROWSECLIENTES", [] {
            GlobalResponse = registers::RequestCancelled;
            if (chosenCustomer == 0) return;
            corrent.clear();
            corrent.rec.id = chosenCustomer;
            if (corrent.get(corrent.decl().primaryKey()->name) == 0) GlobalResponse = registers::RequestCompleted;
        });
        loginWith("Contratos", 1 | 2 | 4 | 8 | 16);
    }
    static void setRights(rt::Long mask) {
        auto user = useraccess::findUser("joao");
        ASSERT_TRUE(useraccess::setRights(user->id, "Contratos", mask));
    }
    static Screen open(Driver& d) {
        d.start("BROWSELUMOCONT");
        if (d.hasMessage()) ADD_FAILURE() << d.message().caption << ": " << d.message().text;
        return d.window("Contrato Publicidade");
    }
    static std::string billed(int contract) {
        return one("SELECT coalesce(to_char(data_faturamento,'DD/MM/YYYY'),'-') FROM lumo.contrato WHERE id=" +
                   std::to_string(contract));
    }
    static std::string rowsOf(int contract) {
        return one("SELECT count(*) FROM tov.ctr WHERE id_lumocont=" + std::to_string(contract));
    }
};

TEST_F(ContractList, ColumnsTabsAndRights) {
    {
        Driver d;
        auto w = open(d);
        // By number; the customer by LEFT JOIN, blank when it does not exist.
        EXPECT_EQ(w.rows("list"), (std::vector<std::vector<std::string>>{
                                        {"000001", "05/03/2026", "", "Padaria Central"},
                                        {"000002", "04/03/2026", "10/03/2026", "Oficina Sul"},
                                        {"000004", "02/03/2026", "", ""},
                                        {"000005", "01/03/2026", "", ""},
                                        {"000123", "03/03/2026", "10/03/2026", "Padaria Central"}}));
        w.tab("Data");
        EXPECT_EQ(shown(w, 0), (std::vector<std::string>{"000005", "000004", "000123", "000002", "000001"}));

        // Ctrl+F8 declares the names in their bits.
        w.key(rt::ui::CtrlF8);
        auto names = useraccess::declaredNames("Contratos");
        ASSERT_EQ(names.size(), 32u);
        EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 6)),
                  (std::vector<std::string>{"Access", "Cancelar", "Novo", "Editar", "Excluir", ""}));

        // Each missing bit disables its button, read again when the list regains the focus.
        const struct {
            rt::Long bit;
            const char* button;
        } bits[] = {{2, "&Cancelar"}, {4, "&Novo"}, {8, "&Editar"}, {16, "E&xcluir"}};
        for (const auto& b : bits) {
            setRights(31 & ~b.bit);
            w.activate();
            for (const auto& other : bits) EXPECT_EQ(w.enabled(other.button), other.bit != b.bit) << b.button;
        }
        w.press("&Fechar");
        EXPECT_FALSE(w.open());
    }
    // Without "Access" the list does not open.
    setRights(0);
    Driver d2;
    d2.start("BROWSELUMOCONT");
    ASSERT_TRUE(d2.hasMessage());
    d2.answer(rt::ui::Ok);
    EXPECT_FALSE(d2.hasWindow("Contrato Publicidade"));
}

// Enter accepts the locator where it is, as in an ordinary window.
TEST_F(ContractList, EnterAcceptsTheLocatorWhereItIs) {
    Driver d;
    auto w = open(d);
    w.type("Número:", "4");
    w.key(rt::ui::Key::Enter);
    // Accepted where it is: no form opened, the list stays.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_TRUE(w.open());
    EXPECT_FALSE(d.hasWindow("Editar"));
    w.press("&Fechar");
}

TEST_F(ContractList, CancellingABilling) {
    Driver d;
    auto w = open(d);
    // Not billed.
    w.highlight("list", 0);
    w.press("&Cancelar");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Aviso");
    EXPECT_EQ(answer(d), "Contrato não foi faturado ainda!");
    // Money received on the prepaid row.
    w.highlight("list", 1);
    w.press("&Cancelar");
    EXPECT_EQ(answer(d), "Contrato já consta recebimendos! Impossivel cancelar!");
    EXPECT_EQ(billed(2), "10/03/2026");
    EXPECT_EQ(rowsOf(2), "1");

    // A receipt booked by another station while the question is shown: refused, nothing deleted.
    w.highlight("list", 4);
    w.press("&Cancelar");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Confirma cancelar faturamento do contrato selecionado?");
    EXPECT_EQ(d.message().caption, "Confirme");
    exec("UPDATE tov.ctr SET recbt=5, saldo=40 WHERE numero='000123/C'");
    d.answer(rt::ui::Yes);
    EXPECT_EQ(answer(d), "Contrato já consta recebimendos! Impossivel cancelar!");
    EXPECT_EQ(rowsOf(3), "3");
    EXPECT_EQ(billed(3), "10/03/2026");

    // Answered No: nothing changes. Yes: every row goes, the prepaid one too, and the date.
    exec("UPDATE tov.ctr SET recbt=0, saldo=45 WHERE numero='000123/C'");
    w.press("&Cancelar");
    EXPECT_EQ(answer(d, rt::ui::No), "Confirma cancelar faturamento do contrato selecionado?");
    EXPECT_EQ(rowsOf(3), "3");
    w.press("&Cancelar");
    EXPECT_EQ(answer(d, rt::ui::Yes), "Confirma cancelar faturamento do contrato selecionado?");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Aviso");
    EXPECT_EQ(answer(d), "Faturamento do contrato 000123 cancelado!");
    EXPECT_EQ(rowsOf(3), "0");
    EXPECT_EQ(billed(3), "-");
    EXPECT_EQ(w.rows("list")[4][2], "");

    // A contract deleted meanwhile: nothing.
    exec("DELETE FROM lumo.contrato WHERE id=2");
    w.highlight("list", 1);
    w.press("&Cancelar");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(rowsOf(2), "1");
    w.press("&Fechar");
}

TEST_F(ContractList, HeldReceivablesNeverHang) {
    auto station = ctrtest::Station::holdingRow(db_->connectionString(),
                                                "SELECT id_ctr FROM tov.ctr WHERE numero='000123/B'");
    Driver d;
    auto w = open(d);
    w.highlight("list", 4);
    w.press("&Cancelar");
    d.answer(rt::ui::Yes);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Erro");
    EXPECT_NE(d.message().text.find(") ao excluir conta a receber!"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    station->release();
    EXPECT_EQ(rowsOf(3), "3");
    EXPECT_EQ(billed(3), "10/03/2026");
    w.press("&Fechar");
}

TEST_F(ContractList, CustomerTab) {
    Driver d;
    auto w = open(d);
    w.tab("Cliente");
    // Customer 0 until one is chosen: the contracts stored with customer 0.
    EXPECT_EQ(shown(w, 0), (std::vector<std::string>{"000004"}));
    // An unknown customer opens the customer list; cancelled, the focus returns to the entry.
    w.enter("Cliente:", "77");
    EXPECT_EQ(w.focused(), "Cliente:");
    EXPECT_TRUE(w.rows("list").empty());
    // Chosen in the list: its contracts, by date.
    chosenCustomer = 1;
    w.enter("Cliente:", "0");
    EXPECT_EQ(w.shows("Cliente:"), "000001");
    EXPECT_EQ(shown(w, 0), (std::vector<std::string>{"000123", "000001"}));
    w.enter("Cliente:", "2");
    EXPECT_EQ(shown(w, 0), (std::vector<std::string>{"000002"}));
    // A new contract from this tab is the customer's.
    w.press("&Novo");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Cliente:"), "000002");
    f.press("Cancela");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
    EXPECT_FALSE(f.open());
    w.press("&Fechar");
}

}  // namespace
