// The dictionary: every declaration builds, names its physical table as the
// folder table and the globals say, and keeps its buffers per thread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "data/globals.h"
#include "data/tables/all.h"
#include "data/tables/catalog.h"

namespace {

const rt::db::FieldDecl& fieldOf(const rt::db::TableDecl& d, std::string_view name) {
    int i = d.fieldIndex(name);
    EXPECT_GE(i, 0) << d.label << " has no field " << name;
    return d.fields.at(i < 0 ? 0 : i);
}

}  // namespace

TEST(Tables, CatalogueHoldsEveryDeclarationOnce) {
    // Building a declaration checks that each key names fields of the record.
    const auto& all = data::allTables();
    ASSERT_EQ(all.size(), 78u);
    std::set<std::string> labels, prefixes;
    for (const auto* d : all) {
        EXPECT_TRUE(labels.insert(d->label).second) << d->label;
        EXPECT_TRUE(prefixes.insert(d->prefix).second) << d->prefix;
        EXPECT_FALSE(d->fields.empty()) << d->label;
        for (const auto& k : d->keys)
            for (int f : k.fields) EXPECT_LT(f, static_cast<int>(d->fields.size())) << d->label;
    }
    EXPECT_EQ(data::findTable("regiao"), &RegiaoRecord::decl());
    EXPECT_EQ(data::findTable("nada"), nullptr);
}

TEST(Tables, DeclarationsCarryTheCataloguesAttributes) {
    struct Row {
        const rt::db::TableDecl& d;
        std::string prefix;
        rt::db::Driver driver;
        std::string physical;  // fixed name; "" when taken from a variable
        bool perThread, create;
    };
    const Row rows[] = {
        {sql.decl(), "SQL", rt::db::Driver::ODBC, "pg_catalog.pg_namespace", true, false},
        {diret.decl(), "DIR", rt::db::Driver::Local, "..\\dados\\diret.tps", false, true},
        {corrent.decl(), "COR", rt::db::Driver::ODBC, "tov.corrent", true, false},
        {lumolog.decl(), "LUMOLOG", rt::db::Driver::ODBC, "lumo.lumolog", true, true},
        {sisemp.decl(), "SISEMP", rt::db::Driver::ODBC, "calbet.empresa", true, false},
        {cfgsis.decl(), "CFGSIS", rt::db::Driver::Local, "..\\dados\\cfgsis.tps", true, true},
        {lumotel.decl(), "LUMOTEL", rt::db::Driver::ODBC, "", true, false},
        {tolvamip.decl(), "GER", rt::db::Driver::Local, "", true, true},
        {arqtxt.decl(), "ARQTXT", rt::db::Driver::DOS, "", true, true},
        {arqsql.decl(), "ARQSQL", rt::db::Driver::ASCII, "", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.d.label);
        EXPECT_EQ(r.d.prefix, r.prefix);
        EXPECT_EQ(r.d.driver, r.driver);
        EXPECT_EQ(r.d.physicalName, r.physical);
        EXPECT_EQ(r.d.perThread, r.perThread);
        EXPECT_EQ(r.d.createWhenMissing, r.create);
    }
    // Keys as the catalogue lists them: kind and components in order.
    const auto* k = lumotel.decl().key("KEY_TELEFONES_DDD_TELEFONE_RAMAL");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, rt::db::KeyKind::Duplicates);
    ASSERT_EQ(k->fields.size(), 4u);
    EXPECT_EQ(lumotel.decl().fields[k->fields[2]].name, "RAMAL");
    EXPECT_EQ(lumotel.decl().fields[k->fields[3]].name, "ID_TELEFONE");
    EXPECT_EQ(produto.decl().key("KEYID_PRODMOD")->fields.size(), 14u);
    EXPECT_TRUE(produto.decl().key("KEYTMP")->fields.empty());  // dynamic key
    EXPECT_EQ(regiao.decl().primaryKey()->name, "PK_REGIAO");
    EXPECT_EQ(grupocontas.decl().key("PK_GRUPOCONTAS")->kind, rt::db::KeyKind::Unique);
}

