// The product store's database steps over tables of 1,000,000 rows, each
// beside the same statements sent bare on the same ODBC connection:
// - the code change carried over to the six fiscal tables (triggers switched
//   off and on inside the transaction), target at most 1.2x;
// - the family copy (the fiscal columns to the model's members of the row
//   company, over the (id_prodvinc, id_empresa) index), at most 1.2x;
// - the save's database part (unit and account look-ups, the watched row
//   update, the family copy, the commit) against its statements in one
//   transaction, at most 2x.
// Rows are checked on both sides; plans and the server's own time printed.
//   build/bin/bench_product_storage      (server: bench/run-all or scripts/devdb)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/product_bench.h"
#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "registers/common/transaction.h"
#include "registers/products/matching.h"
#include "registers/products/save.h"
#include "registers/products/statements.h"

namespace {

constexpr int Rows = 1000000;
const char* const FiscalTables[] = {"itemdocto", "estterceiro", "cfopxtes", "sped1310", "sped1370", "spedc197"};
// The product whose code changes: three rows in each fiscal table.
constexpr rt::Long Renamed = 300000;
// Seven digits, as the load's lpad writes codes. No loaded code contains a letter, so renaming to
// Other cannot merge these rows with another product's.
const std::string Code = "0300000", Other = "Z300000";
// The model of a family of 20 numbers, 7 of them in its company (1).
constexpr rt::Long Model = 500001;
// The load creates this one account, and both the program's save and the bare look-up ask for it.
// A different number on one side would make them do different work.
constexpr int AccountCode = 1101;

// Rows of a side's work, as text to digest.
std::string fiscalRows(const std::string& code) {
    std::string q = "SELECT ";
    // Builds one SELECT of six sub-counts joined by '/', so a full match reads "3/3/3/3/3/3".
    // "SELECT " is exactly 7 characters long, so the size test leaves the separator out before the
    // first table only.
    for (const char* t : FiscalTables)
        q += std::string(q.size() > 7 ? " || '/' || " : "") + "(SELECT count(*) FROM dulvan." + t +
             " WHERE id_empresa=1 AND cod_produto='" + code + "')::text";
    std::vector<std::string> v;
    bench::bareRead(q, &v);
    return v.at(0);
}

// Digest of the model row and its members in company 1, sorted by id_produto so that the digest
// does not depend on the order the server reads them in. idxfti is taken out of each row before
// hashing, so a difference in that column alone goes unnoticed. The load gives numbers 500001 to
// 500020 the id_prodvinc 500001 (for 500020: 500019 / 20 = 25000, times 20, plus 1), and seven of
// them, 500001, 500004 up to 500019, divide by 3 and so belong to company 1.
bench::Digest familyRows() {
    std::vector<std::string> v;
    bench::bareRead("SELECT md5(string_agg((to_jsonb(p) - 'idxfti')::text, ',' ORDER BY id_produto)) FROM "
                    "dulvan.produto p WHERE id_empresa=1 AND (id_erp=" + std::to_string(Model) +
                    " OR id_prodvinc=" + std::to_string(Model) + ")",
                    &v);
    return bench::digestOf(v);
}

// Expects the program's side first and the bare side second, and reads their medians, so it has a
// meaning only after interleave has timed them.
double ratioOf(const std::vector<bench::Side>& s) { return s[0].result.median / s[1].result.median; }

}  // namespace

