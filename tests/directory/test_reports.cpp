// The subscriber report and the change-log report through the pages given
// to the preview: groups with their counts and the total, a subscriber
// without neighbourhood, extensions, a municipality change; whole days,
// legal entities then natural persons on a new page, one band per
// subscriber, deleted subscribers and refused periods.
#include <algorithm>

#include "directory/relassinantes.h"
#include "tests/directory/support.h"

using rt::ui::headless::Driver;

namespace {

// The checks read the items placed on each report page, their text, kind and position, so nothing
// has to be drawn. The helpers take any report, and the change-log tests below inherit them
// together with the municipalities.
class Reports : public dirtest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (IsSkipped()) return;
        // The log is emptied and its numbering restarted, and the recorded reports are dropped, so
        // a test sees only what it caused. Neighbourhoods 1 and 2 belong to Alpha and 3 to Beta,
        // which the filter tests depend on.
        exec("TRUNCATE lumo.log RESTART IDENTITY");
        rt::report::clearRecorded();
        exec("INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (1, 'Alpha', 'SC'), (2, 'Beta', 'SC');"
             "INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('R.', 'Rua'), ('AV', 'Avenida');"
             "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) VALUES (1, 1, 'Centro'), (2, 1, 'Trindade'), "
             "(3, 2, 'Praia');");
    }
    static std::vector<std::string> texts(const rt::report::Report& r) {
        std::vector<std::string> out;
        for (const auto& p : r.pages())
            for (auto& t : p.texts()) out.push_back(t);
        return out;
    }
    // Counts whole texts, not parts of them: "(48) 32221235" would not match the same number
    // printed with an extension, so expected strings need their exact blanks.
    static long countOf(const std::vector<std::string>& t, const std::string& s) {
        return std::count(t.begin(), t.end(), s);
    }
    // Every rule runs across or down the page and stays on it: a line given
    // as a width and a height instead of its end points slants.
    static void expectStraightRules(const rt::report::Report& r) {
        int lines = 0;
        for (const auto& p : r.pages())
            for (const auto& i : p.items) {
                if (i.kind != rt::report::ItemKind::Line) continue;
                ++lines;
                // A zero width is a vertical rule and a zero height a horizontal one; with both
                // set, the line runs diagonally.
                EXPECT_TRUE(i.width == 0 || i.height == 0)
                    << "page " << p.number << ": line from (" << i.x << "," << i.y << ") by (" << i.width << ","
                    << i.height << ")";
                EXPECT_TRUE(i.x >= 0 && i.x + i.width <= p.size.width && i.y >= 0 && i.y + i.height <= p.size.height)
                    << "page " << p.number << ": line off the page at (" << i.x << "," << i.y << ")";
            }
        // Without this a report with no rules at all would pass, because the loop would have
        // checked nothing.
        EXPECT_GT(lines, 0);
    }
    // The text printed right of a caption on the same line.
    static std::string beside(const rt::report::Report& r, const std::string& caption) {
        for (const auto& p : r.pages())
            for (const auto* c : p.find(caption))
                for (const auto& i : p.items)
                    if (i.kind == rt::report::ItemKind::Text && i.y == c->y && i.x > c->x) return i.text;
        return "<none>";
    }
};

