// The check against the old system: old subscribers none of whose numbers is
// in the directory, the seven-digit numbers of the old numbering, the
// totals (also with nothing read) and the report body against a golden text.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "directory/confere.h"
#include "platform/printer/printer.h"
#include "runtime/ini/ini.h"
#include "tests/directory/support.h"

namespace {

// Writes records of the old system into files under "antigo", fills lumo.telefones with SQL, and
// compares what checkOldSystem counts and prints, then drives CONFEREASSINANTES through its
// window. The old files, the report file and the Pasta setting are shared state, so SetUp puts
// them in a known condition before each case. The records have to be written before the check
// runs. The counts come from the returned totals and the layout is read back from the printed
// file, so a wrong count and a wrong print fail separately.
class Confere : public dirtest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be tested again
        // here before the folders are touched.
        if (IsSkipped()) return;
        ::mkdir("antigo", 0755);
        ::mkdir("../rel", 0755);
        // Rows left by an earlier case would be counted again, and the case on missing files needs
        // both of them gone.
        std::remove("antigo/ASSINA");
        std::remove("antigo/MUNIC");
        rt::ini::put("lumo3.INI", "ConfereAssinantes", "Pasta", "antigo");
    }
    // Old records written through the same declaration, allowed to create the file.
    static void oldSubscribers(const std::vector<lumo3::Ass2Record>& records) {
        // The declaration is changed in a local copy; the one the program uses stays read-only and
        // does not create files.
        rt::db::TableDecl d = lumo3::Ass2Record::decl();
        d.createWhenMissing = true;
        d.readOnlyFile = false;
        lumo3::Ass2Record rec;
        rt::db::Table t(d, &rec);
        ASSERT_EQ(t.open(), 0);
        for (const auto& r : records) {
            // The table is bound to rec, so a record is first copied into that buffer and then
            // added from it.
            rec = r;
            ASSERT_EQ(t.add(), 0);
        }
        t.close();
    }
    // Builds a record whose index text is its name, which makes the old index order alphabetical
    // whatever the order of insertion.
    static lumo3::Ass2Record old(rt::Long id, rt::Long munic, const char* nome, std::vector<rt::Long> fones) {
        lumo3::Ass2Record r;
        r.id = id;
        r.idmunic = munic;
        r.nome = nome;
        r.ender = std::string("Rua ") + nome;
        r.indice = nome;
        // Short lists are filled with zeros so that the six reads below stay in range. {31112222,
        // 0, 33334444} sets fone1 and fone3 and leaves the others 0; a sixth number becomes the
        // fax.
        fones.resize(6, 0);
        r.fone1 = fones[0], r.fone2 = fones[1], r.fone3 = fones[2], r.fone4 = fones[3], r.fone5 = fones[4],
        r.fax = fones[5];
        return r;
    }
    static void oldMunicipalities(const std::vector<std::pair<rt::Long, const char*>>& rows) {
        rt::db::TableDecl d = lumo3::Mun2Record::decl();
        d.createWhenMissing = true;
        d.readOnlyFile = false;
        lumo3::Mun2Record rec;
        rt::db::Table t(d, &rec);
        ASSERT_EQ(t.open(), 0);
        for (const auto& [id, nome] : rows) {
            rec.id = id;
            rec.nome = nome;
            ASSERT_EQ(t.add(), 0);
        }
        t.close();
    }
    // The report from its column headings on.
    static std::string body() {
        std::ifstream in(printer::reportPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string all = s.str();
        // Cuts off what is printed above the headings. Without a heading the whole text comes
        // back, so a failed comparison shows what was printed.
        auto at = all.find(" NOME");
        return at == std::string::npos ? all : all.substr(at);
    }
};

