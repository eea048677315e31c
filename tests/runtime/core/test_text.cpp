#include <gtest/gtest.h>

#include "runtime/core/text.h"
#include "runtime/core/utf8.h"

using namespace rt;

TEST(Text, CountsAndCutsCharactersNotBytes) {
    EXPECT_EQ(charCount(""), 0u);
    EXPECT_EQ(charCount("ação"), 4u);
    EXPECT_EQ(charCount("€x"), 2u);   // three-byte character
    EXPECT_EQ(charPrefix("ação", 2), "aç");
    EXPECT_EQ(charPrefix("ação", 3), "açã");
    EXPECT_EQ(charPrefix("ação", 10), "ação");
    EXPECT_EQ(charPrefix("€€€", 2), "€€");
    EXPECT_EQ(clip("ab  "), "ab");
    EXPECT_EQ(clip("  "), "");
    EXPECT_EQ(clip(" a b "), " a b");
    // Long paddings, with the last character anywhere in an eight-byte step.
    for (std::size_t text = 0; text < 20; ++text)
        for (std::size_t pad : {0u, 1u, 7u, 8u, 9u, 40u}) {
            std::string s = std::string(text, 'x') + std::string(pad, ' ');
            if (text > 2) s[1] = ' ';
            EXPECT_EQ(clip(s).size(), text) << text << " + " << pad;
        }
}

TEST(Text, StringPadsAndCutsAtCharacterBoundaries) {
    struct Case {
        const char* in;
        const char* stored;
    } cases[] = {
        {"", "     "},
        {"abc", "abc  "},
        {"ação", "ação "},
        {"açãoéí", "açãoé"},   // five characters, never half of í
        {"ééééééé", "ééééé"},
    };
    for (const auto& c : cases) {
        String<5> s(c.in);
        EXPECT_EQ(s.str(), c.stored) << c.in;
        EXPECT_EQ(charCount(s.str()), 5u) << c.in;
    }
    String<5> s("ab");
    EXPECT_TRUE(s == "ab");
    EXPECT_TRUE(s == "ab   ");   // trailing blanks do not count
    EXPECT_FALSE(s == " ab");
    EXPECT_EQ(s.clipped(), "ab");
    s.clear();
    EXPECT_TRUE(s.blank());
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(s.capacity(), 5u);
}

TEST(Text, CStringHoldsOneCharacterLessAndIsNotPadded) {
    CString<4> c("áéíóú");
    EXPECT_EQ(c.str(), "áéí");
    EXPECT_EQ(c.capacity(), 3u);
    EXPECT_TRUE(c.isCString());
    c = "ab";
    EXPECT_EQ(c.str(), "ab");
    CString<1> none("x");
    EXPECT_EQ(none.str(), "");
    // Assigning between sizes cuts to the target's size.
    String<10> wide("1234567890");
    CString<5> narrow;
    narrow = std::string_view(wide);
    EXPECT_EQ(narrow.str(), "1234");
    String<3> copy;
    copy = String<3>("xyz");
    EXPECT_EQ(copy.str(), "xyz");
}

TEST(Text, ReachedThroughTheSharedBase) {
    String<4> s;
    CString<4> c;
    Text* fields[] = {&s, &c};
    for (Text* t : fields) t->assign("çãoxyz");
    EXPECT_EQ(s.str(), "çãox");
    EXPECT_EQ(c.str(), "ção");
}

TEST(Text, CaseWithPortugueseLetters) {
    EXPECT_EQ(upper("ação à vista, êxito, óculos, ônibus, útil, pão, lingüiça"),
              "AÇÃO À VISTA, ÊXITO, ÓCULOS, ÔNIBUS, ÚTIL, PÃO, LINGÜIÇA");
    EXPECT_EQ(lower("AÇÃO À VISTA, ÊXITO, ÓCULOS, ÔNIBUS, ÚTIL, PÃO, LINGÜIÇA"),
              "ação à vista, êxito, óculos, ônibus, útil, pão, lingüiça");
    // Signs that are not letters stay as they are.
    EXPECT_EQ(upper("2×3÷1 €"), "2×3÷1 €");
    EXPECT_EQ(lower("2×3÷1 €"), "2×3÷1 €");
}

// Text for the database: UTF-8 kept, bytes of the Windows code page made UTF-8.
TEST(Text, WindowsCodePageBytesBecomeUtf8) {
    struct Case {
        std::string in, out;
        bool valid;
    } cases[] = {
        {"ASCII", "ASCII", true},
        {"Ação €", "Ação €", true},
        {"CAL\xC7" "A N\xBA 5", "CALÇA Nº 5", false},   // a lead byte before ASCII, a lone continuation byte
        {"A\xE7\xE3o \x80", "Ação €", false},
        {"Ação \xC3", "Ação Ã", false},                 // a sequence cut at the end
        {"\xED\xA0\x80", "í\xC2\xA0€", false},   // a surrogate is no UTF-8: three bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::isUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(rt::asUtf8(c.in), c.out) << c.in;
        EXPECT_TRUE(rt::isUtf8(rt::asUtf8(c.in))) << c.in;
    }
}

