// Smoke tests of the Qt backend (QT_QPA_PLATFORM=offscreen): the frame with
// its MDI children, a field typed into, and a message box that holds only
// its own procedure's windows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>

#include "tests/support/qtgui.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/qt/backend.h"
#include "runtime/ui/qt/listtable.h"
#include "runtime/ui/window.h"

using namespace rt::ui;

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};


void typeKeys(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
}

QMessageBox* openBox() {
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
    return nullptr;
}

class QtSmoke : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        rt::ui::qt::install();
    }
    static void TearDownTestSuite() { rt::ui::qt::uninstall(); }
    void TearDown() override {
        rt::proc::closeAll(std::chrono::seconds(5));
        rt::proc::resetEnding();
        qtgui::pump([] { return QApplication::topLevelWidgets().empty() || !rt::ui::qt::frameWindow(); }, 500);
    }
};

}  // namespace

TEST_F(QtSmoke, FrameWithMenuStatusAndAnMdiChild) {
    std::atomic<int> accepted{0}, childId{0};
    std::atomic<bool> frameEnded{false};
    rt::Dec<10, 2> valor;
    rt::String<20> nome;
    rt::proc::start([&] {
        Window f("VRKLUMO", 800, 600);
        f.frame();
        auto sistema = f.menu("&Sistema");
        auto fim = sistema.item("&Fim", "Finalizar esta aplicacao");
        auto status = f.status({100, 100, 200});
        f.open();
        status.zone(3, "Quinta-Feira, 03/08/2017");
        rt::proc::start([&] {
            Window w("Filho", 300, 200);
            auto v = w.entry("Valor:", valor, "n10.2");
            w.entry("Nome:", nome, "s20");
            w.list({{"Id"}, {"Nome"}});
            w.open();
            childId = w.id();
            while (auto e = w.next())
                if (e.accepted(v)) ++accepted;
        });
        while (auto e = f.next())
            if (e.pressed(fim)) f.close();
        frameEnded = true;
    });
    ASSERT_TRUE(qtgui::pump([&] {
        auto* fw = rt::ui::qt::frameWindow();
        auto* area = fw ? qobject_cast<QMdiArea*>(fw->centralWidget()) : nullptr;
        return childId != 0 && area && area->subWindowList().size() == 1;
    }));
    QMainWindow* fw = rt::ui::qt::frameWindow();
    EXPECT_EQ(fw->windowTitle(), "VRKLUMO");
    ASSERT_EQ(fw->menuBar()->actions().size(), 1);
    EXPECT_EQ(fw->menuBar()->actions()[0]->text(), "&Sistema");
    ASSERT_TRUE(qtgui::pump([&] {
        for (auto* l : fw->statusBar()->findChildren<QLabel*>())
            if (l->text() == "Quinta-Feira, 03/08/2017") return true;
        return false;
    }));

    auto* area = qobject_cast<QMdiArea*>(fw->centralWidget());
    QMdiSubWindow* sub = area->subWindowList()[0];
    EXPECT_EQ(sub, rt::ui::qt::windowWidget(childId));
    EXPECT_EQ(sub->windowTitle(), "Filho");
    auto edits = sub->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    QLineEdit* valorEdit = edits[0];   // in declaration order
    valorEdit->clear();
    typeKeys(valorEdit, "1234");
    key(valorEdit, Qt::Key_Period, Qt::KeypadModifier, ".");   // the keypad's point types a comma
    typeKeys(valorEdit, "5");
    EXPECT_EQ(valorEdit->text(), "1234,5");
    key(valorEdit, Qt::Key_Return);                             // Enter accepts and moves on
    ASSERT_TRUE(qtgui::pump([&] { return accepted == 1; }));
    ASSERT_TRUE(qtgui::pump([&] { return valorEdit->text() == "1.234,50"; }));
    EXPECT_EQ(valor.str(), "1234.50");

    // The close box only asks: the procedure decides.
    sub->close();
    ASSERT_TRUE(qtgui::pump([&] { return area->subWindowList().empty(); }));

    fw->menuBar()->actions()[0]->menu()->actions()[0]->trigger();
    ASSERT_TRUE(qtgui::pump([&] { return frameEnded.load(); }));
}

