// Smoke test of a form with an inner list on the Qt backend (offscreen
// platform): the list's rows, their bold rows and red cells, and the child
// form called from its button. LUMO_SCREENSHOT names a PNG of the form.
#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <atomic>
#include <memory>

#include "runtime/proc/thread.h"
#include "runtime/ui/qt/backend.h"
#include "tests/registers/formframe.h"
#include "tests/registers/support.h"
#include "tests/support/qtgui.h"

namespace {

using qtgui::pump;

// The form under test runs on a procedure thread, while the test body stays on the thread that
// owns the QApplication and clicks the widgets there. Every wait goes through pump, because a
// plain sleep would leave Qt's events unprocessed.
class QtFormFrame : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.formapag"}, {"dulvan01.sql", "dulvan.prazopag"},
                      {"dulvanfn01.sql", "dulvan.log"}});
        // QApplication keeps references to argc and argv, so both need storage that lasts as long
        // as the application object.
        static int argc = 1;
        static char arg0[] = "test_qt_formframe";
        static char* argv[] = {arg0, nullptr};
        // Qt picks its platform plugin while QApplication is constructed, so the variable has to
        // be set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        rt::ui::qt::install();
    }
    static void TearDownTestSuite() {
        rt::ui::qt::uninstall();
        regtest::Fixture::TearDownTestSuite();
    }
    void TearDown() override {
        // Procedure threads end first. The pump's condition never holds, so it uses up its limit
        // handling events that are still queued before the base class cleans up.
        rt::proc::closeAll(std::chrono::seconds(5));
        rt::proc::resetEnding();
        pump([] { return false; }, 50);
        regtest::Fixture::TearDown();
    }
    // The payment form 2 with `action` on a procedure thread; true once it returned.
    static std::shared_ptr<std::atomic<bool>> start(rt::Long action) {
        // The flag is shared between the caller and the thread's lambda, so it stays valid
        // whichever of them finishes first.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        rt::proc::start(
            [ended, action] {
                formframe::names();
                // Record buffers are per thread, so record 2 is read inside the lambda; loaded by
                // the caller, it would land in another buffer.
                formapag.open();
                formapag.clear();
                formapag.rec.id = 2;
                formapag.get();
                // The form takes its mode from this request: ChangeRecord opens the window titled
                // "Editar", ViewRecord the one titled "Consultar".
                GlobalRequest = action;
                formframe::FormaForm();
                formapag.close();
                *ended = true;
            },
            "forma");
        return ended;
    }
};

TEST_F(QtFormFrame, InnerListShowsStyledRowsAndCallsTheChildForm) {
    db_->exec("TRUNCATE dulvan.formapag, dulvan.prazopag; "
              "INSERT INTO dulvan.formapag (id_formapag, codigo, descr, numparc) VALUES (2, 2, 'Parcelado', 3); "
              "INSERT INTO dulvan.prazopag (id_formapag, numparc, prazo, porpag) VALUES "
              "(2, 1, 30, 33.33), (2, 2, 60, 33.33), (2, 3, 90, 33.34)");
    loginWith("TestForma", 1 | 2 | 4);
    auto ended = start(registers::ChangeRecord);
    QWidget* form = nullptr;
    ASSERT_TRUE(pump([&] { return (form = qtgui::topLevel("Editar")) != nullptr; }));
    auto* table = form->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    // The window can appear before its rows do, so the three instalments are awaited before a cell
    // is touched; item() returns null for a cell not yet filled.
    ASSERT_TRUE(pump([&] { return table->rowCount() == 3; }, 5000));
    EXPECT_FALSE(table->item(0, 0)->font().bold());
    EXPECT_TRUE(table->item(1, 0)->font().bold());
    EXPECT_EQ(table->item(1, 1)->foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(table->item(1, 1)->text(), "060");
    if (QByteArray shot = qgetenv("LUMO_SCREENSHOT"); !shot.isEmpty()) form->grab().save(QString::fromUtf8(shot));

    auto* editar = qtgui::button(form, "&Editar");
    ASSERT_NE(editar, nullptr);
    table->selectRow(0);
    editar->click();
    QWidget* child = nullptr;
    // The child has the same title as its parent, so a search by title alone could return the
    // parent; the pointer comparison rules it out.
    ASSERT_TRUE(pump([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != form && w->windowTitle() == "Editar") child = w;
        return child != nullptr;
    }));
    // QPointer turns null when the widget is destroyed, so the wait accepts a deleted child as
    // well as a hidden one.
    QPointer<QWidget> closing(child);
    qtgui::button(child, "&Cancela")->click();
    ASSERT_TRUE(pump([&] { return !closing || !closing->isVisible(); }));
    qtgui::button(form, "&Cancela")->click();
    // The flag is set after FormaForm has returned and the table is closed, so this waits for the
    // whole procedure, not just the window.
    ASSERT_TRUE(pump([&] { return ended->load(); }));
}

TEST_F(QtFormFrame, ViewModeShowsCloseInsteadOfOk) {
    db_->exec("TRUNCATE dulvan.formapag, dulvan.prazopag; "
              "INSERT INTO dulvan.formapag (id_formapag, codigo, descr, numparc) VALUES (2, 2, 'Parcelado', 1)");
    loginWith("TestForma", 1 | 2 | 4);
    auto ended = start(registers::ViewRecord);
    QWidget* form = nullptr;
    ASSERT_TRUE(pump([&] { return (form = qtgui::topLevel("Consultar")) != nullptr; }));
    pump([] { return false; }, 200);
    if (QByteArray shot = qgetenv("LUMO_SCREENSHOT_VIEW"); !shot.isEmpty()) form->grab().save(QString::fromUtf8(shot));
    auto* ok = qtgui::button(form, "&Ok");
    // A missing button and a hidden one both count as not offered.
    EXPECT_TRUE(ok == nullptr || !ok->isVisible());
    auto* fechar = qtgui::button(form, "&Fechar");
    ASSERT_NE(fechar, nullptr);
    fechar->click();
    ASSERT_TRUE(pump([&] { return ended->load(); }));
}

}  // namespace
