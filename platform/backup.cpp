/*
 * Writes one encrypted zip that holds a pg_dump of the database and the local files matched by a
 * list of masks. COPIADESEGURANCA asks for the destination and calls make, which runs the dump
 * first, then expands the masks, replaces SQLite files by snapshots and packs everything.
 * Intermediate files live in a private work folder that has to exist until the archive is closed.
 * Progress runs on one scale, with the dump up to 45, the local files at 46 and the packing from
 * 50 to 100. A failing step ends make with a message in its Result.
 */
#include "platform/backup.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/utils.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/ini/path.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

extern char** environ;

namespace fs = std::filesystem;

namespace utils {
namespace backup {
namespace {

// Changes only A to Z, whatever the locale; accented letters stay as they are, so masks do tell
// their case apart.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Windows file masks: '*' any run, '?' one character, without regard to case;
// "*.*" also takes names without a dot.
bool maskMatches(std::string_view mask, std::string_view name) {
    if (mask == "*.*" || mask == "*") return true;
    std::string m = lowerAscii(mask), n = lowerAscii(name);
    std::size_t mi = 0, ni = 0, star = std::string::npos, back = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == '*') {
            star = mi++;
            back = ni;
        } else if (star != std::string::npos) {
            // Lets the last '*' take one more character and tries the rest of the mask again from
            // there.
            mi = star + 1;
            ni = ++back;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    return mi == m.size();
}

// Keeps backup.cfg, with the connection's password, and earlier archives out of the copy. The name
// is lowered before the test, so ArchivePrefix has to be in lower case to match.
bool skipped(const fs::path& p) {
    std::string name = lowerAscii(p.filename().string());
    return name == "backup.cfg" || name.rfind(ArchivePrefix, 0) == 0;
}

// The name a file gets inside the archive: its path below the folder that
// holds the program folder, or its full path under "outros/".
std::string entryName(const fs::path& local) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(local, ec), ec);
    fs::path base = fs::weakly_canonical(fs::current_path(ec).parent_path(), ec);
    std::string f = full.generic_string(), b = base.generic_string();
    // The closing slash makes this a test for whole folder names. With the program in /srv/app the
    // base is "/srv/": /srv/app/x.db becomes "app/x.db", while /srv2/x.db does not match and
    // becomes "outros/srv2/x.db".
    if (!b.empty() && b.back() != '/') b += '/';
    if (f.size() > b.size() && f.compare(0, b.size(), b) == 0) return f.substr(b.size());
    while (!f.empty() && f.front() == '/') f.erase(f.begin());
    return "outros/" + f;
}

// ---- the private work folder ------------------------------------------------
class WorkFolder {
public:
    WorkFolder() {
        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "lumo-backup-XXXXXX").string();
        // mkdtemp replaces the X's in place, so tmpl then holds the real name. On failure path_
        // stays empty, and callers must check ok() before using operator/, which would otherwise
        // give names in the current folder.
        if (::mkdtemp(tmpl.data())) path_ = tmpl;   // mode 0700
    }
    // Removes the password file, the dump and the snapshots whichever way make returns. Copying is
    // forbidden below because a second owner would delete the folder while the first still uses
    // it.
    ~WorkFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    fs::path operator/(std::string_view name) const { return fs::path(path_) / std::string(name); }

private:
    std::string path_;
};

// A file of mode 0600 from its first byte.
bool writePrivate(const fs::path& file, std::string_view text) {
    // O_EXCL refuses a name that already exists, so the text never lands in a file that has other
    // permissions.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // close is called first so the descriptor is released even after a failed write; an error from
    // close counts as a failure too.
    return ::close(fd) == 0 && ok;
}

