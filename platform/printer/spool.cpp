// The print spooler (CUPS command-line tools) and the station's printer
// set-up. Commands are started directly with their arguments as a vector, so
// no printer name, title or file name is ever read by a shell.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/printer/internal.h"
#include "platform/printer/printer.h"
#include "runtime/ini/ini.h"
#include "runtime/report/report.h"

// Sends finished report files to lp, asks lpstat which printers exist, and keeps printer models
// and control codes in an INI file. The spooler calls share one path: the command is copied under
// commandLock, arguments are added to the copy, and run() starts it, drains its output and waits
// for its exit. A raw job is first turned from UTF-8 into one byte per character in a temporary
// file. Control codes travel to and from the INI file as decimal lists. The command vectors are
// shared between threads, while the printer choice belongs to one thread.
extern char** environ;

namespace printer {

namespace {

// Guards the two command vectors below. Callers copy the vector they need under the lock and
// release it before starting a process, so a slow lpstat does not hold up another thread.
std::mutex commandLock;
std::vector<std::string> lpCommand{"lp"};
std::vector<std::string> lpstatCommand{"lpstat"};

// One choice per thread: choice() hands out a reference to the calling thread's own copy, so the
// thread that sets the printer must be the one that ends the report.
thread_local Choice threadChoice;

const char* IniName = "impressoras.ini";
const char* GeneralSection = "Geral";

std::string settingsFile() { return rt::ini::userFile(IniName); }

// Runs argv without a shell; collects its output. Returns the exit status
// (-1 when it could not be started).
int run(const std::vector<std::string>& args, std::string* out, std::string* err) {
    if (args.empty()) return -1;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the four pipe ends out of the started program. The dup2 actions below
    // make descriptors 1 and 2 without that flag, so the write ends reach it only as its standard
    // output and error.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);

    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The tools' answers are parsed, so they speak the C locale.
    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) {
        std::string_view v(*e);
        if (v.rfind("LC_ALL=", 0) == 0 || v.rfind("LANG=", 0) == 0 || v.rfind("LANGUAGE=", 0) == 0) continue;
        envStore.emplace_back(v);
    }
    envStore.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    // A second pass, made when envStore has stopped growing: adding a string could move the
    // earlier ones and leave their pointers dangling.
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        if (err) *err = std::string(args[0]) + ": " + std::strerror(rc);
        return -1;
    }
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open = 2;
    char buf[4096];
    // Both pipes are read together until each reaches its end. Reading one to the end first could
    // deadlock, with the tool blocked on the other pipe's full buffer. End of file can arrive
    // because the parent closed its own write ends above.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                // Past 64 KB the data is still read but thrown away, so the tool can go on writing
                // and finish. The size is tested before adding, so a sink can end at up to 65535 +
                // 4096 = 69631 bytes.
                if (sinks[i] && sinks[i]->size() < 65536) sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop
                // while the other one is still open.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal has no exit code and is reported as -1, like one that could not be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::vector<std::string> withCommand(const std::vector<std::string>& cmd, std::initializer_list<std::string> more) {
    std::vector<std::string> a = cmd;
    a.insert(a.end(), more);
    return a;
}

}  // namespace

// ------------------------------------------------------------------ UTF-8 --

namespace detail {

// Reads one character at s[i], which must exist, and moves i past it. The lead byte's high bits
// give the length: for 0xC3 0xA9, 0xC3 >> 5 is 6, so two bytes, and (3 << 6) | 0x29 makes 0xE9. A
// byte that begins no whole sequence is returned as itself and i moves by one, so every call makes
// progress.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return c;   // Latin-1
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return c;   // Latin-1
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string fromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(decodeUtf8(s, i));
    return out;
}

std::string toUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

