// The headless driver steps procedures deterministically; the window layer's
// controls, events and message boxes as the user meets them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "runtime/proc/thread.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

// The variables the procedures tie their controls to. The starting values matter: listar = 1
// matches the "#1" choice, so its drop list first shows "Ativas", and the empty descricao fails a
// required check.
struct Regiao {
    rt::String<60> descricao;
    rt::Byte ativa = 0;
    rt::String<1> tipo;
    rt::Long listar = 1;
    rt::String<20> uf;
};

}  // namespace

// The procedure writes the log on its own thread and the test reads it without a lock. This relies
// on the driver waiting after an action until the procedure has handled it.
TEST(Driver, ChoicesChecksTabsAndTheirVariables) {
    Driver d;
    Regiao r;
    // Set before the procedure starts, so the window opens with " Localidade", the choice whose
    // stored value is "#L", already marked.
    r.tipo = "L";
    std::vector<std::string> log;
    d.start([&] {
        Window w("Controles", 400, 300);
        auto sheet = w.sheet();
        auto cadastro = sheet.tab("Cadastro");
        auto desc = cadastro.entry("Descrição:", r.descricao, "s60").upper();
        auto ativa = cadastro.check("Ativa", r.ativa);
        // Choices come in pairs, the text shown and then, after "#", the value stored. The leading
        // blank belongs to the text, so the test has to name " Bairro" with it.
        auto tipo = cadastro.options("Tipo:", r.tipo, " Bairro|#B| Localidade|#L");
        auto outros = sheet.tab("Outros");
        auto listar = outros.dropList("Listar:", r.listar, "Ativas|#1|Inativas|#0|Todas|#2");
        auto uf = outros.dropCombo("UF:", r.uf, "Paraná|#PR|São Paulo|#SP");
        auto status = w.status({100, 100, 200});
        auto prog = w.progress(0, 10);
        w.open();
        status.zone(3, "Quinta-Feira, 03/08/2017");
        while (auto e = w.next()) {
            if (e.accepted(ativa)) log.push_back("ativa=" + std::to_string(r.ativa));
            else if (e.accepted(tipo)) log.push_back("tipo=" + std::string(r.tipo.clipped()));
            else if (e.accepted(listar)) {
                log.push_back("listar=" + std::to_string(r.listar));
                // Half of the 0 to 10 range. Doing it in this branch lets the test see that a
                // control without a variable is also updated from the loop.
                prog.value(5);
            } else if (e.accepted(uf)) log.push_back("uf=" + std::string(r.uf.clipped()));
            else if (e.accepted(desc)) log.push_back("desc=" + std::string(r.descricao.clipped()));
            else if (e.newSelection(sheet)) log.push_back("tab=" + std::to_string(sheet.selection()));
        }
    });
    auto w = d.window("Controles");
    EXPECT_EQ(w.shows("Tipo"), " Localidade");
    EXPECT_FALSE(w.checked("Ativa"));
    EXPECT_FALSE(w.visible("Listar:"));       // on the other tab
    EXPECT_EQ(w.status(3), "Quinta-Feira, 03/08/2017");

    // Typed in lower case on purpose: upper() turns it into "REGIÃO SUL" before it reaches the
    // variable and the log.
    w.enter("Descrição:", "região sul");
    w.press("Ativa");
    w.choose("Tipo", " Bairro");
    w.tab("Outros");
    EXPECT_TRUE(w.visible("Listar:"));
    EXPECT_EQ(w.shows("Listar:"), "Ativas");
    w.choose("Listar:", "Todas");
    w.choose("UF:", "São Paulo");
    // This text matches no choice, so the combo stores it as typed, whereas choosing "São Paulo"
    // stored "SP". Tab is what makes the entry accepted and logged.
    w.type("UF:", "Mato Grosso");
    w.key(Key::Tab);
    EXPECT_EQ(log, (std::vector<std::string>{"desc=REGIÃO SUL", "ativa=1", "tipo=B", "tab=2", "listar=2", "uf=SP",
                                             "uf=Mato Grosso"}));
    // The bar has no prompt to be found by, so it is addressed by number.
    EXPECT_EQ(w.shows("#13"), "5");             // the progress bar
    EXPECT_EQ(r.listar, 2);
}

