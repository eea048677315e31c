// Typing on the Qt backend as a typist does, with keys sent through the
// window system's path (shortcuts included): an action taken by a shortcut,
// Enter or the close box first accepts the field being typed (and stops when
// the procedure refuses it); an editable combo takes Enter, Tab and its typed
// value like an entry; a window's button letters win over the frame menu's;
// drop lists find items by their first letter past leading blanks; Qt's own
// texts are Portuguese.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/proc/thread.h"
#include "runtime/ui/qt/backend.h"
#include "runtime/ui/steps.h"
#include "runtime/ui/window.h"
#include "tests/support/qtgui.h"

using namespace rt::ui;
using qtgui::pump;

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// What the procedure of the record window saw.
struct Seen {
    std::atomic<int> okWith{-1};      // the number when Ok was pressed
    std::atomic<int> closeWith{-1};   // the number when closing was asked
    std::atomic<int> selected{0};     // presses of "Selecionar"
    std::atomic<int> refusals{0};     // numbers refused (999)
    std::atomic<bool> ready{false};
};

class QtTyping : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        rt::ui::qt::install();
    }
    static void TearDownTestSuite() { rt::ui::qt::uninstall(); }
    void SetUp() override {
        std::atomic<bool> up{false};
        rt::proc::start([&up] {
            Window f("Quadro", 900, 700);
            f.frame();
            f.menu("&Sistema").item("&Fim");
            f.menu("&Janela").item("&Lado a lado");
            f.open();
            up = true;
            while (f.next()) {
            }
        });
        ASSERT_TRUE(pump([&] { return up && rt::ui::qt::frameWindow(); }));
        frame = rt::ui::qt::frameWindow();
        frame->activateWindow();
    }
    void TearDown() override {
        if (auto* m = QApplication::activePopupWidget()) m->close();
        rt::proc::closeAll(std::chrono::seconds(5));
        rt::proc::resetEnding();
        pump([] { return false; }, 50);
    }

    QWidget* child(const QString& title) {
        QWidget* found = nullptr;
        pump([&] {
            for (auto* s : frame->findChild<QMdiArea*>()->subWindowList())
                if (s->windowTitle() == title && s->isVisible()) found = s;
            return found != nullptr;
        });
        return found;
    }

    // A record window: "Número:" (refused at 999 by its procedure, which
    // keeps the focus there), "Nome:", Ok (default), Selecionar, Cancela.
    void startRecord(Seen& seen, bool enterAsTab) {
        rt::proc::start([&seen, enterAsTab] {
            rt::Long numero = 123;
            rt::String<20> nome;
            Window w("Ficha", 360, 200);
            w.enterAsTab(enterAsTab);
            auto num = w.entry("Número:", numero, "n06");
            w.entry("Nome:", nome, "s20");
            auto ok = w.button("&Ok").isDefault();
            auto sel = w.button("&Selecionar");
            w.button("&Cancela");
            w.open();
            w.select(num);
            seen.ready = true;
            while (auto e = w.next()) {
                if (e.accepted(num) && numero == 999) {
                    ++seen.refusals;
                    w.select(num);
                } else if (e.pressed(ok)) {
                    seen.okWith = (int)numero;
                } else if (e.pressed(sel)) {
                    ++seen.selected;
                } else if (e.closeRequest() && !e.programEnding) {
                    seen.closeWith = (int)numero;
                    w.keepOpen();
                }
            }
        });
    }

    QMainWindow* frame = nullptr;
};

QLineEdit* focusedLine() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

}  // namespace

