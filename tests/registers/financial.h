/*
 * Prepares the two stores that the financial chart works on: PostgreSQL tables, emptied for a
 * test, and local files in a folder that is deleted and made again. The static helpers write
 * single records through the same global table objects that the forms use, opening and closing the
 * table around the write. chart() combines them into a standard set of rows, and accounts() reads
 * the result back as one string. Calls to the links list end up in linkCalls(), where a test can
 * check them.
 */
#pragma once
// Fixture of the financial chart's tests: the local files contas, setor and
// natxset in a fresh data folder, the settings record with the account mask,
// both natureza copies, the cost-centre links table and the audit log, and
// a stand-in for the cost-centre links list (recording the origins it gets).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/tables/local.h"
#include "registers/accounting/contas.h"
#include "registers/common/frame.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

namespace fintest {

// Origins BROWSECCUSTOXCTB was called with.
inline std::vector<std::string>& linkCalls() {
    // A static inside an inline function is one object for the whole program, so the registered
    // procedure and the tests see the same list.
    static std::vector<std::string> calls;
    return calls;
}

class Chart : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.natureza"},
                      {"dulvan01.sql", "dulvan.ccustoxctb"},
                      {"dulvanfn01.sql", "dulvan.log"}});
        // Registered once per suite, so it writes to the global list and holds no pointer to a
        // fixture object, which lives for one test only.
        rt::proc::registerProcedure<void(std::string)>(
            "BROWSECCUSTOXCTB", std::function<void(std::string)>([](std::string origin) {
                linkCalls().push_back(origin);
            }));
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // The public copy is created here and not by makeDatabase. From the second test on it
        // already exists, so IF NOT EXISTS passes over it and the TRUNCATE empties it.
        db_->exec("TRUNCATE dulvan.natureza, dulvan.ccustoxctb, dulvan.log;"
                  "CREATE TABLE IF NOT EXISTS public.natureza (id integer UNIQUE, numero char(15), descricao varchar(40));"
                  "TRUNCATE public.natureza");
        // The list outlives a test, so calls recorded by the previous one are dropped.
        linkCalls().clear();
        // The path is relative to the working directory. Everything in that folder goes, so no
        // account, sector or rate is carried into the next test.
        std::filesystem::remove_all("../dados");
        std::filesystem::create_directories("../dados");
        // The same folder in backslash form. mask() and the lines above use forward slashes, so
        // both spellings must keep naming the same place.
        diret.rec.contas = "..\\dados\\contas.tps";
        glo::pasta_config = "..\\dados\\config.tps";
        glo::id_empctb = 1;
        registers::forgetLastSaved();
        loginWith("Natureza", 1 | 2 | 4 | 8);
        setRights("Lista Setor", 1 | 2 | 4 | 8);
        // Must follow the creation of the folder and the setting of the paths, because it writes a
        // settings file there.
        mask("##.###");
    }
    void TearDown() override {
        // The four tables have different types; the casts to the common base let one braced list
        // hold them.
        for (rt::db::Table* t : {static_cast<rt::db::Table*>(&contas), static_cast<rt::db::Table*>(&setor),
                                 static_cast<rt::db::Table*>(&natxset), static_cast<rt::db::Table*>(&tolvamip)})
            t->forceClose();
        regtest::Fixture::TearDown();
    }

    // Removing the file first leaves one settings record, so a test can call this again with
    // another mask. The ASSERT macros return from this helper only; the caller goes on after a
    // failure.
    static void mask(const char* m) {
        std::filesystem::remove("../dados/config.tps");
        ASSERT_EQ(tolvamip.open(), 0) << rt::db::fileerror();
        tolvamip.clear();
        tolvamip.rec.masc_conta = m;
        tolvamip.rec.usuario = "Lista Telefonica Ltda";
        ASSERT_EQ(tolvamip.add(), 0) << rt::db::fileerror();
        tolvamip.close();
    }
    static void account(const char* numero, const char* descr, const char* anaSin, rt::Long id,
                        const char* carac = "", rt::Byte ativo = 1, rt::Byte custo = 0) {
        ASSERT_EQ(contas.open(), 0) << rt::db::fileerror();
        contas.clear();
        contas.rec.numero = numero;
        contas.rec.descr = descr;
        contas.rec.ana_sin = anaSin;
        contas.rec.id = id;
        contas.rec.carac = carac;
        contas.rec.ativo = ativo;
        contas.rec.conta_custo = custo;
        contas.rec.atribuir_custo = 1;
        // The level is the number of dots plus one: "01" gives 1 and "01.001" gives 2.
        contas.rec.grau = static_cast<rt::Byte>(1 + std::count(numero, numero + std::strlen(numero), '.'));
        ASSERT_EQ(contas.add(), 0) << numero << " " << rt::db::fileerror();
        contas.close();
    }
    static void sector(rt::Long id, const char* descr) {
        ASSERT_EQ(setor.open(), 0) << rt::db::fileerror();
        setor.clear();
        setor.rec.id = id;
        setor.rec.descr = descr;
        ASSERT_EQ(setor.add(), 0) << rt::db::fileerror();
        setor.close();
    }
    // Here account is the id of the account, not its number: 57 stands for 01.001 in chart().
    static void rate(rt::Long account, rt::Long sectorId, const char* value) {
        ASSERT_EQ(natxset.open(), 0) << rt::db::fileerror();
        natxset.clear();
        natxset.rec.id_natureza = account;
        natxset.rec.id_setor = sectorId;
        ASSERT_TRUE(natxset.rec.taxa_rateio.setFromText(value));
        ASSERT_EQ(natxset.add(), 0) << rt::db::fileerror();
        natxset.close();
    }
    // The fixture chart: 01 S, 01.001 A (57, T10) with rates 60/40 to
    // sectors 1 and 2, 02 S, and an inactive analytic account.
    static void chart() {
        // Synthetic accounts share id 0, so rates can refer only to the analytic ones, by 57 or
        // 12.
        account("01", "RECEITAS", "S", 0);
        account("01.001", "VENDAS", "A", 57, "T10", 1, 1);
        account("02", "DESPESAS", "S", 0);
        account("02.001", "ANTIGA", "A", 12, "", 0);
        sector(1, "ADMINISTRACAO");
        sector(2, "PRODUCAO");
        rate(57, 1, "60");
        rate(57, 2, "40");
    }
    // "numero/ana_sin/id/carac/ativo/grau" of every account in number order.
    static std::string accounts() {
        // With chart() loaded the string begins "01/S/0//1/1,01.001/A/57/T10/1/2"; the empty part
        // is a blank carac.
        std::string out;
        contas.open();
        contas.clear();
        contas.set("KEYNUMERO");
        while (contas.next() == 0)
            out += (out.empty() ? "" : ",") + std::string(contas.rec.numero.clipped()) + "/" +
                   std::string(contas.rec.ana_sin.clipped()) + "/" + std::to_string(contas.rec.id) + "/" +
                   std::string(contas.rec.carac.clipped()) + "/" + std::to_string(contas.rec.ativo) + "/" +
                   std::to_string(contas.rec.grau);
        contas.close();
        return out;
    }
    // The account form on a procedure thread: a change reads `numero` first.
    static void startAccountForm(rt::ui::headless::Driver& d, rt::Long action, const char* numero = nullptr,
                                 rt::Long* response = nullptr) {
        // Copied because the lambda runs on another thread, when the caller's text may be gone.
        std::string n = numero ? numero : "";
        d.start(
            [action, n, response] {
                contas.open();
                contas.clear();
                if (!n.empty()) {
                    contas.rec.numero = n;
                    contas.watch();
                    contas.get();
                }
                // Set on the thread that runs the form, after the record is read and just before
                // the call. Without a number the form starts on a cleared record.
                GlobalRequest = action;
                UpdateCONTAS();
                if (response) *response = GlobalResponse;
                contas.close();
            },
            "contas");
    }
};

}  // namespace fintest
