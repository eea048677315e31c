#pragma once
// Accounting histories: the standard texts that entries quote, per
// accounting company, with the accounting fact they may belong to.
#include <string>

// The company's histories (`company`: its id as text); in select mode the
// chosen history is left in the ctbhisto buffer.
void BrowseCtbHisto(std::string company);
void UpdateCtbHisto();
