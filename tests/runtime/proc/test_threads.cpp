#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "runtime/proc/thread.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

std::atomic<int> destroyed{0};

// Stands for the per-thread state of other layers (record buffers, request
// globals): created on first use, destroyed when the thread ends.
struct Buffers {
    std::string owner;
    int uses = 0;
    ~Buffers() { ++destroyed; }
};
thread_local Buffers buffers;

// A procedure whose window shows what its thread's buffer holds.
void Counter(const std::string& name) {
    buffers.owner = name;
    Window w(name, 200, 100);
    rt::Long uses = 0;
    w.entry("Usos:", uses, "n4");
    auto add = w.button("&Somar");
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(add)) {
            ++buffers.uses;
            uses = buffers.uses;
            w.display();
        }
    }
}

}  // namespace

TEST(Threads, EachProcedureThreadHasItsOwnStateDestroyedAtItsEnd) {
    Driver d;
    destroyed = 0;
    int ended = 0;
    int a = d.start([&] {
        rt::proc::atThreadEnd([&] { ++ended; });
        Counter("Um");
    });
    int b = d.start([] { Counter("Dois"); });
    EXPECT_NE(a, b);
    EXPECT_EQ(rt::proc::running(), 2u);

    auto one = d.window("Um"), two = d.window("Dois");
    one.press("&Somar");
    one.press("&Somar");
    two.press("Somar");
    EXPECT_EQ(one.shows("Usos:"), "2");
    EXPECT_EQ(two.shows("Usos"), "1");

    one.close();
    EXPECT_FALSE(one.open());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(destroyed.load(), 1);  // thread "Um" ended and took its buffers with it
    EXPECT_EQ(rt::proc::running(), 1u);
    two.press("&Somar");
    EXPECT_EQ(two.shows("Usos:"), "2");
}

TEST(Threads, StartByNameAndUnknownName) {
    rt::proc::registerProcedure("CONTADORTESTE", [] { Counter("Contador"); });
    Driver d;
    EXPECT_GT(d.start("contadorteste"), 0);
    EXPECT_TRUE(d.hasWindow("Contador"));
    EXPECT_EQ(d.start("NAOEXISTE"), 0);
}

TEST(Threads, ClosingTheProgramEndsEveryThreadWhereverItWaits) {
    std::atomic<int> answers{0}, loopsEnded{0};
    std::atomic<bool> sawEnding{false};
    {
        Driver d;
        // One waits in its event loop and asks before closing (and is refused).
        d.start([&] {
            Window w("Formulário", 200, 100);
            w.open();
            while (auto e = w.next()) {
                if (e.closeRequest()) {
                    sawEnding = e.programEnding;
                    if (message("Tem certeza?", "Confirme", Icon::Question, Yes | No, No) == No) w.keepOpen();
                }
            }
            ++loopsEnded;
        });
        // One waits in a message box.
        d.start([&] {
            answers = message("Continuar?", "Confirme", Icon::Question, Ok | Cancel);
            ++loopsEnded;
        });
        // One works without a window and looks at ending().
        d.start([&] {
            while (!rt::proc::ending()) rt::proc::wait([] { return rt::proc::ending(); });
            ++loopsEnded;
        });
        EXPECT_TRUE(d.hasMessage());
        EXPECT_EQ(rt::proc::running(), 3u);
        EXPECT_TRUE(rt::proc::closeAll(std::chrono::seconds(5)));
        EXPECT_EQ(rt::proc::running(), 0u);
    }
    EXPECT_TRUE(sawEnding);
    EXPECT_EQ(answers.load(), Cancel);  // the refusing answer, never a silent Ok
    EXPECT_EQ(loopsEnded.load(), 3);
}

TEST(Threads, PostedTasksRunOnTheTargetThreadInOrder) {
    std::vector<int> seen;
    std::set<int> threads;
    std::atomic<bool> stop{false};
    int worker = rt::proc::start([&] { rt::proc::wait([&] { return stop.load(); }); });
    ASSERT_TRUE(rt::proc::waitIdle());
    for (int i = 0; i < 5; ++i)
        rt::proc::post(worker, [&, i] {
            seen.push_back(i);
            threads.insert(rt::proc::threadNumber());
        });
    rt::proc::post(worker, [&] { stop = true; });
    ASSERT_TRUE(rt::proc::waitIdle());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(threads, std::set<int>{worker});
    EXPECT_FALSE(rt::proc::post(worker, [] {}));  // ended
}
