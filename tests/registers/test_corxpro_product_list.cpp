// The supplier-product link form choosing its product in the real product
// list (select mode), as users do when the code typed is not a local product.
#include <gtest/gtest.h>

#include "data/tables/tov.h"
#include "registers/products/produtos_lista.h"
#include "registers/suppliers/corxpro.h"
#include "runtime/proc/registry.h"
#include "tests/registers/product_list.h"

using namespace productlisttest;
using namespace registers;

namespace {

class CorxProList : public productlisttest::Fixture {
protected:
    static void SetUpTestSuite() {
        productlisttest::Fixture::SetUpTestSuite();
        if (!db_) return;
        // The base set-up builds the tables for the product list, so the two that only the link
        // form needs are added after it, and not at all without a database.
        db_->exec(regtest::blockOf("dulvan01.sql", "dulvan.correntista"));
        db_->exec(regtest::blockOf("tov0001.sql", "tov.forne"));
    }
    void SetUp() override {
        productlisttest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        diret.rec.forne = "tov.forne";
        db_->exec("TRUNCATE dulvan.correntista, tov.forne");
        db_->exec("INSERT INTO tov.forne (id_forne, nome, cnpj_cpf) VALUES (7, 'FORNECEDOR SETE', '11.222.333/0001-81')");
        db_->exec("INSERT INTO dulvan.correntista (id_correntista, id_empresa, codigo, cod_erp_for) VALUES (41, 1, 1, 7)");
        // Registered under the name by which the form calls its product list, so the form opens
        // the real window.
        rt::proc::registerProcedure("BROWSEPRODUTOS", BrowseProdutos);
    }
    void TearDown() override {
        corxpro.forceClose();
        forne.forceClose();
        productlisttest::Fixture::TearDown();
    }
};

TEST_F(CorxProList, AProductChosenInTheListIsLinkedUnderItsDatabaseId) {
    Driver d;
    rt::Long response = 0;
    regtest::startWith(
        d, UpdateCorxPro, InsertRecord,
        [] {
            forne.open();
            forne.rec.id = 7;
            forne.get("KEYID");
            corxpro.open();
            corxpro.clear();
            corxpro.rec.id_erp_forne = 7;
        },
        [] {
            corxpro.close();
            forne.close();
        },
        &response);
    auto w = d.window("Novo");

    // Closing the list chooses nothing: the code stays to be typed again.
    w.enter("Produto:", "555");
    ASSERT_TRUE(d.hasWindow("Produtos"));
    d.window("Produtos").press("&Fechar");
    EXPECT_FALSE(d.hasWindow("Produtos"));
    EXPECT_EQ(w.focused(), "Produto:");

    // A row without local record is not a product the link can take.
    w.enter("Produto:", "555");
    auto l = d.window("Produtos");
    l.enter("Descrição:", "SO NO BANCO");
    l.press("&Selecionar");
    EXPECT_FALSE(d.hasWindow("Produtos"));
    // Although a row was selected, the form treats it like a cancelled list, because the product
    // has no local record to take a description and unit from.
    EXPECT_EQ(w.focused(), "Produto:");

    w.enter("Produto:", "555");
    auto l2 = d.window("Produtos");
    l2.enter("Descrição:", "QUARENTA");
    l2.press("&Selecionar");
    EXPECT_FALSE(d.hasWindow("Produtos"));
    EXPECT_EQ(w.shows("Produto:"), "000042");
    EXPECT_EQ(w.shows("Descrição  p/Fornecedor:"), "QUARENTA E DOIS DETALHADA");
    EXPECT_EQ(w.shows("Unidade da Entrada:"), "UN");
    w.enter("Código p/Fornecedor:", "F42");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(response, RequestCompleted);
    // The join shows that the link holds the database id: it finds the product by id_produto and
    // gets ERP code 42 back.
    EXPECT_EQ(one("SELECT p.id_erp || '/' || c.id_empresa || '/' || c.id_correntista || '/' || rtrim(c.cod_prod_forne)"
                  " FROM dulvan.corxpro c JOIN dulvan.produto p ON p.id_produto = c.id_produto"),
              "42/1/41/F42");
}

}  // namespace
