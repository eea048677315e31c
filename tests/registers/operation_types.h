#pragma once
// Fixture of the operation type tests: head office 1 with types 1 (an exit),
// 2 (an entry "Normal" with PIS and COFINS accounts) and 57 (an inactive
// return without CFOP); accounting rows of companies 1 and 2; two CFOP rows
// of type 1 sharing CFOP and product type and one inactive; pairs with and
// without an exclusive rule; CFOPs 5102, 6102 and 1102 with the local
// complement 510201; Simples codes; the accounting chart and histories of
// company 1; a remark; a stock location; a stand-in cost-centre list.
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/fiscal/tes.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

namespace testest {

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

// The cost-centre list is not built yet: a window choosing centre 7 or cancelling.
inline void costCentreStandIn() {
    // The answer is preset to cancelled, so closing the window in any way other than &Selecionar
    // counts as a cancel.
    GlobalRequest = 0;
    GlobalResponse = registers::RequestCancelled;
    rt::ui::Window w("BROWSECCUSTO", 240, 80);
    auto select = w.button("&Selecionar");
    auto cancel = w.button("&Cancelar");
    w.open();
    // The loop ends when next() returns no event, which is how a close ends the procedure.
    while (auto e = w.next()) {
        if (e.pressed(select)) {
            // Only the code is put in the shared record and no row is read. The table holds centre
            // 5 alone, so a 7 in the form shows that this choice was taken over.
            ccusto.rec.codigo = 7;
            GlobalResponse = registers::RequestCompleted;
            w.close();
        } else if (e.pressed(cancel)) {
            w.close();
        }
    }
}

class Fixture : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's files.
        static std::string home =
            std::filesystem::temp_directory_path() / ("lumo-tes-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        // SetUp builds the paths of cfop2 and contas from this value, so it is stored before the
        // first test.
        folder() = home;
        // SetUp also fills dulvan.cst, which is not named in this list and must exist by then.
        makeDatabase({{"tov0001.sql", "calbet.tes"},
                      {"tov0001.sql", "calbet.tesxctb"},
                      {"tov0001.sql", "calbet.ctbconta"},
                      {"tov0001.sql", "calbet.ctbhisto"},
                      {"dulvan01.sql", "dulvan.tesxcfop"},
                      {"dulvan01.sql", "dulvan.stxtes"},
                      {"dulvan01.sql", "dulvan.st"},
                      {"dulvan01.sql", "dulvan.cfop"},
                      {"dulvan01.sql", "dulvan.ccusto"},
                      {"dulvan01.sql", "dulvan.estlocal"},
                      {"dulvan01.sql", "dulvan.tabobsfiscal"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"dulvanfn01.sql", "dulvan.log"}});
        rt::proc::registerProcedure("BROWSECCUSTO", costCentreStandIn);
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // The connection is needed for all that follows, and a skip in the base SetUp does not
        // leave this function.
        if (IsSkipped() || !db_) return;
        glo::id_empresa = 1;
        glo::id_empmatriz = 1;
        glo::id_empctb = 1;
        // The path is set before cfop2 is opened below, so the record goes to the file in the
        // suite's folder.
        diret.rec.cfop2 = folder() + "/cfop2.tps";
        diret.rec.contas = folder() + "/contas.tps";
        // The folder lasts for the whole suite. Without this removal the file would still hold the
        // previous test's records when 510201 is added.
        std::filesystem::remove(folder() + "/cfop2.tps");
        // A failed ASSERT ends SetUp at once, and GoogleTest then does not run the test body on
        // half-prepared data.
        ASSERT_EQ(cfop2.open(), 0);
        cfop2.clear();
        // The complement is the CFOP followed by two digits: 510201 divided by 100 gives 5102.
        // Type 1 uses this value as its cfop_dentro.
        cfop2.rec.codig = 510201;
        ASSERT_EQ(cfop2.add(), 0);
        cfop2.close();
        // TRUNCATE keeps triggers, so a trigger named refuse left by a test has to be dropped; the
        // triggers go before the function, because PostgreSQL will not drop a function that a
        // trigger still uses. Type 57's description holds a quote and a percent sign, which are
        // special in SQL strings and LIKE patterns. Rule 10 excludes rule 20 for type 1, while
        // rule 11 has a NULL there. Of the three Simples codes, 102 ended on 2001-01-01 and the
        // other two have no end date.
        db_->exec(
            "DROP TRIGGER IF EXISTS refuse ON calbet.tesxctb; DROP TRIGGER IF EXISTS refuse ON calbet.tes; "
            "DROP FUNCTION IF EXISTS refuse(); "
            "TRUNCATE calbet.tes, calbet.tesxctb, calbet.ctbconta, calbet.ctbhisto, dulvan.tesxcfop, dulvan.stxtes,"
            " dulvan.cst, dulvan.st, dulvan.cfop, dulvan.ccusto, dulvan.estlocal, dulvan.tabobsfiscal,"
            " dulvan.empresa, dulvan.log RESTART IDENTITY; "
            "INSERT INTO dulvan.empresa (id_empresa, nome, id_matriz, estado) VALUES (1, 'Matriz', 1, 'SC'); "
            "INSERT INTO calbet.tes (id_tes, id_empresa, codigo, ativo, tipo, natureza, descr, cfop_dentro, cfop_fora,"
            " calc_icms, calc_ipi, gera_lancto_fiscal, gera_lancto_contabil, texto_padrao, prefixo_ctr, conta_deb_ctb,"
            " hist_deb_ctb, conta_cre_ctb, hist_cre_ctb) VALUES"
            " (1, 1, 1, 1, 'S', 'N', 'Venda de mercadoria', 510201, 610201, 1, 1, 'S', 'S', 'Texto um', 'ABC',"
            " '1101', '10', '2101', '20'),"
            " (2, 1, 2, 1, 'E', 'N', 'Entrada Normal', 110201, 0, 1, 1, 'S', 'S', '', '', '', '', '', ''),"
            " (57, 1, 57, 0, 'E', 'D', 'D''Água 50% devolução', 0, 0, 1, 1, 'S', 'S', '', '', '', '', '', ''); "
            "INSERT INTO calbet.tesxctb (id_empresa, id_tes, cfop, tipo_produto, conta_deb_ctb, hist_deb_ctb,"
            " conta_cre_ctb, hist_cre_ctb, cod_conta_icms_deb, cod_conta_pis_deb, cod_conta_cofins_deb) VALUES"
            " (1, 2, 0, '', '1101', '10', '2101', '20', 3101, 3201, 3202),"
            " (1, 1, 0, '', '1101', '10', '2101', '20', NULL, NULL, NULL),"
            " (2, 1, 0, '', '1101', '10', '2101', '20', NULL, NULL, NULL),"
            " (1, 1, 5102, 'R', NULL, NULL, '4101', '40', NULL, NULL, NULL); "
            "INSERT INTO dulvan.tesxcfop (id_empresa, cod_tes, cfop, origem_destino, contribuinte_icms, tipo_produto,"
            " cst_icms, ativo) VALUES (1, 1, 5102, 'D', 1, 'R', '00', 1), (1, 1, 5102, 'F', 1, 'R', '10', 1),"
            " (1, 1, 6102, 'F', 0, 'P', '101', 0); "
            "INSERT INTO dulvan.st (id_empresa, codigo, descricao, tp_operacao, ativa, uf_emitente) VALUES"
            " (1, 10, 'Regra de produto', 'S', 1, 'SC'), (1, 11, 'Regra ligada', 'S', 1, 'SC'),"
            " (1, 20, 'Regra exclusiva', 'S', 1, 'SC'), (1, 30, 'Outra regra', 'S', 1, 'SC'); "
            "INSERT INTO dulvan.stxtes (id_empresa, cod_st, cod_tes, cod_st_exclusivo) VALUES (1, 10, 1, 20),"
            " (1, 11, 1, NULL); "
            "INSERT INTO dulvan.cfop (id_cfop, descr) VALUES (5102, 'Venda'), (6102, 'Venda fora'), (1102, 'Compra'); "
            "INSERT INTO dulvan.cst (codigo, descricao, tributo, tp_operacao, dt1, dt2) VALUES"
            " ('101', 'Com permissão de crédito', 'SIMPLES', 'A', '2000-01-01', NULL),"
            " ('900', 'Outros', 'SIMPLES', 'A', '2000-01-01', NULL),"
            " ('102', 'Vencida', 'SIMPLES', 'A', '2000-01-01', '2001-01-01'); "
            "INSERT INTO calbet.ctbconta (id_empresa, codigo, mascara, nome, ana_sin, nivel, ativa) VALUES"
            " (1, 1101, '1.1', 'Clientes', 'A', 2, 1), (1, 2101, '2.1', 'Receita', 'A', 2, 1),"
            " (1, 3101, '3.1', 'ICMS', 'A', 2, 1), (1, 3201, '3.2', 'PIS', 'A', 2, 1),"
            " (1, 3202, '3.3', 'COFINS', 'A', 2, 1); "
            "INSERT INTO calbet.ctbhisto (id_empresa, codigo, histo) VALUES (1, 10, 'Venda'), (1, 20, 'Compra'); "
            "INSERT INTO dulvan.ccusto (id_empresa, codigo, descricao) VALUES (1, 5, 'Loja'); "
            "INSERT INTO dulvan.tabobsfiscal (id_empresa, tipo, codigo, descricao, descr_resumida) VALUES"
            " (1, 'I', 1, 'Desoneração', 'Desoneração')");
        registers::forgetLastSaved();
        // The rights are added up as bits: TES gets the lowest six, 63 in all, and ST on the next
        // line the lowest five, 31.
        loginWith("TES", 1 | 2 | 4 | 8 | 16 | 32);
        setRights("ST", 1 | 2 | 4 | 8 | 16);
    }