std::string toLatin1(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    // Code points up to 0xFF equal their Latin-1 byte; one above, such as U+20AC, becomes a single
    // question mark, so the columns after it stay aligned.
    for (char32_t c : s) out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace detail

// ---------------------------------------------------------------- set-up --

Choice& choice() { return threadChoice; }

void setSpoolerCommands(std::vector<std::string> lp, std::vector<std::string> lpstat) {
    std::lock_guard g(commandLock);
    // An empty vector restores the plain tool name, so neither command is ever empty and run() has
    // a program to start.
    lpCommand = lp.empty() ? std::vector<std::string>{"lp"} : std::move(lp);
    lpstatCommand = lpstat.empty() ? std::vector<std::string>{"lpstat"} : std::move(lpstat);
}

std::vector<std::string> printers() {
    std::vector<std::string> cmd;
    {
        std::lock_guard g(commandLock);
        cmd = lpstatCommand;
    }
    std::string out;
    std::vector<std::string> names;
    if (run(withCommand(cmd, {"-e"}), &out, nullptr) != 0) return names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (auto n = trim(line); !n.empty()) names.push_back(n);
    return names;
}

std::string defaultPrinter() {
    std::string chosen = rt::ini::get(settingsFile(), GeneralSection, "Impressora");
    // The saved name wins without asking lpstat whether that printer still exists; the windows
    // that list printers add it when it is missing.
    if (!chosen.empty()) return chosen;
    std::vector<std::string> cmd;
    {
        std::lock_guard g(commandLock);
        cmd = lpstatCommand;
    }
    std::string out;
    if (run(withCommand(cmd, {"-d"}), &out, nullptr) != 0) return {};
    // "system default destination: NAME" (C locale); "no system default destination".
    auto colon = out.find(':');
    // The answer must begin with the prefix, so "no system default destination" gives an empty
    // name. From "system default destination: CAIXA" the part after the colon is trimmed to
    // "CAIXA".
    if (out.rfind("system default destination", 0) != 0 || colon == std::string::npos) return {};
    return trim(out.substr(colon + 1));
}

namespace {
// Graphical reports start from the same printer as text reports.
const bool offered = (rt::report::setStationPrinter(&defaultPrinter), true);
}  // namespace

void setDefaultPrinter(std::string_view name) {
    rt::ini::put(settingsFile(), GeneralSection, "Impressora", name);
}

std::string codesToText(std::string_view control) {
    std::string t;
    for (unsigned char c : control) {
        if (!t.empty()) t += ',';
        t += std::to_string(static_cast<int>(c));
    }
    return t;
}

bool textToCodes(std::string_view text, std::string& control) {
    std::string out;
    std::string num;
    // Turns the digits gathered so far into one byte. Having none is fine, so repeated or trailing
    // separators add nothing: "27, 15" gives the bytes 27 and 15. More than three digits are
    // refused before stoi, which keeps it from overflowing; 0 and 256 fail the range test.
    auto flush = [&]() -> bool {
        if (num.empty()) return true;
        if (num.size() > 3) return false;
        int v = std::stoi(num);
        if (v < 1 || v > 255) return false;
        out += static_cast<char>(v);
        num.clear();
        return true;
    };
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            num += c;
        } else if (c == ',' || c == ' ' || c == ';') {
            if (!flush()) return false;
        } else {
            return false;
        }
    }
    if (!flush()) return false;
    if (out.size() > 20) return false;
    // The caller's value changes only here, so a refused text leaves it as it was. An empty text
    // is accepted and gives an empty string.
    control = out;
    return true;
}

PrinterSetup loadSetup(std::string_view printerName) {
    PrinterSetup s;
    s.name = std::string(printerName);
    rt::ini::IniFile ini(settingsFile());
    std::string sec(printerName);
    auto codes = [&](const char* key, rt::Text& field) {
        std::string ctl;
        // A list that does not parse leaves the field as PrinterSetup made it, and the remaining
        // fields are still loaded.
        if (textToCodes(ini.get(sec, key), ctl)) field = ctl;
    };
    s.model.MODELO = ini.get(sec, "Modelo", "Texto (CUPS)");
    codes("Inicio", s.model.INICIO);
    codes("Comprimido", s.model.COMPRIMIDO);
    codes("Normal", s.model.NORMAL);
    codes("Negrito", s.model.NEGRITO);
    codes("SemNegrito", s.model.SEMNEGRITO);
    s.model.BRUTO = ini.get(sec, "Bruto", "0") == "1" ? 1 : 0;
    return s;
}

