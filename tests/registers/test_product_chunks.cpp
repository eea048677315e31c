// The products written a chunk at a time against the same products written
// one by one: the same rows (full-text vector included), units, fiscal rows,
// outcomes and messages; a product the database refuses is named and the
// rest of its chunk written. Against tests/registers/products.h.
#include <vector>

#include "data/connection.h"
#include "registers/products/sqlwriter.h"
#include "tests/registers/products.h"

namespace {

using producttest::Fixture;
using products::WriteOutcome;

class ProductChunks : public Fixture {
protected:
    // Companies 7 and 8 start alike: rows under the products' own codes
    // (some columns NULL), one under an old code with fiscal rows, one
    // without number under a product's code, one of local product 80 under
    // another product's code, and a unit.
    void SetUp() override {
        Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        for (const char* c : {"7", "8"}) {
            const std::string e(c);
            db_->exec("INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao, descr_det, tipo, "
                      "id_prodvinc, controlar_estoque, lista_pauta, id_ctbconta, cod_genero, vl_preco1) "
                      "SELECT " + e + ", i, lpad(i::text, 6, '0'), 'ANTIGO', 'ANTIGO', CASE WHEN i % 2 = 0 THEN "
                      "'07' END, CASE WHEN i % 3 = 0 THEN 0 END, CASE WHEN i % 4 = 0 THEN 1 END, 0, "
                      "CASE WHEN i % 5 = 0 THEN 2110 END, '99', 1.5 FROM generate_series(2001, 2010) i");
            db_->exec("INSERT INTO dulvan.produto (id_empresa, id_erp, codigo, descricao) VALUES (" + e +
                      ", 2021, 'VELHO21', 'MUDA O CODIGO'), (" + e + ", NULL, '002022', 'SEM NUMERO'), (" + e +
                      ", 80, '002023', 'DE OUTRO')");
            db_->exec("INSERT INTO dulvan.itemdocto (id_empresa, cod_produto) VALUES (" + e + ", 'VELHO21'), (" + e +
                      ", 'VELHO21')");
            db_->exec("INSERT INTO dulvan.unidade (id_empresa, unidade, descricao) VALUES (" + e + ", 'UN', 'Unidade')");
        }
    }

