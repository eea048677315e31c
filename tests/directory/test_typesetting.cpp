// The typesetting file byte for byte: the worked example of two listings,
// a seven-digit first number and an extension first with house number 0,
// the contract rule, the letter range and the file errors; a write that
// fails keeps the previous file.
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "data/tables/lumo.h"
#include "directory/typesetting.h"
#include "runtime/ini/ini.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/filedialog.h"
#include "tests/directory/support.h"

namespace {

// Runs the typesetting export on small seeded listings and compares the file it leaves byte for
// byte, so one blank or tab too many fails. A test inserts its rows, calls run, which clears the
// messages and exports municipality 1 to path, then reads the result with file, often against
// expected. The last test goes through the EXPARQTXT window instead, answering the edition picker
// and the file dialog itself.
const char* const WideTab = "<GTABS(165.35 l \".\")>";
const char* const NarrowTab = "<GTABS(168.65 l \".\")>";

class Typesetting : public dirtest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so it is checked here before
        // more SQL is sent.
        if (IsSkipped()) return;
        exec("TRUNCATE lumo.contrato, lumo.contratoxass, lumo.lista RESTART IDENTITY");
        // Municipality 1 and edition 1 are what run exports by default; the second of each serves
        // as the other municipality and the other edition.
        exec("INSERT INTO lumo.municipios (id_municipio, nome, estado) VALUES (1, 'Alpha', 'SC'), (2, 'Beta', 'SC');"
             "INSERT INTO lumo.lista (id_lista, descricao) VALUES (1, 'Lista 2027'), (2, 'Lista 2026');");
        std::remove(path.c_str());
    }
    // Binary mode keeps the CR LF pairs as they are. A file that cannot be opened reads as an
    // empty string.
    static std::string file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The header, then the lines given, each ended by CR LF.
    static std::string expected(const std::vector<std::string>& body) {
        std::string out;
        for (const auto& l : lumo3::typesettingHeader()) out += l + "\r\n";
        for (const auto& l : body) out += l + "\r\n";
        return out;
    }
    lumo3::TypesettingRun run(std::string first = " ", std::string last = "Z", rt::Long lista = 1) {
        lumo3::TypesettingChoice c;
        c.lista = lista;
        c.municipio = 1;
        c.first = first;
        c.last = last;
        c.path = path;
        rt::ui::clearRecordedMessages();
        return lumo3::exportTypesetting(c);
    }
    static void workedExample() {
        // Rota Sul is in municipality 2 but has a highlight in municipality 1 and a contract for
        // edition 1, which brings it into the export. Padaria Estrela has no contract.
        exec("INSERT INTO lumo.assinantes (id_assinante, nome, tipologr, endereco, numero, id_municipio, cliente_lista) "
             "VALUES (1, 'Padaria Estrela', 'R.', 'das Acacias', 120, 1, 'N'), (2, 'Rota Sul Ltda', 'Av.', 'Brasil', 0, 2, 'S');"
             "INSERT INTO lumo.destaques (id_destaque, id_assinante, nome, tipo, id_municipio, inf_endereco, tipologr, "
             "endereco, numero, destaque_azul) VALUES (1, 2, 'Auto Pecas Rota Sul', 'I', 1, 1, 'Av.', 'Brasil', 0, 1);"
             "INSERT INTO lumo.telefones (id_assinante, id_destaque, ddd, telefone, tipo, ramal, listar, descricao) VALUES "
             "(1, NULL, 48, '34561234', 'T', 0, 'A', ''), (1, NULL, 48, '34561235', 'X', 0, 'A', 'Fax'), "
             "(1, NULL, 48, '998887777', 'C', 0, 'A', 'Celular'), "
             "(2, 1, 48, '08001234567', 'T', 0, 'D', ''), (2, 1, 48, '991234567', 'C', 0, 'D', 'Celular');"
             "INSERT INTO lumo.contrato (id, id_lista) VALUES (10, 1);"
             "INSERT INTO lumo.contratoxass (id, id_contrato, id_assinante) VALUES (1, 10, 2);");
    }
    std::string path = "saida.txt";
};

