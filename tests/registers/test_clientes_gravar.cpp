// Saving a customer through the headless driver: the last checks, the audit
// lines, the partners typed before the customer existed, the credit limit
// shared by a company's establishments and the delete with its children.
#include <string>
#include <vector>

#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/customers/autxml.h"
#include "registers/customers/clientes.h"
#include "registers/customers/clientes_gravar.h"
#include "runtime/core/datetime.h"
#include "runtime/core/picture.h"
#include "tests/registers/customers.h"

using rt::ui::headless::Driver;

namespace {

// Fixture for the customer form's save tests. The tables are built once for the suite, while the
// customers, partners, authorised persons, log and rights are put back before each test, so a test
// may count rows and expect numbering to start again at 1.
class ClientesGravar : public regtest::Fixture {
protected:
    // Region 1 and charge type 1 are inserted once and stay for the whole suite, because SetUp
    // leaves their tables alone. Each customer the tests save through the form refers to region 1.
    static void SetUpTestSuite() {
        makeDatabase(regtest::customerFormTables());
        // Without a connection there is nothing to fill, and the inserts below would go through a
        // null pointer.
        if (!db_) return;
        db_->exec("INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES (1, 'Litoral', 1)");
        db_->exec("INSERT INTO dulvan.tpcobr (id, descr) VALUES (1, 'Boleto')");
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip raised in the base SetUp only returns from that function. This has to ask again,
        // or the lines below would run in a test already given up.
        if (IsSkipped()) return;
        if (!db_) return;
        regtest::customerFormSettings();
        registers::forgetLastSaved();
        // Rights are a sum of bits. Here all six are on (63), so a refusal seen in a test comes
        // from the data and not from a missing right. Tests about rights call setRights again with
        // fewer bits.
        loginWith("Clientes", 1 | 2 | 4 | 8 | 16 | 32);
        setRights("AutorizadoXML", 1 | 2 | 4 | 8 | 16);
        // A plain TRUNCATE does not restart sequences, so generated ids go on rising from test to
        // test. The tests may sort by them but must not compare their values.
        db_->exec("TRUNCATE tov.corrent, dulvan.socios, dulvan.autorizadoxml, dulvan.log");
    }
    // An export customer passes the fields' checks as it stands.
    static void customer(rt::Long id, const std::string& name, const std::string& more = {}) {
        // The name is put between quotes as it is, so it must not contain a quote itself. The row
        // starts with situation 2, state tax indicator 9 and region 1, values that the audit tests
        // below take as their starting point.
        db_->exec("INSERT INTO tov.corrent (id_corrent, pesso, razao, suf_cgcpf, id_regiao, indicador_ie, ativo, "
                  "consfinal) VALUES (" + std::to_string(id) + ", 3, '" + name + "', '', 1, 9, 2, 0)");
        // The extra text is a ready SET list whose strings the caller quotes, such as cgcpf =
        // 'EXT-123'. It runs as a second statement, so it can override what the insert has just
        // written.
        if (!more.empty()) db_->exec("UPDATE tov.corrent SET " + more + " WHERE id_corrent=" + std::to_string(id));
    }
    // The response is taken by reference and read after the form closes, so it must outlive the
    // form. Inserting tests leave the id at 0, as there is no record to open yet.
    static void startForm(Driver& d, rt::Long& response, rt::Long request, rt::Long id = 0) {
        regtest::startCustomerForm(d, response, request, id);
    }
    // Gives one string for each log row in writing order, as operation, table, record id and
    // description. An empty log gives an empty list.
    static std::vector<std::string> auditLines() {
        std::vector<std::string> out;
        // In SQL a NULL joined to a text makes the whole text NULL, hence the coalesce on the
        // description. The answer "1" means a first row is already in sql, so the loop reads
        // before it advances, and next() returns 0 as long as another row came.
        if (QUERYSQL("SELECT operacao || ' ' || tabela || ' ' || id || ' ' || coalesce(descricao, '') "
                     "FROM dulvan.log ORDER BY id_log", &sql) == "1")
            do out.emplace_back(sql.rec.c1.clipped());
            while (sql.next() == 0);
        return out;
    }
};

// Each case edits one thing on a fresh customer and compares the whole log, so a line too many
// fails as surely as a missing one. The general ALT line comes first even when nothing was
// changed, and a specific line follows it for the changed field.
TEST_F(ClientesGravar, AuditLinesFollowWhatChanged) {
    struct Case {
        const char* what;
        std::function<void(rt::ui::headless::Screen&)> edit;
        // Compared in order and in full, so the general line must stay ahead of the specific one.
        std::vector<std::string> lines;
    };
    // The state tax case shows two rules at once: "isento" is logged as ISENTO, and the line
    // carries the indicator too, still 9 from customer(), although only the number was edited.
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
        // The customer has to go as well as the log. Otherwise id 10 would already exist for the
        // next case, and its situation would no longer be 2.
        db_->exec("TRUNCATE tov.corrent, dulvan.log");
        customer(10, "Exportadora");
        Driver d;
        rt::Long response = 0;
        startForm(d, response, registers::ChangeRecord, 10);
        auto f = d.window("Editar");
        c.edit(f);
        f.press("&OK");
        // The message is checked before the window, since an open message would explain why the
        // form is still there.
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
    // The space before the word is passed as part of the label, here and in the later tests.
    f.choose("Pessoa:", " Exportação");
    f.enter("Nome/Razão:", "Nova Export");
    f.enter("Região:", "1");
    f.choose("Indicador IE:", "9-Não Contribuinte");
    f.enter("Ins. Estadual:", "123");
    f.type("ST Específica:", "ST1");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // Unlike a change, which closes the form after Ok, an insert leaves it open for the next
    // customer.
    EXPECT_TRUE(d.hasWindow("Novo"));
    EXPECT_EQ(one("SELECT razao FROM tov.corrent WHERE id_corrent=1"), "Nova Export");
    // Entries left blank are stored as NULL and not as 0 or an empty text, and the save itself
    // stamps the current date.
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent WHERE id_corrent=1 AND cod_pauta IS NULL AND id_empresa IS NULL "
                  "AND cgcpf IS NULL AND dt_atual = current_date"),
              "1");
    // An insert can write more than its INC line: a specific ST and a state tax number each add an
    // ALT line for the same new id. The ST value is logged with its padding, so the spaces before
    // the slash are part of what is expected.
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"INC correntistas 1 Nova Export/CF: 0",
                                                      "ALT correntistas 1 ST Especifica: ST1                 /TES: 0",
                                                      "ALT correntistas 1 Indicador IE: 9/IE: 123"}));
    EXPECT_EQ(f.shows("Id:"), "2");   // primed for the next one
    EXPECT_EQ(f.shows("Nome/Razão:"), "");

    // An id cleared to 0 takes the next free one at confirming.
    f.choose("Pessoa:", " Exportação");
    f.enter("Nome/Razão:", "Segunda");
    f.enter("Região:", "1");
    f.choose("Indicador IE:", "9-Não Contribuinte");
    // The form had proposed 2. With the id wiped to 0 the save must work the number out itself,
    // and it arrives at 2 again because 1 is the only id taken.
    f.enter("Id:", "0");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT razao FROM tov.corrent WHERE id_corrent=2"), "Segunda");
    f.press("&Cancelar");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, registers::RequestCompleted);   // the last one saved
}

