#pragma once
// The product registers on the test database: head office 1 (with branch 2)
// and head office 5; a group (code 1), a sub-group (code 2, id 2) with four
// accounts, cost centre 10 and nature 5, and an inactive group (code 3);
// analytic (10), synthetic (20) and inactive (30) cost centres; accounts of
// the chart of company 1 (one synthetic) and one of company 2; three products
// of the sub-group in both stores, one of another sub-group and one of head
// office 5; the sub-group's cost-centre links and a product's old one;
// stand-ins of the accounting pickers.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/globals.h"
#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

namespace registertest {

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

class Fixture : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        static std::string home =
            std::filesystem::temp_directory_path() / ("lumo-produtos-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        setenv("LUMO_USER_DIR", home.c_str(), 1);
        folder() = home;
        std::filesystem::create_directories("../dados");   // the options file
        makeDatabase({{"dulvan01.sql", "dulvan.grupo"},
                      {"dulvan01.sql", "dulvan.marca"},
                      {"dulvan01.sql", "dulvan.estlocal"},
                      {"dulvan01.sql", "dulvan.uen"},
                      {"dulvan01.sql", "dulvan.ccusto"},
                      {"dulvan01.sql", "dulvan.ccustoxctb"},
                      {"dulvan01.sql", "dulvan.produto"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"tov0001.sql", "tov.tabdesp"},
                      {"tov0001.sql", "calbet.ctbconta"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        glo::id_empresa = 1;
        glo::id_empmatriz = 1;
        glo::id_empctb = 1;
        registers::forgetLastSaved();
        rt::ui::clearRecordedMessages();
        diret.rec.contas = folder() + "/contas.tps";
        diret.rec.produto = folder() + "/produto.tps";
        choose = true;
        picked.clear();
        db_->exec("DROP TRIGGER IF EXISTS falha ON dulvan.ccustoxctb; DROP TRIGGER IF EXISTS falha ON tov.tabdesp; "
                  "TRUNCATE dulvan.grupo, dulvan.marca, dulvan.estlocal, dulvan.uen, dulvan.ccusto, "
                  "dulvan.ccustoxctb, dulvan.produto, dulvan.empresa, tov.tabdesp, calbet.ctbconta, dulvan.log "
                  "RESTART IDENTITY");
        db_->exec("INSERT INTO dulvan.empresa (id_empresa, razao_social, id_matriz) VALUES "
                  "(1, 'Editora Matriz', 1), (2, 'Editora Filial', 1), (5, 'Outra Matriz', 5)");
        db_->exec("INSERT INTO calbet.ctbconta (id_ctbconta, id_empresa, codigo, nome, ana_sin) VALUES "
                  "(1, 1, 1101, 'Estoque', 'A'), (2, 1, 3101, 'Despesa', 'A'), (3, 1, 1102, 'Em terceiros', 'A'), "
                  "(4, 1, 1103, 'De terceiros', 'A'), (5, 1, 1000, 'Ativo', 'S'), (6, 2, 4101, 'Filial', 'A'), "
                  "(7, 1, 1104, 'Estoque novo', 'A'), (8, 1, 3102, 'Despesa nova', 'A')");
        db_->exec("INSERT INTO dulvan.ccusto (id_empresa, codigo, descricao, tipo, ativo) VALUES "
                  "(1, 10, 'Produção', 'A', 1), (1, 20, 'Geral', 'S', 1), (1, 30, 'Encerrado', 'A', 0)");
        db_->exec("INSERT INTO dulvan.grupo (id_grupo, id_empresa, codigo, nome, tipo, ativo, resultado, "
                  "gerar_cod_ean, id_ctbconta, id_ctbconta_desp, id_ctbconta_ept, id_ctbconta_dtp, cod_ccusto, "
                  "id_natureza, desc_max) VALUES "
                  "(1, 1, 1, 'Papelaria', 1, 1, 1, 0, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
                  "(2, 1, 2, 'Cadernos', 2, 1, 1, 0, 1, 2, 3, 4, 10, 5, 12.5), "
                  "(3, 1, 3, 'Antigos', 1, 0, 1, 0, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
                  "(4, 5, 9, 'Outra matriz', 1, 1, 1, 0, NULL, NULL, NULL, NULL, NULL, NULL, 0); "
                  "SELECT setval('dulvan.grupo_id_grupo_seq', 10)");
        db_->exec("INSERT INTO dulvan.produto (id_erp, id_empresa, cod_subgrupo, id_ctbconta, id_ctbconta_desp, "
                  "id_ctbconta_ept, id_ctbconta_dtp) VALUES "
                  "(101, 1, 2, NULL, NULL, 90, 91), (102, 1, 2, NULL, NULL, 90, 91), (103, 1, 2, NULL, NULL, 90, 91), "
                  "(104, 1, 9, NULL, NULL, NULL, NULL), (105, 5, 2, NULL, NULL, NULL, NULL)");
        db_->exec("INSERT INTO dulvan.ccustoxctb (id_empresa, origem, cod_ccusto, cod_ctbconta) VALUES "
                  "(1, 'subgr#2', 10, 1101), (1, 'subgr#2', 30, 3101), (1, 'prod#101', 99, 9999), "
                  "(1, 'prod#104', 10, 1101), (2, 'prod#102', 10, 1101)");
        localFiles();
        loginWith("Grupo SubGrupo", 1 | 2 | 4 | 8);
        setRights("Tab Despesas", 1 | 2 | 4 | 8);
        setRights("Localizacao", 1 | 2 | 4 | 8);
        standIns();
    }
    void TearDown() override {
        for (rt::db::Table* t : std::initializer_list<rt::db::Table*>{&grupo, &subgr, &marca, &estlocal, &uen, &tabdesp,
                                                                      &cfgsis})
            t->forceClose();
        regtest::Fixture::TearDown();
    }

    // The local product file (three records of the sub-group, one of
    // another) and the financial chart (natures 5 and 6).
    static void localFiles() {
        std::filesystem::remove(folder() + "/produto.tps");
        std::filesystem::remove(folder() + "/contas.tps");
        rt::db::TableOf<ProdutoRecord> p;
        ASSERT_EQ(p.open(), 0);
        for (auto [id, sub] : {std::pair{101, 2}, {102, 2}, {103, 2}, {104, 9}}) {
            p.clear();
            p.rec.id = id;
            p.rec.codigo = std::to_string(id);
            p.rec.subgr = sub;
            p.rec.id_prodmod = id;   // the model key is unique
            ASSERT_EQ(p.add(), 0);
        }
        p.close();
        rt::db::TableOf<ContasRecord> c;
        ASSERT_EQ(c.open(), 0);
        for (auto [id, name] : {std::pair<int, const char*>{5, "Mercadorias"}, {6, "Serviços"}}) {
            c.clear();
            c.rec.id = id;
            c.rec.numero = "1." + std::to_string(id);
            c.rec.descr = name;
            ASSERT_EQ(c.add(), 0);
        }
        c.close();
    }

    // Stand-ins of the accounting pickers, registered over the real lists for
    // these tests: each chooses the code or id the test set (or cancels), and
    // tells what it was asked.
    static void standIns() {
        rt::proc::registerProcedure<void(std::string)>("BrowseCtbConta", [](std::string company) {
            picked += "conta(" + company + ")";
            ctbconta.rec.codigo = accountToPick;
            GlobalResponse = choose ? registers::RequestCompleted : registers::RequestCancelled;
        });
        rt::proc::registerProcedure("BROWSECCUSTO", [] {
            picked += "ccusto";
            ccusto.rec.codigo = 10;
            GlobalResponse = choose ? registers::RequestCompleted : registers::RequestCancelled;
        });
        rt::proc::registerProcedure("BROWSECONTAS", [] {
            picked += "contas";
            contas.rec.id = 6;
            GlobalResponse = choose ? registers::RequestCompleted : registers::RequestCancelled;
        });
        rt::proc::registerProcedure<void(std::string)>("BROWSECCUSTOXCTB", [](std::string origin) {
            picked += "links(" + origin + ")";
        });
    }

    // The oldest message box's text, answered with `button` (its only one by default).
    static std::string answered(Driver& d, int button = 0) {
        if (!d.hasMessage()) return {};
        auto m = d.message();
        d.answer(button ? button : (m.buttons & rt::ui::Yes ? rt::ui::Yes : rt::ui::Ok));
        return m.text;
    }

    static std::string& folder() {
        static std::string f;
        return f;
    }
    static inline bool choose = true;
    static inline rt::Long accountToPick = 1104;
    static inline std::string picked;
};

}  // namespace registertest
