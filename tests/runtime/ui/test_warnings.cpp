// The numbered standard warnings: texts, captions, icons and buttons.
#include <gtest/gtest.h>

#include "runtime/ui/headless/driver.h"
#include "runtime/ui/warning.h"

using namespace rt::ui;

// Checks the standard warnings at two levels. standardWarningBox is called directly with a number,
// two texts and an error, and the box it returns is compared part by part. standardWarning is then
// run through the headless driver, where the error comes from the function given to
// setWarningErrorSource and the user's answer becomes the return value. The error source and the
// button captions are set through free functions and outlast a single call, so a test that changes
// them affects what runs later in the same program.
TEST(Warnings, TextsCaptionsAndButtons) {
    const WarningError none{};
    // The cases expect the error's text as it stands, with its own code in brackets; the number 90
    // is not shown in a box. The number still matters, because warning 15 chooses its wording by
    // it.
    const WarningError driver{90, "relation \"x\" does not exist (42P01)"};
    struct Case {
        int number;
        const char* t1;
        const char* t2;
        WarningError error;
        const char* caption;
        const char* text;
        int buttons;
        int def;
        Icon icon;
    };
    // Warning 15 has three rows: with error 89 or with no error it says another station changed
    // the record, and with a different error it shows the error text and the table. In warning 34
    // the first text, "Update", is expected as "update" inside the sentence and as "Update" at the
    // start of the next. The bars are part of the expected text.
    const Case cases[] = {
        {1, "cfgsis", "", driver, "Invalid File",
         "Error: (relation \"x\" does not exist (42P01)) accessing cfgsis.  Press OK to end this application.", Ok, 0,
         Icon::Exclamation},
        {2, "cfgsis", "", none, "Invalid Key", "cfgsis key file is invalid.  Do you want to rebuild the key?", Yes | No,
         0, Icon::Exclamation},
        {3, "f", "", WarningError{5, "Acesso negado (5)"}, "Key Rebuild Error",
         "Error: (Acesso negado (5)) repairing key for f.  Press OK to end this application.", Ok, 0, Icon::Exclamation},
        {4, "f", "", WarningError{5, "E (5)"}, "File Creation Error",
         "Error: (E (5)) creating f.  Press OK to end this application.", Ok, 0, Icon::Exclamation},
        {5, "f", "", WarningError{5, "E (5)"}, "File Creation Error",
         "Error: (E (5)) opening created file:f.  Press OK to end this application.", Ok, 0, Icon::Exclamation},
        {10, "Arredondamento", "0.01 and 1", none, "Range Error",
         "The value of Arredondamento must be between 0.01 and 1.", Ok, 0, Icon::Exclamation},
        {14, "", "", driver, "Erro ao Incluir",
         "Ocorreu um erro ao gravar o registro.|relation \"x\" does not exist (42P01).", Ok, 0, Icon::Exclamation},
        {15, "regiao", "", WarningError{89, "Registro alterado (89)"}, "Erro ao gravar alteração",
         "Este registro foi alterado por outra estação.", Ok, 0, Icon::Exclamation},
        {15, "regiao", "", none, "Erro ao gravar alteração", "Este registro foi alterado por outra estação.", Ok, 0,
         Icon::Exclamation},
        {15, "regiao", "", driver, "Erro ao Gravar Registro",
         "Ocorreu um erro durante a operação!|relation \"x\" does not exist (42P01)|Tabela: regiao.", Ok, 0,
         Icon::Exclamation},
        {16, "", "", none, "Erro ao gravar",
         "Um erro ocorreu ao tentar gravar este registro.  Quer tentar gravar outra vez?", Yes | No | Cancel, Cancel,
         Icon::Exclamation},
        {17, "regiao", "", driver, "Erro ao Excluir Registro",
         "Ocorreu um erro durante a operação!|relation \"x\" does not exist (42P01)|Tabela: regiao.", Ok, 0,
         Icon::Exclamation},
        {18, "", "", none, "Erro ao excluir",
         "Ocorreu um erro ao tentar excluir este registro.  Deseja tentar excluir novamente?", Yes | No | Cancel,
         Cancel, Icon::Exclamation},
        {19, "", "", none, "Invalid Request", "Inserts are not allowed for this procedure.", Ok, 0, Icon::Exclamation},
        {21, "", "", none, "Invalid Request", "Deletes are not allowed for this procedure.", Ok, 0, Icon::Exclamation},
        {23, "", "", none, "Cancelar Alteração", "Tem certeza que deseja cancelar?", Yes | No, No, Icon::Question},
        {24, "Id Região (PK)", "", none, "AVISO! - Chave duplicada",
         "Impossivel gravar registro, chave duplicada ao gravar: Id Região (PK)", Ok, 0, Icon::Exclamation},
        {25, "", "", WarningError{43, "Registro em uso (43)"}, "Auto Increment Error",
         "Attempts to automatically number this record have failed.  Error: Registro em uso (43).", Retry | Cancel,
         Cancel, Icon::Exclamation},
        {30, "..\\dados\\cfgsis.tps", "", WarningError{2, "Arquivo não encontrado (2)"}, "File Access Error",
         "File (..\\dados\\cfgsis.tps) could not be opened.  Error: Arquivo não encontrado (2).", Ok, 0,
         Icon::Exclamation},
        {32, "", "", none, "Confirma Excluir", "Você deseja excluir o registro marcado.  Pressione Ok para confirmar.",
         Ok | Cancel, Cancel, Icon::Question},
        {34, "Update", "produto", WarningError{43, "Em uso (43)"}, "Transaction Framing Error",
         "Error: (Em uso (43)) attempting to frame the update transaction on produto.  Update transaction cancelled.",
         Ok, 0, Icon::Exclamation},
        {35, "regiao", "", driver, "Record Retrieval Error",
         "Error: (relation \"x\" does not exist (42P01)) attempting to access a record from the regiao file.  "
         "Returning to previous window.",
         Ok, 0, Icon::Exclamation},
        {36, "", "", driver, "View Open Error",
         "Error: (relation \"x\" does not exist (42P01)) attempting to open the current VIEW. Filter and Range Limits "
         "ignored.",
         Ok, 0, Icon::Exclamation},
        {38, "", "", none, "Registro não pode ser gravado",
         "Este registro foi alterado por outra estação. As alterações seram visualizadas neste momento. Favor refazer "
         "as alterações.",
         Ok, 0, Icon::Exclamation},
        // With no error text, text 2 stands in its place.
        {35, "regiao", "sem erro", none, "Record Retrieval Error",
         "Error: (sem erro) attempting to access a record from the regiao file.  Returning to previous window.", Ok, 0,
         Icon::Exclamation},
    };
    for (const auto& c : cases) {
        auto b = standardWarningBox(c.number, c.t1, c.t2, c.error);
        EXPECT_EQ(b.caption, c.caption) << c.number;
        EXPECT_EQ(b.text, c.text) << c.number;
        // The buttons are a mask such as Yes | No | Cancel. The default is one button out of that
        // mask, or 0 where the warning names none.
        EXPECT_EQ(b.buttons, c.buttons) << c.number;
        EXPECT_EQ(b.defaultButton, c.def) << c.number;
        EXPECT_EQ(b.icon, c.icon) << c.number;
    }
    // An unknown number gives a box with an empty caption; it does not throw.
    EXPECT_TRUE(standardWarningBox(99, "", "", none).caption.empty());
}