TEST(Tables, FieldsMapToTheirColumns) {
    // Serial keys are filled by the database; some columns stay out of the
    // row match of an update; some fields carry a column name of their own.
    EXPECT_TRUE(fieldOf(regiao.decl(), "ID_REGIAO").readOnly());
    EXPECT_EQ(fieldOf(municipio.decl(), "ID").column, "id_municipio");
    EXPECT_EQ(fieldOf(municipio.decl(), "COD_RAIS").column, "codigo_ibge");
    EXPECT_EQ(fieldOf(socios.decl(), "ID_CORRENT").column, "id_cliente");
    EXPECT_TRUE(fieldOf(nf.decl(), "MOTIVO_CANCELAMENTO").noUpdateMatch());
    EXPECT_FALSE(fieldOf(nf.decl(), "NUMERO").noUpdateMatch());
    EXPECT_EQ(fieldOf(corrent.decl(), "COMPL").column, "compl");  // member compl_
    EXPECT_EQ(fieldOf(regiao.decl(), "DESCRICAO").type, rt::db::FieldType::String);
    EXPECT_EQ(fieldOf(regiao.decl(), "DESCRICAO").size, 60);
    EXPECT_EQ(fieldOf(tolvamip.decl(), "TAXA_IMPREVISTO").places, 2);

    // The pass-through table: 22 text columns, all named nspname, C1 taking
    // 200 characters and the others 79.
    const auto& s = sql.decl();
    ASSERT_EQ(s.fields.size(), 22u);
    for (const auto& f : s.fields) {
        EXPECT_EQ(f.column, "nspname");
        EXPECT_EQ(f.type, rt::db::FieldType::CString);
        EXPECT_EQ(f.size, f.name == "C1" ? 201 : 80) << f.name;
    }
    EXPECT_TRUE(s.keys.empty());

    // The company settings record keeps the declared order: the left column
    // of the table first, then the right one.
    const auto& g = tolvamip.decl();
    ASSERT_EQ(g.fields.size(), 81u);
    EXPECT_EQ(g.fields.front().name, "VERSAO");
    EXPECT_EQ(g.fields[40].name, "DTEMI_NF");
    EXPECT_EQ(g.fields[41].name, "INFAUPD_EF");
    EXPECT_EQ(g.fields.back().name, "ID_EMPRESA");
}

TEST(Tables, NamesFromTheFolderTableAndGlobals) {
    // Before the connection set-up the folder table is empty, and so is the name.
    diret.rec = DiretRecord{};
    glo::pasta_config.clear();
    EXPECT_EQ(lumotel.decl().physical(), "");
    EXPECT_EQ(recbtos.decl().physical(), "");
    EXPECT_EQ(tolvamip.decl().physical(), "");

    diret.rec.lumotel = "lumo.telefones";
    diret.rec.recbtos = "tov.recbtos";
    diret.rec.produto = "X:\\P\\produto.tps";
    glo::pasta_config = "..\\dados\\config.tps";
    EXPECT_EQ(lumotel.decl().physical(), "lumo.telefones");
    EXPECT_EQ(recbtos.decl().physical(), "tov.recbtos");
    EXPECT_EQ(produto.decl().physical(), "X:\\P\\produto.tps");
    EXPECT_EQ(varprod.decl().physical(), "X:\\P\\produto.tps");  // one file, two declarations
    EXPECT_EQ(tolvamip.decl().physical(), "..\\dados\\config.tps");
    diret.rec = DiretRecord{};
    glo::pasta_config.clear();
}

TEST(Tables, EachThreadHasItsOwnBuffers) {
    corrent.rec.razao = "Cliente da primeira";
    sql.rec.c1 = "daqui";
    std::string seenRazao, seenC1;
    std::thread other([&] {
        seenRazao = std::string(corrent.rec.razao.clipped());
        seenC1 = std::string(sql.rec.c1.clipped());
        corrent.rec.razao = "Cliente da segunda";
    });
    other.join();
    EXPECT_EQ(seenRazao, "");
    EXPECT_EQ(seenC1, "");
    EXPECT_EQ(corrent.rec.razao, "Cliente da primeira");
    EXPECT_EQ(sql.rec.c1, "daqui");
    // The folder table is one for the whole process.
    diret.rec.transp = "tov.transp";
    std::string seenTransp;
    std::thread([&] { seenTransp = transp.decl().physical(); }).join();
    EXPECT_EQ(seenTransp, "tov.transp");
    diret.rec = DiretRecord{};
}
