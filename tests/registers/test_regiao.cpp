// The regions register through the headless driver: rights, paging, locators,
// filters, select mode, insert, change, delete, conflicts, history key, Log.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/customers/regiao.h"
#include "runtime/ui/warning.h"
#include "tests/registers/support.h"

using rt::ui::headless::Driver;

namespace {

// Carries the values the started procedure left in the globals, copied out once it returns. Until
// then response stays at -1, so a window that is still open reads as not answered.
struct Outcome {
    rt::Long response = -1;
    rt::Long id = 0;
    std::string descricao;
};

// Gives each test empty tables, no remembered last saved values and the four rights. What a test
// needs beyond that it seeds or sets itself.
class Regiao : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"tov0001.sql", "tov.regiao"}, {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this body has to
        // stop by itself before it touches the database.
        if (IsSkipped()) return;
        if (!db_) return;
        // RESTART IDENTITY puts the id sequence back to its start, so ids do not depend on the
        // tests that ran before.
        db_->exec("TRUNCATE tov.regiao RESTART IDENTITY CASCADE; TRUNCATE dulvan.log");
        // The values behind the history key are not in the tables, so TRUNCATE does not reach
        // them. The history test relies on starting with none.
        registers::forgetLastSaved();
        // Each bit stands for one declared name in order: 1 opens the list, 2 is Novo, 4 is Editar
        // and 8 is Excluir.
        loginWith("Regiões", 1 | 2 | 4 | 8);
    }
    // Builds one INSERT for all rows, so {1, "Norte"} and {2, "Sul"} become (1, 'Norte', 1), (2,
    // 'Sul', 1). The ids are written explicitly, which leaves the sequence where it was. The one
    // ativa value applies to every row of the call, and rows must not be empty, since VALUES needs
    // at least one.
    static void seed(const std::vector<std::pair<int, std::string>>& rows, int ativa = 1) {
        std::string values;
        for (auto& [id, d] : rows)
            values += (values.empty() ? "" : ", ") + std::string("(") + std::to_string(id) + ", '" + d + "', " +
                      std::to_string(ativa) + ")";
        db_->exec("INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES " + values);
    }
    // Starts the list as the menu would (request 0) or as a lookup (4).
    static void startList(Driver& d, Outcome& out, rt::Long request = 0, std::string callerDescricao = {}) {
        // The call inside lasts as long as the window, while startList returns with the window
        // still open. The request and description are therefore captured by value, and out, held
        // by reference, must outlive the procedure.
        d.start(
            [&out, request, callerDescricao] {
                // Clearing comes first, because it would wipe the caller's description set on the
                // next line. In select mode that description decides which row is highlighted at
                // the start.
                regiao.clear();
                regiao.rec.descricao = callerDescricao;
                GlobalRequest = request;
                BrwRegiao();
                out.response = GlobalResponse;
                out.id = regiao.rec.id_regiao;
                out.descricao = std::string(regiao.rec.descricao.clipped());
            },
            "BrwRegiao");
    }
    // Reads the id from the first column of the highlighted row, or gives 0 when no row is
    // highlighted. It looks the window up again on each call, so it follows the list after every
    // key.
    static int highlightedId(Driver& d) {
        auto w = d.window("Regiões");
        int h = w.highlighted("list");
        if (h < 0) return 0;
        return std::stoi(w.rows("list")[static_cast<std::size_t>(h)][0]);
    }
};

