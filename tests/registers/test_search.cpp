// The lists' search builder against the server: hostile and broken text
// finds the rows it means or none, never an SQL error.
#include <string>
#include <vector>

#include "data/tables/dulvan.h"
#include "registers/common/search.h"
#include "runtime/db/pager.h"
#include "tests/registers/support.h"

namespace search = registers::search;

namespace {

class Search : public regtest::Fixture {
protected:
    static void SetUpTestSuite() { makeDatabase({{"dulvan01.sql", "dulvan.pais"}}); }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped()) return;
        if (!db_) return;
        db_->exec("TRUNCATE dulvan.pais");
        db_->exec("INSERT INTO dulvan.pais VALUES (1058, 'BRASIL', 'BR', 105), (1490, 'BOLÍVIA', 'BO', 149), "
                  "(2305, 'ÍNDIA', 'IN', 230), (3611, 'Itália', 'IT', 361), (8737, 'O''Brien\\Land', 'OB', 873), "
                  "(9001, 'A_B', 'AB', 900), (9002, 'AXB', 'AX', 901), (9003, 'Caixa de Papel', 'CP', 902)");
    }
    // The names a condition finds, in code order; "error" when the server refused it.
    static std::string found(const std::string& condition) {
        std::string r = one("SELECT 'ok:' || coalesce(string_agg(rtrim(nome_pais), '|' ORDER BY cod_pais), '') "
                            "FROM dulvan.pais WHERE " + condition);
        return r.rfind("ok:", 0) == 0 ? r.substr(3) : "error";
    }
};

const std::string Long(10000, 'A');

TEST_F(Search, LikeKindsFindWhatTheTextMeansWhateverItHolds) {
    struct Case {
        std::string typed;
        search::Like kind;
        std::string pattern, names;
    };
    using enum search::Like;
    const Case cases[] = {
        {"bra", AsTyped, "bra%", "BRASIL"},
        {"ita", AsTyped, "ita%", "Itália"},                    // accents and case ignored
        {"%ia", AsTyped, "%ia", "BOLÍVIA|ÍNDIA|Itália"},     // a "%" of the user's: the pattern as typed
        {"%ia", Begins, "%ia", "BOLÍVIA|ÍNDIA|Itália"},        // ...that begins the name
        {"", AsTyped, "%", "BRASIL|BOLÍVIA|ÍNDIA|Itália|O'Brien\\Land|A_B|AXB|Caixa de Papel"},
        {"A_B", AsTyped, "A_B%", "A_B|AXB"},                   // "_" is the user's wildcard
        {"o'brien\\", AsTyped, "o'brien\\%", "O'Brien\\Land"}, // quote and backslash are characters
        {"\\", Contains, "\\", "O'Brien\\Land"},
        {"n\\L", Contains, "n\\L", "O'Brien\\Land"},
        {"papel", Contains, "papel", "Caixa de Papel"},
        {"x') or 1=1 --", AsTyped, "x') or 1=1 --%", ""},
        {"'; DELETE FROM dulvan.pais; --", Contains, "'; DELETE FROM dulvan.pais; --", ""},
        {std::string("br\0as", 5), AsTyped, std::string("br\0as%", 6), "BRASIL"},  // NUL left out
        {"br\xff" "as", AsTyped, "br\xff" "as%", ""},           // a broken byte matches no name
        {"\xc3", Contains, "\xc3", ""},
        {Long, AsTyped, Long + "%", ""},                       // never cut, so never a shorter prefix
        {"  bra  ", AsTyped, "  bra%", ""},                    // leading blanks are part of the text
    };
    for (auto& c : cases) {
        auto s = search::like("nome_pais", c.typed, c.kind);
        EXPECT_EQ(s.pattern, c.pattern) << c.typed;
        EXPECT_EQ(found(s.condition), c.names) << c.typed;
    }
    EXPECT_EQ(found(search::equalFolded("nome_pais", "INDIA")), "ÍNDIA");
    EXPECT_EQ(found(search::equalFolded("nome_pais", "o'brien\\land  ")), "O'Brien\\Land");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.pais"), "8");
}

