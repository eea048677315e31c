#pragma once
// The accounting account of each cost centre for one origin (a product
// sub-group "subgr#id", a product "prod#id", a financial account "nat#id" or
// its interest account "jurpas#id"), in the accounting company.
#include <string>

void BROWSECCUSTOXCTB(std::string origin);
void UPDATECCUSTOXCTB();
