// The program's log: stamped lines appended to $LUMO_LOG, from any thread,
// never failing its caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "runtime/core/log.h"

namespace fs = std::filesystem;

namespace {

// Splits at line feeds and nothing else, so a break left inside a message would raise the count.
std::vector<std::string> linesOf(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// Four threads write 50 lines each beside the one written before them. The count catches lost or
// split lines, and the pattern catches two calls mixed on one line.
TEST(Log, AppendsStampedLinesFromManyThreads) {
    fs::path file = fs::temp_directory_path() / ("lumo-log-" + std::to_string(::getpid()) + ".log");
    fs::remove(file);
    // An earlier line is put there first to prove that logging appends and does not truncate.
    std::ofstream(file) << "linha anterior\n";
    ::setenv("LUMO_LOG", file.c_str(), 1);

    // Each line break character turns into one blank, which keeps a call on one line: "\n" gives
    // one blank and "\r\n" two, as the pattern expects.
    rt::log("comando falhou:\nUPDATE x\r\nSET y=1");
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([t] {
            for (int i = 0; i < 50; ++i) rt::log("thread " + std::to_string(t) + " linha " + std::to_string(i));
        });
    for (auto& t : ts) t.join();

    auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), 1u + 1u + 200u);   // appended, one line per call, none torn
    EXPECT_EQ(lines[0], "linha anterior");
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (thread \d linha \d+|comando falhou: UPDATE x  SET y=1))");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], stamped)) << lines[i];
    // The copy kept in memory holds the same stamped text as the file.
    EXPECT_EQ(rt::loggedLines().back(), lines.back());

    ::unsetenv("LUMO_LOG");
    fs::remove(file);
}

TEST(Log, ANewLogIsReadableByItsOwnerOnly) {
    fs::path file = fs::temp_directory_path() / ("lumo-log-new-" + std::to_string(::getpid()) + ".log");
    // The mode is given when the file is created, so a leftover file would hide what is being
    // checked.
    fs::remove(file);
    ::setenv("LUMO_LOG", file.c_str(), 1);
    rt::log("primeira linha");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ::unsetenv("LUMO_LOG");
    fs::remove(file);
}

TEST(Log, AFileThatCannotBeWrittenLosesTheLineQuietly) {
    ::setenv("LUMO_LOG", "/nonexistent-folder/lumo.log", 1);
    // The line is lost for the file alone; the copy in memory still has it.
    EXPECT_NO_THROW(rt::log("perdida"));
    EXPECT_NE(rt::loggedLines().back().find("perdida"), std::string::npos);
    ::unsetenv("LUMO_LOG");
}
