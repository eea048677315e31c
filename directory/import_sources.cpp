// The three sources of the subscriber import: the fixed-width file, the
// lumoimp table and the pipe-separated file.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "directory/import_run.h"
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

// The import file, one line per record. The fixed-width file's positions
// are bytes of the Windows code page, so it is read in that encoding (one
// character a byte); the pipe file is read as UTF-8 when it is valid UTF-8.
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


// One statement of a line of the pipe file; false when refused (shown).
bool exec(const std::string& statement) { return !QUERYSQL(statement).empty(); }

// The change log and the contact log of one decision.
bool logged(rt::Long subscriber, const std::string& operation, const std::string& text, bool contact) {
    std::string id = std::to_string(subscriber);
    if (!exec("INSERT INTO lumo.log (id_assinante, usuario, operacao, historico) VALUES (" + id + ", 'IMPORTACAO', " +
              lumo3::TXTSQL(operation) + ", " + lumo3::TXTSQL(text) + ")"))
        return false;
    if (!contact) return true;
    std::string login(rt::charPrefix(useraccess::ds_CurrentLogin(useraccess::Operator(AppNumQueue.appnum())), 12));
    return exec("INSERT INTO lumo.lumolog (id_lumoassi, data, hora, usuario, solicitante, descricao) VALUES (" + id +
                ", current_date, localtime(0), " + lumo3::TXTSQL(login) + ", 'IMPORTAÇÃO', " + lumo3::TXTSQL(text) + ")");
}

// The subscriber of the first subscriber phone 48/number/extension; 0 none,
// -1 refused.
rt::Long phoneOwner(const std::string& number, rt::Long extension) {
    std::string id = QUERYSQL("SELECT id_assinante FROM lumo.telefones WHERE ddd = 48 AND telefone = " +
                              lumo3::TXTSQL(number) + " AND ramal = " + std::to_string(extension) +
                              " AND id_assinante > 0 ORDER BY id_telefone LIMIT 1");
    if (id.empty()) return rt::db::errorcode() == rt::db::RecordNotAvailable ? 0 : -1;
    return std::strtol(id.c_str(), nullptr, 10);
}

bool addPhone(rt::Long subscriber, const std::string& number, rt::Long extension) {
    if (!exec("INSERT INTO lumo.telefones (id_assinante, ddd, telefone, ramal, tipo, listar, conferido) VALUES (" +
              std::to_string(subscriber) + ", 48, " + lumo3::TXTSQL(number) + ", " + std::to_string(extension) + ", " +
              (extension != 0 ? "'R'" : "'T'") + ", 'A', 'S')"))
        return false;
    std::string padded = number;
    padded.resize(13, ' ');
    return logged(subscriber, "INCTEL", "TELEFONE (48) " + padded + " INCLUIDO NO ASSINANTE", true);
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

// The street type of an address "Avenida Beira Mar" (the street-type row
// whose description is the first word), and its street.
void pipeAddress(const std::string& field, std::string& type, std::string& street) {
    auto blank = field.find(' ');
    std::string word = blank == std::string::npos ? std::string() : field.substr(0, blank);
    if (word == "Estrada") word = "Est.";
    else if (word == "Avenida") word = "Av.";
    else if (word == "Rodovia") word = "Rod.";
    type = QUERYSQL("SELECT abrev FROM lumo.tipologr WHERE upper(rtrim(descricao)) = upper(" + lumo3::TXTSQL(word) +
                    ") ORDER BY abrev LIMIT 1");
    if (type.empty()) type = ".";
    street = type == "." ? field : field.substr(blank + 1);
}
}  // namespace

