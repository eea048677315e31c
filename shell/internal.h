#pragma once
// Shared by the parts of the main program.
#include <string>
#include <string_view>

namespace shell {

// Tells the start-up hook that a step ended.
void startStep(std::string_view name);
// The runtime's Portuguese texts (button captions).
void runtimeTexts();
// "--tempos": prints each start step as it ends.
void installStartupTiming();

}  // namespace shell
