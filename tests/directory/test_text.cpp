// JLOWER's proper case and the directory's own SQL literal.
#include <gtest/gtest.h>

#include <string>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "directory/text.h"
#include "runtime/db/table.h"
#include "tests/support/testdb.h"

namespace {

TEST(Jlower, ProperCaseOfPortugueseNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"RUA DAS FLORES", "Rua das Flores"},
        {"SAO JOSE DOS CAMPOS", "Sao Jose dos Campos"},
        {"DA SILVA", "Da Silva"},                 // the first word is never a particle
        {"JARDIM A E B", "Jardim a e B"},         // A and E end listed particles; B does not
        {"VILA DOS", "Vila dos"},                 // the last word is tested whole
        {"CENTRO DA", "Centro da"},
        {"RUA das flores", "Rua das flores"},     // small particles: not found, kept small
        {"SÃO JOÃO", "São João"},                 // the Portuguese case pairs
        {"ÁGUA ÉBRIA ÇAÇA", "Água Ébria Çaça"},
        {"RUA  DO   PORTO  ", "Rua  do   Porto"}, // runs of blanks kept, trailing blanks dropped
        {"PARQUE DOSE", "Parque Dose"},           // DOSE| is not in the list
        {"VILA OS ME S", "Vila os me s"},
        {"RUA S|ME X", "Rua s|me X"},             // "S|ME|" is found in the list...
        {"RUA E|DA|DE|DO X", "Rua E|da|de|do X"}, // ...but nine characters or more never are
        {"rua do sol", "rua do sol"},             // only lowers: nothing is raised
        {"", ""},
        {"   ", ""},
        {"  RUA", "  Rua"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(JLOWER(in), out) << in;
}

TEST(Jlower, CutsAt199Characters) {
    std::string longName(250, 'A');
    EXPECT_EQ(JLOWER(longName), "A" + std::string(198, 'a'));
    std::string accented;
    for (int i = 0; i < 210; ++i) accented += "Ã";
    std::string r = JLOWER(accented);
    EXPECT_EQ(r.size(), 199u * 2);
    EXPECT_EQ(r.substr(0, 4), "Ãã");
}

TEST(DirectoryTxtsql, QuotesWithoutSecondArgument) {
    glo::versao_postgresql = 15;
    EXPECT_EQ(lumo3::TXTSQL("D'ÁVILA  "), "'D''ÁVILA'");
    EXPECT_EQ(lumo3::TXTSQL("   "), "Null");
    EXPECT_EQ(lumo3::TXTSQL(""), "Null");
    EXPECT_EQ(lumo3::TXTSQL("  X"), "'  X'");
    EXPECT_EQ(lumo3::TXTSQL("a\rb"), "'a\rb'");       // carriage returns are kept
    EXPECT_EQ(lumo3::TXTSQL(std::string("a\0b", 3)), "'ab'");
}

TEST(DirectoryTxtsql, CutsAt9999CharactersNeverInsideADoubledQuote) {
    glo::versao_postgresql = 15;
    std::string body = lumo3::TXTSQL(std::string(12000, 'x'));
    EXPECT_EQ(body.size(), 9999u + 2);
    // 9,998 characters then a quote: the pair would need 10,000.
    std::string text = std::string(9998, 'x') + "'" + "yy";
    EXPECT_EQ(lumo3::TXTSQL(text), "'" + std::string(9998, 'x') + "'");
    text = std::string(9997, 'x') + "'" + "yy";
    EXPECT_EQ(lumo3::TXTSQL(text), "'" + std::string(9997, 'x') + "'''");
    // Characters, not bytes.
    std::string accents;
    for (int i = 0; i < 10005; ++i) accents += "é";
    EXPECT_EQ(lumo3::TXTSQL(accents).size(), 9999u * 2 + 2);
}

TEST(DirectoryTxtsql, BackslashesDoubledOnlyWhereTheServerReadsEscapes) {
    glo::versao_postgresql = 15;
    EXPECT_EQ(lumo3::TXTSQL("C:\\dados"), "'C:\\dados'");
    glo::versao_postgresql = 8;
    EXPECT_EQ(lumo3::TXTSQL("C:\\dados"), "'C:\\\\dados'");
    glo::versao_postgresql = 15;
}

// The literal reads back as the text on the server, with either setting of
// standard_conforming_strings.
TEST(DirectoryTxtsql, RoundTripsThroughTheServer) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    glo::versao_postgresql = 15;
    const std::string texts[] = {"D'Ávila \\ C:\\x\\y", "Olho d'Água", "linha\rnova", "''\\'"};
    for (const char* setting : {"on", "off"}) {
        SCOPED_TRACE(setting);
        // A connection string of its own, so the data library asks again.
        rt::db::disconnect();
        rt::db::setConnectionString(db.connectionString() + std::string(setting[1] == 'n' ? "" : "Fetch=100;"));
        rt::db::setConnectionStatements({std::string("SET standard_conforming_strings=") + setting});
        for (const auto& t : texts) {
            std::string back = QUERYSQL("SELECT " + lumo3::TXTSQL(t) + "::text");
            EXPECT_EQ(back, t);
        }
    }
    rt::db::disconnect();
    rt::db::setConnectionStatements({});
    rt::db::setConnectionString({});
}

}  // namespace
