/*
 * Turns a warning number, two texts and the current error into a message box and shows it.
 * standardWarning() takes the error from an installed source, lets standardWarningBox() choose the
 * wording, buttons and default, and passes the result to message(). The source is shared by all
 * threads and guarded by a mutex; until one is installed, warnings start from an empty error and
 * fall back on their second text.
 */
#include "runtime/ui/warning.h"

#include <mutex>

#include "runtime/core/text.h"

namespace rt::ui {
namespace {

std::mutex sourceLock;
// A function-local static is built on first use, so a source installed during static
// initialization finds it ready. It is read and replaced under sourceLock.
std::function<WarningError()>& source() {
    static std::function<WarningError()> s;
    return s;
}

MessageBox box(std::string caption, std::string text, int buttons = Ok, int def = 0, Icon icon = Icon::Exclamation) {
    return MessageBox{std::move(text), std::move(caption), icon, buttons, def};
}

}  // namespace

MessageBox standardWarningBox(int number, std::string_view text1, std::string_view text2, const WarningError& error) {
    // Copies, because the joins with + below need std::string.
    std::string t1(text1), t2(text2);
    std::string err = error.text.empty() ? t2 : error.text;
    const std::string end = ".  Press OK to end this application.";
    switch (number) {
    case 1: return box("Invalid File", "Error: (" + err + ") accessing " + t1 + end);
    case 2: return box("Invalid Key", t1 + " key file is invalid.  Do you want to rebuild the key?", Yes | No);
    case 3: return box("Key Rebuild Error", "Error: (" + err + ") repairing key for " + t1 + end);
    case 4: return box("File Creation Error", "Error: (" + err + ") creating " + t1 + end);
    case 5: return box("File Creation Error", "Error: (" + err + ") opening created file:" + t1 + end);
    case 10: return box("Range Error", "The value of " + t1 + " must be between " + t2 + ".");
    case 14: return box("Erro ao Incluir", "Ocorreu um erro ao gravar o registro.|" + err + ".");
    case 15:
        // Code 89, or no error at all (code 0 and empty text), is told as a record changed by
        // another station, without the error text. Code 0 with a text still takes the general
        // wording.
        if (error.code == 89 || (error.code == 0 && error.text.empty()))
            return box("Erro ao gravar alteração", "Este registro foi alterado por outra estação.");
        return box("Erro ao Gravar Registro", "Ocorreu um erro durante a operação!|" + err + "|Tabela: " + t1 + ".");
    case 16:
        // Cancel is the default button, so Enter alone does not repeat the write.
        return box("Erro ao gravar", "Um erro ocorreu ao tentar gravar este registro.  Quer tentar gravar outra vez?",
                   Yes | No | Cancel, Cancel);
    case 17:
        return box("Erro ao Excluir Registro", "Ocorreu um erro durante a operação!|" + err + "|Tabela: " + t1 + ".");
    case 18:
        return box("Erro ao excluir", "Ocorreu um erro ao tentar excluir este registro.  Deseja tentar excluir novamente?",
                   Yes | No | Cancel, Cancel);
    case 19: return box("Invalid Request", "Inserts are not allowed for this procedure.");
    case 21: return box("Invalid Request", "Deletes are not allowed for this procedure.");
    case 23: return box("Cancelar Alteração", "Tem certeza que deseja cancelar?", Yes | No, No, Icon::Question);
    case 24: return box("AVISO! - Chave duplicada", "Impossivel gravar registro, chave duplicada ao gravar: " + t1);
    case 25:
        return box("Auto Increment Error",
                   "Attempts to automatically number this record have failed.  Error: " + err + ".", Retry | Cancel,
                   Cancel);
    case 30: return box("File Access Error", "File (" + t1 + ") could not be opened.  Error: " + err + ".");
    case 32:
        return box("Confirma Excluir", "Você deseja excluir o registro marcado.  Pressione Ok para confirmar.",
                   Ok | Cancel, Cancel, Icon::Question);
    case 34:
        return box("Transaction Framing Error", "Error: (" + err + ") attempting to frame the " + rt::lower(t1) +
                                                    " transaction on " + t2 + ".  " + t1 + " transaction cancelled.");
    case 35:
        return box("Record Retrieval Error", "Error: (" + err + ") attempting to access a record from the " + t1 +
                                                 " file.  Returning to previous window.");
    case 36:
        return box("View Open Error",
                   "Error: (" + err + ") attempting to open the current VIEW. Filter and Range Limits ignored.");
    case 38:
        return box("Registro não pode ser gravado",
                   "Este registro foi alterado por outra estação. As alterações seram visualizadas neste momento. "
                   "Favor refazer as alterações.");
    // The empty caption is the sign standardWarning() tests to show nothing.
    default: return MessageBox{};
    }
}

int standardWarning(int number, std::string_view text1, std::string_view text2) {
    std::function<WarningError()> take;
    {
        std::lock_guard g(sourceLock);
        // The source is copied under the lock and called after it is released, so a slow source
        // holds up no other thread, and replacing it meanwhile does not disturb the call.
        take = source();
    }
    WarningError error = take ? take() : WarningError{};
    MessageBox b = standardWarningBox(number, text1, text2, error);
    if (b.caption.empty()) return Ok;
    return message(b.text, b.caption, b.icon, b.buttons, b.defaultButton);
}

// An empty function removes the source; later warnings then have their own texts alone.
void setWarningErrorSource(std::function<WarningError()> takeError) {
    std::lock_guard g(sourceLock);
    source() = std::move(takeError);
}

}  // namespace rt::ui
