// CFGSISTEMA: numbered options from ..\dados\cfgsis.tps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "data/options.h"
#include "data/tables/local.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary tree and runs it from bin, so the relative name
// ..\dados\cfgsis.tps lands in that tree and no options carry over between tests.
class Options : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so this must be a modifiable array.
        char tmpl[] = "/tmp/lumo-options-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "dados");
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
    }
    void TearDown() override {
        cfgsis.forceClose();
        // Leave the tree before deleting it: the next SetUp could not read a current directory
        // that no longer exists.
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    static void add(rt::Long codigo, rt::Byte opcao) {
        // A failed ASSERT returns from add() alone; the calling test goes on.
        ASSERT_EQ(cfgsis.open(), 0);
        cfgsis.clear();
        cfgsis.rec.codigo = codigo;
        cfgsis.rec.descr = "opção";
        cfgsis.rec.opcao = opcao;
        ASSERT_EQ(cfgsis.add(), 0);
        cfgsis.close();
    }
    fs::path root_, old_;
};

TEST_F(Options, AMissingFileIsCreatedAndEveryOptionReadsZero) {
    EXPECT_EQ(CFGSISTEMA(14010), 0);
    EXPECT_TRUE(fs::exists(root_ / "dados" / "cfgsis.tps"));
    EXPECT_FALSE(cfgsis.isOpen());
}

TEST_F(Options, ReadsTheOptionsValueAndLeavesTheCallersTableOpen) {
    add(14010, 1);
    add(11539, 3);
    EXPECT_EQ(CFGSISTEMA(14010), 1);
    EXPECT_EQ(CFGSISTEMA(11539), 3);
    EXPECT_EQ(CFGSISTEMA(901000), 0);

    ASSERT_EQ(cfgsis.open(), 0);   // a form that has the table open already
    EXPECT_EQ(CFGSISTEMA(11539), 3);
    EXPECT_TRUE(cfgsis.isOpen());
    // A count still at 1 shows that CFGSISTEMA balanced whatever it opened itself.
    EXPECT_EQ(cfgsis.useCount(), 1);
    cfgsis.close();

    // Another thread reads through its own instance.
    EXPECT_EQ(std::async(std::launch::async, [] { return CFGSISTEMA(14010); }).get(), 1);
}

}  // namespace
