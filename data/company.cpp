/*
 * Reads the name from the settings table's first record, closing the table afterwards.
 */
#include "data/company.h"

#include "data/tables/local.h"

std::string companyName() {
    std::string name;
    if (tolvamip.open() != 0) return name;
    tolvamip.set();
    if (tolvamip.next() == 0) name = std::string(tolvamip.rec.usuario.clipped());
    tolvamip.close();
    return name;
}