// The form keeps the options' table open while it runs; an option another
// station switches meanwhile counts from the next Ok.
TEST_F(ClientesGravar, OptionRequiringTheDocumentCountsFromTheNextOk) {
    // Switched off before the form opens, so that the later change can only be noticed by a fresh
    // read of the option.
    option(14010, 0);
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    f.choose("Pessoa:", " Exportação");
    f.enter("Nome/Razão:", "Sem Documento");
    f.enter("Região:", "1");
    f.choose("Indicador IE:", "9-Não Contribuinte");
    // Changed behind the open form. A value remembered from opening would let the Ok below save
    // the customer.
    option(14010, 1);
    f.press("&OK");
    // The refusal gives no message. It shows only in the focus moving to the document and in the
    // table staying empty.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(f.focused(), "CNPJ:");   // not saved: the document is required
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent"), "0");
    // The same form and the same typed data are used again. The second Ok goes through with
    // nothing retyped, which proves that the option alone held the first one back.
    option(14010, 0);
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT razao FROM tov.corrent"), "Sem Documento");
    f.press("&Cancelar");
}

TEST_F(ClientesGravar, ExpiryBeyondAYearAndAMissingPostalCodeStopTheSave) {
    customer(10, "Exportadora");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 10);
    auto f = d.window("Editar");
    f.tab("+ Informações (2)");
    // Dates are day numbers here, so adding 366 gives the first day past the limit. The number is
    // then formatted the way a user would type it.
    f.enter("Vencto:", rt::format(std::to_string(rt::today() + 366), "d06b"));
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Data vencimento do crédito não pode ser superior a 1 ano!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Vencto:");
    // Exactly 365 days ahead is still accepted, so the two entries sit on either side of the
    // limit.
    f.enter("Vencto:", rt::format(std::to_string(rt::today() + 365), "d06b"));
    f.press("&OK");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(d.hasWindow("Editar"));
    // Subtracting two dates in PostgreSQL gives whole days, so the stored expiry can be compared
    // with 365 directly.
    EXPECT_EQ(one("SELECT vencto_cred - current_date FROM tov.corrent WHERE id_corrent=10"), "365");

    // A company without a postal code.
    db_->exec("UPDATE tov.corrent SET pesso = 2, cgcpf = NULL WHERE id_corrent = 10");
    startForm(d, response, registers::ChangeRecord, 10);
    // The earlier window closed with its save, so the handle has to be fetched again for the newly
    // opened form.
    f = d.window("Editar");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Cep inválido!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "CEP:");
    f.press("&Cancelar");
}

}  // namespace

namespace {

// A new export customer typed as far as Ok.
void typeNewCustomer(rt::ui::headless::Screen& f, const std::string& name) {
    // The Id is left at the number the form proposed. Tests that want another one enter it
    // afterwards, which also checks that details typed earlier follow the change.
    f.choose("Pessoa:", " Exportação");
    f.enter("Nome/Razão:", name);
    f.enter("Região:", "1");
    f.choose("Indicador IE:", "9-Não Contribuinte");
}

// Adds one partner through its own form and leaves the customer form on the partners' tab. Callers
// must go back to "Cadastro" before touching entries such as Id. An empty document is accepted,
// and several tests rely on that.
void addPartner(Driver& d, rt::ui::headless::Screen& f, const std::string& name, const std::string& cpf) {
    f.tab(" Pessoa Jurídica (1)");
    f.press("&Novo");
    auto p = d.window("Novo Sócio");
    p.enter("Nome:", name);
    p.enter("CPF:", cpf);
    p.enter("Mês/Ano de entrada:", "03/2020");
    // The decimal mark is a comma. 1500,5 is shown in the list as 1.500,50 and held with two
    // decimals.
    p.enter("Valor das quotas:", "1500,5");
    p.press("&Ok");
    // A failed ASSERT returns from this helper only and the calling test goes on, so later
    // failures in that test may merely follow from this one.
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
}

}  // namespace

