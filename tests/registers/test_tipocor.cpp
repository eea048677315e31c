// Customer types through the headless driver: automatic numbering over the
// "TPC" rows of auxiliar, the placeholder on every way out, duplicate codes,
// two stations numbering at once, delete refused while customers use a type,
// and the sigla key of auxiliar (blanks left out, case ignored).
#include <filesystem>
#include <string>

#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "registers/customers/tipocor.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// SetUp and the first test remove this same file under the spelling "../dados/auxiliar.tps", so
// the two spellings must change together.
constexpr const char* AuxPath = "..\\dados\\auxiliar.tps";

// What a form or list left in the globals when it returned. The fields keep their initial values
// while the window is still open, so read them only after it has closed.
struct Outcome {
    rt::Long response = -1;
    rt::Long id = 0, codigo = 0;
    std::string descricao;
};

// Types live in the local file auxiliar, customers in the SQL table tov.corrent. SetUp empties
// both, so the codes and ids expected in the tests can be exact.
class TipoCor : public regtest::Fixture {
protected:
    static void SetUpTestSuite() { makeDatabase({{"tov0001.sql", "tov.corrent"}}); }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip raised in the base SetUp leaves only that function, so it has to be tested again
        // here before the database is touched.
        if (IsSkipped()) return;
        if (!db_) return;
        // The database is made once for the whole suite, so customers inserted by an earlier test
        // would still count as users of a type.
        db_->exec("TRUNCATE tov.corrent");
        std::filesystem::create_directories("../dados");
        // Numbering continues from the rows in the file, so a leftover one would spoil the
        // expected codes. Removing a file that does not exist is not an error.
        std::filesystem::remove("../dados/auxiliar.tps");
        std::filesystem::remove("../dados/antigo.tps");
        // The last test points this at antigo.tps, so it is set again for each test.
        diret.rec.auxiliar = AuxPath;
        registers::forgetLastSaved();
        loginWith("Tipo Correntista", 1);
    }
    void TearDown() override {
        // A failed assertion inside add() returns before its own close(), which can leave the file
        // open until here.
        auxiliar.close();
        regtest::Fixture::TearDown();
    }
    // Writes a row directly, past the form, with the id and code exactly as given. A failed
    // assertion leaves only this function; the calling test goes on.
    static void add(rt::Long id, const char* tipo, rt::Long codigo, const char* descricao, const char* sigla = "") {
        auxiliar.open();
        auxiliar.clear();
        auxiliar.rec.id = id;
        auxiliar.rec.tipo = tipo;
        auxiliar.rec.codigo = codigo;
        auxiliar.rec.descricao = descricao;
        auxiliar.rec.sigla = sigla;
        ASSERT_EQ(auxiliar.add(), 0) << rt::db::fileerror();
        auxiliar.close();
    }
    // "id/tipo/codigo/descricao" of every row, in id order.
    static std::string rows() {
        // Reads through the shared record and overwrites it, so whatever a form left there must be
        // copied first. Rows of other tipos are included, and a forgotten placeholder would show
        // up as an extra entry.
        std::string out;
        auxiliar.open();
        auxiliar.clear();
        auxiliar.setFrom("KEYID");
        while (auxiliar.next() == 0)
            out += (out.empty() ? "" : ",") + std::to_string(auxiliar.rec.id) + "/" +
                   std::string(auxiliar.rec.tipo.clipped()) + "/" + std::to_string(auxiliar.rec.codigo) + "/" +
                   std::string(auxiliar.rec.descricao.clipped());
        auxiliar.close();
        return out;
    }
    // Runs the form under the driver and returns while it is open, so the test can work its
    // fields. The outcome is captured by reference and must live until the form has closed.
    static void startInsert(Driver& d, Outcome& out, const char* name = "insert") {
        d.start(
            [&out] {
                auxiliar.clear();
                GlobalRequest = registers::InsertRecord;
                UpdateTipoCor();
                // The response and the record are globals that the next procedure reuses, so they
                // are copied as soon as the form returns.
                out.response = GlobalResponse;
                out.id = auxiliar.rec.id;
                out.codigo = auxiliar.rec.codigo;
                out.descricao = std::string(auxiliar.rec.descricao.clipped());
            },
            name);
    }
};

