/*
 * Builds the list of table declarations once and answers lookups by label from it. The first call
 * to allTables() runs the decl() of each record type and stores the addresses; later calls return
 * the same vector. findTable() walks that vector, so a table left out of the list cannot be found
 * by label even if its record type compiles and works elsewhere.
 */
#include "data/tables/catalog.h"

#include "data/tables/all.h"

namespace data {

// The local static is initialised on first use, and C++ makes other threads wait until that
// finishes. A decl() must therefore not call allTables() or findTable(), since re-entering the
// initialisation is undefined behaviour.
const std::vector<const rt::db::TableDecl*>& allTables() {
    // The vector holds plain pointers and owns nothing, so each decl() has to return a reference
    // to an object that outlives the list, not to a temporary. SubgrRecord and GrupoRecord both
    // describe dulvan.grupo, so a walk that works per physical table meets that one twice.
    static const std::vector<const rt::db::TableDecl*> all = {
        &SqlRecord::decl(),
        &DiretRecord::decl(),
        &VarprodRecord::decl(),
        &LumocfgRecord::decl(),
        &Cfop2Record::decl(),
        &LumopubRecord::decl(),
        &NatxsetRecord::decl(),
        &SetorRecord::decl(),
        &AuxiliarRecord::decl(),
        &CfgsisRecord::decl(),
        &ProdutoRecord::decl(),
        &ProprodRecord::decl(),
        &EstsaldoRecord::decl(),
        &TolvamipRecord::decl(),
        &ContasRecord::decl(),
        &SubgrRecord::decl(),
        &AutorizadoxmlRecord::decl(),
        &CcustoxctbRecord::decl(),
        &UenRecord::decl(),
        &FatconversaoRecord::decl(),
        &TesxcfopRecord::decl(),
        &PlanorefspedRecord::decl(),
        &UnidadeRecord::decl(),
        &TabobsfiscalRecord::decl(),
        &PaisRecord::decl(),
        &NfRecord::decl(),
        &MensagemnfRecord::decl(),
        &AliqicmsaprovRecord::decl(),
        &MunicipioRecord::decl(),
        &CcustoRecord::decl(),
        &EmpresaRecord::decl(),
        &SisprodRecord::decl(),
        &CfopRecord::decl(),
        &PautadetRecord::decl(),
        &PautaRecord::decl(),
        &CorxproRecord::decl(),
        &SociosRecord::decl(),
        &SticmsRecord::decl(),
        &VendedorRecord::decl(),
        &MarcaRecord::decl(),
        &StRecord::decl(),
        &EstlocalRecord::decl(),
        &GrupoRecord::decl(),
        &TpcobrRecord::decl(),
        &PrazopagRecord::decl(),
        &FormapagRecord::decl(),
        &ComissaoRecord::decl(),
        &CstpadraoRecord::decl(),
        &PesomedRecord::decl(),
        &TabdespRecord::decl(),
        &CorrentRecord::decl(),
        &RegiaoRecord::decl(),
        &RecbtosRecord::decl(),
        &PortadorRecord::decl(),
        &TranspRecord::decl(),
        &ForneRecord::decl(),
        &CtrRecord::decl(),
        &IndiceRecord::decl(),
        &MoeindRecord::decl(),
        &GrupocontasRecord::decl(),
        &CtbcontaxpcrRecord::decl(),
        &SisempRecord::decl(),
        &CtbhistoRecord::decl(),
        &CtbcontaRecord::decl(),
        &TesRecord::decl(),
        &ContratoxassRecord::decl(),
        &LumologRecord::decl(),
        &LumoativRecord::decl(),
        &LumologrRecord::decl(),
        &LumotelRecord::decl(),
        &LumomunRecord::decl(),
        &LumoassiRecord::decl(),
        &LumodestRecord::decl(),
        &LumobairRecord::decl(),
        &LumolistRecord::decl(),
        &LumocontRecord::decl(),
        &ArqtxtRecord::decl(),
        &ArqsqlRecord::decl(),
    };
    return all;
}

const rt::db::TableDecl* findTable(std::string_view label) {
    // Linear search in list order: with two equal labels the earlier entry wins. Looking for
    // "subgr" takes sixteen comparisons, as SubgrRecord is the sixteenth entry.
    for (const auto* d : allTables())
        if (d->label == label) return d;
    // An unknown label ends here after the full scan, so callers must test the result before using
    // it.
    return nullptr;
}

}  // namespace data