// Partners typed before the customer exists are kept apart from the real table, and the save
// copies them under whatever id the customer ends up with.
TEST_F(ClientesGravar, PartnersOfANewCustomerReachItsFinalIdOnlyWhenItIsSaved) {
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    typeNewCustomer(f, "Com Socios");
    addPartner(d, f, "Ana", "12345678901");
    addPartner(d, f, "Bia", "123.456");
    // Eleven digits get the CPF punctuation, while "123.456" is too short for it and stays as
    // typed.
    EXPECT_EQ(f.rows("Nome"), (std::vector<std::vector<std::string>>{
                                  {"Ana", "123.456.789-01", "03/2020", "1.500,50"},
                                  {"Bia", "123.456", "03/2020", "1.500,50"}}));
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.socios"), "0");   // not before the customer
    f.tab("Cadastro");
    // Changed after both partners were entered, while the form was still proposing 1. Partners
    // tied to the proposed number would end up under the wrong customer.
    f.enter("Id:", "50");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT string_agg(trim(nome) || ':' || id_cliente, ',' ORDER BY id_socio) FROM dulvan.socios"),
              "Ana:50,Bia:50");
    // The partners get audit lines of their own, written by the customer's save.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='INC' AND tabela='socios'"), "2");

    // The next customer starts with no partners; one typed and then cancelled
    // leaves none behind for a later customer with that id.
    f.tab(" Pessoa Jurídica (1)");
    EXPECT_TRUE(f.rows("Nome").empty());
    addPartner(d, f, "Caio", "");
    f.press("&Cancelar");
    EXPECT_FALSE(d.hasWindow("Novo"));
    // 51 is the number after the saved 50, the id under which a stray partner would be found.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.socios WHERE id_cliente=51"), "0");
}

// The customer is written before its partners, so a refused partner has to undo a customer row
// already inserted. The form must then still hold everything needed for a second try.
TEST_F(ClientesGravar, AFailedPartnerCopyKeepsTheCustomerTypedAndItsPartners) {
    // Only names beginning with "Recusado" are refused, so the trigger stands for a server error
    // that strikes in the middle of the save.
    db_->exec("CREATE OR REPLACE FUNCTION public.refuse_partner() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN IF NEW.nome LIKE 'Recusado%' THEN RAISE EXCEPTION 'socio recusado'; END IF; RETURN NEW; END$$");
    db_->exec("CREATE TRIGGER refuse BEFORE INSERT ON dulvan.socios FOR EACH ROW EXECUTE FUNCTION public.refuse_partner()");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    typeNewCustomer(f, "Recusa");
    addPartner(d, f, "Recusado", "");
    f.tab("Cadastro");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());   // the database's words
    EXPECT_NE(d.message().text.find("socio recusado"), std::string::npos) << d.message().text;
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    // The customer's insert was undone together with the failed partner.
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent"), "0");
    EXPECT_EQ(f.shows("Nome/Razão:"), "Recusa");
    f.tab(" Pessoa Jurídica (1)");
    // The waiting partners may be cleared only after a successful save. Clearing them while
    // copying would leave this list empty.
    EXPECT_EQ(f.rows("Nome").size(), 1u);
    // With the cause gone, the same Ok must succeed without anything being typed again.
    db_->exec("DROP TRIGGER refuse ON dulvan.socios");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // The customer still gets 1, so the failed attempt used up no number.
    EXPECT_EQ(one("SELECT trim(nome) || ':' || id_cliente FROM dulvan.socios"), "Recusado:1");
    f.press("&Cancelar");
}

TEST_F(ClientesGravar, DeleteTakesThePartnersAndAuthorisedPersonsWithTheCustomer) {
    customer(10, "Exportadora");
    customer(11, "Outra");
    // A second customer with a partner of its own shows that the delete is limited to id 10.
    db_->exec("INSERT INTO dulvan.socios (id_cliente, nome) VALUES (10, 'Ana'), (11, 'Bia')");
    // Customer 10 and invoice 10 share the number and differ only in tab_origem, so a delete by
    // id_origem alone would also take the invoice's row.
    db_->exec("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) VALUES "
              "('CLI', 10, 1, '12345678901'), ('NF', 10, 1, '12345678901')");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::DeleteRecord, 10);
    // Deleting asks first, and Ok to that question carries it out.
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);
    // Lets the form finish its work before the tables are read.
    d.idle();
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(one("SELECT string_agg(id_corrent::text, ',') FROM tov.corrent"), "11");
    EXPECT_EQ(one("SELECT string_agg(trim(nome), ',') FROM dulvan.socios"), "Bia");
    EXPECT_EQ(one("SELECT string_agg(trim(tab_origem), ',') FROM dulvan.autorizadoxml"), "NF");
    // One line for the customer is all that is logged; the partners and authorised persons removed
    // with it leave none.
    EXPECT_EQ(auditLines(), (std::vector<std::string>{"EXC correntistas 10 Exportadora"}));
}

