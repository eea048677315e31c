/*
 * Runs reports from start to end and reads the resulting files back. A report takes its file name
 * and destination from the globals PNome and Pdest; STARTREPORT opens it, CABECREPORT begins a
 * page with a heading when one is due, IMPRIME places text by column and line, and ENDREPORT
 * finishes the file and, for a printer, hands it to the spooler command. Plin, Pcol and Ppag tell
 * the caller where the output stands. These globals belong to a thread, and ENDREPORT resets the
 * file choice, so it must be set again for the next report. Small shell scripts stand in for the
 * spooler.
 */
#include "platform/printer/printer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/ui/message.h"

namespace fs = std::filesystem;
using namespace printer;

namespace {

// A missing or unreadable file yields an empty string, so a comparison with expected content fails
// instead of throwing.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Empty pieces are kept and the piece after the last separator is added too: "a;b;" gives "a", "b"
// and "". The result therefore has at least one element.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Pages of a report file, each as its lines.
std::vector<std::vector<std::string>> pagesOf(const fs::path& p) {
    std::vector<std::vector<std::string>> pages;
    for (auto& page : split(slurp(p), '\f')) {
        auto lines = split(page, '\n');
        // The newline that ends a page leaves one empty piece; a single pop removes it and keeps
        // blank lines that belong to the page.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        pages.push_back(lines);
    }
    return pages;
}

// Every test works in a fresh folder "<tmp>/work/bin", so "..\rel" is its own.
class Printer : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        // The process number keeps test processes that run side by side out of one another's
        // folder; what an earlier run with the same number left is removed first.
        root_ = fs::temp_directory_path() / ("printer_test_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::current_path(root_ / "bin");
        ::setenv("LUMO_USER_DIR", (root_ / "user").c_str(), 1);
        rt::ui::clearRecordedMessages();
        Psistema = "VRKLUMO 0001";
    }
    void TearDown() override {
        setSpoolerCommands({}, {});
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    fs::path rel(const std::string& name) const { return root_ / "rel" / name; }

    // A stand-in spooler command that records its arguments, NUL-separated.
    std::string fakeCommand(const std::string& name, const std::string& output, int exitCode = 0,
                            const std::string& stdoutText = {}) {
        // The script writes its arguments to "<name>.args" with a NUL after each, since blanks and
        // line breaks may occur inside them. With output set it also copies the file named by the
        // last argument, because the caller may delete that file afterwards.
        auto script = root_ / name;
        std::ofstream s(script);
        s << "#!/bin/sh\n"
          << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << (root_ / (name + ".args")).string() << "'\n";
        if (!output.empty()) s << "for a; do last=$a; done; cat \"$last\" > '" << output << "'\n";
        // The text becomes printf's format, so a "\\n" in the C++ argument comes out as a line
        // break.
        if (!stdoutText.empty()) s << "printf '" << stdoutText << "'\n";
        if (exitCode) s << "echo 'lp: The printer or class does not exist.' >&2\nexit " << exitCode << "\n";
        s.close();
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    std::vector<std::string> argsOf(const std::string& name) {
        auto parts = split(slurp(root_ / (name + ".args")), '\0');
        if (!parts.empty() && parts.back().empty()) parts.pop_back();
        return parts;
    }

    fs::path old_, root_;
};

}  // namespace

TEST_F(Printer, PagesBreakAtSixtySixLinesWithHeadings) {
    PNome = "..\\rel\\paginas.rel";
    STARTREPORT("Contas");
    EXPECT_EQ(Ppag, 0);
    int headings = 0;
    for (int i = 1; i <= 130; ++i) {
        // A nonzero return means a new page was begun, and the caller then adds its column titles
        // under the heading. Plin is the last line used, so Plin + 1 is the next free one.
        if (CABECREPORT("CONTAS A RECEBER", "SALDO EM 31/12/2024", "Lista Telefônica Ltda", "lumo2013")) {
            ++headings;
            EXPECT_LE(Plin, 6);
            IMPRIME(1, Plin + 1, "CLIENTE");
        }
        IMPRIME(1, Plin + 1, "linha " + std::to_string(i));
        // "linha 1" ends in column 7 and leaves Pcol at 8; Pcol + 1 keeps one blank, giving "linha
        // 1 fim".
        IMPRIME(Pcol + 1, Plin, "fim");
    }
    // A forced page break: the next check opens a page however few lines it holds.
    Plin = 66;
    EXPECT_EQ(CABECREPORT("CONTAS A RECEBER", "", "Empresa", "lumo2013"), 1);
    IMPRIME(1, Plin + 1, "depois do salto");
    EXPECT_EQ(Ppag, headings + 1);
    ENDREPORT();

    auto pages = pagesOf(rel("paginas.rel"));
    // The 130 detail lines need three pages, and the forced break adds a fourth.
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(headings + 1));
    ASSERT_EQ(headings, 3);  // 53 detail lines fit under a heading (lines 6..58 and 59)
    int detail = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& lines = pages[p];
        ASSERT_GE(lines.size(), 5u);
        EXPECT_LE(lines.size(), static_cast<std::size_t>(PageLength));
        char folha[32];
        std::snprintf(folha, sizeof folha, "Folha: %04d", static_cast<int>(p + 1));
        EXPECT_NE(lines[0].find(folha), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].size() - lines[0].find(folha), std::string(folha).size());  // right-aligned at 132
        EXPECT_NE(lines[1].find("CONTAS A RECEBER"), std::string::npos);
        EXPECT_NE(lines[2].find("VRKLUMO 0001 - lumo2013 - "), std::string::npos);
        EXPECT_EQ(lines[3], std::string(132, '-'));
        if (p + 1 < pages.size()) {
            EXPECT_EQ(lines[4], "CLIENTE");
        }
        for (auto& l : lines)
            if (l.rfind("linha ", 0) == 0) ++detail;
    }
    EXPECT_EQ(detail, 130);
    EXPECT_EQ(pages[0][5], "linha 1 fim");
    EXPECT_EQ(pages[0][0].rfind("Lista Telefônica Ltda", 0), 0u);
    ASSERT_EQ(pages.back().size(), 5u);
    EXPECT_EQ(pages.back()[4], "depois do salto");
    // Ended: the file choice does not carry over to the next report.
    EXPECT_TRUE(PNome.blank());
    EXPECT_EQ(Pdest, ToFile);
}