// A value of a libpq password file: ':' and '\' escaped.
std::string passFileValue(std::string_view v) {
    std::string out;
    for (char c : v) {
        if (c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

struct Connection {
    std::string host, port, user, database, password;
};

// ---- pg_dump ------------------------------------------------------------------
bool runDump(const Connection& c, const Options& o, const WorkFolder& work, const fs::path& out,
             const Progress& progress, std::string& error) {
    const fs::path passFile = work / "pgpass";
    if (!writePrivate(passFile, "*:*:*:*:" + passFileValue(c.password) + "\n")) {
        error = "Não foi possível preparar a conexão da cópia do banco de dados.";
        return false;
    }
    // The child's environment: ours without any PG variable of its own, and
    // the connection of backup.cfg.
    std::vector<std::string> env;
    // An inherited PGPASSWORD, PGSERVICE or the like could otherwise steer the dump to another
    // connection. Empty settings are left out further down, which leaves libpq its own defaults.
    for (char** e = environ; e && *e; ++e)
        if (std::string_view(*e).rfind("PG", 0) != 0) env.emplace_back(*e);
    if (!c.host.empty()) env.push_back("PGHOST=" + c.host);
    if (!c.port.empty()) env.push_back("PGPORT=" + c.port);
    if (!c.user.empty()) env.push_back("PGUSER=" + c.user);
    env.push_back("PGDATABASE=" + c.database);
    env.push_back("PGPASSFILE=" + passFile.string());
    env.push_back("PGCONNECT_TIMEOUT=20");
    std::vector<char*> envp;
    // These pointers refer to the strings in env, so env must not change from here until the child
    // is started.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> args{o.pgDump, "--format=custom", "--verbose", "--no-password",
                                  "--file=" + out.string()};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipeFd[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 onto descriptor 2 below makes
    // a copy without that flag, and pg_dump writes its verbose lines there.
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
        error = "Não foi possível iniciar a cópia do banco de dados.";
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 2);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    // The parent's write end is closed next, whether or not the start worked. While it stayed
    // open, the read loop would never see the end of the output.
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipeFd[1]);
    if (rc != 0) {
        ::close(pipeFd[0]);
        error = "O programa pg_dump não foi encontrado (" + o.pgDump + ").";
        return false;
    }

    // Its verbose lines move the bar; the last lines say why when it fails.
    std::deque<std::string> tail;
    std::string pending;
    int lines = 0;
    char buf[4096];
    for (;;) {
        pollfd p{pipeFd[0], POLLIN, 0};
        int r = ::poll(&p, 1, 200);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A read can stop in the middle of a line, so the unfinished part waits in pending for the
        // next one.
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (line.empty()) continue;
            tail.push_back(line);
            if (tail.size() > 3) tail.pop_front();
            ++lines;
            // The number of lines isn't known beforehand, so the bar slows down as it nears 45: 8
            // lines give 4, 200 give 24 and 1800 give 41. It never passes 45, so the next step at
            // 46 does not move it back.
            if (progress && lines % 8 == 0) progress("Copiando o banco de dados...", 45 - 43 * 200 / (200 + lines));
        }
    }
    ::close(pipeFd[0]);
    if (!pending.empty()) {
        tail.push_back(pending);
        if (tail.size() > 3) tail.pop_front();
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A pg_dump ended by a signal has no exit code and counts as failed, like one with a code
    // other than 0.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = "Erro ao copiar o banco de dados (pg_dump):";
    for (auto& l : tail) {
        std::string line = l;
        // libpq never repeats the password; mask it all the same.
        if (!c.password.empty())
            for (std::size_t at; (at = line.find(c.password)) != std::string::npos;)
                line.replace(at, c.password.size(), "***");
        error += "|" + line;
    }
    if (tail.empty()) error += "|o programa terminou sem dizer por quê.";
    return false;
}

// ---- local tables ----------------------------------------------------------------
bool isSqliteFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    // The content decides, not the extension. The length 16 is given explicitly because the header
    // ends in a zero byte, which would otherwise cut the comparison short.
    return in.gcount() == 16 && std::string_view(head, 16) == std::string_view("SQLite format 3\0", 16);
}

// A consistent copy of a local table, even while a station writes to it.
bool snapshot(const fs::path& from, const fs::path& to, std::string& error) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(src, 5000);
        if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
            int rc;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // A step of -1 copies all pages in one go. Busy or locked is tried again every 50 ms
            // until 30 seconds have passed, and then the last rc makes the copy fail.
            while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (std::chrono::steady_clock::now() > until) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            sqlite3_backup_finish(b);
            ok = rc == SQLITE_DONE;
        }
        // The backup calls leave their error in the destination connection, so the text is taken
        // from dst, before it is closed.
        if (!ok) error = "Erro ao copiar " + from.filename().string() + ": " + sqlite3_errmsg(dst);
    } else {
        error = "Erro ao abrir " + from.filename().string() + ": " + (src ? sqlite3_errmsg(src) : "sem memória");
    }
    // SQLite may hand out a connection even when opening fails, so both are closed on every path;
    // closing a null one does nothing.
    sqlite3_close(src);
    sqlite3_close(dst);
    return ok;
}

// ---- the archive ------------------------------------------------------------------
struct ZipProgress {
    const Progress* progress;
    int last = -1;
};

void zipProgress(zip_t*, double done, void* state) {
    auto* z = static_cast<ZipProgress*>(state);
    int percent = 50 + static_cast<int>(done * 50);
    if (percent != z->last && z->progress && *z->progress) {
        z->last = percent;
        (*z->progress)("Compactando os arquivos...", percent);
    }
}

