/*
 * Prepares suppliers, municipalities, accounts and account holders whose values sit on the edges
 * that the supplier code has to tell apart. The suite works with a user folder of its own and
 * creates its tables once; every test then starts from reset settings and the same rows. The
 * municipality list is replaced by a small procedure that answers at once, steered by a static
 * switch, so a test needs no second window.
 */
#pragma once
// Suppliers on the test database: six suppliers (CNPJ, CPF, none; accented,
// apostrophe and backslash names; companies 1, 9001 and none), three
// municipalities (one without a state), a chart account, and account holders
// A (codigo 5, cod_erp_cli 7), B (codigo 9, cod_erp_cli 5), C (cod_erp_for 0),
// D and E both showing 8, and F of company 5 showing 4.
#include <filesystem>
#include <string>

#include "data/globals.h"
#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

namespace suppliertest {

class Fixture : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder.
        static std::string home =
            std::filesystem::temp_directory_path() / ("lumo-fornecedores-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        setenv("LUMO_USER_DIR", home.c_str(), 1);
        std::filesystem::create_directories("../dados");   // the options file
        makeDatabase({{"tov0001.sql", "tov.forne"},
                      {"tov0001.sql", "calbet.ctbconta"},
                      {"dulvan01.sql", "dulvan.municipio"},
                      {"dulvan01.sql", "dulvan.correntista"},
                      {"dulvan01.sql", "dulvan.corxpro"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        glo::id_empresa = 1;
        glo::id_empctb = 1;
        diret.rec.forne = "tov.forne";   // the folder table names the supplier table
        registers::forgetLastSaved();
        rt::ui::clearRecordedMessages();
        // The setting, the option and the switch are not among the tables truncated below, so they
        // are put back here; otherwise one test's choice would carry over to the next.
        perCompany(false);
        option(14010, 0);
        choose = true;
        db_->exec("TRUNCATE tov.forne, calbet.ctbconta, dulvan.municipio, dulvan.correntista, dulvan.log "
                  "RESTART IDENTITY");
        // The doubled apostrophe stores a single one. The C++ "\\" sends one backslash, which
        // PostgreSQL's default string literals keep as an ordinary character.
        db_->exec("INSERT INTO tov.forne (nome, fanta, pesso, cnpj_cpf, id_municipio, id_empresa) VALUES"
                  " ('Papelaria São José', 'Papel Bom', 1, '11.222.333/0001-81', 10, 1),"
                  " ('Caixa e Papel Ltda', 'Caixinha', 2, '111.444.777-35', 10, 1),"
                  " ('O''Neil Distribuidora', 'Oneil', 1, NULL, 20, 1),"
                  " ('Ação Bebidas', 'Ação', 1, '12.ABC.345/01DE-35', 20, 9001),"
                  " ('Alfa Papel', 'Alfa', 1, NULL, 20, NULL),"
                  " ('Barra\\Invertida', 'Barra\\', 1, NULL, 30, 1)");
        db_->exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) VALUES"
                  " (10, 'São José', 'SC'), (20, 'Palhoça', 'SC'), (30, 'Sem Estado', NULL)");
        db_->exec("INSERT INTO calbet.ctbconta (id_empresa, codigo, nome, ana_sin, ativa) VALUES"
                  " (1, 2110, 'Fornecedores', 'A', 1), (2, 2111, 'Outra Empresa', 'A', 1)");
        // The numbers overlap on purpose: B has cod_erp_cli 5, which is also A's codigo, so a
        // search for 5 reveals which column it reads. Holder 4 shows 8 through its codigo, as it
        // has no cod_erp_cli, and holder 5 shows 8 through cod_erp_cli.
        db_->exec("INSERT INTO dulvan.correntista (id_correntista, id_empresa, codigo, cod_erp_cli, cod_erp_for, cnpj_cpf)"
                  " VALUES (1, 1, 5, 7, NULL, NULL), (2, 1, 9, 5, NULL, NULL), (3, 1, 3, NULL, 0, NULL),"
                  " (4, 1, 8, NULL, NULL, NULL), (5, 1, 20, 8, NULL, NULL), (6, 5, 4, NULL, NULL, NULL)");
        loginWith("Forne", 1 | 2 | 4 | 8);
        // The municipality list: it chooses its first row, or cancels.
        rt::proc::registerProcedure("BROWSEMUNIC", [] {
            municipio.open();
            municipio.rec.id = 20;
            // With the switch off the record is not read at all and the answer is a cancel. With
            // it on, municipality 20 is read into the buffer of the calling thread, and a failed
            // read also answers as cancelled.
            GlobalResponse = choose && municipio.get("KEYID") == 0 ? registers::RequestCompleted
                                                                   : registers::RequestCancelled;
            municipio.close();
        });
    }
    void TearDown() override {
        forne.forceClose();
        municipio.forceClose();
        cfgsis.forceClose();
        regtest::Fixture::TearDown();
    }
    static void perCompany(bool on) {
        utils::GRAVAREGISTRO("dulvan", "Configuração", "Cadastro Correntista e Fornecedor por Empresa", on ? "1" : "0");
    }
    // The name is placed between quotes as it is, so an apostrophe in it must arrive already
    // doubled.
    static std::string idNamed(const std::string& name) {
        return one("SELECT id_forne FROM tov.forne WHERE nome=" + std::string("'") + name + "'");
    }
    // Read when the list is called, so a test that wants a cancelled choice sets it to false
    // before that point.
    static inline bool choose = true;
};

}  // namespace suppliertest
