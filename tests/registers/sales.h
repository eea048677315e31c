/*
 * Gives tests of representatives and commissions a known set of rows and short helpers to reach
 * them. The tables are made once per suite, then emptied and filled again before each test, so a
 * test may change any row. Helpers find a representative by code and company and not by a fixed
 * id. Ledger entries go in over the test's connection, while load fills the record buffer of the
 * thread that calls it.
 */
#pragma once
// Representatives and their commission ledger on the test database: head
// office 1 with codes 1-3 of kind 1 (3 inactive) and 1001 of kind 2, code 1
// in head office 2; price lists of companies 0, 1 and 2; an active and an
// inactive calculation-base group; one municipality.
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "tests/registers/support.h"

namespace salestest {

class Fixture : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.vendedor"},
                      {"dulvan01.sql", "dulvan.comissao"},
                      {"dulvan01.sql", "dulvan.pauta"},
                      {"dulvan01.sql", "dulvan.municipio"},
                      {"dulvan01.sql", "dulvan.bccomissao"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it is checked again
        // here before the database is used.
        if (IsSkipped()) return;
        if (!db_) return;
        glo::id_empmatriz = 1;
        glo::id_empresa = 1;
        registers::forgetLastSaved();
        // The database lives for the whole suite, so rows of the previous test are removed here;
        // restarting the identities makes generated ids begin at the same number each time.
        db_->exec("TRUNCATE dulvan.vendedor, dulvan.comissao, dulvan.pauta, dulvan.municipio, dulvan.bccomissao, "
                  "dulvan.log RESTART IDENTITY");
        db_->exec("INSERT INTO dulvan.vendedor (id_empresa, codigo, ativo, tipo, nome, id_municipio, com_ven, com_rec, "
                  "origem_com, forma_pag, senha, login, taxa_com) VALUES "
                  "(1, 1, 1, 1, 'BRUNO ALVES', 100, 5, 0, 1, 'F', 'ab12', 'bruno', 3.5), "
                  "(1, 2, 1, 1, 'ANA COSTA', 0, 0, 2.5, 1, 'R', NULL, NULL, 0), "
                  "(1, 3, 0, 1, 'CARLOS INATIVO', 0, 0, 0, 1, 'F', NULL, NULL, 0), "
                  "(1, 1001, 1, 2, 'DORA TIPO DOIS', 0, 0, 0, 2, 'F', NULL, NULL, 0), "
                  "(2, 1, 1, 1, 'OUTRA MATRIZ', 0, 0, 0, 1, 'F', NULL, NULL, 0)");
        db_->exec("INSERT INTO dulvan.pauta (id_empresa, codigo, descricao) VALUES (0, 10, 'TODAS'), "
                  "(1, 11, 'MATRIZ'), (2, 12, 'OUTRA')");
        // No column list is given, so the values follow the column order of the table's script.
        db_->exec("INSERT INTO dulvan.bccomissao VALUES ('GRUPO A', 1, 1), ('GRUPO B', 1, 0), ('GRUPO C', 2, 1)");
        // Representative 1 points at municipality 100; the other four carry 0, which matches no
        // row here.
        db_->exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) VALUES (100, 'CURITIBA', 'PR')");
    }
    void TearDown() override {
        // Closes what a test may have left open, before the base class does its own cleanup.
        vendedor.forceClose();
        comissao.forceClose();
        municipio.forceClose();
        regtest::Fixture::TearDown();
    }
    // Code 1 exists in companies 1 and 2, so the company is part of the search: idOf(1) finds
    // BRUNO ALVES, idOf(1, 2) finds OUTRA MATRIZ. The id comes back as text, ready to be joined
    // into a query.
    static std::string idOf(int code, int company = 1) {
        return one("SELECT id_vendedor FROM dulvan.vendedor WHERE codigo=" + std::to_string(code) +
                   " AND id_empresa=" + std::to_string(company));
    }
    // A ledger entry: company, representative code, date, type, value, description.
    static void entry(int company, int code, const std::string& date, const std::string& type,
                      const std::string& value, const std::string& descr = "LANCAMENTO",
                      const std::string& confirmed = "NULL") {
        // The value and the confirmation go in unquoted, so a confirmation other than NULL must
        // bring its own SQL quotes. The representative is looked up in company 1 whatever
        // `company` is.
        db_->exec("INSERT INTO dulvan.comissao (id_empresa, id_vendedor, data, descr, valor, tipo, data_confirmacao) "
                  "VALUES (" + std::to_string(company) + ", " + idOf(code) + ", '" + date + "', '" + descr + "', " +
                  value + ", '" + type + "', " + confirmed + ")");
    }
    // Reads the representative `code` of head office 1 into the thread's buffer.
    static void load(int code) {
        vendedor.open();
        vendedor.clear();
        vendedor.rec.codigo = code;
        vendedor.rec.id_empresa = 1;
        // A failed assertion leaves this helper only; the calling test goes on. On success the
        // table stays open with the record in the buffer.
        ASSERT_EQ(vendedor.get("KEYCODIGO"), 0);
    }
};

}  // namespace salestest