// Must be called before zip_discard, which frees the archive together with its error.
std::string zipError(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

std::string stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

// Splits at blanks, with quotes around items that contain some: dados\*.db "C:\Meus Dados\*.*"
// gives two items. A missing closing quote takes the rest of the list, and an empty pair gives
// nothing. A quote inside an unquoted item is an ordinary character.
std::vector<std::string> splitList(std::string_view list) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < list.size()) {
        if (list[i] == ' ') {
            ++i;
            continue;
        }
        std::string item;
        if (list[i] == '"') {
            std::size_t end = list.find('"', i + 1);
            if (end == std::string_view::npos) end = list.size();
            item = std::string(list.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = list.find(' ', i);
            if (end == std::string_view::npos) end = list.size();
            item = std::string(list.substr(i, end - i));
            i = end;
        }
        if (!item.empty()) out.push_back(std::move(item));
    }
    return out;
}

// Splits the pattern at its last slash or backslash into folder and mask; "dados\" has no mask and
// counts as "*.*". A folder that does not exist gives an empty list rather than an error.
std::vector<File> expand(std::string_view pattern) {
    std::vector<File> out;
    std::size_t cut = pattern.find_last_of("\\/");
    std::string folder = cut == std::string_view::npos ? "." : std::string(pattern.substr(0, cut + 1));
    std::string mask(cut == std::string_view::npos ? pattern : pattern.substr(cut + 1));
    if (mask.empty()) mask = "*.*";
    fs::path dir = rt::path::resolve(folder);
    if (dir.empty()) dir = ".";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    auto take = [&](const fs::directory_entry& e) {
        std::error_code ec2;
        if (!e.is_regular_file(ec2) || skipped(e.path())) return;
        if (!maskMatches(mask, e.path().filename().string())) return;
        out.push_back({e.path().string(), entryName(e.path())});
    };
    // Only "*.*" goes down into subfolders. "*" matches the same names but, like the other masks,
    // stays in the folder itself.
    if (mask == "*.*")
        for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            take(*it);
    else
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            take(*it);
    // Directory iteration has no defined order; sorting makes the entries come out alike each
    // time.
    std::sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.entry < b.entry; });
    return out;
}

Result make(std::string_view fileList, std::string_view password, const Options& options,
            const Progress& progress) {
    Result r;
    auto fail = [&](std::string why) {
        r.ok = false;
        r.error = std::move(why);
        r.entries.clear();
        return r;
    };
    if (password.empty()) return fail("A senha da cópia de segurança não está configurada.");
    std::error_code ec;
    fs::path dest = rt::path::resolve(options.folder);
    if (options.folder.empty() || !fs::is_directory(dest, ec))
        return fail("A pasta de destino não existe: " + options.folder);

    Connection c;
    {
        rt::ini::IniFile cfg(options.configFile);
        c.host = cfg.get("Backup", "Host");
        c.port = cfg.get("Backup", "Port", "5432");
        c.user = cfg.get("Backup", "User");
        c.database = cfg.get("Backup", "Database");
        c.password = cfg.get("Backup", "Password");
    }
    if (c.database.empty()) return fail("O arquivo " + options.configFile + " não informa o banco de dados.");

    // libzip opens the added files only in zip_close, so this folder has to live until make
    // returns.
    WorkFolder work;
    if (!work.ok()) return fail("Não foi possível criar a pasta temporária da cópia.");

    if (progress) progress("Copiando o banco de dados...", 1);
    const fs::path dump = work / "banco.dump";
    std::string error;
    if (!runDump(c, options, work, dump, progress, error)) return fail(error);

    // The files of the list, each once.
    if (progress) progress("Copiando os arquivos locais...", 46);
    std::vector<File> files;
    std::set<std::string> seen;
    for (const std::string& pattern : splitList(fileList))
        for (File& f : expand(pattern)) {
            // The resolved path is the key, so a file matched by both "dados\*.*" and "dados\*.db"
            // goes in once, under the pattern that came first.
            std::string key = fs::weakly_canonical(f.local, ec).string();
            if (seen.insert(key).second) files.push_back(std::move(f));
        }
    int snap = 0;
    for (File& f : files)
        if (isSqliteFile(f.local)) {
            fs::path copy = work / ("tabela" + std::to_string(++snap));
            if (!snapshot(f.local, copy, error)) return fail(error);
            // Only the source is redirected to the snapshot; entry keeps the name of the original
            // file.
            f.local = copy.string();
        }

    // One name per second; a second archive in the same second gets a number.
    fs::path archive;
    for (int n = 1; n < 100; ++n) {
        std::string name = std::string(ArchivePrefix) + stamp() + (n > 1 ? "-" + std::to_string(n) : "") + ".zip";
        archive = dest / name;
        if (!fs::exists(archive, ec)) break;
    }
    int zerr = 0;
    // ZIP_EXCL makes this fail instead of touching an archive that appeared under the same name
    // after the check above.
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        std::string why = "Erro ao criar " + archive.string() + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return fail(why);
    }
    const std::string pw(password);
    auto add = [&](const std::string& local, const std::string& entry) {
        zip_source_t* src = zip_source_file(za, local.c_str(), 0, -1);
        if (!src) return false;
        zip_int64_t idx = zip_file_add(za, entry.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // After a successful zip_file_add the archive owns the source; only a refused one is
            // still ours to free.
            zip_source_free(src);
            return false;
        }
        if (zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), ZIP_EM_AES_256, pw.c_str()) < 0) return false;
        r.entries.push_back(entry);
        return true;
    };
    bool ok = add(dump.string(), "banco/" + c.database + ".dump");
    for (const File& f : files) {
        if (!ok) break;
        ok = add(f.local, f.entry);
    }
    if (!ok) {
        std::string why = "Erro ao preparar o arquivo de cópia: " + zipError(za);
        zip_discard(za);
        return fail(why);
    }
    // libzip keeps this pointer and calls back during zip_close, so zp has to stay alive until
    // then.
    ZipProgress zp{&progress};
    zip_register_progress_callback_with_state(za, 0.01, zipProgress, nullptr, &zp);
    // libzip writes to a temporary file beside the archive and renames it only
    // when everything was written: a failure leaves nothing behind.
    if (zip_close(za) != 0) {
        std::string why = "Erro ao gravar " + archive.string() + ": " + zipError(za);
        zip_discard(za);
        fs::remove(archive, ec);
        return fail(why);
    }
    // Encrypted already; still nobody else's to read.
    fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (progress) progress("Cópia concluída.", 100);
    r.ok = true;
    r.archive = archive.string();
    return r;
}

}  // namespace backup