TEST_F(Typesetting, WorkedExampleByteForByte) {
    workedExample();
    auto r = run();
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.exported, 2);
    // House number 0 is left out, and destaque_azul 1 gives the blue colour. The highlight is
    // under contract, so its mobile is printed; Padaria Estrela has no contract, so its 998887777
    // is missing. An eight-digit number gets a leading blank, which makes it as wide as
    // 99123-4567.
    EXPECT_EQ(file(path), expected({
        // In name order: the file follows the listing's alphabetical order.
        "<CCOLOR \"Azul\"><B>Auto Pecas Rota Sul<P>",
        std::string(WideTab) + "    Av. Brasil \t0800-123-4567",
        std::string(NarrowTab) + "    \tCelular             \t99123-4567",
        "<CCOLOR \"Preto\"><B>Padaria Estrela<P>",
        std::string(WideTab) + "    R. das Acacias 120\t 3456-1234",
        std::string(NarrowTab) + "    \tFax                 \t 3456-1235",
    }));
    EXPECT_EQ(answer(rt::ui::recordedMessages()), "Exportados 2 assinantes.");
    // The header's lines as the layout program expects them.
    std::vector<std::size_t> lengths;
    // expected builds on this same header function, so the lengths are what checks the header
    // itself: seven lines.
    for (const auto& l : lumo3::typesettingHeader()) lengths.push_back(l.size());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{84, 88, 81, 86, 86, 63, 10}));
}

TEST_F(Typesetting, SevenDigitsExtensionFirstAndWindowsCodePage) {
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, tipologr, endereco, numero, id_municipio) VALUES "
         "(1, 'Ótica Sé ☎', 'R.', 'Sete', 0, 1), (2, 'Bar Central', 'R.', 'Oito', 5, 1);"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar, descricao) VALUES "
         "(1, 48, '3456123', 'R', 25, 'A', 'Recepção'), (1, 48, '3456124', 'T', 0, 'A', 'Loja'), "
         "(1, 48, '34561250', 'R', 7, 'P', 'Caixa'), (2, 48, '3456999', 'T', 0, 'N', '')");
    auto r = run();
    // Bar Central has no listed number: counted, nothing written.
    EXPECT_EQ(r.exported, 2);
    // In the Windows code page Ó is D3 and é is E9; the telephone sign has no code and becomes a
    // question mark. A hex escape swallows all hex digits after it, so the next character must not
    // be one, as t and the blank are not. The seven digits 3456123 print as 345-6123, and that
    // first line takes the narrow tab.
    EXPECT_EQ(file(path), expected({
        "<CCOLOR \"Preto\"><B>\xD3tica S\xE9 ?<P>",
        std::string(NarrowTab) + "    R. Sete  - Ramal 25\t345-6123",
        std::string(NarrowTab) + "    \tLoja                \t345-6124",
        std::string(WideTab) + " Caixa                 Ramal 7\tCaixa               \t 3456-1250",
    }));
}

TEST_F(Typesetting, ContractRule) {
    // own municipality: no contract, contract of another edition, of this
    // edition; another municipality's subscriber: contract of another
    // edition (left out), of this edition.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio, cliente_lista) VALUES "
         "(1, 'A Sem Contrato', 1, 'S'), (2, 'B Outra Lista', 1, 'S'), (3, 'C Esta Lista', 1, 'S'), "
         "(4, 'Fora Outra', 2, 'S'), (5, 'Fora Esta', 2, 'S');"
         "INSERT INTO lumo.destaques (id_destaque, id_assinante, nome, tipo, id_municipio, inf_endereco) VALUES "
         "(1, 4, 'D Fora Outra', 'I', 1, 0), (2, 5, 'E Fora Esta', 'I', 1, 0);"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar) "
         "SELECT n, 48, (90000000 + n)::text, 'C', 0, 'A' FROM generate_series(1, 5) n;"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar) "
         "SELECT n, 48, (30000000 + n)::text, 'T', 0, 'A' FROM generate_series(1, 5) n;"
         "INSERT INTO lumo.contrato (id, id_lista) VALUES (20, 2), (21, 1), (22, 2), (23, 1);"
         "INSERT INTO lumo.contratoxass (id, id_contrato, id_assinante) VALUES (1, 20, 2), (2, 21, 3), (3, 22, 4), (4, 23, 5)");
    auto r = run();
    // Four of five: a listing left out by the contract rule is not counted, unlike one that merely
    // has no number to print.
    EXPECT_EQ(r.exported, 4);
    std::string f = file(path);
    struct Case { const char* number; bool printed; } cases[] = {
        {"3000-0001", true}, {"9000-0001", false},   // no contract
        {"3000-0002", true}, {"9000-0002", false},   // another edition
        {"3000-0003", true}, {"9000-0003", true},    // this edition
        {"3000-0004", false}, {"9000-0004", false},  // another municipality, another edition
        {"3000-0005", true}, {"9000-0005", true},    // another municipality, this edition
    };
    for (const auto& c : cases) EXPECT_EQ(f.find(c.number) != std::string::npos, c.printed) << c.number;
    EXPECT_EQ(f.find("D Fora Outra"), std::string::npos);
}

