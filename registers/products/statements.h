#pragma once
// Statements of the product stores' database steps, sent on the thread's
// connection without a message box: a step that fails keeps the database's
// words in the thread's error (rt::db::fileerror()) for the one message that
// reports the whole step.
#include <optional>
#include <string>
#include <string_view>

namespace products::detail {

// Sends a statement: 0 or the error code.
int send(std::string_view statement);
// The first column of the first row of a query ("" for none or NULL);
// nothing when the query failed. A query of one row ends with "LIMIT 1":
// without it the runtime reads it through a cursor (more round trips).
std::optional<std::string> first(std::string_view query);
// The rows a statement returns (e.g. "UPDATE ... RETURNING 1"): -1 when it
// failed.
long rowsOf(std::string_view statement);
// The database's words for the thread's last error ("message (code)").
std::string words();

}  // namespace products::detail