TEST_F(Regiao, RightsAreReadOnOpenAndOnEveryFocusAndDeclaredWithCtrlF8) {
    seed({{1, "Norte"}});
    {
        // With no bit set the list shows the refusal instead of its window. The message has to be
        // answered before the call returns and out.response gets its value.
        loginWith("Regiões", 0);
        Driver d;
        Outcome out;
        startList(d, out);
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().text, useraccess::AccessRefusedText);
        d.answer(rt::ui::Ok);
        EXPECT_FALSE(d.hasWindow("Regiões"));
        EXPECT_EQ(out.response, registers::RequestCancelled);
    }
    // Only the access bit: the list opens, but its three update buttons stay off.
    setRights("Regiões", 1);
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Regiões");
    EXPECT_FALSE(w.enabled("&Novo"));
    EXPECT_FALSE(w.enabled("&Editar"));
    EXPECT_FALSE(w.enabled("E&xcluir"));
    // A key does nothing without the right either.
    w.key("list", rt::ui::Key::Insert);
    EXPECT_FALSE(d.hasWindow("Novo"));

    setRights("Regiões", 1 | 4);
    // The new rights were stored while the window was open. It picks them up when it gets the
    // focus, so without this line Editar would still be off.
    w.activate();
    EXPECT_FALSE(w.enabled("&Novo"));
    EXPECT_TRUE(w.enabled("&Editar"));
    EXPECT_FALSE(w.enabled("E&xcluir"));

    w.key(rt::ui::CtrlF8);
    // The names come back in bit order, so names[2] belongs to the value 4 that switched Editar on
    // above. An unused position holds an empty name.
    auto names = useraccess::declaredNames("Regiões");
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[0], "Access");
    EXPECT_EQ(names[1], "Novo");
    EXPECT_EQ(names[2], "Editar");
    EXPECT_EQ(names[3], "Excluir");
    EXPECT_EQ(names[4], "");
    // Leaving the list without a choice answers as cancelled, the same as a refused opening.
    w.press("&Fechar");
    EXPECT_EQ(out.response, registers::RequestCancelled);
}

TEST_F(Regiao, PagingOverDuplicatesNeitherSkipsNorRepeatsARow) {
    std::vector<std::pair<int, std::string>> rows;
    const char* names[] = {"Norte", "Sul", "Leste", "Oeste"};
    // Four names over 45 rows give runs of 11 or 12 equal descriptions; Norte, for instance, has
    // ids 4, 8 and so on to 44. A list that continued from the description alone would lose or
    // repeat rows inside such a run.
    for (int i = 1; i <= 45; ++i) rows.push_back({i, names[i % 4]});
    seed(rows);
    std::vector<int> expected;
    {
        // The order the database gives the key with the id appended.
        rt::db::TableOf<SqlRecord> q;
        q.open();
        // Asking the database for the order keeps the expectation on the same collation as the
        // list. The ativa filter matches the list's opening choice.
        q.sendSQL("SELECT id_regiao FROM tov.regiao WHERE ativa=1 ORDER BY descricao, id_regiao");
        while (q.next() == 0) expected.push_back(std::stoi(std::string(q.rec.c1.clipped())));
    }
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Regiões");
    // The first row is highlighted on opening and counts as seen, so the loop starts at 1 and
    // makes 44 steps for 45 rows.
    std::vector<int> seen{highlightedId(d)};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        w.scroll("list", rt::ui::Key::Down);
        seen.push_back(highlightedId(d));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(w.thumbAt("list"), 100);
    std::vector<int> back{highlightedId(d)};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        w.scroll("list", rt::ui::Key::Up);
        back.push_back(highlightedId(d));
    }
    // The way up collects the ids from last to first, so they are turned round before comparing.
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, expected);
    EXPECT_EQ(w.thumbAt("list"), 0);

    // Page by page: the pages join without gap or overlap.
    std::vector<int> paged;
    // Reads the ids of the rows now on the page, from top to bottom.
    auto page = [&] {
        std::vector<int> ids;
        for (auto& r : w.rows("list")) ids.push_back(std::stoi(r[0]));
        return ids;
    };
    auto first = page();
    paged.insert(paged.end(), first.begin(), first.end());
    // The limit of ten pages ends the loop even if the list stops moving. The comparison below
    // then fails instead of the test hanging.
    for (int guard = 0; guard < 10 && paged.size() < expected.size(); ++guard) {
        auto before = page();
        w.scroll("list", rt::ui::Key::PgDn);
        auto now = page();
        // Only the rows that are new on the page count.
        auto it = std::find(now.begin(), now.end(), before.back());
        paged.insert(paged.end(), it == now.end() ? now.begin() : it + 1, now.end());
    }
    EXPECT_EQ(paged, expected);
    w.scroll("list", rt::ui::Key::Home);
    EXPECT_EQ(highlightedId(d), expected.front());
    w.scroll("list", rt::ui::Key::End);
    EXPECT_EQ(highlightedId(d), expected.back());
    // The thumb positions 0 and 100 must reach the same ends as Home and End.
    w.thumb("list", 0);
    EXPECT_EQ(highlightedId(d), expected.front());
    w.thumb("list", 100);
    EXPECT_EQ(highlightedId(d), expected.back());
}