bool saveSetup(const PrinterSetup& s, std::string* error) {
    try {
        rt::ini::IniFile ini(settingsFile());
        ini.set(s.name, "Modelo", std::string(s.model.MODELO.clipped()));
        ini.set(s.name, "Inicio", codesToText(s.model.INICIO.clipped()));
        ini.set(s.name, "Comprimido", codesToText(s.model.COMPRIMIDO.clipped()));
        ini.set(s.name, "Normal", codesToText(s.model.NORMAL.clipped()));
        ini.set(s.name, "Negrito", codesToText(s.model.NEGRITO.clipped()));
        ini.set(s.name, "SemNegrito", codesToText(s.model.SEMNEGRITO.clipped()));
        ini.set(s.name, "Bruto", s.model.BRUTO ? "1" : "0");
        ini.save();
        return true;
    } catch (const rt::ini::Error& e) {
        if (error) *error = e.what();
        return false;
    }
}

// --------------------------------------------------------------- spooling --

std::vector<std::string> spoolArguments(const std::string& localPath, const std::string& printerName, int copies,
                                        std::string_view title, int width, bool raw) {
    std::vector<std::string> a;
    {
        std::lock_guard g(commandLock);
        a = lpCommand;
    }
    if (!printerName.empty()) {
        a.push_back("-d");
        a.push_back(printerName);
    }
    a.push_back("-n");
    a.push_back(std::to_string(copies < 1 ? 1 : copies > 99 ? 99 : copies));
    a.push_back("-t");
    a.push_back(std::string(title.empty() ? std::string_view("Relatório") : title));
    // A raw job bypasses the spooler's text formatting, so the layout options are left out.
    // Otherwise a width of 132 takes 17 cpi, about 7.8 inches, and 96 takes 13 cpi, about 7.4.
    if (raw) {
        a.push_back("-o");
        a.push_back("raw");
    } else {
        // 66 lines at 6 per inch fill a page; the pitch is chosen so the
        // report's width fits an A4 or Letter sheet's printable width.
        int cpi = width <= 80 ? 10 : width <= 96 ? 13 : 17;
        for (std::string o : {"cpi=" + std::to_string(cpi), std::string("lpi=6"), std::string("page-top=18"),
                              std::string("page-bottom=18"), std::string("page-left=18"),
                              std::string("page-right=18")}) {
            a.push_back("-o");
            a.push_back(o);
        }
    }
    // An absolute path never starts with "-", so lp cannot read it as an option.
    std::error_code ec;
    auto abs = std::filesystem::absolute(localPath, ec);
    a.push_back(ec ? localPath : abs.lexically_normal().string());
    return a;
}

bool spool(const std::string& localPath, const std::string& printerName, int copies, std::string_view title,
           int width, bool raw, std::string* error) {
    std::string file = localPath;
    std::string temp;
    if (raw) {
        // Dot-matrix printers read one byte per character, and need the last
        // page fed out.
        std::ifstream in(localPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        temp = localPath + ".lp";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << detail::toLatin1(detail::fromUtf8(ss.str())) << '\f';
        if (!out) {
            if (error) *error = "Não foi possível preparar o arquivo para a impressora.";
            return false;
        }
        // Closed before lp starts, so that the buffered bytes are in the file when lp opens it.
        out.close();
        file = temp;
    }
    std::string out, err;
    int rc = run(spoolArguments(file, printerName, copies, title, width, raw), &out, &err);
    if (!temp.empty()) std::filesystem::remove(temp);
    if (rc != 0) {
        if (error) {
            *error = trim(err);
            if (error->empty()) *error = "O gerenciador de impressão recusou o relatório (código " + std::to_string(rc) + ").";
        }
        return false;
    }
    return true;
}

}  // namespace printer
