// The three sources of the subscriber import: the fixed-width file, the
// lumoimp table and the pipe-separated file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <vector>

#include "data/connection.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/sqlarray.h"
#include "data/tables/passthrough.h"
#include "directory/import_run.h"
#include "directory/import_text.h"
#include "directory/importa.h"
#include "directory/registers.h"
#include "directory/text.h"
#include "platform/access/access.h"
#include "platform/utils.h"
#include "runtime/db/table.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/message.h"

namespace {

using lumo3::import::Line;

// Rows of the lumoimp table read at a time; lines of the pipe file looked up
// and written at a time (one statement per list, whatever the count).
constexpr std::size_t TablePage = 10000, PipeBatch = 10000;

// The import file, opened through the table for its checks and its lock
// (other writers kept out); its lines are read as import::TextFile decides.
template <rt::db::Encoding E>
struct ImportFile {
    rt::String<600> linha;
    static const rt::db::TableDecl& decl() {
        static const rt::db::TableDecl d = rt::db::declare<ImportFile>("arqimp", "ARQIMP", rt::db::Driver::ASCII)
                                               .encoding(E)
                                               .field("LINHA", &ImportFile::linha)
                                               .done();
        return d;
    }
};
thread_local rt::db::TableOf<ImportFile<rt::db::Encoding::Windows1252>> fixedFile;
thread_local rt::db::TableOf<ImportFile<rt::db::Encoding::Guess>> pipeFile;

void erro(const std::string& text) { rt::ui::message(text, "Erro", rt::ui::Icon::Stop, rt::ui::Ok); }

bool confirmed(const std::string& question) {
    return rt::ui::message(question, "Confirme", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) == rt::ui::Yes;
}

// The import file of a run: asked for, opened with other writers kept out
// (or the message of what went wrong), under the wait cursor; closed and
// the cursor restored when the run ends.
class Reading {
public:
    Reading(rt::db::Table& t, const std::string& file) : t_(t) {
        if (!confirmed("Confirme importar assinantes do arquivo \"" + file + "\"?")) return;
        t.setName(file);
        if (t.openExclusive() != 0) {
            std::string quoted = "\"" + file + "\"";
            int code = rt::db::errorcode();
            if (code == rt::db::FileNotFoundErr || code == rt::db::PathNotFoundErr) {
                auto slash = file.rfind('/');
                struct stat st;
                bool folder = slash == std::string::npos || slash == 0 ||
                              (::stat(file.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
                lumo3::aviso(folder ? "Arquivo " + quoted + " nao encontrado!" : std::string("Diretório inválido!"));
            } else {
                erro("Erro (" + std::to_string(code) + ") ao abrir o arquivo " + quoted + "!");
            }
            return;
        }
        open_ = true;
        rt::ui::setCursor(rt::ui::Cursor::Wait);
        t.set();
    }
    ~Reading() {
        if (!open_) return;
        t_.close();
        rt::ui::setCursor(rt::ui::Cursor::Normal);
    }
    explicit operator bool() const { return open_; }

private:
    rt::db::Table& t_;
    bool open_ = false;
};

std::string cut(std::string_view s, std::size_t n) { return std::string(rt::clip(rt::charPrefix(s, n))); }

// Whether a text reaches the server the same sent in pieces as sent whole
// (staging drops carriage returns and NULs).
bool plain(std::string_view s) { return s.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos; }

// The address of "ENDEREÇO DIVERGE: ..." as each source writes it, over the
// staged line: the fixed-width file's street type, street and house number;
// lumoimp's type and street as the table holds them.
const char* const FixedDivergence = "coalesce(l.tipologr, '') || ' ' || coalesce(l.rua, l.endereco, '') || ', ' || l.numero";
const char* const TableDivergence = "coalesce(l.tipo, '') || ' ' || coalesce(l.rua, '')";

// What reading the file left out, told once at the end of a run.
void tellSummary(const lumo3::import::TextFile& text) {
    std::string s = text.summary();
    if (!s.empty()) lumo3::aviso("Importação do arquivo com ressalvas:|" + s);
}

// A text of digits as its number (surrounding blanks aside); -1 otherwise.
long long digits(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    s = rt::clip(s);
    if (s.empty() || s.size() > 12) return -1;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Characters of a line by their 1-based positions.
class Columns {
public:
    explicit Columns(std::string_view s) : s_(s) {
        for (std::size_t i = 0; i < s.size(); ++i)
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) at_.push_back(i);
        at_.push_back(s.size());
    }
    std::string operator()(std::size_t from, std::size_t length) const {
        std::size_t a = std::min(from - 1, at_.size() - 1), b = std::min(from - 1 + length, at_.size() - 1);
        return std::string(s_.substr(at_[a], at_[b] - at_[a]));
    }

private:
    std::string_view s_;
    std::vector<std::size_t> at_;
};

// The text after the character that follows position i (a comma and the
// blank after it).
std::string afterSeparator(const std::string& s, std::size_t i) {
    std::size_t k = i + 1;
    if (k < s.size()) {
        ++k;
        while (k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) ++k;
    }
    return k < s.size() ? s.substr(k) : std::string();
}

// "BRASIL, AV" is the street BRASIL of type AV; "PAULO, SAO, R" the street
// SAO PAULO of type R. An address without a comma is all street.
void splitAddress(const std::string& address, std::string& type, std::string& street) {
    auto c1 = address.find(',');
    if (c1 == std::string::npos) {
        type.clear();
        street = address;
        return;
    }
    auto c2 = address.find(',', c1 + 1);
    if (c2 == std::string::npos) {
        type = afterSeparator(address, c1);
        street = address.substr(0, c1);
    } else {
        type = afterSeparator(address, c2);
        std::string head = afterSeparator(address.substr(0, c2), c1);
        street = head + " " + address.substr(0, c1);
    }
    type = cut(type, 4);
}

// "R. PAULO, SAO" is "R. SAO PAULO".
std::string abbreviatedAddress(const std::string& t) {
    auto b = t.find(' '), k = t.find(',');
    if (b == std::string::npos || k == std::string::npos) return t;
    std::string out = t.substr(0, b);
    out += t.substr(k + 1);
    if (k > b) out += t.substr(b, k - b);
    return out;
}

// The municipality whose name is `name`, case and accents aside; 0 when none.
rt::Long municipalityNamed(const std::string& name) {
    std::string id = QUERYSQL("SELECT id_municipio FROM lumo.municipios WHERE upper(to_ascii(nome::text)) = "
                              "upper(to_ascii(" + lumo3::TXTSQL(name) + "::text)) ORDER BY id_municipio LIMIT 1");
    return std::strtol(id.c_str(), nullptr, 10);
}

bool keepGoing(const lumo3::ImportProgress& progress, rt::Long n) {
    if (rt::proc::ending()) return false;
    return !progress || progress(n);
}


// A line of the pipe file cut at its bars: at most 15 fields of at most 80
// characters; `more` tells that further fields were left out.
std::vector<std::string> pipeFields(std::string_view line, bool& more) {
    std::vector<std::string> f(15);
    line = rt::clip(line);
    std::size_t start = 0;
    more = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        auto bar = line.find('|', start);
        std::size_t end = bar == std::string_view::npos ? line.size() : bar;
        if (start > end) break;
        f[i] = std::string(rt::charPrefix(line.substr(start, end - start), 80));
        start = end + 1;
        more = bar != std::string_view::npos && i + 1 == f.size();
    }
    return f;
}

// Batches made on a thread of their own, one ahead of their use: next()
// waits for the one being made and starts the one after it unless it was
// the file's last. Left early, the batch being made is waited for.
template <class Batch>
class ReadAhead {
public:
    explicit ReadAhead(std::function<Batch()> make) : make_(std::move(make)), ahead_(start()) {}
    Batch next() {
        Batch b = ahead_.get();
        if (!b.last) ahead_ = start();
        return b;
    }

private:
    std::future<Batch> start() { return std::async(std::launch::async, make_); }
    std::function<Batch()> make_;
    std::future<Batch> ahead_;
};

// A batch of the pipe file's lines cut at their bars, read on a thread of
// its own while the batch before is written; what reading left out comes
// with it (TextFile::hold), to count as the lines are reached.
struct PipeLines {
    std::vector<std::vector<std::string>> fields;
    std::vector<bool> more;   // fields left out past the 15th
    std::vector<lumo3::import::TextFile::Held> held;
    bool last = false;        // the file ends with it
};

PipeLines readPipe(lumo3::import::TextFile& text) {
    PipeLines b;
    b.fields.reserve(PipeBatch);
    std::string line;
    while (b.fields.size() < PipeBatch) {
        if (!text.next(line)) {
            b.last = true;
            break;
        }
        bool more = false;
        b.fields.push_back(pipeFields(line, more));
        b.more.push_back(more);
    }
    b.held = text.held();
    return b;
}

// The first word of a pipe file's address, as the street-type table
// describes it ("Avenida" is "Av."); empty when the address is one word.
std::string streetWord(const std::string& field) {
    auto blank = field.find(' ');
    std::string word = blank == std::string::npos ? std::string() : field.substr(0, blank);
    if (word == "Estrada") return "Est.";
    if (word == "Avenida") return "Av.";
    if (word == "Rodovia") return "Rod.";
    return word;
}

// Rows of a lookup statement through the pass-through table: each row's
// columns handed to `row`. False when the statement was refused (shown).
bool eachRow(const std::string& statement, const std::function<void(const SqlRecord&)>& row) {
    if (QUERYSQL(statement, &sql).empty()) return rt::db::errorcode() == rt::db::RecordNotAvailable;
    do row(sql.rec);
    while (sql.next() == 0);
    return true;
}

// The texts as rows of a one-column VALUES list.
std::string valuesOf(const std::vector<std::string>& texts) {
    std::string v;
    for (const auto& t : texts) v += (v.empty() ? "(" : ",(") + lumo3::TXTSQL(t) + "::text)";
    return v;
}

// What the pipe source knows of the directory while it runs: the lookups of
// a batch of lines answered by one statement each, and what the run itself
// wrote (a phone added, a name or street brought up to date) laid over them.
class PipeDirectory {
public:
    explicit PipeDirectory(rt::Long municipality) : municipality_(municipality) {}