// A listing of an origin the export does not know (a view changed on site)
// is told and still written.
TEST_F(Typesetting, AListingOfAnUnknownOriginIsTold) {
    // The new view repeats the subscriber's own listing with origin W, so it is exported twice.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio, cliente_lista) VALUES (1, 'Alguem', 1, 'S');"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar) VALUES "
         "(1, 48, '32220001', 'T', 0, 'A');"
         "ALTER VIEW lumo.vlista1 RENAME TO vlista1_loja;"
         "CREATE VIEW lumo.vlista1 AS SELECT * FROM lumo.vlista1_loja UNION ALL SELECT nome, tipologr, endereco, "
         "numero, id_assinante, 'W'::char(1), cliente, id_destaque, id_bairro, azul, id_contrato, id_municipio "
         "FROM lumo.vlista1_loja WHERE origem = 'P'");
    // The changed view would outlast the test; the destructor puts the old one back even when an
    // assertion ends the test early. The new view is dropped first, because it holds the name and
    // reads from the renamed one.
    struct Restore {
        ~Restore() { exec("DROP VIEW lumo.vlista1; ALTER VIEW lumo.vlista1_loja RENAME TO vlista1"); }
    } restore;
    auto r = run();
    EXPECT_EQ(r.exported, 2);
    int told = 0;
    for (const auto& m : rt::ui::recordedMessages())
        if (m.caption == "ERRO - NÃO CONFIGURADO") {
            ++told;
            EXPECT_EQ(m.text, "ORIGEM: W - CLIENTE: S");
        }
    EXPECT_EQ(told, 1);
}

TEST_F(Typesetting, LetterRange) {
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) VALUES "
         "(1, 'Árvore', 1), (2, 'Bola', 1), (3, '1 Real', 1), (4, 'Mar', 1), (5, 'Zebra', 1)");
    // Case and accents do not count: a to b finds Árvore and Bola. Blank to Z takes in "1 Real" as
    // well, a reversed range finds nothing yet still writes a file, and the quote must reach the
    // SQL without breaking the statement.
    struct Case { std::string first, last; long count; } cases[] = {
        {" ", "Z", 5}, {"M", "C", 0}, {"a", "b", 2}, {"'", "'", 0}, {"M", "Z", 2},
    };
    for (const auto& c : cases) {
        auto r = run(c.first, c.last);
        EXPECT_TRUE(r.written) << c.first << c.last;
        EXPECT_EQ(r.exported, c.count) << c.first << c.last;
        EXPECT_EQ(answer(rt::ui::recordedMessages()), "Exportados " + std::to_string(c.count) + " assinantes.");
    }
    run("M", "C");
    EXPECT_EQ(file(path), expected({}));
}

