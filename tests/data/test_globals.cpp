// Shared globals: the loaded library starts them clear; request globals and
// glo::escolha belong to one thread, the others to the whole process.
#include <gtest/gtest.h>

#include <thread>

#include "data/globals.h"

// The expected values are the ones the library loads with, so this test holds only while nothing
// else in the process has written the globals. The tests below that change them finish with
// glo::clear().
TEST(Globals, LoadedLibraryStartsClear) {
    EXPECT_EQ(glo::id_empresa, 0);
    EXPECT_EQ(glo::id_empmatriz, 0);
    EXPECT_EQ(glo::id_empctb, 0);
    EXPECT_EQ(glo::versao_postgresql, 0);
    EXPECT_TRUE(glo::string_conexao.blank());
    EXPECT_TRUE(glo::pasta_config.blank());
    EXPECT_EQ(glo::escolha, 0);
    EXPECT_TRUE(AppNameDesc.blank());
    EXPECT_EQ(AppNumQueue.records(), 0u);
    EXPECT_EQ(AppNumQueue.appnum(), 0);
    EXPECT_EQ(GlobalRequest, 0);
    EXPECT_EQ(GlobalResponse, 0);
    EXPECT_EQ(VCRRequest, 0);
}

TEST(Globals, RequestGlobalsAndChoiceStayOnTheirThread) {
    GlobalRequest = 4;
    GlobalResponse = 1;
    glo::escolha = 123;
    glo::id_empresa = 7;
    // -1 differs from both expected results, 0 and 7, so a value the other thread failed to store
    // would show.
    long seenRequest = -1, seenResponse = -1, seenChoice = -1, seenCompany = -1;
    std::thread other([&] {
        seenRequest = GlobalRequest;
        seenResponse = GlobalResponse;
        seenChoice = glo::escolha;
        seenCompany = glo::id_empresa;
        glo::escolha = 999;  // the other window's choice
        GlobalRequest = 2;
    });
    // The captured longs are plain variables; joining first makes the other thread's writes
    // visible here.
    other.join();
    EXPECT_EQ(seenRequest, 0);
    EXPECT_EQ(seenResponse, 0);
    EXPECT_EQ(seenChoice, 0);
    EXPECT_EQ(seenCompany, 7);
    EXPECT_EQ(glo::escolha, 123);
    EXPECT_EQ(GlobalRequest, 4);
    // Called on this thread, it resets this thread's values and the process-wide id_empresa alike.
    glo::clear();
    EXPECT_EQ(glo::escolha, 0);
    EXPECT_EQ(glo::id_empresa, 0);
    EXPECT_EQ(GlobalRequest, 0);
}

TEST(Globals, OperatorQueueHoldsTheLogin) {
    AppNumQueue.add({42});
    EXPECT_EQ(AppNumQueue.records(), 1u);
    EXPECT_EQ(AppNumQueue.get(1).appnum, 42);
    // Positions count from 1. Reading past the single entry gives a record whose appnum is 0.
    EXPECT_EQ(AppNumQueue.get(2).appnum, 0);
    long seen = 0;
    // A second thread sees 42, so the login is shared by the process.
    std::thread([&] { seen = AppNumQueue.appnum(); }).join();
    EXPECT_EQ(seen, 42);
    AppNameDesc = "VRKPIM";
    glo::string_conexao = std::string(250, 'x');  // CSTRING(200) keeps 199
    EXPECT_EQ(glo::string_conexao.str().size(), 199u);
    glo::clear();
    EXPECT_EQ(AppNumQueue.records(), 0u);
    EXPECT_TRUE(AppNameDesc.blank());
    EXPECT_TRUE(glo::string_conexao.blank());
}
