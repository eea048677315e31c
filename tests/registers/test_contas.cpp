// The financial account form through the headless driver: the number laid
// out by the company's mask, Ok's rate total, reduced codes and levels, the
// redraw of a synthetic account, the role key, deletes refused while rates or
// cost-centre links name the code, and the links' origin keys; the local
// files' keys rebuilt at start-up and an old rates file refused.
#include <string>

#include "registers/accounting/contas.h"
#include "tests/registers/financial.h"

using rt::ui::headless::Driver;

namespace {

// Most tests here run in the same order: chart() fills the data, startAccountForm opens the form
// for one request, the driver types and presses, and accounts() returns the outcome as one string.
// An entry in that string is number/type/reduced code/role/active/level, so 01.001/A/57/T10/1/2 is
// an active analytic account of level 2 with code 57 and role T10. chart() leaves 01, 01.001, 02
// and the inactive 02.001, and the expected strings build on these four.
class Contas : public fintest::Chart {};

TEST(ContasNumber, LaidOutByTheMask) {
    // Digits fill the # places in turn and typed dots do not count, so 1.2 gives 12. A group once
    // started is filled up with zeros: 123 gives 12.300 and 1 gives 10, while 01 ends at its full
    // group without a further .000. A dash does not end the number in this way, so 9 under #-##
    // becomes 9-00. Digits beyond the mask are dropped, the result stops at 15 characters, and an
    // empty mask leaves the text as typed.
    struct { const char* typed; const char* mask; const char* laid; } cases[] = {
        {"12345", "##.###", "12.345"}, {"123", "##.###", "12.300"}, {"1", "##.###", "10"},
        {"1.2", "##.###", "12"},       {"01", "##.###", "01"},      {"12.345", "##.###", "12.345"},
        {"1.2.3", "", "1.2.3"},        {"1234567", "#.#.#", "1.2.3"}, {"9", "#-##", "9-00"},
        {"1234567890123456", "################", "123456789012345"},
    };
    for (auto& c : cases) EXPECT_EQ(chart::layoutNumber(c.typed, c.mask), c.laid) << c.typed << " " << c.mask;
    // The level is the number of groups separated by dots, so a number without a dot has level 1.
    EXPECT_EQ(chart::levelOf("01.002.003"), 3);
    EXPECT_EQ(chart::levelOf("01"), 1);
}

// Two inserts go through one open form. The highest code in the chart is 57, so the analytic
// 01.002 gets 58, while the synthetic 03 stays at 0.
TEST_F(Contas, NewAccountsTakeTheirLevelAndTheNextReducedCode) {
    chart();
    Driver d;
    rt::Long response = 0;
    startAccountForm(d, registers::InsertRecord, nullptr, &response);
    auto f = d.window("Novo");
    EXPECT_TRUE(f.checked("Ativo"));
    // The mask is already applied when the field is read back, before Ok. The next entry replaces
    // this number, so 10.020 is not saved.
    f.enter("Número:", "1002");
    EXPECT_EQ(f.shows("Número:"), "10.020");
    f.enter("Número:", "01.002");
    f.enter("Descrição:", "SERVICOS");
    f.choose("Analítica/Sintética:", "Analítica");
    EXPECT_TRUE(f.visible("ID:"));
    // No rates can be given before the account has its code.
    f.tab("Custo/Rateio");
    EXPECT_FALSE(f.enabled("&Novo"));
    f.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // Stays open for the next account, primed again.
    EXPECT_EQ(f.shows("Número:"), "");
    f.enter("Número:", "03");
    f.enter("Descrição:", "OUTRAS");
    f.choose("Analítica/Sintética:", "Sintética");
    EXPECT_FALSE(f.visible("ID:"));
    f.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // Cancel only ends the series of inserts: with two accounts already saved, the response is
    // still RequestCompleted.
    f.press("&Cancela");
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(accounts(), "01/S/0//1/1,01.001/A/57/T10/1/2,01.002/A/58//1/2,02/S/0//1/1,02.001/A/12//0/2,03/S/0//1/1");
    // One audit row for each saved account; the form left empty at the end adds none.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='INC' AND tabela='contas'"), "2");
}

// With no code to count from, numbering starts at 1. The level is 2 because of the dot in 1.1,
// even though no mask is set.
TEST_F(Contas, TheFirstAnalyticAccountOfAnEmptyChartGetsCodeOne) {
    mask("");
    Driver d;
    startAccountForm(d, registers::InsertRecord);
    auto f = d.window("Novo");
    f.enter("Número:", "1.1");   // no mask: as typed
    f.enter("Descrição:", "VENDAS");
    f.choose("Analítica/Sintética:", "Analítica");
    f.press("&Ok");
    f.press("&Cancela");
    EXPECT_EQ(accounts(), "1.1/A/1//1/2");
}

// An analytic account may have no rates, but once it has some they must add up to 100. Code 57
// starts with 60 for sector 1 and 40 for sector 2, and the test removes one row at a time to try
// totals of 100, 60 and nothing.
TEST_F(Contas, OkChecksTheRateTotal) {
    chart();
    Driver d;
    rt::Long response = 0;
    // 60 + 40: saves; the audit row is written even with nothing changed.
    startAccountForm(d, registers::ChangeRecord, "01.001", &response);
    d.window("Editar").press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log WHERE operacao='ALT'"), "1");

    // 60 alone: refused, the rates list focused.
    natxset.open();
    natxset.clear();
    natxset.rec.id_natureza = 57;
    natxset.rec.id_setor = 2;
    // remove() is not told which record to delete, so the keyed get() has to come first. Both key
    // fields are set, which picks out the 40 of sector 2 and leaves the 60.
    ASSERT_EQ(natxset.get("KEYID_NATUREZA"), 0);
    ASSERT_EQ(natxset.remove(), 0);
    natxset.close();
    startAccountForm(d, registers::ChangeRecord, "01.001", &response);
    auto f = d.window("Editar");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Total da taxa de rateio tem que ser 100%.");
    d.answer(rt::ui::Ok);
    // The refusal keeps the form open, so it must be cancelled before the next one is started.
    EXPECT_TRUE(d.hasWindow("Editar"));
    f.press("&Cancela");

    // No rates at all: saves.
    natxset.open();
    natxset.clear();
    natxset.rec.id_natureza = 57;
    natxset.rec.id_setor = 1;
    ASSERT_EQ(natxset.get("KEYID_NATUREZA"), 0);
    ASSERT_EQ(natxset.remove(), 0);
    natxset.close();
    startAccountForm(d, registers::ChangeRecord, "01.001", &response);
    d.window("Editar").press("&Ok");
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(response, registers::RequestCompleted);
}

// Changing 01.001 to synthetic clears what belongs to an analytic account: code 57 becomes 0 and
// role T10 becomes blank. The number, the active flag and level 2 stay as they were.
TEST_F(Contas, ASyntheticAccountLosesItsCodeRoleAndLinks) {
    chart();
    contas.open();
    contas.clear();
    contas.rec.numero = "01.001";
    ASSERT_EQ(contas.get(), 0);
    // Nonzero values are put in the file beforehand, so that the zeros read at the end prove the
    // form cleared them.
    contas.rec.cod_ctbconta = 5;
    contas.rec.cod_ctbhisto = 6;
    ASSERT_EQ(contas.put(), 0);
    contas.close();
    // Its rates first: a synthetic account has none to check.
    Driver d;
    startAccountForm(d, registers::ChangeRecord, "01.001");
    auto f = d.window("Editar");
    EXPECT_EQ(f.shows("Caracteristica:"), "ICMS sobre Vendas");
    // The redraw follows the choice at once, before Ok is pressed.
    f.choose("Analítica/Sintética:", "Sintética");
    EXPECT_FALSE(f.visible("ID:"));
    EXPECT_FALSE(f.enabled("Caracteristica:"));
    EXPECT_EQ(f.shows("Conta:"), "000000");
    f.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    contas.open();
    contas.rec.numero = "01.001";
    ASSERT_EQ(contas.get(), 0);
    EXPECT_EQ(contas.rec.cod_ctbconta + contas.rec.cod_ctbhisto, 0);
    contas.close();
    EXPECT_EQ(accounts(), "01/S/0//1/1,01.001/S/0//1/2,02/S/0//1/1,02.001/A/12//0/2");
}

TEST_F(Contas, ARoleBelongsToOneAccountWhileBlankRolesAndZeroCodesRepeat) {
    chart();
    Driver d;
    startAccountForm(d, registers::InsertRecord);
    auto f = d.window("Novo");
    f.enter("Número:", "01002");
    f.enter("Descrição:", "ICMS");
    f.choose("Analítica/Sintética:", "Analítica");
    // 01.001 already holds this role, so the save fails on the duplicate key.
    f.choose("Caracteristica:", "ICMS sobre Vendas");
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
    EXPECT_NE(d.message().text.find("Caracteristica"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    // The refused entry is still in the form, so changing the role alone is enough to save it.
    // This choice is stored as a blank role, and the account gets 58, so the failed attempt used
    // up no code.
    f.choose("Caracteristica:", "Outras contas");
    f.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // 01 and 02 already have code 0 and a blank role; two more such accounts must not count as
    // duplicates.
    for (const char* n : {"04", "05"}) {
        f.enter("Número:", n);
        f.enter("Descrição:", "SINTETICA");
        f.choose("Analítica/Sintética:", "Sintética");
        f.press("&Ok");
        ASSERT_FALSE(d.hasMessage()) << d.message().text;
    }
    f.press("&Cancela");
    EXPECT_EQ(accounts(),
              "01/S/0//1/1,01.001/A/57/T10/1/2,01.002/A/58//1/2,02/S/0//1/1,02.001/A/12//0/2,04/S/0//1/1,05/S/0//1/1");
}

// Usage is checked before the confirmation is asked. A code still in use brings up only the
// refusal, with the number of rows found, and the request ends as cancelled.
TEST_F(Contas, AnAccountWhoseCodeRatesOrLinksStillNameIsNotDeleted) {
    chart();
    // The origin ends in the reduced code of the account it belongs to, so this link blocks
    // 02.001, whose code is 12, and not 01.001.
    db_->exec("INSERT INTO dulvan.ccustoxctb (id_empresa, origem, cod_ccusto, cod_ctbconta) VALUES (1, 'jurpas#12', 1, 1)");
    Driver d;
    rt::Long response = 0;
    startAccountForm(d, registers::DeleteRecord, "01.001", &response);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text,
              "Esta conta não pode ser excluída: o código reduzido 57 ainda é usado.|Taxas de rateio: 2");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(response, registers::RequestCancelled);
    startAccountForm(d, registers::DeleteRecord, "02.001", &response);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text,
              "Esta conta não pode ser excluída: o código reduzido 12 ainda é usado.|Vínculos com centros de custo: 1");
    d.answer(rt::ui::Ok);
    // Without either: the confirmation, then gone.
    db_->exec("TRUNCATE dulvan.ccustoxctb");
    startAccountForm(d, registers::DeleteRecord, "02.001", &response);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Confirma Excluir");
    d.answer(rt::ui::Ok);
    EXPECT_EQ(response, registers::RequestCompleted);
    EXPECT_EQ(accounts(), "01/S/0//1/1,01.001/A/57/T10/1/2,02/S/0//1/1");
}

TEST_F(Contas, TheRatesTabListsTheAccountsSectorsAndTheLinksCarryItsCode) {
    chart();
    Driver d;
    startAccountForm(d, registers::ChangeRecord, "01.001");
    auto f = d.window("Editar");
    f.tab("Custo/Rateio");
    auto rows = f.rows("Setor");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "ADMINISTRACAO");
    EXPECT_EQ(rows[0][1], "60,00");
    EXPECT_EQ(rows[1][1], "40,00");
    EXPECT_TRUE(f.enabled("&Novo"));
    f.tab("Contabilidade");
    f.press("Centro de Custos x Conta Contábil");
    f.press("Conta Contábil Juros Passivos");
    // Each button passes its own prefix and the account's reduced code joined by #, the same form
    // as the jurpas#12 link in the delete test.
    EXPECT_EQ(fintest::linkCalls(), (std::vector<std::string>{"nat#57", "jurpas#57"}));
    f.press("&Cancela");
}