TEST_F(Reports, SubscribersByNeighbourhoodWithCountsAndTotal) {
    // In municipality 1 Ana has two numbers in Centro, Bruno one in Trindade and Caio three with
    // no neighbourhood, which gives the groups 2, 1 and 3 and the total 6. Dora lives in
    // municipality 2 and must not appear.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, tipologr, endereco, numero, id_bairro, id_municipio, cliente_lista) VALUES "
         "(1, 'Ana', 'R.', 'Flores', 10, 1, 1, 'S'), (2, 'Bruno', NULL, 'Lagoa', 5, 2, 1, 'N'), "
         "(3, 'Caio', 'AV', 'Beira', 1, NULL, 1, 'N'), (4, 'Dora', 'R.', 'Mar', 2, 3, 2, 'N');"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal) VALUES "
         "(1, 48, '32221234', 'T', 25), (1, 48, '32221235', 'T', 0), (2, 48, '32221236', 'T', 0), "
         "(3, 48, '32221237', 'T', 0), (3, 48, '32221238', 'T', 0), (3, 48, '32221239', 'T', 0), (4, 48, '32220000', 'T', 0)");
    rt::report::Report all("Relatório Assinantes");
    lumo3::subscriberReport(all, 1, lumo3::AllNeighbourhoods);
    auto t = texts(all);
    EXPECT_EQ(countOf(t, "Qtde Telefone neste Bairro:"), 3);   // Centro, Trindade, none
    // The group's name and its count caption stand on one line, so the caption is the first text
    // to the right of "Centro".
    EXPECT_EQ(beside(all, "Centro"), "Qtde Telefone neste Bairro:");
    EXPECT_EQ(beside(all, "Total de Telefones no Relatório:"), "6");
    // Every item to the right of each caption is collected, not just the first, so a stray one on
    // that line fails the comparison too. The order also proves that the group without
    // neighbourhood comes last.
    std::vector<std::string> counts;
    for (const auto& p : all.pages())
        for (const auto* c : p.find("Qtde Telefone neste Bairro:"))
            for (const auto& i : p.items)
                if (i.y == c->y && i.x > c->x) counts.push_back(i.text);
    EXPECT_EQ(counts, (std::vector<std::string>{"2", "1", "3"}));
    // Extension 25 is printed after the number, while extension 0 means none and prints nothing.
    EXPECT_EQ(countOf(t, "(48) 32221234 R. 25"), 1);
    EXPECT_EQ(countOf(t, "(48) 32221235"), 1);
    // Each number has its own line with the subscriber's details repeated, so Ana's two numbers
    // give two customer marks, and Caio's address below comes three times.
    EXPECT_EQ(countOf(t, "(Cliente)"), 2);
    // The missing street type leaves its separating blank behind, hence two blanks before "Lagoa".
    EXPECT_EQ(countOf(t, "Trindade -  Lagoa  Nº 5"), 1);   // no street type
    EXPECT_EQ(countOf(t, " - Avenida Beira  Nº 1"), 3);   // no neighbourhood, three numbers
    EXPECT_EQ(countOf(t, "(48) 32220000"), 0);
    expectStraightRules(all);

    rt::report::Report one("Relatório Assinantes");
    // Limited to Trindade, the report holds only Bruno's single number.
    lumo3::subscriberReport(one, 1, 2);
    EXPECT_EQ(beside(one, "Total de Telefones no Relatório:"), "1");
    // Nothing for the choice: the page says so, and for what.
    struct Empty {
        rt::Long municipio, bairro;
        const char* filters;
    } empties[] = {
        {0, 0, "Município: 0   Bairro: Todos"},
        {1, 3, "Município: Alpha - SC   Bairro: Praia"},
    };
    for (const auto& e : empties) {
        rt::report::Report none("Relatório Assinantes");
        lumo3::subscriberReport(none, e.municipio, e.bairro);
        // This one is fatal because page 1 is read right after it.
        ASSERT_EQ(none.pageCount(), 1u) << e.filters;
        EXPECT_EQ(beside(none, "Total de Telefones no Relatório:"), "");
        EXPECT_TRUE(none.page(1).contains("Nenhum registro para os filtros informados.")) << e.filters;
        EXPECT_TRUE(none.page(1).contains(e.filters)) << e.filters;
    }
}

