/*
 * Prepares the accounting tables for tests of the account and history registers and gives them
 * helpers to open the account form and count rows. The tables are created once for a suite, then
 * emptied and filled with the same rows before each test, so a test may change them freely. SetUp
 * relies on the base fixture for the connection and ends with the login; TearDown closes the
 * shared table objects before the base cleans up.
 */
#pragma once
// Fixture of the chart-of-accounts and history tests: company 1 (mask
// #.#.##.###, year 2024, digital books on, plan kind 1) with a branch (3),
// company 2 whose accounts share a superior code with company 1's; the
// current company (5) is not the accounting one.
#include "data/tables/calbet.h"
#include "registers/accounting/ctbconta.h"
#include "registers/common/frame.h"
#include "tests/registers/support.h"

namespace ctbtest {

// It has the same short name as its base, so calls to the base are written with regtest::. The
// base's SetUp and TearDown run only because the overrides call them.
class Fixture : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "calbet.empresa"},
                      {"tov0001.sql", "calbet.ctbconta"},
                      {"tov0001.sql", "calbet.ctbcontaxpcr"},
                      {"tov0001.sql", "calbet.ctbhisto"},
                      {"tov0001.sql", "calbet.grupocontas"},
                      {"tov0001.sql", "calbet.ctblanct"},
                      {"dulvan01.sql", "dulvan.planorefsped"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip or a failed connection in the base returns only from the base's own SetUp, so it
        // has to be checked here before db_ is used.
        if (IsSkipped() || !db_) return;
        // Company 5 has no row in the data below. Code that takes the current company where the
        // accounting one is meant therefore finds nothing instead of passing by luck.
        glo::id_empresa = 5;
        glo::id_empctb = 1;
        registers::forgetLastSaved();
        // Settings left in the current directory by an earlier test would change this one; a
        // missing file is not an error for remove.
        std::filesystem::remove("ctb02.ini");
        // The ids are written out, which does not advance the sequence, so setval puts it at 20
        // and the next new account gets 21. Accounts 4 to 6 of company 1 and account 11 of company
        // 2 all name superior 3, so a search by superior must filter by company too. Reference
        // code 1.01.01 occurs three times, differing in plan and period, and fact 7 is described
        // differently in the two companies. Account 3 is the one with a ledger entry.
        db_->exec(
            "TRUNCATE calbet.empresa, calbet.ctbconta, calbet.ctbcontaxpcr, calbet.ctbhisto, calbet.grupocontas,"
            " calbet.ctblanct, dulvan.planorefsped, dulvan.log RESTART IDENTITY;"
            "INSERT INTO calbet.empresa (id_empresa, nome, inscricao, ctb_mascara, ctb_exercicio,"
            " gera_sped_contabil, plano_contas_ref) VALUES"
            " (1, 'Editora Um', '11.222.333/0001-81', '#.#.##.###', 2024, 1, 1),"
            " (3, 'Editora Um Filial', '11.222.333/0002-62', '#.#.##.###', 2024, 1, 1),"
            " (2, 'Editora Dois', '44.555.666/0001-00', '#.#.##.###', 2024, 0, 1),"
            " (4, 'Sem Mascara', '77.888.999/0001-00', NULL, 2024, 0, 1);"
            "INSERT INTO calbet.ctbconta (id_ctbconta, id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa,"
            " cod_natureza, cod_conta_sup, data) VALUES"
            " (1, 1, 1, '1', 'ATIVO', 'S', 1, 1, 1, NULL, '2024-01-01'),"
            " (2, 1, 2, '1.1', 'ATIVO CIRCULANTE', 'S', 2, 1, NULL, 1, '2024-01-01'),"
            " (3, 1, 3, '1.1.01', 'CAIXA E BANCOS', 'S', 3, 1, NULL, 2, '2024-01-01'),"
            " (4, 1, 4, '1.1.01.001', 'Caixa Geral', 'A', 4, 1, NULL, 3, '2024-01-01'),"
            " (5, 1, 5, '1.1.01.002', 'Banco Itaú', 'A', 4, 1, NULL, 3, '2024-01-01'),"
            " (6, 1, 6, '1.1.01.003', 'Banco Antigo', 'A', 4, 0, NULL, 3, '2024-01-01'),"
            " (7, 1, 8, '4', 'RECEITAS', 'S', 1, 1, 4, NULL, '2024-01-01'),"
            " (8, 1, 9, '4.1.01.001', 'Receita de Serviços', 'A', 4, 1, NULL, 7, '2024-01-01'),"
            " (9, 1, 100001, '9.9.99.999', 'Conta Especial', 'A', 4, 1, NULL, NULL, '2024-01-01'),"
            " (10, 2, 3, '1.1.01', 'CAIXA DOIS', 'S', 3, 1, NULL, NULL, '2024-01-01'),"
            " (11, 2, 20, '1.1.01.001', 'Caixa Empresa Dois', 'A', 4, 1, NULL, 3, '2024-01-01');"
            "SELECT setval('calbet.ctbconta_id_ctbconta_seq', 20);"
            "INSERT INTO dulvan.planorefsped (id_planorefsped, plano_contas_ref, versao, codigo, descricao, dt1, dt2)"
            " VALUES (1, 1, '2023', '1.01.01', 'Caixa (2023)', '2023-01-01', '2023-12-31'),"
            " (2, 1, '2024', '1.01.01', 'Caixa e Equivalentes', '2024-01-01', '2024-12-31'),"
            " (3, 2, '2024', '1.01.01', 'Caixa Presumido', '2024-01-02', '2024-12-31');"
            "INSERT INTO calbet.grupocontas (id_empresa, grupo, codigo, indicador, descricao) VALUES"
            " (1, 'DRE', '3.01', 'D', 'Receita Bruta'), (1, 'DRE', '3.99', 'T', 'Total da Receita'),"
            " (1, 'DRE', '3.98', '=', 'Resultado'), (2, 'DRE', '3.02', 'D', 'Outra Empresa');"
            "INSERT INTO calbet.ctbhisto (id_empresa, codigo, histo, apelido, cod_fato, descr_fato, ativo) VALUES"
            " (1, 1, 'Pagamento de fornecedor', 'PG', 7, 'Pagamentos', 1),"
            " (1, 2, 'Pagamento de imposto', 'PI', 7, 'Pagamentos', 1),"
            " (1, 3, 'Transferencia', 'TR', NULL, NULL, 0),"
            " (2, 1, 'Outra empresa', 'OE', 7, 'Pagamentos antigos', 1);"
            "INSERT INTO calbet.ctblanct (id_empresa, id_ctbconta) VALUES (1, 3);");
        loginWith("Contas", 1 | 2 | 4 | 8 | 16);
    }
    void TearDown() override {
        // These table objects outlive the test, so a form or record left open by a failed one
        // would reach the next.
        ctbconta.forceClose();
        ctbhisto.forceClose();
        regtest::Fixture::TearDown();
    }
    // The account form on a thread of its own, as its list calls it.
    static void startAccount(rt::ui::headless::Driver& d, rt::Long id, rt::Long action, rt::Long* response) {
        // The table is passed as a function, so it is looked up when the form's code asks for it.
        // The response is written through the pointer, so the caller's variable must live until
        // the form has ended.
        regtest::startForm(
            d, []() -> rt::db::Table& { return ctbconta; },
            [id] {
                // Puts the wanted key in the record before the form opens. Id 0 returns false,
                // meaning that there is no account to look up, as for a new one.
                ctbconta.rec.id_ctbconta = id;
                return id != 0;
            },
            action, UpdateCtbConta, response);
    }
    // The argument follows FROM directly, so it starts with the table: "calbet.ctbconta WHERE
    // id_empresa = 1" gives 9 on the initial data. atol turns an empty or non-numeric answer into
    // 0, which looks the same as no rows.
    static long count(const std::string& where) { return std::atol(one("SELECT count(*) FROM " + where).c_str()); }
};

}  // namespace ctbtest
