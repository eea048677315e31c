// The directory's data model as the schema upgrade leaves it: sequence
// names, defaults of rows written through SQL, the typesetting view, the
// database's refusal to delete a row in use, the guarded routines and the
// change description kept per thread.
#include <thread>

#include "data/tables/lumo.h"
#include "directory/globals.h"
#include "directory/guarded.h"
#include "tests/directory/support.h"

namespace {

// Checks what the database fills in and enforces by itself, sending SQL through the helpers exec,
// one and column and comparing the answers as text. Here one gives the value selected or the row
// count of a write, and an empty string when the statement is refused; the reason is then looked
// for in the recorded messages. The last two tests use the program's own objects instead: the
// guarded routines of lumobair, and the change description seen from two threads.
class Schema : public dirtest::Fixture {};

TEST_F(Schema, NewIdsComeFromTheNamedSequences) {
    const std::pair<const char*, const char*> serials[] = {
        {"INSERT INTO lumo.municipios (nome) VALUES ('M')", "lumo.municipios_id_municipio_seq"},
        {"INSERT INTO lumo.bairros (nome, id_municipio) VALUES ('B', 1)", "lumo.bairros_id_bairro_seq"},
        {"INSERT INTO lumo.atividades (descricao) VALUES ('A')", "lumo.atividades_id_atividade_seq"},
        {"INSERT INTO lumo.assinantes (nome) VALUES ('S')", "lumo.assinantes_id_assinante_seq"},
        {"INSERT INTO lumo.destaques (nome) VALUES ('D')", "lumo.destaques_id_destaque_seq"},
        {"INSERT INTO lumo.telefones (ddd, telefone) VALUES (48, '1')", "lumo.telefones_id_telefone_seq"},
    };
    for (const auto& [insert, sequence] : serials) {
        SCOPED_TRACE(sequence);
        EXPECT_EQ(one(insert), "1");
        // currval fails unless the same session has already drawn from that sequence, so this also
        // proves that the insert took its id there. The value 1 needs sequences that start afresh
        // for the test.
        EXPECT_EQ(one(std::string("select currval('") + sequence + "')"), "1");
    }
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(Schema, RowsWrittenThroughSqlGetTheModelsDefaults) {
    // The columns under test are left out of the column lists, since a column given a value, even
    // NULL, would not get its default.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome) VALUES (1, 'Ana');"
         "INSERT INTO lumo.telefones (id_assinante, ddd, telefone) VALUES (1, 48, '32220000');"
         "INSERT INTO lumo.destaques (id_assinante, nome) VALUES (1, 'Ana');"
         "INSERT INTO lumo.bairros (id_municipio) VALUES (1);"
         "INSERT INTO lumo.log (id_assinante, usuario, operacao, historico) VALUES (1, 'IMPORTACAO', 'INCASS', 'x')");
    EXPECT_EQ(one("SELECT cliente_lista || cliente_web || site FROM lumo.assinantes"), "NNN");
    // An imported phone is an ordinary line in both listings, found by the
    // import (never 'N'), with extension 0 so that its number is unique.
    EXPECT_EQ(one("SELECT tipo || listar || conferido || ramal FROM lumo.telefones"), "TAS0");
    // The same phone again without an extension: both rows get ramal 0 and collide in the unique
    // key. With NULL there, PostgreSQL would by default take them as different and accept both.
    EXPECT_EQ(one("INSERT INTO lumo.telefones (id_assinante, ddd, telefone) VALUES (1, 48, '32220000')"), "");
    EXPECT_NE(answer(rt::ui::recordedMessages()).find("telefones_assinante_ddd_telefone_ramal"), std::string::npos);
    EXPECT_EQ(one("SELECT tipo || inf_endereco || destaque_azul FROM lumo.destaques"), "I00");
    // The brackets tell an empty name from a missing one: with NULL the whole result would be
    // NULL.
    EXPECT_EQ(one("SELECT tipo || '[' || nome || ']' FROM lumo.bairros"), "B[]");
    EXPECT_EQ(one("SELECT (data_hora > now() - interval '1 hour')::text || id_log FROM lumo.log"), "true1");
}

TEST_F(Schema, TypesettingViewListsOwnAndHighlightedLines) {
    // Highlight 7 has an address of its own (inf_endereco 1); 10 has none and lies in another
    // municipality. Highlights 8, of tipo W, and 9, whose owner has cliente_lista N and no
    // contract, must stay out of the view. The two contracts of subscriber 1 must not double its
    // rows.
    exec("INSERT INTO lumo.assinantes (id_assinante, nome, tipologr, endereco, numero, id_municipio, id_bairro, "
         "cliente_lista) VALUES (1, 'Ana', 'Rua', 'das Flores', 10, 1, 5, 'S'), (2, 'Bia', 'Av.', 'Brasil', 0, 1, 5, 'N');"
         "INSERT INTO lumo.destaques (id_destaque, id_assinante, nome, id_municipio, inf_endereco, tipologr, endereco, "
         "numero, destaque_azul) VALUES (7, 1, 'Ana Modas', 1, 1, 'Av.', 'Central', 99, 1), "
         "(8, 1, 'Ana Web', 1, 0, NULL, NULL, NULL, 0), (9, 2, 'Bia', 1, 0, NULL, NULL, NULL, 0), "
         "(10, 1, 'Ana em Outra Cidade', 2, 0, NULL, NULL, NULL, 0);"
         "UPDATE lumo.destaques SET tipo='W' WHERE id_destaque=8;"
         "INSERT INTO lumo.contratoxass (id_contrato, id_assinante) VALUES (3, 1), (4, 1)");
    std::vector<std::string> rows =
        column("SELECT concat_ws('|', nome, tipologr, endereco, numero, id_assinante, origem, cliente, id_destaque, "
               "id_bairro, azul, id_contrato, id_municipio) FROM lumo.vlista1 ORDER BY id_municipio, upper(to_ascii(nome))");
    // concat_ws skips NULLs, so the P rows have eleven fields and the D rows twelve, with
    // id_destaque after cliente. Of contracts 3 and 4 the view gives 4, and 0 where there is none.
    // Highlight 10 borrows its owner's address and district 5 but keeps municipality 2, which
    // sorts it last.
    const std::vector<std::string> expected = {
        "Ana|Rua|das Flores|10|1|P|S|5|0|4|1",
        "Ana Modas|Av.|Central|99|1|D|S|7|5|1|4|1",
        "Bia|Av.|Brasil|0|2|P|N|5|0|0|1",
        "Ana em Outra Cidade|Rua|das Flores|10|1|D|S|10|5|0|4|2",
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string r = rows[i];
        // char columns keep their padding inside concat_ws
        std::string compact;
        // Drops a blank at the end, before another blank or before a bar: "Ana  |Rua" becomes
        // "Ana|Rua", while the single blank in "das Flores" stays.
        for (std::size_t k = 0; k < r.size(); ++k)
            if (!(r[k] == ' ' && (k + 1 == r.size() || r[k + 1] == ' ' || r[k + 1] == '|'))) compact += r[k];
        EXPECT_EQ(compact, expected[i]);
    }
}

TEST_F(Schema, ARowInUseIsNeverDeleted) {
    // Each lookup table gets rows in use and one that nothing refers to (id 2, or 'Tv.'). 'Av.' is
    // used by a highlight alone and municipality 1 by three tables, so the refusal must look
    // beyond assinantes and name each user.
    exec("INSERT INTO lumo.municipios (id_municipio, nome) VALUES (1, 'São José'), (2, 'Livre');"
         "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) VALUES (1, 1, 'Centro'), (2, 1, 'Vazio');"
         "INSERT INTO lumo.atividades (id_atividade, descricao) VALUES (1, 'Padaria'), (2, 'Nada');"
         "INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('Rua', 'Rua'), ('Av.', 'Avenida'), ('Tv.', 'Travessa');"
         "INSERT INTO lumo.assinantes (nome, id_municipio, id_bairro, id_atividade, tipologr) VALUES ('Ana', 1, 1, 1, 'Rua');"
         "INSERT INTO lumo.destaques (nome, id_municipio, tipologr) VALUES ('Ana', 1, 'Av.')");
    const std::pair<const char*, const char*> refused[] = {
        {"DELETE FROM lumo.bairros WHERE id_bairro=1", "O bairro Centro está em uso por assinantes e não pode ser excluído."},
        {"DELETE FROM lumo.municipios WHERE id_municipio=1",
         "O município São José está em uso por assinantes, destaques, bairros e não pode ser excluído."},
        {"DELETE FROM lumo.atividades WHERE id_atividade=1",
         "A atividade Padaria está em uso por assinantes e não pode ser excluída."},
        {"DELETE FROM lumo.tipologr WHERE abrev='Rua'",
         "O tipo de logradouro Rua está em uso por assinantes e não pode ser excluído."},
        {"DELETE FROM lumo.tipologr WHERE abrev='Av.'",
         "O tipo de logradouro Av. está em uso por destaques e não pode ser excluído."},
    };
    for (const auto& [statement, message] : refused) {
        SCOPED_TRACE(statement);
        rt::ui::clearRecordedMessages();
        EXPECT_EQ(one(statement), "");
        EXPECT_NE(answer(rt::ui::recordedMessages()).find(message), std::string::npos);
    }
    EXPECT_EQ(one("SELECT concat((SELECT count(*) FROM lumo.bairros), (SELECT count(*) FROM lumo.municipios), "
                  "(SELECT count(*) FROM lumo.atividades), (SELECT count(*) FROM lumo.tipologr))"),
              "2223");
    rt::ui::clearRecordedMessages();
    for (const char* free : {"DELETE FROM lumo.bairros WHERE id_bairro=2", "DELETE FROM lumo.municipios WHERE id_municipio=2",
                             "DELETE FROM lumo.atividades WHERE id_atividade=2", "DELETE FROM lumo.tipologr WHERE abrev='Tv.'"})
        EXPECT_EQ(one(free), "1") << free;
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(Schema, GuardedRoutinesOfTheDirectoryTables) {
    exec("INSERT INTO lumo.municipios (id_municipio, nome) VALUES (1, 'Alpha');"
         "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) VALUES (1, 1, 'Centro'), (2, 1, 'Sul');"
         "INSERT INTO lumo.assinantes (nome, id_bairro) VALUES ('Ana', 1)");
    ASSERT_EQ(lumobair.open(), 0);
    // A change written over another station's: result 2, warning 38, the stored row shown.
    lumobair.rec.id_bairro = 2;
    // watch has to come before get: it lets the update notice that the row was changed after this
    // read.
    lumobair.watch();
    ASSERT_EQ(lumobair.get(), 0);
    exec("UPDATE lumo.bairros SET nome='Sul Novo' WHERE id_bairro=2");
    lumobair.rec.nome = "Meu Sul";
    EXPECT_EQ(RIUpdateLumobair(1), 2);
    auto boxes = rt::ui::recordedMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Registro não pode ser gravado");
    EXPECT_EQ(std::string(lumobair.rec.nome.clipped()), "Sul Novo");
    // The refusal has put the stored row in the record, so this second save succeeds but writes
    // "Sul Novo" again; "Meu Sul" is gone and would have to be entered anew.
    EXPECT_EQ(RIUpdateLumobair(1), 0);
    EXPECT_EQ(one("SELECT nome FROM lumo.bairros WHERE id_bairro=2"), "Sul Novo");

    // A delete the database refuses: result 1, warning 17 with its words.
    rt::ui::clearRecordedMessages();
    lumobair.rec.id_bairro = 1;
    ASSERT_EQ(lumobair.get(), 0);
    EXPECT_EQ(RIDeleteLumobair(), 1);
    boxes = rt::ui::recordedMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Erro ao Excluir Registro");
    EXPECT_NE(boxes[0].text.find("O bairro Centro está em uso por assinantes"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("Tabela: lumobair."), std::string::npos);
    // District 2 has no subscriber, so the same routine deletes it and Centro alone remains.
    lumobair.rec.id_bairro = 2;
    ASSERT_EQ(lumobair.get(), 0);
    EXPECT_EQ(RIDeleteLumobair(), 0);
    EXPECT_EQ(one("SELECT count(*) FROM lumo.bairros"), "1");
    lumobair.close();
}

TEST(ChangeDescription, IsKeptPerThread) {
    glo::alteracao = "Nome alterado";
    glo::alterou_telefone = 1;
    std::string other;
    rt::Byte otherFlag = 9;
    // Inside the lambda the glo names mean the new thread's own copies, which start empty; writing
    // "outra" there must leave this thread's text alone. The locals are captured by reference, so
    // they are read after join.
    std::thread t([&] {
        other = std::string(glo::alteracao.clipped());
        otherFlag = glo::alterou_telefone;
        glo::alteracao = "outra";
    });
    t.join();
    EXPECT_EQ(other, "");
    EXPECT_EQ(otherFlag, 0);
    EXPECT_EQ(std::string(glo::alteracao.clipped()), "Nome alterado");
    // 511 characters at most.
    glo::alteracao = std::string(600, 'x');
    EXPECT_EQ(glo::alteracao.clipped().size(), 511u);
}

}  // namespace