TEST_F(TipoCor, NumberingStartsAtOneAndTakesTheIdAboveEveryRow) {
    {
        // The inner block ends this driver before the file is removed and a second driver starts
        // on a new one.
        Driver d;
        Outcome out;
        startInsert(d, out);
        auto f = d.window("Novo");
        EXPECT_EQ(f.shows("Código:"), "000001");
        f.enter("Descrição:", "Varejo");
        f.press("&Ok");
        // Ok saves and keeps the form open for another type, so Cancela is what ends it. The
        // answer is still RequestCompleted because a row was saved.
        f.press("&Cancela");
        EXPECT_EQ(out.response, registers::RequestCompleted);
    }
    EXPECT_EQ(rows(), "1/TPC/1/Varejo");
    std::filesystem::remove("../dados/auxiliar.tps");
    // States only: code 1, an id above theirs.
    add(7, "EST", 35, "São Paulo", "SP");
    add(9, "EST", 42, "Santa Catarina", "SC");
    Driver d;
    Outcome out;
    startInsert(d, out);
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Código:"), "000001");
    f.enter("Descrição:", "Atacado");
    f.press("&Ok");
    f.press("&Cancela");
    // The id is counted over the whole file, 9 + 1 = 10, while the code looks at TPC rows only, so
    // 35 and 42 do not raise it.
    EXPECT_EQ(rows(), "7/EST/35/São Paulo,9/EST/42/Santa Catarina,10/TPC/1/Atacado");
}

TEST_F(TipoCor, TwoInsertsThenCancelLeaveTwoTypesNoPlaceholderAndAnswerTheSecond) {
    add(1, "TPC", 1, "Varejo");
    Driver d;
    Outcome out;
    startInsert(d, out);
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Código:"), "000002");
    // A code another type has is named by its key; the form stays.
    f.enter("Código:", "1");
    f.enter("Descrição:", "Repetido");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Código + Tipo"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    ASSERT_TRUE(d.hasWindow("Novo"));
    // The refused form keeps the typed 1, so the free code has to be put back by hand.
    f.enter("Código:", "2");
    f.enter("Descrição:", "Atacado");
    f.press("&Ok");
    EXPECT_EQ(f.shows("Código:"), "000003");
    EXPECT_EQ(f.shows("Descrição:"), "");
    f.enter("Descrição:", "Governo");
    f.press("&Ok");
    f.press("&Cancela");
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(out.response, registers::RequestCompleted);
    // By now the form was primed for a fourth type. Cancel drops that placeholder and leaves the
    // last saved type in the record, hence 3 and "Governo".
    EXPECT_EQ(out.codigo, 3);
    EXPECT_EQ(out.descricao, "Governo");
    EXPECT_EQ(rows(), "1/TPC/1/Varejo,2/TPC/2/Atacado,3/TPC/3/Governo");

    // Closing an untouched insert form removes its placeholder too.
    Outcome none;
    startInsert(d, none);
    // The cancelled placeholder used up no number, so 4 is offered again.
    EXPECT_EQ(d.window("Novo").shows("Código:"), "000004");
    d.window("Novo").close();
    EXPECT_EQ(none.response, registers::RequestCancelled);
    EXPECT_EQ(rows(), "1/TPC/1/Varejo,2/TPC/2/Atacado,3/TPC/3/Governo");
}

TEST_F(TipoCor, AStationHoldingTheFileMakesTheOtherRetryAndBothGetTheirOwnCodes) {
    Driver d;
    Outcome first, second;
    startInsert(d, first, "estacao1");
    auto f1 = d.window("Novo");
    EXPECT_EQ(f1.shows("Código:"), "000001");
    // The first form holds its placeholder: the second cannot add its own.
    startInsert(d, second, "estacao2");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Auto Increment Error");
    f1.enter("Descrição:", "Primeiro");
    f1.press("&Ok");
    f1.press("&Cancela");
    // Retry comes after the first form has closed and its placeholder is gone. Numbering is then
    // worked out afresh: code 1 is saved, so the second station gets 2.
    d.answer(rt::ui::Retry);
    ASSERT_TRUE(d.hasWindow("Novo"));
    auto f2 = d.window("Novo");
    EXPECT_EQ(f2.shows("Código:"), "000002");
    f2.enter("Descrição:", "Segundo");
    f2.press("&Ok");
    f2.press("&Cancela");
    EXPECT_EQ(rows(), "1/TPC/1/Primeiro,2/TPC/2/Segundo");

    // Cancel on the warning: no row is left behind.
    startInsert(d, first, "estacao1");
    startInsert(d, second, "estacao2");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Cancel);
    // This outcome held RequestCompleted from the earlier run, so the new value proves that the
    // second run ended by itself.
    EXPECT_EQ(second.response, registers::RequestCancelled);
    d.window("Novo").close();
    EXPECT_EQ(rows(), "1/TPC/1/Primeiro,2/TPC/2/Segundo");
}

