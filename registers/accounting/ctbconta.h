#pragma once
// The chart of accounts of the accounting company: the account form with its
// links to the official referential chart.

// Called by the chart's list with the request protocol; the account is in
// the ctbconta buffer.
void UpdateCtbConta();
