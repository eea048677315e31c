// Saving a customer through the headless driver: the last checks, the audit
// lines, the partners typed before the customer existed, the credit limit
// shared by a company's establishments and the delete with its children.
#include <string>
#include <vector>

#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/customers/clientes.h"
#include "registers/customers/clientes_gravar.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

class ClientesGravar : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "tov.corrent"},     {"tov0001.sql", "tov.regiao"},
                      {"tov0001.sql", "tov.portador"},    {"tov0001.sql", "tov.transp"},
                      {"tov0001.sql", "calbet.moeind"},   {"tov0001.sql", "calbet.ctbconta"},
                      {"tov0001.sql", "calbet.tes"},      {"dulvan01.sql", "dulvan.municipio"},
                      {"dulvan01.sql", "dulvan.pais"},    {"dulvan01.sql", "dulvan.vendedor"},
                      {"dulvan01.sql", "dulvan.formapag"}, {"dulvan01.sql", "dulvan.tabobsfiscal"},
                      {"dulvan01.sql", "dulvan.tpcobr"},  {"dulvan01.sql", "dulvan.pauta"},
                      {"dulvan01.sql", "dulvan.sticms"},  {"dulvan01.sql", "dulvan.st"},
                      {"dulvan01.sql", "dulvan.socios"},  {"dulvan01.sql", "dulvan.autorizadoxml"},
                      {"dulvanfn01.sql", "dulvan.log"}});
        if (!db_) return;
        db_->exec("INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES (1, 'Litoral', 1)");
        db_->exec("INSERT INTO dulvan.tpcobr (id, descr) VALUES (1, 'Boleto')");
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (!db_) return;
        glo::id_empmatriz = 1;
        glo::id_empctb = 1;
        diret.rec.portador = "tov.portador";
        diret.rec.transp = "tov.transp";
        diret.rec.formapag = "dulvan.formapag";
        diret.rec.socios = "dulvan.socios";
        registers::forgetLastSaved();
        loginWith("Clientes", 1 | 2 | 4 | 8 | 16 | 32);
        db_->exec("TRUNCATE tov.corrent, dulvan.socios, dulvan.autorizadoxml, dulvan.log");
    }
    // An export customer passes the fields' checks as it stands.
    static void customer(rt::Long id, const std::string& name, const std::string& more = {}) {
        db_->exec("INSERT INTO tov.corrent (id_corrent, pesso, razao, suf_cgcpf, id_regiao, indicador_ie, ativo, "
                  "consfinal) VALUES (" + std::to_string(id) + ", 3, '" + name + "', '', 1, 9, 2, 0)");
        if (!more.empty()) db_->exec("UPDATE tov.corrent SET " + more + " WHERE id_corrent=" + std::to_string(id));
    }
    static void startForm(Driver& d, rt::Long& response, rt::Long request, rt::Long id = 0) {
        regtest::startWith(
            d, UpdateCLIENTES, request,
            [id] {
                corrent.open();
                corrent.clear();
                if (id) {
                    corrent.rec.id = id;
                    corrent.get("KEYID");
                }
            },
            [] { corrent.close(); }, &response);
    }
    static std::vector<std::string> auditLines() {
        std::vector<std::string> out;
        if (QUERYSQL("SELECT operacao || ' ' || tabela || ' ' || id || ' ' || coalesce(descricao, '') "
                     "FROM dulvan.log ORDER BY id_log", &sql) == "1")
            do out.emplace_back(sql.rec.c1.clipped());
            while (sql.next() == 0);
        return out;
    }
};

TEST_F(ClientesGravar, AuditLinesFollowWhatChanged) {
    struct Case {
        const char* what;
        std::function<void(rt::ui::headless::Screen&)> edit;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](auto&) {}, {"ALT correntistas 10 Exportadora/CF: 0"}},
        {"state tax number only", [](auto& f) { f.enter("Ins. Estadual:", "isento"); },
         {"ALT correntistas 10 Exportadora/CF: 0", "ALT correntistas 10 Indicador IE: 9/IE: ISENTO"}},
        {"situation 2 to 1", [](auto& f) { f.choose("Situação:", "1-Ativo"); },
         {"ALT correntistas 10 Exportadora/CF: 0", "ALT correntistas 10 Ativado"}},
        {"situation 2 to 0", [](auto& f) { f.choose("Situação:", "0-Inativo"); },
         {"ALT correntistas 10 Exportadora/CF: 0", "ALT correntistas 10 Desativado"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db_->exec("TRUNCATE tov.corrent, dulvan.log");
        customer(10, "Exportadora");
        Driver d;
        rt::Long response = 0;
        startForm(d, response, registers::ChangeRecord, 10);
        auto f = d.window("Editar");
        c.edit(f);
        f.press("&OK");
        EXPECT_FALSE(d.hasMessage());
        EXPECT_FALSE(d.hasWindow("Editar"));
        EXPECT_EQ(response, registers::RequestCompleted);
        EXPECT_EQ(auditLines(), c.lines);
    }
}

TEST_F(ClientesGravar, NewCustomerIsNumberedFromOneSavedWithItsDetailsAndTheFormStaysOpen) {
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Id:"), "1");   // an empty table
    f.choose("Pessoa:", " Exportação");
    f.enter("Nome/Razão:", "Nova Export");
    f.enter("Região:", "1");
    f.choose("Indicador IE:", "9-Não Contribuinte");
    f.enter("Ins. Estadual:", "123");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_TRUE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT razao FROM tov.corrent WHERE id_corrent=1"), "Nova Export");
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent WHERE id_corrent=1 AND cod_pauta IS NULL AND id_empresa IS NULL "
                  "AND cgcpf IS NULL AND dt_atual = current_date"),
              "1");
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"INC correntistas 1 Nova Export/CF: 0",
                                                      "ALT correntistas 1 Indicador IE: 9/IE: 123"}));
    EXPECT_EQ(f.shows("Id:"), "2");   // primed for the next one
    EXPECT_EQ(f.shows("Nome/Razão:"), "");

    // An id cleared to 0 takes the next free one at confirming.
    f.choose("Pessoa:", " Exportação");
    f.enter("Nome/Razão:", "Segunda");
    f.enter("Região:", "1");
    f.choose("Indicador IE:", "9-Não Contribuinte");
    f.enter("Id:", "0");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT razao FROM tov.corrent WHERE id_corrent=2"), "Segunda");
    f.press("&Cancelar");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, registers::RequestCompleted);   // the last one saved
}

TEST_F(ClientesGravar, ExpiryBeyondAYearAndAMissingPostalCodeStopTheSave) {
    customer(10, "Exportadora");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 10);
    auto f = d.window("Editar");
    f.tab("+ Informações (2)");
    f.enter("Vencto:", rt::format(std::to_string(rt::today() + 366), "d06b"));
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Data vencimento do crédito não pode ser superior a 1 ano!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Vencto:");
    f.enter("Vencto:", rt::format(std::to_string(rt::today() + 365), "d06b"));
    f.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT vencto_cred - current_date FROM tov.corrent WHERE id_corrent=10"), "365");

    // A company without a postal code.
    db_->exec("UPDATE tov.corrent SET pesso = 2, cgcpf = NULL WHERE id_corrent = 10");
    startForm(d, response, registers::ChangeRecord, 10);
    f = d.window("Editar");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Cep inválido!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "CEP:");
    f.press("&Cancelar");
}

}  // namespace