TEST_F(Regiao, LocatorsJumpToTheTypedValueOrTheNextOne) {
    // By description the order is Acre, Bahia, Sergipe, Sudeste, Sul, Tocantins, which is ids 3,
    // 30, 7, 15, 12, 20. The two orders differ, so a locator that searched the wrong key would
    // land on another row.
    seed({{3, "Acre"}, {12, "Sul"}, {15, "Sudeste"}, {7, "Sergipe"}, {20, "Tocantins"}, {30, "Bahia"}});
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Regiões");
    w.focus("list");
    w.typeHere("S");
    EXPECT_EQ(highlightedId(d), 7);     // Sergipe
    EXPECT_EQ(w.shows("Descrição:"), "S");
    w.typeHere("U");
    EXPECT_EQ(highlightedId(d), 15);    // Sudeste: the first at or after SU
    // Taking the U off leaves "S", and the search runs again from that shorter text, back to
    // Sergipe.
    w.key(rt::ui::Key::Backspace);
    EXPECT_EQ(highlightedId(d), 7);
    // The text becomes "SZ". The three Backspaces leave "S", then nothing, and the last one meets
    // an empty text.
    w.typeHere("Z");
    w.key(rt::ui::Key::Backspace);
    w.key(rt::ui::Key::Backspace);
    w.key(rt::ui::Key::Backspace);     // on an empty text: nothing
    // The tab's entry sets the text too.
    w.enter("Descrição:", "ta");
    EXPECT_EQ(highlightedId(d), 20);    // Tocantins

    // The incremental locator stops at 30 characters.
    w.focus("list");
    w.typeHere(std::string(35, 'z'));
    EXPECT_EQ(w.shows("Descrição:").size(), 30u);

    w.tab("Id");
    w.focus("list");
    // On the Id tab a digit typed in the list moves the focus to the entry and becomes its first
    // character; the list itself keeps no text.
    w.typeHere("1");
    EXPECT_EQ(w.focused(), "Id da Região:");
    EXPECT_EQ(w.shows("Id da Região:"), "1");
    w.enter("Id da Região:", "12");
    EXPECT_EQ(highlightedId(d), 12);
    EXPECT_EQ(w.focused(), "Id");   // the list, named by its first column
    // Of the ids 3, 7, 12, 15, 20 and 30, the first not below 13 is 15. Once the search is done
    // the entry is back at zero.
    w.enter("Id da Região:", "13");
    EXPECT_EQ(highlightedId(d), 15);    // the next id
    EXPECT_EQ(w.shows("Id da Região:"), "000000");
}

TEST_F(Regiao, InsertStaysOpenAndReturnsTheLastRowInactiveRowsFollowTheFilter) {
    seed({{1, "Norte"}});
    // The seeded id 1 did not advance the sequence. Setting it to 1 makes the next value 2, so the
    // new rows stay clear of the seeded one.
    db_->exec("SELECT setval('tov.regiao_id_regiao_seq', 1)");
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Regiões");
    w.press("&Novo");
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Descrição:"), "");
    EXPECT_FALSE(f.checked("Ativa"));
    // Ativa is left unchecked, so Centro is saved as inactive. That is what hides it from the list
    // until the filter changes.
    f.enter("Descrição:", "Centro");
    f.press("&Ok");
    ASSERT_TRUE(d.hasWindow("Novo"));   // stays open for the next one
    EXPECT_EQ(f.shows("Descrição:"), "");
    f.enter("Descrição:", "Litoral");
    f.press("Ativa");
    f.press("&Ok");
    // The form is blank again after the second save, so cancelling only closes it. Both inserts
    // stay in the table.
    f.press("&Cancela");
    EXPECT_FALSE(d.hasWindow("Novo"));
    // Inactive "Centro" is not listed under "Ativas"; "Litoral" is, and highlighted.
    EXPECT_EQ(w.highlighted("list") >= 0 ? w.rows("list")[w.highlighted("list")][1] : "", "Litoral");
    for (auto& r : w.rows("list")) EXPECT_NE(r[1], "Centro");
    w.choose("Listar:", "Todas");
    // Centro sorts before Litoral and Norte, so the list goes to its top before the page is
    // searched for it.
    w.scroll("list", rt::ui::Key::Home);
    bool centro = false;
    for (auto& r : w.rows("list")) centro = centro || r[1] == "Centro";
    EXPECT_TRUE(centro);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='INC' AND tabela='regiao'"), "2");
    // The audit row must carry the id the new record got from the database, which is known only
    // after the insert.
    EXPECT_EQ(one("SELECT id FROM dulvan.log WHERE descricao='Litoral'"),
              one("SELECT id_regiao FROM tov.regiao WHERE descricao='Litoral'"));
    w.press("&Fechar");
}

