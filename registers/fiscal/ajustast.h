#pragma once
// The mass update of tax rules: the rule and CEST of the products that match
// a filter, in the database and in the local product file, and the rule of
// the items of open orders and deliveries.
#include <cstddef>
#include <functional>
#include <string>

#include "runtime/core/numbers.h"

void AjustaST();

namespace ajustast {

// Products written per statement; a batch the database refuses is written
// again product by product, so that each refusal names its product.
inline constexpr std::size_t Batch = 500;

// 0 means "not given" everywhere.
struct Filter {
    rt::Long rule = 0, ncm = 0, cest = 0;
};
struct NewValues {
    rt::Long rule = 0, cest = 0;
};

// The products of `company` the filter selects (a WHERE condition).
std::string productCondition(rt::Long company, const Filter& f);
// What a batch writes: the new values of the products whose ids are listed
// ("10,11,12"), answering the local number of each product written.
std::string productUpdate(const NewValues& v, const std::string& ids);

struct Outcome {
    int written = 0;        // local records written
    bool finished = false;  // every product was tried and the local file committed
};
// Rewrites the products of `company` that `f` selects, in the database and in
// the local file (one local transaction). A refused product is told and
// skipped; a lost connection, a failed read or a failed commit is told once
// and ends the run. `progress` gets the local number of each product as it
// is reached.
Outcome updateProducts(rt::Long company, const Filter& f, const NewValues& v,
                       const std::function<void(rt::Long)>& progress = {});

// The open order and delivery items that carry rule id `ruleId` in `company`.
std::string orderCondition(rt::Long ruleId, rt::Long company);
std::string orderCount(const std::string& condition);
std::string orderUpdate(rt::Long newRuleId, const std::string& condition);

}  // namespace ajustast
