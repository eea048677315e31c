#pragma once
// The numbered standard warnings of the template layer: file and record
// errors, delete confirmations and duplicate keys, in one place for every
// list, form and guarded routine. Each returns the button pressed (Ok 1,
// Yes 2, No 4, Retry 16, Cancel 64).
//
// Warnings that report an error start from the error text: the table layer
// installs the source of that text (the error saved by the guarded routine
// that failed, else the last error; taking it clears the saved error). When
// the error text comes out empty, text 2 takes its place.
#include <functional>
#include <string>
#include <string_view>

#include "runtime/ui/message.h"

namespace rt::ui {

// The error a warning reports: the runtime error number (90 for a driver
// error) and its text, already in the form "message (code)".
struct WarningError {
    int code = 0;
    std::string text;
};

// Shows warning `number` with its caption, text, icon and buttons. A number
// the runtime does not hold shows nothing and returns Ok.
int standardWarning(int number, std::string_view text1 = {}, std::string_view text2 = {});
// The box warning `number` shows for this error, without showing it (an
// empty caption for a number the runtime does not hold).
MessageBox standardWarningBox(int number, std::string_view text1, std::string_view text2,
                              const WarningError& error);

// Installed by the table layer: returns the thread's error (the one saved by
// the guarded routine that failed, else the last error) and clears the saved
// error. Called once per warning, on the warning's thread.
void setWarningErrorSource(std::function<WarningError()> takeError);

}  // namespace rt::ui
