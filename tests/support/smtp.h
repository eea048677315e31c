/*
 * Plays the server side of an SMTP exchange so a test can inspect what a mail client sent. The
 * constructor binds and listens before it starts the thread, so a client can connect as soon as
 * the object exists. That thread accepts one connection, answers it line by line and fills the
 * session record. The record has no lock: finish() joins the thread before handing it out.
 */
#pragma once
// A small SMTP relay for tests, on 127.0.0.1 at a free port: it takes one
// session, offers AUTH PLAIN, refuses any login but the one it was given
// (with the words "535 5.7.8 Credenciais recusadas pelo servidor"), and keeps
// what the client sent. finish() waits for the session to end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lumo::test {

class SmtpRelay {
public:
    struct Session {
        std::string login;                  // "user\0password" as received
        bool authenticated = false;
        std::string from;                   // MAIL FROM:<...>
        std::vector<std::string> to;        // RCPT TO:<...>
        std::string data;                   // the message, CRLF lines, dot-unstuffed
    };

    SmtpRelay(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        // The zeroed address asked for port 0, which lets the system choose, so the chosen port
        // has to be read back.
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SmtpRelay() {
        ::shutdown(listener_, SHUT_RDWR);
        // The shutdown wakes an accept still waiting for a client, so this join can return. A
        // session already accepted runs on until the client quits or disconnects.
        finish();
        ::close(listener_);
    }
    int port() const { return port_; }
    // Runs on the relay's thread when the message starts (the client is mid-send).
    std::function<void()> duringData;
    // Waits for the session to end and gives what it held.
    const Session& finish() {
        // A second call finds nothing to join, so the destructor can follow an explicit finish().
        if (thread_.joinable()) thread_.join();
        return session_;
    }

private:
    void serve() {
        int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::string pending;
        // A read may stop mid-line or bring several lines, so the rest stays in pending:
        // "QUIT\r\nNO" yields QUIT and keeps NO. False means the client closed or the read failed.
        auto line = [&](std::string& out) {
            for (;;) {
                if (auto at = pending.find("\r\n"); at != std::string::npos) {
                    out = pending.substr(0, at);
                    pending.erase(0, at + 2);
                    return true;
                }
                char buf[4096];
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) return false;
                pending.append(buf, static_cast<std::size_t>(n));
            }
        };
        auto say = [&](const std::string& s) {
            std::string t = s + "\r\n";
            (void)!::write(c, t.data(), t.size());
        };
        auto address = [](const std::string& l) {
            // In "MAIL FROM:<ana>" b is 10 and e is 14, so the 3 characters from 11 on are kept.
            auto b = l.find('<'), e = l.find('>');
            return b == std::string::npos || e == std::string::npos ? l : l.substr(b + 1, e - b - 1);
        };
        say("220 relay de teste");
        std::string l;
        while (line(l)) {
            std::string verb = l.substr(0, 4);
            for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (verb == "EHLO") {
                say("250-relay de teste");
                say("250 AUTH PLAIN");
            } else if (verb == "AUTH") {
                // "AUTH PLAIN " is 11 characters. With nothing after it, the credentials come on
                // the next line, in answer to the 334.
                std::string encoded = l.size() > 11 ? l.substr(11) : std::string();
                if (encoded.empty()) {
                    say("334 ");
                    if (!line(encoded)) break;
                }
                std::string decoded(encoded.size(), '\0');
                size_t len = 0;
                sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), encoded.c_str(),
                                  encoded.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
                decoded.resize(len);
                // PLAIN data is identity, NUL, user, NUL, password. With an empty identity the
                // first byte is a NUL; dropping it leaves user, NUL, password.
                session_.login = decoded.empty() ? decoded : decoded.substr(1);
                session_.authenticated = session_.login == user_ + std::string(1, '\0') + password_;
                say(session_.authenticated ? "235 2.7.0 ok" : "535 5.7.8 Credenciais recusadas pelo servidor");
            } else if (verb == "MAIL") {
                session_.from = address(l);
                say("250 ok");
            } else if (verb == "RCPT") {
                session_.to.push_back(address(l));
                say("250 ok");
            } else if (verb == "DATA") {
                // Called before the 354 goes out, so a client waiting for that reply is held until
                // the callback returns.
                if (duringData) duringData();
                // The text then runs up to a lone dot; a line received as "..fim" is stored as
                // ".fim".
                say("354 envie");
                while (line(l) && l != ".") session_.data += (l.rfind("..", 0) == 0 ? l.substr(1) : l) + "\r\n";
                say("250 na fila");
            } else if (verb == "QUIT") {
                say("221 tchau");
                break;
            } else {
                say("250 ok");
            }
        }
        ::close(c);
    }

    std::string user_, password_;
    int listener_ = -1, port_ = 0;
    std::thread thread_;
    Session session_;
};

}  // namespace lumo::test
