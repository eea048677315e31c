// The four scripts shipped under sql/ keep the rules the runner relies on:
// block numbers rise across the two files of a schema (they share its
// seqatual), every block ends with its run line, no block opens or ends a
// transaction of its own, and no line or block is longer than the runner
// reads. A slip here would make a block silently never run on some database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path sqlDir() {
    if (const char* d = std::getenv("LUMO_SQL_DIR")) return d;
    return fs::path(__FILE__).parent_path() / ".." / ".." / "sql";
}

struct Block {
    int number = 0;
    int line = 0;
    int runs = 0;
    std::string pending;   // text after the block's last run line
};

bool holdsStatements(const std::string& text) {
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        l.erase(0, l.find_first_not_of(" \t\r"));
        if (!l.empty() && l.rfind("--", 0) != 0) return true;
    }
    return false;
}

TEST(ShippedScripts, KeepTheRunnersRules) {
    const std::regex seq(R"(^--SEQ \d{4}$)");
    const std::regex transaction(R"(^\s*(BEGIN|COMMIT|ROLLBACK|START\s+TRANSACTION)\s*(WORK|TRANSACTION)?\s*;)",
                                 std::regex::icase);
    const std::vector<std::pair<const char*, const char*>> schemas{{"dulvan01.sql", "dulvanfn01.sql"},
                                                                   {"tov0001.sql", "funcoes.sql"}};
    for (const auto& [first, second] : schemas) {
        int last = 0;
        for (const char* name : {first, second}) {
            SCOPED_TRACE(name);
            std::ifstream in(sqlDir() / name);
            ASSERT_TRUE(in) << sqlDir() / name;
            std::vector<Block> blocks{Block{}};
            int n = 0;
            for (std::string line; std::getline(in, line);) {
                ++n;
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                EXPECT_LE(line.size(), 512u) << "line " << n;
                if (line.rfind("--SEQ", 0) == 0) {
                    EXPECT_TRUE(std::regex_match(line, seq)) << "line " << n << ": " << line;
                    blocks.push_back({std::atoi(line.c_str() + 6), n, 0, line + "\r\n"});
                } else if (line.rfind("--RUN--", 0) == 0) {
                    Block& b = blocks.back();
                    EXPECT_LE(b.pending.size(), 19999u) << "block " << b.number << " at line " << b.line;
                    std::istringstream text(b.pending);
                    for (std::string l; std::getline(text, l);)
                        EXPECT_FALSE(std::regex_search(l, transaction)) << "block " << b.number << ": " << l;
                    ++b.runs;
                    b.pending.clear();
                } else {
                    blocks.back().pending += line + "\r\n";
                }
            }
            for (const Block& b : blocks) {
                EXPECT_FALSE(holdsStatements(b.pending))
                    << "block " << b.number << " at line " << b.line << " has statements after its last --RUN--";
                if (b.number == 0) continue;
                EXPECT_GT(b.runs, 0) << "block " << b.number << " at line " << b.line;
                EXPECT_GT(b.number, last) << "block " << b.number << " at line " << b.line
                                          << " is not above every earlier block of the schema";
                last = b.number;
            }
        }
    }
}

}  // namespace
