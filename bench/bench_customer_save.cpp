// Saving a new customer with 5 partners and 3 persons authorised to fetch
// its invoice files through the customer form (the Ok press: last checks,
// the customer's insert, the staged rows moved under its id, the audit
// lines, one commit, and the form primed for the next), beside the same
// INSERTs with the same values sent bare in one transaction on the form's own
// connection. Target: at most 2 times.
//   build/bin/bench_customer_save      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "platform/access/access.h"
#include "registers/common/frame.h"
#include "registers/customers/clientes.h"
#include "runtime/db/odbc.h"
#include "runtime/ui/headless/driver.h"

namespace {

constexpr int Partners = 5;
const char* const Authorised[] = {"11222333000181", "12ABC34501DE35", "45723174000110"};

// An operator with every right of the customer form and its XML list.
void login() { bench::loginOperator({{"Clientes", 63}, {"AutorizadoXML", 31}}); }

// The connection of the form's thread, for the bare statements.
std::shared_ptr<rt::db::odbc::Connection> formConnection;

// The customer form in insert mode, as its list calls it; it stays open
// after each save.
void form() {
    corrent.open();
    formConnection = rt::db::odbc::Connection::current();
    corrent.clear();
    GlobalRequest = registers::InsertRecord;
    UpdateCLIENTES();
    corrent.close();
}

}  // namespace