TEST_F(Printer, ImprimeColumnsCountCharactersAndOverlay) {
    PNome = "colunas.rel";   // a bare name goes under ..\rel
    STARTREPORT();
    IMPRIME(1, 1, "Município");
    EXPECT_EQ(Plin, 1);
    EXPECT_EQ(Pcol, 10);           // the column just after the 9 characters
    IMPRIME(Pcol + 1, Plin, "São João");
    EXPECT_EQ(Pcol, 19);
    // Column 5 holds the "c" of "Município", which gives "MuniXípio" in the file.
    IMPRIME(5, 1, "X");            // over what was there
    IMPRIME(1, Plin + 2, "a\nb");  // a line break inside a text stays on its line
    IMPRIME(8, 3, "   ");          // trailing blanks are cut
    IMPRIME(3, 70, "continua");    // beyond line 66: the next page, line 4
    EXPECT_EQ(Plin, 4);
    EJECTPAGE();
    EXPECT_EQ(Plin, 0);
    EJECTPAGE();                   // an empty page is not fed
    IMPRIME(1, Plin + 1, "última");
    ENDREPORT();

    auto pages = pagesOf(rel("colunas.rel"));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (std::vector<std::string>{"MuniXípio São João", "", "a b"}));
    EXPECT_EQ(pages[1], (std::vector<std::string>{"", "", "", "  continua"}));
    EXPECT_EQ(pages[2], (std::vector<std::string>{"última"}));
}

