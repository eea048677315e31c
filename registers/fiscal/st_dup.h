#pragma once
// A copy of a tax rule under the next code of its head office, with its ICMS
// rows (not its links to operation types).
namespace st_dup {

// Copies the rule in the st buffer in one transaction: on success the buffer
// holds the copy's code and true; on any failure nothing of the copy stays,
// the failure has been shown and false.
bool copyRule();

}  // namespace st_dup