// Every way of acting on the record takes the number typed and not yet
// accepted; a number the procedure refuses stops the action there.
TEST_F(QtTyping, ActionsTakeTheFieldBeingTypedAndStopWhereItIsRefused) {
    enum How { AltO, EnterAsOk, CloseBox, Esc };
    struct Case {
        How how;
        const char* name;
    } cases[] = {{AltO, "Alt+O"}, {EnterAsOk, "Enter as Ok"}, {CloseBox, "close box"}, {Esc, "Esc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        startRecord(seen, c.how != EnterAsOk);
        ASSERT_TRUE(pump([&] { return seen.ready.load(); }));
        QWidget* sub = child("Ficha");
        ASSERT_NE(sub, nullptr);
        QLineEdit* numero = nullptr;
        ASSERT_TRUE(pump([&] { return (numero = focusedLine()) != nullptr && numero->text() == "000123"; }, 5000));
        auto act = [&] {
            switch (c.how) {
            case AltO: QTest::keyClick(numero, Qt::Key_O, Qt::AltModifier); break;
            case EnterAsOk: QTest::keyClick(numero, Qt::Key_Return); break;
            case CloseBox: sub->close(); break;
            case Esc: QTest::keyClick(numero, Qt::Key_Escape); break;
            }
        };
        std::atomic<int>& result = c.how == AltO || c.how == EnterAsOk ? seen.okWith : seen.closeWith;

        // Refused: the action does not happen, the focus stays on the field.
        numero->selectAll();
        QTest::keyClicks(numero, "999");
        act();
        ASSERT_TRUE(pump([&] { return seen.refusals == 1; }, 5000));
        qtgui::settle();
        EXPECT_EQ(result.load(), -1);
        EXPECT_EQ(QApplication::focusWidget(), numero);

        // Accepted: the action sees the number typed.
        numero->selectAll();
        QTest::keyClicks(numero, "124");
        act();
        EXPECT_TRUE(pump([&] { return result == 124; }, 5000)) << result.load();
        rt::proc::closeAll(std::chrono::seconds(5));
        rt::proc::resetEnding();
        pump([] { return false; }, 50);
        SetUp();
    }
}

// A letter a window's button marks presses it, not the frame menu's with
// the same letter; a letter no button claims still opens the menu.
TEST_F(QtTyping, TheActiveWindowsButtonLettersWinOverTheFrameMenu) {
    Seen seen;
    startRecord(seen, true);
    ASSERT_TRUE(pump([&] { return seen.ready.load(); }));
    QLineEdit* numero = nullptr;
    ASSERT_TRUE(pump([&] { return (numero = focusedLine()) != nullptr; }, 5000));
    QTest::keyClick(numero, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(pump([&] { return seen.selected == 1; }, 5000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::keyClick(numero, Qt::Key_J, Qt::AltModifier);
    QWidget* menu = nullptr;
    EXPECT_TRUE(pump([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }, 3000));
    if (menu) {
        EXPECT_EQ(static_cast<QMenu*>(menu)->title(), "&Janela");
    }
    EXPECT_EQ(seen.selected.load(), 1);
}

// An editable combo: Tab and Enter accept what was typed (the procedure's
// check sees it), and Enter moves on to the next field.
TEST_F(QtTyping, AnEditableComboTakesEnterTabAndItsTypedValue) {
    std::atomic<bool> ready{false};
    std::atomic<int> refused{0};
    std::string stored;
    std::mutex m;
    rt::proc::start([&] {
        rt::String<20> tipo, nome;
        Window w("Endereço", 360, 200);
        auto t = w.dropCombo("Tipo:", tipo, "RUA|#RUA|AVENIDA|#AVENIDA| TRAVESSA|# TRAVESSA");
        w.entry("Nome:", nome, "s20");
        w.open();
        w.select(t);
        ready = true;
        while (auto e = w.next()) {
            if (e.accepted(t)) {
                std::lock_guard g(m);
                stored = std::string(tipo.clipped());
                if (stored != "RUA" && stored != "AVENIDA" && stored != " TRAVESSA") {
                    ++refused;
                    w.select(t);
                }
            }
        }
    });
    ASSERT_TRUE(pump([&] { return ready.load(); }));
    QComboBox* combo = nullptr;
    ASSERT_TRUE(pump([&] { return (combo = qobject_cast<QComboBox*>(QApplication::focusWidget())) != nullptr; }, 5000));
    QTest::keyClicks(combo, "XX");
    QTest::keyClick(combo, Qt::Key_Tab);
    ASSERT_TRUE(pump([&] { return refused == 1; }, 5000));
    {
        std::lock_guard g(m);
        EXPECT_EQ(stored, "XX");
    }
    qtgui::settle();
    ASSERT_EQ(QApplication::focusWidget(), combo);

    // An item typed without its leading blank is the item; Enter moves on.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "TRAVESSA");
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(pump([&] { return focusedLine() && focusedLine()->parentWidget() != combo; }, 5000));
    EXPECT_TRUE(pump([&] {
        std::lock_guard g(m);
        return stored == " TRAVESSA";
    }, 5000));
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(combo->count(), 3);   // nothing typed joins the list
}

// The first letter typed finds an item stored with a leading blank.
TEST_F(QtTyping, ADropListAnswersTheFirstLetterPastLeadingBlanks) {
    std::atomic<bool> ready{false};
    std::atomic<char> chosen{0};
    rt::String<1> pessoa;
    rt::proc::start([&] {
        Window w("Pessoa", 300, 120);
        auto p = w.dropList("Pessoa:", pessoa, " Física|#F| Jurídica|#J");
        w.open();
        w.select(p);
        ready = true;
        while (auto e = w.next())
            if (e.accepted(p)) chosen = pessoa.clipped().empty() ? '?' : pessoa.clipped()[0];
    });
    ASSERT_TRUE(pump([&] { return ready.load(); }));
    QComboBox* combo = nullptr;
    ASSERT_TRUE(pump([&] { return (combo = qobject_cast<QComboBox*>(QApplication::focusWidget())) != nullptr; }, 5000));
    QTest::keyClick(combo, Qt::Key_J, Qt::NoModifier);
    EXPECT_TRUE(pump([&] { return chosen == 'J'; }, 5000));
}

// Qt's standard buttons and dialogs speak Portuguese.
TEST_F(QtTyping, QtsOwnTextsArePortuguese) {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancelar");
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), "Imprimir");
}

// A window whose first control is a read-only id opens with the focus where
// its procedure puts it, also once the frame has activated it.
TEST_F(QtTyping, AWindowOpensWhereItsProcedurePutsTheFocus) {
    std::atomic<bool> ready{false};
    rt::proc::start([&] {
        rt::Long id = 7;
        rt::String<20> desc;
        Window w("Tipo", 300, 120);
        w.entry("Id:", id, "n06").readOnly();
        auto d = w.entry("Descrição:", desc, "s20");
        w.open();
        w.select(d);
        ready = true;
        while (w.next()) {
        }
    });
    ASSERT_TRUE(pump([&] { return ready.load(); }));
    QWidget* sub = child("Tipo");
    ASSERT_NE(sub, nullptr);
    auto edits = sub->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    qtgui::settle();
    EXPECT_EQ(QApplication::focusWidget(), edits[1]);
}

// A window that works a step at a time hears Esc and its Cancel button's
// letter between steps, as the typist sends them.
TEST_F(QtTyping, AStepWindowStopsOnEscOrItsCancelLetter) {
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "Alt+C");
        std::atomic<int> steps{0};
        std::atomic<int> stopped{-1};
        rt::proc::start([&] {
            Window w("Passos", 360, 120);
            auto cancel = w.button("&Cancelar");
            w.open();
            stopped = rt::ui::runSteps(w, cancel, [&] {
                ++steps;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return true;
            });
        });
        QWidget* sub = child("Passos");
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(pump([&] { return steps.load() > 3; }));
        // (The procedure never idles: the window is given a moment, not waited idle.)
        sub->activateWindow();
        pump([] { return false; }, 200);
        QWidget* typed = QApplication::focusWidget();
        ASSERT_NE(typed, nullptr);
        ASSERT_EQ(typed->window(), frame);
        QTest::keyClick(typed, esc ? Qt::Key_Escape : Qt::Key_C, esc ? Qt::NoModifier : Qt::AltModifier);
        ASSERT_TRUE(pump([&] { return stopped.load() != -1; }));
        EXPECT_EQ(stopped.load(), 1);
        // Gone before the next round looks for its window.
        ASSERT_TRUE(pump([&] {
            for (auto* s : frame->findChild<QMdiArea*>()->subWindowList())
                if (s->windowTitle() == "Passos") return false;
            return true;
        }));
    }
}
