/*
 * Puts a small, known set of cost centres and accounts in the database before a test runs.
 * makeDatabase runs once per suite; SetUp then empties the tables and inserts the same rows, so a
 * test may change them freely. The current company ids, the rights and the table objects are
 * shared with the windows under test, so SetUp assigns them again and TearDown closes the tables.
 */
#pragma once
// Fixture of the cost-centre tests: company 1's centres (a synthetic level 1
// and 2, analytic children, an inactive one) and company 2's, the accounting
// company 7 with its chart and mask, and the links table.
#include <filesystem>
#include <fstream>
#include <string>

#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "registers/accounting/ccusto.h"
#include "registers/accounting/ccustoxctb.h"
#include "registers/common/frame.h"
#include "tests/registers/support.h"

namespace cctest {

using rt::ui::headless::Driver;

class Fixture : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.ccusto"},
                      {"dulvan01.sql", "dulvan.ccustoxctb"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"tov0001.sql", "calbet.empresa"},
                      {"tov0001.sql", "calbet.ctbconta"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip in the base SetUp returns only from that function, so this body must stop itself
        // before it uses db_.
        if (IsSkipped() || !db_) return;
        // Both ids must match the rows below: centres belong to company 1, the chart to company 7.
        glo::id_empresa = 1;
        glo::id_empctb = 7;
        registers::forgetLastSaved();
        // Parents are given by codigo: centre 3 points to 2, which points to 1. Account 4 also
        // exists under company 8, so a query without the company filter would return OUTRA too.
        db_->exec(
            "TRUNCATE dulvan.ccusto, dulvan.ccustoxctb, dulvan.empresa, calbet.empresa, calbet.ctbconta, dulvan.log"
            " RESTART IDENTITY;"
            "INSERT INTO dulvan.ccusto (id_empresa, codigo, mascara, descricao, tipo, classificacao, nivel,"
            " cod_nivel_ant, tipo_custo, ativo) VALUES"
            " (1, 1, '01', 'ADMINISTRACAO', 'S', 'AD', 1, NULL, 'F', 1),"
            " (1, 2, '01.001', 'FINANCEIRO', 'S', 'AD', 2, 1, 'F', 1),"
            " (1, 3, '01.001.001', 'TESOURARIA', 'A', 'AD', 3, 2, 'F', 1),"
            " (1, 4, '01.002', 'COMPRAS', 'A', 'AU', 2, 1, 'V', 1),"
            " (1, 5, '02', 'PRODUCAO', 'S', 'PR', 1, NULL, 'V', 0),"
            " (2, 1, '01', 'OUTRA EMPRESA', 'S', 'AD', 1, NULL, 'F', 1);"
            "INSERT INTO dulvan.empresa (id_empresa, nome) VALUES (7, 'Contabil Sete');"
            "INSERT INTO calbet.empresa (id_empresa, nome, ctb_mascara, ctb_exercicio) VALUES"
            " (7, 'Contabil Sete', '#.#.##.###', 2024);"
            "INSERT INTO calbet.ctbconta (id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa) VALUES"
            " (7, 1, '1', 'ATIVO', 'S', 1, 1), (7, 4, '1.1.01.001', 'CAIXA GERAL', 'A', 4, 1),"
            " (7, 5, '1.1.01.002', 'BANCOS', 'A', 4, 1), (8, 4, '1.1.01.001', 'OUTRA', 'A', 4, 1);");
        loginWith("CCUSTO", 1 | 2 | 4 | 8 | 16);
    }
    void TearDown() override {
        ccusto.forceClose();
        ccustoxctb.forceClose();
        regtest::Fixture::TearDown();
    }
    // The pointers are kept by the started procedure, so their targets must outlive it.
    static void startList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr,
                          std::string* chosen = nullptr) {
        regtest::startWith(
            d, BROWSECCUSTO, request, [] { ccusto.clear(); },
            [chosen] {
                if (chosen) *chosen = std::string(ccusto.rec.mascara.clipped());
            },
            response);
    }
    // A text file in the test's folder.
    static std::string file(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(name, std::ios::binary) << bytes;
        return std::filesystem::absolute(name).string();
    }
    // x must be text, so numbers need a cast. Rows a, NULL and b give "a,b".
    static std::string rows(const std::string& select) { return one("SELECT string_agg(x, ',') FROM (" + select + ") q(x)"); }
};

}  // namespace cctest
