// Sectors and apportionment rates through the headless driver: a sector's
// number reserved when its form opens and removed on cancel, two stations
// numbering at once, the description key without regard to case, and the
// rate form's sector picker, duplicate key and audit text.
#include <string>

#include "registers/accounting/natxset.h"
#include "registers/accounting/setor.h"
#include "tests/registers/financial.h"

using rt::ui::headless::Driver;

namespace {

// Adds to the chart fixture a dump of the whole sector table, so one string comparison shows
// reserved, saved and removed numbers, and a way to run the sector form under a driver.
class Setor : public fintest::Chart {
protected:
    // "id/descr" of every sector in number order.
    static std::string sectors() {
        std::string out;
        rt::db::TableOf<SetorRecord> t;
        t.open();
        t.set("KEYID");
        while (t.next() == 0)
            out += (out.empty() ? "" : ",") + std::to_string(t.rec.id) + "/" + std::string(t.rec.descr.clipped());
        t.close();
        return out;
    }
    // The globals are set and read inside the started run. The pointer is captured, so the
    // caller's variable must outlive that run, and it is written only once Updatesetor returns.
    static void startSector(Driver& d, rt::Long* response, const char* name = "setor") {
        d.start(
            [response] {
                setor.clear();
                GlobalRequest = registers::InsertRecord;
                Updatesetor();
                *response = GlobalResponse;
            },
            name);
    }
};

TEST_F(Setor, ANewSectorIsReservedAtOnceAndRemovedWhenCancelled) {
    Driver d;
    rt::Long response = 0;
    startSector(d, &response);
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Setor:"), "001");
    // The row is stored before anything is typed, so its description is still blank: number 1
    // gives "1/".
    EXPECT_EQ(sectors(), "1/");
    f.close();
    EXPECT_EQ(response, registers::RequestCancelled);
    EXPECT_EQ(sectors(), "");

    // Two sectors in one form: consecutive numbers, the answer the second.
    startSector(d, &response);
    // The cancelled number was given back, so this form starts at 1 again.
    f = d.window("Novo");
    f.enter("Descrição:", "Vendas");
    f.press("&Ok");
    // &Ok saves sector 1, keeps the form open and reserves the next number at once.
    EXPECT_EQ(f.shows("Setor:"), "002");
    f.enter("Descrição:", "Compras");
    f.press("&Ok");
    f.press("&Cancela");
    // Cancelling a form that has already saved something still answers completed; only the unused
    // reservation of number 3 is removed.
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(sectors(), "1/Vendas,2/Compras");
}

TEST_F(Setor, AStationHoldingItsNumberMakesTheOtherRetry) {
    Driver d;
    rt::Long first = 0, second = 0;
    startSector(d, &first, "estacao1");
    auto f1 = d.window("Novo");
    startSector(d, &second, "estacao2");
    // The first form still holds number 1, so the second stops at a message before its window
    // opens.
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Auto Increment Error");
    f1.enter("Descrição:", "Primeiro");
    f1.press("&Ok");
    f1.press("&Cancela");
    // The order matters: the first form saves 1 and, on cancel, gives back the 2 it had reserved.
    // The retry then takes 2.
    d.answer(rt::ui::Retry);
    auto f2 = d.window("Novo");
    EXPECT_EQ(f2.shows("Setor:"), "002");
    f2.enter("Descrição:", "Segundo");
    f2.press("&Ok");
    f2.press("&Cancela");
    EXPECT_EQ(sectors(), "1/Primeiro,2/Segundo");
}

TEST_F(Setor, DescriptionsAreOrderedAndFoundWithoutRegardToCase) {
    sector(1, "Abd");
    sector(2, "ABC");
    sector(3, "abc");
    setor.open();
    setor.clear();
    setor.rec.descr = "aBc";
    // No stored description is spelled "aBc", so a result of 0 shows that the key ignores case.
    EXPECT_EQ(setor.get("KEYDESCR"), 0);
    setor.close();
    Driver d;
    regtest::startWith(d, BrwSetor, 0);
    auto w = d.window("Setor");
    // Without case the two ABC entries tie and come before Abd, in number order 2, 3. A plain byte
    // order would give ABC, Abd, abc.
    EXPECT_EQ(regtest::columnOf(w, "list", 1), (std::vector<std::string>{"ABC", "abc", "Abd"}));
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"002", "003", "001"}));
    w.press("&Fechar");
}

TEST_F(Setor, RatesPickTheirSectorAreUniquePerSectorAndAreAudited) {
    // The rate is right-aligned in twelve characters with a decimal comma, so 0,00 takes eight
    // leading blanks and 50,00 takes seven.
    EXPECT_EQ(chart::rateAuditText(rt::Decimal(7, 2)), "Taxa:        0,00");
    rt::Decimal fifty(7, 2);
    fifty = 50;
    EXPECT_EQ(chart::rateAuditText(fifty), "Taxa:       50,00");

    chart();
    Driver d;
    rt::Long response = 0;
    regtest::startWith(
        d, UpdateNatxSet, registers::InsertRecord,
        [] {
            contas.open();
            contas.clear();
            contas.rec.numero = "01.001";
            contas.get();
            natxset.clear();
            // Must follow the clear, which would wipe the number the form is to show.
            natxset.rec.id_natureza = 57;
        },
        [] { contas.close(); }, &response);
    auto f = d.window("Novo");
    EXPECT_EQ(f.shows("Natureza:"), "000057");
    // A sector that does not exist: its list as a picker; cancelled, the focus stays.
    f.enter("Setor:", "9");
    ASSERT_TRUE(d.hasWindow("Setor"));
    d.window("Setor").press("&Fechar");
    EXPECT_EQ(f.focused(), "Setor:");
    f.enter("Setor:", "1");
    EXPECT_FALSE(d.hasWindow("Setor"));
    f.enter("Taxa de Rateio:", "50");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    // chart() has already stored a rate for 57 and sector 1, so the pair is taken.
    EXPECT_EQ(d.message().text, "Impossivel gravar registro, chave duplicada ao gravar: Natureza + Setor");
    d.answer(rt::ui::Ok);
    sector(3, "VENDAS");
    f.enter("Setor:", "3");
    f.enter("Taxa de Rateio:", "50");
    f.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    f.press("&Cancelar");
    // The save for sector 3 decides the answer, not the closing cancel.
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(one("SELECT id || '|' || descricao FROM dulvan.log WHERE tabela='natxset'"), "57|Taxa:       50,00");
}

}  // namespace
