// The text-report library's windows through the headless driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/printer/printer.h"
#include "runtime/report/report.h"
#include "runtime/ui/headless/driver.h"

namespace fs = std::filesystem;
using namespace printer;
using rt::ui::headless::Driver;

namespace {

// Gives each test its own directory tree, named after the process id so that parallel runs don't
// meet. Setups and the chosen default are kept away from the real user's, and the shell script
// written below answers the printer queries.
class PrinterWindows : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        root_ = fs::temp_directory_path() / ("printer_windows_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::current_path(root_ / "bin");
        ::setenv("LUMO_USER_DIR", (root_ / "user").c_str(), 1);
        // A spooler that knows two printers, "sala2" being the system's default.
        auto script = root_ / "lpstat";
        std::ofstream s(script);
        s << "#!/bin/sh\ncase \"$1\" in\n"
          << "  -e) printf 'sala2\\nepson_fx\\n' ;;\n"
          << "  -d) printf 'system default destination: sala2\\n' ;;\nesac\n";
        // Flushes the script to disk before it can be run. Linux also refuses to execute a file
        // that is still open for writing.
        s.close();
        // A file made through ofstream has no execute bit, so the script could not be started
        // without this.
        fs::permissions(script, fs::perms::owner_all);
        setSpoolerCommands({}, {script.string()});
    }
    void TearDown() override {
        setSpoolerCommands({}, {});
        // The current directory must leave the tree before it is removed. Otherwise the process
        // stays in a deleted directory and current_path() in the next SetUp throws.
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    fs::path old_, root_;
};

}  // namespace

TEST_F(PrinterWindows, PrinterChoiceSetsDestinationPrinterCopiesAndModel) {
    PrinterSetup epson;
    epson.name = "epson_fx";
    epson.model.MODELO = "Epson FX";
    epson.model.COMPRIMIDO = "\x1b\x0f";
    epson.model.BRUTO = 1;
    // Stored before the window opens, so that choosing "epson_fx" there has a model to bring into
    // MARMOD.
    ASSERT_TRUE(saveSetup(epson));

    Driver d;
    // Neither of the two results, 1 for Ok and 0 for Cancelar, so a call that never returned can't
    // pass for one.
    int answer = -1;
    d.start([&] {
        answer = CONFIGIMPRESSORA();
        // What the report that follows on this thread will use.
        EXPECT_EQ(Pdest, ToPrinter);
        EXPECT_EQ(choice().printer, "epson_fx");
        EXPECT_EQ(choice().copies, 3);
        EXPECT_EQ(MARMOD.BRUTO, 1);
        EXPECT_EQ(std::string(MARMOD.COMPRIMIDO.clipped()), "\x1b\x0f");
    });
    auto w = d.window("Impressão");
    // Nothing has been chosen yet, so the window starts on the system default; the list keeps the
    // order in which the script prints the names.
    EXPECT_EQ(w.shows("Impressora:"), "sala2");
    EXPECT_EQ(w.items("Impressora:"), (std::vector<std::string>{"sala2", "epson_fx"}));
    w.choose("Impressora:", "epson_fx");
    w.type("Cópias:", "3");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(answer, 1);

    d.start([&] {
        // A value the earlier Ok did not leave behind, so the check after the cancel shows that
        // the destination was left as it was.
        Pdest = ToFile;
        answer = CONFIGIMPRESSORA("Relatório de Contratos");
        EXPECT_EQ(Pdest, ToFile);   // cancelled: nothing chosen
    });
    d.window("Relatório de Contratos").press("&Cancelar");
    EXPECT_EQ(answer, 0);

    d.start([&] {
        answer = CONFIGIMPRESSORA();
        EXPECT_EQ(Pdest, ToScreen);
        EXPECT_EQ(MARMOD.BRUTO, 0);
    });
    auto t = d.window("Impressão");
    // The leading blank belongs to the item's text. With the screen as destination the printer
    // field is disabled, and BRUTO comes back as 0 although the printer chosen first had 1.
    t.choose("Destino:", " Tela");
    EXPECT_FALSE(t.enabled("Impressora:"));
    t.press("&Ok");
    EXPECT_EQ(answer, 1);
}

