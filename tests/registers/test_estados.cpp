// States through the headless driver: numbering over the whole of auxiliar
// (id) and within the kind (code), the placeholder on every way out, the
// sigla key's warning, regions offered once, and the list's rows and rights.
#include <filesystem>
#include <string>
#include <thread>

#include "data/tables/local.h"
#include "registers/common/frame.h"
#include "registers/reference/estados.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// Names the same file that SetUp creates the folder for and removes under "../dados/auxiliar.tps";
// the two spellings must change together.
constexpr const char* AuxPath = "..\\dados\\auxiliar.tps";

// Each test starts with no auxiliar file. add() seeds it, a form or list runs on the Driver, and
// rows() reads back what is left. The auxiliar record is global, so the helpers, the test body and
// the form all share one buffer.
class Estados : public regtest::Fixture {
protected:
    static void SetUpTestSuite() { makeDatabase({{"dulvanfn01.sql", "dulvan.log"}}); }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to look for
        // itself before it touches files or the login.
        if (IsSkipped() || !db_) return;
        std::filesystem::create_directories("../dados");
        std::filesystem::remove("../dados/auxiliar.tps");
        diret.rec.auxiliar = AuxPath;
        registers::forgetLastSaved();
        loginWith("Estados", 1 | 2 | 4 | 8);
    }
    void TearDown() override {
        // Closed here too because a failed ASSERT inside add() returns before add() reaches its
        // own close().
        auxiliar.close();
        regtest::Fixture::TearDown();
    }
    // Returns void because ASSERT_EQ needs it. A failure leaves only this helper, and the test
    // that called it goes on.
    static void add(rt::Long id, const char* tipo, rt::Long codigo, const char* descricao, const char* sigla = "",
                    const char* regiao = "") {
        auxiliar.open();
        auxiliar.clear();
        auxiliar.rec.id = id;
        auxiliar.rec.tipo = tipo;
        auxiliar.rec.codigo = codigo;
        auxiliar.rec.descricao = descricao;
        auxiliar.rec.sigla = sigla;
        // For a state, the region's name is held in ie_subst_trib; stateRegions() and the list's
        // column 3 are checked against what is put here.
        auxiliar.rec.ie_subst_trib = regiao;
        ASSERT_EQ(auxiliar.add(), 0) << rt::db::fileerror();
        auxiliar.close();
    }
    // "id/tipo/codigo/sigla" of every row, in id order.
    static std::string rows() {
        std::string out;
        auxiliar.open();
        auxiliar.clear();
        // Started from a cleared record, KEYID walks the rows upwards from the lowest id, so the
        // string does not depend on the order of insertion.
        auxiliar.setFrom("KEYID");
        while (auxiliar.next() == 0)
            out += (out.empty() ? "" : ",") + std::to_string(auxiliar.rec.id) + "/" +
                   std::string(auxiliar.rec.tipo.clipped()) + "/" + std::to_string(auxiliar.rec.codigo) + "/" +
                   std::string(auxiliar.rec.sigla.clipped());
        auxiliar.close();
        return out;
    }
    // The lambda fills response and codigo when Updateestados returns, so both variables must
    // outlive the window. Until then they keep their starting values, and -1 in response means the
    // form has not ended.
    static void startInsert(Driver& d, rt::Long& response, rt::Long* codigo = nullptr) {
        d.start([&response, codigo] {
            auxiliar.clear();
            // The request is handed over through a global, so it is set directly before the call
            // and the answer is read directly after it.
            GlobalRequest = registers::InsertRecord;
            Updateestados();
            response = GlobalResponse;
            if (codigo) *codigo = auxiliar.rec.codigo;
        });
    }
};

TEST_F(Estados, TheFirstStateAfterOtherKindsContinuesTheIdAndStartsTheCode) {
    add(7, "TPC", 1, "Varejo");
    add(9, "TPC", 2, "Atacado");
    Driver d;
    rt::Long response = -1, codigo = 0;
    startInsert(d, response, &codigo);
    auto f = d.window("Novo");
    // The highest id in the file is 9, of another kind, so the form shows 10, padded to three
    // digits.
    EXPECT_EQ(f.shows("Id:"), "010");
    f.enter("Sigla:", "SP");
    f.enter("Nome:", "São Paulo");
    f.enter("Região:", "Sudeste");
    f.press("&Ok");
    EXPECT_EQ(f.shows("Id:"), "011");   // the next state numbered at once
    EXPECT_EQ(f.shows("Nome:"), "");
    f.enter("Sigla:", "RJ");
    f.enter("Nome:", "Rio de Janeiro");
    f.press("&Ok");
    f.press("&Cancela");   // the third, unsaved: its row goes
    // The last press was Cancel, yet the answer is completed, because two states had been saved
    // before it.
    EXPECT_EQ(response, registers::RequestCompleted);
    // The record is back on the last saved state, RJ with code 2, and not on the abandoned third.
    EXPECT_EQ(codigo, 2);
    // The id runs on from TPC's 9 to 10 and 11, while the code starts at 1 for EST although TPC
    // has reached 2. A placeholder left behind would show as a row 12.
    EXPECT_EQ(rows(), "7/TPC/1/,9/TPC/2/,10/EST/1/SP,11/EST/2/RJ");
    // Two saves give two audit rows; the abandoned placeholder adds none.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE tabela='auxiliar' AND operacao='INC'"), "2");

    // Cancelled at once: no row, answer 2.
    rt::Long none = -1;
    startInsert(d, none);
    d.window("Novo").press("&Cancela");
    EXPECT_EQ(none, registers::RequestCancelled);
    EXPECT_EQ(rows(), "7/TPC/1/,9/TPC/2/,10/EST/1/SP,11/EST/2/RJ");
}