// Establishments of one company share the first eight characters of their document, compared
// without punctuation and without regard to case. The first part calls the two credit functions
// directly, and the last part goes through the form.
TEST_F(ClientesGravar, CreditLimitGoesToTheSameRootOnlyWhenConfirmed) {
    // Root 11222333 in two companies, another root, an alphanumeric root and a
    // natural person.
    db_->exec("INSERT INTO tov.corrent (id_corrent, pesso, cgcpf, suf_cgcpf, razao, id_empresa, limcred) VALUES"
              " (1, 1, '11.222.333/0001-81', '', 'Matriz', 1, 0),"
              " (2, 1, '11.222.333/0002-62', '', 'Filial', 1, 0),"
              " (3, 1, '11222333000343', '', 'Filial SP', 2, 0),"
              " (4, 1, '45.723.174/0001-10', '', 'Outra', 1, 0),"
              " (5, 1, '12.ABC.345/01DE-35', '', 'Letras', 1, 0),"
              " (6, 1, '12abc34502de00', '', 'Letras 2', 1, 0)");
    // Stores a starting limit for one customer, raises it to 2500.75 in memory, answers the
    // question if one appears and returns its text. An empty result means that nothing was asked.
    auto copy = [&](rt::Long id, const char* limit, int answer) {
        db_->exec("UPDATE tov.corrent SET limcred = " + std::string(limit) + " WHERE id_corrent = " +
                  std::to_string(id));
        Driver d;
        // Runs inside the driver because the offer may open a message, which has to wait for the
        // test's answer.
        d.start([id] {
            corrent.open();
            corrent.clear();
            corrent.rec.id = id;
            corrent.get("KEYID");
            // Copied before the limit changes, since the offer compares this old record with the
            // current one.
            CorrentRecord before = corrent.rec;
            corrent.rec.limcred.setFromText("2500.75");
            // The offer only asks, and its result tells the second call what to write. The changed
            // record itself is never saved here, so the customer's own row keeps its starting
            // limit.
            clientes::applyCreditCopy(clientes::offerCreditCopy(before));
            corrent.close();
        }, "copy");
        std::string asked;
        if (d.hasMessage()) {
            asked = d.message().text;
            d.answer(answer);
        }
        // The updates come after the answer, so the body must run to its end before the tables are
        // read.
        d.idle();
        return asked;
    };
    // Customers 2 and 3 are the two others, although 3 belongs to another company and has its
    // document stored without punctuation. Customer 4 has another root and is not counted.
    EXPECT_EQ(copy(1, "0", rt::ui::No), "Cliente com outro(s) 2 estabelecimento(s) cadastrado(s) no sistema!|"
                                          "Deseja atualizar o limite de crédito (R$      2.500,75) para este(s) "
                                          "estabelecimento(s)?");
    // After No, no row may change.
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent WHERE limcred <> 0"), "0");
    copy(1, "0", rt::ui::Yes);
    EXPECT_EQ(one("SELECT string_agg(id_corrent::text, ',' ORDER BY id_corrent) FROM tov.corrent WHERE limcred = 2500.75"),
              "2,3");
    // The refused offer wrote no line, so this is the only one, and it gives both the amount and
    // the number of establishments reached.
    EXPECT_EQ(one("SELECT descricao FROM dulvan.log"),
              "Atualizado Limite Crédito de R$      2.500,75 em outro(s) 2 estabelecimento(s)");
    // 12.ABC.345/01DE-35 and 12abc34502de00 both reduce to the root 12ABC345, so customer 6 joins
    // the list while 5, the one being edited, does not.
    copy(5, "0", rt::ui::Yes);
    EXPECT_EQ(one("SELECT string_agg(id_corrent::text, ',' ORDER BY id_corrent) FROM tov.corrent WHERE limcred = 2500.75"),
              "2,3,6");
    // A quote in the document reaches no other row.
    db_->exec("UPDATE tov.corrent SET limcred = 0");
    // The doubled quote stores 11'% as the document. Pasted into a search, the quote would end the
    // text early and the percent sign would match any document starting with 11, such as those of
    // customers 1 to 3.
    db_->exec("UPDATE tov.corrent SET cgcpf = '11''%' WHERE id_corrent = 4");
    EXPECT_EQ(copy(4, "0", rt::ui::Yes), "");
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent WHERE limcred <> 0"), "0");
    // A natural person's limit is never copied.
    db_->exec("UPDATE tov.corrent SET pesso = 2 WHERE id_corrent = 1");
    EXPECT_EQ(copy(1, "0", rt::ui::Yes), "");

    // Through the form: asked before the save, written with it.
    db_->exec("TRUNCATE dulvan.log");
    // Fills in what the form's own checks ask for on the three rows of the root and sets their
    // limits back to 0, so that the credit question is the only thing left to stop the Ok.
    db_->exec("UPDATE tov.corrent SET pesso = 1, limcred = 0, id_regiao = 1, indicador_ie = 9, cep = '88000-000', "
              "ativo = 1, consfinal = 0, ddd = '47', telef = '3433-0000', e_mail = 'a@b.com.br' WHERE id_corrent IN (1, 2, 3)");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 1);
    auto f = d.window("Editar");
    f.tab("+ Informações (2)");
    f.enter("Limite Crédito:", "300");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage()) << f.focused();
    EXPECT_EQ(d.message().caption, "Confirme");
    d.answer(rt::ui::Yes);
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(response, registers::RequestCompleted);
    // Customer 1 is in the list this time, because the form writes its own record as well as the
    // copies.
    EXPECT_EQ(one("SELECT string_agg(id_corrent::text, ',' ORDER BY id_corrent) FROM tov.corrent WHERE limcred = 300"),
              "1,2,3");
    // The copy is logged once for the whole group and not once for each establishment.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE descricao LIKE 'Atualizado Limite%'"), "1");
}

TEST_F(ClientesGravar, AuthorisedPersonsOfACustomerUpToTenAndNotItsOwnNumber) {
    // Stored with punctuation and later typed without it, so the comparison has to ignore the
    // punctuation.
    customer(5, "Exportadora", "cgcpf = '11.222.333/0001-81'");
    // Nine of the customer's and one of invoice 5, which is not the customer's.
    db_->exec("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) "
              "SELECT 'CLI', 5, 1, lpad(i::text, 14, '0') FROM generate_series(1, 9) i");
    db_->exec("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) VALUES ('NF', 5, 2, '01234567890')");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 5);
    auto f = d.window("Editar");
    f.tab("+ Informações (2)");
    f.press("Autoriza Acesso ao XML");
    auto l = d.window("Pessoas autorizadas a acessar o XML");
    // Ten rows carry the number 5, but the invoice's one must not be listed or counted towards the
    // limit.
    EXPECT_EQ(l.rows("Tipo").size(), 9u);

    l.press("&Novo");
    auto x = d.window("Novo");
    x.enter("CNPJ / CPF:", "11222333000181");   // the customer's own, bare
    x.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Cliente já está autorizado!");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(x.focused(), "CNPJ / CPF:");
    x.choose("Tipo de inscrição:", "CPF");
    // For 012345678 the check digits are 9 and 0: the second weighted sum is 210, which leaves 1
    // when divided by 11 and so gives 0. A number ending in 91 is therefore wrong and one ending
    // in 90 is right.
    x.enter("CNPJ / CPF:", "01234567891");
    // The number is checked on leaving the entry, before Ok is pressed.
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "CPF inválido!");
    EXPECT_EQ(d.message().caption, "Erro");
    d.answer(rt::ui::Ok);
    x.enter("CNPJ / CPF:", "01234567890");
    x.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // Stored as bare digits with type 2, under the customer's own origin. Invoice 5 already has
    // the same number, and that does not get in the way.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.autorizadoxml WHERE tab_origem='CLI' AND id_origem=5 "
                  "AND cnpj_cpf='01234567890' AND tipo=2"),
              "1");
    EXPECT_EQ(l.rows("Tipo").size(), 10u);
    l.press("&Novo");   // the eleventh
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Limite de autorização de acesso ao XML é 10 pessoas!");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasWindow("Novo"));
    l.press("&Fechar");
    f.press("&Cancelar");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE tabela <> 'correntistas'"), "0");   // no audit
}