    struct Subscriber {
        bool found = false;
        std::string nome, endereco;
    };
    static std::string phoneKey(const std::string& number, rt::Long extension) {
        return number + "|" + std::to_string(extension);
    }

    // Reads what the lines' fields need; false when a statement was refused.
    bool load(const std::vector<std::vector<std::string>>& lines) {
        std::vector<std::string> words, names;
        SqlArray phoneNumbers("text"), phoneExtensions("bigint");
        for (const auto& f : lines) {
            std::string w = streetWord(f[1]);
            if (!types_.count(w) && std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
            std::string b = cut(f[2], 80);
            if (!bairros_.count(b) && std::find(names.begin(), names.end(), b) == names.end()) names.push_back(b);
            for (int p = 3; p <= 11; p += 2) {
                std::string number = cut(utils::SOALFANUM(f[p]), 13);
                if (number.empty()) continue;
                rt::Long ext = std::strtol(f[p + 1].c_str(), nullptr, 10);
                std::string key = phoneKey(number, ext);
                if (owners_.count(key)) continue;
                owners_[key] = 0;
                phoneNumbers.add(number);
                phoneExtensions.add(ext);
            }
        }
        for (const auto& w : words) types_[w] = ".";
        for (const auto& b : names) bairros_[b] = "";
        if (!words.empty() &&
            !eachRow("SELECT v.w, (SELECT abrev FROM lumo.tipologr WHERE upper(rtrim(descricao)) = upper(v.w) ORDER "
                     "BY abrev LIMIT 1) FROM (VALUES " + valuesOf(words) + ") v(w)",
                     [&](const SqlRecord& r) {
                         if (!r.c2.blank()) types_[std::string(r.c1.clipped())] = std::string(r.c2.clipped());
                     }))
            return false;
        if (!names.empty() &&
            !eachRow("SELECT v.n, (SELECT min(id_bairro) FROM lumo.bairros WHERE id_municipio = " +
                     std::to_string(municipality_) + " AND upper(rtrim(nome)) = upper(v.n)) FROM (VALUES " +
                     valuesOf(names) + ") v(n)",
                     [&](const SqlRecord& r) { bairros_[std::string(r.c1.clipped())] = std::string(r.c2.clipped()); }))
            return false;
        std::vector<std::string> ids;
        if (!phoneNumbers.empty() &&
            // (only the phones someone owns come back: the others stay 0)
            !eachRow("SELECT v.n, v.e, f.id FROM unnest(" + phoneNumbers.sql() + ", " + phoneExtensions.sql() +
                     ") v(n, e) JOIN LATERAL (SELECT id_assinante id FROM lumo.telefones t WHERE t.ddd = 48 AND "
                     "t.telefone = v.n::char(13) AND t.ramal = v.e AND t.id_assinante + 0 > 0 ORDER BY t.id_telefone + 0 "
                     "LIMIT 1) f ON true",
                     [&](const SqlRecord& r) {
                         rt::Long id = std::strtol(std::string(r.c3.clipped()).c_str(), nullptr, 10);
                         owners_[phoneKey(std::string(r.c1.clipped()), std::strtol(std::string(r.c2.clipped()).c_str(),
                                                                                   nullptr, 10))] = id;
                         if (id > 0 && !subscribers_.count(id)) ids.push_back(std::to_string(id));
                     }))
            return false;
        if (ids.empty()) return true;
        std::string in;
        for (const auto& id : ids) in += (in.empty() ? "" : ",") + id;
        for (const auto& id : ids) subscribers_[std::strtol(id.c_str(), nullptr, 10)] = {};
        return eachRow("SELECT id_assinante, rtrim(nome), rtrim(endereco) FROM lumo.assinantes WHERE id_assinante IN (" +
                           in + ")",
                       [&](const SqlRecord& r) {
                           subscribers_[std::strtol(std::string(r.c1.clipped()).c_str(), nullptr, 10)] = {
                               true, std::string(r.c2.clipped()), std::string(r.c3.clipped())};
                       });
    }

    const std::string& streetType(const std::string& word) { return types_[word]; }
    const std::string& bairro(const std::string& name) { return bairros_[cut(name, 80)]; }
    rt::Long owner(const std::string& number, rt::Long extension) { return owners_[phoneKey(number, extension)]; }
    void ownedBy(const std::string& number, rt::Long extension, rt::Long subscriber) {
        owners_[phoneKey(number, extension)] = subscriber;
    }
    Subscriber& subscriber(rt::Long id) { return subscribers_[id]; }
    // Forgets what a batch read; what the run wrote is kept in the lookups of
    // the next batch by reading it again.
    void clear() {
        owners_.clear();
        subscribers_.clear();
    }

private:
    rt::Long municipality_;
    std::map<std::string, std::string> types_, bairros_;
    std::map<std::string, rt::Long> owners_;
    std::map<rt::Long, Subscriber> subscribers_;
};

// The log texts of a new subscriber and of a new phone are made on the
// server (PipeRows): a line sends the code of the row and the phone's number
// alone. A number beyond plain ASCII goes with its text made here (padded in
// bytes, where the server would pad in characters).
const char* const PipeNewSubscriber = "S";
const char* const PipeNewPhone = "T";

// What one line of the pipe file writes: its subscriber made or brought up to
// date, its new phones, and their log rows in order (operation or code, text).
struct PipeLine {
    rt::Long id = 0;   // the subscriber; a made one's stand-in (below 0) until a batch is written
    bool created = false;
    std::string nome, tipologr, endereco, bairro;   // a made subscriber's
    bool newName = false, newStreet = false;         // a known one's name or street brought up to date
    std::vector<std::pair<std::string, rt::Long>> phones;
    std::vector<std::pair<std::string, std::string>> logs;   // operation, text
    std::vector<std::pair<std::string, std::string>> contacts;   // code, text