int main() {
    // Without a server the run ends with status 0, so it does not count as a failure.
    if (!bench::serverGiven("bench_product_storage")) return 0;
    bench::Scratch scratch("product_storage");
    const std::string n = std::to_string(Rows);
    std::printf("loading 6 fiscal tables and dulvan.produto with %d rows each...\n", Rows);
    // Company and code both follow from i. Code 0300000 comes from i = 300000, 633333 and 966666;
    // since 333333 is a multiple of 3, all three fall in company 1. That is why each table holds
    // exactly three rows to rename.
    for (const char* t : FiscalTables)
        scratch.exec(std::string("INSERT INTO dulvan.") + t + " (id_empresa, cod_produto) SELECT 1 + i % 3, "
                     "lpad((i % 333333)::text, 7, '0') FROM generate_series(1, " + n + ") i");
    // Families of 20 consecutive numbers across the three companies.
    scratch.exec("ALTER TABLE dulvan.produto DISABLE TRIGGER USER;"
                 "INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, descr_det, unidade, cod_grupo,"
                 " id_prodvinc, ativo, tipo, cod_ncm) SELECT 1 + i % 3, i, lpad(i::text, 7, '0'), 'Produto ' || i,"
                 " 'Produto ' || i, 'UN', 1 + i % 50, ((i - 1) / 20) * 20 + 1, 1, '00', 39233000"
                 " FROM generate_series(1, " + n + ") i;"
                 "ALTER TABLE dulvan.produto ENABLE TRIGGER USER;"
                 "INSERT INTO dulvan.unidade (id_empresa, unidade, descricao) VALUES (1, 'UN', 'UN');"
                 "INSERT INTO calbet.ctbconta (id_empresa, codigo, nome) VALUES (1, " + std::to_string(AccountCode) +
                 ", 'Estoque')");
    // Sent in a call of its own because PostgreSQL refuses VACUUM inside a transaction block,
    // which a string of several statements amounts to. It gives the planner statistics on the rows
    // just loaded.
    scratch.exec("VACUUM ANALYZE");
    scratch.enterProgramFolder("bench_product_storage");
    scratch.connectRuntime();
    glo::versao_postgresql = 15;
    // All three are company 1, the id_empresa written into the bare statements and the row checks.
    // They have to agree, or the two sides would work on different rows.
    glo::id_empresa = glo::id_empmatriz = glo::id_empctb = 1;
    sisprod.open();

    // ---- The code change ----------------------------------------------------
    std::string now = Code;
    // Returns the code the rows carry now and makes the other one the target. Both sides share
    // `now`, so each run renames what the last run left, whichever side that was: first 0300000 to
    // Z300000, then back. Without it a second run would find no rows to change.
    auto flip = [&] { std::string from = now; now = now == Code ? Other : Code; return from; };
    // The code is flipped before the clock starts; opening the transaction, the change and the
    // commit are all timed. The tests run in that order and stop at the first failure, so commit
    // is reached only after a change that returned 0.
    auto cascade = [&] {
        const std::string from = flip();
        return bench::seconds([&] {
            registers::SaveTransaction tx(sisprod);
            if (!tx.ok() || products::TrocaCodigoProduto(1, from, now) != 0 || tx.commit() != 0)
                bench::fail("code change: " + products::detail::words());
        });
    };
    // Builds every statement before the clock starts, so only sending them is timed. SET LOCAL
    // ends with the transaction, and the trigger switches would be undone by a rollback along with
    // the updates.
    auto bareCascade = [&] {
        const std::string from = flip();
        const std::string where = " WHERE id_empresa=1 AND cod_produto='" + from + "'";
        std::vector<std::string> s{"BEGIN; SET LOCAL lock_timeout = '5s';", "SET CONSTRAINTS ALL DEFERRED"};
        // Only three tables have their triggers switched, and produto is among them although no
        // UPDATE here touches it. ALL also covers the internal triggers that enforce foreign keys,
        // which USER would leave on.
        for (const char* t : {"itemdocto", "estterceiro", "produto"})
            s.push_back(std::string("ALTER TABLE dulvan.") + t + " DISABLE TRIGGER ALL");
        for (const char* t : FiscalTables)
            s.push_back(std::string("UPDATE dulvan.") + t + " SET cod_produto='" + now + "'" + where);
        for (const char* t : {"itemdocto", "estterceiro", "produto"})
            s.push_back(std::string("ALTER TABLE dulvan.") + t + " ENABLE TRIGGER ALL");
        s.push_back("COMMIT;");
        return bench::seconds([&] {
            for (const auto& x : s) bench::bareExec(x);
        });
    };
    const std::string before = fiscalRows(Code);
    // Checks the load before anything is timed: with no rows under the code, both sides would be
    // fast and would agree on nothing.
    if (before != "3/3/3/3/3/3") bench::fail("fixture: rows of the code " + before);
    cascade();
    const std::string byProgram = fiscalRows(Other) + " " + fiscalRows(Code);
    // Run twice on purpose: the first run takes the rows back to Code, the second moves them to
    // Other again, which is the state the program's run left. byBare can then be compared with
    // byProgram directly, and the cascade after it restores the loaded state.
    bareCascade();
    bareCascade();
    const std::string byBare = fiscalRows(Other) + " " + fiscalRows(Code);
    cascade();
    if (byProgram != "3/3/3/3/3/3 0/0/0/0/0/0" || byBare != byProgram || fiscalRows(Code) != before)
        bench::fail("code change rows: program " + byProgram + ", bare " + byBare);
    // These name Code as the old value, which is where the four runs above leave the rows, so each
    // UPDATE has three rows to find.
    std::vector<std::string> cascadeUpdates;
    for (const char* t : FiscalTables)
        cascadeUpdates.push_back(std::string("UPDATE dulvan.") + t + " SET cod_produto='" + Other +
                                 "' WHERE id_empresa=1 AND cod_produto='" + Code + "'");
    bench::products::serverMs(cascadeUpdates[0], "-- code change: one fiscal table's UPDATE", true);
    const double cascadeServer = bench::products::serverMs(cascadeUpdates, true);

    std::vector<bench::Side> cs{{"TrocaCodigoProduto in a save transaction", cascade},
                                {"same statements, bare, one transaction", bareCascade}};
    bench::interleave(cs, 40, 4);
    bench::print("code change over six fiscal tables of 1,000,000 rows (3 rows each)", cs);
    bench::products::printServer("the six UPDATEs", cascadeServer);
    // The timed runs may end on either code, so this fails only when neither of them holds the
    // full set of rows.
    if (fiscalRows(Code) != before && fiscalRows(Other) != before) bench::fail("code change rows after timing");
    bench::figure("product code change / bare statements", ratioOf(cs), "<= 1.2x", ratioOf(cs) <= 1.2);

    // ---- The family copy ----------------------------------------------------
    if (products::readRow(Model) != 0) bench::fail("model row");
    // copyToFamily is passed nothing but the company, so the model's id and the fiscal values are
    // put in the shared records before it runs. The load names neither cod_st nor aliq_icms; 60
    // and 17 are set in the record only, and the bare UPDATE spells them out as constants to
    // match.
    produto.clear();
    produto.rec.id = Model;
    sisprod.rec.cod_st = 60;
    sisprod.rec.aliq_icms = 17;
    std::vector<std::string> text;
    // Lets the server write the bare UPDATE from the model's stored row. quote_nullable turns a
    // NULL into the word NULL, so the column stays in the list as, say, ex_ipi=NULL; a plain quote
    // would give NULL and concat_ws would drop the column. cod_uen and controlar_estoque become 0
    // instead when they are NULL.
    bench::bareRead("SELECT 'UPDATE dulvan.produto SET ' || concat_ws(', ', 'unidade=' || quote_nullable(unidade),"
                    " 'tipo=' || quote_nullable(tipo), 'cod_ncm=' || quote_nullable(cod_ncm), 'ex_ipi=' ||"
                    " quote_nullable(ex_ipi), 'cod_genero=' || quote_nullable(cod_genero), 'cod_class_servico=' ||"
                    " quote_nullable(cod_class_servico), 'aliq_icms=''17''', 'id_ctbconta=' ||"
                    " quote_nullable(id_ctbconta), 'cod_grupo=' || quote_nullable(cod_grupo), 'estoque_minimo=' ||"
                    " quote_nullable(estoque_minimo), 'cod_subgrupo=' || quote_nullable(cod_subgrupo),"
                    " 'cod_st=''60''', 'data_cadastro=' || quote_nullable(data_cadastro), 'ativo=' ||"
                    " quote_nullable(ativo), 'aliq_ipi=' || quote_nullable(aliq_ipi), 'cod_classificacao=' ||"
                    " quote_nullable(cod_classificacao), 'id_ctbconta_ept=' || quote_nullable(id_ctbconta_ept),"
                    " 'id_ctbconta_dtp=' || quote_nullable(id_ctbconta_dtp), 'id_ctbconta_desp=' ||"
                    " quote_nullable(id_ctbconta_desp), 'cod_uen=' || coalesce(cod_uen, 0), 'controlar_estoque=' ||"
                    " coalesce(controlar_estoque, 0)) || ' WHERE id_prodvinc=" + std::to_string(Model) +
                    " AND id_empresa=1' FROM dulvan.produto WHERE id_empresa=1 AND id_erp=" + std::to_string(Model),
                    &text);
    const std::string familyUpdate = text.at(0);
    // Needs no flipping as the code change does: each run sends the same values to the same
    // members, so it can be repeated in any order.
    auto family = [&] {
        return bench::seconds([&] {
            registers::SaveTransaction tx(sisprod);
            if (!tx.ok() || products::copyToFamily(1) != 0 || tx.commit() != 0)
                bench::fail("family copy: " + products::detail::words());
        });
    };
    auto bareFamily = [&] {
        return bench::seconds([&] {
            bench::bareExec("BEGIN; SET LOCAL lock_timeout = '5s';");
            bench::bareExec(familyUpdate);
            bench::bareExec("COMMIT;");
        });
    };
    family();
    const bench::Digest fProgram = familyRows();
    // Clears the two columns the program has just written. Without this the bare side would start
    // from rows that are already right, and the digests would agree even if its UPDATE wrote
    // nothing.
    bench::bareExec("UPDATE dulvan.produto SET cod_st=NULL, aliq_icms=NULL WHERE id_prodvinc=" + std::to_string(Model));
    bareFamily();
    bench::sameRows("the family's rows", {{"program", fProgram}, {"bare", familyRows()}});
    std::vector<std::string> count;
    // Equal digests alone could come from two sides that both missed the members, so the rows that
    // really carry the copied value are counted as well.
    bench::bareRead("SELECT count(*) FROM dulvan.produto WHERE id_prodvinc=" + std::to_string(Model) +
                    " AND id_empresa=1 AND cod_st=60", &count);
    if (count.at(0) != "7") bench::fail("family copy wrote " + count.at(0) + " rows, not 7");
    const double familyServer = bench::products::serverMs(familyUpdate, "-- family copy", true);
    std::vector<bench::Side> fs{{"copyToFamily in a save transaction", family},
                                {"same UPDATE, bare, one transaction", bareFamily}};
    bench::interleave(fs, 60, 5);
    bench::print("family copy in a table of 1,000,000 rows (7 members in the company)", fs);
    bench::products::printServer("the UPDATE", familyServer);
    bench::figure("product family copy / bare UPDATE", ratioOf(fs), "<= 1.2x", ratioOf(fs) <= 1.2);

    // ---- The save's database part -------------------------------------------
    if (products::readRow(Model) != 0) bench::fail("model row");
    // Empties the record left from the family copy before filling it for the save. Code, unit and
    // group repeat what the load stored (group 1 + 500001 % 50 = 2), while the detailed
    // description gains a word, so the first save has something to change.
    produto.clear();
    auto& p = produto.rec;
    p.id = Model;
    p.codigo = "0500001";
    p.nome = "Produto 500001";
    p.descr_det = "Produto 500001 modelo";
    p.refer = "REF-1";
    p.unida = "UN";
    p.grupo = 2;
    p.ativo = 1;
    p.cod_ncm = 39233000;
    p.preco.setFromText("12.345");
    // Only the first of the four codes is filled in; the bare side accordingly makes a single
    // account look-up.
    const products::AccountCodes accounts{AccountCode, 0, 0, 0};
    auto save = [&] {
        return bench::seconds([&] {
            std::string failure;
            if (products::writeDatabase(accounts, failure) != 0) bench::fail("save: " + failure);
        });
    };
    // The second save finds the row as the first left it: its watched UPDATE
    // is the one every later save sends.
    save();
    save();
    // Has to be read straight after the save, before sisprod sends anything else.
    const std::string rowUpdate = sisprod.lastStatement();
    // The text is sent again over the bare connection, where nothing would be bound to a '?'
    // marker. The check therefore accepts only a statement that starts with UPDATE and carries its
    // values in the text.
    if (rowUpdate.find("UPDATE") != 0 || rowUpdate.find('?') != std::string::npos)
        bench::fail("the row's UPDATE is not a plain statement: " + rowUpdate.substr(0, 200));
    // Unlike the earlier family UPDATE, this one takes aliq_icms and cod_st from the stored row as
    // well, because here the row has been through a save.
    bench::bareRead("SELECT 'UPDATE dulvan.produto SET ' || concat_ws(', ', 'unidade=' || quote_nullable(unidade),"
                        " 'tipo=' || quote_nullable(tipo), 'cod_ncm=' || quote_nullable(cod_ncm), 'ex_ipi=' ||"
                        " quote_nullable(ex_ipi), 'cod_genero=' || quote_nullable(cod_genero), 'cod_class_servico=' ||"
                        " quote_nullable(cod_class_servico), 'aliq_icms=' || quote_nullable(aliq_icms), 'id_ctbconta=' ||"
                        " quote_nullable(id_ctbconta), 'cod_grupo=' || quote_nullable(cod_grupo), 'estoque_minimo=' ||"
                        " quote_nullable(estoque_minimo), 'cod_subgrupo=' || quote_nullable(cod_subgrupo),"
                        " 'cod_st=' || quote_nullable(cod_st), 'data_cadastro=' || quote_nullable(data_cadastro),"
                        " 'ativo=' || quote_nullable(ativo), 'aliq_ipi=' || quote_nullable(aliq_ipi),"
                        " 'cod_classificacao=' || quote_nullable(cod_classificacao), 'id_ctbconta_ept=' ||"
                        " quote_nullable(id_ctbconta_ept), 'id_ctbconta_dtp=' || quote_nullable(id_ctbconta_dtp),"
                        " 'id_ctbconta_desp=' || quote_nullable(id_ctbconta_desp), 'cod_uen=' || coalesce(cod_uen, 0),"
                        " 'controlar_estoque=' || coalesce(controlar_estoque, 0)) || ' WHERE id_prodvinc=" +
                        std::to_string(Model) + " AND id_empresa=1' FROM dulvan.produto WHERE id_empresa=1 AND id_erp=" +
                        std::to_string(Model),
                    &text);
    // bareSave picks these by position: unit, account, row, family. The coalesce around each
    // look-up gives one row holding 0 when nothing is found, rather than no row.
    const std::vector<std::string> saveStatements{
        "SELECT coalesce((SELECT id_unidade FROM dulvan.unidade WHERE upper(trim(unidade))='UN' AND id_empresa=1 "
        "LIMIT 1),0) LIMIT 1",
        "SELECT coalesce((SELECT id_ctbconta FROM calbet.ctbconta WHERE id_empresa=1 AND codigo=" +
            std::to_string(AccountCode) + " ORDER BY id_ctbconta LIMIT 1),0) LIMIT 1",
        rowUpdate, text.at(0)};
    auto bareSave = [&] {
        return bench::seconds([&] {
            bench::bareExec("BEGIN; SET LOCAL lock_timeout = '5s';");
            bench::bareRead(saveStatements[0]);
            bench::bareRead(saveStatements[1]);
            // The result is compared with 1, so an UPDATE that no longer matches the stored row
            // stops the run instead of being timed as an empty write.
            if (bench::bareRead(saveStatements[2]) != 1) bench::fail("bare row update wrote no row");
            bench::bareExec(saveStatements[3]);
            // Makes the server check deferred constraints at this point, so a violation shows up
            // here and not at COMMIT.
            bench::bareExec("SET CONSTRAINTS ALL IMMEDIATE");
            bench::bareExec("COMMIT;");
        });
    };
    const bench::Digest sProgram = familyRows();
    bareSave();
    bench::sameRows("the saved row and its family", {{"program", sProgram}, {"bare", familyRows()}});
    // Saves once more over what the bare statements wrote, to show that the program still accepts
    // that row and leaves the same contents.
    save();
    bench::sameRows("the saved row and its family (program again)", {{"program", familyRows()}, {"bare", sProgram}});
    const double saveServer = bench::products::serverMs(saveStatements, true);
    bench::products::serverMs(rowUpdate, "-- save: the row's watched UPDATE", true);
    std::vector<bench::Side> ss{{"writeDatabase", save}, {"same statements, bare, one transaction", bareSave}};
    bench::interleave(ss, 60, 5);
    bench::print("a product's database part (row of 1,000,000, family of 7 in the company)", ss);
    bench::products::printServer("its statements", saveServer);
    bench::figure("product save database part / bare statements", ratioOf(ss), "<= 2x", ratioOf(ss) <= 2);
    sisprod.close();
    return 0;
}
