// Procedures of this library register themselves by name at load, so that
// the main program and the other libraries call them without linking them.
#include "contracts/contractlist.h"
#include "contracts/lumocont.h"
#include "contracts/lumolist.h"
#include "contracts/lumopub.h"
#include "contracts/relcobranca.h"
#include "contracts/relcontasreceber.h"
#include "contracts/relcontratos.h"
#include "runtime/proc/registry.h"

namespace {
const rt::proc::Registrar editions("BROWSELUMOLIST", BROWSELUMOLIST);
const rt::proc::Registrar advertisingKinds("BROWSELUMOPUB", BROWSELUMOPUB);
const rt::proc::Registrar contracts("UPDATELUMOCONT", Updatelumocont);
const rt::proc::Registrar contractList("BROWSELUMOCONT", BROWSELUMOCONT);
const rt::proc::Registrar billingRun("RELCOBRANCA", RELCOBRANCA);
const rt::proc::Registrar contractReport("RELCONTRATOS", RELCONTRATOS);
const rt::proc::Registrar ageingReport("RELCONTASRECEBER", RELCONTASRECEBER);
}  // namespace
