#pragma once
// Copies of a tax rule's data: the whole rule under the next code of its head
// office with its ICMS rows (not its links to operation types), and the
// sharing rates of one ICMS row to the matching rows of other rules.
#include <string>

namespace st_copy {

// Copies the rule in the st buffer in one transaction: on success the buffer
// holds the copy's id and code and true; on any failure nothing of the copy
// stays, the failure has been shown and false.
bool copyRule();

// The rows that take the sharing rates of the row in the sticms buffer (of
// the rule in the st buffer): other rows for non-contributors and people of
// the same state, code and rate, of active rules of the head office and
// issuer state.
std::string sharingCondition();
// The update of those rows with the row's three sharing rates.
std::string sharingUpdate(const std::string& condition);

}  // namespace st_copy
