// The upgrade of local files by the maintenance program: the rules as given,
// field-by-field conversion of old layouts (renames, one former field feeding
// two, values of new fields, a rename before a value), the product file under
// both its labels, a second run that changes nothing, a file another program
// holds, and a conversion stopped before its swap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/globals.h"
#include "data/tables/local.h"
#include "maintenance/converte.h"
#include "maintenance/rules.h"
#include "runtime/ui/headless/driver.h"

using namespace rt::db;
using Screen = rt::ui::headless::Driver;
namespace fs = std::filesystem;

namespace {

// ---- the rules --------------------------------------------------------------------

TEST(UpgradeRules, AreGivenInOrderWithTheirCountsAndCase) {
    // The order matters to the checks below, which pick entries by position: 4 is diret, 8
    // tolvamip, 10 produto and 12 varprod.
    const auto& e = lumobd::upgradeEntries();
    std::string labels;
    int renames = 0, values = 0;
    for (const auto& t : e) {
        // One piece for each entry, such as "auxiliar/aux/6 ". The prefix keeps the case it was
        // given, as in "setor/Setor/0".
        labels += t.label + "/" + t.prefix + "/" + std::to_string(t.version) + " ";
        // An entry has two lists and both are counted. A rule is either a rename, with a current
        // and a former label, or a value for a field, so the two totals add up to 164 rules, 125
        // of them in varprod.
        for (const auto* list : {&t.before, &t.rules})
            for (const auto& r : *list) (r.renames() ? renames : values) += 1;
    }
    EXPECT_EQ(labels,
              "auxiliar/aux/6 cfgsis/cfgsis/2 cfop2/cfop2/11 contas/contas/13 diret/dir/32 estsaldo/estsaldo/2 "
              "lumocfg/lumocfg1/1 lumopub/lumopub/0 tolvamip/ger/54 natxset/natxset/0 produto/pro/72 "
              "setor/Setor/0 varprod/varprod/72 ");
    EXPECT_EQ(renames, 143);
    EXPECT_EQ(values, 21);
    const auto& diret = e[4].rules;
    // ASSERT, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(diret.size(), 5u);
    // The two labels differ only in the case of the prefix, which shows that the text of a rule is
    // kept as given.
    EXPECT_EQ(diret[1].current + "<" + diret[1].former, "dir:CFOP<DIR:CFOP");
    // A former label may also come without a prefix.
    EXPECT_EQ(diret[4].current + "<" + diret[4].former, "dir:auxiliar<estados");
    EXPECT_EQ(e[8].rules[5].former, "GER:data_vasillhame");
    const auto& varprod = e[12];
    ASSERT_EQ(varprod.before.size(), 106u);
    // These earlier rules lead from pro: labels to varprod: ones, since both tables read the same
    // product file.
    EXPECT_EQ(varprod.before.front().current + "<" + varprod.before.front().former, "varprod:ID<pro:ID");
    EXPECT_EQ(varprod.before.back().current, "varprod:cod_base_cred_pis_cofins");
    ASSERT_EQ(varprod.rules.size(), 19u);
    // Order matters for this pair: the rename comes first and takes the old flag where the file
    // has one, and the value 1 after it is for files that have none.
    EXPECT_EQ(varprod.rules[10].current + "<" + varprod.rules[10].former, "varprod:controlar_estoque<pro:estoque");
    EXPECT_EQ(varprod.rules[11].current + "=" + varprod.rules[11].value, "varprod:controlar_estoque=1");
    EXPECT_EQ(e[10].rules[9].current + "=" + e[10].rules[9].value, "pro:tam_m3_frete=0.0670");
}

// ---- files of older layouts --------------------------------------------------------------

// An old cfgsis: the option was called ATIVO.
struct OldCfgsis {
    // Same label, path and key as today's cfgsis, so the program meets this file as its own in an
    // older layout. What is stored in ativo is expected back in opcao.
    rt::Long codigo = 0;
    rt::String<60> descr;
    rt::Byte ativo = 0;
    static const TableDecl& decl() {
        static const TableDecl d = declare<OldCfgsis>("cfgsis", "CFGSIS", Driver::Local)
                                       .physical("..\\dados\\cfgsis.tps")
                                       .create()
                                       .field("CODIGO", &OldCfgsis::codigo)
                                       .field("DESCR", &OldCfgsis::descr)
                                       .field("ativo", &OldCfgsis::ativo)
                                       .key("KEYCODIGO", Primary, {"CODIGO"})
                                       .done();
        return d;
    }
};

// An old product file: a conversion factor and (with `stock`) the stock flag of old.
struct OldProduto {
    rt::Long id = 0;
    rt::String<40> nome;
    rt::Dec<11, 3> fator_conv;
    rt::Byte estoque = 0;
    // The member estoque exists either way; only the declared layout, and so the file, goes with
    // or without it. That lets one record type fill both kinds of file.
    static TableDecl make(bool stock) {
        auto b = declare<OldProduto>("produto", "PRO", Driver::Local)
                     .physical("..\\dados\\produto.tps")
                     .create()
                     .field("ID", &OldProduto::id)
                     .field("NOME", &OldProduto::nome)
                     .field("FATOR_CONV", &OldProduto::fator_conv);
        if (stock) b.field("ESTOQUE", &OldProduto::estoque);
        return b.key("KEYID", Primary, {"ID"}).done();
    }
    static const TableDecl& decl() {
        static const TableDecl d = make(true);
        return d;
    }
};
// Inherits the members and hides decl() with its own, so TableOf takes the layout without ESTOQUE.
struct OldProdutoNoStock : OldProduto {
    static const TableDecl& decl() {
        static const TableDecl d = [] {
            auto d = OldProduto::make(false);
            return d;
        }();
        return d;
    }
};

// An old company-settings file without the freight capacity and price code.
struct OldTolvamip {
    rt::String<4> versao;
    rt::String<50> usuario;
    static const TableDecl& decl() {
        // Has no key, so its records are read with a plain set(). The path is the one SetUp gives
        // to glo::pasta_config.
        static const TableDecl d = declare<OldTolvamip>("tolvamip", "GER", Driver::Local)
                                       .physical("..\\dados\\config.tps")
                                       .create()
                                       .field("VERSAO", &OldTolvamip::versao)
                                       .field("USUARIO", &OldTolvamip::usuario)
                                       .done();
        return d;
    }
};

// Each test gets a fresh folder tree with bin as the current directory. The tables it upgrades are
// the program's global ones, so a test closes each table it has opened before the file is used
// again.
class Upgrade : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumo-upgrade-XXXXXX";
        base_ = mkdtemp(tmpl);
        fs::create_directories(base_ + "/bin");
        fs::create_directories(base_ + "/dados");
        old_ = fs::current_path();
        fs::current_path(base_ + "/bin");
        // These two names are held in global data and not fixed in a declaration, so they are
        // pointed at the files that OldProduto and OldTolvamip write.
        diret.rec.produto = "..\\dados\\produto.tps";
        glo::pasta_config = "..\\dados\\config.tps";
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(base_);
    }
    // openWithUpgrade on a thread of the driver; the boxes it showed (answered OK).
    static bool upgrade(Table& (*table)(), std::string* boxes = nullptr, std::string* stop = nullptr) {
        Screen d;
        bool ok = false;
        d.start([&] {
            // The caller passes a function and not a table, so the table is looked up here, on the
            // thread that uses it.
            Table& t = table();
            ok = lumobd::openWithUpgrade(t, true, stop);
            // Closed at once, so that the test can open the file itself and a following upgrade
            // does not find it in use.
            if (ok) t.close();
        });
        while (d.hasMessage()) {
            if (boxes) *boxes += d.message().caption + ": " + d.message().text + "\n";
            d.answer(rt::ui::Ok);
        }
        // ok and stop are written by the started function, so they are read only after this.
        d.idle();
        return ok;
    }
    // Plain functions, to fit the pointer that upgrade() takes; each hands out a global table as
    // its base type.
    static Table& cfgsisTable() { return cfgsis; }
    static Table& produtoTable() { return produto; }
    static Table& varprodTable() { return varprod; }
    static Table& tolvamipTable() { return tolvamip; }
    // Reads the field names from the file itself and not from a declaration, each followed by a
    // comma, or gives "?" if the layout cannot be read. Comparing the text before and after shows
    // whether a file was converted.
    static std::string layoutOf(const std::string& file) {
        StoredLayout l;
        if (readStoredLayout(file, l) != 0) return "?";
        std::string out;
        for (const auto& f : l.fields) out += f.name + ",";
        return out;
    }
    std::string base_;
    fs::path old_;
};