TEST_F(Estados, SiglasAreUniqueInAnyCaseAndMayBeBlank) {
    add(1, "EST", 1, "São Paulo", "SP");
    Driver d;
    rt::Long response = -1;
    startInsert(d, response);
    auto f = d.window("Novo");
    // Lower case on purpose: it must collide with the stored "SP".
    f.enter("Sigla:", "sp");
    f.enter("Nome:", "Outro");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: Sigla");
    d.answer(rt::ui::Ok);
    // The form is still open after the refusal, so the same insert goes on with a blank sigla. The
    // next state leaves the field as it comes up, which gives two blank siglas in a row.
    f.enter("Sigla:", "");
    f.enter("Nome:", "Sem sigla 1");
    f.press("&Ok");
    f.enter("Nome:", "Sem sigla 2");
    f.press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    f.press("&Cancela");
    // The refused attempt used up no number: the next state saved gets id 2 and code 2.
    EXPECT_EQ(rows(), "1/EST/1/SP,2/EST/2/,3/EST/3/");
}

TEST_F(Estados, AHoldRefusedLeavesNoRow) {
    add(1, "EST", 1, "São Paulo", "SP");
    // Another connection holds the file's write lock until released.
    rt::db::TableOf<AuxiliarRecord> other;
    std::thread holder;
    std::atomic<bool> release{false}, held{false};
    holder = std::thread([&] {
        // The thread works through its own table object, so its lock is a rival to the form's and
        // does not share the global auxiliar's state.
        other.setName(AuxPath);
        ASSERT_EQ(other.open(), 0);
        other.rec.id = 1;
        EXPECT_EQ(other.hold(1), 0);
        // Set only once hold() has returned, so the insert cannot start before the lock is taken.
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        other.release();
        other.close();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Driver d;
    rt::Long response = -1;
    startInsert(d, response);
    std::string boxes;
    // Neither the number nor the order of the boxes is fixed here. The auto increment box gets
    // Cancel, so the insert is given up, and other boxes get Ok.
    while (d.hasMessage()) {
        boxes += d.message().caption + ": " + d.message().text + "\n";
        d.answer(d.message().caption == "Auto Increment Error" ? rt::ui::Cancel : rt::ui::Ok);
    }
    d.idle();
    // The lock is let go only after the insert has ended, and the join makes sure the other
    // connection is closed before rows() reads the file.
    release = true;
    holder.join();
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(response, registers::RequestCancelled);
    EXPECT_EQ(rows(), "1/EST/1/SP");
}

TEST_F(Estados, RegionsAreOfferedOnceAndTheListShowsStatesOnly) {
    add(1, "EST", 2, "Rio de Janeiro", "RJ", "Sudeste");
    add(2, "EST", 1, "São Paulo", "SP", "Sudeste");
    add(3, "EST", 3, "Paraná", "PR", "Sul");
    add(4, "TPC", 1, "Varejo", "", "Norte");
    // Sudeste is on two states and comes once; Norte is on a TPC row and does not come at all.
    EXPECT_EQ(stateRegions(), (std::vector<std::string>{"Sudeste", "Sul"}));
    Driver d;
    rt::Long response = -1;
    d.start([&] {
        GlobalRequest = 0;
        BRWESTADO();
        response = GlobalResponse;
    });
    auto w = d.window("Estados");
    // The rows come in the order of their ids, 1 to 3; by code SP, with code 1, would stand first.
    EXPECT_EQ(regtest::columnOf(w, "list", 1), (std::vector<std::string>{"RJ", "SP", "PR"}));
    EXPECT_EQ(regtest::columnOf(w, "list", 3), (std::vector<std::string>{"Sudeste", "Sudeste", "Sul"}));
    EXPECT_FALSE(w.visible("&Selecionar"));
    w.key(rt::ui::CtrlF8);
    auto names = useraccess::declaredNames("Estados");
    ASSERT_EQ(names.size(), 32u);
    // Joining the three names checks slots 1 to 3 and their order in one comparison.
    EXPECT_EQ(names[1] + names[2] + names[3], "NovoEditarExcluir");
    w.press("&Fechar");
    EXPECT_EQ(response, registers::RequestCancelled);
}

}  // namespace
