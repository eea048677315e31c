// The template layer's keys, once for every window: Enter moves on like Tab,
// the keypad's decimal point types a comma, a picture refuses bad input.
#include <gtest/gtest.h>

#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

struct Fields {
    rt::String<20> nome;
    rt::Dec<10, 2> valor;
    rt::Date vencimento;
    rt::String<200> obs;
    rt::Byte ativo = 0;
    std::vector<std::string> events;
};

void Form(Fields& f) {
    Window w("Campos", 300, 200);
    auto nome = w.entry("Nome:", f.nome, "s20");
    auto valor = w.entry("Valor:", f.valor, "n10.2");
    auto venc = w.entry("Vencimento:", f.vencimento, "d06b");
    auto obs = w.text("Obs:", f.obs);
    auto ativo = w.check("Ativo", f.ativo);
    auto ok = w.button("&Ok");
    w.alert({CtrlH});
    w.open();
    while (auto e = w.next()) {
        if (e.accepted(nome)) f.events.push_back("nome");
        else if (e.accepted(valor)) f.events.push_back("valor");
        else if (e.accepted(venc)) f.events.push_back("venc");
        else if (e.accepted(obs)) f.events.push_back("obs");
        else if (e.accepted(ativo)) f.events.push_back("ativo");
        else if (e.keyed(CtrlH)) {
            f.events.push_back("history@" + std::to_string(e.control));
            f.nome = "Anterior";
            w.display();
        } else if (e.pressed(ok)) {
            f.events.push_back("ok");
        }
    }
}

}  // namespace

TEST(Keys, EnterMovesOnLikeTabAndAcceptsWhatWasTyped) {
    Driver d;
    Fields f;
    d.start([&] { Form(f); });
    auto w = d.window("Campos");
    EXPECT_EQ(w.focused(), "Nome:");
    w.key(Key::Enter);                     // nothing typed: moves on, nothing accepted
    EXPECT_EQ(w.focused(), "Valor:");
    EXPECT_TRUE(f.events.empty());

    w.typeHere("1234");
    w.key(Key::KeypadDecimal);             // the keypad's point types a comma
    w.typeHere("5");
    EXPECT_EQ(w.shows("Valor:"), "1234,5");
    w.key(Key::Enter);
    EXPECT_EQ(f.valor.str(), "1234.50");
    EXPECT_EQ(w.shows("Valor:"), "1.234,50");
    EXPECT_EQ(w.focused(), "Vencimento:");

    // A refused amount says why and keeps the value and the focus.
    w.enter("Valor:", "1000,005");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "O valor tem mais casas decimais do que as 2 deste campo.");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.valor.str(), "1234.50");
    EXPECT_EQ(w.shows("Valor:"), "1.234,50");
    EXPECT_EQ(w.focused(), "Valor:");

    w.enter("Vencimento:", "31/02/2020");  // refused: beep, shown again, focus stays
    EXPECT_EQ(w.focused(), "Vencimento:");
    EXPECT_EQ(w.shows("Vencimento:"), "");
    EXPECT_EQ(f.vencimento.day, 0);
    w.enter("Vencimento:", "03/08/2017");
    EXPECT_EQ(f.vencimento.day, rt::date(8, 3, 2017));
    EXPECT_EQ(w.focused(), "Obs:");

    w.typeHere("linha 1");
    w.key(Key::Enter);                     // a line break in a text box
    w.typeHere("linha 2");
    EXPECT_EQ(w.focused(), "Obs:");
    w.key(Key::Tab);
    EXPECT_EQ(f.obs.clipped(), "linha 1\nlinha 2");
    EXPECT_EQ(w.focused(), "Ativo");
    w.key(Key::Space);
    EXPECT_EQ(f.ativo, 1);
    w.key(Key::Enter);
    EXPECT_EQ(w.focused(), "&Ok");
    w.key(Key::Enter);                     // Enter on a button presses it
    EXPECT_EQ(f.events, (std::vector<std::string>{"valor", "venc", "obs", "ativo", "ok"}));
}

TEST(Keys, AlertedKeysReachTheProcedureInsteadOfTheField) {
    Driver d;
    Fields f;
    d.start([&] { Form(f); });
    auto w = d.window("Campos");
    w.type("Nome:", "xyz");
    w.key(CtrlH);
    EXPECT_EQ(f.events, std::vector<std::string>{"history@2"});
    EXPECT_EQ(w.shows("Nome:"), "Anterior");   // display() replaced the typed text
    w.key(Key::Enter);
    EXPECT_EQ(f.nome.clipped(), "Anterior");    // nothing typed since: not accepted again
    EXPECT_EQ(f.events.size(), 1u);
}

TEST(Keys, ClickingElsewhereAcceptsTheFieldFirst) {
    Driver d;
    Fields f;
    d.start([&] { Form(f); });
    auto w = d.window("Campos");
    w.type("Nome:", "Maria");
    w.press("&Ok");
    EXPECT_EQ(f.events, (std::vector<std::string>{"nome", "ok"}));
    EXPECT_EQ(f.nome.clipped(), "Maria");
}
