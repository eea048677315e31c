// Names the settings give as one comma-separated list: month abbreviations
// and message box buttons take their entries in order, empty ones keep the name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/text.h"

TEST(NameLists, EntriesReplaceInOrderAndEmptyOnesKeep) {
    struct Case {
        const char* list;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"x,y,z", {"x", "y", "z"}},
        {"x", {"x", "B", "C"}},              // fewer entries than names
        {"x,y,z,w,v", {"x", "y", "z"}},      // more entries than names
        {",y,", {"A", "y", "C"}},
        {"", {"A", "B", "C"}},
        {",,", {"A", "B", "C"}},
        {" ,&Sim", {" ", "&Sim", "C"}},      // a blank is a name, not an empty entry
        {"Não,,Ação", {"Não", "B", "Ação"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names{"A", "B", "C"};
        rt::replaceNamesFromList(names, c.list);
        EXPECT_EQ(names, c.expected) << "[" << c.list << "]";
    }
    std::vector<std::string> none;
    rt::replaceNamesFromList(none, "x,y");
    EXPECT_TRUE(none.empty());
}
