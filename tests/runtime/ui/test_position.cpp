// Window position memory in the procedure's INI section.
#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/ini/ini.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

const char* ini = "posicao.INI";

void Janela(bool resizable = true, bool keepOpeningSize = false) {
    Window w("Janela", 300, 200);
    w.resizable(resizable).keepOpeningSize(keepOpeningSize).remember(ini, "BrwTeste");
    w.open();
    while (w.next()) {
    }
}

std::string get(const char* key) { return rt::ini::get(ini, "BrwTeste", key); }

struct PositionTest : ::testing::Test {
    void SetUp() override { std::remove(ini); }
    void TearDown() override { std::remove(ini); }
};

}  // namespace

TEST_F(PositionTest, SavedOnCloseAndRestoredOnOpen) {
    Driver d;
    d.start([] { Janela(); });
    auto w = d.window("Janela");
    EXPECT_EQ(w.geometry().width, 300);  // no section yet: the designed place and size
    w.move(100, 80);
    w.resize(500, 400);
    w.close();
    EXPECT_EQ(get("XPosit"), "100");
    EXPECT_EQ(get("YPosit"), "80");
    EXPECT_EQ(get("Width"), "500");
    EXPECT_EQ(get("Height"), "400");
    EXPECT_EQ(get("Maximize"), "No");

    d.start([] { Janela(); });
    auto again = d.window("Janela");
    EXPECT_EQ(again.geometry(), (Rect{100, 80, 500, 400}));
    EXPECT_FALSE(again.maximized());

    // Maximized: the normal place is saved, and Maximize is "Yes".
    again.maximize();
    again.close();
    EXPECT_EQ(get("Maximize"), "Yes");
    EXPECT_EQ(get("XPosit"), "100");
    EXPECT_EQ(get("Width"), "500");
    d.start([] { Janela(); });
    EXPECT_TRUE(d.window("Janela").maximized());
    EXPECT_EQ(d.window("Janela").geometry(), (Rect{100, 80, 500, 400}));
}

TEST_F(PositionTest, SectionRulesAndClampingToTheScreen) {
    struct Case {
        const char* x;
        const char* y;
        const char* w;
        const char* h;
        const char* max;
        bool resizable;
        Rect expect;
        bool maximized;
    };
    const Case cases[] = {
        {"0", "50", "500", "400", "Yes", true, {0, 0, 300, 200}, false},     // XPosit 0: nothing applies
        {"40", "0", "500", "400", "No", true, {0, 0, 300, 200}, false},      // YPosit 0: no place
        {"40", "0", "500", "400", "Yes", true, {0, 0, 300, 200}, true},      // ...but Maximize does
        {"40", "30", "0", "400", "No", true, {40, 30, 300, 200}, false},     // no size: place only
        {"40", "30", "500", "400", "No", false, {40, 30, 300, 200}, false},  // fixed size: place only
        {"1500", "900", "800", "600", "No", true, {1120, 480, 800, 600}, false},  // kept on screen
        {"10", "10", "5000", "100", "No", true, {0, 10, 1920, 200}, false},  // never beyond the screen,
                                                                            // never below the minimum
    };
    Driver d;
    for (const auto& c : cases) {
        std::remove(ini);
        rt::ini::put(ini, "BrwTeste", "XPosit", c.x);
        rt::ini::put(ini, "BrwTeste", "YPosit", c.y);
        rt::ini::put(ini, "BrwTeste", "Width", c.w);
        rt::ini::put(ini, "BrwTeste", "Height", c.h);
        rt::ini::put(ini, "BrwTeste", "Maximize", c.max);
        bool resizable = c.resizable;
        d.start([resizable] { Janela(resizable); });
        auto w = d.window("Janela");
        EXPECT_EQ(w.geometry(), c.expect) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(w.maximized(), c.maximized) << c.x << "," << c.y;
        w.close();
    }
}

TEST_F(PositionTest, MinimizedWindowLeavesTheSectionUnchanged) {
    rt::ini::put(ini, "BrwTeste", "XPosit", "60");
    rt::ini::put(ini, "BrwTeste", "YPosit", "70");
    Driver d;
    d.start([] { Janela(); });
    auto w = d.window("Janela");
    w.move(5, 5);
    w.minimize();
    w.close();
    EXPECT_EQ(get("XPosit"), "60");
    EXPECT_EQ(get("Maximize"), "");
}

// The main window left at the screen's left edge (XPosit 0) comes back at
// its size and state; another window with XPosit 0 keeps its designed place.
TEST_F(PositionTest, TheMainWindowAtTheLeftEdgeComesBackAtItsSizeAndState) {
    auto frame = [] {
        Window w("Quadro", 800, 560);
        w.frame().remember(ini, "main");
        w.open();
        while (w.next()) {
        }
    };
    for (const char* maximize : {"No", "Yes"}) {
        SCOPED_TRACE(maximize);
        rt::ini::IniFile f(ini);
        for (auto [key, value] : {std::pair{"XPosit", "0"}, {"YPosit", "0"}, {"Width", "1280"}, {"Height", "770"}})
            f.set("main", key, value), f.set("BrwTeste", key, value);
        f.set("main", "Maximize", maximize);
        f.set("BrwTeste", "Maximize", maximize);
        f.save();
        Driver d;
        d.screenSize(1280, 800);
        d.start(frame);
        auto q = d.window("Quadro");
        EXPECT_EQ(q.geometry().width, 1280);
        EXPECT_EQ(q.geometry().height, 770);
        EXPECT_EQ(q.maximized(), std::string(maximize) == "Yes");
        d.start([] { Janela(); });
        auto j = d.window("Janela");
        EXPECT_EQ(j.geometry().width, 300);
        EXPECT_FALSE(j.maximized());
    }
}

// A window that keeps its opening size is not made smaller than the size it
// came back at; without the option only the designed size holds.
TEST_F(PositionTest, AWindowThatKeepsItsOpeningSizeIsNotMadeSmallerThanItOpened) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        rt::ini::put(ini, "BrwTeste", "XPosit", "50");
        rt::ini::put(ini, "BrwTeste", "YPosit", "40");
        rt::ini::put(ini, "BrwTeste", "Width", "500");
        rt::ini::put(ini, "BrwTeste", "Height", "400");
        Driver d;
        d.start([keep] { Janela(true, keep); });
        auto w = d.window("Janela");
        EXPECT_EQ(w.geometry(), (Rect{50, 40, 500, 400}));
        w.resize(350, 250);
        EXPECT_EQ(w.geometry(), keep ? (Rect{50, 40, 500, 400}) : (Rect{50, 40, 350, 250}));
        w.resize(600, 450);   // larger is always allowed
        EXPECT_EQ(w.geometry(), (Rect{50, 40, 600, 450}));
        w.close();
    }
}