    // Products 2001-2030: 2001-2010 with rows, 2011-2020 new (units spelt
    // two ways, blank codes), 2021 a code change, 2022 re-linked by code,
    // 2023 refused (its code is product 80's), 2024 without unit, the rest new.
    static std::vector<ProdutoFields> chunk() {
        std::vector<ProdutoFields> v;
        for (rt::Long id = 2001; id <= 2030; ++id) {
            ProdutoFields p;
            p.id = id;
            p.codigo = id >= 2011 && id <= 2013 ? std::string() : registers_code(id);
            p.nome = "PRODUTO " + std::to_string(id);
            p.descr_det = id % 2 ? "Ação à vista O'Neil \\ \"aspas\" " + std::to_string(id) : "CAIXA DE PAPEL";
            p.refer = id % 3 ? "REF" : "";
            p.unida = id == 2024 ? "" : id >= 2011 && id <= 2015 ? (id % 2 ? "cx" : "Cx") : "UN";
            p.cod_ncm = id % 4 ? 39233000 + id % 7 : 0;
            p.categ = static_cast<rt::Byte>(id % 3);   // 0: no item type, the row's stays
            p.grupo = id % 5;
            p.ativo = static_cast<rt::Byte>(id % 2);
            p.preco.setFromText(std::to_string(id % 50) + ".1255");
            p.id_prodmod = id % 6 == 0 ? id - 1 : id % 7 == 0 ? id : 0;
            p.pesol.setFromText("0.125");
            p.largura.setFromText(id % 2 ? "100.5" : "0");
            p.controlar_estoque = static_cast<rt::Byte>(id % 4 == 1);
            p.data = id % 2 ? 80000 : 0;   // none: today's
            if (id == 2021) p.codigo = "NOVO21";
            v.push_back(p);
        }
        return v;
    }
    std::vector<std::string> rowsOf(const char* company) {
        std::vector<std::string> out;
        for (const char* q : {"SELECT (to_jsonb(p) - 'id_produto' - 'id_empresa')::text FROM dulvan.produto p "
                              "WHERE id_empresa=%s ORDER BY id_erp NULLS FIRST, codigo",
                              "SELECT unidade || '/' || descricao FROM dulvan.unidade WHERE id_empresa=%s "
                              "ORDER BY id_unidade",
                              "SELECT string_agg(cod_produto, ',' ORDER BY cod_produto) FROM dulvan.itemdocto "
                              "WHERE id_empresa=%s"}) {
            std::string s(q);
            s.replace(s.find("%s"), 2, company);
            for (auto& r : startup::allRows(s)) out.push_back(r.empty() ? std::string() : r.at(0));
        }
        return out;
    }
};

TEST_F(ProductChunks, AChunkWritesWhatOneByOneWrites) {
    auto single = chunk();
    std::vector<WriteOutcome> bySingle;
    for (auto& p : single) bySingle.push_back(products::GravaProdutoSQL(p, 7));
    const std::string singleSaid = messages();
    rt::ui::clearRecordedMessages();

    // Statements that write product rows, counted.
    db_->exec("CREATE TABLE IF NOT EXISTS public.writes (n int);"
              "CREATE OR REPLACE FUNCTION public.count_write() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN INSERT INTO public.writes VALUES (1); RETURN NULL; END$$;"
              "CREATE OR REPLACE TRIGGER count_write AFTER INSERT OR UPDATE ON dulvan.produto "
              "FOR EACH STATEMENT EXECUTE FUNCTION public.count_write()");
    auto set = chunk();
    std::vector<ProdutoFields*> ptrs;
    for (auto& p : set) ptrs.push_back(&p);
    EXPECT_EQ(products::GravaProdutosSQL(ptrs, 8), bySingle);
    // One INSERT and one UPDATE for 24 products; the code change and the
    // re-link on their own.
    EXPECT_EQ(one("SELECT count(*) FROM public.writes"), "4");
    db_->exec("DROP TRIGGER count_write ON dulvan.produto");
    EXPECT_EQ(messages(), singleSaid);
    EXPECT_NE(singleSaid.find("já pertence ao produto 80"), std::string::npos) << singleSaid;

    const auto a = rowsOf("7"), b = rowsOf("8");
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
    // What the comparison covers: written, re-linked, cascaded, left out.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.produto WHERE id_empresa=8 AND id_erp BETWEEN 2001 AND 2030"), "28");
    EXPECT_EQ(one("SELECT id_erp FROM dulvan.produto WHERE id_empresa=8 AND codigo='002022'"), "2022");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.itemdocto WHERE id_empresa=8 AND cod_produto='NOVO21'"), "2");
    EXPECT_EQ(one("SELECT descricao FROM dulvan.unidade WHERE id_empresa=8 AND unidade='CX'"), "cx");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.produto WHERE id_empresa=8 AND idxfti @@ 'papel'::tsquery"), "14");
    EXPECT_EQ(set[0].codigo, single[0].codigo);
    EXPECT_EQ(set[10].codigo, "2011");   // a blank code became the number, as one by one
}

TEST_F(ProductChunks, ARefusedProductIsNamedAndTheRestOfItsChunkWritten) {
    db_->exec("ALTER TABLE dulvan.produto ADD CONSTRAINT sem_recusado CHECK (descricao <> 'RECUSADO') NOT VALID");
    auto set = chunk();
    set[14].nome = "RECUSADO";   // 2015, a new row
    set[3].nome = "RECUSADO";    // 2004, a row under its code
    std::vector<ProdutoFields*> ptrs;
    for (auto& p : set) ptrs.push_back(&p);
    auto out = products::GravaProdutosSQL(ptrs, 8);
    EXPECT_EQ(out[14], WriteOutcome::Failed);
    EXPECT_EQ(out[3], WriteOutcome::Failed);
    EXPECT_EQ(out[0], WriteOutcome::Written);
    const std::string said = messages();
    EXPECT_NE(said.find("sem_recusado"), std::string::npos) << said;
    EXPECT_NE(said.find("Codigo: 002015"), std::string::npos) << said;
    EXPECT_NE(said.find("Codigo: 002004"), std::string::npos) << said;
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.produto WHERE id_empresa=8 AND id_erp=2015"), "0");
    EXPECT_EQ(one("SELECT descricao FROM dulvan.produto WHERE id_empresa=8 AND id_erp=2004"), "ANTIGO");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.produto WHERE id_empresa=8 AND id_erp BETWEEN 2001 AND 2030 "
                  "AND descricao LIKE 'PRODUTO %'"),
              "26");
}

}  // namespace
