/*
 * Loads the first settings record into the shared tolvamip buffer, reopening the file on each
 * call.
 */
#include "registers/products/settings.h"

#include "data/tables/local.h"

namespace products {

bool readSettings() {
    bool ok = false;
    if (tolvamip.open() == 0) {
        tolvamip.set();
        ok = tolvamip.next() == 0;
        tolvamip.close();
    }
    if (!ok) tolvamip.clear();
    return ok;
}

}  // namespace products
