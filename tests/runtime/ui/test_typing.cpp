// Entries take only what their picture can read back as shown: typing stops,
// pasted text is cut to fit, a fixed pattern is typed whole or not at all.
// Esc counts typed text; the frame ignores Esc; ending the program asks
// every open window in turn.
#include <gtest/gtest.h>

#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/typing.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

TEST(Typing, WhatEachPictureFamilyTakes) {
    struct Case {
        const char* picture;
        const char* typed;
        const char* taken;
    } cases[] = {
        {"s2", "SCX", "SC"},                 // texts: up to their characters
        {"s4", "João da Silva", "João"},     // characters, not bytes
        {"n3", "48", "48"},
        {"n3", "4a8", "4"},                  // numbers: a letter stops the typing
        {"n3", "1234", "123"},
        {"n10.2", "1.234,50", "1.234,50"},
        {"n-10.2", "-12,5", "-12,5"},        // a sign where the picture has one
        {"n10.2", "-12,5", ""},
        {"d06b", "03/08/2017", "03/08/2017"},
        {"d06b", "03/08/2017x", "03/08/2017"},
        {"t04", "12:30", "12:30"},
        {"P#####-###Pb", "88100-000", "88100-000"},
        {"P#####-###Pb", "88100000", "88100000"},
        {"P#####-###Pb", "8810A", "8810"},
        {"", "anything at all", "anything at all"},
    };
    for (const auto& c : cases) EXPECT_EQ(typable(c.picture, c.typed), c.taken) << c.picture << " " << c.typed;

    EXPECT_TRUE(fillsPattern("P#####-###Pb", "88100-000"));
    EXPECT_TRUE(fillsPattern("P#####-###Pb", "-"));      // blank
    EXPECT_FALSE(fillsPattern("P#####-###Pb", "8810-"));  // not 00008-810
    EXPECT_TRUE(fillsPattern("s10", "8810"));
    EXPECT_EQ(patternMask("P#####-###Pb"), "99999-999");
    EXPECT_EQ(patternMask("P(##) ####-####P"), "(99) 9999-9999");
    EXPECT_EQ(patternMask("n6"), "");
}

namespace {

struct Municipio {
    rt::String<40> nome;
    rt::String<2> uf;
    rt::Long cep = 0;
    rt::Short ddd = 0;
};

// A form that asks before its changes are lost, as the register forms do.
void form(Municipio& m, const char* caption) {
    Municipio before = m;
    Window w(caption, 300, 200);
    w.entry("Nome:", m.nome, "s40");
    w.entry("UF:", m.uf, "s2");
    w.entry("Cep:", m.cep, "P#####-###Pb");
    w.entry("DDD:", m.ddd, "n3");
    w.open();
    while (auto e = w.next()) {
        if (e.closeRequest() && !e.programEnding) {
            bool changed = rt::clip(m.nome.str()) != rt::clip(before.nome.str()) || m.cep != before.cep;
            if (changed && message("Deseja sair sem gravar?", "Aviso", Icon::Question, Yes | No) == No) w.keepOpen();
        }
    }
}

}  // namespace

TEST(Typing, EntriesStopWhereThePictureEndsAndPastedTextIsCut) {
    Municipio m;   // outlives the driver, which ends the procedures
    Driver d;
    d.start([&] { form(m, "Município"); });
    auto w = d.window("Município");

    w.focus("UF:");
    w.typeHere("SCX");                        // the third letter is refused
    EXPECT_EQ(w.shows("UF:"), "SC");
    w.type("Nome:", std::string(60, 'a'));    // a paste: cut to the picture, not blanked
    w.key(Key::Tab);
    EXPECT_EQ(rt::clip(m.nome.str()), std::string(40, 'a'));
    EXPECT_EQ(rt::clip(m.uf.str()), "SC");

    w.focus("DDD:");
    w.typeHere("4x8");                        // a letter in a number is refused
    EXPECT_EQ(w.shows("DDD:"), "48");
    w.key(Key::Tab);
    EXPECT_EQ(m.ddd, 48);

    w.enter("Cep:", "8810");                  // half a CEP is refused, not stored as 00008-810
    EXPECT_EQ(m.cep, 0);
    EXPECT_EQ(w.focused(), "Cep:");
    w.enter("Cep:", "88100-000");
    EXPECT_EQ(m.cep, 88100000);
    EXPECT_EQ(w.shows("Cep:"), "88100-000");
    w.close();
}

TEST(Typing, EscCountsTextTypedButNotAccepted) {
    Municipio m;   // outlives the driver, which ends the procedures
    Driver d;
    d.start([&] { form(m, "Município"); });
    auto w = d.window("Município");
    w.type("Nome:", "Joinville");             // typed, still in the field
    w.key(Key::Esc);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Deseja sair sem gravar?");
    d.answer(No);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(w.shows("Nome:"), "Joinville");
    w.key(Key::Esc);
    d.answer(Yes);
    EXPECT_FALSE(w.open());
}

namespace {

// A frame that ends the program as the real one does.
void frame(bool& ended) {
    Window w("Quadro", 600, 400);
    w.frame();
    auto sistema = w.menu("&Sistema");
    auto fim = sistema.item("&Fim");
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(fim) && closeOthers()) w.close();
        else if (e.closeRequest() && !e.programEnding && !closeOthers()) w.keepOpen();
    }
    ended = true;
}

}  // namespace

TEST(Typing, EscOnTheFrameDoesNothingAndTheEndAsksEveryForm) {
    bool ended = false;
    Municipio a, b, c;
    Driver d;
    d.start([&] { frame(ended); });
    d.window("Quadro").key(Key::Esc);
    EXPECT_TRUE(d.window("Quadro").open());

    d.start([&] { form(a, "Primeiro"); });
    d.start([&] { form(b, "Segundo"); });
    d.start([&] { form(c, "Terceiro"); });
    d.window("Primeiro").enter("Nome:", "Blumenau");
    d.window("Terceiro").enter("Nome:", "Itajaí");

    // The newest form asks first; "No" keeps it and the program running.
    d.window("Quadro").press("&Fim");
    ASSERT_TRUE(d.hasMessage());
    d.answer(No);
    EXPECT_FALSE(d.hasMessage());
    EXPECT_TRUE(d.hasWindow("Quadro"));
    EXPECT_TRUE(d.hasWindow("Terceiro"));
    EXPECT_TRUE(d.hasWindow("Segundo"));
    EXPECT_TRUE(d.hasWindow("Primeiro"));
    EXPECT_FALSE(ended);

    // The close box asks the same way; an unchanged form closes without asking.
    d.window("Quadro").close();
    ASSERT_TRUE(d.hasMessage());
    d.answer(Yes);                            // Terceiro
    ASSERT_TRUE(d.hasMessage());              // Segundo closed quietly; Primeiro asks
    d.answer(Yes);
    EXPECT_FALSE(d.hasWindow("Primeiro"));
    EXPECT_FALSE(d.hasWindow("Segundo"));
    EXPECT_FALSE(d.hasWindow("Quadro"));
    EXPECT_TRUE(ended);
}
