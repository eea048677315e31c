#pragma once
// Mail through msmtp, the mailer of a Debian office. The relay's settings and
// password go to msmtp in a configuration file of its own (0600, in a 0700
// folder made for it), never on a command line; the file and its folder are
// removed once msmtp has ended, when it cannot start, and at the program's end.
// The message goes through msmtp's standard input; the program never waits
// for the relay. Failures are logged with msmtp's (and the relay's) words,
// never the password.
#include <string>
#include <vector>

namespace mailer {

struct Relay {
    std::string program = "msmtp";   // on the PATH, or a path
    std::string host;                // "host" or "host:port"
    std::string user, password;      // no user: no login
    bool tls = true;                 // STARTTLS; off for a relay inside the office network
};

struct Mail {
    std::string from;
    std::vector<std::string> to;
    std::string subject;             // UTF-8
    std::string html;                // the body
};

// Starts the mailer for `mail` and returns at once: false (logged) when it
// could not be started.
bool send(const Relay& relay, const Mail& mail);

// Waits until every mail started so far has been handed over or has failed.
void waitAll();

// "a@x, b@y" -> {"a@x", "b@y"}.
std::vector<std::string> addresses(const std::string& list);

}  // namespace mailer
