#pragma once
// A product's packaging measures and weights on a date (tov.pesomed). The
// latest entry by date gives the product its freight volume, tare, mean
// weight and weight limits.
#include "data/tables/local.h"
#include "data/tables/tov.h"

namespace products {

// Volume from the three dimensions and gross weight from net and packaging,
// each only when its inputs are all set: true for each value computed (its
// field then locked).
struct Computed {
    bool volume = false, gross = false;
};
Computed measure(PesomedRecord& r);

// The limits of a mean weight by the percentages of the product (a zero
// mean weight or percentage leaves its limit alone).
void weightLimits(ProdutoFields& p);

}  // namespace products

// The form of one entry (request in GlobalRequest, entry in pesomed). With
// glo::escolha 1001 it works for the product in produto (the product form's).
void UpdPesoMed();
