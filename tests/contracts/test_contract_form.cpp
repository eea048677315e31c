// The contract form through the headless driver on the real database: the
// proposal and its links, Ok's checks, the numbering from the sequence, the
// commission rate, Cancel and delete, and the prepaid receivable beside the
// receipts another station books. The pickers other libraries build are
// small stand-ins registered under their names.
#include "contracts/lumocont.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "runtime/proc/registry.h"
#include "tests/contracts/support.h"

using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

// What the stand-in pickers choose (0: the user closes them).
rt::Long chosenCustomer = 0, chosenSubscriber = 0;

template <class M>
void pick(rt::db::Table& t, M& key, rt::Long id) {
    GlobalResponse = registers::RequestCancelled;
    if (id == 0) return;
    t.clear();
    key = id;
    if (t.get(t.decl().primaryKey()->name) == 0) GlobalResponse = registers::RequestCompleted;
}

class ContractForm : public ctrtest::Fixture {
protected:
    void SetUp() override {
        ctrtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        exec("TRUNCATE lumo.contratoxass, tov.ctr, tov.corrent, dulvan.vendedor, dulvan.municipio RESTART IDENTITY");
        exec("INSERT INTO tov.corrent (id_corrent, razao, ddd, telef) VALUES (1, 'Padaria Central', '47', "
             "'3433-1000'), (2, 'Oficina Sul', '', '3433-2000')");
        exec("INSERT INTO dulvan.vendedor (id_vendedor, nome, com_rec) VALUES (1, 'Ana', 5.00), (2, 'Bruno', "
             "1234.56)");
        exec("INSERT INTO dulvan.municipio (id_municipio, nome, estado) VALUES (1, 'Joinville', 'SC')");
        exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) VALUES (10, 'Maria Souza', 1), "
             "(11, 'João Lima', 1)");
        // A contract numbered 0, converted with its id: the sequence is behind it.
        exec("INSERT INTO lumo.contrato (id, numero, id_cliente, valor_contrato) VALUES (5, 0, 2, 10.00)");
        exec("SELECT setval('lumo.contrato_id_contrato_seq', 4)");
        chosenCustomer = chosenSubscriber = 0;
        rt::proc::registerProcedure("BROWSECLIENTES", [] { pick(corrent, corrent.rec.id, chosenCustomer); });
        rt::proc::registerProcedure("BROWSELUMOASSI",
                                    [] { pick(lumoassi, lumoassi.rec.id_assinante, chosenSubscriber); });
    }

    // The form on a thread of its own, as the contract list calls it.
    static void open(Driver& d, rt::Long request, rt::Long id = 0, rt::Long customer = 0,
                     rt::Long* response = nullptr) {
        d.start(
            [=] {
                lumocont.open();
                lumocont.clear();
                lumocont.rec.id_cliente = customer;
                if (id) {
                    lumocont.rec.id = id;
                    lumocont.watch();
                    lumocont.get("KEYID");
                }
                GlobalRequest = request;
                Updatelumocont();
                if (response) *response = GlobalResponse;
                lumocont.close();
            },
            "UPDATELUMOCONT");
    }
    // A stored contract's form on its first tab.
    static Screen edit(Driver& d, rt::Long id) {
        open(d, registers::ChangeRecord, id);
        auto f = d.window("Editar");
        f.tab("Dados do Contrato");
        return f;
    }
    static void cancel(Driver& d, Screen& f) {
        f.press("Cancela");
        if (d.hasMessage()) d.answer(rt::ui::Yes);
        EXPECT_FALSE(f.open());
    }
    static void link(Screen& f, rt::Long subscriber) {
        f.tab("Assinantes");
        f.type("Id Assinante", std::to_string(subscriber));
        f.press("Adicionar");
    }
    static std::string links(const std::string& contract) {
        auto ids = column("SELECT id_assinante FROM lumo.contratoxass WHERE id_contrato=" + contract +
                          " ORDER BY id");
        std::string out;
        for (auto& i : ids) out += (out.empty() ? "" : ",") + i;
        return out;
    }
    static std::string prepaidRow(const std::string& contract) {
        return one("SELECT rtrim(numero)||' '||valor||' '||bcomis||' '||saldo||' '||coalesce(recbt,0)||' '||status"
                   " FROM tov.ctr WHERE id_lumocont=" + contract + " AND status=2");
    }
    // A stored contract with a link, for the change tests.
    static void storedContract(const char* id, const char* number, const char* prepaid) {
        exec(std::string("INSERT INTO lumo.contrato (id, numero, data, id_cliente, id_vendedor, taxa_comissao, "
                         "valor_contrato, valor_rec_antecipado, id_cobranca) VALUES (") +
             id + ", " + number + ", '2026-03-10', 1, 1, 5.00, 1000.00, " + prepaid + ", 1)");
        exec(std::string("INSERT INTO lumo.contratoxass (id_contrato, id_assinante) VALUES (") + id + ", 10)");
    }
};

