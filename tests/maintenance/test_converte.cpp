// The maintenance program's open of a local table for the conversion run:
// a current file opened shared, keys brought to the declaration, the runtime's
// message when another program holds the file; its window's confirmation.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "maintenance/converte.h"
#include "runtime/ui/headless/driver.h"

using namespace rt::db;
using Screen = rt::ui::headless::Driver;

namespace {

// The record that the three table types below inherit, so their declarations differ only in what
// siglaDecl is told: the options of one key and the size of one field.
struct Fields {
    rt::Long id = 0;
    rt::String<3> sigla;
};
// R is a parameter because each record type needs a declaration of its own. The physical name is
// the same for all of them, so a file made through one type is the file another then opens. A
// width of 0 keeps the size taken from the member.
template <class R>
TableDecl siglaDecl(unsigned options, int width) {
    auto d = declare<R>("auxiliar", "AUX", rt::db::Driver::Local)
                 .physical("..\\dados\\auxiliar.tps")
                 .create()
                 .field("ID", &Fields::id)
                 .field("SIGLA", &Fields::sigla)
                 .key("KEYID", Primary, {"ID"})
                 .key("KEYSIGLA", Unique, {"SIGLA"}, options)
                 .done();
    // Index 1 is SIGLA, the second field declared above; a field put before it would shift the
    // change onto the wrong one.
    if (width) d.fields[1].size = width;  // the same file as an older build declared it
    return d;
}
// Today's declaration, the one before its key options, and one whose field changed.
struct Sigla : Fields {
    static const TableDecl& decl() {
        // With leaveOutBlank, records with a blank SIGLA stay out of the unique key, so several of
        // them can exist side by side.
        static const TableDecl d = siglaDecl<Sigla>(leaveOutBlank | ignoreCase, 0);
        return d;
    }
};
struct SiglaPlain : Fields {
    static const TableDecl& decl() {
        static const TableDecl d = siglaDecl<SiglaPlain>(0, 0);
        return d;
    }
};
struct SiglaWide : Fields {
    static const TableDecl& decl() {
        static const TableDecl d = siglaDecl<SiglaWide>(0, 5);
        return d;
    }
};

// Gives each test its own folder tree and makes bin the current directory, because the
// declarations name their file relative to it, as ..\dados.
class Converte : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/lumo-converte-XXXXXX";
        base_ = mkdtemp(tmpl);
        mkdir((base_ + "/bin").c_str(), 0755);
        mkdir((base_ + "/dados").c_str(), 0755);
        getcwd(old_, sizeof old_);
        ASSERT_EQ(chdir((base_ + "/bin").c_str()), 0);
    }
    void TearDown() override {
        // Goes back first, so the process does not stand in a directory that the next line
        // removes.
        chdir(old_);
        std::system(("rm -rf " + base_).c_str());
    }
    // Opening is enough to make the file, since the declaration says create(). The table is local
    // to the call, and callers rely on the file being free afterwards: one of them opens it
    // exclusively next.
    template <class R>
    static void make() {
        TableOf<R> t;
        ASSERT_EQ(t.open(), 0);
    }
    // openWithUpgrade on a thread of the driver; the boxes it showed.
    static bool convert(Screen& d, bool create, std::string* box = nullptr) {
        bool ok = false;
        // The open may put up a box that waits for an answer, so it runs under the driver while
        // the loop further down answers. The result is true only if the second open worked too.
        d.start([&] {
            TableOf<Sigla> t;
            ok = lumobd::openWithUpgrade(t, create);
            if (ok) {
                // A current file is opened shared: another thread opens it too.
                int other = -1;
                // Joined while t is still open, so the two opens really overlap.
                std::thread([&] {
                    TableOf<Sigla> x;
                    other = x.open();
                }).join();
                if (other != 0) ok = false;
            }
        });
        while (d.hasMessage()) {
            if (box) *box += d.message().caption + ": " + d.message().text + "\n";
            d.answer(rt::ui::Ok);
        }
        // The started function writes ok by reference, so the value is read only after this.
        d.idle();
        return ok;
    }
    std::string base_;
    char old_[4096];
};

TEST_F(Converte, KeysComeToTheDeclarationAndTheFileOpensShared) {
    // Same fields, but KEYSIGLA has no options here, so the keys are the only difference to
    // convert.
    make<SiglaPlain>();
    {
        TableOf<Sigla> t;
        EXPECT_EQ(t.open(), InvalidFileErr);   // the keys differ until converted
    }
    Screen d;
    std::string box;
    EXPECT_TRUE(convert(d, true, &box)) << box;
    EXPECT_EQ(box, "");
    TableOf<Sigla> t;
    ASSERT_EQ(t.open(), 0);
    // SIGLA stays blank in both records; only the ids differ, as the primary key demands.
    t.rec.id = 1;
    ASSERT_EQ(t.add(), 0);
    t.rec.id = 2;                          // a second blank sigla: the key leaves it out
    EXPECT_EQ(t.add(), 0);
}

