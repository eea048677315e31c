#pragma once
// The product list's "Atual. SQL": the local product file copied into the
// database (new products only, or all), product codes normalised in both
// stores, and blank item types filled from the old categories.

namespace products {

// Asks which run, then goes through the local file in number order, in
// chunks: the progress window shows the product reached and lets the user
// stop between chunks; a summary counts what was written, left out and
// refused.
void updateDatabase();

}  // namespace products
