#include "runtime/proc/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rt::proc {
namespace {

struct Mailbox {
    int number = 0;
    std::string name;
    bool procedure = false;    // started by start(): counted by waitIdle
    std::condition_variable cv;
    std::deque<Task> tasks;
    bool waiting = false;      // blocked in wait() with nothing to run
    bool woken = false;
    bool ended = false;
    std::vector<std::function<void()>> atEnd;
};

// One lock for every mailbox: the traffic is a handful of tasks per user
// action, and one lock makes "every thread is idle" a single consistent fact.
struct Registry {
    std::mutex lock;
    std::condition_variable idleCv;
    std::map<int, std::shared_ptr<Mailbox>> boxes;   // live threads
    std::map<int, std::thread> threads;              // procedure threads to join
    int nextNumber = 1;
    int busy = 0;                                    // procedure threads not idle
    std::atomic<bool> ending{false};
    std::atomic<bool> manualTimers{false};
    std::function<void()> endingTask;
    bool atexitSet = false;
};

// Never destroyed: procedure threads may outlive static destruction order.
Registry& reg() {
    static Registry* r = new Registry;
    return *r;
}

bool idle(const Mailbox& m) { return m.ended || (m.waiting && m.tasks.empty() && !m.woken); }

// Applies a change to a mailbox under the registry lock, keeping the busy count.
template <class F>
void change(Registry& r, Mailbox& m, F f) {
    bool before = idle(m);
    f();
    bool after = idle(m);
    if (m.procedure && before != after) {
        r.busy += after ? -1 : 1;
        if (r.busy == 0) r.idleCv.notify_all();
    }
}

thread_local std::shared_ptr<Mailbox> current;

Mailbox& self() {
    if (!current) {
        auto& r = reg();
        auto m = std::make_shared<Mailbox>();
        std::lock_guard g(r.lock);
        m->number = r.nextNumber++;
        r.boxes[m->number] = m;
        current = m;
    }
    return *current;
}

// Runs the thread's end hooks; the thread's other thread_local objects are
// destroyed after this, by the language.
void runAtEnd(Mailbox& m) {
    while (!m.atEnd.empty()) {
        auto fn = std::move(m.atEnd.back());
        m.atEnd.pop_back();
        try { fn(); } catch (...) {}
    }
}

void reapFinished(Registry& r, std::vector<std::thread>& out) {
    for (auto it = r.threads.begin(); it != r.threads.end();) {
        auto b = r.boxes.find(it->first);
        if (b == r.boxes.end()) {
            out.push_back(std::move(it->second));
            it = r.threads.erase(it);
        } else {
            ++it;
        }
    }
}

struct EndMark {
    std::shared_ptr<Mailbox> m;
    ~EndMark() {
        if (!m) return;
        auto& r = reg();
        std::lock_guard g(r.lock);
        change(r, *m, [&] {
            m->ended = true;
            m->tasks.clear();
        });
        r.boxes.erase(m->number);
        r.idleCv.notify_all();
    }
};

void closeAllAtExit() { closeAll(std::chrono::seconds(10)); }

}  // namespace

int start(std::string_view name, std::size_t stackSize) {
    auto p = find(name);
    if (!p) return 0;
    return start(std::move(p), name, stackSize);
}

int start(Procedure procedure, std::string_view name, std::size_t) {
    auto& r = reg();
    self();  // the starting thread gets its number first
    auto m = std::make_shared<Mailbox>();
    m->name = std::string(name);
    m->procedure = true;
    std::vector<std::thread> finished;
    int number;
    {
        std::lock_guard g(r.lock);
        number = m->number = r.nextNumber++;
        r.boxes[number] = m;
        ++r.busy;  // busy from now until it first waits, so waitIdle sees it at once
        reapFinished(r, finished);
        if (!r.atexitSet) {
            r.atexitSet = true;
            std::atexit(closeAllAtExit);
        }
        r.threads.emplace(number, std::thread([m, procedure = std::move(procedure)] {
            // Constructed first, so destroyed last: the thread counts as ended
            // only after every other thread_local object of it is gone.
            thread_local EndMark mark;
            mark.m = m;
            current = m;
            try {
                procedure();
            } catch (...) {
                // A procedure that throws ends its own thread, not the program.
            }
            runAtEnd(*m);
        }));
    }
    for (auto& t : finished) t.join();
    return number;
}