TEST_F(Upgrade, AFormerLabelKeepsItsDataAndASecondRunChangesNothing) {
    {
        TableOf<OldCfgsis> t;
        ASSERT_EQ(t.open(), 0);
        for (int i = 1; i <= 3; ++i) {
            t.rec.codigo = i;
            t.rec.descr = "Opção " + std::to_string(i);
            // Gives 1, 0, 1 for the three records, so a lost or constant value would show in the
            // rows compared below.
            t.rec.ativo = static_cast<rt::Byte>(i % 2);
            ASSERT_EQ(t.add(), 0);
        }
    }
    std::string boxes;
    ASSERT_TRUE(upgrade(cfgsisTable, &boxes)) << boxes;
    EXPECT_EQ(boxes, "");
    EXPECT_TRUE(fs::exists("../dados/cfgsis.tps.bak"));   // the original kept
    ASSERT_EQ(cfgsis.open(), 0);
    std::string rows;
    // Reading by the key fixes the order of the rows, which are compared as one text of
    // code:descr:opcao.
    cfgsis.set("KEYCODIGO");
    while (cfgsis.next() == 0)
        rows += std::to_string(cfgsis.rec.codigo) + ":" + std::string(cfgsis.rec.descr.clipped()) + ":" +
                std::to_string(cfgsis.rec.opcao) + " ";
    cfgsis.close();
    EXPECT_EQ(rows, "1:Opção 1:1 2:Opção 2:0 3:Opção 3:1 ");

    // Current now: opened as it is, not rewritten.
    fs::remove("../dados/cfgsis.tps.bak");
    // The backup was removed just before, so a new one would betray a second conversion. The inode
    // is the other sign: a conversion swaps a new file in under the same name, while a file merely
    // opened keeps its inode.
    struct stat before {}, after {};
    ::stat("../dados/cfgsis.tps", &before);
    ASSERT_TRUE(upgrade(cfgsisTable, &boxes)) << boxes;
    ::stat("../dados/cfgsis.tps", &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_FALSE(fs::exists("../dados/cfgsis.tps.bak"));
}

TEST_F(Upgrade, ProductFieldsFromFormerLabelsAndValuesOfNewFields) {
    struct Case {
        const char* what;
        bool stock;
        int controlar;   // what the file without the old stock flag gets
    } cases[] = {{"with the old stock flag: kept", true, 0}, {"without it: 1 in every record", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must begin with a file in its own old layout, not with the one the case before
        // it converted.
        fs::remove("../dados/produto.tps");
        {
            TableOf<OldProduto> stock;
            TableOf<OldProdutoNoStock> plain;
            // Both names refer to whichever table the case needs. The casts give the two sides of
            // each choice one common base type, so the result is a reference and not a copy.
            Table& t = c.stock ? static_cast<Table&>(stock) : plain;
            OldProduto& r = c.stock ? static_cast<OldProduto&>(stock.rec) : plain.rec;
            // Only the chosen table is opened, so the file gets that layout alone.
            ASSERT_EQ(t.open(), 0);
            r.id = 7;
            r.nome = "Lista 2024";
            r.fator_conv.setFromText("2.750");
            // Zero on purpose: a 1 could not be told from the value that the rules give to files
            // without the flag.
            r.estoque = 0;
            ASSERT_EQ(t.add(), 0);
        }
        std::string boxes;
        ASSERT_TRUE(upgrade(produtoTable, &boxes)) << boxes;
        // The same file through the other label: current already, nothing converted again.
        fs::remove("../dados/produto.tps.bak");
        // Only the name differs from the run before. With the backup removed above, its absence
        // afterwards shows that this label found the file current.
        ASSERT_TRUE(upgrade(varprodTable, &boxes)) << boxes;
        EXPECT_FALSE(fs::exists("../dados/produto.tps.bak"));
        ASSERT_EQ(varprod.open(), 0);
        varprod.set();
        ASSERT_EQ(varprod.next(), 0);
        const auto& p = varprod.rec;
        EXPECT_EQ(p.id, 7);
        EXPECT_EQ(std::string(p.codigo.clipped()), "7");               // from the former id
        EXPECT_EQ(std::string(p.nome.clipped()), "Lista 2024");
        EXPECT_EQ(p.dnf_fator_conv.str(), "2.750");                    // one former field feeds two
        // The field fed from 2.750 holds whole numbers: the fraction is dropped, giving 2, and not
        // rounded up to 3.
        EXPECT_EQ(p.dnf_cap_volumetrica, 2);
        EXPECT_EQ(p.controlar_estoque, c.controlar);                  // a rename before a value
        // The rule says 0.0670; the field has five decimals, so the same number reads 0.06700.
        EXPECT_EQ(p.tam_m3_frete.str(), "0.06700");
        EXPECT_EQ(p.fator.str(), "1.0000");
        EXPECT_EQ(p.id_local, 1);
        EXPECT_EQ(p.tipo, 1);
        varprod.close();
    }
}

TEST_F(Upgrade, SettingsGetTheValuesOfTheirNewFields) {
    {
        TableOf<OldTolvamip> t;
        ASSERT_EQ(t.open(), 0);
        // The old layout has no field for capacity or price code, so the values expected for those
        // two below can only come from the rules.
        t.rec.usuario = "Editora";
        ASSERT_EQ(t.add(), 0);
    }
    std::string boxes;
    ASSERT_TRUE(upgrade(tolvamipTable, &boxes)) << boxes;
    ASSERT_EQ(tolvamip.open(), 0);
    tolvamip.set();
    ASSERT_EQ(tolvamip.next(), 0);
    EXPECT_EQ(std::string(tolvamip.rec.usuario.clipped()), "Editora");
    EXPECT_EQ(tolvamip.rec.cap_padrao_transp.str(), "67.50");
    EXPECT_EQ(tolvamip.rec.cd_preco, 2);
    tolvamip.close();
}

TEST_F(Upgrade, AFileAnotherProgramHoldsIsRefusedAndLeftAsItWas) {
    TableOf<OldCfgsis> other;
    ASSERT_EQ(other.open(), 0);
    other.rec.codigo = 1;
    ASSERT_EQ(other.add(), 0);
    // Closed before the fork, so that the child's conversion, and not this table, is what holds
    // the file.
    other.close();
    const std::string before = layoutOf("..\\dados\\cfgsis.tps");
    // Another program's conversion holds the file, before its swap, until this one has tried.
    int held[2], tried[2];
    // Two pipes put the processes in step: on held the child reports that it has the file, on
    // tried the parent reports that its own attempt is over.
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(tried), 0);
    int child = fork();
    if (child == 0) {
        // The last argument is called when the new copy is ready but not yet swapped in. It
        // reports, then blocks until the parent has tried, and ends the process there, so the swap
        // never happens. _exit leaves out the exit handlers and static destructors inherited from
        // the test program.
        rt::db::convertFile("..\\dados\\cfgsis.tps", CfgsisRecord::decl(), lumobd::convertRules("cfgsis"), [&] {
            char c = 'h';
            (void)!::write(held[1], &c, 1);
            (void)!::read(tried[0], &c, 1);
            ::_exit(0);
        });
        ::_exit(1);
    }
    char c = 0;
    // Waits for the child's byte; trying any earlier could find the file still free.
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    std::string boxes, stop;
    EXPECT_FALSE(upgrade(cfgsisTable, &boxes, &stop));
    (void)!::write(tried[1], &c, 1);
    EXPECT_NE(boxes.find("File Access Error"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("cfgsis.tps"), std::string::npos) << boxes;
    EXPECT_EQ(stop, "Disk Error");
    // The child must have ended before the layout is read, so that the comparison sees what both
    // attempts left behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {held[0], held[1], tried[0], tried[1]}) ::close(fd);
    EXPECT_EQ(layoutOf("..\\dados\\cfgsis.tps"), before);   // untouched by either
}

TEST_F(Upgrade, AConversionStoppedBeforeItsSwapLeavesTheOriginalWhole) {
    {
        TableOf<OldCfgsis> t;
        ASSERT_EQ(t.open(), 0);
        t.rec.codigo = 5;
        t.rec.ativo = 1;
        ASSERT_EQ(t.add(), 0);
    }
    const std::string before = layoutOf("..\\dados\\cfgsis.tps");
    int child = fork();
    if (child == 0) {
        // Ends the process at the last moment before the swap. Code 9 differs from the 1 used if
        // convertFile returns, so the check below proves that this point was reached.
        rt::db::convertFile("..\\dados\\cfgsis.tps", CfgsisRecord::decl(), lumobd::convertRules("cfgsis"),
                            [] { ::_exit(9); });
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code means something only if the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(layoutOf("..\\dados\\cfgsis.tps"), before);
    {
        // Opening with the old declaration also shows that fields and keys still match it. The
        // block closes the table before the upgrade needs the file.
        TableOf<OldCfgsis> t;
        ASSERT_EQ(t.open(), 0);
        t.set();
        ASSERT_EQ(t.next(), 0);
        EXPECT_EQ(t.rec.codigo, 5);
    }
    // The next run converts it, the leftover copy notwithstanding.
    std::string boxes;
    ASSERT_TRUE(upgrade(cfgsisTable, &boxes)) << boxes;
    ASSERT_EQ(cfgsis.open(), 0);
    cfgsis.set();
    ASSERT_EQ(cfgsis.next(), 0);
    // The 1 stored in ativo before the stop arrives in opcao, so the second attempt worked from
    // the untouched original.
    EXPECT_EQ(cfgsis.rec.opcao, 1);
    cfgsis.close();
}

TEST_F(Upgrade, AFileThatIsNoTableStopsWithInvalidFile) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the upgrade opens the file.
    std::ofstream("../dados/cfgsis.tps") << "not a table";
    std::string boxes, stop;
    EXPECT_FALSE(upgrade(cfgsisTable, &boxes, &stop));
    EXPECT_EQ(boxes.rfind("Invalid File: ", 0), 0u) << boxes;
    // The reason handed back differs from the "Disk Error" of a file in use, so a caller can tell
    // the two stops apart.
    EXPECT_EQ(stop, "Invalid File!");
}

}  // namespace