TEST_F(TipoCor, ListShowsTypesOnlyAndRefusesToDeleteATypeInUse) {
    add(1, "TPC", 1, "Varejo");
    add(2, "TPC", 2, "Atacado");
    add(3, "EST", 35, "São Paulo", "SP");
    // Both customers have type 1, which gives the count of 2 in the refusal below.
    db_->exec("INSERT INTO tov.corrent (id_corrent, id_tipo) VALUES (1, 1), (2, 1)");
    Driver d;
    Outcome out;
    d.start(
        [&out] {
            auxiliar.clear();
            GlobalRequest = 0;
            BrwTipoCor();
            out.response = GlobalResponse;
        },
        "BrwTipoCor");
    auto w = d.window("Tipo Correntista");
    auto listed = w.rows("list");
    ASSERT_EQ(listed.size(), 2u);
    // The order is by description, not id: Atacado, id 2, is row 0 and Varejo, id 1, is row 1. The
    // highlights below rely on this.
    EXPECT_EQ(listed[0][1], "Atacado");
    EXPECT_EQ(listed[1][1], "Varejo");
    // Access alone inserts, changes and deletes.
    EXPECT_TRUE(w.enabled("&Novo"));
    EXPECT_TRUE(w.enabled("E&xcluir"));
    w.key(rt::ui::CtrlF8);
    auto names = useraccess::declaredNames("Tipo Correntista");
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[0], "Access");
    EXPECT_EQ(names[1], "");

    w.highlight("list", 1);
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Este tipo de correntista não pode ser excluído:|2 correntistas são deste tipo.");
    d.answer(rt::ui::Ok);
    // The refusal ends the attempt; no confirmation follows it.
    EXPECT_FALSE(d.hasMessage());
    w.highlight("list", 0);
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);   // the confirmation
    EXPECT_EQ(w.rows("list").size(), 1u);

    // The code cannot be changed once saved.
    w.press("&Editar");
    auto f = d.window("Editar");
    EXPECT_TRUE(f.readOnly("Código:"));
    f.press("&Cancela");
    w.press("&Fechar");
    EXPECT_EQ(rows(), "1/TPC/1/Varejo,3/EST/35/São Paulo");
}

TEST_F(TipoCor, SiglasMayBeBlankManyTimesAndAreUniqueInAnyCaseAlsoInOlderFiles) {
    // Adds the same five rows to the file at the given path. Codes equal ids, so only the sigla
    // can cause a duplicate: "sp" collides with "SP", while the two blanks do not collide.
    auto siglas = [](const char* path) {
        auxiliar.setName(path);
        ASSERT_EQ(auxiliar.open(), 0) << rt::db::fileerror();
        struct { rt::Long id; const char* sigla; int rc; } cases[] = {
            {1, "", 0}, {2, "", 0}, {3, "SP", 0}, {4, "sp", rt::db::DupKeyErr}, {5, "Rj", 0}};
        for (auto& c : cases) {
            auxiliar.clear();
            auxiliar.rec.id = c.id;
            auxiliar.rec.tipo = "EST";
            auxiliar.rec.codigo = c.id;
            auxiliar.rec.sigla = c.sigla;
            EXPECT_EQ(auxiliar.add(), c.rc) << c.id;
        }
        auxiliar.close();
        // Drops the explicit name so that it does not carry over to later opens of the shared
        // table.
        auxiliar.setName({});
    };
    siglas(AuxPath);

    // A file made with the sigla key as it was: its keys are rebuilt at start-up.
    struct Old : AuxiliarRecord {
        static const rt::db::TableDecl& decl() {
            static rt::db::TableDecl d = [] {
                rt::db::TableDecl o = AuxiliarRecord::decl();
                for (auto& k : o.keys) k.options = 0;
                o.physicalName = {};
                return o;
            }();
            return d;
        }
    };
    {
        // SetUp removed antigo.tps, so this open creates it. The block closes the old table before
        // auxiliar opens the file.
        rt::db::TableOf<Old> old;
        old.setName("..\\dados\\antigo.tps");
        ASSERT_EQ(old.open(), 0) << rt::db::fileerror();
    }
    diret.rec.auxiliar = "..\\dados\\antigo.tps";
    auxiliar.setName("..\\dados\\antigo.tps");
    // The differing key options make the normal open refuse the file until its keys are rebuilt.
    EXPECT_EQ(auxiliar.open(), rt::db::InvalidFileErr);
    auxiliar.setName({});
    ASSERT_EQ(upgradeLocalKeys(), 0);
    EXPECT_EQ(upgradeLocalKeys(), 0);   // nothing left to do
    siglas("..\\dados\\antigo.tps");
}

}  // namespace
