// Tables declared twice over one physical table (groups and subgroups over
// dulvan.grupo, products and variations over the product file): a row
// written under one label is the same row under the other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "data/tables/all.h"
#include "tests/support/testdb.h"

namespace {

TEST(TablesSharedRows, ProductFileReadAsVariations) {
    // A scratch installation: <tmp>/bin is the working folder, <tmp>/dados the data.
    char tmpl[] = "/tmp/lumo-shared-XXXXXX";
    const std::string base = mkdtemp(tmpl);
    mkdir((base + "/bin").c_str(), 0755);
    mkdir((base + "/dados").c_str(), 0755);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir((base + "/bin").c_str()), 0);
    diret.rec.produto = "..\\dados\\produto.tps";

    ASSERT_EQ(produto.open(), 0) << rt::db::fileerror();
    produto.clear();
    produto.rec.id = 7;
    produto.rec.codigo = "CAN-01";
    produto.rec.descr_det = "Caneta esferográfica azul";
    produto.rec.preco.setFromText("3.7500");
    produto.rec.id_prodmod = 4;
    produto.rec.h4 = 12;
    produto.rec.cod_base_cred_pis_cofins = "01";  // the last field
    ASSERT_EQ(produto.add(), 0) << rt::db::fileerror();

    // Opening the same file under the other label finds its own layout there.
    ASSERT_EQ(varprod.open(), 0) << rt::db::fileerror();
    varprod.clear();
    varprod.rec.codigo = "CAN-01";
    ASSERT_EQ(varprod.get("KEYCODIGO"), 0) << rt::db::fileerror();
    EXPECT_EQ(varprod.rec.id, 7);
    EXPECT_TRUE(varprod.rec.descr_det == "Caneta esferográfica azul");
    EXPECT_EQ(varprod.rec.preco.str(), "3.7500");
    EXPECT_EQ(varprod.rec.id_prodmod, 4);
    EXPECT_EQ(varprod.rec.h4, 12);
    EXPECT_TRUE(varprod.rec.cod_base_cred_pis_cofins == "01");
    varprod.close();
    produto.close();

    diret.rec = DiretRecord{};
    ASSERT_EQ(chdir(old), 0);
    std::system(("rm -rf " + base).c_str());
}

TEST(TablesSharedRows, GroupRowReadAsSubgroup) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    rt::db::setConnectionString(db.connectionString());
    rt::db::setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-1;");

    ASSERT_EQ(grupo.open(), 0) << rt::db::fileerror();
    grupo.clear();
    grupo.rec.id_empresa = 1;
    grupo.rec.codigo = 15;
    grupo.rec.nome = "Papelaria";
    grupo.rec.taxa_contrib.setFromText("2.50");
    grupo.rec.id_natureza = 9;  // the last field
    ASSERT_EQ(grupo.add(), 0) << rt::db::fileerror();
    const rt::Long id = grupo.rec.id;
    ASSERT_GT(id, 0);

    ASSERT_EQ(subgr.open(), 0) << rt::db::fileerror();
    subgr.clear();
    subgr.rec.id = id;
    ASSERT_EQ(subgr.get("KEYID"), 0) << rt::db::fileerror();
    EXPECT_EQ(subgr.rec.codigo, 15);
    EXPECT_TRUE(subgr.rec.nome == "Papelaria");
    EXPECT_EQ(subgr.rec.taxa_contrib.str(), "2.50");
    EXPECT_EQ(subgr.rec.id_natureza, 9);

    subgr.rec.nome = "Papelaria e escritório";
    ASSERT_EQ(subgr.put(), 0) << rt::db::fileerror();
    grupo.rec.id = id;
    ASSERT_EQ(grupo.get("KEYID"), 0);
    EXPECT_TRUE(grupo.rec.nome == "Papelaria e escritório");
    subgr.close();
    grupo.close();
    rt::db::disconnect();
}

TEST(TablesSharedRows, WebPasswordStaysInTheDatabaseAndProductVectorsAreKept) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    rt::db::setConnectionString(db.connectionString());
    rt::db::setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-1;");
    db.exec("INSERT INTO tov.corrent (id_corrent, razao, senha_web) VALUES (41, 'Cliente Web', 'segredo')");

    // The customer's web password is never read into the buffer, and a change
    // of the customer leaves it as stored.
    ASSERT_EQ(corrent.open(), 0) << rt::db::fileerror();
    corrent.clear();
    corrent.rec.id = 41;
    ASSERT_EQ(corrent.get("KEYID"), 0) << rt::db::fileerror();
    EXPECT_TRUE(corrent.rec.senha_web == "");
    corrent.rec.razao = "Cliente Web Ltda";
    ASSERT_EQ(corrent.put(), 0) << rt::db::fileerror();
    corrent.close();
    db.exec("DO $$ BEGIN IF (SELECT senha_web FROM tov.corrent WHERE id_corrent = 41) <> 'segredo' "
            "THEN RAISE 'senha_web changed'; END IF; END $$");

    // The product's full-text vector is the database's: a vector with its GIN
    // index, filled from the description, never written by the program.
    ASSERT_EQ(sisprod.open(), 0) << rt::db::fileerror();
    sisprod.clear();
    sisprod.rec.descr_det = "Parafuso sextavado";
    sisprod.rec.idxfti = "lixo";
    ASSERT_EQ(sisprod.add(), 0) << rt::db::fileerror();
    sisprod.close();
    db.exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM dulvan.produto WHERE descr_det LIKE 'Parafuso%' AND idxfti IS NOT NULL) "
            "OR NOT EXISTS (SELECT 1 FROM pg_indexes WHERE indexname = 'produto_idxfti' AND indexdef LIKE '%gin%') "
            "THEN RAISE 'no product vector'; END IF; END $$");
    rt::db::disconnect();
}

}  // namespace