    // Returns a reference so that SetUpTestSuite can assign through it; the string is empty until
    // then.
    static std::string& folder() {
        static std::string f;
        return f;
    }
    // updTES on its own thread for type `id` (0: a new one).
    static void openForm(Driver& d, rt::Long id, rt::Long action, rt::Long* response = nullptr) {
        // The table is passed as a function, so tes is looked up where that function is called and
        // not on the test's thread.
        regtest::startForm(
            d, []() -> rt::db::Table& { return tes; },
            [id] {
                // The result tells whether there is a row to read: 57 gives true, while 0 gives
                // false and leaves the form with a new type.
                tes.rec.id_tes = id;
                return id != 0;
            },
            action, updTES, response);
    }
    // response and code are written by the started procedure, so the variables must live until it
    // has ended. Either may be null when the test does not need it.
    static void openList(Driver& d, rt::Long request = 0, rt::Long* response = nullptr, rt::Long* code = nullptr) {
        regtest::startWith(d, BRWTES, request, [] { tes.clear(); },
                           [code] {
                               if (code) *code = tes.rec.codigo;
                           },
                           response);
    }
    // The message shown, answered with `button`; "" when none.
    static std::string answer(Driver& d, int button = rt::ui::Ok) {
        if (!d.hasMessage()) return {};
        // Taken as a copy before the answer, since the procedure continues afterwards and may
        // already show another message.
        std::string t = d.message().text;
        d.answer(button);
        return t;
    }
};

}  // namespace testest
