#pragma once
// Globals shared by the libraries and the main program.
//
// Per thread: the request protocol between a list and the forms it calls on
// its own thread (GlobalRequest, GlobalResponse, VCRRequest) and glo::escolha,
// which hands a chosen value from one procedure to the next on that thread.
// Process-wide: set at start-up on the main thread, only read afterwards;
// the one exception is id_empmatriz, which the fiscal-remark list sets to
// id_empresa once when the start-up found no head office (it stays 0 only then).
// Loading the library leaves every one of them 0, blank or empty.
#include <cstddef>
#include <mutex>
#include <vector>

#include "runtime/core/numbers.h"
#include "runtime/core/text.h"

// Request code of a call (1 insert, 2 change, 3 delete, 4 select, 6 view).
extern thread_local rt::Long GlobalRequest;
// Answer of the called list or form (1 completed, 2 cancelled).
extern thread_local rt::Long GlobalResponse;
// Reserved for record navigation between a form and its list.
extern thread_local rt::Long VCRRequest;

// The logged-in operator's number, as the user-access library gave it at
// login: a queue of entries with the one field APPNUM. The frame adds the
// entry; every rights check and the audit log read appnum().
struct AppNumEntry {
    rt::Long appnum = 0;  // APPNUM
};

class AppNumQueueType {
public:
    void add(AppNumEntry entry);
    void clear();
    std::size_t records() const;
    // Entry `pointer` (1 = first); an empty entry when there is none.
    AppNumEntry get(std::size_t pointer) const;
    // APPNUM of the first entry: the operator number; 0 before the login.
    rt::Long appnum() const;

private:
    mutable std::mutex mutex_;
    std::vector<AppNumEntry> entries_;
};
extern AppNumQueueType AppNumQueue;

// Application name shown by the login ("VRKPIM").
extern rt::String<20> AppNameDesc;

namespace glo {

extern rt::Long id_empresa;           // current company
extern rt::Long id_empmatriz;         // its head-office company
extern rt::Long id_empctb;            // company whose chart of accounts the pickers show (start-up:
                                      // EmpresaTabComp("ctbconta"), else id_empresa)
extern rt::Byte versao_postgresql;    // server major version; 0 = not connected
extern rt::CString<200> string_conexao;
extern rt::CString<100> pasta_config;  // physical name of tolvamip
// Per thread: two procedures on two threads never see each other's choice.
extern thread_local rt::Long escolha;

// Back to the state of a freshly loaded library (process-wide globals and
// this thread's request globals).
void clear();

}  // namespace glo