TEST_F(ClientesGravar, AuthorisedPersonsOfANewCustomerAreStoredOnlyWithIt) {
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    typeNewCustomer(f, "Nova");
    // Authorises one number for the customer being typed. The list must hold exactly one row
    // afterwards, so on the second call this also checks that nothing was left over from the
    // customer saved before.
    auto authorise = [&](const char* cnpj) {
        f.tab("+ Informações (2)");
        f.press("Autoriza Acesso ao XML");
        auto l = d.window("Pessoas autorizadas a acessar o XML");
        l.press("&Novo");
        auto x = d.window("Novo");
        x.enter("CNPJ / CPF:", cnpj);
        x.press("&Ok");
        ASSERT_FALSE(d.hasMessage()) << d.message().text;
        EXPECT_EQ(l.rows("Tipo").size(), 1u);
        l.press("&Fechar");
    };
    authorise("12abc34501de35");
    // As with partners, nothing reaches the real table while the customer does not exist.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.autorizadoxml"), "0");
    f.tab("Cadastro");
    f.enter("Id:", "40");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // The row carries the id entered after the authorisation was typed, and the letters of the
    // document are stored in capitals.
    EXPECT_EQ(one("SELECT tab_origem || id_origem || cnpj_cpf FROM dulvan.autorizadoxml"), "CLI4012ABC34501DE35");

    // The next one is cancelled: nothing waits for customer 41.
    typeNewCustomer(f, "Desistida");
    authorise("11222333000181");
    f.press("&Cancelar");
    // The one row left is that of customer 40.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.autorizadoxml"), "1");
}

TEST_F(ClientesGravar, AuthorisedPersonsWithTheViewRightOnly) {
    // Replaces the full rights given in SetUp, so that only viewing remains.
    setRights("AutorizadoXML", 1 | 2);
    customer(5, "Exportadora");
    db_->exec("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) VALUES ('CLI', 5, 2, '01234567890')");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 5);
    auto f = d.window("Editar");
    f.tab("+ Informações (2)");
    f.press("Autoriza Acesso ao XML");
    auto l = d.window("Pessoas autorizadas a acessar o XML");
    // Stored as bare digits and shown with punctuation.
    EXPECT_EQ(l.rows("Tipo"), (std::vector<std::vector<std::string>>{{"CPF", "012.345.678-90"}}));
    EXPECT_FALSE(l.enabled("&Novo"));
    EXPECT_FALSE(l.enabled("&Editar"));
    EXPECT_FALSE(l.enabled("E&xcluir"));
    ASSERT_TRUE(l.enabled("Con&sulta"));
    l.press("Con&sulta");
    auto x = d.window("Consultar");
    // The view form shows the same punctuated number as the list.
    EXPECT_EQ(x.shows("CNPJ / CPF:"), "012.345.678-90");
    x.press("&Cancela");
    l.press("&Fechar");
    f.press("&Cancelar");
}

// The list of authorised persons serves invoices as well as customers. The origin passed to it
// decides which rows are shown and whose numbers are refused.
TEST_F(ClientesGravar, AuthorisedPersonsOfAnInvoiceRefuseItsPartiesAndKeepApartFromCustomer5) {
    // Has the same id as the invoice and the same document as its carrier. The refusal expected
    // below names the carrier, so the check must look at the invoice and not at customer 5.
    customer(5, "Exportadora", "cgcpf = '45.723.174/0001-10'");
    db_->exec("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) VALUES "
              "('CLI', 5, 2, '01234567890'), ('NF', 5, 2, '52998224725')");
    Driver d;
    d.start(
        [] {
            // The invoice exists only in the current record, and its table is never written. The
            // list takes the id and the parties' numbers from there, so these have to be set
            // before the call.
            nf.clear();
            nf.rec.id_nf = 5;
            nf.rec.cnpj_emitente = "11222333000181";
            nf.rec.inscr_desrem = "111.444.777-35";
            nf.rec.inscr_transp = "45723174000110";
            BrowseAutXML("NF");
        },
        "invoice 5");
    auto l = d.window("Pessoas autorizadas a acessar o XML");
    EXPECT_EQ(l.rows("Tipo"), (std::vector<std::vector<std::string>>{{"CPF", "529.982.247-25"}}));
    l.press("&Novo");
    auto x = d.window("Novo");
    struct Case {
        const char *kind, *number, *refusal;
    };
    // Punctuation differs in both directions: the first number is typed with it and held without,
    // the second is typed without it and held with it. Both must be recognised as the same number.
    for (const Case& c : {Case{"CNPJ", "11.222.333/0001-81", "Emitente/Destinatário já estão autorizados!"},
                          Case{"CPF", "11144477735", "Emitente/Destinatário já estão autorizados!"},
                          Case{"CNPJ", "45723174000110", "Transportador já está autorizado!"}}) {
        SCOPED_TRACE(c.number);
        x.choose("Tipo de inscrição:", c.kind);
        x.enter("CNPJ / CPF:", c.number);
        x.press("&Ok");
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().text, c.refusal);
        EXPECT_EQ(d.message().caption, "Aviso");
        d.answer(rt::ui::Ok);
        // After a refusal the form stays open with the number in focus, so the next case can use
        // the same window.
        EXPECT_EQ(x.focused(), "CNPJ / CPF:");
    }
    // Customer 5's authorised person is no one's for invoice 5.
    x.choose("Tipo de inscrição:", "CPF");
    // Already authorised for customer 5 and still accepted here, since a repeat counts only within
    // one origin.
    x.enter("CNPJ / CPF:", "01234567890");
    x.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(l.rows("Tipo").size(), 2u);
    l.press("&Fechar");
    // Customer 5's row is unchanged, and the new one was stored under the invoice.
    EXPECT_EQ(one("SELECT string_agg(tab_origem || id_origem || ':' || cnpj_cpf, ' ' ORDER BY id_autorizadoxml) "
                  "FROM dulvan.autorizadoxml"),
              "CLI5:01234567890 NF5:52998224725 NF5:01234567890");
}

