#pragma once
// The database copies of the financial chart that other software reads:
// dulvan.natureza (reduced code and description) and, where the database has
// it, public.natureza (also the number). Each copy is rewritten whole in one
// transaction under a lock of its own, so a reader never sees it empty or
// half written and two stations copy in turn; rows the copy's unique key
// refuses (several synthetic accounts under code 0) keep the first.

namespace chart {
// false when the copy was refused (reported; the previous copy stays whole).
bool copyToDatabase();
// Nothing but the check when the database has no public.natureza.
bool copyToOtherSoftware();
}  // namespace chart