TEST_F(QtSmoke, MessageBoxIsModalToItsOwnProcedureOnly) {
    setButtonCaptions("&Ok,&Sim,&Não,&Abortar,&Repetir,&Ignorar,&Cancelar,&Ajuda");
    std::atomic<int> aId{0}, bId{0}, answer{0}, pressed{0};
    rt::proc::start([&] {
        Window f("Frame", 800, 600);
        f.frame();
        f.open();
        rt::proc::start([&] {
            Window w("A", 300, 200);
            w.open();
            aId = w.id();
            answer = message("Excluir o registro?|Confirme", "Confirme", Icon::Question, Yes | No, No);
            while (w.next()) {
            }
        });
        rt::proc::start([&] {
            Window w("B", 300, 200);
            auto b = w.button("&Somar");
            w.open();
            bId = w.id();
            while (auto e = w.next())
                if (e.pressed(b)) ++pressed;
        });
        while (f.next()) {
        }
    });
    ASSERT_TRUE(qtgui::pump([&] { return openBox() && aId && bId && rt::ui::qt::windowWidget(bId); }));
    QMessageBox* box = openBox();
    EXPECT_EQ(box->windowTitle(), "Confirme");
    EXPECT_EQ(box->text(), "Excluir o registro?\nConfirme");
    ASSERT_TRUE(qtgui::pump([&] { return !rt::ui::qt::windowWidget(aId)->isEnabled(); }));
    EXPECT_TRUE(rt::ui::qt::windowWidget(bId)->isEnabled());

    // The other procedure's window goes on working while the box is open.
    auto* somar = rt::ui::qt::windowWidget(bId)->findChild<QPushButton*>();
    ASSERT_NE(somar, nullptr);
    somar->click();
    ASSERT_TRUE(qtgui::pump([&] { return pressed == 1; }));

    QPushButton* sim = nullptr;
    for (auto* b : box->findChildren<QPushButton*>())
        if (b->text() == "&Sim") sim = b;
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(box->defaultButton()->text(), "&Não");
    sim->click();
    ASSERT_TRUE(qtgui::pump([&] { return answer == Yes; }));
    ASSERT_TRUE(qtgui::pump([&] { return rt::ui::qt::windowWidget(aId)->isEnabled(); }));
}

TEST_F(QtSmoke, MessageBoxAskedOnTheGuiThreadDoesNotHang) {
    // Code that runs on the GUI thread (before any procedure starts) still
    // gets its box and its answer.
    QTimer::singleShot(20, [] {
        if (auto* box = openBox())
            for (auto* b : box->findChildren<QPushButton*>())
                if (b->text() == "&Cancelar") b->click();
    });
    setButtonCaptions("&Ok,&Sim,&Não,&Abortar,&Repetir,&Ignorar,&Cancelar,&Ajuda");
    EXPECT_EQ(message("Erro ao criar diretório de dados.", "Erro", Icon::Stop, Ok | Cancel), Cancel);
}

