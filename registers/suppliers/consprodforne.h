#pragma once
#include "runtime/core/numbers.h"

// The product links of one supplier (the supplier list's "&Produtos"):
// completed from their products on opening, then listed for the link form.
void ConsProdutosFornecedor(rt::Long supplier);