TEST_F(Regiao, InsertFormClosedAfterTwoInsertsAnswersTheSecondRow) {
    Driver d;
    Outcome out;
    d.start(
        [&out] {
            // Calls the form directly, without a list around it. The request is read from the
            // global, so it is set just before the call.
            regiao.clear();
            GlobalRequest = registers::InsertRecord;
            Updateregiao();
            out.response = GlobalResponse;
            out.descricao = std::string(regiao.rec.descricao.clipped());
            out.id = regiao.rec.id_regiao;
        },
        "insert");
    auto f = d.window("Novo");
    f.enter("Descrição:", "Um");
    f.press("&Ok");
    f.enter("Descrição:", "Dois");
    f.press("&Ok");
    // The form on screen is the blank one for a third row. Closing it must still answer completed
    // and leave the second saved row in the record, not the blank values.
    f.close();
    EXPECT_EQ(out.response, registers::RequestCompleted);
    EXPECT_EQ(out.descricao, "Dois");
    EXPECT_EQ(std::to_string(out.id), one("SELECT id_regiao FROM tov.regiao WHERE descricao='Dois'"));

    // With nothing saved, the same close answers cancelled.
    Outcome none;
    d.start(
        [&none] {
            regiao.clear();
            GlobalRequest = registers::InsertRecord;
            Updateregiao();
            none.response = GlobalResponse;
        },
        "insert");
    d.window("Novo").close();
    EXPECT_EQ(none.response, registers::RequestCancelled);
}

TEST_F(Regiao, ChangeWithoutEditWritesNothingButTheAuditRow) {
    seed({{5, "Norte"}});
    // PostgreSQL changes xmin whenever an UPDATE writes the row, even with equal values. The same
    // xmin after Ok therefore proves that no UPDATE touched the row, which comparing the columns
    // could not show.
    std::string xmin = one("SELECT xmin::text FROM tov.regiao WHERE id_regiao=5");
    Driver d;
    Outcome out;
    startList(d, out);
    d.window("Regiões").press("&Editar");
    auto f = d.window("Editar");
    EXPECT_EQ(f.shows("Descrição:"), "Norte");
    EXPECT_TRUE(f.readOnly("Id da Região:"));
    EXPECT_EQ(rt::ui::activeCommands().historyKey, rt::ui::CtrlH);   // the toolbar's history button applies
    f.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(rt::ui::activeCommands().historyKey, 0);               // back on the list: it does not
    EXPECT_EQ(one("SELECT xmin::text FROM tov.regiao WHERE id_regiao=5"), xmin);
    // The confirmed form is still audited as a change, although the row itself was not written.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='ALT' AND id='5'"), "1");
}

TEST_F(Regiao, ConflictShowsTheOtherStationsRowAndSavesItAsShown) {
    seed({{5, "Norte"}});
    Driver d;
    Outcome out;
    startList(d, out);
    d.window("Regiões").press("&Editar");
    auto f = d.window("Editar");
    f.enter("Descrição:", "Minha");
    // This runs after the form has read the row and before Ok, so the stored row no longer matches
    // what the form started from.
    db_->exec("UPDATE tov.regiao SET descricao='Outra', ativa=0 WHERE id_regiao=5");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Registro não pode ser gravado");
    d.answer(rt::ui::Ok);
    ASSERT_TRUE(d.hasWindow("Editar"));
    // The typed "Minha" is dropped and the form shows the row as stored. Nothing was written by
    // the refused save.
    EXPECT_EQ(f.shows("Descrição:"), "Outra");
    EXPECT_EQ(one("SELECT descricao FROM tov.regiao WHERE id_regiao=5"), "Outra");
    // The form now starts from the reloaded row, so a second edit is saved without another
    // conflict.
    f.enter("Descrição:", "Terceira");
    f.press("&Ok");
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT descricao FROM tov.regiao WHERE id_regiao=5"), "Terceira");
}

