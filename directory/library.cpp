// Procedures of this library register themselves by name at load, so that
// the main program and the other libraries call them without linking them.
#include "directory/confere.h"
#include "directory/importa.h"
#include "directory/consultadestaques.h"
#include "directory/lumoassi.h"
#include "directory/lumoativ.h"
#include "directory/lumobair.h"
#include "directory/lumodest.h"
#include "directory/lumologr.h"
#include "directory/lumolog.h"
#include "directory/lumomun.h"
#include "directory/lumotel.h"
#include "directory/relassinantes.h"
#include "directory/remanejo.h"
#include "directory/typesetting.h"
#include "runtime/proc/registry.h"

namespace {
// Constructing these objects at load does the registering, so nothing refers to them afterwards.
// Called with GlobalRequest at SelectRecord, this one serves as a picker: GlobalResponse becomes
// RequestCompleted and the chosen row's id is in lumomun.rec.
const rt::proc::Registrar municipalities("BROWSELUMOMUN", BROWSELUMOMUN);
const rt::proc::Registrar municipalityForm("UPDATELUMOMUN", UPDATELUMOMUN);
const rt::proc::Registrar neighbourhoods("BROWSELUMOBAIR", BROWSELUMOBAIR);
const rt::proc::Registrar neighbourhoodForm("UPDATELUMOBAIR", UPDATELUMOBAIR);
// The compiler cannot check the string against the function beside it, so respelling it would
// break callers by name only at run time.
const rt::proc::Registrar reassignment("REMANEJOBAIIRO", REMANEJOBAIIRO);
const rt::proc::Registrar streetTypes("BROWSELUMOLOGR", BROWSELUMOLOGR);
const rt::proc::Registrar streetTypeForm("UPDATELUMOLOGR", UPDATELUMOLOGR);
const rt::proc::Registrar activities("BROWSELUMOATIV", BROWSELUMOATIV);
const rt::proc::Registrar activityForm("UPDATELUMOATIV", UPDATELUMOATIV);
const rt::proc::Registrar phoneForm("UPDATELUMOTEL", UPDATELUMOTEL);
const rt::proc::Registrar contactLogForm("UPDATELUMOLOG", UPDATELUMOLOG);
const rt::proc::Registrar highlightForm("UPDATELUMODEST", UPDATELUMODEST);
const rt::proc::Registrar typesetting("EXPARQTXT", EXPARQTXT);
const rt::proc::Registrar subscriberReport("RELASSINANTES", RELASSINANTES);
const rt::proc::Registrar changeLog("RELLOG", RELLOG);
const rt::proc::Registrar oldSystemCheck("CONFEREASSINANTES", CONFEREASSINANTES);
// The operator's right is checked inside the procedure, so a call by name is refused just like a
// direct one.
const rt::proc::Registrar subscriberImport("IMPORTAASSINANTES", IMPORTAASSINANTES);
const rt::proc::Registrar subscribers("BROWSELUMOASSI", BROWSELUMOASSI);
// GlobalRequest must be set before the call: InsertRecord makes temporary phone and highlight
// tables first, and if that fails GlobalResponse is RequestCancelled.
const rt::proc::Registrar subscriberForm("UPDATELUMOASSI", UPDATELUMOASSI);
const rt::proc::Registrar highlightSearch("CONSULTADESTAQUES", CONSULTADESTAQUES);
}  // namespace