TEST_F(Printer, OverlaysKeepCharactersWhole) {
    // A text printed over another replaces whole characters, whatever their
    // length in bytes; bytes that are not UTF-8 are Latin-1.
    struct Case {
        // first is printed in column 1, over is then printed from column col, and line is the
        // expected outcome. For "ação", 7, "x", the columns 5 and 6 past the end are filled with
        // blanks.
        const char* first;
        int col;
        const char* over;
        const char* line;
    } cases[] = {
        {"ação", 2, "XY", "aXYo"},
        {"abcd", 2, "çã", "açãd"},
        {"ação", 4, "ões!", "açãões!"},
        {"ação", 7, "x", "ação  x"},
        {"€uro", 2, "ü", "€üro"},
        {"a\xe7\xe3o", 3, "X", "açXo"},
        {"\xf0\x9d\x84\x9e" "abc", 2, "é\t", "\xf0\x9d\x84\x9e" "é c"},
    };
    PNome = "sobrepostos.rel";
    STARTREPORT();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        IMPRIME(1, Plin + 1, c.first);
        // The first texts are four characters long whatever their byte count, so the column after
        // them is 5.
        EXPECT_EQ(Pcol, 5) << c.first;
        IMPRIME(c.col, Plin, c.over);
        expected.push_back(c.line);
    }
    ENDREPORT();
    auto pages = pagesOf(rel("sobrepostos.rel"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], expected);
}

TEST_F(Printer, Heading96AndPageWidth) {
    STARTREPORT("Ficha de Comissão do Representante");
    EXPECT_EQ(CABECREPORT96("Ficha", "Período", "Empresa", "vrk01005"), 1);
    EXPECT_EQ(Plarg, 96);
    EXPECT_EQ(CABECREPORT96("Ficha", "Período", "Empresa", "vrk01005"), 0);
    ENDREPORT();
    // No PNome: the title names the file under ..\rel.
    auto pages = pagesOf(rel("Ficha de Comissão do Representante.rel"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][3], std::string(96, '-'));
}

TEST_F(Printer, FileNamesWithAccentsSpacesAndOtherCase) {
    fs::create_directories(root_ / "Rel");   // the folder as another installation spelled it
    struct Case {
        // An empty pname leaves the name to the title, where "/", "\" and ":" become "_" and
        // leading dots are dropped: "../../etc" ends up as "_.._etc.rel" inside the report folder.
        std::string pnome, title;
        fs::path expected;
    } cases[] = {
        {"..\\rel\\Comissão do Representante.rel", "", root_ / "Rel" / "Comissão do Representante.rel"},
        {"..\\REL\\ST.Rel", "", root_ / "Rel" / "ST.Rel"},
        {"", "Relatório 1/2: a\\b", root_ / "Rel" / "Relatório 1_2_ a_b.rel"},
        {"", "../../etc", root_ / "Rel" / "_.._etc.rel"},
    };
    for (const auto& c : cases) {
        PNome = c.pnome;
        STARTREPORT(c.title);
        IMPRIME(1, 1, "conteúdo");
        EXPECT_EQ(fs::path(reportPath()).filename(), c.expected.filename()) << c.pnome << c.title;
        ENDREPORT();
        EXPECT_EQ(slurp(c.expected), "conteúdo\n") << c.expected;
    }
    // The names asked for "rel" and "REL", yet the existing "Rel" is used and no second folder
    // appears.
    EXPECT_FALSE(fs::exists(root_ / "rel"));
}