TEST_F(ClientesGravar, AuthorisedPersonsTellTheLimitBeforeTheRightAndOfferOnlyTheViewInTheirMenu) {
    setRights("AutorizadoXML", 1 | 2);
    customer(5, "Exportadora");
    db_->exec("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) "
              "SELECT 'CLI', 5, 1, lpad(i::text, 14, '0') FROM generate_series(1, 10) i");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 5);
    auto f = d.window("Editar");
    f.tab("+ Informações (2)");
    f.press("Autoriza Acesso ao XML");
    auto l = d.window("Pessoas autorizadas a acessar o XML");
    l.rightClick("list");
    EXPECT_EQ(d.popup(), "Con&sulta");
    d.choosePopup("");
    // The key reaches the insert although its button is disabled for this user, so the insert has
    // to make its own checks. The limit comes first, and that is why a message appears at all.
    l.key("list", rt::ui::Key::Insert);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Limite de autorização de acesso ao XML é 10 pessoas!");
    d.answer(rt::ui::Ok);
    // Below the limit the missing right still keeps the form shut.
    db_->exec("DELETE FROM dulvan.autorizadoxml WHERE cnpj_cpf = lpad('10', 14, '0')");
    // With nine rows left the limit no longer applies. The missing right then stops the insert
    // without a word.
    l.key("list", rt::ui::Key::Insert);
    EXPECT_FALSE(d.hasMessage());
    EXPECT_FALSE(d.hasWindow("Novo"));
    l.press("&Fechar");
    f.press("&Cancelar");
}

// An export customer's document is not searched for duplicates as typed:
// the database refuses the second one, named by its key. (The nickname key
// holds the id too, so it never collides before the id does.)
TEST_F(ClientesGravar, ADuplicateDocumentAndSuffixIsNamedByItsKey) {
    customer(5, "Exportadora", "cgcpf = 'EXT-123'");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    typeNewCustomer(f, "Outra Exportadora");
    // Typed in small letters, yet it collides with the stored EXT-123, so the document is put into
    // capitals before it is written.
    f.enter("CNPJ:", "ext-123");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    // The message names the key in the user's terms and not by its name in the database.
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: CNPJ/CPF + Sufixo");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM tov.corrent"), "1");
    f.press("&Cancelar");
    // Leaving with typed data may bring up a question, and Yes discards the data.
    if (d.hasMessage()) d.answer(rt::ui::Yes);
}

TEST_F(ClientesGravar, PartnerEntriesRefuseWhatTheirPicturesCannotHoldAndKeepACpfWithLetters) {
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    typeNewCustomer(f, "Socio Torto");
    f.tab(" Pessoa Jurídica (1)");
    f.press("&Novo");
    auto p = d.window("Novo Sócio");
    p.enter("Nome:", "Ana");
    p.enter("CPF:", "123abc45678");
    // Letters do not fit the CPF punctuation, so the text is kept exactly as typed instead of
    // being cut down to its digits.
    EXPECT_EQ(p.shows("CPF:"), "123abc45678");
    // One has an impossible month and the other an impossible year. Either way the entry is
    // emptied and keeps the focus, without a message.
    for (const char* bad : {"13/2020", "05/0000"}) {
        SCOPED_TRACE(bad);
        p.enter("Mês/Ano de entrada:", bad);
        EXPECT_EQ(p.focused(), "Mês/Ano de entrada:");
        EXPECT_EQ(p.shows("Mês/Ano de entrada:"), "");
    }
    p.enter("Mês/Ano de entrada:", "03/2020");
    p.enter("Valor das quotas:", "123456789012345,5");   // beyond the column's 11 whole digits
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "O valor é grande demais para este campo.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(p.focused(), "Valor das quotas:");
    // The refused amount is not cut to fit; the entry goes back to zero.
    EXPECT_EQ(p.shows("Valor das quotas:"), "0,00");
    // The largest amount the column takes: eleven whole digits and two decimals.
    p.enter("Valor das quotas:", "99999999999,99");
    p.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    f.tab("Cadastro");
    f.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // Shows that the unpunctuated CPF and the largest amount also pass unchanged through the copy
    // made at saving.
    EXPECT_EQ(one("SELECT trim(cpf) || '|' || to_char(ma_entrada, 'MM/YYYY') || '|' || vl_quotas FROM dulvan.socios"),
              "123abc45678|03/2020|99999999999.99");
    f.press("&Cancelar");
}