// Returns 1 only when an archive was written. The folder offered is the one of the last successful
// copy, or the home folder if there is none.
std::uint8_t COPIADESEGURANCA(std::string_view fileList, std::string_view password) {
    const char* home = std::getenv("HOME");
    std::string folder = LEREGISTRO("utils", "Cópia de Segurança", "Pasta", home ? home : "");

    rt::ui::Window w("Cópia de Segurança", 460, 170);
    auto pasta = w.entry("Pasta de destino:", folder, "s200");
    auto situacao = w.prompt("Escolha a pasta onde gravar a cópia e tecle Iniciar.");
    auto barra = w.progress(0, 100);
    auto iniciar = w.button("&Iniciar").isDefault();
    auto cancelar = w.button("&Cancelar");
    w.open();
    std::uint8_t made = 0;
    while (auto e = w.next()) {
        if (e.pressed(iniciar)) {
            std::string chosen(rt::clip(folder));
            std::error_code ec;
            if (chosen.empty() || !fs::is_directory(rt::path::resolve(chosen), ec)) {
                rt::ui::message("A pasta de destino não existe:|" + chosen, "Aviso", rt::ui::Icon::Exclamation);
                w.select(pasta);
                continue;
            }
            // make runs inside this event and the window takes no other before it returns, so the
            // controls are switched off to show that there is no cancelling. The callback is
            // called only during make, which is why it can hold references to the local controls.
            pasta.disable();
            iniciar.disable();
            cancelar.disable();
            w.cursor(rt::ui::Cursor::Wait);
            backup::Options o;
            o.folder = chosen;
            backup::Result r = backup::make(fileList, password, o, [&](std::string_view status, int percent) {
                situacao.text(status);
                barra.value(percent);
            });
            w.cursor(rt::ui::Cursor::Normal);
            if (r.ok) {
                GRAVAREGISTRO("utils", "Cópia de Segurança", "Pasta", chosen);
                rt::ui::message("Cópia de segurança gravada em|" + r.archive, "Cópia de Segurança",
                                rt::ui::Icon::Information);
                made = 1;
            } else {
                rt::ui::message("A cópia de segurança não foi feita.|" + r.error, "Erro", rt::ui::Icon::Stop);
            }
            // The window closes after a failure as well; another attempt means calling the
            // function again.
            w.close();
        } else if (e.pressed(cancelar)) {
            w.close();
        }
    }
    return made;
}

}  // namespace utils