TEST_F(Converte, RefusesWhatItCannotConvertWithTheStandardWarnings) {
    struct Case {
        const char* what;
        // file makes a SiglaWide file beforehand, and create is handed on to openWithUpgrade. With
        // both false there is nothing to open and no leave to make it.
        bool file, wide, create;
        const char* caption;
    } cases[] = {
        {"missing, not to be created", false, false, false, "File Access Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink("../dados/auxiliar.tps");
        if (c.file) make<SiglaWide>();
        Screen d;
        std::string box;
        EXPECT_FALSE(convert(d, c.create, &box));
        // rfind from position 0 finds the caption only at the very start, so the first box must be
        // this one.
        EXPECT_EQ(box.rfind(c.caption, 0), 0u) << box;
    }
    // Missing and allowed: made empty.
    {
        Screen d;
        EXPECT_TRUE(convert(d, true));
    }
    // A field of another size: converted, its data kept as far as it fits.
    ::unlink("../dados/auxiliar.tps");
    {
        TableOf<SiglaWide> w;
        ASSERT_EQ(w.open(), 0);
        w.rec.id = 4;
        // Two letters fit both the old size of 5 and the new size of 3, so nothing may be lost.
        w.rec.sigla = "SP";
        ASSERT_EQ(w.add(), 0);
    }
    Screen d2;
    std::string box;
    EXPECT_TRUE(convert(d2, true, &box)) << box;
    TableOf<Sigla> t;
    ASSERT_EQ(t.open(), 0);
    t.set();
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(std::string(t.rec.sigla.clipped()), "SP");
}

TEST_F(Converte, AFileAnotherProgramHoldsStopsTheRunWithTheRuntimesMessage) {
    make<Sigla>();
    TableOf<Sigla> other;
    // Stays open until the test ends, so no retry inside convert can succeed.
    ASSERT_EQ(other.openExclusive(), 0);   // another program's conversion
    Screen d;
    std::string box;
    EXPECT_FALSE(convert(d, true, &box));  // after the runtime's 2-second wait
    EXPECT_NE(box.find("File Access Error"), std::string::npos) << box;
    EXPECT_NE(box.find("em uso exclusivo por outro programa"), std::string::npos) << box;
}

TEST_F(Converte, AMissingFolderTableStopsTheRunNonZero) {
    Screen d;
    // The dados folder is empty here, so the run fails at the folder table, after the
    // confirmation.
    int exit = -1;
    d.start([&] { exit = lumobd::ConverteBD(); });
    d.window("Converte BD - KWTA").press("&Converte");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Yes);
    std::string boxes;
    while (d.hasMessage()) {
        boxes += d.message().caption + ": " + d.message().text + "\n";
        d.answer(rt::ui::Ok);
    }
    d.idle();
    EXPECT_EQ(exit, lumobd::FileStop);
    EXPECT_EQ(boxes.rfind("File Access Error: File (..\\dados\\diret.tps) could not be opened.", 0), 0u) << boxes;
    EXPECT_NE(boxes.find("Disk Error"), std::string::npos) << boxes;
    EXPECT_EQ(access("../dados/diret.tps", F_OK), -1);   // not made by the first step
}

TEST_F(Converte, TheWindowRunsNothingUntilConfirmed) {
    Screen d;
    int exit = -1;
    d.start([&] { exit = lumobd::ConverteBD(); });
    auto w = d.window("Converte BD - KWTA");
    w.press("&Converte");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Confirma executar rotina de conversão de base de dados?");
    d.answer(rt::ui::No);
    EXPECT_TRUE(w.open());
    EXPECT_EQ(access("../dados/diret.tps", F_OK), -1);   // nothing opened nor made
    w.press("&Fechar");
    EXPECT_FALSE(w.open());
    d.idle();
    // Closing the window without a conversion returns the same code as a completed run.
    EXPECT_EQ(exit, lumobd::Done);
}

TEST_F(Converte, AKeyWithoutItsIndexIsRebuiltOnlyWhenTheUserSaysSo) {
    make<Sigla>();
    // Works on the file directly through SQLite, while no table has it open. The statement is
    // checked with EXPECT so that the handle is closed even if it fails.
    auto dropIndex = [] {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("../dados/auxiliar.tps", &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DROP INDEX \"k_KEYSIGLA\"", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    dropIndex();
    // No has to come first: it leaves the index missing, so the question comes up again for Yes.
    // The other way round, the second pass would have nothing to ask.
    for (int answer : {rt::ui::No, rt::ui::Yes}) {
        SCOPED_TRACE(answer == rt::ui::Yes ? "Yes" : "No");
        Screen d;
        bool ok = true;
        std::string stop;
        // convert() is not used here because it answers every box with Ok, and this box needs Yes
        // or No.
        d.start([&] {
            TableOf<Sigla> t;
            ok = lumobd::openWithUpgrade(t, true, &stop);
        });
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().caption, "Invalid Key");
        EXPECT_EQ(d.message().text, "..\\dados\\auxiliar.tps key file is invalid.  Do you want to rebuild the key?");
        d.answer(answer);
        // One box only: after a No, the reason goes back to the caller in stop and is not shown.
        EXPECT_FALSE(d.hasMessage());
        d.idle();
        EXPECT_EQ(ok, answer == rt::ui::Yes);
        EXPECT_EQ(stop, answer == rt::ui::Yes ? "" : "Invalid Key!");
    }
    TableOf<Sigla> t;
    EXPECT_EQ(t.open(), 0) << fileerror();   // the index is back
}

}  // namespace