TEST(Warnings, ShownThroughTheDriverAndTheErrorIsTakenOncePerWarning) {
    int taken = 0;
    setWarningErrorSource([&] {
        // Counted before the comparison, so the first call sees 1 and returns the error, and later
        // calls return an empty one.
        ++taken;
        return taken == 1 ? WarningError{90, "falha (XX000)"} : WarningError{};
    });
    rt::ui::headless::Driver d;
    int first = 0, second = 0;
    // The second warning is not reached until the first box is answered, so the driver holds one
    // box at a time.
    d.start([&] {
        // The text of warning 16 has no place for an error, yet it must take the pending one. Left
        // pending, "falha (XX000)" would appear in warning 17 instead of "sem erro".
        first = standardWarning(16);
        second = standardWarning(17, "regiao", "sem erro");
    });
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().caption, "Erro ao gravar");
    d.answer(Yes);
    // Read between the two answers: Yes closes the first box and lets the procedure go on to the
    // second.
    EXPECT_EQ(d.message().text, "Ocorreu um erro durante a operação!|sem erro|Tabela: regiao.");
    d.answer(Ok);
    EXPECT_EQ(first, Yes);
    EXPECT_EQ(second, Ok);
    EXPECT_EQ(taken, 2);
    EXPECT_THROW(d.answer(Ok), std::runtime_error);   // no box left
    // The source holds a reference to the local `taken`, so it must be removed before the test
    // returns; a later warning would otherwise call it with that variable gone.
    setWarningErrorSource(nullptr);
}

TEST(Warnings, ButtonCaptionsSetAtStartUp) {
    // The default caption has to be read before setButtonCaptions replaces it, and the new
    // captions stay in force afterwards.
    EXPECT_EQ(buttonCaption(Yes), "&Yes");
    // A caption belongs to a button by its place in the list: the first is Ok, the third No and
    // the eighth Help, as the checks below show.
    setButtonCaptions("&Ok,&Sim,&Não,&Abortar,&Repetir,&Ignorar,&Cancelar,&Ajuda");
    EXPECT_EQ(buttonCaption(Ok), "&Ok");
    EXPECT_EQ(buttonCaption(No), "&Não");
    EXPECT_EQ(buttonCaption(Help), "&Ajuda");
    // A mask does not keep the order in which it was written, so buttonsOf decides it: Cancel |
    // Yes | No comes back as Yes, No, Cancel.
    EXPECT_EQ(buttonsOf(Cancel | Yes | No), (std::vector<int>{Yes, No, Cancel}));
}
