/*
 * Hands each mail to an external mailer program and follows it to its end on a detached thread.
 * send() writes a private configuration file, starts the program with pipes on its standard
 * streams, and returns once the thread is running; that thread feeds the message, collects the
 * program's output, waits for its exit, removes the folder and logs the outcome. The process-wide
 * Pending state links the parts: its folder set lets an exit handler clean up what is left, and
 * its counter lets waitAll() block until the threads are done.
 */
#include "platform/mailer.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "runtime/core/log.h"

extern char** environ;

namespace mailer {
namespace {

// Mails on their way, and the private folders they still use. Never
// destroyed: detached mail threads may outlive the program's statics.
struct Pending {
    // Guards both running and folders, which are touched by callers of send(), the mail threads
    // and the exit handler.
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    std::set<std::string> folders;
};
Pending& pending() {
    static Pending* p = [] {
        auto* made = new Pending;
        // A folder left when the program ends goes with it.
        std::atexit([] {
            // Runs at exit, after the static pointer is set, so calling pending() here just
            // returns the existing object.
            std::lock_guard g(pending().lock);
            std::error_code ec;
            for (const auto& f : pending().folders) std::filesystem::remove_all(f, ec);
            pending().folders.clear();
        });
        return made;
    }();
    return *p;
}

void removeFolder(const std::string& folder) {
    std::error_code ec;
    // The folder goes from disk before its name leaves the set: if the program ends between the
    // two steps, the exit handler still knows the name, and removing a folder already gone is no
    // error.
    std::filesystem::remove_all(folder, ec);
    std::lock_guard g(pending().lock);
    pending().folders.erase(folder);
}

// Header lines and configuration lines end at a line break, so a break inside a value would start
// a line of its own. Each CR or LF becomes one blank, so "a\r\nb" gives "a", two blanks, "b".
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// A value of msmtp's configuration, in double quotes.
std::string configValue(const std::string& s) {
    // Quotes and backslashes get a backslash before them, so a value such as a"b is written "a\"b"
    // and cannot end its quotes early.
    std::string out = "\"";
    for (char c : oneLine(s)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string base64(std::string_view data) {
    if (data.empty()) return {};
    // The length sodium reports includes the terminating NUL, which the resize below cuts off
    // again.
    std::string out(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// A header text: as it is when plain ASCII, else UTF-8 encoded words of at
// most 45 bytes each (never splitting a character).
std::string headerText(const std::string& text) {
    std::string s = oneLine(text);
    bool plain = true;
    for (unsigned char c : s) plain = plain && c >= 0x20 && c < 0x7F;
    if (plain) return s;
    std::string out;
    for (std::size_t at = 0; at < s.size();) {
        // 45 bytes become 60 base64 characters, 72 with the 12 of the wrapper, which stays under
        // the 75 that RFC 2047 allows an encoded word. The loop below steps back while the cut
        // would fall on a UTF-8 continuation byte.
        std::size_t end = std::min(s.size(), at + 45);
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(std::string_view(s).substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

std::string message(const Mail& m) {
    std::string to;
    for (const auto& a : m.to) to += (to.empty() ? "" : ", ") + oneLine(a);
    std::string out = "From: " + oneLine(m.from) + "\r\nTo: " + to + "\r\nSubject: " + headerText(m.subject) +
                      "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=UTF-8\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\n";
    const std::string body = base64(m.html);
    // MIME limits base64 lines to 76 characters, not counting the CRLF.
    for (std::size_t at = 0; at < body.size(); at += 76) out += body.substr(at, 76) + "\r\n";
    return out;
}

std::string configuration(const Relay& r, const Mail& m) {
    std::string host = r.host, port;
    // Only a single colon separates a port: "relay:587" gives host "relay" and port "587", while a
    // host with several colons, such as the IPv6 address "::1", is kept whole.
    if (std::size_t colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    std::string c = "account default\nhost " + configValue(host) + "\n";
    if (!port.empty()) c += "port " + configValue(port) + "\n";
    c += "from " + configValue(m.from) + "\n";
    c += r.tls ? "tls on\ntls_starttls on\ntls_trust_file system\n" : "tls off\n";
    if (r.user.empty()) {
        c += "auth off\n";
    } else {
        // Without TLS msmtp would only try methods the office relays seldom
        // offer; that relay is then trusted with the plain login.
        c += r.tls ? "auth on\n" : "auth plain\n";
        c += "user " + configValue(r.user) + "\npassword " + configValue(r.password) + "\n";
    }
    return c;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        // A signal may interrupt a write and a pipe may take only part of the data, so the loop
        // goes on with the rest; any other error, or a write of nothing, ends it with false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string without(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    for (std::size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "****");
    return text;
}

std::string words(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Breaks inside the mailer's output become blanks, so that it fits in one log entry.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::vector<std::string> addresses(const std::string& list) {
    std::vector<std::string> out;
    std::string one;
    auto flush = [&] {
        std::size_t b = one.find_first_not_of(" \t"), e = one.find_last_not_of(" \t");
        // A piece with nothing but blanks is dropped, so "a@x,; b@y;" gives just "a@x" and "b@y".
        if (b != std::string::npos) out.push_back(one.substr(b, e - b + 1));
        one.clear();
    };
    for (char c : list) {
        if (c == ',' || c == ';') flush();
        else one += c;
    }
    flush();
    return out;
}

bool send(const Relay& relay, const Mail& mail) {
    const std::string toText = [&] {
        std::string t;
        for (const auto& a : mail.to) t += (t.empty() ? "" : ", ") + a;
        return t;
    }();
    // Logs the reason and yields false, so each early exit of send() can return it directly.
    auto failed = [&](const std::string& why) {
        rt::log("Correio para " + toText + " não enviado: " + why);
        return false;
    };
    if (mail.to.empty()) return failed("nenhum destinatário");

    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "lumo-correio-XXXXXX").string();
    if (ec || !::mkdtemp(folder.data())) return failed(std::string("pasta temporária: ") + std::strerror(errno));
    {
        std::lock_guard g(pending().lock);
        // Registered before the password is written into it, so the exit handler covers the folder
        // from then on.
        pending().folders.insert(folder);
    }
    const std::string config = folder + "/msmtprc";
    int fd = ::open(config.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::string text = configuration(relay, mail);
    bool written = fd >= 0 && writeAll(fd, text);
    // The text holds the relay's password, so this copy is wiped whether or not the write
    // succeeded.
    sodium_memzero(text.data(), text.size());
    if (fd >= 0) ::close(fd);
    if (!written) {
        removeFolder(folder);
        return failed("configuração do programa de correio não gravada");
    }

    int in[2], err[2];
    // Close-on-exec keeps the pipe's original ends out of the mailer. If it inherited the write
    // end of its own input, it would never see the end of the message.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        removeFolder(folder);
        return failed(std::strerror(errno));
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        removeFolder(folder);
        return failed(std::strerror(errno));
    }
    // The "--" ends the options, so an address beginning with "-" is still read as a recipient.
    std::vector<std::string> args{relay.program, "-C", config, "--"};
    args.insert(args.end(), mail.to.begin(), mail.to.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made here do not carry close-on-exec, so the child keeps just these as its
    // standard streams. Output and errors share one pipe. The parent closes its copies of the
    // child's ends after the spawn, or reading the output would never reach its end.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, relay.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(err[0]);
        removeFolder(folder);
        return failed("o programa de correio " + relay.program + " não pôde ser iniciado (" + std::strerror(rc) +
                      ")");
    }
    {
        std::lock_guard g(pending().lock);
        // Counted before the thread starts, so a waitAll() right after send() already sees this
        // mail.
        ++pending().running;
    }
    // Everything is captured by value because relay and mail belong to the caller and may be gone
    // once send() returns. The lambda is mutable so that it can wipe its own copy of the password.
    std::thread([pid, input = in[1], output = err[0], folder, toText, secret = relay.password,
                 body = message(mail)]() mutable {
        // A mailer that ends without reading gives EPIPE here, not a signal.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // The result is not checked, since the exit status below decides the outcome. Closing the
        // pipe afterwards tells the mailer that the message is complete.
        writeAll(input, body);
        ::close(input);
        std::string said;
        char buf[512];
        for (ssize_t n; (n = ::read(output, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            // Past about 4000 bytes the output is still read but discarded, so that a talkative
            // mailer does not block on a full pipe.
            if (said.size() < 4000) said.append(buf, static_cast<std::size_t>(n));
        }
        ::close(output);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        removeFolder(folder);
        // A mailer killed by a signal has no exit code and counts as failed.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            rt::log("Correio enviado a " + toText + ".");
        else if (said = words(said); !said.empty())
            rt::log("Correio para " + toText + " não enviado: " + without(said, secret));
        else
            rt::log("Correio para " + toText + " não enviado: o programa de correio terminou com erro.");
        sodium_memzero(secret.data(), secret.size());
        std::lock_guard g(pending().lock);
        // Comes last, after the folder is removed and the outcome logged, so waitAll() does not
        // return before both are done for this mail.
        --pending().running;
        pending().changed.notify_all();
    }).detach();
    return true;
}

void waitAll() {
    std::unique_lock g(pending().lock);
    // Returns at once when nothing is running; mails started by other threads during the wait are
    // waited for too.
    pending().changed.wait(g, [] { return pending().running == 0; });
}

}  // namespace mailer