    void log(const std::string& operation, const std::string& text) { logs.push_back({operation, text}); }
    void phone(const std::string& number, rt::Long extension) {
        phones.push_back({number, extension});
        if (std::all_of(number.begin(), number.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            log(PipeNewPhone, number);
            contacts.push_back({PipeNewPhone, number});
            return;
        }
        std::string padded = number;
        padded.resize(13, ' ');
        log("INCTEL", "TELEFONE (48) " + padded + " INCLUIDO NO ASSINANTE");
        contacts.push_back({"", "TELEFONE (48) " + padded + " INCLUIDO NO ASSINANTE"});
    }
    bool empty() const { return !created && !newName && !newStreet && phones.empty() && logs.empty(); }
};

// The rows of a batch of lines in line order, each list as one array per
// column; the subscriber ids as `id` says (stand-ins resolved). Each list is
// inserted in its arrays' order (one function scan feeding the insert; a
// sort there cost about as much as writing the rows), so the rows take their
// ids in line order.
struct PipeRows {
    using Array = SqlArray;
    Array sId{"bigint"}, sNome{"text"}, sTipo{"text"}, sEndereco{"text"}, sBairro{"bigint"};
    Array pId{"bigint"}, pNumber{"text"}, pExt{"bigint"}, pType{"text"};
    Array lId{"bigint"}, lOp{"text"}, lText{"text"};
    Array cId{"bigint"}, cCode{"text"}, cText{"text"};
    std::map<rt::Long, std::pair<std::optional<std::string>, std::optional<std::string>>> updates;   // name, street