TEST_F(Search, FullTextJoinsTheWordsAndNeutralisesEveryOperator) {
    struct Case {
        std::string typed, query, names;
    };
    const std::string vector = "to_tsvector('compat.portugues', nome_pais)";
    const Case cases[] = {
        {"caixa  & papel", "caixa&papel", "Caixa de Papel"},
        {"caixa&", "caixa", "Caixa de Papel"},
        {"  &&caixa", "caixa", "Caixa de Papel"},
        {"papel caixa", "papel&caixa", "Caixa de Papel"},
        {"CAIXA papél", "CAIXA&papél", "Caixa de Papel"},
        {"o'brien", "o&brien", "O'Brien\\Land"},
        {"caixa | brasil", "caixa&brasil", ""},                // "|" is no "or"
        {"!caixa", "caixa", "Caixa de Papel"},                 // nor "!" a "not"
        {"(caixa) <-> papel:* \\", "caixa&-&papel", "Caixa de Papel"},
        {"&", "", ""},                                         // a lone operator: nothing to find
        {"   ", "", ""},
        {std::string("cai\0xa", 6), "cai&xa", ""},
        {"caixa\xff", "caixa\xff", "Caixa de Papel"},         // the broken byte is no letter
        // Every Unicode space or separator breaks words, as the server's may.
        {"caixa\u2003papel", "caixa&papel", "Caixa de Papel"},
        {"caixa\u3000papel", "caixa&papel", "Caixa de Papel"},
        {"caixa\u00a0\u2028papel\u200b", "caixa&papel", "Caixa de Papel"},
        {"caixa\u205f\ufeff\u1680papel\x01", "caixa&papel", "Caixa de Papel"},
        {"\u2002\u3000", "", ""},
        {Long, Long, ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(search::tsQuery(c.typed), c.query) << c.typed;
        EXPECT_EQ(found(search::fullText(vector, c.typed)), c.names) << c.typed;
    }
    // Characters a list drops rather than separates.
    EXPECT_EQ(search::tsQuery("cai(xa)", "()"), "caixa");
}

}  // namespace

namespace {

// Every row of a paged read, forward from the first page and backward from
// the last, by code.
std::string pagedCodes(rt::db::Pager& p) {
    constexpr int Page = 4;
    std::string out;
    auto take = [&] {
        for (auto& r : p.rows()) out += p.text(r, 0) + " ";
    };
    if (p.first(Page)) return "error";
    take();
    while (p.moreAfter()) {
        if (p.next(Page)) return "error";
        take();
    }
    out += "| ";
    if (p.last(Page)) return "error";
    take();
    while (p.moreBefore()) {
        if (p.previous(Page)) return "error";
        take();
    }
    return out;
}

// A full-text search paged over a walk of the order: the same rows in the
// same order as the plain condition, whether a page's matches lie within
// the walk, past it (the index reads them), or nowhere.
TEST_F(Search, WalkedFullTextPagesAsThePlainCondition) {
    if (!db_) GTEST_SKIP();
    // 60 countries in name order: "alfa" in every third (and in the one
    // without a name), "delta" in every thirteenth (fewer than a page in a
    // walk), "beta" only in the last five names.
    db_->exec("TRUNCATE dulvan.pais");
    db_->exec("INSERT INTO dulvan.pais (cod_pais, nome_pais, cod_exportacao) SELECT n, 'País ' || lpad(n::text, 3, '0')"
              " || CASE WHEN n % 3 = 0 THEN ' alfa' ELSE '' END || CASE WHEN n % 13 = 0 THEN ' delta' ELSE '' END"
              " || CASE WHEN n > 55 THEN ' beta' ELSE '' END, ''"
              " FROM generate_series(1, 60) n");
    db_->exec("INSERT INTO dulvan.pais (cod_pais, nome_pais, cod_exportacao) VALUES (99, NULL, 'alfa')");
    const std::string vector =
        "to_tsvector('compat.portugues', coalesce(nome_pais, '') || ' ' || coalesce(cod_exportacao, ''))";
    ASSERT_EQ(pais.open(), 0);
    // Read from the table, and from a join that leaves a row of four out
    // (rows the walk counts and the page cannot show).
    const std::string join = "SELECT p.*, e.nome AS extra FROM dulvan.pais p JOIN (VALUES (0, 'a'), (2, 'b'), (3, 'c'))"
                             " AS e(resto, nome) ON e.resto = p.cod_pais % 4";
    for (const bool view : {false, true})
        for (const char* typed : {"alfa", "delta", "beta", "alfa beta", "pais", "gama"}) {
            const std::string condition = search::fullText(vector, typed);
            rt::db::Pager plain(pais), walked(pais);
            for (auto* p : {&plain, &walked}) {
                p->setOrder(search::foldedOrder("nome_pais") + ", cod_pais");
                p->setFilter("cod_pais > 0");
                if (view) p->setView(join, {"extra"});
            }
            plain.setFilter("cod_pais > 0 AND " + condition);
            walked.setWalkedFilter(condition, 20);
            const std::string rows = pagedCodes(plain);
            EXPECT_NE(rows, "error") << typed;
            EXPECT_EQ(pagedCodes(walked), rows) << typed << (view ? " (join)" : "");
            EXPECT_NE(walked.lastStatement().find("lumo_w"), std::string::npos) << typed;
        }
    pais.close();
}

}  // namespace
