#pragma once
// The check against the old system: the old program's subscribers of one
// municipality none of whose numbers is in the directory, as a text report
// ("..\rel\conferencia.rel"), with the totals and the share not found.
#include <string>

#include "runtime/core/datetime.h"
#include "runtime/core/numbers.h"
#include "runtime/core/text.h"
#include "runtime/db/decl.h"

void CONFEREASSINANTES();

namespace lumo3 {

// The old program's files, local tables of its layout, opened for reading
// only. Their folder is the setting "Pasta" of section "ConfereAssinantes"
// in "lumo3.INI" (no default: the old program's drive is no path here).
struct Ass2Record {
    rt::Long id = 0;
    rt::String<60> nome;
    rt::String<60> ender;
    rt::Long idmunic = 0;
    rt::Long fone1 = 0, fone2 = 0, fone3 = 0, fone4 = 0, fone5 = 0, fax = 0;
    rt::String<60> indice;
    rt::Date dt_entrega;
    rt::String<30> id_consulta;
    static const rt::db::TableDecl& decl();
};
struct Mun2Record {
    rt::Long id = 0;
    rt::String<30> nome;
    static const rt::db::TableDecl& decl();
};

struct CheckTotals {
    long read = 0;      // old subscribers read
    long missing = 0;   // none of whose numbers was found
};

// Writes the report of one old municipality through the printer library
// (after CONFIGIMPRESSORA); `municipio` is the list text of the subtitle.
// `progress` (may be empty) is told each record read.
CheckTotals checkOldSystem(rt::Long oldMunicipio, const std::string& municipio,
                           const std::function<void(long)>& progress = {});

}  // namespace lumo3