TEST_F(Printer, AFailedWriteLeavesThePreviousFileAndNoPartialOne) {
    PNome = "..\\rel\\grande.rel";
    STARTREPORT();
    IMPRIME(1, 1, "anterior");
    ENDREPORT();

    // Files may grow to 4 KiB only: the report's writes fail part-way (EFBIG)
    // as on a full disk.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ ends the process by default; ignored, it lets the write return an error that the
    // report code can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    PNome = "..\\rel\\grande.rel";
    Pdest = ToScreen;
    STARTREPORT("Grande");
    for (int i = 0; i < 500; ++i) {
        CABECREPORT("GRANDE", "", "Empresa", "p");
        IMPRIME(1, Plin + 1, std::string(100, 'x'));
    }
    EXPECT_EQ(slurp(rel("grande.rel")), "anterior\n");   // untouched while the report is written
    ENDREPORT();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler belong to the whole process; they are restored ahead of the checks, whose
    // ASSERT may leave the test early.
    std::signal(SIGXFSZ, oldHandler);

    auto msgs = rt::ui::recordedMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text.rfind("Erro ao gravar o arquivo do relatório:|", 0), 0u);
    EXPECT_EQ(fs::path(msgs[0].text).filename(), "grande.rel");
    EXPECT_EQ(slurp(rel("grande.rel")), "anterior\n");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(root_ / "rel")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"grande.rel"});
    EXPECT_TRUE(PNome.blank());
    EXPECT_EQ(Pdest, ToFile);

    // A folder in the report's place is refused before anything is written.
    rt::ui::clearRecordedMessages();
    fs::create_directories(rel("pasta.rel"));
    PNome = "pasta.rel";
    STARTREPORT();
    // An empty path means STARTREPORT opened no report.
    EXPECT_TRUE(reportPath().empty());
    ASSERT_EQ(rt::ui::recordedMessages().size(), 1u);
    EXPECT_EQ(rt::ui::recordedMessages()[0].text, "Não foi possível criar o arquivo do relatório:|..\\rel\\pasta.rel");
    EXPECT_TRUE(fs::is_directory(rel("pasta.rel")));
}

// Pages reach the file in chunks of several pages: a report of some hundred
// KB keeps every line, in order, across them.
TEST_F(Printer, ALongReportKeepsEveryLineInOrder) {
    PNome = "..\\rel\\longo.rel";
    STARTREPORT("Longo");
    // The fixed tail marks detail lines among the headings, and the number in front proves their
    // order.
    const std::string fill(100, 'x');
    for (int i = 1; i <= 4000; ++i) {
        CABECREPORT("LONGO", "", "Empresa", "p");
        IMPRIME(1, Plin + 1, std::to_string(i) + " " + fill);
    }
    ENDREPORT();
    // Even the shortest line has one digit, a blank, 100 characters and a newline: 4000 * 103 =
    // 412000 bytes without headings.
    ASSERT_GT(fs::file_size(rel("longo.rel")), 400000u);
    std::vector<std::string> detail;
    for (auto& page : pagesOf(rel("longo.rel")))
        for (auto& l : page)
            if (l.size() > fill.size() && l.compare(l.size() - fill.size(), fill.size(), fill) == 0) detail.push_back(l);
    ASSERT_EQ(detail.size(), 4000u);
    for (int i = 1; i <= 4000; ++i) EXPECT_EQ(detail[static_cast<std::size_t>(i - 1)], std::to_string(i) + " " + fill);
}

TEST_F(Printer, DataFileHasOnlyTheLinesGiven) {
    Pdest = ToDataFile;
    PNome = "..\\rel\\planocontas.csv";
    STARTREPORT();
    EXPECT_EQ(CABECREPORT("t", "s", "c", "p"), 1);  // once, for the caller's heading line
    IMPRIME(1, Plin + 1, "mascara;codigo;");
    for (int i = 1; i <= 200; ++i) {
        // In a paged report this value forces a new page; a data file ignores it, so the next
        // check returns 0 and no gap appears.
        if (i % 50 == 0) Plin = 66;  // the callers' group break
        EXPECT_EQ(CABECREPORT("t", "s", "c", "p"), 0);
        IMPRIME(1, Plin + 1, std::to_string(i) + ";");
        // Pcol without + 1 joins the pieces directly: "1;" and "x;" give "1;x;".
        IMPRIME(Pcol, Plin, "x;");
    }
    ENDREPORT();
    std::string text = slurp(rel("planocontas.csv"));
    EXPECT_EQ(text.find('\f'), std::string::npos);
    auto lines = split(text, '\n');
    lines.pop_back();
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[0], "mascara;codigo;");
    for (int i = 1; i <= 200; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], std::to_string(i) + ";x;");
}

