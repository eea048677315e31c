// Window layer speed through the headless backend:
//   a window of 40 controls opens and shows (goal: under 50 ms);
//   a list box scrolls a 1,000,000-row keyed source, each page read on the
//   procedure's thread, never on the thread that shows it;
//   message-box round trips (goal: 1,000 in under 1 s).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/proc/thread.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

struct Record {
    rt::String<60> texts[20];
    rt::Long numbers[10] = {};
    rt::Byte flags[5] = {};
};

void FortyControls(Record& r) {
    Window w("Quarenta", 640, 480);
    auto sheet = w.sheet();
    auto a = sheet.tab("Cadastro");
    for (int i = 0; i < 10; ++i) a.entry("Texto " + std::to_string(i) + ":", r.texts[i], "s60");
    auto b = sheet.tab("Outros");
    for (int i = 10; i < 15; ++i) b.entry("Texto " + std::to_string(i) + ":", r.texts[i], "s60");
    for (int i = 0; i < 4; ++i) b.entry("Número " + std::to_string(i) + ":", r.numbers[i], "n10.2");
    for (int i = 0; i < 4; ++i) w.check("Opção " + std::to_string(i), r.flags[i]);
    w.dropList("Listar:", r.numbers[5], "Ativas|#1|Inativas|#0|Todas|#2");
    w.button("&Ok");
    w.button("&Cancela");
    w.open();
    while (w.next()) {
    }
}

void BM_OpenWindowOf40Controls(benchmark::State& state) {
    Driver d;
    Record r;
    for (auto _ : state) {
        d.start([&] { FortyControls(r); });
        state.PauseTiming();
        d.window("Quarenta").close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindowOf40Controls)->Unit(benchmark::kMillisecond);

// Rows 1..n, positions are the row numbers; one keyed read per fetch.
class Million : public RowSource {
public:
    std::atomic<long> fetches{0};
    std::thread::id driverThread;
    std::atomic<bool> onDriverThread{false};
    std::vector<Row> fetch(const std::string& from, Direction dir, int count, bool inclusive) override {
        ++fetches;
        if (std::this_thread::get_id() == driverThread) onDriverThread = true;
        const long n = 1000000;
        std::vector<Row> out;
        long k = from.empty() ? (dir == Direction::Forward ? 1 : n) : std::stol(from);
        if (!from.empty() && !inclusive) k += dir == Direction::Forward ? 1 : -1;
        for (long i = k; i >= 1 && i <= n && (int)out.size() < count; i += dir == Direction::Forward ? 1 : -1)
            out.push_back(Row{{std::to_string(i), "Assinante " + std::to_string(i)}, std::to_string(i)});
        if (dir == Direction::Backward) std::reverse(out.begin(), out.end());
        return out;
    }
    std::optional<std::string> positionAt(int stop) override { return std::to_string(10000 * stop); }
};

void BM_ListScrollMillionRows(benchmark::State& state) {
    Driver d;
    Million src;
    src.driverThread = std::this_thread::get_id();
    d.start([&] {
        Window w("Lista", 640, 480);
        w.list({{"Id", "n7"}, {"Nome", "s40"}}).source(src).rows(30);
        w.open();
        while (w.next()) {
        }
    });
    auto w = d.window("Lista");
    long steps = 0;
    for (auto _ : state) {
        w.scroll("Id", ++steps % 50 == 0 ? Key::Home : Key::PgDn);
    }
    w.thumb("Id", 100);
    state.counters["fetches"] = (double)src.fetches;
    state.counters["fetched_on_gui_side"] = src.onDriverThread ? 1 : 0;
    w.close();
}
BENCHMARK(BM_ListScrollMillionRows)->Unit(benchmark::kMicrosecond);

void BM_ThousandMessageBoxes(benchmark::State& state) {
    Driver d;
    for (auto _ : state) {
        d.start([] {
            for (int i = 0; i < 1000; ++i) message("Mensagem " + std::to_string(i), "Aviso", Icon::Exclamation);
        });
        for (int i = 0; i < 1000; ++i) d.answer(Ok);
    }
}
BENCHMARK(BM_ThousandMessageBoxes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
