// Focus given by the procedure with the caret after the text, the keypad
// comma and Enter-as-Tab switched per window, and frame commands reaching the backend.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/ui/backend.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

// A list-like window whose typed keys go to a locator entry, as the register
// frame's entry locator does: the first key moves the focus and starts the text.
void Locate(std::string& accepted) {
    std::string codigo;
    Window w("Localizar", 300, 200);
    auto entry = w.entry("Código:", codigo, "s10");
    auto keys = w.button("&Teclas");
    auto whole = w.button("&Tudo");
    keys.alert({Key::Printable});
    w.open();
    while (auto e = w.next()) {
        if (e.typed() && e.control == keys.id()) {
            w.select(entry, Caret::End);
            entry.text(e.text);
        } else if (e.pressed(whole)) {
            w.select(entry);
        } else if (e.accepted(entry)) {
            accepted = codigo;
        }
    }
}

void Values(bool comma, std::string& valor) {
    Window w("Valores", 300, 200);
    w.keypadComma(comma);
    auto v = w.entry("Valor:", valor, "s12");
    auto toggle = w.button("&Vírgula");
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(toggle)) {
            w.keypadComma(!w.keypadComma());
            w.select(v);
        }
    }
}

// A form with two entries and an OK default button; counts the OK presses.
void Ordinary(bool enterAsTab, std::string& nome, int& oks) {
    std::string cidade;
    Window w("Edição", 300, 200);
    if (!enterAsTab) w.enterAsTab(false);
    w.entry("Nome:", nome, "s20");
    w.entry("Cidade:", cidade, "s20");
    auto ok = w.button("&OK");
    ok.isDefault();
    w.open();
    while (auto e = w.next())
        if (e.pressed(ok)) ++oks;
}

}  // namespace

TEST(Focus, EnterAsTabIsAPerWindowSwitch) {
    Driver d;
    std::string tabbed, plain;
    int tabbedOks = 0, plainOks = 0;
    d.start([&] { Ordinary(true, tabbed, tabbedOks); });
    auto w = d.window("Edição");
    w.focus("Nome:");
    w.typeHere("Ana");
    w.key(Key::Enter);                      // the default: accepted, on to the next field
    EXPECT_EQ(tabbed, "Ana");
    EXPECT_EQ(w.focused(), "Cidade:");
    EXPECT_EQ(tabbedOks, 0);

    d.start([&] { Ordinary(false, plain, plainOks); });
    auto w2 = d.window("Edição");
    EXPECT_NE(w2.id(), w.id());
    w2.focus("Nome:");
    w2.typeHere("Bia");
    w2.key(Key::Enter);                     // ordinary Enter: accepted, stays, presses OK
    EXPECT_EQ(plain, "Bia");
    EXPECT_EQ(w2.focused(), "Nome:");
    EXPECT_EQ(plainOks, 1);
}

TEST(Focus, CaretAtTheEndKeepsWhatTheLocatorStarted) {
    Driver d;
    std::string accepted;
    d.start([&] { Locate(accepted); });
    auto w = d.window("Localizar");
    w.focus("Teclas");
    w.typeHere("1");                        // moves the focus to the entry, shows "1"
    EXPECT_EQ(w.focused(), "Código:");
    EXPECT_EQ(w.shows("Código:"), "1");
    w.typeHere("2");                        // appends: the first digit stays
    EXPECT_EQ(w.shows("Código:"), "12");
    w.key(Key::Enter);
    EXPECT_EQ(accepted, "12");

    // Plain select still selects the text: typing replaces it.
    w.press("Tudo");
    EXPECT_EQ(w.focused(), "Código:");
    w.typeHere("9");
    EXPECT_EQ(w.shows("Código:"), "9");
}

TEST(Focus, KeypadCommaIsAPerWindowSwitch) {
    Driver d;
    std::string off, on;
    d.start([&] { Values(false, off); });
    auto w = d.window("Valores");
    w.focus("Valor:");
    w.typeHere("12");
    w.key(Key::KeypadDecimal);             // this window opted out: the point stays
    w.typeHere("5");
    EXPECT_EQ(w.shows("Valor:"), "12.5");
    w.key(Key::Enter);
    EXPECT_EQ(off, "12.5");

    w.press("Vírgula");                    // switched on while open
    w.typeHere("3");
    w.key(Key::KeypadDecimal);
    EXPECT_EQ(w.shows("Valor:"), "3,");

    d.start([&] { Values(true, on); });    // another window keeps the default
    auto w2 = d.window("Valores");
    EXPECT_NE(w2.id(), w.id());
    w2.focus("Valor:");
    w2.key(Key::KeypadDecimal);
    EXPECT_EQ(w2.shows("Valor:"), ",");
}

TEST(FrameCommands, ReachTheBackendFromAnyThread) {
    frameCommand(FrameCommand::Tile);      // no backend: nothing happens
    Driver d;
    frameCommand(FrameCommand::Cascade);
    std::thread([] { frameCommand(FrameCommand::Copy); }).join();
    d.start([] { frameCommand(FrameCommand::ArrangeIcons); });
    auto sent = d.frameCommands();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], FrameCommand::Cascade);
    EXPECT_EQ(sent[1], FrameCommand::Copy);
    EXPECT_EQ(sent[2], FrameCommand::ArrangeIcons);
}