TEST_F(Contas, OldFilesGetTheirKeysAtStartUpAndAnOldRatesFileWaitsForConversion) {
    // Files made with the keys as they were (no options).
    auto old = [](auto decl, const char* path) {
        using R = typename decltype(decl)::type;
        // Deriving from the record keeps its fields, while this decl() hides the inherited one and
        // returns a copy whose key options are cleared. The copy is static because decl() returns
        // a reference to it, and each record type gets its own.
        struct Old : R {
            static const rt::db::TableDecl& decl() {
                static rt::db::TableDecl d = [] {
                    rt::db::TableDecl o = R::decl();
                    for (auto& k : o.keys) k.options = 0;
                    o.physicalName = {};
                    o.physicalFrom = {};
                    return o;
                }();
                return d;
            }
        };
        rt::db::TableOf<Old> t;
        t.setName(path);
        ASSERT_EQ(t.open(), 0) << rt::db::fileerror();
    };
    old(std::type_identity<ContasRecord>{}, "..\\dados\\contas.tps");
    old(std::type_identity<SetorRecord>{}, "..\\dados\\setor.tps");
    // The fields are the same, yet the different key options are enough for open() to refuse the
    // file until upgradeLocalKeys() has run.
    EXPECT_EQ(contas.open(), rt::db::InvalidFileErr);
    EXPECT_EQ(setor.open(), rt::db::InvalidFileErr);
    ASSERT_EQ(upgradeLocalKeys(), 0);
    ASSERT_EQ(contas.open(), 0) << rt::db::fileerror();
    contas.close();
    // These rows try the rebuilt keys with sector names that differ only in case.
    sector(1, "abc");
    sector(2, "ABC");
    account("01", "X", "S", 0);
    account("02", "Y", "S", 0);   // ID 0 twice: left out of the key

    // A rates file of two fields: refused with the way out named.
    struct TwoFields {
        rt::Long id_natureza = 0, id_setor = 0;
        static const rt::db::TableDecl& decl() {
            static const rt::db::TableDecl d = rt::db::declare<TwoFields>("natxset", "NATXSET", rt::db::Driver::Local)
                                                   .create()
                                                   .field("ID_NATUREZA", &TwoFields::id_natureza)
                                                   .field("ID_SETOR", &TwoFields::id_setor)
                                                   .key("KEYID_NATUREZA", rt::db::Unique, {"ID_NATUREZA", "ID_SETOR"})
                                                   .key("KEYID_SETOR", rt::db::Unique, {"ID_SETOR", "ID_NATUREZA"})
                                                   .done();
            return d;
        }
    };
    {
        // The inner block ends this table object's life before the form opens the same path.
        rt::db::TableOf<TwoFields> t;
        t.setName("..\\dados\\natxset.tps");
        ASSERT_EQ(t.open(), 0) << rt::db::fileerror();
    }
    Driver d;
    rt::Long response = 0;
    startAccountForm(d, registers::InsertRecord, nullptr, &response);
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("programa de manutenção"), std::string::npos) << d.message().text;
    d.answer(rt::ui::Ok);
    // The form gives up before its window appears, and the caller sees a cancelled request.
    EXPECT_FALSE(d.hasWindow("Novo"));
    EXPECT_EQ(response, registers::RequestCancelled);
}

}  // namespace