// The partners typed before the save need a working table. If it cannot be created, only the
// partners' part is switched off and the customer can still be entered.
TEST_F(ClientesGravar, WithoutAWorkingTableThePartnersWaitButTheCustomerIsSaved) {
    db_->exec("CREATE OR REPLACE FUNCTION public.no_tables() RETURNS event_trigger LANGUAGE plpgsql AS "
              "$$BEGIN RAISE EXCEPTION 'tabelas novas recusadas'; END$$");
    // An event trigger works on the whole database, and temporary tables fall under the same
    // CREATE TABLE tag, so the form's own table is refused too.
    db_->exec("CREATE EVENT TRIGGER no_tables ON ddl_command_start WHEN TAG IN ('CREATE TABLE') "
              "EXECUTE FUNCTION public.no_tables()");
    // Removes the trigger even when an ASSERT leaves the test early. Otherwise table creation
    // would go on failing for whatever runs next in this database.
    struct Drop {
        ~Drop() { db_->exec("DROP EVENT TRIGGER no_tables"); }
    } drop;
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    // The refusal is reported while the form opens, and a single message must be enough.
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("tabelas novas recusadas"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    auto f = d.window("Novo");
    f.tab(" Pessoa Jurídica (1)");
    // Without the table there is nowhere to keep a partner, so adding one is not offered.
    EXPECT_FALSE(f.enabled("&Novo"));
    f.tab("Cadastro");
    typeNewCustomer(f, "Sem Socios");
    f.press("&OK");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT razao FROM tov.corrent"), "Sem Socios");
    f.press("&Cancelar");
}

TEST_F(ClientesGravar, TheCustomersOwnAlphanumericCnpjTypedInLowerCaseIsRefused) {
    customer(6, "Letras", "pesso = 1, cgcpf = '12.ABC.345/01DE-35'");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 6);
    auto f = d.window("Editar");
    f.tab("+ Informações (2)");
    f.press("Autoriza Acesso ao XML");
    auto l = d.window("Pessoas autorizadas a acessar o XML");
    l.press("&Novo");
    auto x = d.window("Novo");
    x.enter("CNPJ / CPF:", "12abc34501de35");
    // The entry already turns the letters into capitals and adds the punctuation, so the
    // comparison on Ok sees the same form as the stored document.
    EXPECT_EQ(x.shows("CNPJ / CPF:"), "12.ABC.345/01DE-35");
    x.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Cliente já está autorizado!");
    d.answer(rt::ui::Ok);
    x.press("&Cancela");
    if (d.hasMessage()) d.answer(rt::ui::Yes);   // leave what was typed
    l.press("&Fechar");
    f.press("&Cancelar");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.autorizadoxml"), "0");
}

// A statement the server refuses at any step of a new customer's save (the
// customer, its audit line, its partners, theirs) fails the whole save:
// nothing is stored, the user reads the server's reason, and the form keeps
// what was typed. Past the last step the same save goes through.
TEST_F(ClientesGravar, ARefusedStepAnywhereInTheSaveStoresNothing) {
    // The sequence numbers the writes and recusar holds the number of the one to refuse. Sequence
    // values are not taken back on rollback, so the count holds even as the save is undone.
    db_->exec("CREATE SEQUENCE IF NOT EXISTS public.passo; CREATE TABLE IF NOT EXISTS public.recusar (n int)");
    // On a delete NEW is null, and a BEFORE trigger that returns null silently drops the row's
    // operation. Falling back to OLD lets deletes through.
    db_->exec("CREATE OR REPLACE FUNCTION public.recusa_passo() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN IF nextval('public.passo') = (SELECT n FROM public.recusar) THEN "
              "RAISE EXCEPTION 'passo % recusado', (SELECT n FROM public.recusar); END IF; "
              "RETURN coalesce(NEW, OLD); END$$");
    // The three tables share one counter, so n is the position of a write within the whole save,
    // whichever table it goes to.
    for (const char* t : {"tov.corrent", "dulvan.socios", "dulvan.log"})
        db_->exec(std::string("CREATE TRIGGER recusa BEFORE INSERT OR UPDATE OR DELETE ON ") + t +
                  " FOR EACH ROW EXECUTE FUNCTION public.recusa_passo()");
    // Takes the triggers off on any way out of the test, so that later tests can write to these
    // tables.
    struct Drop {
        ~Drop() {
            for (const char* t : {"tov.corrent", "dulvan.socios", "dulvan.log"})
                db_->exec(std::string("DROP TRIGGER recusa ON ") + t);
        }
    } drop;
    // Declared outside the loop because the last check needs the value at which it stopped.
    int n = 1;
    // The bound is only a stop in case the save never succeeds. The normal way out is the break.
    for (; n < 20; ++n) {
        SCOPED_TRACE("refused step " + std::to_string(n));
        // The false tells setval that 1 has not been used yet, so the first write of this round
        // draws 1 and the n-th draws n.
        db_->exec("TRUNCATE public.recusar; INSERT INTO public.recusar VALUES (" + std::to_string(n) +
                  "); SELECT setval('public.passo', 1, false)");
        Driver d;
        rt::Long response = 0;
        startForm(d, response, registers::InsertRecord);
        auto f = d.window("Novo");
        typeNewCustomer(f, "Tres Socios");
        for (const char* p : {"Ana", "Bia", "Caio"}) addPartner(d, f, p, "");
        f.tab("Cadastro");
        f.press("&OK");
        // No message means that the save had fewer than n writes and went through completely. Its
        // rows stay in the tables for the checks after the loop.
        if (!d.hasMessage()) {
            f.press("&Cancelar");
            break;   // no step left to refuse
        }
        // More than one message may follow a failure, so all of them are gathered before looking
        // for the server's text.
        std::string shown;
        while (d.hasMessage()) {
            shown += d.message().text + "\n";
            d.answer(rt::ui::Ok);
        }
        EXPECT_NE(shown.find("passo " + std::to_string(n) + " recusado"), std::string::npos) << shown;
        EXPECT_EQ(one("SELECT count(*) FROM tov.corrent"), "0");
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.socios"), "0");
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
        // The form still holds the customer and its three partners, ready for another Ok.
        EXPECT_EQ(f.shows("Nome/Razão:"), "Tres Socios");
        f.tab(" Pessoa Jurídica (1)");
        EXPECT_EQ(f.rows("Nome").size(), 3u);
        f.press("&Cancelar");
        if (d.hasMessage()) d.answer(rt::ui::Yes);
    }
    // Every write of the save was refused once: the customer, three
    // partners and the audit lines (the partners' among them).
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.socios"), "3");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE tabela='socios'"), "3");
    // The loop ends one past the last refused write, so n - 1 is the number of writes. With four
    // log lines, for example, it would stop at n = 9, and 9 - 1 equals 1 customer + 3 partners + 4
    // lines.
    EXPECT_EQ(std::to_string(n - 1), one("SELECT 1 + 3 + count(*) FROM dulvan.log"));
}

