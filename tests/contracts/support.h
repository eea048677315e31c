#pragma once
// Fixture of the editions-and-contracts tests: the directory fixture's own
// database (cloned from the template the real schema upgrade built) with the
// edition and contract tables emptied, the advertising-kind file removed, and
// another station that keeps a row or the kinds' file until told to let go.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "data/tables/local.h"
#include "data/tables/lumo.h"
#include "tests/directory/support.h"

namespace ctrtest {

// Types into a field and leaves it with Tab, in the windows where Enter
// accepts the field and presses the default button.
inline void typeAndTab(rt::ui::headless::Screen& w, std::string_view field, std::string_view text) {
    w.type(field, text);
    w.key(rt::ui::Key::Tab);
}

inline const char* const KindsFile = "../dados/lumopub.tps";

class Fixture : public dirtest::Fixture {
protected:
    void SetUp() override {
        dirtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        exec("TRUNCATE lumo.lista, lumo.contrato RESTART IDENTITY CASCADE");
        std::filesystem::create_directories("../dados");
        std::filesystem::remove(KindsFile);
    }
    void TearDown() override {
        lumolist.forceClose();
        lumocont.forceClose();
        lumopub.forceClose();
    }
    // The edition rows of the fixture: two sharing a description, one without dates.
    static void seedEditions() {
        exec("INSERT INTO lumo.lista (id_lista, descricao, data1, data2, ativa) VALUES "
             "(1, 'Lista 2026', '2026-01-01', '2026-12-31', 1), (2, 'Lista 2026', '2026-03-01', '2027-02-28', 2), "
             "(3, 'Sem datas', NULL, NULL, 0)");
    }
    // The advertising-kind file with two kinds, the second inactive.
    static void seedKinds() {
        lumopub.open();
        const std::pair<int, const char*> rows[] = {{1, "Anúncio"}, {2, "Destaque"}};
        for (auto [id, text] : rows) {
            lumopub.clear();
            lumopub.rec.id = id;
            lumopub.rec.descricao = text;
            lumopub.rec.ativa = id == 1 ? 1 : 0;
            lumopub.add();
        }
        lumopub.close();
    }
};

// Another station on a thread of its own: `take` runs at once (a hold, a
// transaction), `letGo` when the object is released or destroyed.
class Station {
public:
    Station(std::function<void()> take, std::function<void()> letGo) {
        t_ = std::thread([this, take = std::move(take), letGo = std::move(letGo)] {
            take();
            {
                std::lock_guard g(m_);
                taken_ = true;
            }
            cv_.notify_all();
            std::unique_lock l(m_);
            cv_.wait(l, [this] { return release_; });
            letGo();
        });
        std::unique_lock l(m_);
        cv_.wait(l, [this] { return taken_; });
    }
    ~Station() { release(); }
    void release() {
        if (!t_.joinable()) return;
        {
            std::lock_guard g(m_);
            release_ = true;
        }
        cv_.notify_all();
        t_.join();
    }

    // A database row held FOR UPDATE on a connection of the station's own.
    static std::unique_ptr<Station> holdingRow(const std::string& connection, const std::string& select) {
        return std::make_unique<Station>(
            [=] {
                rt::db::setConnectionString(connection);
                QUERYSQL("BEGIN;");
                QUERYSQL(select + " FOR UPDATE");
            },
            [] {
                QUERYSQL("ROLLBACK;");
                rt::db::disconnect();
            });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool taken_ = false, release_ = false;
    std::thread t_;
};

}  // namespace ctrtest