TEST_F(Typesetting, FileErrorsKeepThePreviousFile) {
    // Enough rows to pass the 4000-byte limit set below: 200 name lines of at least 30 bytes
    // already make 6000.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, id_municipio) SELECT n, 'Nome ' || n, 1 "
         "FROM generate_series(1, 200) n;"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone, tipo, ramal, listar) "
         "SELECT n, 48, (30000000 + n)::text, 'T', 0, 'A' FROM generate_series(1, 200) n");
    path = "nao-existe/saida.txt";
    EXPECT_FALSE(run().written);
    EXPECT_EQ(answer(rt::ui::recordedMessages()), " Diretório inválido!");

    path = "saida.txt";
    { std::ofstream(path) << "anterior\r\n"; }
    // The disk fills up part-way: the previous file stays as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG, 27 on Linux and the number in
    // the message, instead of ending the process. The hard limit is left alone, since a process
    // without privileges could not raise it again.
    rlimit old{}, small{};
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 4000;
    setrlimit(RLIMIT_FSIZE, &small);
    auto r = run();
    // Restored before the checks, because the limit holds for the whole process and would stop
    // other large writes too.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(answer(rt::ui::recordedMessages()), "Erro (27) ao gravar o arquivo: saida.txt");
    EXPECT_EQ(file(path), "anterior\r\n");
    EXPECT_FALSE(std::ifstream("saida.txt.tmp").good());

    // Run twice: the second file replaces the first.
    EXPECT_TRUE(run().written);
    // This file is much shorter than the first, so a leftover tail would show.
    EXPECT_TRUE(run("M", "C").written);
    EXPECT_EQ(file(path), expected({}));
}

TEST_F(Typesetting, WindowRightsEditionAndSettings) {
    // Settings go to the current directory, and the old file is removed so that no saved name or
    // municipality fills the window.
    setenv("LUMO_USER_DIR", ".", 1);
    std::remove("ListLumo");
    loginWith("Exporta Assinantes", 0);
    rt::ui::headless::Driver d;
    d.start([] { EXPARQTXT(); }, "EXPARQTXT");
    EXPECT_EQ(answer(d).rfind("Acesso não permitido.", 0), 0u);
    EXPECT_FALSE(d.hasWindow("Exporta Assinantes"));

    workedExample();
    loginWith("Exporta Assinantes", 1);
    // A stand-in edition picker: chooses edition 1.
    rt::proc::registerProcedure("BROWSELUMOLIST", [] {
        lumolist.rec.id = 1;
        lumolist.get();
        GlobalResponse = registers::RequestCompleted;
    });
    d.start([] { EXPARQTXT(); }, "EXPARQTXT");
    auto w = d.window("Exporta Assinantes");
    // "&Localizar" asks where to save, starting from the name typed.
    std::vector<rt::ui::FileDialog> asked;
    // Answers the first request with path and later ones with an empty name, which stands for a
    // cancelled dialog.
    rt::ui::setFileDialogHandler([&](const rt::ui::FileDialog& f) {
        asked.push_back(f);
        return asked.size() == 1 ? path : std::string();
    });
    w.enter("Nome arquivo:", "anterior.txt");
    w.press("&Localizar");
    EXPECT_EQ(w.shows("Nome arquivo:"), path);
    w.press("&Localizar");   // cancelled: the name stays
    EXPECT_EQ(w.shows("Nome arquivo:"), path);
    // The handler refers to the local asked, so it is taken away before that goes out of scope.
    rt::ui::setFileDialogHandler({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Selecione arquivo");
    EXPECT_EQ(asked[0].filters, "Texto|*.TXT");
    EXPECT_EQ(asked[0].name, "anterior.txt");
    EXPECT_TRUE(asked[0].save);
    w.highlight("list", 1);
    w.highlight("list", 0);
    w.press("&Gerar");
    EXPECT_EQ(answer(d), "Lista não informada!");
    // The settings are saved even though the missing edition stops the export.
    EXPECT_EQ(rt::ini::get(rt::ini::userFile("ListLumo"), "Exportar Texto", "Nome Arquivo"), path);
    EXPECT_EQ(rt::ini::get(rt::ini::userFile("ListLumo"), "Exportar Texto", "Municipio"), "1");
    w.enter("Lista:", "0");   // no such edition: the picker chooses
    EXPECT_EQ(w.shows("Lista:"), "000001");
    w.press("&Gerar");
    EXPECT_EQ(answer(d), "Exportados 2 assinantes.");
    EXPECT_NE(file(path).find("Auto Pecas Rota Sul"), std::string::npos);
    w.press("&Fechar");
}

}  // namespace