TEST_F(Reports, AnotherMunicipalityPrintsAllItsNeighbourhoods) {
    // Ana is in Alpha's Centro and Dora in Beta's Praia, one number each, so either one's presence
    // shows which filter was applied.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_bairro, id_municipio) VALUES (1, 'Ana', 1, 1), (2, 'Dora', 3, 2);"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal) VALUES (1, 48, '32221234', 'T', 0), "
         "(2, 48, '32220000', 'T', 0)");
    Driver d;
    d.start([] { RELASSINANTES(); }, "RELASSINANTES");
    auto w = d.window("Relatório Assinantes");
    w.choose("Município", "Alpha - SC");
    w.choose("Bairro:", "Centro");
    w.choose("Município", "Beta - SC");
    EXPECT_EQ(w.shows("Bairro:"), "Todos");
    w.press("&Emitir");
    auto rec = rt::report::recorded();
    ASSERT_FALSE(rec.empty());
    // The reference points into rec, the local list of recorded reports, so rec has to stay in
    // scope while the pages are read.
    const auto& pages = rec.back().pages;
    bool praia = false, centro = false;
    // The flags gather over all pages, so the neighbourhood may be on any page, while Ana's number
    // must be on none.
    for (const auto& p : pages) praia |= p.contains("Praia"), centro |= p.contains("(48) 32221234");
    EXPECT_TRUE(praia);
    EXPECT_FALSE(centro);
    w.press("&Cancelar");
}

class ChangeLog : public Reports {
protected:
    void SetUp() override {
        Reports::SetUp();
        // The skip test is repeated because the return in Reports::SetUp leaves only that
        // function, and the inserts below would still run.
        if (IsSkipped()) return;
        // The times test the edges of a day: 00:00:00 and 23:59:59 on the 15th count, 00:00:00 on
        // the 16th does not. Subscriber 3 has no kind of person, subscriber 5 lives in another
        // municipality, and subscriber 4 is deleted only after its log entry is written.
        exec("INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, tipologr, endereco, numero, id_municipio) VALUES "
             "(1, 'F', 'Zilda', 'R.', 'Flores', 10, 1), (2, 'J', 'Mercado Bom', 'AV', 'Brasil', 200, 1), "
             "(3, NULL, 'Sem Pessoa', 'R.', 'Um', 1, 1), (4, 'F', 'Apagado', 'R.', 'Dois', 2, 1), "
             "(5, 'J', 'Outra Cidade', 'R.', 'Tres', 3, 2);"
             "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar) VALUES "
             "(1, 48, '32221234', 'T', 0, 'A'), (1, 48, '991234567', 'C', 0, 'N'), (2, 48, '32225555', 'T', 0, 'A');"
             "INSERT INTO lumo.log (id_assinante, operacao, historico, data_hora) VALUES "
             "(1, 'INCASS', 'novo assinante', '2017-03-15 00:00:00'), (1, 'INCTEL', 'novo telefone', '2017-03-15 12:00:00'), "
             "(1, 'INCTEL', 'outro telefone', '2017-03-15 23:59:59'), (1, 'INCTEL', 'dia seguinte', '2017-03-16 00:00:00'), "
             "(2, 'INCASS', 'mercado novo', '2017-03-15 08:00:00'), (2, 'DIVNOME', 'nome diferente', '2017-03-15 08:00:00'), "
             "(3, 'INCASS', 'sem pessoa', '2017-03-15 09:00:00'), (4, 'INCASS', 'apagado', '2017-03-15 09:00:00'), "
             "(5, 'INCASS', 'outra cidade', '2017-03-15 09:00:00'), (1, 'CONFERIDO', 'conferido', '2017-03-15 10:00:00');"
             "DELETE FROM lumo.assinantes WHERE id_assinante=4");
    }
};