// Two procedures run side by side. The first waits inside message() and so cannot set answer until
// the test replies, while the second must still handle its presses.
TEST(Driver, MessageBoxHoldsOnlyItsOwnProcedure) {
    Driver d;
    int answer = 0;
    int pressed = 0;
    d.start([&] {
        Window w("Primeira", 200, 100);
        auto b = w.button("&Excluir");
        w.open();
        while (auto e = w.next())
            if (e.pressed(b)) answer = message("Excluir?|Tem certeza", "Confirme", Icon::Question, Yes | No, No);
    });
    d.start([&] {
        Window w("Segunda", 200, 100);
        auto b = w.button("&Somar");
        w.open();
        while (auto e = w.next())
            if (e.pressed(b)) ++pressed;
    });
    auto first = d.window("Primeira"), second = d.window("Segunda");
    first.press("&Excluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Excluir?|Tem certeza");
    EXPECT_EQ(d.message().defaultButton, No);
    EXPECT_FALSE(first.enabled());
    // The window under its own box is disabled, and pressing a button there throws instead of
    // queueing the press for later.
    EXPECT_THROW(first.press("&Excluir"), std::logic_error);
    second.press("&Somar");                     // the other procedure goes on
    second.press("&Somar");
    EXPECT_EQ(pressed, 2);
    d.answer(Yes);
    EXPECT_EQ(answer, Yes);
    EXPECT_TRUE(first.enabled());
}

// Nobody could answer a box the test's own thread shows (one of its own
// statements failed): it is refused at once and kept among those shown.
TEST(Driver, ABoxOnTheTestsOwnThreadIsRefusedAtOnce) {
    Driver d;
    // The reply is Cancel although Ok is offered first. Without a driver the same kind of call
    // returns Ok, as a later test shows.
    EXPECT_EQ(message("A conexão caiu", "Erro", Icon::Exclamation, Ok | Cancel), Cancel);
    EXPECT_FALSE(d.hasMessage());
    ASSERT_EQ(d.shownMessages().size(), 1u);
    EXPECT_EQ(d.shownMessages()[0].text, "A conexão caiu");
}

TEST(Driver, CloseRequestsTimersPostsAndPopups) {
    Driver d;
    std::vector<std::string> log;
    // Atomic because the window's procedure writes it and a second procedure reads it to post.
    std::atomic<int> windowId{0};
    d.start([&] {
        Window w("Eventos", 200, 100);
        auto list = w.list({{"Nome"}});
        // Asks for these keys on the list, so that the loop hears them as keyed or typed events.
        list.alert({Key::MouseRight, Key::Insert, Key::Printable});
        w.timer(std::chrono::seconds(1));
        w.open();
        windowId = w.id();
        while (auto e = w.next()) {
            if (e.open()) log.push_back("open");
            else if (e.timer()) log.push_back("timer");
            else if (e.posted(7)) log.push_back("posted");
            else if (e.gainedFocus()) log.push_back("focus");
            else if (e.resized()) log.push_back("resized");
            else if (e.keyed(Key::Insert, list)) log.push_back("insert");
            else if (e.typed()) log.push_back("char " + e.text);
            else if (e.keyed(Key::MouseRight)) {
                // The result is the position of the chosen item, counting the disabled one but not
                // the separator: Novo 1, Editar 2, Selecionar 3, hence "popup 3" in the log.
                int item = popup(w, "&Novo|~&Editar|-|&Selecionar");
                log.push_back("popup " + std::to_string(item));
            } else if (e.closeRequest()) {
                log.push_back("close");
                // A close request closes the window unless the loop calls keepOpen() while
                // handling it. Yes therefore needs no code: the next call to next() ends the loop.
                if (message("Fechar?", "Confirme", Icon::Question, Yes | No) == No) w.keepOpen();
            }
        }
        log.push_back("end");
    });
    auto w = d.window("Eventos");
    w.tick();
    // Another thread posts to the window; the driver waits for it as for the user.
    d.start([&] { Window::post(windowId, 7); });
    w.activate();
    w.resize(300, 200);
    w.focus("Nome");
    w.key(Key::Insert);
    // Gives one event for a character, not for a byte: "ã" takes two bytes in UTF-8 but is logged
    // once.
    w.typeHere("Sã");
    w.rightClick("Nome");
    EXPECT_EQ(d.popup(), "&Novo|~&Editar|-|&Selecionar");
    // The "~" marks the item as disabled, so choosing it throws and the menu stays up for the next
    // choice.
    EXPECT_THROW(d.choosePopup("&Editar"), std::logic_error);
    d.choosePopup("Selecionar");
    w.close();
    d.answer(No);
    EXPECT_TRUE(w.open());
    // Esc reaches the procedure as a close request, just like close(), which is why "close" is
    // logged twice.
    w.key(Key::Esc);
    d.answer(Yes);
    EXPECT_FALSE(w.open());
    EXPECT_EQ(log, (std::vector<std::string>{"open", "timer", "posted", "focus", "resized", "insert", "char S",
                                             "char ã", "popup 3", "close", "close", "end"}));
}