TEST_F(ContractForm, ProposalLinksAndOkChecks) {
    Driver d;
    rt::Long response = 0;
    open(d, registers::InsertRecord, 0, 1, &response);
    auto f = d.window("Novo");
    // The proposal is stored with the sequence's next id (past the converted
    // contract 5), no number, collection type 1 and the preset customer.
    const std::string id = one("SELECT max(id) FROM lumo.contrato");
    EXPECT_EQ(id, "6");
    EXPECT_EQ(one("SELECT coalesce(numero::text,'null')||' '||id_cobranca||' '||id_cliente FROM lumo.contrato "
                  "WHERE id=6"),
              "null 1 1");
    EXPECT_EQ(f.shows("Cliente:"), "000001");

    // Ok without a link: refused, the form stays.
    f.type("Número:", "123");
    f.press("&Ok");
    EXPECT_EQ(d.message().text, "Contrato sem assinante! É necessário vincular assinante ao contrato!");
    EXPECT_EQ(d.message().caption, "Atenção");
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(f.open());
    EXPECT_EQ(one("SELECT coalesce(numero::text,'null') FROM lumo.contrato WHERE id=6"), "null");

    // Subscriber 0, unknown, twice: refused, one link.
    const struct {
        rt::Long subscriber;
        const char* message;
    } adds[] = {{0, "Assinante inválido!"}, {99, "Assinante inválido!"}, {10, ""},
                {10, "Assinante já cadastrado para este contrato"}};
    for (auto& a : adds) {
        link(f, a.subscriber);
        EXPECT_EQ(answer(d), a.message) << a.subscriber;
        if (a.subscriber == 10 && *a.message) {
            EXPECT_EQ(f.focused(), "Id Assinante");
        }
        // Linked: the entry is cleared for the next one.
        if (!*a.message) {
            EXPECT_EQ(f.shows("Id Assinante"), "000000");
        }
    }
    EXPECT_EQ(links(id), "10");
    EXPECT_EQ(f.rows("Código"), (std::vector<std::vector<std::string>>{{"00000010", "Maria Souza", "Joinville"}}));

    // A number another contract has (0 included): warning 24 naming "Número".
    f.type("Número:", "0");
    f.press("&Ok");
    EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
    EXPECT_NE(d.message().text.find("Número"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    EXPECT_TRUE(f.open());

    // Stored; the next proposal keeps the customer, a new id, no number.
    f.tab("Dados do Contrato");
    f.type("Número:", "123");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT numero||' '||id_cliente||' '||id_cobranca FROM lumo.contrato WHERE id=6"), "123 1 1");
    EXPECT_EQ(one("SELECT id||' '||coalesce(numero::text,'null')||' '||id_cliente||' '||id_cobranca FROM "
                  "lumo.contrato WHERE id>6"),
              "7 null 1 1");
    EXPECT_EQ(f.shows("Cliente:"), "000001");
    EXPECT_TRUE(f.rows("Código").empty());

    // The next one gets a link and is cancelled: neither it nor its link stays.
    link(f, 11);
    EXPECT_EQ(links("7"), "11");
    cancel(d, f);
    EXPECT_FALSE(f.open());
    EXPECT_EQ(one("SELECT count(*) FROM lumo.contrato WHERE id=7"), "0");
    EXPECT_EQ(links("7"), "");
    EXPECT_EQ(links(id), "10");
    // One contract was stored: the form answers completed.
    EXPECT_EQ(response, registers::RequestCompleted);
}

TEST_F(ContractForm, CommissionFollowsTheRepresentative) {
    Driver d;
    open(d, registers::InsertRecord);
    auto f = d.window("Novo");
    f.tab("Dados do Contrato");
    f.enter("Vendedor:", "1");
    EXPECT_EQ(f.shows("Comissão %:"), "5,00");
    // A rate typed before is replaced again, also by the same representative.
    f.type("Comissão %:", "7,5");
    f.enter("Vendedor:", "1");
    EXPECT_EQ(f.shows("Comissão %:"), "5,00");
    // A rate the field cannot hold: warning 10, the rate as it was.
    f.enter("Vendedor:", "2");
    EXPECT_EQ(d.message().caption, "Range Error");
    EXPECT_NE(d.message().text.find("Comissão %"), std::string::npos);
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.shows("Comissão %:"), "5,00");
    cancel(d, f);
    EXPECT_EQ(one("SELECT count(*) FROM lumo.contrato"), "1");
}

TEST_F(ContractForm, DeleteTakesTheLinksAlongAndKeepsTheReceivables) {
    storedContract("20", "200", "100.00");
    exec("INSERT INTO tov.ctr (numero, id_lumocont, status, valor) VALUES ('000200/A', 20, 2, 100.00)");
    Driver d;
    open(d, registers::DeleteRecord, 20);
    EXPECT_EQ(d.message().caption, "Confirma Excluir");
    d.answer(rt::ui::Ok);
    d.idle();
    EXPECT_EQ(one("SELECT count(*) FROM lumo.contrato WHERE id=20"), "0");
    EXPECT_EQ(links("20"), "");
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE id_lumocont=20"), "1");
}

TEST_F(ContractForm, PrepaidReceivable) {
    Driver d;
    // A new contract with 100.00 prepaid: one "/A" row, value = base = balance.
    open(d, registers::InsertRecord, 0, 1);
    auto f = d.window("Novo");
    f.type("Número:", "123");
    f.type("Data:", "10/03/2026");
    f.tab("Dados do Contrato");
    f.type("Valor:", "1000,00");
    f.type("Valor Recebido Antecipado:", "100,00");
    link(f, 10);
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    cancel(d, f);
    EXPECT_EQ(prepaidRow("6"), "000123/A 100.00 100.00 100.00 0.00 2");
    EXPECT_EQ(one("SELECT rtrim(docto)||' '||porta||' '||deved||' '||emiss||' '||vecto||' '||rtrim(especie)||' '||"
                  "id_tpcobr||' '||coalesce(id_nf::text,'null') FROM tov.ctr WHERE id_lumocont=6"),
              "000123 1 1 2026-03-10 2026-03-10 DS 1 null");

    // Another station books 40.00 received, with no collection expenses
    // (NULL): a change of the date keeps the receipt, the balance from it.
    exec("UPDATE tov.ctr SET recbt=40.00, saldo=60.00, desp_cobranca=NULL WHERE id_lumocont=6");
    f = edit(d, 6);
    EXPECT_FALSE(f.enabled("Valor Recebido Antecipado:"));
    EXPECT_TRUE(f.enabled("Valor:"));
    f.type("Data:", "11/03/2026");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(prepaidRow("6"), "000123/A 100.00 100.00 60.00 40.00 2");
    EXPECT_EQ(one("SELECT vecto FROM tov.ctr WHERE id_lumocont=6"), "2026-03-11");
}

TEST_F(ContractForm, PrepaidAmountsAgainstReceiptsAndBilling) {
    storedContract("30", "300", "100.00");
    storedContract("31", "301", "100.00");
    exec("INSERT INTO tov.ctr (numero, id_lumocont, status, valor, bcomis, recbt, saldo) VALUES "
         "('000300/A', 30, 2, 100.00, 100.00, 0, 100.00), ('000301/A', 31, 2, 100.00, 100.00, 0, 100.00)");
    Driver d;
    // 150 after another station booked a receipt while the form was open:
    // refused, the receivable and the contract as they were.
    auto f = edit(d, 30);
    exec("UPDATE tov.ctr SET recbt=100.00, saldo=0 WHERE id_lumocont=30");
    f.type("Valor Recebido Antecipado:", "150,00");
    f.press("&Ok");
    EXPECT_EQ(answer(d), "Já existe valor recebido! Impossivel alterar o contas a receber.");
    EXPECT_TRUE(f.open());
    EXPECT_EQ(prepaidRow("30"), "000300/A 100.00 100.00 0.00 100.00 2");
    EXPECT_EQ(one("SELECT valor_rec_antecipado FROM lumo.contrato WHERE id=30"), "100.00");
    // Back to zero with money received: refused too.
    f.type("Valor Recebido Antecipado:", "0");
    f.press("&Ok");
    EXPECT_EQ(answer(d), "Já existe valor recebido! Impossivel excluir o contas a receber.");
    EXPECT_EQ(prepaidRow("30"), "000300/A 100.00 100.00 0.00 100.00 2");
    cancel(d, f);

    // Zero without money received: the row goes.
    f = edit(d, 31);
    f.type("Valor Recebido Antecipado:", "0");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr WHERE id_lumocont=31"), "0");

    // Billed by another station while open: warning 38 with its values; a
    // changed amount is then refused, the receivables were cut from it.
    f = edit(d, 31);
    f.type("Valor:", "2000,00");
    exec("UPDATE lumo.contrato SET data_faturamento='2026-04-01' WHERE id=31");
    f.press("&Ok");
    EXPECT_EQ(d.message().caption, "Registro não pode ser gravado");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.shows("Data Faturamento:"), "01/04/2026");
    EXPECT_EQ(f.shows("Valor:"), "1.000,00");
    f.type("Valor:", "2000,00");
    f.press("&Ok");
    EXPECT_EQ(d.message().caption, "Aviso");
    EXPECT_EQ(answer(d), "Contrato já faturado! Cancele o faturamento antes de alterar os valores.");
    EXPECT_EQ(one("SELECT valor_contrato FROM lumo.contrato WHERE id=31"), "1000.00");
    cancel(d, f);

    // Opened billed: both amounts disabled.
    f = edit(d, 31);
    EXPECT_FALSE(f.enabled("Valor:"));
    EXPECT_FALSE(f.enabled("Valor Recebido Antecipado:"));
    cancel(d, f);
}

