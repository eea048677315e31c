// A list box reads only its visible page from a keyed row source.
#include <gtest/gtest.h>

#include <string>

#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

// Rows 1..n with keys 10, 20, 30...: positions are key values, and a key
// that holds no row counts by where it would stand, as a keyset query does.
// Counts what it is asked for, so tests see that no whole table is read.
class KeyedSource : public RowSource {
public:
    explicit KeyedSource(long n) : n_(n) {}
    long fetched = 0, calls = 0;
    std::vector<Row> fetch(const std::string& from, Direction dir, int count, bool inclusive) override {
        ++calls;
        std::vector<Row> out;
        long k;  // a key
        if (dir == Direction::Forward) {
            long first;
            if (from.empty()) first = 1;
            else {
                k = std::stol(from);
                first = (k + 9) / 10;
                if (first * 10 == k && !inclusive) ++first;
            }
            for (long i = std::max(1L, first); i <= n_ && (int)out.size() < count; ++i) out.push_back(row(i));
        } else {
            long last;
            if (from.empty()) last = n_;
            else {
                k = std::stol(from);
                last = k / 10;
                if (last * 10 == k && !inclusive) --last;
            }
            for (long i = std::min(n_, last); i >= 1 && (int)out.size() < count; --i) out.insert(out.begin(), row(i));
        }
        fetched += (long)out.size();
        return out;
    }
    std::optional<std::string> positionAt(int stop) override { return std::to_string(n_ * 10 * stop / 100); }

private:
    long n_;
    Row row(long i) { return Row{{std::to_string(i), "Nome " + std::to_string(i)}, std::to_string(i * 10)}; }
};

std::vector<std::string> firstColumn(const rt::ui::headless::Screen& w) {
    std::vector<std::string> out;
    for (auto& r : w.rows("Id")) out.push_back(r[0]);
    return out;
}

struct Lista {
    KeyedSource src;
    std::vector<std::string> moves;   // highlighted id after each new selection
    explicit Lista(long n) : src(n) {}
    void run() {
        Window w("Lista", 300, 200);
        auto list = w.list({{"Id"}, {"Nome", "s20"}}).source(src).rows(4);
        auto vai = w.button("&Ir para 55");
        auto relê = w.button("&Reler");
        w.open();
        while (auto e = w.next()) {
            if (e.newSelection(list)) moves.push_back(list.current()->cells[0]);
            else if (e.pressed(vai)) list.locate("550");
            else if (e.pressed(relê)) list.refresh();
        }
    }
};

}  // namespace

TEST(ListBox, ScrollsAMillionRowsPageByPage) {
    Driver d;
    Lista l(1000000);
    d.start([&] { l.run(); });
    auto w = d.window("Lista");
    EXPECT_EQ(firstColumn(w), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(w.rows("Id")[0][1], "Nome 1");
    EXPECT_EQ(w.highlighted("Id"), 0);
    EXPECT_EQ(w.thumbAt("Id"), 0);

    // Inside the page nothing is read.
    long calls = l.src.calls;
    w.scroll("Id", Key::Down);
    w.scroll("Id", Key::Down);
    w.scroll("Id", Key::Down);
    EXPECT_EQ(l.src.calls, calls);
    EXPECT_EQ(w.highlighted("Id"), 3);
    // At the bottom edge one row more; the page shifts by one.
    w.scroll("Id", Key::Down);
    EXPECT_EQ(firstColumn(w), (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(w.highlighted("Id"), 3);
    EXPECT_EQ(w.thumbAt("Id"), 50);

    w.scroll("Id", Key::PgDn);
    EXPECT_EQ(firstColumn(w), (std::vector<std::string>{"6", "7", "8", "9"}));
    EXPECT_EQ(w.shows("Id"), "9 | Nome 9");
    w.scroll("Id", Key::PgUp);
    EXPECT_EQ(firstColumn(w), (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(w.highlighted("Id"), 3);

    w.scroll("Id", Key::End);
    EXPECT_EQ(firstColumn(w), (std::vector<std::string>{"999997", "999998", "999999", "1000000"}));
    EXPECT_EQ(w.highlighted("Id"), 3);
    EXPECT_EQ(w.thumbAt("Id"), 100);
    w.scroll("Id", Key::Down);                 // nothing after the last row
    EXPECT_EQ(w.highlighted("Id"), 3);
    w.scroll("Id", Key::Home);
    EXPECT_EQ(firstColumn(w).front(), "1");
    EXPECT_EQ(w.thumbAt("Id"), 0);
    w.scroll("Id", Key::Up);                   // nothing before the first
    EXPECT_EQ(w.highlighted("Id"), 0);

    // The thumb: its ends go to the first and last page, a stop in between
    // to the interpolated key.
    w.thumb("Id", 100);
    EXPECT_EQ(firstColumn(w).back(), "1000000");
    w.thumb("Id", 50);
    EXPECT_EQ(firstColumn(w).front(), "500000");
    w.thumb("Id", 1);
    EXPECT_EQ(firstColumn(w).front(), "1");

    EXPECT_LT(l.src.fetched, 200);             // never the table
    EXPECT_EQ(l.moves.back(), "1");
}

TEST(ListBox, LocateAndRefresh) {
    Driver d;
    Lista l(60);
    d.start([&] { l.run(); });
    auto w = d.window("Lista");
    w.press("&Ir para 55");                   // rebuilt around id 55
    EXPECT_EQ(firstColumn(w), (std::vector<std::string>{"55", "56", "57", "58"}));
    EXPECT_EQ(w.highlighted("Id"), 0);
    w.scroll("Id", Key::PgDn);
    EXPECT_EQ(firstColumn(w), (std::vector<std::string>{"57", "58", "59", "60"}));
    EXPECT_EQ(w.highlighted("Id"), 2);         // four rows on: 55 -> 59
    EXPECT_EQ(w.thumbAt("Id"), 100);
    w.highlight("Id", 1);
    w.press("&Reler");
    EXPECT_EQ(firstColumn(w).front(), "57");
    EXPECT_EQ(w.highlighted("Id"), 1);
}

TEST(ListBox, ShortAndEmptyLists) {
    Driver d;
    VectorSource empty, three;
    three.add({"1", "Um"});
    three.add({"2", "Dois"});
    three.add({"3", "Três"});
    std::vector<std::string> seen;
    d.start([&] {
        Window w("Curta", 300, 200);
        auto a = w.list({{"A"}, {"Nome"}}).source(three).rows(5);
        auto b = w.list({{"B"}}).source(empty).rows(5);
        w.open();
        seen.push_back(std::to_string(a.thumb()) + "/" + std::to_string(b.highlighted()) + "/" +
                       (b.current() ? "row" : "none"));
        while (w.next()) {
        }
    });
    auto w = d.window("Curta");
    EXPECT_EQ(w.rows("A").size(), 3u);
    EXPECT_EQ(w.rows("A")[2][1], "Três");
    EXPECT_EQ(seen, std::vector<std::string>{"0/-1/none"});
    w.scroll("A", Key::PgDn);
    EXPECT_EQ(w.highlighted("A"), 2);
    w.scroll("B", Key::Down);
    EXPECT_EQ(w.highlighted("B"), -1);
}