TEST_F(Printer, TwoReportsOnTwoThreadsNeverMix) {
    // Sets this thread's copy, which the two jobs must leave at 0.
    Ppag = 0;
    std::barrier sync(2);
    auto job = [&](std::string name, std::string word, int lines) {
        PNome = "..\\rel\\" + name;
        STARTREPORT(word);
        for (int i = 1; i <= lines; ++i) {
            if (CABECREPORT(word, "", "Empresa", name)) IMPRIME(1, Plin + 1, "cabeçalho " + word);
            IMPRIME(1, Plin + 1, word + " " + std::to_string(i));
            // Both jobs print 100 lines and so meet ten times; with unequal numbers of meetings
            // one of them would wait forever at the barrier.
            if (i % 10 == 0) sync.arrive_and_wait();  // interleave the two threads
        }
        ENDREPORT();
    };
    std::thread a(job, "a.rel", "alfa", 100);
    std::thread b(job, "b.rel", "beta", 100);
    a.join();
    b.join();
    for (auto [file, word, other] : {std::tuple{"a.rel", "alfa", "beta"}, std::tuple{"b.rel", "beta", "alfa"}}) {
        std::string text = slurp(rel(file));
        EXPECT_EQ(text.find(other), std::string::npos) << file;
        int count = 0;
        for (auto& page : pagesOf(rel(file)))
            for (auto& l : page)
                if (l.rfind(std::string(word) + " ", 0) == 0) ++count;
        EXPECT_EQ(count, 100) << file;
    }
    // This thread's globals were never touched.
    EXPECT_EQ(Ppag, 0);
    EXPECT_TRUE(PNome.blank());
}

TEST_F(Printer, PrintsThroughTheSpoolerWithoutAShell) {
    auto printed = root_ / "printed.txt";
    setSpoolerCommands({fakeCommand("lp", printed.string())}, {});
    Pdest = ToPrinter;
    choice().printer = "Sala 2";      // a name a shell would split
    choice().copies = 2;
    // A shell would run "$(touch hacked)" and create that file in the current folder, bin; passed
    // as a plain argument it stays part of the name.
    PNome = "..\\rel\\Relatório $(touch hacked); x.rel";
    STARTREPORT("Título `id` ; rm");
    IMPRIME(1, 1, "Olá");
    ENDREPORT();

    auto args = argsOf("lp");
    auto file = fs::absolute(rel("Relatório $(touch hacked); x.rel")).string();
    // Order and splitting are compared exactly: destination, copies and title as pairs of option
    // and value, then the page options, then the absolute path of the file.
    std::vector<std::string> want{"-d", "Sala 2", "-n", "2", "-t", "Título `id` ; rm",
                                  "-o", "cpi=17", "-o", "lpi=6", "-o", "page-top=18", "-o", "page-bottom=18",
                                  "-o", "page-left=18", "-o", "page-right=18", file};
    EXPECT_EQ(args, want);
    EXPECT_EQ(slurp(printed), "Olá\n");
    EXPECT_FALSE(fs::exists(root_ / "bin" / "hacked"));
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(Printer, RawModelGetsLatin1AndAFinalFeed) {
    auto printed = root_ / "raw.bin";
    setSpoolerCommands({fakeCommand("lp", printed.string())}, {});
    // BRUTO switches to raw output: the text is converted to Latin-1, the control codes go through
    // as they are, and a form feed ends the job.
    MARMOD.BRUTO = 1;
    MARMOD.COMPRIMIDO = "\x1b\x0f";
    Pdest = ToPrinter;
    choice().printer = "epson";
    STARTREPORT("Bruto");
    IMPRIME(1, 1, std::string(MARMOD.COMPRIMIDO.clipped()) + "Ação");
    ENDREPORT();
    // The fixture does not reset MARMOD, so a later test on this thread would otherwise still
    // print raw.
    MARMOD = MarmodRecord{};
    EXPECT_EQ(slurp(printed), "\x1b\x0f" "A\xe7\xe3o\n\f");
    auto args = argsOf("lp");
    EXPECT_NE(std::find(args.begin(), args.end(), "raw"), args.end());
    EXPECT_FALSE(fs::exists(rel("Bruto.rel.lp")));   // the converted copy is removed
}

TEST_F(Printer, SpoolerFailureIsShownAndEmptyReportIsNotPrinted) {
    setSpoolerCommands({fakeCommand("lp", "", 1)}, {});
    Pdest = ToPrinter;
    STARTREPORT("Vazio");
    ENDREPORT();
    // The script writes its argument file whenever it runs, so a missing file proves it was not
    // called.
    EXPECT_FALSE(fs::exists(root_ / "lp.args"));   // nothing was sent
    EXPECT_TRUE(fs::exists(rel("Vazio.rel")));

    Pdest = ToPrinter;
    choice().printer = "nenhuma";
    STARTREPORT("Falha");
    IMPRIME(1, 1, "x");
    ENDREPORT();
    auto msgs = rt::ui::recordedMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].caption, "Erro");
    // No list command is set here, so the printer counts as unknown and the message names it; once
    // the list contains it, as below, the text from the spooler's error output is shown.
    EXPECT_EQ(msgs[0].text, "Não foi possível imprimir o relatório.|Impressora não disponível: nenhuma");

    // A printer the spooler knows keeps the spooler's reason.
    rt::ui::clearRecordedMessages();
    setSpoolerCommands({fakeCommand("lp", "", 1)}, {fakeCommand("lpstat", "", 0, "nenhuma\\n")});
    Pdest = ToPrinter;
    choice().printer = "nenhuma";
    STARTREPORT("Falha");
    IMPRIME(1, 1, "x");
    ENDREPORT();
    msgs = rt::ui::recordedMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].text.find("Não foi possível imprimir o relatório.|lp: The printer"), std::string::npos);
}