TEST_F(ContractForm, AReceivableThatCannotBeWrittenFailsTheSave) {
    storedContract("40", "400", "100.00");
    exec("INSERT INTO tov.ctr (numero, id_lumocont, status, valor, bcomis, recbt, saldo) VALUES "
         "('000400/A', 40, 2, 100.00, 100.00, 0, 100.00)");
    // A rule of the management software's refuses changes to that row.
    exec("CREATE OR REPLACE FUNCTION public.recusa_ctr() RETURNS trigger LANGUAGE plpgsql AS "
         "$$ BEGIN RAISE EXCEPTION 'recusado'; END $$; "
         "CREATE TRIGGER recusa_ctr BEFORE UPDATE ON tov.ctr FOR EACH ROW WHEN (OLD.id_lumocont = 40) "
         "EXECUTE FUNCTION public.recusa_ctr()");
    Driver d;
    auto f = edit(d, 40);
    f.type("Contato:", "Ana Paula");
    f.type("Valor Recebido Antecipado:", "120,00");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_TRUE(d.message().caption.ends_with(")/ctr")) << d.message().caption;
    d.answer(rt::ui::Ok);
    // The failed statement undid the whole save: nothing stored, the form
    // stays with what was typed.
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    ASSERT_TRUE(f.open());
    auto contract = [] {
        return one("SELECT coalesce(rtrim(contato), '-')||' '||valor_rec_antecipado FROM lumo.contrato WHERE id=40");
    };
    EXPECT_EQ(contract(), "- 100.00");
    EXPECT_EQ(prepaidRow("40"), "000400/A 100.00 100.00 100.00 0.00 2");
    // Once the row may change, the same Ok stores both.
    exec("DROP TRIGGER recusa_ctr ON tov.ctr; DROP FUNCTION public.recusa_ctr()");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_FALSE(f.open());
    EXPECT_EQ(contract(), "Ana Paula 120.00");
    EXPECT_EQ(prepaidRow("40"), "000400/A 120.00 120.00 120.00 0.00 2");
}