namespace lumo3 {

bool importFixedWidth(const std::string& file, rt::Long municipality, const ImportProgress& progress) {
    Reading reading(fixedFile, file);
    if (!reading) return false;

    import::Run run(import::Compare::Exact, "INCLUINDO NOVO ASSINANTE");
    if (!run.begin() || !run.municipality(municipality)) return false;
    std::map<std::string, rt::Long> municipalities;
    rt::Long n = 0;
    while (fixedFile.next() == 0) {
        if (!keepGoing(progress, ++n)) return false;
        Columns c(fixedFile.rec.linha.str());
        std::string name = c(13, 60);
        if (name.rfind("TP", 0) == 0) continue;
        std::string phone = c(1, 8);
        if (digits(phone) < 10000000) continue;
        Line l;
        char kind = c(577, 1).empty() ? ' ' : c(577, 1)[0];
        l.pessoa = kind == 'T' ? "F" : kind == 'F' ? "J" : "";
        std::string town = std::string(rt::clip(c(459, 30)));
        auto found = municipalities.find(town);
        if (found == municipalities.end()) found = municipalities.emplace(town, municipalityNamed(town)).first;
        if (found->second != municipality) {
            erro("Município selecionado não confere com município do arquivo!");
            return false;
        }
        // DDD and house number reach the statements as numbers only.
        long long ddd = digits(c(11, 2)), number = rt::clip(c(403, 6)).empty() ? 0 : digits(c(403, 6));
        if (ddd < 0 || number < 0 || number > 2147483647) {
            erro("Linha " + std::to_string(n) + (ddd < 0 ? ": DDD inválido!" : ": número inválido!"));
            return false;
        }
        l.municipio = municipality;
        l.ddd = static_cast<rt::Long>(ddd);
        l.numero = static_cast<rt::Long>(number);
        l.telefone = phone;
        l.nome = cut(name, 60);
        std::string type, street;
        splitAddress(std::string(rt::clip(c(283, 80))), type, street);
        l.tipologr = type;
        l.endereco = cut(street, 60);
        l.divend = "ENDEREÇO DIVERGE: " + std::string(rt::clip(type)) + " " + std::string(rt::clip(street)) + ", " +
                   c(403, 6);
        l.bairro = cut(c(429, 30), 30);
        l.bairroNovo = cut(JLOWER(l.bairro), 30);
        l.atividade = cut(c(497, 50), 60);
        l.nomeAbrev = l.pessoa == "J" ? l.nome
                                      : cut(std::string(rt::clip(c(168, 40))) + " " + std::string(rt::clip(c(148, 20))), 60);
        l.enderecoAbrev = cut(abbreviatedAddress(std::string(rt::clip(c(363, 40)))), 60);
        l.inctel = "TELEFONE (" + c(11, 2) + ") " + phone + " INCLUIDO NO ASSINANTE";
        if (!run.add(std::move(l))) return false;
    }
    if (!run.commit()) return false;
    import::endMessage(run.known());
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
    import::Run run(import::Compare::Folded, "INCLUIDO NOVO ASSINANTE");
    if (!run.begin()) return false;
    std::map<std::string, rt::Long> municipalities;
    rt::Long n = 0;
    std::string last = "-2147483648";
    bool reading = true;
    // Pages in key order: the pass-through buffer is free between them.
    while (reading) {
        struct Row {
            std::string id, nome, logradouro, rua, bairro, municipio, ddd, telefone, atividade;
        };
        std::vector<Row> rows;
        if (QUERYSQL("SELECT left(rua, 80), id, left(nome, 79), left(logradouro, 4), left(bairro, 60), "
                     "left(municipio, 60), ddd, left(telefone, 20), left(atividade, 79) FROM lumoimp WHERE id > " +
                         last + " ORDER BY id LIMIT 1000",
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
        for (const Row& r : rows) {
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
            // "3333 4444" is 33334444, "333 4444" 3334444.
            std::string t = r.telefone;
            if (t.size() < 5 || t[4] == ' ') t = t.substr(0, 4) + (t.size() > 5 ? t.substr(5, 4) : "");
            else if (t[3] == ' ') t = t.substr(0, 3) + t.substr(4, 4);
            long long ddd = digits(r.ddd);
            if (r.ddd.empty() || ddd < 0 || digits(t) <= 10000000) continue;
            Line l;
            l.municipio = found->second;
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
            l.bairro = cut(r.bairro, 30);
            l.bairroNovo = cut(JLOWER(l.bairro), 30);
            l.divend = "ENDEREÇO DIVERGE: " + type + " " + street;
            l.inctel = "TELEFONE (" + std::to_string(ddd) + ") " + l.telefone + " INCLUIDO NO ASSINANTE";
            if (!run.add(std::move(l))) return false;
        }
        if (rows.size() < 1000) break;
    }
    if (!run.commit()) return false;
    import::endMessage(run.known());
    return true;
}

bool importPipe(const std::string& file, rt::Long municipality, const ImportProgress& progress) {
    Reading reading(pipeFile, file);
    if (!reading) return false;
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

    rt::Long n = 0;
    while (pipeFile.next() == 0) {
        if (!keepGoing(progress, ++n)) return false;
        bool more = false;
        std::vector<std::string> f = pipeFields(pipeFile.rec.linha.str(), more);
        if (more)
            aviso("Mais de 15 campos! Limite de campos excedido!|Linha: " + std::to_string(n) + "|Registro: " + f[0]);
        std::string first = utils::SOALFANUM(f[3]);
        if (first.empty()) {
            aviso("Telefone 1 em branco! Linha ignorada.|Linha: " + std::to_string(n));
            continue;
        }
        // Each line goes in whole or not at all; earlier lines stay.
        if (!exec("begin")) return false;
        auto fail = [] {
            QUERYSQL("rollback");
            return false;
        };
        std::string type, street;
        pipeAddress(f[1], type, street);
        std::string name = cut(f[0], 60);
        street = cut(street, 60);
        std::string bairro = QUERYSQL("SELECT min(id_bairro) FROM lumo.bairros WHERE id_municipio = " +
                                      std::to_string(municipality) + " AND upper(rtrim(nome)) = upper(" +
                                      TXTSQL(cut(f[2], 80)) + ")");
        rt::Long extension = std::strtol(f[4].c_str(), nullptr, 10);
        std::string number = cut(first, 13);
        rt::Long subscriber = phoneOwner(number, extension);
        if (subscriber < 0) return fail();
        if (subscriber == 0) {
            if (!exec("INSERT INTO lumo.assinantes (pessoa, nome, tipologr, endereco, numero, id_bairro, id_municipio, "
                      "cliente_lista, cliente_web, site) VALUES ('F', " + TXTSQL(name) + ", " + TXTSQL(type) + ", " +
                      TXTSQL(street) + ", 0, " + (bairro.empty() ? "Null" : bairro) + ", " +
                      std::to_string(municipality) + ", 'N', 'N', 'N')"))
                return fail();
            subscriber = std::strtol(QUERYSQL("SELECT currval('lumo.assinantes_id_assinante_seq')").c_str(), nullptr, 10);
            if (subscriber <= 0 || !logged(subscriber, "INCASS", "INCLUIDO NOVO ASSINANTE", false) ||
                !exec("INSERT INTO lumo.lumolog (id_lumoassi, data, hora, usuario, solicitante, descricao) SELECT " +
                      std::to_string(subscriber) + ", current_date, localtime(0), " +
                      TXTSQL(std::string(rt::charPrefix(
                          useraccess::ds_CurrentLogin(useraccess::Operator(AppNumQueue.appnum())), 12))) +
                      ", 'IMPORTAÇÃO', 'INCLUINDO NOVO ASSINANTE'") ||
                !addPhone(subscriber, number, extension))
                return fail();
        } else {
            // A known first phone brings its subscriber's name and street up to date.
            std::string id = std::to_string(subscriber);
            bool found = QUERYSQL("SELECT 1, rtrim(nome), rtrim(endereco) FROM lumo.assinantes WHERE id_assinante = " +
                                  id) == "1";
            if (found || rt::db::errorcode() == rt::db::RecordNotAvailable) {
                std::string storedName(sql.rec.c2.clipped()), storedStreet(sql.rec.c3.clipped());
                if (found && storedName != rt::clip(name)) {
                    if (!logged(subscriber, "DIVNOME", "NOME ANTERIOR: " + storedName, false) ||
                        !exec("UPDATE lumo.assinantes SET nome = " + TXTSQL(name) + " WHERE id_assinante = " + id))
                        return fail();
                }
                if (found && storedStreet != rt::clip(street)) {
                    if (!logged(subscriber, "DIVEND", "ENDEREÇO ANTERIOR: " + storedStreet, false) ||
                        !exec("UPDATE lumo.assinantes SET endereco = " + TXTSQL(street) + " WHERE id_assinante = " + id))
                        return fail();
                }
            } else {
                return fail();
            }
        }
        for (int p = 5; p + 1 < 15 && p <= 11; p += 2) {
            std::string other = cut(utils::SOALFANUM(f[p]), 13);
            if (other.empty()) continue;
            rt::Long ext = std::strtol(f[p + 1].c_str(), nullptr, 10);
            rt::Long owner = phoneOwner(other, ext);
            if (owner < 0 || (owner == 0 && !addPhone(subscriber, other, ext))) return fail();
        }
        if (!exec("commit")) return false;
    }
    return true;
}

}  // namespace lumo3
