/*
 * Moves a written temporary file over its target by renaming, deleting it on failure.
 */
#include "runtime/core/replace.h"

#include <cerrno>
#include <cstdio>

namespace rt::file {

std::string temporaryFor(const std::string& target) { return target + ".tmp"; }

int replace(const std::string& temporary, const std::string& target) {
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return 0;
    // Read before discard, whose remove can change errno; EIO keeps a failure nonzero.
    int err = errno ? errno : EIO;
    discard(temporary);
    return err;
}

void discard(const std::string& temporary) { std::remove(temporary.c_str()); }

}  // namespace rt::file