TEST_F(PrinterWindows, ScreenDestinationOpensThePreviewOfEveryReport) {
    // 96 and 132 columns: every line whole on its page, in a fixed-pitch font
    // small enough for the widest line.
    for (int width : {96, 132}) {
        // Each width must find exactly one recorded report, so the one from the previous width is
        // dropped first.
        rt::report::clearRecorded();
        Pdest = ToScreen;
        STARTREPORT("Conferência");
        for (int i = 1; i <= 120; ++i) {
            bool heading = width == 96 ? CABECREPORT96("Conferência (Sistema Antigo)", "Municipio: Curitiba", "Empresa", "lumo3022")
                                       : CABECREPORT("Conferência (Sistema Antigo)", "Municipio: Curitiba", "Empresa", "lumo3022");
            // The heading call returns true when it has put a heading on a page, and the column
            // title then goes under it. Plin moves with the printing, so Plin + 1 is the next free
            // line in both calls.
            if (heading) IMPRIME(1, Plin + 1, "NOME");
            IMPRIME(1, Plin + 1, "Assinante " + std::to_string(i));
        }
        ENDREPORT();
        auto rec = rt::report::recorded();
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0].kind, rt::report::Recorded::Preview);
        EXPECT_EQ(rec[0].title, "Conferência");
        ASSERT_EQ(rec[0].pages.size(), 3u);
        const auto& first = rec[0].pages[0];
        EXPECT_TRUE(first.contains("Assinante 1"));
        EXPECT_FALSE(first.contains("Assinante 60"));
        EXPECT_TRUE(rec[0].pages[1].contains("Folha: 0002"));
        EXPECT_TRUE(rec[0].pages[2].contains("Assinante 120"));
        // The rule under the heading is the report's width.
        auto rule = first.find(std::string(static_cast<std::size_t>(width), '-'));
        ASSERT_EQ(rule.size(), 1u);
        for (const auto& page : rec[0].pages)
            for (const auto& item : page.items) {
                EXPECT_EQ(item.font.family, "Courier New");
                // Positions are in thousandths of an inch, so 400 keeps every item 0.4 inch away
                // from the top and bottom edges.
                EXPECT_GE(item.y, 400);
                EXPECT_LE(item.y + item.height, page.size.height - 400);
            }
        // A fixed-pitch character is 0.6 of the font size wide.
        double across = static_cast<double>(width) * 0.6 * rule[0]->font.size / 72.0 * 1000.0;
        // Points divided by 72 are inches, times 1000 page units: at size 10, 96 columns take 96 *
        // 0.6 * 10 / 72 * 1000 = 8000. The rule must end before the right margin.
        EXPECT_LE(rule[0]->x + across, first.size.width - 400) << width;
        // The lower bound catches a font shrunk more than the width calls for: the rule has to
        // reach past three quarters of the page.
        EXPECT_GT(rule[0]->x + across, first.size.width * 0.75) << width;
    }
}

TEST_F(PrinterWindows, PrinterListSetsUpModelsAndTheDefault) {
    Driver d;
    d.start([] { BROWSEIMPRESS(); });
    auto w = d.window("Impressoras");
    EXPECT_EQ(w.rows("Impressora"), (std::vector<std::vector<std::string>>{{"sala2", "Texto (CUPS)", "Sim"},
                                                                           {"epson_fx", "Texto (CUPS)", ""}}));
    w.highlight("Impressora", 1);
    w.press("&Configurar");
    auto f = d.window("Configurar Impressora");
    EXPECT_EQ(f.shows("Impressora:"), "epson_fx");
    f.type("Modelo:", "Epson FX");
    f.press("Enviar direto à impressora (matricial)");
    f.type("Comprimido:", "27,x");
    // "x" is not a number, so Ok is refused: the form stays open, and once the message is answered
    // the focus is back on the field at fault.
    f.press("&Ok");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_NE(d.message().text.find("Códigos inválidos em \"Comprimido:\""), std::string::npos);
    d.answer(rt::ui::Ok);
    EXPECT_EQ(f.focused(), "Comprimido:");
    f.type("Comprimido:", "27, 15");
    f.press("&Ok");
    EXPECT_FALSE(f.open());

    auto s = loadSetup("epson_fx");
    EXPECT_EQ(s.model.MODELO, "Epson FX");
    EXPECT_EQ(s.model.BRUTO, 1);
    // The typed decimal codes are stored as the bytes themselves: 27 becomes 0x1b and 15 becomes
    // 0x0f, the blank after the comma being ignored.
    EXPECT_EQ(std::string(s.model.COMPRIMIDO.clipped()), "\x1b\x0f");

    w.press("&Padrão");
    EXPECT_EQ(w.rows("Impressora")[1], (std::vector<std::string>{"epson_fx", "Epson FX", "Sim"}));
    EXPECT_EQ(defaultPrinter(), "epson_fx");
    w.press("&Fechar");
}
