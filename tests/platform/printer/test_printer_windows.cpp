// The text-report library's windows through the headless driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/printer/printer.h"
#include "runtime/ui/headless/driver.h"

namespace fs = std::filesystem;
using namespace printer;
using rt::ui::headless::Driver;

namespace {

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
        s.close();
        fs::permissions(script, fs::perms::owner_all);
        setSpoolerCommands({}, {script.string()});
    }
    void TearDown() override {
        setSpoolerCommands({}, {});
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
    ASSERT_TRUE(saveSetup(epson));

    Driver d;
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
    EXPECT_EQ(w.shows("Impressora:"), "sala2");
    EXPECT_EQ(w.items("Impressora:"), (std::vector<std::string>{"sala2", "epson_fx"}));
    w.choose("Impressora:", "epson_fx");
    w.type("Cópias:", "3");
    w.press("&Ok");
    EXPECT_FALSE(w.open());
    EXPECT_EQ(answer, 1);

    d.start([&] {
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
    t.choose("Destino:", " Tela");
    EXPECT_FALSE(t.enabled("Impressora:"));
    t.press("&Ok");
    EXPECT_EQ(answer, 1);
}

TEST_F(PrinterWindows, ScreenDestinationShowsTheReportPageByPage) {
    Driver d;
    d.start([&] {
        Pdest = ToScreen;
        STARTREPORT("Conferência");
        for (int i = 1; i <= 120; ++i) {
            if (CABECREPORT("Conferência (Sistema Antigo)", "Municipio: Curitiba", "Empresa", "lumo3022"))
                IMPRIME(1, Plin + 1, "NOME");
            IMPRIME(1, Plin + 1, "Assinante " + std::to_string(i));
        }
        ENDREPORT();   // blocks while the report is on screen
    });
    auto w = d.window("Conferência");
    EXPECT_EQ(w.status(1), "Página 1 de 3");
    EXPECT_NE(w.shows("Relatório:").find("Assinante 1\n"), std::string::npos);
    EXPECT_EQ(w.shows("Relatório:").find("Assinante 60"), std::string::npos);
    EXPECT_FALSE(w.enabled("&Anterior"));
    w.press("&Próxima");
    EXPECT_EQ(w.status(1), "Página 2 de 3");
    EXPECT_NE(w.shows("Relatório:").find("Folha: 0002"), std::string::npos);
    w.press("Ú&ltima");
    EXPECT_FALSE(w.enabled("&Próxima"));
    EXPECT_NE(w.shows("Relatório:").find("Assinante 120"), std::string::npos);
    w.press("&Fechar");
    EXPECT_FALSE(w.open());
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
    EXPECT_EQ(std::string(s.model.COMPRIMIDO.clipped()), "\x1b\x0f");

    w.press("&Padrão");
    EXPECT_EQ(w.rows("Impressora")[1], (std::vector<std::string>{"epson_fx", "Epson FX", "Sim"}));
    EXPECT_EQ(defaultPrinter(), "epson_fx");
    w.press("&Fechar");
}
