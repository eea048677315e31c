#pragma once
// Procedure threads. Every procedure started from the menu (or by another
// procedure) runs on a thread of its own with its own window event loop; a
// list calls its form and a form its picker as plain calls on the same thread.
//
// Per-thread state (record buffers, use counters, request globals, the saved
// error) is thread_local in the layers that own it: it is created on first use
// and destroyed when the thread ends. atThreadEnd() runs code at that moment
// too, before the thread's thread_local objects are destroyed.
//
// Each procedure thread has a mailbox: window events, posted events, timers
// and the answers of message boxes reach the thread through it, and the
// thread blocks only there. That is what lets the test driver step procedures
// deterministically (waitIdle) and the program end every thread cleanly.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/proc/registry.h"

namespace rt::proc {

// Starts the procedure registered under `name` on a new thread and returns at
// once with the thread's number; 0 when no library registered the name as a
// procedure without arguments (the caller then shows notAvailable(name) on
// its own procedure thread).
// `stackSize` is accepted and ignored: threads get the platform's default
// stack (megabytes), as the old runtime's sizes (25,000 bytes) are far too
// small for C++ code.
int start(std::string_view name, std::size_t stackSize = 0);
// The same for any callable; `name` only labels the thread (diagnostics).
int start(Procedure procedure, std::string_view name = {}, std::size_t stackSize = 0);

// This thread's number: 1 for the first thread that used the runtime (the
// program's main thread), then 2, 3... in start order; never reused.
int threadNumber();
// The name given to start() ("" on threads not started by start()).
std::string threadName();
// Procedure threads still running.
std::size_t running();

// Runs `fn` on this thread when its procedure returns (or throws), in reverse
// order of registration, before its thread_local objects are destroyed.
void atThreadEnd(std::function<void()> fn);

// ---- Program end ---------------------------------------------------------
// Asks every procedure thread to end: each window gets a close request marked
// as the program ending (a procedure may still ask its question, but its event
// loop ends once it has answered), message boxes shown meanwhile answer with
// their refusing button at once, and batch loops see ending() turn true.
// Waits up to `timeout` for the threads to finish and joins them; false when
// some thread is still busy (then the caller should not destroy shared state).
// Called on the main thread when the frame closes, and at exit if needed.
bool closeAll(std::chrono::milliseconds timeout = std::chrono::seconds(10));
bool ending();
// After closeAll() in a test, lets procedures start and run again.
void resetEnding();
// Installed by the window layer: what each procedure thread runs when the
// program starts ending (close requests, refusing answers to open boxes).
void setEndingTask(std::function<void()> task);

// ---- Mailbox (used by the window layer; rarely needed elsewhere) -----------
// A task runs on the target thread the next time it waits in its mailbox.
using Task = std::function<void()>;
// Posts to the thread with that number; false when it has ended.
bool post(int thread, Task task);
// Runs posted tasks on this thread until `done()` is true, or until `deadline`
// (then returns false). Blocks only while nothing is queued. `done` is checked
// before waiting and after each task.
bool wait(const std::function<bool()>& done,
          std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
// Wakes this thread's wait() for tasks posted from elsewhere; for code that
// changes `done` from another thread without posting a task.
void wake(int thread);

// ---- Determinism for tests -------------------------------------------------
// Blocks the caller until every procedure thread is waiting in its mailbox with
// nothing queued, or has ended. The headless driver calls it after each action.
// False on timeout (a procedure busy in a loop that never waits).
bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));
// "number name" of each procedure thread not waiting in its mailbox now.
std::vector<std::string> busyProcedures();

// While a test runs, waits governed by a deadline (timers) are only released
// by the driver, so that a test never depends on the clock.
void setManualTimers(bool manual);
bool manualTimers();

}  // namespace rt::proc