TEST(Driver, EveryRunIsTheSame) {
    // A procedure that works between its events on another thread; the
    // driver's waits make each run see exactly the same screens.
    auto run = [] {
        Driver d;
        std::string seen;
        d.start([] {
            Window w("Passos", 200, 100);
            rt::Long total = 0;
            w.entry("Total:", total, "n6");
            auto b = w.button("&Mais");
            w.open();
            while (auto e = w.next()) {
                if (e.pressed(b)) {
                    // The helper holds the window by reference, so the window must outlive its
                    // three posts. It does, because the procedure stays in its loop until the
                    // third has been handled.
                    int helper = rt::proc::start([&w] {
                        for (int i = 0; i < 3; ++i) w.post(1);
                    });
                    (void)helper;
                } else if (e.posted(1)) {
                    total += 1;
                    w.display();
                    // One press adds 3, so the box appears on the third post, at totals 3, 6, 9,
                    // 12 and 15.
                    if (total % 3 == 0) message("Total " + std::to_string(total));
                }
            }
        });
        auto w = d.window("Passos");
        for (int i = 0; i < 5; ++i) {
            w.press("&Mais");
            // If the driver returned before the helper's posts were handled, this would read a
            // smaller total or miss the "!".
            seen += w.shows("Total:") + (d.hasMessage() ? "!" : "") + ";";
            // The box must be answered before the next round, since pressing a button in a window
            // held by a box throws.
            if (d.hasMessage()) d.answer(Ok);
        }
        return seen;
    };
    std::string first = run();
    EXPECT_EQ(first, "3!;6!;9!;12!;15!;");
    for (int i = 0; i < 20; ++i) ASSERT_EQ(run(), first);
}

// No Driver is created here, and that is the condition under test.
TEST(Driver, WithoutBackendWindowsCloseAtOnce) {
    // Library code run in plain tests: the window opens unseen, is asked to
    // close, and its loop ends.
    std::vector<std::string> log;
    Regiao r;
    {
        Window w("Sem tela", 100, 100);
        w.entry("Descrição:", r.descricao, "s60");
        w.open();
        while (auto e = w.next()) log.push_back(e.open() ? "open" : e.closeRequest() ? "close" : "other");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(message("x", "y", Icon::None, Ok | Cancel), Ok);  // recorded, answered with its default
    // Empties the record kept by the call above, so that it does not carry over into other tests.
    clearRecordedMessages();
}

TEST(Driver, ValidateFindsTheFirstInvalidField) {
    Driver d;
    Regiao r;
    rt::Long id = 0;
    std::string invalid;
    d.start([&] {
        Window w("Validar", 200, 100);
        w.entry("Descrição:", r.descricao, "s60").required();
        w.entry("Id:", id, "n06").required();
        auto ok = w.button("&Ok");
        w.open();
        while (auto e = w.next())
            if (e.pressed(ok)) {
                // The result tests false when no field is invalid. Otherwise it is the control at
                // fault, and validate() has also moved the focus there, since this loop never
                // calls select().
                auto bad = w.validate();
                invalid = bad ? std::to_string(bad.id()) : "none";
            }
    });
    auto w = d.window("Validar");
    w.press("&Ok");
    EXPECT_EQ(invalid, "2");
    EXPECT_EQ(w.focused(), "Descrição:");
    w.enter("Descrição:", "Sul");
    w.press("&Ok");
    // With the first field filled, the second is now the first invalid one: a required number
    // counts as missing while it is 0. The two entries have ids 2 and 4, so an id is not a
    // position among the fields.
    EXPECT_EQ(invalid, "4");
    EXPECT_EQ(w.focused(), "Id:");
    w.enter("Id:", "12");
    w.press("&Ok");
    EXPECT_EQ(invalid, "none");
}