    void add(const PipeLine& w, rt::Long id) {
        if (w.created) {
            sId.add(id);
            sNome.add(w.nome);
            sTipo.add(w.tipologr);
            sEndereco.add(w.endereco);
            if (w.bairro.empty()) sBairro.null();
            else sBairro.add(rt::Long(std::strtoll(w.bairro.c_str(), nullptr, 10)));
        }
        // A subscriber brought up to date twice keeps the last texts.
        if (w.newName) updates[id].first = w.nome;
        if (w.newStreet) updates[id].second = w.endereco;
        for (const auto& [number, extension] : w.phones) {
            pId.add(id);
            pNumber.add(number);
            pExt.add(extension);
            pType.add(std::string_view(extension != 0 ? "R" : "T"));
        }
        for (const auto& [operation, text] : w.logs) {
            lId.add(id);
            lOp.add(operation);
            lText.add(text);
        }
        for (const auto& [code, text] : w.contacts) {
            cId.add(id);
            cCode.add(code);
            cText.add(text);
        }
    }
    static std::string unnest(std::initializer_list<const Array*> arrays) {
        std::string s = "unnest(";
        for (const Array* a : arrays) s += (s.size() > 7 ? ", " : "") + a->sql();
        return s + ")";
    }
    // The statements that write them, in order.
    std::vector<std::string> statements(const std::string& login, rt::Long municipality) const {
        std::vector<std::string> s;
        const std::string phoneText = "'TELEFONE (48) ' || rpad(v.h, 13) || ' INCLUIDO NO ASSINANTE'";
        if (!sId.empty())
            s.push_back("INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, tipologr, endereco, numero, "
                        "id_bairro, id_municipio, cliente_lista, cliente_web, site) SELECT v.id, 'F', v.nome, v.tipo, "
                        "v.endereco, 0, v.bairro, " + std::to_string(municipality) + ", 'N', 'N', 'N' FROM " +
                        unnest({&sId, &sNome, &sTipo, &sEndereco, &sBairro}) + " v(id, nome, tipo, endereco, bairro)");
        if (!updates.empty()) {
            Array id{"bigint"}, sn{"boolean"}, nome{"text"}, se{"boolean"}, endereco{"text"};
            for (const auto& [i, texts] : updates) {
                id.add(i);
                sn.flag(texts.first.has_value());
                nome.add(texts.first.value_or(""));
                se.flag(texts.second.has_value());
                endereco.add(texts.second.value_or(""));
            }
            s.push_back("UPDATE lumo.assinantes a SET nome = CASE WHEN v.sn THEN v.nome ELSE a.nome END, endereco = "
                        "CASE WHEN v.se THEN v.endereco ELSE a.endereco END FROM " +
                        unnest({&id, &sn, &nome, &se, &endereco}) + " v(id, sn, nome, se, endereco) WHERE "
                        "a.id_assinante = v.id");
        }
        if (!pId.empty())
            s.push_back("INSERT INTO lumo.telefones (id_assinante, ddd, telefone, ramal, tipo, listar, conferido) "
                        "SELECT v.id, 48, v.n, v.e, v.t, 'A', 'S' FROM " + unnest({&pId, &pNumber, &pExt, &pType}) +
                        " v(id, n, e, t)");
        if (!lId.empty())
            s.push_back("INSERT INTO lumo.log (id_assinante, usuario, operacao, historico) SELECT v.id, 'IMPORTACAO', "
                        "CASE v.o WHEN 'S' THEN 'INCASS' WHEN 'T' THEN 'INCTEL' ELSE v.o END, CASE v.o WHEN 'S' THEN "
                        "'INCLUIDO NOVO ASSINANTE' WHEN 'T' THEN " + phoneText + " ELSE v.h END FROM " +
                        unnest({&lId, &lOp, &lText}) + " v(id, o, h)");
        if (!cId.empty())
            s.push_back("INSERT INTO lumo.lumolog (id_lumoassi, data, hora, usuario, solicitante, descricao) SELECT "
                        "v.id, current_date, localtime(0), " + lumo3::TXTSQL(login) + ", 'IMPORTAÇÃO', CASE v.o WHEN 'S' THEN "
                        "'INCLUINDO NOVO ASSINANTE' WHEN 'T' THEN " + phoneText + " ELSE v.h END FROM " +
                        unnest({&cId, &cCode, &cText}) + " v(id, o, h)");
        return s;
    }
};

// Writes one line whole (the line commits by itself); the subscriber's id,
// 0 when a statement was refused (shown).
rt::Long writeLine(const PipeLine& w, rt::Long municipality, const std::string& login) {
    rt::Long id = w.id;
    if (w.created) {
        std::string got = QUERYSQL("SELECT nextval('lumo.assinantes_id_assinante_seq')");
        if (got.empty()) return 0;
        id = std::strtol(got.c_str(), nullptr, 10);
    }
    PipeRows rows;
    rows.add(w, id);
    auto s = rows.statements(login, municipality);
    bool several = s.size() > 1;
    if (several) {
        if (QUERYSQL("begin").empty()) return 0;
        s.push_back("commit");
    }
    for (const auto& statement : s)
        if (QUERYSQL(statement).empty()) {
            if (several) startup::exec("rollback");
            return 0;
        }
    return id;
}

// Writes a batch of lines in one transaction, the made subscribers' ids
// taken in line order. False (rolled back, nothing shown) when a statement
// failed.
bool writeBatch(const std::vector<PipeLine>& lines, rt::Long municipality, const std::string& login) {
    std::size_t made = 0;
    for (const auto& w : lines) made += w.created;
    std::vector<rt::Long> ids;
    if (made > 0) {
        // Taken in order and told as runs of consecutive ids (one row unless
        // another station took some meanwhile).
        startup::Outcome o;
        for (const auto& r : startup::allRows("SELECT min(id), max(id) FROM (SELECT id, id - row_number() OVER (ORDER "
                                              "BY id) run FROM (SELECT nextval('lumo.assinantes_id_assinante_seq') id "
                                              "FROM generate_series(1, " + std::to_string(made) + ")) n) r GROUP BY "
                                              "run ORDER BY 1", &o))
            for (rt::Long id = std::strtol(r.at(0).c_str(), nullptr, 10), last = std::strtol(r.at(1).c_str(), nullptr, 10);
                 id <= last && ids.size() <= made; ++id)
                ids.push_back(id);
        if (!o.ok || ids.size() != made) return false;
    }
    PipeRows rows;
    for (const auto& w : lines) rows.add(w, w.id < 0 ? ids.at(std::size_t(-w.id - 1)) : w.id);
    if (!startup::exec("begin").ok) return false;
    for (const auto& statement : rows.statements(login, municipality))
        if (!startup::exec(statement).ok) {
            startup::exec("rollback");
            return false;
        }
    if (startup::exec("commit").ok) return true;
    startup::exec("rollback");
    return false;
}
// A batch of the fixed-width file, parsed on a thread of its own while the
// batch before is sent: its lines' staging statement and what the
// connection's thread still checks in line order (the municipality named,
// where it changes; the error that ends the file).
struct FixedBatch {
    struct Check {
        rt::Long line = 0;
        std::string town, error;   // the town named, or the line's error
    };
    rt::Long lines = 0;            // lines of the file read up to the batch's end
    std::vector<Check> checks;
    std::string statement;         // stages its lines ("" none)
    rt::Long staged = 0;
    bool last = false;             // the file ends with it (or its error)
};

// The fixed-width file read batch by batch; no database work.
class FixedReader {
public:
    // `municipality`: the one every line belongs to.
    FixedReader(lumo3::import::TextFile& text, rt::Long municipality) : text_(text), municipality_(municipality) {}

