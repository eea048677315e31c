#pragma once
// The product form's world on the test database, over the product stores'
// fixture (products.h): company 1 in state SC, an IPI taxpayer; tax rules
// 1 (SC, a per-state row with CST 60) and 2 (issued from PR); group 3,
// sub-group 4 (with an account, an analytic cost centre and a nature), a
// synthetic cost centre 8 and an inactive one 9; weights of product 42 on
// two dates (product 42 is complete: group, sub-group, tax rule, unit,
// NCM, business unit); replacement costs of 42 in company 1; supplier 7 linked to
// account holder 41, supplier 8 linked to none; a conversion unit of 42 equal
// to its own unit and another; option 11539 on. Stand-ins of the lists not
// registered yet: the product list (BROWSEPRODUTOS), cost centres, the
// cost-centre links and the financial chart.
#include <string>

#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/shared.h"
#include "runtime/proc/registry.h"
#include "tests/registers/products.h"

namespace productform {

class Fixture : public producttest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.produto"},   {"dulvan01.sql", "dulvan.unidade"},
                      {"dulvan01.sql", "dulvan.empresa"},   {"dulvan01.sql", "dulvan.itemdocto"},
                      {"dulvan01.sql", "dulvan.propitem"},  {"tov0001.sql", "tov.pedidos"},
                      {"tov0001.sql", "tov.peditens"},      {"tov0001.sql", "calbet.ctbconta"},
                      {"dulvanfn01.sql", "dulvan.log"},     {"dulvan01.sql", "dulvan.grupo"},
                      {"dulvan01.sql", "dulvan.marca"},     {"dulvan01.sql", "dulvan.estlocal"},
                      {"dulvan01.sql", "dulvan.uen"},       {"dulvan01.sql", "dulvan.ccusto"},
                      {"dulvan01.sql", "dulvan.st"},        {"dulvan01.sql", "dulvan.sticms"},
                      {"dulvan01.sql", "dulvan.cstpadrao"}, {"dulvan01.sql", "dulvan.tabcomp"},
                      {"dulvan01.sql", "dulvan.corxpro"},   {"dulvan01.sql", "dulvan.correntista"},
                      {"dulvan01.sql", "dulvan.fatconversao"}, {"tov0001.sql", "tov.pesomed"},
                      {"tov0001.sql", "tov.forne"}});
    }
    void SetUp() override {
        producttest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        registers::clearTabCompCache();
        glo::pasta_config = "..\\dados\\config.tps";
        diret.rec.forne = "tov.forne";
        diret.rec.contas = "..\\dados\\contas.tps";
        std::filesystem::remove("../dados/config.tps");
        settings(1, 1);
        option(11539, 1);
        loginWith("UpdProduto", 127);
        db_->exec("TRUNCATE dulvan.grupo, dulvan.marca, dulvan.estlocal, dulvan.uen, dulvan.ccusto, dulvan.st, "
                  "dulvan.sticms, dulvan.cstpadrao, dulvan.tabcomp, dulvan.corxpro, dulvan.correntista, "
                  "dulvan.fatconversao, tov.pesomed, tov.forne RESTART IDENTITY");
        db_->exec("UPDATE dulvan.empresa SET estado='SC', contribuinte_ipi=1 WHERE id_empresa=1");
        db_->exec("INSERT INTO dulvan.st (id_empresa, codigo, descricao, uf_emitente, aliq_ipi) VALUES "
                  "(1, 1, 'TRIBUTADA SC', 'SC', 10), (1, 2, 'DO PARANA', 'PR', 0)");
        db_->exec("INSERT INTO dulvan.sticms (id_st, uf, cst_icms, csosn, somar_icmsst_nf) VALUES (1, 'RS', '60', '', 0)");
        db_->exec("INSERT INTO dulvan.grupo (id_empresa, codigo, nome, tipo, id_ctbconta, cod_ccusto, id_natureza) "
                  "VALUES (1, 3, 'FERRAGENS', 1, NULL, NULL, NULL), (1, 4, 'PARAFUSOS', 2, 1, 5, 0)");
        db_->exec("INSERT INTO dulvan.ccusto (id_empresa, codigo, descricao, tipo, ativo) VALUES "
                  "(1, 5, 'PRODUCAO', 'A', 1), (1, 8, 'SINTETICO', 'S', 1), (1, 9, 'PARADO', 'A', 0)");
        db_->exec("INSERT INTO dulvan.uen (id_empresa, codigo, nome) VALUES (1, 1, 'LOJA')");
        db_->exec("INSERT INTO dulvan.estlocal (nome) VALUES ('DEPOSITO')");
        db_->exec("INSERT INTO dulvan.marca (id_empresa, codigo, nome) VALUES (1, 1, 'ACME')");
        db_->exec("INSERT INTO tov.pesomed (id_produto, data, larg_cm, alt_cm, prof_cm, tam_m3, peso_emb, peso_liq, "
                  "peso_bruto) VALUES (42, '2026-01-10', 10, 10, 10, 0.001, 0.1, 1.5, 1.6), "
                  "(42, '2026-03-01', 20, 10, 10, 0.002, 0.2, 1.8, 2)");
        db_->exec("INSERT INTO dulvan.cstpadrao (id_empresa, id_produto, data, custo_forn_prod, valor, historico) "
                  "VALUES (1, 42, '2026-02-01', 10, 12.5, 'COMPRA'), (2, 42, '2026-02-02', 99, 99, 'OUTRA')");
        db_->exec("INSERT INTO tov.forne (id_forne, nome, cnpj_cpf) VALUES (7, 'FORNECEDOR SETE', '1'), "
                  "(8, 'SEM CORRENTISTA', '2')");
        db_->exec("INSERT INTO dulvan.correntista (id_correntista, id_empresa, codigo, cod_erp_for) VALUES (41, 1, 1, 7)");
        std::string id42 = one("SELECT id_produto FROM dulvan.produto WHERE id_empresa=1 AND id_erp=42");
        db_->exec("UPDATE dulvan.produto SET unidade='UN', tipo='00', cod_st=1, cod_ncm=12345678, cod_uen=1, "
                  "cest=1234567 WHERE id_erp=42");
        // Product 42 is complete: a save passes every check.
        ASSERT_TRUE(readLocal(42));
        produto.rec.grupo = 3;
        produto.rec.subgr = 4;
        produto.rec.categ = 1;
        produto.rec.cod_ncm = 12345678;
        produto.rec.cod_st = 1;
        ASSERT_EQ(produto.put(), 0);
        produto.close();
        db_->exec("INSERT INTO dulvan.fatconversao (id_empresa, id_produto, unid_conv) VALUES (1, " + id42 +
                  ", 'UN'), (1, " + id42 + ", 'CX')");
        standIns();
    }
    void TearDown() override {
        for (auto* t : std::initializer_list<rt::db::Table*>{&sisprod, &corxpro, &cstpadrao, &pesomed, &forne, &tolvamip})
            t->forceClose();
        producttest::Fixture::TearDown();
    }
    // The company settings record: credit flags.
    static void settings(rt::Byte creditOnPurchase, rt::Byte creditIpi) {
        ASSERT_EQ(tolvamip.open(), 0);
        tolvamip.set();
        bool found = tolvamip.next() == 0;
        if (!found) tolvamip.clear();
        tolvamip.rec.id_empresa = 1;
        tolvamip.rec.credito_tributos_entrada = creditOnPurchase;
        tolvamip.rec.cred_ipi = creditIpi;
        tolvamip.rec.cd_preco = 2;
        ASSERT_EQ(found ? tolvamip.put() : tolvamip.add(), 0);
        tolvamip.close();
    }
    // The product list's stand-in chooses `chosenProduct` (0 cancels).
    static inline rt::Long chosenProduct = 0;
    static void standIns() {
        rt::proc::registerProcedure("BROWSEPRODUTOS", [] {
            if (chosenProduct == 0) {
                GlobalResponse = registers::RequestCancelled;
                return;
            }
            produto.open();
            produto.rec.id = chosenProduct;
            produto.get("KEYID");
            produto.close();
            GlobalResponse = registers::RequestCompleted;
        });
        rt::proc::registerProcedure("BROWSECCUSTO", [] { GlobalResponse = registers::RequestCancelled; });
        rt::proc::registerProcedure("BROWSECONTAS", [] { GlobalResponse = registers::RequestCancelled; });
        rt::proc::registerProcedure<void(std::string)>("BROWSECCUSTOXCTB", [](std::string) {});
    }
    // The product form on a thread of its own, as the product list calls it,
    // with product `id` in the buffer (0: none, for an insert).
    static void startProduct(rt::ui::headless::Driver& d, rt::Long request, rt::Long id, rt::Long* response = nullptr,
                             rt::Long* after = nullptr);
};

}  // namespace productform
