#pragma once
// The saved error of the registers and the numbered warnings that report it.
//
// A guarded routine that fails keeps the error of the failed operation (the
// saved-error step, which also rolls back what the thread has open); the next
// standard warning shown through registers::warning() reports that error, else
// the thread's last error, and clears it. One saved error per thread.
#include <string>
#include <string_view>

namespace registers {

struct SavedError {
    int code = 0;              // runtime error number (90: driver error)
    std::string text;          // the runtime's text of the code
    std::string fileCode;      // the database's error code (SQLSTATE)
    std::string fileText;      // the database's message
};

// The saved-error step: keeps the thread's current error and rolls back the
// transaction open on the thread, if any.
void saveError();
// Keeps `e` as the saved error (no rollback): a list's failed read.
void keepError(const SavedError& e);
bool hasSavedError();
const SavedError& savedError();
void clearSavedError();

// "message (code)": the database's words for a driver error, else the
// runtime's text and number; "" when there is no error.
std::string errorText(const SavedError& e);
// The thread's last error in the same form.
SavedError lastError();

// Shows standard warning `number` (texts of the template layer) with the saved
// error, else the last error, and clears the saved error. Returns the button.
int warning(int number, std::string_view text1 = {}, std::string_view text2 = {});

// A line for the program's log (statements that failed, never passwords).
void logLine(std::string_view line);

}  // namespace registers
