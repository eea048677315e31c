// Procedures of this library register themselves by name at load, so that
// the main program and the other libraries call them without linking them.
#include "registers/common/shared.h"
#include "registers/customers/municipio.h"
#include "registers/customers/pais.h"
#include "registers/customers/regiao.h"
#include "registers/customers/tipocor.h"
#include "runtime/proc/registry.h"

namespace {
const rt::proc::Registrar regions("BRWREGIAO", BrwRegiao);
const rt::proc::Registrar regionForm("UPDATEREGIAO", Updateregiao);
const rt::proc::Registrar countries("BROWSEPAIS", BrowsePais);
const rt::proc::Registrar countryForm("UPDATEPAIS", Updatepais);
const rt::proc::Registrar tabComp("EMPRESATABCOMP", EmpresaTabComp);
const rt::proc::Registrar municipalities("BROWSEMUNIC", BROWSEMUNIC);
const rt::proc::Registrar municipalityForm("UPDATEMUNIC", UpdateMunic);
const rt::proc::Registrar customerTypes("BRWTIPOCOR", BrwTipoCor);
const rt::proc::Registrar customerTypeForm("UPDATETIPOCOR", UpdateTipoCor);
}  // namespace
