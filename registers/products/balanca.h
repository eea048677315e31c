#pragma once
// The weighing scale's product file (GER:PASTA_BALANCA\produto.tps) brought
// up to date from the local product file: the active finished products with
// their latest replacement cost and weights; every other record removed.

#include <string>

#include "data/tables/local.h"

namespace products {

// A scale record's fields (all but its id) from a product, its latest tare
// and gross weight and its replacement cost.
void fillScaleRecord(const ProdutoRecord& p, const rt::Decimal& tare, const rt::Decimal& gross,
                     const rt::Decimal& cost, ProprodRecord& s);

// Runs the export (nothing without a scale folder). The file is taken alone
// for the run: another export, here or at another station, waits for it and
// is then refused with a message. A missing file, or one of another layout,
// is refused before anything is written; the file is never created here.
void exportToScale();

// The scale folder of the company settings ("" when none).
std::string scaleFolder();

}  // namespace products
