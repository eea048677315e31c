#pragma once
// Files replaced whole: the writer writes the temporary file beside the
// target and renames it over the target only once everything reached the
// disk, so a write that fails part-way (disk full, file too large) leaves the
// previous target as it was and no partial file under the target's name.
#include <string>

namespace rt::file {

// The temporary name of a target: in the same folder, so the rename is atomic.
std::string temporaryFor(const std::string& target);

// Renames the finished temporary over the target. 0, or the errno of the
// failure (the temporary is then removed).
int replace(const std::string& temporary, const std::string& target);

// Removes the temporary of a write that failed.
void discard(const std::string& temporary);

}  // namespace rt::file
