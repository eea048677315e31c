// Declarations whose members live in a base struct: two records over one
// table share one struct of fields, and each declaration still places every
// field inside its own record, wherever the base sits in it.
#include <gtest/gtest.h>

#include "runtime/db/table.h"
#include "tests/support/testdb.h"

using namespace rt::db;

namespace {

struct ItemFields {
    rt::Long id = 0;
    rt::String<30> nome;
    rt::Dec<9, 2> preco;
    rt::Date data;
};

// Each record declares the same fields; the second keeps something of its
// own before them, so the base does not start the record.
template <class R>
TableDecl itemDecl(std::string label, std::string prefix) {
    return declare<R>(std::move(label), std::move(prefix), Driver::ODBC)
        .physical("tdb.item")
        .field("ID", &ItemFields::id, readOnly)
        .field("NOME", &ItemFields::nome)
        .column("PRECO", &ItemFields::preco, "valor")
        .field("DATA", &ItemFields::data)
        .key("PK_ITEM", Primary, {"ID"})
        .key("KEYNOME", Duplicates, {"NOME"})
        .done();
}

struct Item : ItemFields {
    static const TableDecl& decl() {
        static const TableDecl d = itemDecl<Item>("item", "ITE");
        return d;
    }
};

struct Marca {
    rt::Long antes = 0;
    rt::String<7> rotulo;
};

struct ItemVisto : Marca, ItemFields {
    rt::Byte visto = 0;
    static const TableDecl& decl() {
        static const TableDecl d = itemDecl<ItemVisto>("itemvisto", "IVI");
        return d;
    }
};

std::size_t offsetIn(const void* rec, const void* member) {
    return static_cast<std::size_t>(static_cast<const char*>(member) - static_cast<const char*>(rec));
}

TEST(DeclSharedFields, OffsetsAreTakenInsideTheDeclaredRecord) {
    const ItemVisto r{};
    const TableDecl& d = ItemVisto::decl();
    ASSERT_EQ(d.fields.size(), 4u);
    ASSERT_NE(offsetIn(&r, &r.id), 0u);  // the shared fields do not start this record
    struct Row {
        const char* name;
        std::size_t offset;
        FieldType type;
        int size, places;
        const char* column;
    };
    const Row rows[] = {
        {"ID", offsetIn(&r, &r.id), FieldType::Long, 0, 0, "id"},
        {"NOME", offsetIn(&r, &r.nome), FieldType::String, 30, 0, "nome"},
        {"PRECO", offsetIn(&r, &r.preco), FieldType::Decimal, 9, 2, "valor"},
        {"DATA", offsetIn(&r, &r.data), FieldType::Date, 0, 0, "data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FieldDecl& f = d.fields.at(d.fieldIndex(row.name));
        EXPECT_EQ(f.offset, row.offset);
        EXPECT_EQ(f.type, row.type);
        EXPECT_EQ(f.size, row.size);
        EXPECT_EQ(f.places, row.places);
        EXPECT_EQ(f.column, row.column);
    }
    EXPECT_TRUE(d.fields[0].readOnly());
    const Item item{};
    EXPECT_EQ(Item::decl().fields[1].offset, offsetIn(&item, &item.nome));
}

TEST(DeclSharedFields, RowsWrittenUnderOneLabelReadUnderTheOther) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    db.exec("CREATE SCHEMA tdb");
    db.exec("CREATE TABLE tdb.item (id serial PRIMARY KEY, nome varchar(30), valor numeric(9,2), data date)");
    setConnectionString(db.connectionString());
    setConnectionOptions("UseServerSidePrepare=0;Protocol=7.4-1;");

    TableOf<Item> a;
    TableOf<ItemVisto> b;
    ASSERT_EQ(a.open(), 0) << fileerror();
    ASSERT_EQ(b.open(), 0) << fileerror();

    a.clear();
    a.rec.nome = "Caneta azul";
    a.rec.preco.setFromText("3.75");
    a.rec.data = rt::date(8, 3, 2017);
    ASSERT_EQ(a.add(), 0) << fileerror();
    ASSERT_EQ(a.rec.id, 1);  // the serial is read back into the base's member

    b.clear();
    b.rec.antes = 77;
    b.rec.rotulo = "meu";
    b.rec.id = 1;
    ASSERT_EQ(b.get("PK_ITEM"), 0) << fileerror();
    EXPECT_TRUE(b.rec.nome == "Caneta azul");
    EXPECT_EQ(b.rec.preco.str(), "3.75");
    EXPECT_EQ(b.rec.data, rt::date(8, 3, 2017));
    // The record's own members are not the table's and stay as they were.
    EXPECT_EQ(b.rec.antes, 77);
    EXPECT_TRUE(b.rec.rotulo == "meu");

    b.rec.nome = "Caneta preta";
    ASSERT_EQ(b.put(), 0) << fileerror();
    a.rec.id = 1;
    ASSERT_EQ(a.get("PK_ITEM"), 0);
    EXPECT_TRUE(a.rec.nome == "Caneta preta");
    EXPECT_EQ(a.rec.preco.str(), "3.75");
    a.close();
    b.close();
    disconnect();
}

}  // namespace
