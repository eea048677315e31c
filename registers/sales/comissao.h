#pragma once
// One entry of a representative's commission ledger.
void UpdComissao();