TEST_F(Printer, PrinterListDefaultAndSetup) {
    setSpoolerCommands({}, {fakeCommand("lpstat", "", 0, "sala2\\nepson_fx\\n")});
    EXPECT_EQ(printers(), (std::vector<std::string>{"sala2", "epson_fx"}));
    setSpoolerCommands({}, {fakeCommand("lpstat", "", 0, "system default destination: sala2\\n")});
    EXPECT_EQ(defaultPrinter(), "sala2");
    // A printer chosen here wins over the spooler's default, which the script still gives as
    // sala2.
    setDefaultPrinter("epson_fx");
    EXPECT_EQ(defaultPrinter(), "epson_fx");

    PrinterSetup s;
    s.name = "epson_fx";
    s.model.MODELO = "Epson FX";
    s.model.COMPRIMIDO = "\x1b\x0f";
    s.model.NORMAL = "\x12";
    s.model.BRUTO = 1;
    ASSERT_TRUE(saveSetup(s));
    auto back = loadSetup("epson_fx");
    EXPECT_EQ(back.model.MODELO, "Epson FX");
    EXPECT_EQ(std::string(back.model.COMPRIMIDO.clipped()), "\x1b\x0f");
    EXPECT_EQ(std::string(back.model.NORMAL.clipped()), "\x12");
    EXPECT_EQ(back.model.BRUTO, 1);
    // A printer without a saved setup gets the standard model.
    EXPECT_EQ(loadSetup("outra").model.MODELO, "Texto (CUPS)");

    std::string codes;
    EXPECT_TRUE(textToCodes("27, 15", codes));
    EXPECT_EQ(codes, "\x1b\x0f");
    EXPECT_EQ(codesToText(codes), "27,15");
    // Codes are decimal bytes from 1 to 255: 0, 256 and 1234 are out of range and "x" is no
    // number.
    for (auto bad : {"0", "256", "27,x", "1234"}) EXPECT_FALSE(textToCodes(bad, codes)) << bad;
}