// The focus comes back to the field that asked, after a message and after a
// called window (a picker); Tab and Enter pass over read-only fields, stop on
// option buttons alike; a number field takes only digits; Esc on the frame
// leaves it open.
TEST_F(QtSmoke, FocusComesBackAndTabAndEnterStopOnTheSameControls) {
    std::atomic<int> stage{0};
    std::atomic<bool> ended{false};
    rt::proc::start([&] {
        Window f("Quadro", 800, 600);
        f.frame();
        f.open();
        stage = 1;
        while (auto e = f.next()) {
        }
        ended = true;
    });
    ASSERT_TRUE(qtgui::pump([&] { return stage == 1 && rt::ui::qt::frameWindow(); }));
    QMainWindow* frame = rt::ui::qt::frameWindow();
    rt::proc::start([&] {
        rt::String<20> a, b;
        rt::Short n = 0;
        rt::Byte tipo = 1;
        Window w("Campos", 300, 200);
        w.entry("A:", a, "s20");
        w.entry("Só leitura:", b, "s20").readOnly();
        auto tipos = w.options("Tipo", tipo, "Bairro|#1|Localidade|#2");
        auto num = w.entry("Número:", n, "n3");
        w.alert({Key::F2, Key::F3});
        w.open();
        while (auto e = w.next()) {
            if (e.keyed(Key::F2)) {
                message("Aviso", "Aviso");
            } else if (e.keyed(Key::F3)) {
                Window picker("Escolha", 200, 100);
                auto ok = picker.button("&Ok");
                picker.open();
                while (auto p = picker.next())
                    if (p.pressed(ok)) picker.close();
            }
        }
        (void)tipos;
        (void)num;
    });
    QWidget* sub = nullptr;
    ASSERT_TRUE(qtgui::pump([&] { return (sub = qtgui::topLevel("Campos")) || (sub = [&]() -> QWidget* {
        for (auto* s : frame->findChild<QMdiArea*>()->subWindowList()) if (s->windowTitle() == "Campos") return s;
        return nullptr; }()); }));
    auto edits = sub->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 3);
    QLineEdit* first = edits[0];
    QLineEdit* number = edits[2];
    first->setFocus();
    ASSERT_TRUE(qtgui::pump([&] { return QApplication::focusWidget() == first; }, 3000));

    // Enter from the first field: the read-only one is passed, the first option is next.
    key(first, Qt::Key_Return);
    ASSERT_TRUE(qtgui::pump([&] { return qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr; }, 3000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    // Tab from the first field stops on the same control.
    QWidget* byEnter = QApplication::focusWidget();
    first->setFocus();
    ASSERT_TRUE(qtgui::pump([&] { return QApplication::focusWidget() == first; }, 3000));
    key(first, Qt::Key_Tab);
    EXPECT_TRUE(qtgui::pump([&] { return QApplication::focusWidget() == byEnter; }, 3000));

    // Letters do not go into a number field.
    number->setFocus();
    ASSERT_TRUE(qtgui::pump([&] { return QApplication::focusWidget() == number; }, 3000));
    number->clear();
    typeKeys(number, "4x8");
    EXPECT_EQ(number->text(), "48");

    // A message answered: the focus is on the number field again.
    key(number, Qt::Key_F2);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(qtgui::pump([&] { return (box = openBox()) != nullptr; }));
    box->buttons().first()->click();
    EXPECT_TRUE(qtgui::pump([&] { return QApplication::focusWidget() == number; }, 3000));

    // A called window closed: the same.
    key(number, Qt::Key_F3);
    QWidget* picker = nullptr;
    ASSERT_TRUE(qtgui::pump([&] {
        for (auto* s : frame->findChild<QMdiArea*>()->subWindowList())
            if (s->windowTitle() == "Escolha" && s->isVisible()) picker = s;
        return picker != nullptr;
    }));
    qtgui::button(picker, "&Ok")->click();
    EXPECT_TRUE(qtgui::pump([&] { return QApplication::focusWidget() == number; }, 3000));

    // Esc on the frame does not close it.
    key(frame, Qt::Key_Escape);
    qtgui::pump([] { return false; }, 200);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(frame->isVisible());
    // The procedures end while the variables they write are still here.
    rt::proc::closeAll(std::chrono::seconds(5));
    EXPECT_TRUE(ended);
}

// A window lower than its list's rows: the list shows the whole rows that fit,
// never part of one, and reads and pages by exactly those rows.
TEST_F(QtSmoke, AListSqueezedShowsAndPagesWholeRows) {
    std::atomic<int> childId{0};
    rt::proc::start([&] {
        Window f("Quadro", 800, 600);
        f.frame();
        f.open();
        rt::proc::start([&] {
            VectorSource rows;
            for (int i = 1; i <= 60; ++i) rows.add({std::to_string(i)});
            Window w("Lista", 300, 200);
            w.list({{"Nº", "", 6}}).source(rows);
            w.open();
            childId = w.id();
            while (auto e = w.next()) {
            }
        });
        while (auto e = f.next()) {
        }
    });
    QWidget* sub = nullptr;
    ASSERT_TRUE(qtgui::pump([&] { return childId != 0 && (sub = rt::ui::qt::windowWidget(childId)) != nullptr; }));
    auto* table = sub->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    int rowH = table->verticalHeader()->defaultSectionSize();
    auto first = [&](int row) { return table->item(row, 0) ? table->item(row, 0)->text() : QString(); };
    ASSERT_TRUE(qtgui::pump([&] { return table->rowCount() == 10 && first(0) == "1"; }, 3000)) << table->rowCount();

    // Two rows and a half less room: the whole rows that fit, the page of them.
    sub->resize(sub->width(), sub->height() - 2 * rowH - rowH / 2);
    int room = 0, n = 0;
    ASSERT_TRUE(qtgui::pump([&] {
        room = table->height() - 2 * table->frameWidth() - table->horizontalHeader()->height();
        n = room / rowH;
        return n >= 1 && table->rowCount() == n;
    }, 3000)) << table->rowCount() << " rows in " << room << " px";
    ASSERT_NE(room % rowH, 0) << "the room is whole rows: nothing to show";
    EXPECT_EQ(table->viewport()->height(), n * rowH);
    EXPECT_EQ(first(n - 1), QString::number(n));
    table->setFocus();
    key(table, Qt::Key_PageDown);
    EXPECT_TRUE(qtgui::pump([&] {
        return first(0) == QString::number(n + 1) && first(n - 1) == QString::number(2 * n) && table->rowCount() == n;
    }, 3000))
        << first(0).toStdString() << ".." << first(table->rowCount() - 1).toStdString();
    key(table, Qt::Key_PageUp);
    EXPECT_TRUE(qtgui::pump([&] { return first(0) == "1" && table->rowCount() == n; }, 3000)) << first(0).toStdString();
}

// A list laid out anew while hidden (on a tab not shown) and then shown: Qt
// sends its rows' area no resize event for the last change the showing makes,
// yet the list reports the whole rows it shows, once.
TEST_F(QtSmoke, AListShownAfterAHiddenResizeReportsTheRowsItShows) {
    QWidget page;
    auto* t = new rt::ui::qt::ListTable(&page);
    t->setColumnCount(1);
    std::vector<int> reported;
    t->whenRowsShownChange([&](int rows) { reported.push_back(rows); });
    int rowH = t->verticalHeader()->defaultSectionSize();
    page.resize(300, 600);
    t->setGeometry(0, 0, 200, 300);
    page.show();
    ASSERT_TRUE(qtgui::pump([&] { return !reported.empty(); }, 3000));
    // Room for six rows and a half: the half row stays blank below the last.
    auto high = [&](int rowsRoom) { return t->viewport()->geometry().top() + rowsRoom + t->frameWidth(); };
    t->resize(200, high(6 * rowH + rowH / 2));
    ASSERT_TRUE(qtgui::pump([&] { return reported.back() == 6; }, 3000)) << reported.back();
    ASSERT_EQ(t->viewport()->height(), 6 * rowH);

    // Hidden, it is given room for seven whole rows, then shown.
    page.hide();
    t->resize(200, high(7 * rowH));
    reported.clear();
    page.show();
    EXPECT_TRUE(qtgui::pump([&] { return !reported.empty() && reported.back() == 7; }, 3000))
        << (reported.empty() ? 0 : reported.back()) << " rows reported";
    qtgui::pump([] { return false; }, 50);
    EXPECT_EQ(reported, std::vector<int>{7});
    EXPECT_EQ(t->viewport()->height(), 7 * rowH);
}

// A multi-line box stops typing at what its field holds (accents count as one
// character each); Enter's new line counts too.
TEST_F(QtSmoke, ATextBoxStopsTypingAtWhatItsFieldHolds) {
    std::atomic<int> childId{0};
    rt::String<6> obs;
    rt::proc::start([&] {
        Window f("Frame", 800, 600);
        f.frame();
        f.open();
        rt::proc::start([&] {
            Window w("Notas", 300, 200);
            w.text("Observação:", obs);
            w.open();
            childId = w.id();
            while (w.next()) {
            }
        });
        while (f.next()) {
        }
    });
    ASSERT_TRUE(qtgui::pump([&] { return childId != 0 && rt::ui::qt::windowWidget(childId); }));
    auto boxes = rt::ui::qt::windowWidget(childId)->findChildren<QPlainTextEdit*>();
    ASSERT_EQ(boxes.size(), 1);
    QPlainTextEdit* box = boxes[0];
    box->setFocus();
    typeKeys(box, QString::fromUtf8("ação"));
    key(box, Qt::Key_Return, Qt::NoModifier, "\r");
    typeKeys(box, "xyz");
    EXPECT_EQ(box->toPlainText(), QString::fromUtf8("ação\nx"));
    // A selection typed over makes room.
    box->selectAll();
    typeKeys(box, "abcdefgh");
    EXPECT_EQ(box->toPlainText(), "abcdef");
}

// A window that keeps its opening size cannot be made smaller than it
// opened; another one can.
TEST_F(QtSmoke, AWindowThatKeepsItsOpeningSizeIsNotMadeSmaller) {
    std::atomic<int> keeping{0}, plain{0};
    rt::proc::start([&] {
        Window f("VRKLUMO", 800, 600);
        f.frame();
        f.open();
        for (bool keep : {true, false}) {
            rt::proc::start([&, keep] {
                Window w(keep ? "Marca" : "Outra", 360, 240);
                w.keepOpeningSize(keep);
                w.prompt("Nome:");
                w.open();
                (keep ? keeping : plain) = w.id();
                while (w.next()) {
                }
            });
        }
        while (f.next()) {
        }
    });
    ASSERT_TRUE(qtgui::pump([&] { return keeping != 0 && plain != 0; }));
    for (int id : {keeping.load(), plain.load()}) {
        QWidget* sub = nullptr;
        ASSERT_TRUE(qtgui::pump([&] { return (sub = rt::ui::qt::windowWidget(id)) && sub->isVisible(); }));
        const QSize opened = sub->size();
        sub->resize(opened.width() - 100, opened.height() - 100);
        if (id == keeping) {
            EXPECT_EQ(sub->size(), opened);
        } else {
            EXPECT_LT(sub->width(), opened.width());
            EXPECT_LT(sub->height(), opened.height());
        }
    }
}
