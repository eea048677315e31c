#include "directory/typesetting.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "directory/phone.h"
#include "runtime/core/picture.h"
#include "runtime/core/replace.h"
#include "runtime/core/text.h"
#include "runtime/db/table.h"
#include "runtime/ini/path.h"
#include "runtime/ui/message.h"

namespace lumo3 {

namespace {

// The file being written: lines in the Windows code page ('?' for a
// character the page lacks), cut at 255 characters, without trailing
// blanks, ended by CR LF; gathered in large blocks, every write and the
// close checked.
class LineWriter {
public:
    explicit LineWriter(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) error_ = errno;
        else std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
    }
    ~LineWriter() { close(); }
    bool opened() const { return f_ != nullptr; }
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
    void write(std::string_view line) {
        if (error_) return;
        std::string_view text = rt::clip(rt::charPrefix(line, 255));
        // Most lines are plain ASCII, the same bytes in both code pages.
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            bytes_.assign(text);
        else
            bytes_ = rt::toCp1252(text);
        bytes_ += "\r\n";
        if (std::fwrite(bytes_.data(), 1, bytes_.size(), f_) != bytes_.size()) error_ = errno ? errno : EIO;
    }
    // False when anything written did not reach the file.
    bool close() {
        if (!f_) return !error_;
        if (std::fclose(f_) != 0 && !error_) error_ = errno ? errno : EIO;
        f_ = nullptr;
        return !error_;
    }

private:
    std::FILE* f_;
    int error_ = 0;
    std::string bytes_;   // the line being written, kept from line to line
};

// A text read as a number: leading blanks, then the digits up to the first
// other character (0 when none).
long long leadingNumber(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    long long v = 0;
    for (; i != std::string_view::npos && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

constexpr std::string_view Tab = "\t";
constexpr std::string_view WideTab = "<GTABS(165.35 l \".\")>";
constexpr std::string_view NarrowTab = "<GTABS(168.65 l \".\")>";

// Appends `text` cut or padded with blanks to `n` characters.
void appendPadded(std::string& line, std::string_view text, std::size_t n) {
    std::string_view kept = rt::charPrefix(text, n);
    line.append(kept).append(n - rt::charCount(kept), ' ');
}

std::string quoted(std::string_view text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// The letter as the statement compares it: its capital, the blank kept a blank.
std::string letter(std::string_view typed) {
    std::string l(rt::charPrefix(rt::upper(typed), 1));
    return l.empty() ? std::string(" ") : l;
}

void say(const std::string& text, std::string_view caption, rt::ui::Icon icon) {
    rt::ui::message(text, caption, icon);
}

// The listing being written: its first number gives two lines, each further one.
struct Listing {
    std::string key;   // subscriber | origin | highlight
    int numbers = 0;
};

}  // namespace

const std::vector<std::string>& typesettingHeader() {
    static const std::vector<std::string> lines = {
        "<PMTags1.0 win><C-COLORTABLE (\"Preto\" 1 0 0 0)><@Tabula=<FONT \"Arial\"><CCOLOR \"Preto",
        "\"><SIZE 6><HORIZONTAL 100><LETTERSPACE 0><CTRACK 127><CSSIZE 70><C+SIZE 58.3><C-POSITION",
        "33.3><C+POSITION 33.3><P><CBASELINE 0><CNOBREAK 0><CLEADING -0.05><GGRID 0><GLEFT",
        "0><GRIGHT 0><GFIRST 0><G+BEFORE 0><G+AFTER 0><GALIGNMENT \"left\"><GMETHOD \"proportional",
        "\"><G& \"ENGLISH\"><GPAIRS 4><G% 120><GKNEXT 0><GKWIDOW 0><GKORPHAN 0><GTABS(168.65 l \".\"",
        ")><GHYPHENATION 2 34 0><GWORDSPACE 75 100 150><GSPACE -5 0 25>>",
        "<@Tabula:>",
    };
    return lines;
}

std::string typesetNumber(std::string_view telefone) {
    static const rt::Picture tollFreePicture("p####-###-####p"), widePicture("p<<###-####p"),
        sevenPicture("p###-####p");
    std::string_view digits = rt::clip(telefone);
    if (tollFree(telefone)) return tollFreePicture.formatPattern(digits);
    if (leadingNumber(telefone) > 9999999) return widePicture.formatPattern(digits);
    return sevenPicture.formatPattern(digits);
}

std::string_view firstNumberTab(std::string_view telefone) {
    return !tollFree(telefone) && leadingNumber(telefone) <= 9999999 ? NarrowTab : WideTab;
}

std::string typesettingQuery(const TypesettingChoice& c) {
    const std::string mun = std::to_string(c.municipio), lista = std::to_string(c.lista);
    // A listing with a contract of this edition prints its mobiles; one of
    // another municipality's subscriber is printed only for this edition.
    const std::string ownEdition = "(coalesce(v.id_contrato,0)<>0 AND coalesce(c.id_lista,0)=" + lista + ")";
    // The accent-free forms of the name and of its first character cost a
    // function call each: made once per listing (OFFSET 0 keeps the letter
    // test from being pushed down, where it would make the first twice),
    // never once per number.
    // The texts go as text, without the blanks that fill their char columns:
    // the file drops them anyway, and a row is half as long without them.
    return "SELECT v.nome::text, v.tipologr::text, v.endereco::text, v.numero, v.id_assinante, v.origem, v.cliente, "
           "v.id_destaque, v.azul, t.id_telefone, t.telefone::text, t.tipo, t.ramal, t.descricao::text "
           "FROM (SELECT v.*, upper(to_ascii(v.nome)) AS ordem, upper(to_ascii(substring(v.nome,1,1))) AS inicial "
           "FROM lumo.vlista1 v WHERE v.id_municipio=" + mun + " OFFSET 0) v "
           "LEFT JOIN lumo.assinantes a ON a.id_assinante=v.id_assinante "
           "LEFT JOIN lumo.contrato c ON c.id=v.id_contrato "
           "LEFT JOIN lumo.telefones t ON (t.id_assinante=v.id_assinante OR "
           "(coalesce(v.id_destaque,0)<>0 AND t.id_destaque=v.id_destaque)) "
           "AND CASE v.origem WHEN 'P' THEN t.listar IN ('A','P') WHEN 'D' THEN t.listar IN ('A','D','S') "
           "ELSE true END AND (t.tipo NOT IN ('C') OR " + ownEdition + ") "
           "WHERE v.inicial>=" + quoted(letter(c.first)) + " AND " + quoted(letter(c.last)) + ">=v.inicial" +
           " AND NOT (coalesce(v.id_contrato,0)<>0 AND coalesce(a.id_municipio,0)<>" + mun + " AND NOT " +
           ownEdition + ") "
           "ORDER BY v.ordem, v.origem, v.id_assinante, v.id_destaque, t.id_telefone";
}

TypesettingRun exportTypesetting(const TypesettingChoice& c, const std::function<void(long)>& progress) {
    TypesettingRun run;
    const std::string target = rt::path::resolve(c.path), temporary = rt::file::temporaryFor(target);
    const std::string shown(rt::clip(c.path));

    // The previous file stays until the new one is whole: a target that
    // cannot be replaced is refused before anything is written.
    if (!target.empty() && ::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
        say("Erro (5) ao criar o arquivo: " + shown, "Erro", rt::ui::Icon::Stop);
        return run;
    }
    if (target.empty()) {
        say(" Arquivo \"" + shown + "\" nao encontrado!", "Aviso", rt::ui::Icon::Exclamation);
        return run;
    }
    rt::file::discard(temporary);
    LineWriter out(temporary);
    if (!out.opened()) {
        if (out.error() == ENOENT || out.error() == ENOTDIR)
            say(" Diretório inválido!", "Aviso", rt::ui::Icon::Exclamation);
        else
            say("Erro (" + std::to_string(out.error() == EACCES || out.error() == EPERM ? 5 : out.error()) +
                    ") ao criar o arquivo: " + shown,
                "Erro", rt::ui::Icon::Stop);
        return run;
    }

    auto write = [&](std::string_view line) { out.write(line); };
    for (const auto& line : typesettingHeader()) write(line);

    rt::db::TableOf<SqlRecord> rows;
    rows.open();
    Listing current;
    auto finishListing = [&] {
        if (current.key.empty()) return;
        ++run.exported;
        if (progress) progress(run.exported);
    };
    if (rows.sendSQL(typesettingQuery(c)) != 0) {
        ++run.readErrors;
        say(rt::db::fileerror(), "Erro", rt::ui::Icon::Stop);
    } else {
        int err;
        std::string key, line;   // kept from row to row
        while (!out.failed() && (err = rows.next()) == 0) {
            const auto& r = rows.rec;
            key.assign(r.c5.clipped()).append("|").append(r.c6.clipped()).append("|").append(r.c8.clipped());
            if (key != current.key) {
                finishListing();
                current.key.swap(key);
                current.numbers = 0;
                std::string_view origem = r.c6.clipped();
                if (origem != "P" && origem != "D")
                    say("ORIGEM: " + std::string(origem) + " - CLIENTE: " + std::string(r.c7.clipped()),
                            "ERRO - NÃO CONFIGURADO", rt::ui::Icon::None);
            }
            if (r.c10.blank()) continue;   // a listing without numbers
            std::string_view telefone = r.c11.clipped(), ramal = r.c13.clipped();
            bool extension = r.c12.clipped() == "R";
            std::string number = typesetNumber(telefone);
            if (current.numbers++ == 0) {
                line.assign(r.c9.clipped() == "1" ? "<CCOLOR \"Azul\"><B>" : "<CCOLOR \"Preto\"><B>")
                    .append(r.c1.clipped())
                    .append("<P>");
                write(line);
                std::string_view numero = r.c4.clipped();
                if (leadingNumber(numero) == 0) numero = {};
                line.assign(firstNumberTab(telefone)).append("    ").append(r.c2.clipped()).append(" ");
                line.append(r.c3.clipped()).append(" ").append(numero);
                if (extension) line.append(" - Ramal ").append(ramal);
                line.append(Tab).append(number);
            } else if (extension) {
                line.assign(WideTab).append(" ");
                appendPadded(line, r.c14.clipped(), 20);
                line.append("  Ramal ").append(ramal).append(Tab);
                appendPadded(line, r.c14.clipped(), 20);
                line.append(Tab).append(number);
            } else {
                line.assign(NarrowTab).append("    ").append(Tab);
                appendPadded(line, r.c14.clipped(), 20);
                line.append(Tab).append(number);
            }
            write(line);
        }
        if (!out.failed()) {
            finishListing();
            if (err != rt::db::RecordNotAvailable) {
                ++run.readErrors;
                say(rt::db::fileerror(), "Erro", rt::ui::Icon::Stop);
            }
        }
    }
    rows.close();
    int error = out.close() ? rt::file::replace(temporary, target) : out.error();
    if (error) {
        rt::file::discard(temporary);
        say("Erro (" + std::to_string(error) + ") ao gravar o arquivo: " + shown, "Erro", rt::ui::Icon::Stop);
        return run;
    }
    run.written = true;
    std::string closing = "Exportados " + std::to_string(run.exported) + " assinantes.";
    if (run.readErrors) closing += "|" + std::to_string(run.readErrors) + " erro(s) de leitura.";
    say(closing, "Aviso", rt::ui::Icon::None);
    return run;
}

}  // namespace lumo3
