// Saving a new customer with 5 partners and 3 persons authorised to fetch
// its invoice files through the customer form (the Ok press: last checks,
// the customer's insert, the staged rows moved under its id, the audit
// lines, one commit, and the form primed for the next), beside the same
// INSERTs sent bare in one transaction. Target: at most 2 times.
//   build/bin/bench_customer_save      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "data/globals.h"
#include "data/tables/all.h"
#include "platform/access/access.h"
#include "registers/common/frame.h"
#include "registers/customers/clientes.h"
#include "runtime/ui/headless/driver.h"

namespace {

constexpr int Partners = 5;
const char* const Authorised[] = {"11222333000181", "12ABC34501DE35", "45723174000110"};

// An operator with every right of the customer form and its XML list.
void login() {
    useraccess::ensureSchema();
    std::string err;
    useraccess::createFirstSupervisor("admin", "Administrador", "segredo1", "segredo1", &err);
    useraccess::User u;
    u.login = "bench";
    u.name = "bench";
    if (!useraccess::createUser(u, "senha-bench", &err)) bench::fail("user: " + err);
    auto user = useraccess::findUser("bench");
    if (!user || !useraccess::setRights(user->id, "Clientes", 63) ||
        !useraccess::setRights(user->id, "AutorizadoXML", 31))
        bench::fail("rights");
    auto r = useraccess::login("bench", "senha-bench");
    if (r.status != useraccess::LoginResult::Ok) bench::fail("login: " + r.message);
    AppNumQueue.clear();
    AppNumQueue.add({r.op.number()});
}

// The customer form in insert mode, as its list calls it; it stays open
// after each save.
void form() {
    corrent.open();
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

    // The same rows, bare: the customer, its partners and persons, and the
    // customer's audit line, in one transaction; numbered below the form's.
    rt::Long bareId = 0;
    auto bare = [&] {
        const std::string id = std::to_string(++bareId);
        std::vector<std::string> statements{
            "BEGIN",
            "INSERT INTO tov.corrent (id_corrent, pesso, razao, suf_cgcpf, id_regiao, indicador_ie, ativo, consfinal, "
            "data, classe, enquadramento, dt_atual) VALUES (" + id + ", 3, 'Novo " + id +
                "', '', 1, 9, 1, 0, current_date, 'B', 'NA', current_date)",
            "INSERT INTO dulvan.log (operacao, tabela, id, descricao, id_empresa) VALUES ('INC', 'correntistas', '" + id +
                "', 'Novo " + id + "/CF: 0', 1)"};
        for (int i = 0; i < Partners; ++i)
            statements.push_back("INSERT INTO dulvan.socios (id_cliente, nome, cpf, ma_entrada, vl_quotas) VALUES (" + id +
                                 ", 'Sócio " + std::to_string(i) + "', '123.456.789-0" + std::to_string(i) +
                                 "', '2020-03-01', 1500.50)");
        for (const char* number : Authorised)
            statements.push_back("INSERT INTO dulvan.autorizadoxml (tab_origem, id_origem, tipo, cnpj_cpf) VALUES "
                                 "('CLI', " + id + ", 1, '" + number + "')");
        statements.push_back("COMMIT");
        return bench::seconds([&] {
            for (auto& s : statements) bench::bareExec(s);
        });
    };

    saved();
    bare();
    // Both saved the same children.
    auto children = [](const std::string& id) {
        std::vector<std::string> rows;
        bench::bareRead("SELECT (SELECT count(*) FROM dulvan.socios WHERE id_cliente=" + id +
                            ")::text || '/' || (SELECT count(*) FROM dulvan.autorizadoxml WHERE id_origem=" + id + ")",
                        &rows);
        return bench::digestOf(rows);
    };
    std::vector<std::string> formId;
    bench::bareRead("SELECT max(id_corrent) FROM tov.corrent", &formId);
    bench::sameRows("children of a saved customer",
                    {{"form", children(formId.at(0))}, {"bare", children(std::to_string(bareId))}});

    std::vector<bench::Side> sides{{"customer form: Ok on a new customer", saved},
                                   {"same INSERTs, bare, one transaction", bare}};
    bench::interleave(sides, 20, 3);
    bench::print("new customer with 5 partners and 3 authorised persons", sides);
    double ratio = sides[0].result.median / sides[1].result.median;
    bench::figure("customer save / bare INSERTs", ratio, "<= 2x", ratio <= 2);
    f.press("&Cancelar");
    return 0;
}