// A statement the server refuses at any step of a new contract's save (the
// contract, its prepaid receivable) stores nothing and says why; past the
// last step the save goes through.
TEST_F(ContractForm, ARefusedStepAnywhereInTheSaveStoresNothing) {
    exec("CREATE SEQUENCE IF NOT EXISTS public.passo; CREATE TABLE IF NOT EXISTS public.recusar (n int)");
    exec("CREATE OR REPLACE FUNCTION public.recusa_passo() RETURNS trigger LANGUAGE plpgsql AS "
         "$$BEGIN IF nextval('public.passo') = (SELECT n FROM public.recusar) THEN "
         "RAISE EXCEPTION 'passo % recusado', (SELECT n FROM public.recusar); END IF; "
         "RETURN coalesce(NEW, OLD); END$$");
    exec("CREATE TRIGGER recusa BEFORE UPDATE ON lumo.contrato FOR EACH ROW EXECUTE FUNCTION public.recusa_passo(); "
         "CREATE TRIGGER recusa BEFORE INSERT OR UPDATE ON tov.ctr FOR EACH ROW EXECUTE FUNCTION public.recusa_passo()");
    struct Drop {
        ~Drop() { exec("DROP TRIGGER recusa ON lumo.contrato; DROP TRIGGER recusa ON tov.ctr"); }
    } drop;
    int n = 1;
    for (; n < 10; ++n) {
        SCOPED_TRACE("refused step " + std::to_string(n));
        Driver d;
        open(d, registers::InsertRecord, 0, 1);
        auto f = d.window("Novo");
        f.type("Número:", "500");
        f.type("Data:", "10/03/2026");
        f.tab("Dados do Contrato");
        f.type("Valor:", "1000,00");
        f.type("Valor Recebido Antecipado:", "100,00");
        link(f, 10);
        exec("TRUNCATE public.recusar; INSERT INTO public.recusar VALUES (" + std::to_string(n) +
             "); SELECT setval('public.passo', 1, false)");
        f.press("&Ok");
        if (!d.hasMessage()) {
            cancel(d, f);
            break;
        }
        std::string said;
        while (d.hasMessage()) {
            said += d.message().text + "\n";
            d.answer(rt::ui::Ok);
        }
        EXPECT_NE(said.find("passo " + std::to_string(n) + " recusado"), std::string::npos) << said;
        EXPECT_EQ(one("SELECT count(*) FROM lumo.contrato WHERE numero=500"), "0");
        EXPECT_EQ(one("SELECT count(*) FROM tov.ctr"), "0");
        ASSERT_TRUE(f.open());
        EXPECT_EQ(f.shows("Número:"), "000500");
        cancel(d, f);
    }
    // The contract and its receivable.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(one("SELECT count(*) FROM tov.ctr t JOIN lumo.contrato c ON c.id = t.id_lumocont WHERE c.numero=500"),
              "1");
}