int main() {
    if (!bench::serverGiven("bench_customer_save")) return 0;
    bench::Scratch scratch("customer_save");
    scratch.exec("INSERT INTO tov.regiao (id_regiao, descricao, ativa) VALUES (1, 'Litoral', 1);"
                 "INSERT INTO tov.corrent (id_corrent, pesso, razao, suf_cgcpf) "
                 "SELECT n, 3, 'Cliente ' || n, '' FROM generate_series(100001, 110000) n");
    scratch.exec("VACUUM ANALYZE tov.corrent");
    // Run from a program folder beside its data folder, as installed: the
    // form reads a system option from a local table there at every save.
    scratch.enterProgramFolder("bench_customer_save");
    std::filesystem::create_directories("../dados");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    glo::id_empresa = glo::id_empmatriz = glo::id_empctb = 1;
    diret.rec.portador = "tov.portador";
    diret.rec.transp = "tov.transp";
    diret.rec.formapag = "dulvan.formapag";
    diret.rec.socios = "dulvan.socios";
    login();

    rt::ui::headless::Driver d;
    d.start(form, "UPDATECLIENTES");
    auto f = d.window("Novo");
    int round = 0;
    // Typed before each save (not timed): the customer, its partners and
    // the persons it authorises, all waiting for its save.
    auto type = [&] {
        ++round;
        f.tab("Cadastro");
        f.choose("Pessoa:", " Exportação");
        f.enter("Nome/Razão:", "Novo " + std::to_string(round));
        f.enter("Região:", "1");
        f.choose("Indicador IE:", "9-Não Contribuinte");
        f.tab(" Pessoa Jurídica (1)");
        for (int i = 0; i < Partners; ++i) {
            f.press("&Novo");
            auto p = d.window("Novo Sócio");
            p.enter("Nome:", "Sócio " + std::to_string(i));
            p.enter("CPF:", "123.456.789-0" + std::to_string(i));
            p.enter("Mês/Ano de entrada:", "03/2020");
            p.enter("Valor das quotas:", "1500,50");
            p.press("&Ok");
        }
        f.tab("+ Informações (2)");
        f.press("Autoriza Acesso ao XML");
        auto l = d.window("Pessoas autorizadas a acessar o XML");
        for (const char* number : Authorised) {
            l.press("&Novo");
            auto x = d.window("Novo");
            x.enter("CNPJ / CPF:", number);
            x.press("&Ok");
        }
        l.press("&Fechar");
        if (d.hasMessage()) bench::fail("typing: " + d.message().text);
        f.tab("Cadastro");
    };
    auto saved = [&] {
        type();
        double s = bench::seconds([&] { f.press("&OK"); });
        if (d.hasMessage()) bench::fail("the form did not save: " + d.message().text);
        return s;
    };

    // The same rows, bare, in one transaction on the form's connection (its
    // thread waits meanwhile), numbered below the form's: the customer's
    // INSERT with the values the form stored (its blank texts included) as
    // plain literals, its partners and persons, its two audit lines.
    saved();
    std::vector<std::string> formId;
    bench::bareRead("SELECT max(id_corrent) FROM tov.corrent", &formId);
    // Its columns and values, a row each ("column" and the value's literal
    // after a tab).
    std::vector<std::string> cells;
    bench::bareRead("SELECT key || chr(9) || CASE key WHEN 'id_corrent' THEN '@ID' WHEN 'razao' THEN '@NAME' "
                    "ELSE quote_nullable(value) END FROM json_each_text((SELECT row_to_json(c) FROM tov.corrent c "
                    "WHERE id_corrent=" + formId.at(0) + ")) WITH ORDINALITY AS j(key, value, n) "
                    "WHERE key <> 'idxfti' ORDER BY n",
                    &cells);
    std::string columns, values;
    for (const auto& c : cells) {
        std::size_t tab = c.find('\t');
        columns += (columns.empty() ? "" : ", ") + c.substr(0, tab);
        values += (values.empty() ? "" : ", ") + c.substr(tab + 1);
    }
    const std::string customer = "INSERT INTO tov.corrent (" + columns + ") VALUES (" + values + ")";
    bench::bareRead("SELECT quote_literal(nome_cpd) || ', ' || quote_literal(nome_usuario) FROM dulvan.log "
                    "WHERE tabela='correntistas' AND id='" + formId.at(0) + "' LIMIT 1",
                    &cells);
    const std::string station = cells.at(0);
    auto replaced = [](std::string text, const std::string& mark, const std::string& by) {
        return text.replace(text.find(mark), mark.size(), by);
    };
    rt::Long bareId = 0;
    auto bare = [&] {
        const std::string id = std::to_string(++bareId), name = "'Novo " + id + "'";
        const std::string log = "INSERT INTO dulvan.log (nome_cpd, nome_usuario, operacao, tabela, id, descricao, "
                                "id_empresa) VALUES (" + station + ", ";
        std::vector<std::string> statements{
            "BEGIN", replaced(replaced(customer, "@ID", id), "@NAME", name),
            log + "'INC', 'correntistas', '" + id + "', 'Novo " + id + "/CF: 0', 1)",
            log + "'ALT', 'correntistas', '" + id + "', 'Indicador IE: 9/IE:', 1)"};
        for (int i = 0; i < Partners; ++i)
            statements.push_back("INSERT INTO dulvan.socios (id_cliente, nome, cpf, naciona, ma_entrada, vl_quotas, "
                                 "funcao) VALUES (" + id + ", 'Sócio " + std::to_string(i) + "', '123.456.789-0" +
                                 std::to_string(i) + "', '', '2020-03-01', 1500.50, '')");
        for (const char* number : Authorised)
            statements.push_back("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) VALUES "
                                 "('CLI', " + id + ", 1, '" + number + "')");
        statements.push_back("COMMIT");
        auto on = static_cast<SQLHDBC>(formConnection->dbc());
        return bench::seconds([&] {
            for (auto& s : statements) bench::bareExec(s, on);
        });
    };
    bare();
    // Both stored the same rows: all but their ids (the customer's row was
    // copied, so its name tells it saved "Novo 1" as the form did).
    auto rows = [](const std::string& id) {
        std::vector<std::string> texts;
        auto part = [](const std::string& select) { return "coalesce((" + select + "), 'none')"; };
        bench::bareRead("SELECT md5(" +
                            part("SELECT (to_jsonb(c) - 'id_corrent' - 'idxfti')::text FROM tov.corrent c "
                                 "WHERE id_corrent=" + id) + " || " +
                            part("SELECT string_agg((to_jsonb(s) - 'id_socio' - 'id_cliente')::text, ',' ORDER BY nome) "
                                 "FROM dulvan.socios s WHERE id_cliente=" + id) + " || " +
                            part("SELECT string_agg((to_jsonb(x) - 'id_autorizadoxml' - 'id_origem')::text, ',' "
                                 "ORDER BY cnpj_cpf) FROM dulvan.autorizadoxml x WHERE tab_origem='CLI' AND id_origem=" + id) +
                            " || " +
                            part("SELECT string_agg((to_jsonb(l) - 'id_log' - 'data' - 'id')::text, ',' ORDER BY operacao) "
                                 "FROM dulvan.log l WHERE tabela='correntistas' AND id='" + id + "'") + ")",
                        &texts);
        return bench::digestOf(texts);
    };
    bench::sameRows("a saved customer's rows", {{"form", rows(formId.at(0))}, {"bare", rows(std::to_string(bareId))}});

    std::vector<bench::Side> sides{{"customer form: Ok on a new customer", saved},
                                   {"same INSERTs, bare, one transaction", bare}};
    bench::interleave(sides, 20, 3);
    bench::print("new customer with 5 partners and 3 authorised persons", sides);
    double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("customer save / bare INSERTs", ratio, "<= 2x", ratio <= 2);
    f.press("&Cancelar");
    return 0;
}