TEST_F(Regiao, ClosingAfterEditingAsksAndNoKeepsTheTypedValues) {
    seed({{5, "Norte"}});
    Driver d;
    Outcome out;
    startList(d, out);
    d.window("Regiões").press("&Editar");
    auto f = d.window("Editar");
    f.enter("Descrição:", "Mudou");
    f.close();
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Cancelar Alteração");
    // Answering No goes back to the form with the edit intact; the stored row is not involved.
    d.answer(rt::ui::No);
    ASSERT_TRUE(d.hasWindow("Editar"));
    EXPECT_EQ(f.shows("Descrição:"), "Mudou");
    // The Cancela button asks the same question as closing the window. Yes throws the edit away,
    // so the table keeps "Norte".
    f.press("&Cancela");
    d.answer(rt::ui::Yes);
    EXPECT_FALSE(d.hasWindow("Editar"));
    EXPECT_EQ(one("SELECT descricao FROM tov.regiao WHERE id_regiao=5"), "Norte");
}

TEST_F(Regiao, DeleteAsksDeletesAndAuditsAndRefusesAHeldRow) {
    seed({{5, "Norte"}, {6, "Sul"}});
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Regiões");
    // The list opens on its first row by description, Norte with id 5, so that is the row deleted
    // here.
    w.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Confirma Excluir");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(one("SELECT count(*) FROM tov.regiao WHERE id_regiao=5"), "0");
    // The audit row keeps the description of the deleted record, which can no longer be read from
    // the table.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='EXC' AND id='5' AND descricao='Norte'"), "1");
    EXPECT_EQ(w.rows("list").size(), 1u);

    // Another station holds the row: no form is called.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // The other station is a thread with its own connection. Its open transaction keeps the row
    // lock from FOR UPDATE until the ROLLBACK, and the flags under the mutex tell each side when
    // to go on.
    std::thread station([&] {
        rt::db::setConnectionString(db_->connectionString());
        QUERYSQL("BEGIN;");
        QUERYSQL("SELECT id_regiao FROM tov.regiao WHERE id_regiao=6 FOR UPDATE");
        {
            std::lock_guard g(m);
            held = true;
        }
        cv.notify_all();
        std::unique_lock l(m);
        cv.wait(l, [&] { return release; });
        QUERYSQL("ROLLBACK;");
        rt::db::disconnect();
    });
    {
        std::unique_lock l(m);
        // The key must not be pressed before the lock is really held. The predicate also covers a
        // notification sent before this wait began and wake-ups without one.
        cv.wait(l, [&] { return held; });
    }
    // The lock is released only after the message has been answered. A delete that waited for the
    // row would never get as far as this message.
    w.key("list", rt::ui::Key::Delete);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, registers::RowInUseText);
    EXPECT_EQ(d.message().caption, "Aviso");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(d.hasMessage());
    {
        std::lock_guard g(m);
        release = true;
    }
    cv.notify_all();
    // Joining makes sure the station has rolled back and disconnected before the row is counted.
    station.join();
    EXPECT_EQ(one("SELECT count(*) FROM tov.regiao WHERE id_regiao=6"), "1");

    // Deleted meanwhile by another station: warning 17, then the retry question.
    w.press("E&xcluir");
    // The row goes while the confirmation is still on screen, so the confirmed delete finds
    // nothing to remove.
    db_->exec("DELETE FROM tov.regiao WHERE id_regiao=6");
    d.answer(rt::ui::Ok);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Erro ao Excluir Registro");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(d.message().caption, "Erro ao excluir");
    d.answer(rt::ui::No);
    // A delete that did not happen leaves no audit row. The list has also dropped the vanished
    // record, and with no row left Editar is off.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='EXC' AND id='6'"), "0");
    EXPECT_TRUE(w.rows("list").empty());
    EXPECT_FALSE(w.enabled("&Editar"));
}

