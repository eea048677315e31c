/*
 * Holds the outcome of the last table operation, one state per thread: setError and clearError
 * write it, the getters read it, and errorText turns its code into a message. Each thread sees
 * only its own errors, so those need no lock. The duplicate-key message is the exception, one text
 * shared by all threads and changeable while the program runs.
 */
#include "runtime/db/table.h"

#include <mutex>

namespace rt::db {

namespace {
struct ErrorState {
    int code = 0;
    std::string fileError, fileErrorCode;
};
// Taken around every use of duplicateText(), which returns a reference to the shared string and
// does no locking itself.
std::mutex textLock;
std::string& duplicateText() {
    static std::string t = "Creates Duplicate Key";
    return t;
}

ErrorState& state() {
    static thread_local ErrorState s;
    return s;
}
}  // namespace

int errorcode() { return state().code; }
std::string error() { return errorText(state().code); }
std::string fileerror() { return state().fileError; }
std::string fileerrorcode() { return state().fileErrorCode; }

void setError(int code, std::string fileError, std::string fileErrorCode) {
    auto& s = state();
    s.code = code;
    s.fileError = std::move(fileError);
    s.fileErrorCode = std::move(fileErrorCode);
}

// Runs after nearly every call (a streamed row's, too): no strings made.
void clearError() {
    auto& s = state();
    s.code = 0;
    s.fileError.clear();
    s.fileErrorCode.clear();
}

void setDuplicateKeyText(std::string_view text) {
    std::lock_guard g(textLock);
    // An empty text leaves the current message in place.
    if (!text.empty()) duplicateText() = std::string(text);
}

std::string errorText(int code) {
    switch (code) {
    case 0: return "";
    case FileNotFoundErr: return "File Not Found";
    case PathNotFoundErr: return "Path Not Found";
    case AccessDenied: return "Access Denied";
    case RecordNotAvailable: return "Record Not Available";
    case RecordNotFound: return "Record Not Found";
    case FileNotOpen: return "File Not Open";
    case DupKeyErr: {
        std::lock_guard g(textLock);
        // The returned copy is made before the guard is released, so a concurrent
        // setDuplicateKeyText cannot change the string halfway through.
        return duplicateText();
    }
    case IsHeldErr: return "Record Is Already Held";
    case KeyFileErr: return "Invalid Key File";
    case InvalidFileErr: return "Invalid Record Declaration";
    case RecordChangedErr: return "Record Changed by Another Station";
    case FileSystemErr: return "File System Error";
    default: return "Error " + std::to_string(code);
    }
}

}  // namespace rt::db