    FixedBatch next() {
        FixedBatch b;
        std::vector<Line> lines;
        lines.reserve(lumo3::import::Batch);
        std::string raw;
        while (lines.size() < lumo3::import::Batch) {
            if (!text_.next(raw)) {
                b.last = true;
                break;
            }
            ++n_;
            // Blank to the record's 600 positions, as the old layout reads it.
            raw.append(600 - std::min<std::size_t>(600, rt::charCount(raw)), ' ');
            Columns c(raw);
            std::string name = c(13, 60);
            if (name.rfind("TP", 0) == 0) continue;
            std::string phone = c(1, 8);
            if (digits(phone) < 10000000) continue;
            Line l;
            char kind = c(577, 1).empty() ? ' ' : c(577, 1)[0];
            l.pessoa = kind == 'T' ? "F" : kind == 'F' ? "J" : "";
            std::string town = std::string(rt::clip(c(459, 30)));
            if (!town_ || *town_ != town) {
                b.checks.push_back({n_, town, {}});
                town_ = town;
            }
            // DDD and house number reach the statements as numbers only.
            long long ddd = digits(c(11, 2)), number = rt::clip(c(403, 6)).empty() ? 0 : digits(c(403, 6));
            if (ddd < 0 || number < 0 || number > 2147483647) {
                b.checks.push_back({n_, {}, "Linha " + std::to_string(n_) + (ddd < 0 ? ": DDD inválido!" : ": número inválido!")});
                b.last = true;
                break;
            }
            l.municipio = municipality_;
            l.ddd = static_cast<rt::Long>(ddd);
            l.numero = static_cast<rt::Long>(number);
            l.telefone = phone;
            l.nome = cut(name, 60);
            std::string type, street;
            splitAddress(std::string(rt::clip(c(283, 80))), type, street);
            l.tipologr = type;
            l.endereco = cut(street, 60);
            // The log texts go only where the run's own form of them
            // (FixedDivergence, the DDD's number) would not give the same.
            const std::string shown(rt::clip(street)), numberText = c(403, 6);
            if (shown != l.endereco) l.rua = shown;
            if (rt::clip(numberText) != std::to_string(number) || !plain(shown) || !plain(type))
                l.divend = "ENDEREÇO DIVERGE: " + std::string(rt::clip(type)) + " " + shown + ", " + numberText;
            l.bairro = cut(c(429, 30), 30);
            l.bairroNovo = cut(JLOWER(l.bairro), 30);
            l.atividade = cut(c(497, 50), 60);
            l.nomeAbrev = l.pessoa == "J"
                              ? l.nome
                              : cut(std::string(rt::clip(c(168, 40))) + " " + std::string(rt::clip(c(148, 20))), 60);
            l.enderecoAbrev = cut(abbreviatedAddress(std::string(rt::clip(c(363, 40)))), 60);
            if (c(11, 2) != std::to_string(ddd)) l.inctel = "TELEFONE (" + c(11, 2) + ") " + phone + " INCLUIDO NO ASSINANTE";
            lines.push_back(std::move(l));
        }
        b.lines = n_;
        b.staged = rt::Long(lines.size());
        b.statement = staging_.statement(lines);
        return b;
    }
private:
    lumo3::import::TextFile& text_;
    rt::Long municipality_;
    lumo3::import::Staging staging_;
    std::optional<std::string> town_;   // the last line's
    rt::Long n_ = 0;
};

// A row of the lumoimp table as read.
struct TableRow {
    std::string id, nome, logradouro, rua, bairro, municipio, ddd, telefone, atividade;
};

// The staging of a page of lumoimp rows, each with its municipality; no
// database work.
std::string tableStaging(const std::vector<TableRow>& rows, const std::vector<rt::Long>& municipalities,
                         lumo3::import::Staging& staging) {
    std::vector<Line> lines;
    lines.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TableRow& r = rows[i];
        // "3333 4444" is 33334444, "333 4444" 3334444.
        std::string t = r.telefone;
        if (t.size() < 5 || t[4] == ' ') t = t.substr(0, 4) + (t.size() > 5 ? t.substr(5, 4) : "");
        else if (t[3] == ' ') t = t.substr(0, 3) + t.substr(4, 4);
        long long ddd = digits(r.ddd);
        if (r.ddd.empty() || ddd < 0 || digits(t) <= 10000000) continue;
        Line l;
        l.municipio = municipalities[i];
        l.ddd = static_cast<rt::Long>(ddd);
        l.telefone = cut(t, 13);
        l.pessoa = rt::clip(r.atividade).empty() ? "F" : "J";
        l.atividade = cut(r.atividade, 60);
        l.nome = cut(r.nome, 60);
        l.nomeAbrev = l.nome;
        std::string type = r.logradouro, street = r.rua;
        l.tipologr = rt::lower(type.empty() ? "." : type);
        l.endereco = cut(JLOWER(street.empty() ? "." : street), 60);
        l.enderecoAbrev = cut(street.empty() ? "." : street, 60);
        l.rua = street;
        l.tipo = type;
        l.bairro = cut(r.bairro, 30);
        l.bairroNovo = cut(JLOWER(l.bairro), 30);
        // The log texts are the run's own forms of them (TableDivergence).
        if (!plain(type) || !plain(street)) l.divend = "ENDEREÇO DIVERGE: " + type + " " + street;
        lines.push_back(std::move(l));
    }
    return staging.statement(lines);
}
}  // namespace

namespace lumo3 {

bool importFixedWidth(const std::string& file, rt::Long municipality, const ImportProgress& progress) {
    Reading reading(fixedFile, file);
    if (!reading) return false;
    // Its positions are bytes of the Windows code page: a UTF-8 file would
    // shift them and store its accents garbled.
    import::TextFile text(true);
    if (!text.open(file)) {
        erro("Não foi possível ler o arquivo \"" + file + "\"!");
        return false;
    }
    if (text.utf8Text()) {
        erro("O arquivo \"" + file + "\" está em UTF-8, mas a origem System lê arquivos em Windows-1252 (ANSI).|"
             "Nada foi importado. Grave o arquivo em Windows-1252 e importe-o de novo.");
        return false;
    }

    import::Run run(import::Compare::Exact, "INCLUINDO NOVO ASSINANTE", FixedDivergence);
    if (!run.begin() || !run.municipality(municipality)) return false;
    FixedReader reader(text, municipality);
    std::map<std::string, rt::Long> municipalities;
    rt::Long n = 0, staged = 0;
    // The next batch is parsed while this one is sent (declared last: a run
    // ending early waits here for the batch being parsed).
    ReadAhead<FixedBatch> ahead([&reader] { return reader.next(); });
    for (bool more = true; more;) {
        FixedBatch batch = ahead.next();
        more = !batch.last;
        for (const auto& check : batch.checks) {
            while (n < check.line)
                if (!keepGoing(progress, ++n)) return false;
            if (!check.error.empty()) {
                erro(check.error);
                return false;
            }
            auto found = municipalities.find(check.town);
            if (found == municipalities.end())
                found = municipalities.emplace(check.town, municipalityNamed(check.town)).first;
            if (found->second != municipality) {
                erro("Município selecionado não confere com município do arquivo!");
                return false;
            }
        }
        while (n < batch.lines)
            if (!keepGoing(progress, ++n)) return false;
        if (!run.stage(batch.statement)) return false;
        staged += batch.staged;
    }
    // A file without a single phone line (empty, or not this layout) would
    // leave every phone of the municipality unconfirmed.
    if (staged == 0) {
        aviso("Arquivo sem registros!|Nenhuma linha do arquivo traz um telefone: nada foi alterado.");
        return false;
    }
    if (!run.commit()) return false;
    import::endMessage(run.known());
    tellSummary(text);
    return true;
}

bool importTable(const ImportProgress& progress, const std::function<void(const std::string&)>& showName) {
    if (!confirmed("Confirme importar assinantes da tabela do banco de dados (lumoimp)?")) return false;
    std::string exists = QUERYSQL("SELECT CASE WHEN to_regclass('lumoimp') IS NULL THEN 0 ELSE 1 END");
    if (exists.empty()) return false;
    if (exists != "1") {
        aviso("Tabela de importação (lumoimp) não encontrada!");
        return false;
    }
    import::Run run(import::Compare::Folded, "INCLUIDO NOVO ASSINANTE", TableDivergence);
    if (!run.begin()) return false;
    std::map<std::string, rt::Long> municipalities;
    rt::Long n = 0;
    std::string last = "-2147483648";
    bool reading = true;
    import::Staging staging;
    // A page's lines are made while the page before is sent and the next one
    // read (declared last: a run ending early waits here for them).
    std::future<std::string> ahead;
    // Pages in key order: the pass-through buffer is free between them.
    while (reading) {
        std::vector<TableRow> rows;
        if (QUERYSQL("SELECT left(rua, 80), id, left(nome, 79), left(logradouro, 4), left(bairro, 60), "
                     "left(municipio, 60), ddd, left(telefone, 20), left(atividade, 79) FROM lumoimp WHERE id > " +
                         last + " ORDER BY id LIMIT " + std::to_string(TablePage),
                     &sql)
                .empty()) {
            if (rt::db::errorcode() != rt::db::RecordNotAvailable) return false;   // refused: shown
            break;
        }
        do {
            auto& r = sql.rec;
            rows.push_back({std::string(r.c2.clipped()), std::string(r.c3.clipped()), std::string(r.c4.clipped()),
                            std::string(r.c1.clipped()), std::string(r.c5.clipped()), std::string(r.c6.clipped()),
                            std::string(r.c7.clipped()), std::string(r.c8.str()), std::string(r.c9.clipped())});
        } while (sql.next() == 0);
        last = rows.back().id;
        const bool full = rows.size() == TablePage;
        std::vector<rt::Long> ids;
        for (const TableRow& r : rows) {
            if (!keepGoing(progress, ++n)) return false;
            if (showName) showName(r.nome);
            auto found = municipalities.find(r.municipio);
            if (found == municipalities.end()) {
                rt::Long id = municipalityNamed(r.municipio);
                if (id == 0) {
                    aviso("Município (" + r.municipio + ") não encontrado!");
                    reading = false;
                    break;
                }
                if (!run.municipality(id)) return false;
                found = municipalities.emplace(r.municipio, id).first;
            }
            ids.push_back(found->second);
        }
        rows.resize(ids.size());
        std::string before = ahead.valid() ? ahead.get() : std::string();
        ahead = std::async(std::launch::async, [&staging, rows = std::move(rows), ids = std::move(ids)] {
            return tableStaging(rows, ids, staging);
        });
        if (!run.stage(before)) return false;
        if (!full) break;
    }
    if (ahead.valid() && !run.stage(ahead.get())) return false;
    if (!run.commit()) return false;
    import::endMessage(run.known());
    return true;
}

bool importPipe(const std::string& file, rt::Long municipality, const ImportProgress& progress) {
    Reading reading(pipeFile, file);
    if (!reading) return false;
    import::TextFile text(false);
    if (!text.open(file)) {
        erro("Não foi possível ler o arquivo \"" + file + "\"!");
        return false;
    }
    // Another station importing this municipality is refused at once.
    std::string lock = "(19, " + std::to_string(municipality) + ")";
    std::string got = QUERYSQL("SELECT CASE WHEN pg_try_advisory_lock" + lock + " THEN 1 ELSE 0 END");
    if (got != "1") {
        if (!got.empty()) aviso("Importação deste município em andamento em outra estação!");
        return false;
    }
    struct Unlock {
        std::string lock;
        ~Unlock() { QUERYSQL("SELECT pg_advisory_unlock" + lock); }
    } unlock{lock};

    const std::string login(
        rt::charPrefix(useraccess::ds_CurrentLogin(useraccess::Operator(AppNumQueue.appnum())), 12));
    PipeDirectory directory(municipality);
    // What line n (its fields f) writes, from what the directory and the
    // earlier lines hold; `say` gets the line's messages, `skip` the number
    // of a line left out (its first phone blank), for the summary.
    auto decide = [&](const std::vector<std::string>& f, bool more, rt::Long n,
                      const std::function<void(const std::string&)>& say,
                      const std::function<void(rt::Long)>& skip) -> std::optional<PipeLine> {
        if (more) say("Mais de 15 campos! Limite de campos excedido!|Linha: " + std::to_string(n) + "|Registro: " + f[0]);
        std::string first = cut(utils::SOALFANUM(f[3]), 13);
        if (first.empty()) {
            skip(n);
            return std::nullopt;
        }
        PipeLine w;
        std::string type = directory.streetType(streetWord(f[1]));
        w.endereco = cut(type == "." ? f[1] : f[1].substr(f[1].find(' ') + 1), 60);
        w.nome = cut(f[0], 60);
        rt::Long extension = std::strtol(f[4].c_str(), nullptr, 10);
        w.id = directory.owner(first, extension);
        w.created = w.id == 0;
        if (w.created) {
            w.tipologr = type;
            w.bairro = directory.bairro(f[2]);
            w.log(PipeNewSubscriber, "");
            w.contacts.push_back({PipeNewSubscriber, ""});
            w.phone(first, extension);
        } else if (auto& stored = directory.subscriber(w.id); stored.found) {
            // A known first phone brings its subscriber's name and street up to date.
            if ((w.newName = stored.nome != rt::clip(w.nome))) w.log("DIVNOME", "NOME ANTERIOR: " + stored.nome);
            if ((w.newStreet = stored.endereco != rt::clip(w.endereco)))
                w.log("DIVEND", "ENDEREÇO ANTERIOR: " + stored.endereco);
        }
        for (int p = 5; p <= 11; p += 2) {
            std::string other = cut(utils::SOALFANUM(f[p]), 13);
            if (other.empty()) continue;
            rt::Long ext = std::strtol(f[p + 1].c_str(), nullptr, 10);
            bool taken = directory.owner(other, ext) != 0;
            for (const auto& a : w.phones) taken = taken || (a.first == other && a.second == ext);
            if (!taken) w.phone(other, ext);
        }
        if (w.empty()) return std::nullopt;
        return w;
    };
    // What later lines find of a written line: its phones and its texts.
    auto written = [&](const PipeLine& w, rt::Long id) {
        for (const auto& a : w.phones) directory.ownedBy(a.first, a.second, id);
        auto& stored = directory.subscriber(id);
        if (w.created || stored.found) stored = {true, std::string(rt::clip(w.nome)), std::string(rt::clip(w.endereco))};
    };
    const auto show = [](const std::string& said) { aviso(said); };
    const auto skip = [&text](rt::Long line) { text.skipped(line, "telefone 1 em branco"); };
    // The lines left out are named once, at the end, however the run ends.
    struct Told {
        const import::TextFile& text;
        ~Told() { tellSummary(text); }
    } told{text};
    rt::Long n = 0;
    // The next batch is read while this one is written (declared last: a
    // run ending early waits here for the batch being read).
    text.hold();
    ReadAhead<PipeLines> ahead([&text] { return readPipe(text); });
    for (bool more = true; more;) {
        PipeLines batch = ahead.next();
        more = !batch.last;
        const auto& lines = batch.fields;
        const auto& extra = batch.more;
        // Each line is reported, and what reading left out of it noted, in
        // turn: a stop at a line leaves the lines after it unnamed.
        auto held = batch.held.begin();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const rt::Long k = n + rt::Long(i) + 1;
            for (; held != batch.held.end() && held->line <= k; ++held) text.noteHeld(*held);
            if (!keepGoing(progress, k)) return false;
        }
        // The batch is written in one transaction, its messages shown once
        // it is in.
        directory.clear();
        if (!directory.load(lines)) return false;
        std::vector<PipeLine> writes;
        std::vector<std::string> said;
        std::vector<rt::Long> skipped;
        rt::Long made = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto w = decide(lines[i], extra[i], n + rt::Long(i) + 1, [&](const std::string& t) { said.push_back(t); },
                            [&](rt::Long k) { skipped.push_back(k); });
            if (!w) continue;
            if (w->created) w->id = -++made;
            written(*w, w->id);
            writes.push_back(std::move(*w));
        }
        if (writeBatch(writes, municipality, login)) {
            for (const auto& t : said) show(t);
            for (rt::Long k : skipped) skip(k);
            n += rt::Long(lines.size());
            continue;
        }
        // A batch that fails goes again line by line: each line commits by
        // itself, so the lines before the failing one stay.
        directory.clear();
        if (!directory.load(lines)) return false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto w = decide(lines[i], extra[i], ++n, show, skip);
            if (!w) continue;
            rt::Long id = writeLine(*w, municipality, login);
            if (id <= 0) return false;
            written(*w, id);
        }
    }
    return true;
}

}  // namespace lumo3