TEST_F(Regiao, SelectModeStartsAtTheCallersRowAndReturnsTheChosenRow) {
    seed({{1, "Acre"}, {2, "Norte"}, {3, "Sul"}, {4, "Tocantins"}});
    Driver d;
    Outcome out;
    // The caller's record holds "Sul", so the list opens on id 3 instead of on its first row.
    startList(d, out, registers::SelectRecord, "Sul");
    auto w = d.window("Regiões");
    EXPECT_EQ(highlightedId(d), 3);
    EXPECT_TRUE(w.visible("&Selecionar"));
    EXPECT_TRUE(w.enabled("&Selecionar"));
    // The login holds the delete right, so it is select mode itself that switches off the button
    // and the Delete key.
    EXPECT_FALSE(w.enabled("E&xcluir"));
    w.key("list", rt::ui::Key::Delete);
    EXPECT_FALSE(d.hasMessage());
    w.rightClick("list");
    ASSERT_TRUE(d.hasPopup());
    EXPECT_EQ(d.popup(), "&Selecionar");
    // An empty choice closes the popup without picking an item.
    d.choosePopup("");
    w.scroll("list", rt::ui::Key::Down);
    w.key("list", rt::ui::Key::Enter);   // the default button
    EXPECT_FALSE(d.hasWindow("Regiões"));
    EXPECT_EQ(out.response, registers::RequestCompleted);
    EXPECT_EQ(out.id, 4);
    EXPECT_EQ(out.descricao, "Tocantins");

    // An empty list offers no choice.
    Outcome none;
    startList(d, none, registers::SelectRecord);
    auto w2 = d.window("Regiões");
    // All four rows were seeded active, so this filter leaves the list empty. The popup then shows
    // its item with the ~ that marks it as disabled.
    w2.choose("Listar:", "Inativas");
    EXPECT_TRUE(w2.rows("list").empty());
    EXPECT_FALSE(w2.enabled("&Selecionar"));
    w2.rightClick("list");
    EXPECT_EQ(d.popup(), "~&Selecionar");
    d.choosePopup("");
    w2.press("&Fechar");
    EXPECT_EQ(none.response, registers::RequestCancelled);

    // Outside select mode the select button is hidden and a double-click edits.
    Outcome browse;
    startList(d, browse);
    auto w3 = d.window("Regiões");
    EXPECT_FALSE(w3.visible("&Selecionar"));
    w3.doubleClick("list", 0);
    EXPECT_TRUE(d.hasWindow("Editar"));
}

TEST_F(Regiao, HistoryKeyRestoresTheLastConfirmedValuesAndLogShowsTheAudit) {
    seed({{5, "Norte"}});
    Driver d;
    Outcome out;
    startList(d, out);
    auto w = d.window("Regiões");
    w.press("&Novo");
    auto f = d.window("Novo");
    f.enter("Descrição:", "abc");
    // The history key overwrites what was typed even when there is nothing to bring back, so "abc"
    // becomes blank.
    f.key("Descrição:", rt::ui::CtrlH);   // nothing confirmed yet: the field clears
    EXPECT_EQ(f.shows("Descrição:"), "");
    f.enter("Descrição:", "Primeira");
    f.press("Ativa");
    f.press("&Ok");
    f.key("Descrição:", rt::ui::CtrlH);
    EXPECT_EQ(f.shows("Descrição:"), "Primeira");
    // The key restores only the field that has the focus. Ativa was saved checked but stays clear
    // until it gets the key itself.
    EXPECT_FALSE(f.checked("Ativa"));
    f.focus("Ativa");
    f.key(rt::ui::CtrlH);
    EXPECT_TRUE(f.checked("Ativa"));
    f.press("&Ok");
    f.press("&Cancela");

    w.choose("Listar:", "Todas");
    w.tab("Id");
    // After the inserts the highlight is no longer on the seeded row, so the id locator brings it
    // back to 5.
    w.enter("Id da Região:", "5");
    w.press("&Editar");
    auto e = d.window("Editar");
    e.enter("Descrição:", "Norte Novo");
    e.press("&Ok");
    w.press("&Editar");
    d.window("Editar").press("Log");
    auto log = d.window("Consulta LOG Operações");
    EXPECT_EQ(log.shows("Tabela:"), "regiao");
    EXPECT_EQ(log.shows("Id:"), "5");
    auto rows = log.rows("list");
    // The seed went straight to the table without an audit row, and the inserts made above belong
    // to other ids. Only the change to row 5 is left.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "ALT");
    EXPECT_EQ(rows[0][6], "Norte Novo");
    log.close();
    d.window("Editar").press("&Cancela");
}

}  // namespace
