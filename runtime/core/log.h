#pragma once
// The program's log: one line per call, stamped with the local date and time,
// appended to the file named by $LUMO_LOG (default "lumo.log" in the working
// folder). Any layer, any thread; logging never throws and never stops the
// caller (a file that cannot be written loses the line). Never give it a
// password.
#include <string>
#include <string_view>
#include <vector>

namespace rt {

void log(std::string_view line);
// The most recent lines logged by this process (oldest first, at most a
// thousand), as written: for tests and the maintenance program's output.
std::vector<std::string> loggedLines();

}  // namespace rt