int threadNumber() { return self().number; }
std::string threadName() { return self().name; }

std::size_t running() {
    auto& r = reg();
    std::lock_guard g(r.lock);
    std::size_t n = 0;
    for (auto& [k, m] : r.boxes)
        if (m->procedure && !m->ended) ++n;
    return n;
}

void atThreadEnd(std::function<void()> fn) { self().atEnd.push_back(std::move(fn)); }

bool ending() { return reg().ending.load(); }

void setEndingTask(std::function<void()> task) {
    auto& r = reg();
    std::lock_guard g(r.lock);
    r.endingTask = std::move(task);
}

bool closeAll(std::chrono::milliseconds timeout) {
    auto& r = reg();
    int me = self().number;
    std::unique_lock lk(r.lock);
    r.ending = true;
    for (auto& [n, m] : r.boxes) {
        if (!m->procedure || n == me) continue;
        auto task = r.endingTask;
        change(r, *m, [&] {
            m->tasks.push_back([task] { if (task) task(); });
        });
        m->cv.notify_all();
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool done = r.idleCv.wait_until(lk, deadline, [&] {
        for (auto& [n, m] : r.boxes)
            if (m->procedure && n != me) return false;
        return true;
    });
    std::vector<std::thread> finished;
    reapFinished(r, finished);
    lk.unlock();
    for (auto& t : finished) t.join();
    return done;
}

void resetEnding() { reg().ending = false; }

bool post(int thread, Task task) {
    auto& r = reg();
    std::lock_guard g(r.lock);
    auto it = r.boxes.find(thread);
    if (it == r.boxes.end() || it->second->ended) return false;
    auto& m = *it->second;
    change(r, m, [&] { m.tasks.push_back(std::move(task)); });
    m.cv.notify_all();
    return true;
}

void wake(int thread) {
    auto& r = reg();
    std::lock_guard g(r.lock);
    auto it = r.boxes.find(thread);
    if (it == r.boxes.end()) return;
    auto& m = *it->second;
    change(r, m, [&] { m.woken = true; });
    m.cv.notify_all();
}

bool wait(const std::function<bool()>& done, std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto& r = reg();
    auto& m = self();
    for (;;) {
        if (done()) return true;
        Task task;
        {
            std::unique_lock lk(r.lock);
            while (m.tasks.empty() && !m.woken) {
                bool timed = deadline && !r.manualTimers;
                if (timed && std::chrono::steady_clock::now() >= *deadline) return false;
                change(r, m, [&] { m.waiting = true; });
                if (timed)
                    m.cv.wait_until(lk, *deadline);
                else
                    m.cv.wait(lk);
                change(r, m, [&] { m.waiting = false; });
            }
            if (m.woken) {
                change(r, m, [&] { m.woken = false; });
            } else {
                task = std::move(m.tasks.front());
                change(r, m, [&] { m.tasks.pop_front(); });
            }
        }
        if (task) task();
    }
}

bool waitIdle(std::chrono::milliseconds timeout) {
    auto& r = reg();
    std::unique_lock lk(r.lock);
    return r.idleCv.wait_for(lk, timeout, [&] { return r.busy == 0; });
}

std::vector<std::string> busyProcedures() {
    auto& r = reg();
    std::lock_guard g(r.lock);
    std::vector<std::string> out;
    for (auto& [n, m] : r.boxes)
        if (m->procedure && !idle(*m)) out.push_back(std::to_string(n) + " " + m->name);
    return out;
}

void setManualTimers(bool manual) { reg().manualTimers = manual; }
bool manualTimers() { return reg().manualTimers; }

}  // namespace rt::proc