// Partners typed into a new customer are audited only when the customer's
// save stores them: nothing after Cancel.
TEST_F(ClientesGravar, PartnersOfACancelledCustomerLeaveNoAuditLines) {
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::InsertRecord);
    auto f = d.window("Novo");
    typeNewCustomer(f, "Desistencia");
    // The partners are fully entered and confirmed in their own form, so audit lines written at
    // that point would already be in the log.
    for (const char* p : {"Ana", "Bia", "Caio"}) addPartner(d, f, p, "");
    f.press("&Cancelar");
    if (d.hasMessage()) d.answer(rt::ui::Yes);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.socios"), "0");
}

// Another station deletes the customer while this one edits it: a partner
// added then is not stored, and the user is told why.
TEST_F(ClientesGravar, NoPartnerForACustomerAnotherStationDeleted) {
    customer(10, "Exportadora");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 10);
    auto f = d.window("Editar");
    // Done through the test's own connection, which plays the other station. The open form learns
    // nothing of it until it tries to store the partner.
    db_->exec("DELETE FROM tov.corrent WHERE id_corrent=10");
    f.tab(" Pessoa Jurídica (1)");
    f.press("&Novo");
    auto p = d.window("Novo Sócio");
    p.enter("Nome:", "Orfa");
    p.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("excluído por outra estação"), std::string::npos) << d.message().text;
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    // The partner's form closes after the message, as there is no customer left to add to.
    EXPECT_FALSE(d.hasWindow("Novo Sócio"));
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.socios"), "0");
    // The delete above was plain SQL and logs nothing, so a line here could only come from the
    // refused partner.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    f.press("&Cancelar");
    while (d.hasMessage()) d.answer(rt::ui::Ok);
}

// The connection is lost while a new customer is typed (its session
// killed): Ok makes the partners' copy again on the new connection, says so
// once, and saves the customer with them.
TEST_F(ClientesGravar, PartnersTypedOutliveALostConnection) {
    // The copy is made again by whatever reads it first after the loss: Ok,
    // or the partner's form called from the list.
    for (bool addFirst : {false, true}) {
        SCOPED_TRACE(addFirst ? "a partner added, then Ok" : "Ok");
        db_->exec("TRUNCATE tov.corrent, dulvan.socios, dulvan.log");
        Driver d;
        rt::Long response = 0;
        startForm(d, response, registers::InsertRecord);
        auto f = d.window("Novo");
        typeNewCustomer(f, "Reconexao");
        for (const char* p : {"Ana", "Bia", "Caio"}) addPartner(d, f, p, "");
        // The session behind one() must survive, as the checks at the end still use it.
        const std::string mine = one("SELECT pg_backend_pid()");
        // Ends the other sessions on this database, the form's among them, sparing this one and
        // the one noted above. The timeout of 5000 milliseconds makes the call wait until each
        // session is really gone, so the form cannot slip in one more statement on the old
        // connection.
        db_->exec("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = current_database() "
                  "AND pid <> pg_backend_pid() AND pid <> " + mine);
        if (addFirst) {
            f.tab(" Pessoa Jurídica (1)");
            f.press("&Novo");
            // The notice comes as soon as the partners are needed, and the partner's form still
            // opens after it.
            ASSERT_TRUE(d.hasMessage());
            EXPECT_NE(d.message().text.find("perdida e restabelecida"), std::string::npos) << d.message().text;
            d.answer(rt::ui::Ok);
            auto p = d.window("Novo Sócio");
            p.enter("Nome:", "Davi");
            p.press("&Ok");
            EXPECT_FALSE(d.hasMessage()) << d.message().text;
        }
        f.tab("Cadastro");
        f.press("&OK");
        // When a partner was added first, the loss has already been reported, and this Ok must
        // stay silent.
        if (!addFirst) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_NE(d.message().text.find("perdida e restabelecida"), std::string::npos) << d.message().text;
            d.answer(rt::ui::Ok);
        }
        EXPECT_FALSE(d.hasMessage()) << d.message().text;
        // The join counts only partners whose customer was really saved. Their order shows that
        // the copy kept the sequence of typing, with the one added after the loss at the end.
        EXPECT_EQ(one("SELECT string_agg(trim(s.nome), ',' ORDER BY s.id_socio) FROM dulvan.socios s "
                      "JOIN tov.corrent c ON c.id_corrent = s.id_cliente WHERE c.razao = 'Reconexao'"),
                  addFirst ? "Ana,Bia,Caio,Davi" : "Ana,Bia,Caio");
        f.press("&Cancelar");
        if (d.hasMessage()) d.answer(rt::ui::Yes);
    }
}

// Another station changed the customer while it was open here: Ok says so
// and shows the stored customer at once; the change redone over it is stored.
TEST_F(ClientesGravar, AConflictShowsTheStoredCustomerAtOnce) {
    customer(10, "Exportadora");
    Driver d;
    rt::Long response = 0;
    startForm(d, response, registers::ChangeRecord, 10);
    auto f = d.window("Editar");
    f.enter("Nome/Razão:", "Minha");
    // Changes the very field being edited here, so saving blindly would overwrite the other
    // station's name.
    db_->exec("UPDATE tov.corrent SET razao='Da outra' WHERE id_corrent=10");
    f.press("&OK");
    ASSERT_TRUE(d.hasMessage());
    // Only the first caption is kept, since other messages may follow before the form is usable
    // again.
    const std::string first = d.message().caption;
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_EQ(first, "Registro não pode ser gravado");
    ASSERT_TRUE(d.hasWindow("Editar"));
    // What was typed gives way to the stored name, so the user decides with the current data in
    // view.
    EXPECT_EQ(rt::clip(f.shows("Nome/Razão:")), "Da outra");
    f.enter("Nome/Razão:", "Minha de novo");
    // The form now starts from the reloaded record, so the same kind of change no longer conflicts
    // and the save closes it.
    f.press("&OK");
    EXPECT_FALSE(d.hasMessage()) << (d.hasMessage() ? d.message().text : "");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT trim(razao) FROM tov.corrent WHERE id_corrent=10"), "Minha de novo");
}
