#include "data/options.h"

#include "data/tables/local.h"

rt::Byte CFGSISTEMA(rt::Long codigo) {
    // A caller that has the table open keeps it open: the use counter says so.
    if (cfgsis.open() != 0) return 0;
    cfgsis.clear();
    cfgsis.rec.codigo = codigo;
    if (cfgsis.get("KEYCODIGO") != 0) {
        cfgsis.clear();
    }
    const rt::Byte value = cfgsis.rec.opcao;
    cfgsis.close();
    return value;
}