// Another station deletes the contract while this one has it open: a
// subscriber linked then is not stored, and the user is told why.
TEST_F(ContractForm, NoLinkToAContractAnotherStationDeleted) {
    storedContract("40", "400", "0");
    Driver d;
    auto f = edit(d, 40);
    exec("DELETE FROM lumo.contratoxass WHERE id_contrato=40; DELETE FROM lumo.contrato WHERE id=40");
    link(f, 11);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("excluído por outra estação"), std::string::npos) << d.message().text;
    while (d.hasMessage()) d.answer(rt::ui::Ok);
    EXPECT_EQ(links("40"), "");
    cancel(d, f);
}

// Notes longer than the contract stores are refused whole, with a message,
// and stay for the user to shorten; never cut in silence.
TEST_F(ContractForm, NotesLongerThanStoredAreRefusedNotCut) {
    Driver d;
    open(d, registers::InsertRecord);
    auto f = d.window("Novo");
    f.type("Número:", "78");
    f.tab("Outras Informações");
    const std::string quotes(1030, '\'');
    f.type("Observação:", quotes);
    f.type("Número:", "78");   // leaving the notes accepts them
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("1030 caracteres"), std::string::npos) << d.message().text;
    EXPECT_NE(d.message().text.find("1024"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.shows("Observação:"), quotes);
    f.type("Observação:", quotes.substr(0, 1024));
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    link(f, 11);
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    cancel(d, f);
    EXPECT_EQ(one("SELECT length(rtrim(obs)) FROM lumo.contrato WHERE numero=78"), "1024");
}

TEST_F(ContractForm, BadInputStoredAsTyped) {
    std::string notes;
    for (int i = 0; notes.size() < 1024; ++i) notes += i % 50 == 49 ? '\n' : i % 7 == 0 ? '\'' : 'a';
    notes.resize(1024);
    Driver d;
    open(d, registers::InsertRecord);
    auto f = d.window("Novo");
    f.type("Número:", "77");
    f.tab("Dados do Contrato");
    f.type("Valor:", "-5,00");
    f.type("Valor Recebido Antecipado:", "99.999.999.999,99");
    f.tab("Outras Informações");
    f.type("Observação:", notes);
    link(f, 11);
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage()) << d.message().text;
    cancel(d, f);
    EXPECT_EQ(one("SELECT valor_contrato||' '||valor_rec_antecipado FROM lumo.contrato WHERE numero=77"),
              "-5.00 99999999999.99");
    EXPECT_EQ(one("SELECT (rtrim(obs) = " + TXTSQL(notes) + ")::text FROM lumo.contrato WHERE numero=77"), "true");
}

}  // namespace