TEST_F(Confere, NotFoundSubscribersAndTotals) {
    exec("INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal) VALUES "
         "(1, 48, '32345678', 'T', 0), (2, 48, '33334444', 'T', 0), (3, 48, '35556666', 'T', 0)");
    // Records 1 to 4 belong to municipality 7 and are read; record 5 belongs to 8 and is not.
    // Zerado has no number and Sumido has two unknown ones, which gives 2 missing of 4, or 50,00%.
    oldSubscribers({
        old(1, 7, "Zerado", {}),
        old(2, 7, "Numeracao Antiga", {2345678}),
        old(3, 7, "Pelo Terceiro", {31112222, 0, 33334444}),
        old(4, 7, "Sumido", {31234567, 0, 0, 0, 0, 39998888}),
        old(5, 8, "Outro Municipio", {}),
    });
    auto t = lumo3::checkOldSystem(7, "Cidade Velha");
    EXPECT_EQ(t.read, 4);
    EXPECT_EQ(t.missing, 2);
    // In the old index's order; 2345678 found as 32345678, Pelo Terceiro by its third number.
    const std::string rule = std::string(62, '-') + " " + std::string(58, '-') + " " + std::string(9, '-');
    // Name and address take 60 columns and a blank each, so the phone starts after 122, the same
    // indent as the second number of Sumido. The padding counts bytes, so names must be plain
    // ASCII of at most 60.
    auto line = [](const std::string& nome, const std::string& ender, const std::string& fone) {
        std::string l = nome + std::string(60 - nome.size(), ' ') + " " + ender + std::string(60 - ender.size(), ' ') +
                        " " + fone;
        while (!l.empty() && l.back() == ' ') l.pop_back();
        return l;
    };
    std::string expected = " NOME" + std::string(59, ' ') + "ENDEREÇO" + std::string(51, ' ') + "TELEFONE\n" + rule +
                           "\n\n" + line("Sumido", "Rua Sumido", "3123-4567") + "\n" + std::string(122, ' ') +
                           "3999-8888\n\n" + line("Zerado", "Rua Zerado", "") + "\n\n\n" +
                           "TOTAL DE TELEFONES CONFERIDOS:      4\n"
                           "TOTAL DE NÃO ENCONTRADOS     :      2  50,00%\n";
    // Compares just the leading part, so text printed after the totals does not matter.
    EXPECT_EQ(body().substr(0, expected.size()), expected);
}

// The one record is of municipality 8, so the file exists but nothing is read for 7. The share of
// 0 in 0 has to print as 0,00%.
TEST_F(Confere, NoOldRecordsStillTotals) {
    oldSubscribers({old(1, 8, "Outro", {})});
    auto t = lumo3::checkOldSystem(7, "Vazia");
    EXPECT_EQ(t.read, 0);
    std::string b = body();
    EXPECT_NE(b.find("TOTAL DE TELEFONES CONFERIDOS:      0"), std::string::npos) << b;
    EXPECT_NE(b.find("TOTAL DE NÃO ENCONTRADOS     :      0   0,00%"), std::string::npos) << b;
}

// 31112222 is in the directory with a null id_assinante and so counts as missing. 33334444 hangs
// on subscriber 4 while the old record has id 2, so the match goes by number and not by id.
TEST_F(Confere, AHighlightsOwnPhoneIsNoSubscribers) {
    exec("INSERT INTO lumo.telefones (id_assinante, id_destaque, ddd, telefone, tipo, ramal) VALUES "
         "(NULL, 9, 48, '31112222', 'T', 0), (4, NULL, 48, '33334444', 'T', 0)");
    oldSubscribers({old(1, 7, "So Destaque", {31112222}), old(2, 7, "Assinante", {33334444})});
    auto t = lumo3::checkOldSystem(7, "Cidade Velha");
    EXPECT_EQ(t.read, 2);
    EXPECT_EQ(t.missing, 1);
    EXPECT_NE(body().find("So Destaque"), std::string::npos);
}

TEST_F(Confere, MissingOldFilesAndNoMunicipality) {
    rt::ui::headless::Driver d;
    d.start([] { CONFEREASSINANTES(); }, "CONFEREASSINANTES");
    EXPECT_NE(answer(d).find("Não foi possível abrir os arquivos do sistema antigo:"), std::string::npos);

    // With the files there: nothing chosen is refused and nothing printed.
    oldMunicipalities({{7, "Cidade Velha"}});
    oldSubscribers({old(1, 7, "Alguem", {})});
    // Removes the report of earlier cases, so that its absence after the refusal proves nothing
    // was printed.
    std::remove(printer::reportPath().c_str());
    d.start([] { CONFEREASSINANTES(); }, "CONFEREASSINANTES");
    auto w = d.window("Confere Assinantes (Sistema Antigo)");
    EXPECT_EQ(w.items("Município:"), std::vector<std::string>{"Cidade Velha"});
    w.press("&Conferir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Selecione o município!");
    EXPECT_EQ(d.message().caption, "Aviso");
    d.answer(rt::ui::Ok);
    EXPECT_FALSE(std::ifstream(printer::reportPath()).good());
    w.press("&Fechar");
}

TEST_F(Confere, TheOldFolderIsASettingNamedWhenUnsetOrMissing) {
    for (const char* folder : {"", "nao-existe"}) {
        rt::ini::put("lumo3.INI", "ConfereAssinantes", "Pasta", folder);
        rt::ui::headless::Driver d;
        d.start([] { CONFEREASSINANTES(); }, "CONFEREASSINANTES");
        std::string said = answer(d);
        EXPECT_NE(said.find("chave \"Pasta\" da seção [ConfereAssinantes] do arquivo lumo3.INI"), std::string::npos)
            << said;
        // The folder's name has to be in the message exactly when one was set; *folder is 0 for
        // the empty setting.
        EXPECT_EQ(said.find("nao-existe") != std::string::npos, *folder != 0) << said;
        EXPECT_FALSE(d.hasWindow("Confere Assinantes (Sistema Antigo)"));
    }
}

}  // namespace
