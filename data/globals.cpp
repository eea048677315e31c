/*
 * Defines the shared globals, guards the operator queue with a mutex, and lets clear() put the
 * process-wide values and the calling thread's own copies back to their start.
 */
#include "data/globals.h"

thread_local rt::Long GlobalRequest = 0;
thread_local rt::Long GlobalResponse = 0;
thread_local rt::Long VCRRequest = 0;

AppNumQueueType AppNumQueue;
rt::String<20> AppNameDesc;

void AppNumQueueType::add(AppNumEntry entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

void AppNumQueueType::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t AppNumQueueType::records() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

AppNumEntry AppNumQueueType::get(std::size_t pointer) const {
    std::lock_guard lock(mutex_);
    // With one entry, pointer 1 reads element 0, while 0 and 2 give appnum 0.
    if (pointer < 1 || pointer > entries_.size()) return {};
    return entries_[pointer - 1];
}

// Takes no lock itself: get() already locks the mutex, which is not recursive.
rt::Long AppNumQueueType::appnum() const { return get(1).appnum; }

namespace glo {

rt::Long id_empresa = 0;
rt::Long id_empmatriz = 0;
rt::Long id_empctb = 0;
rt::Byte versao_postgresql = 0;
rt::CString<200> string_conexao;
rt::CString<100> pasta_config;
thread_local rt::Long escolha = 0;

// Other threads keep their request values, and the plain globals are reset without a lock, so no
// other thread may be using them.
void clear() {
    id_empresa = 0;
    id_empmatriz = 0;
    id_empctb = 0;
    versao_postgresql = 0;
    string_conexao.clear();
    pasta_config.clear();
    escolha = 0;
    AppNumQueue.clear();
    AppNameDesc.clear();
    GlobalRequest = 0;
    GlobalResponse = 0;
    VCRRequest = 0;
}

}  // namespace glo