TEST_F(ChangeLog, OneDayGroupsAndBands) {
    // The arguments are month, day and year, in that order. The same day serves as both ends of
    // the period, so the report must cover it whole.
    rt::Long day = rt::date(3, 15, 2017);
    rt::report::Report r("log");
    lumo3::changeLogReport(r, 1, 1, day, day);
    ASSERT_EQ(r.pageCount(), 3u);   // legal entities, natural persons, no kind given
    EXPECT_TRUE(r.page(1).contains("Pessoa Jurídica"));
    EXPECT_TRUE(r.page(1).contains("Mercado Bom"));
    EXPECT_TRUE(r.page(1).contains("NOVOS ASSINANTES"));
    EXPECT_FALSE(r.page(1).contains("nome diferente"));
    EXPECT_TRUE(r.page(2).contains("Pessoa Física"));
    EXPECT_TRUE(r.page(3).contains("Pessoa não informada"));
    // Zilda has three log entries that day and two numbers. A plain join of the two would give 3 x
    // 2 = 6 rows, so each text is required exactly once.
    auto p2 = r.page(2).texts();
    // One band: three log lines of the day (not the next day's), every number.
    for (const char* s : {"novo assinante", "novo telefone", "outro telefone", "Zilda", "    R. Flores, 10",
                          "48 32221234      T A", "48 991234567     C N"})
        EXPECT_EQ(countOf(p2, s), 1) << s;
    EXPECT_EQ(countOf(p2, "dia seguinte"), 0);
    // These are searched on all pages, since an entry that should be left out could turn up under
    // any of the three groups.
    auto all = texts(r);
    EXPECT_EQ(countOf(all, "apagado"), 0);
    EXPECT_EQ(countOf(all, "outra cidade"), 0);
    EXPECT_EQ(countOf(all, "conferido"), 0);
    expectStraightRules(r);

    rt::report::Report names("log");
    // Type 2 takes the name changes. Only Mercado Bom has one that day, so a single group and a
    // single page remain.
    lumo3::changeLogReport(names, 1, 2, day, day);
    EXPECT_EQ(names.pageCount(), 1u);
    EXPECT_TRUE(names.page(1).contains("nome diferente"));
    EXPECT_TRUE(names.page(1).contains("ALTERAÇÕES NO NOME"));

    // A period with no rows says so, with the choices made.
    rt::report::Report none("log");
    // Thirty days before 15 March 2017 is 13 February, and the day before it is 14 March, so the
    // period ends just short of the first log entry.
    lumo3::changeLogReport(none, 1, 3, day - 30, day - 1);
    ASSERT_EQ(none.pageCount(), 1u);
    EXPECT_TRUE(none.page(1).contains("Nenhum registro para os filtros informados."));
    EXPECT_TRUE(none.page(1).contains("Município: Alpha - SC   Período: 13/02/2017 a 14/03/2017   Tipo: NÃO CONSTAM"));
}

TEST_F(ChangeLog, PeriodRequiredAndInOrder) {
    Driver d;
    d.start([] { RELLOG(); }, "RELLOG");
    auto w = d.window("Relatório de LOG - Assinantes/Telefones");
    w.enter("Município:", "1");
    EXPECT_EQ(w.shows(""), "Alpha");
    // Emitting with both dates blank must stop at the message and leave the window open for the
    // entries that follow.
    w.press("&Emitir");
    EXPECT_EQ(answer(d), "Informe o período!");
    w.enter("Data Inicial:", "16/03/2017");
    w.enter("Data Final:", "15/03/2017");
    w.press("&Emitir");
    EXPECT_EQ(answer(d), "Data inicial maior que a data final!");
    // Neither refusal may have produced a report; SetUp cleared the list, so anything in it would
    // come from this test.
    EXPECT_TRUE(rt::report::recorded().empty());
    // Only the first date is corrected, so both ends are now the 15th: equal dates are in order
    // and give a one-day report.
    w.enter("Data Inicial:", "15/03/2017");
    w.press("&Emitir");
    auto rec = rt::report::recorded();
    ASSERT_FALSE(rec.empty());
    // Legal entities come first, so Mercado Bom is on the front page.
    EXPECT_TRUE(rec.back().pages.front().contains("Mercado Bom"));
    w.press("&Fechar");
}

}  // namespace
