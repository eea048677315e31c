// Subscriber import: the fixed-width file, the lumoimp table and the pipe
// file against a real database, and the window.
#include <atomic>
#include <fstream>
#include <thread>

#include "directory/importa.h"
#include "platform/access/access.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/filedialog.h"
#include "tests/directory/support.h"

// The cases name only the fields of a line they set; GCC 12 reports the others
// of a designated initialiser as missing although they keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using dirtest::FixedLine;

// Runs the fixed-width, table and pipe imports on small prepared inputs and compares the rows,
// both logs and the recorded messages with exact expected values. A test writes the file or fills
// lumoimp, calls the import, then reads the tables back through SQL. The database, the message
// record and the one input file are shared by the runs inside a test, so they are cleared or
// rewritten between runs. A stopped fixed-width run has to leave the tables untouched, while the
// table and pipe runs keep what came before the stop. The later tests use inputs of over ten
// thousand lines to stop in a second batch, and the last ones drive the window.
class Import : public dirtest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (IsSkipped()) return;
        // The log numbering starts again at 1, and a lumoimp left by an earlier test would make
        // the CREATE TABLE of the next one fail.
        exec("TRUNCATE lumo.log RESTART IDENTITY; DROP TABLE IF EXISTS lumoimp");
        seedSubscriber();
        // The sequence is set to 1, so the first subscriber an import creates gets id 2; the
        // expected ids in the tests count on it. São José serves the cases of a second
        // municipality, and the type "Av." is what the pipe test expects "Avenida" to become.
        exec("INSERT INTO lumo.municipios (id_municipio, nome, estado, ddd) VALUES (2, 'São José', 'SC', 48), "
             "(3, 'Beta', 'SC', 48); INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('Av.', 'Av.');"
             "SELECT setval('lumo.assinantes_id_assinante_seq', 1)");
    }
    // Every row of the tables the import writes, for before/after checks.
    static std::string everything() {
        // Rows are taken as text and sorted within their table, so two calls give equal strings
        // exactly when the contents agree, whatever the physical order. Sequences are not part of
        // it: a run that was undone may have used up ids without showing here.
        std::string out;
        for (const char* t : {"lumo.assinantes", "lumo.telefones", "lumo.bairros", "lumo.atividades", "lumo.tipologr",
                              "lumo.log", "lumo.lumolog"})
            for (const auto& r : column(std::string("SELECT t::text FROM ") + t + " t ORDER BY 1")) out += r + "\n";
        return out;
    }
    // Rows come in the order they were written. A null id_assinante is shown as 0, because joining
    // text with a null would turn the whole row into null.
    static std::vector<std::string> log() {
        return column("SELECT coalesce(id_assinante, 0) || ' ' || operacao || ' ' || historico FROM lumo.log "
                      "ORDER BY id_log");
    }
    // Joins the recorded boxes, one to a line. A "|" inside a line belongs to the box's own text,
    // so the number of line ends is the number of boxes.
    static std::string messages() {
        std::string out;
        for (const auto& m : rt::ui::recordedMessages()) out += m.text + "\n";
        return out;
    }
    // The bare name also appears in the confirmation question, so the expected messages contain it
    // literally.
    std::string file = "importa.txt";
};

// One file mixes lines that are passed over, new people, a company with several phones and known
// numbers. The expected ids follow the order of the lines: JOAO SILVA 2, ACME LTDA 3, the second
// JOAO SILVA 4 and MARIA 5.
TEST_F(Import, FixedWidthLinesLeaveTheirRows) {
    std::vector<std::string> lines = {
        FixedLine{.phone = "32990001", .name = "TP SERVICOS", .address = "X, R"}.text(),
        FixedLine{.phone = "09999999", .name = "ZE", .address = "X, R"}.text(),
        FixedLine{.phone = "10000000", .name = "JOAO SILVA", .given = "JOAO", .surname = "SILVA",
                  .address = "BRASIL, AV", .abbreviated = "R. PAULO, SAO", .number = "12", .neighbourhood = "CENTRO"}
            .text(),
        // Known, the name differs only in case; the address as stored.
        FixedLine{.phone = "32221234", .name = "ANA", .address = "", .number = ""}.text(),
        FixedLine{.phone = "33330001", .name = "ACME LTDA", .address = "PAULO, SAO, R", .neighbourhood = "centro",
                  .activity = "PADARIA", .person = "F"}
            .text(),
        FixedLine{.phone = "33330002", .name = "ACME LTDA", .address = "PAULO, SAO, R", .activity = "padaria",
                  .person = "F"}
            .text(),
        FixedLine{.phone = "33330003", .name = "JOAO SILVA", .address = "FLORES", .person = "T"}.text(),
        FixedLine{.phone = "33330001", .name = "ACME LTDA", .address = "PAULO, SAO, R", .person = "F"}.text(),
        // A highlight's own number is no subscriber's.
        FixedLine{.phone = "32230001", .name = "MARIA", .address = "MAR, R"}.text(),
    };
    dirtest::writeLines(file, lines);
    // The count of two comes from 32221234, which was stored before, and from the second 33330001,
    // which an earlier line of this file added. The first two lines leave no row and are not in
    // that count.
    ASSERT_TRUE(lumo3::importFixedWidth(file, 1)) << messages();
    EXPECT_EQ(messages(), "Confirme importar assinantes do arquivo \"importa.txt\"?\n"
                          "Fim do processamento!|2 Assinantes não foram importados por seus telefones já constarem no "
                          "sistema!\n");
    // The comma parts are turned round: "PAULO, SAO, R" is stored as type R and street SAO PAULO,
    // "BRASIL, AV" as AV and BRASIL. The short name puts the surname first. Person F of the file
    // is stored as J and T as F; Ana keeps her stored name although the line says ANA.
    EXPECT_EQ(column("SELECT concat(id_assinante, ' ', coalesce(pessoa, '-'), ' ', rtrim(nome), '/', rtrim(tipologr), "
                     "'/', rtrim(endereco), '/', numero, '/', coalesce(id_bairro, 0), '/', coalesce(id_atividade, 0), "
                     "'/', rtrim(nome_abrev), '/', rtrim(endereco_abrev)) FROM lumo.assinantes ORDER BY id_assinante"),
              (std::vector<std::string>{"1 F Ana////0/0//", "2 F JOAO SILVA/AV/BRASIL/12/1/0/SILVA JOAO/R. SAO PAULO",
                                        "3 J ACME LTDA/R/SAO PAULO/0/1/1/ACME LTDA/", "4 F JOAO SILVA//FLORES/0/0/0//",
                                        "5 F MARIA/R/MAR/0/0/0//"}));
    // CENTRO and centro share one row, stored as Centro. PADARIA and padaria share one as well, so
    // the lookup ignores case and the first line to bring a value creates it.
    EXPECT_EQ(column("SELECT rtrim(nome) || ' ' || tipo FROM lumo.bairros"), std::vector<std::string>{"Centro B"});
    EXPECT_EQ(column("SELECT rtrim(descricao) FROM lumo.atividades"), std::vector<std::string>{"PADARIA"});
    EXPECT_EQ(column("SELECT rtrim(abrev) FROM lumo.tipologr ORDER BY 1"),
              (std::vector<std::string>{"AV", "Av.", "R"}));
    // The log follows the lines, so ACME's CONFERIDO stands after subscriber 4, where its phone is
    // met again. The NAOCONSTA row comes last: a phone can be called absent only after the whole
    // file has been gone through.
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "2 INCASS INCLUIDO NOVO ASSINANTE", "2 INCTEL TELEFONE (48) 10000000 INCLUIDO NO ASSINANTE",
                         "1 DIVNOME NOME DIVERGE: ANA", "3 INCASS INCLUIDO NOVO ASSINANTE",
                         "3 INCTEL TELEFONE (48) 33330001 INCLUIDO NO ASSINANTE",
                         "3 INCTEL TELEFONE (48) 33330002 INCLUIDO NO ASSINANTE",
                         "4 INCASS INCLUIDO NOVO ASSINANTE", "4 INCTEL TELEFONE (48) 33330003 INCLUIDO NO ASSINANTE",
                         "3 CONFERIDO NOME E ENDEREÇO CONFERIDOS", "5 INCASS INCLUIDO NOVO ASSINANTE",
                         "5 INCTEL TELEFONE (48) 32230001 INCLUIDO NO ASSINANTE",
                         "1 NAOCONSTA TELEFONE (48) 32221235      NÃO CONSTA"}));
    // Four subscribers were created, so four such rows are expected. min() shows one sample of the
    // requester and the text.
    EXPECT_EQ(one("SELECT count(*) || ' ' || min(solicitante) || ' ' || min(descricao) FROM lumo.lumolog WHERE "
                  "descricao LIKE 'INCLU%'"),
              "4 IMPORTAÇÃO INCLUINDO NOVO ASSINANTE");
    // Every phone of the municipality is confirmed, or still unconfirmed with its NAOCONSTA row.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones t JOIN lumo.assinantes a USING (id_assinante) WHERE "
                  "a.id_municipio = 1 AND t.conferido = 'N' AND NOT EXISTS (SELECT 1 FROM lumo.log l WHERE "
                  "l.operacao = 'NAOCONSTA' AND l.historico LIKE '%' || rtrim(t.telefone) || '%')"),
              "0");
    // The null test is needed because a comparison with null is never true in SQL, so an unset
    // mark would otherwise escape the count.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE conferido <> 'S' OR conferido IS NULL"), "1");
}

// In the first two cases good lines stand before the bad one, so equal tables afterwards prove
// that work already done is taken back. The third also starts with a good line and fails on a
// municipality that differs from the selected one.
TEST_F(Import, FixedWidthFailuresLeaveEveryTableAsItWas) {
    std::string before = everything();
    struct Case {
        std::vector<FixedLine> lines;
        std::string message;
    } cases[] = {
        {{{.phone = "33330001", .name = "A", .address = "X, R"},
          {.phone = "33330002", .name = "B", .address = "X, R"},
          {.phone = "33330003", .name = "C", .address = "X, R", .number = "12A"}},
         "Linha 3: número inválido!"},
        {{{.phone = "33330001", .name = "A", .address = "X, R"}, {.phone = "33330002", .ddd = "4X", .name = "B"}},
         "Linha 2: DDD inválido!"},
        {{{.phone = "33330001", .name = "A", .address = "X, R"},
          {.phone = "33330002", .name = "B", .municipality = "SAO JOSE"}},
         "Município selecionado não confere com município do arquivo!"},
    };
    for (const auto& c : cases) {
        // The record grows from run to run; clearing it keeps the messages of one case out of the
        // next.
        rt::ui::clearRecordedMessages();
        std::vector<std::string> text;
        for (const auto& l : c.lines) text.push_back(l.text());
        dirtest::writeLines(file, text);
        EXPECT_FALSE(lumo3::importFixedWidth(file, 1));
        EXPECT_EQ(answer(rt::ui::recordedMessages()), c.message);
        // The expected message is printed on failure, which tells the three cases apart.
        EXPECT_EQ(everything(), before) << c.message;
    }
    // The connection lost mid-run.
    rt::ui::clearRecordedMessages();
    dirtest::writeLines(file, {FixedLine{.phone = "33330001", .name = "A", .address = "X, R"}.text(),
                               FixedLine{.phone = "33330002", .name = "B", .address = "X, R"}.text()});
    // (on a thread of its own, whose connection ends with it)
    std::string shown;
    // Starts as true, so the false expected below can have come only from the import's return.
    bool done = true;
    std::thread run([&] {
        done = lumo3::importFixedWidth(file, 1, [](rt::Long n) {
            if (n == 2) exec("SELECT pg_terminate_backend(" + QUERYSQL("SELECT pg_backend_pid()") + ")");
            return true;
        });
        shown = messages();
        rt::db::disconnect();
    });
    // The results are written by the other thread and may be read only after the join.
    run.join();
    EXPECT_FALSE(done);
    // The message has to name the statement that failed, here the one that fills imp_linha.
    EXPECT_NE(shown.find("INSERT INTO imp_linha"), std::string::npos) << shown;
    EXPECT_EQ(everything(), before);
}

TEST_F(Import, FixedWidthFileEdges) {
    // Missing file and folder, an empty file, line ends and the end mark.
    EXPECT_FALSE(lumo3::importFixedWidth("nao-existe.txt", 1));
    EXPECT_EQ(answer(rt::ui::recordedMessages()), "Arquivo \"nao-existe.txt\" nao encontrado!");
    EXPECT_FALSE(lumo3::importFixedWidth("/nao/existe/arquivo.txt", 1));
    EXPECT_EQ(answer(rt::ui::recordedMessages()), "Diretório inválido!");
    // A file without a phone line changes nothing: no phone of the
    // municipality loses its confirmation.
    const std::string before = everything();
    // The two lists are a file without lines and one with an empty line and a heading. Both have
    // to end with the same message rather than marking the municipality's phones as absent.
    for (std::vector<std::string> lines : {std::vector<std::string>{}, {"", "TP cabecalho"}}) {
        dirtest::writeLines(file, lines);
        EXPECT_FALSE(lumo3::importFixedWidth(file, 1));
        EXPECT_EQ(answer(rt::ui::recordedMessages()),
                  "Arquivo sem registros!|Nenhuma linha do arquivo traz um telefone: nada foi alterado.");
        EXPECT_EQ(everything(), before);
    }
    // A UTF-8 file is no file of this source: said so, nothing changed.
    dirtest::writeLines(file, {FixedLine{.phone = "33330001", .name = "JOÃO", .address = "X, R"}.text()});
    // JOÃO comes from this source text as UTF-8, where the à takes two bytes. Read as one byte a
    // position it would push the later columns along, so the file is refused as a whole.
    EXPECT_FALSE(lumo3::importFixedWidth(file, 1));
    EXPECT_NE(answer(rt::ui::recordedMessages()).find("está em UTF-8, mas a origem System lê arquivos em Windows-1252"),
              std::string::npos);
    EXPECT_EQ(everything(), before);
    for (std::string end : {"\r\n", "\n", "\r"}) {
        // Removes what the round before added and keeps the seeded rows. Without it the same
        // phones would be known in the second round and no INCTEL row would be written.
        exec("TRUNCATE lumo.log; DELETE FROM lumo.telefones WHERE id_telefone > 100; "
             "DELETE FROM lumo.assinantes WHERE id_assinante > 1");
        // A Windows-1252 name: bytes, one a position.
        std::string name = "JO\xC3O";
        // The empty line and the short one are passed over, and the text past the fixed width of
        // the last line does no harm. Two INCTEL rows are therefore expected with each of the
        // three line ends, the end mark adding none.
        dirtest::writeLines(file,
                            {FixedLine{.phone = "33330001", .name = name, .address = "X, R"}.text(),
                             "", "short line",
                             FixedLine{.phone = "33330002", .name = "B", .address = "X, R"}.text() + "LONGER"},
                            end, "\x1A");
        ASSERT_TRUE(lumo3::importFixedWidth(file, 1)) << messages();
        EXPECT_EQ(one("SELECT count(*) FROM lumo.log WHERE operacao = 'INCTEL'"), "2");
        // Byte C3 is à in Windows-1252. Followed by a plain O it is not valid UTF-8, so the file
        // passes as Windows-1252 and the name is found in the database as JOÃO.
        EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE nome = 'JOÃO'"), "1");
    }
}

// The rows cover two municipalities in one run, phones with a blank or a hyphen, a missing DDD and
// a municipality that does not exist.
TEST_F(Import, TableSource) {
    exec("CREATE TABLE lumoimp (id integer PRIMARY KEY, nome varchar(120), logradouro varchar(20), rua varchar(120), "
         "numero varchar(20), complemento varchar(60), bairro varchar(60), municipio varchar(60), uf varchar(20), "
         "ddd integer, telefone varchar(20), atividade varchar(120), data_cadastro date, operadora varchar(60))");
    // Ana gets a street that row 1 writes in capitals with "S N" after it, which has to pass as
    // the same address. Bia's phone belongs to São José and is in no row, so it must end as
    // NAOCONSTA. The sequence at 2 makes the first new subscriber 3.
    exec("UPDATE lumo.assinantes SET endereco = 'Rua das Flores', numero = 0 WHERE id_assinante = 1;"
         "INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, id_municipio) VALUES (2, 'F', 'Bia', 2);"
         "INSERT INTO lumo.telefones (id_telefone, id_assinante, ddd, telefone, tipo, conferido) VALUES "
         "(30, 2, 48, '30001111', 'T', 'S'); SELECT setval('lumo.assinantes_id_assinante_seq', 2)");
    // Twice the length that is expected back: row 5 must be stored with a name cut to 60
    // characters.
    std::string longName(120, 'N');
    // Rows 2 and 5 create subscribers 3 and 4. Rows 3, 4 and 6 leave neither a subscriber nor a
    // log row. Gama in row 7 is not found and ends the reading, so row 8 is not imported although
    // it is a good row.
    exec("INSERT INTO lumoimp (id, nome, logradouro, rua, bairro, municipio, ddd, telefone, atividade) VALUES "
         "(1, 'ANA', 'R', 'RUA DAS FLORES S N', 'CENTRO', 'Alpha', 48, '3222 1234', NULL),"
         "(2, 'PEDRO', 'AV', 'BRASIL', 'JARDIM', 'São José', 48, '3333 4444', NULL),"
         "(3, 'X', 'AV', 'BRASIL', '', 'sao jose', 48, '1000 0000', NULL),"
         "(4, 'Y', 'AV', 'BRASIL', '', 'sao jose', 48, '3333-4444', NULL),"
         "(5, '" + longName + "', '', '', 'jardim', 'sao jose', 48, '33335555', 'PADARIA'),"
         "(6, 'Z', 'R', 'A', '', 'sao jose', NULL, '33336666', NULL),"
         "(7, 'W', 'R', 'A', '', 'Gama', 48, '33337777', NULL),"
         "(8, 'V', 'R', 'A', '', 'Alpha', 48, '33338888', NULL)");
    // The result is true even though Gama stopped the reading: the rows before it are kept and the
    // closing count is still shown.
    ASSERT_TRUE(lumo3::importTable()) << messages();
    EXPECT_EQ(messages(), "Confirme importar assinantes da tabela do banco de dados (lumoimp)?\n"
                          "Município (Gama) não encontrado!\n"
                          "Fim do processamento!|1 Assinantes não foram importados por seus telefones já constarem no "
                          "sistema!\n");
    // "BRASIL" comes out as Brasil and the type AV as av. Row 5 has no street and gets "." for
    // both type and street. It is the new row with an activity and is stored as J, while PEDRO
    // without one is F.
    EXPECT_EQ(column("SELECT id_assinante || ' ' || pessoa || ' ' || length(rtrim(nome)) || '/' || rtrim(tipologr) || "
                     "'/' || rtrim(endereco) || '/' || coalesce(id_bairro, 0) || '/' || id_municipio FROM "
                     "lumo.assinantes WHERE id_assinante > 2 ORDER BY 1"),
              (std::vector<std::string>{"3 F 5/av/Brasil/1/2", "4 J 60/././1/2"}));
    // Both NAOCONSTA rows stand at the end, one for each municipality the table brought rows for.
    // No row of a municipality is checked for absence until the reading is over.
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "1 CONFERIDO NOME E ENDEREÇO CONFERIDOS", "3 INCASS INCLUIDO NOVO ASSINANTE",
                         "3 INCTEL TELEFONE (48) 33334444 INCLUIDO NO ASSINANTE", "4 INCASS INCLUIDO NOVO ASSINANTE",
                         "4 INCTEL TELEFONE (48) 33335555 INCLUIDO NO ASSINANTE",
                         "1 NAOCONSTA TELEFONE (48) 32221235      NÃO CONSTA",
                         "2 NAOCONSTA TELEFONE (48) 30001111      NÃO CONSTA"}));
    EXPECT_EQ(one("SELECT min(descricao) FROM lumo.lumolog WHERE descricao LIKE 'INCLUIDO N%'"),
              "INCLUIDO NOVO ASSINANTE");
    exec("DROP TABLE lumoimp");
    rt::ui::clearRecordedMessages();
    EXPECT_FALSE(lumo3::importTable());
    EXPECT_EQ(answer(rt::ui::recordedMessages()), "Tabela de importação (lumoimp) não encontrada!");
}

// A line holds name, street, neighbourhood and then pairs of phone and extension. The cases are a
// known subscriber, a phone given twice, an unknown street type, an empty first phone and too many
// fields.
TEST_F(Import, PipeSource) {
    exec("UPDATE lumo.assinantes SET endereco = 'Velha' WHERE id_assinante = 1;"
         "INSERT INTO lumo.bairros (id_bairro, id_municipio, nome) VALUES (7, 1, 'Centro');"
         "INSERT INTO lumo.tipologr (abrev, descricao) VALUES ('Rua', 'Rua')");
    // Four separators and twelve more make sixteen, which passes the limit of 15 fields. The last
    // line, with thirteen, stays below it.
    std::string sixteen = "P|Rua A|x|33330010|";
    for (int i = 0; i < 12; ++i) sixteen += "|";
    dirtest::writeLines(file, {
                                  "Ana Maria|Rua Nova|CENTRO|3222-1234||33330001|12|3222 1235|12",
                                  "Bruno|Avenida Beira Mar|centro|33330002||33330002|",
                                  "Carla|Travessa X||33330003|12",
                                  "Dora|Av. Beira Mar||||33330004",
                                  sixteen,
                                  "Edu|Rua B||33330011||||||||||",
                              });
    // Dora's line has a later phone but an empty first one, so it is left out and named by its
    // number. The line with too many fields gets a box of its own, yet P is still written below.
    ASSERT_TRUE(lumo3::importPipe(file, 1));
    EXPECT_EQ(messages(), "Confirme importar assinantes do arquivo \"importa.txt\"?\n"
                          "Mais de 15 campos! Limite de campos excedido!|Linha: 5|Registro: P\n"
                          "Importação do arquivo com ressalvas:|Linhas ignoradas (telefone 1 em branco): 1 (4)\n");
    // Ana takes the new name and street but gets no neighbourhood from CENTRO. Bruno's centro
    // finds row 7. Carla's "Travessa" is no known type, so the type becomes "." and the street
    // keeps the full text. P's neighbourhood "x" is unknown and ends as 0.
    EXPECT_EQ(column("SELECT concat(id_assinante, ' ', rtrim(nome), '/', rtrim(tipologr), '/', rtrim(endereco), "
                     "'/', coalesce(id_bairro, 0)) FROM lumo.assinantes ORDER BY id_assinante"),
              (std::vector<std::string>{"1 Ana Maria//Nova/0", "2 Bruno/Av./Beira Mar/7", "3 Carla/./Travessa X/0",
                                        "4 P/Rua/A/0", "5 Edu/Rua/B/0"}));
    // An extension makes the phone type R, none makes it T with 0. Bruno's repeated number is
    // stored once, and the known 3222 1235 does not come up as a new phone.
    EXPECT_EQ(column("SELECT coalesce(id_assinante, 0) || ' ' || rtrim(telefone) || ' ' || tipo || ramal FROM "
                     "lumo.telefones WHERE id_telefone > 100 ORDER BY id_telefone"),
              (std::vector<std::string>{"1 33330001 R12", "2 33330002 T0", "3 33330003 R12", "4 33330010 T0",
                                        "5 33330011 T0"}));
    EXPECT_EQ(log()[0], "1 DIVNOME NOME ANTERIOR: Ana");
    EXPECT_EQ(log()[1], "1 DIVEND ENDEREÇO ANTERIOR: Velha");
    EXPECT_EQ(log()[2], "1 INCTEL TELEFONE (48) 33330001      INCLUIDO NO ASSINANTE");

    // A failure on line 3 keeps lines 1 and 2 whole and nothing of line 3.
    exec("TRUNCATE lumo.log; CREATE FUNCTION lumo.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "IF NEW.telefone = '44440003' THEN RAISE EXCEPTION 'falha'; END IF; RETURN NEW; END $$;"
         "CREATE TRIGGER falha BEFORE INSERT ON lumo.telefones FOR EACH ROW EXECUTE FUNCTION lumo.falha()");
    rt::ui::clearRecordedMessages();
    // The trigger refuses the phone of L3. Its subscriber must go with it, and L4 must not be
    // tried.
    dirtest::writeLines(file, {"L1|Rua A||44440001", "L2|Rua A||44440002", "L3|Rua A||44440003", "L4|Rua A||44440004"});
    EXPECT_FALSE(lumo3::importPipe(file, 1));
    ASSERT_EQ(rt::ui::recordedMessages().size(), 2u);   // the confirmation and the error, once
    EXPECT_NE(rt::ui::recordedMessages()[1].text.find("falha"), std::string::npos);
    EXPECT_EQ(column("SELECT rtrim(nome) FROM lumo.assinantes WHERE nome LIKE 'L%' ORDER BY 1"),
              (std::vector<std::string>{"L1", "L2"}));
    // Two rows for each of the two lines that were kept: the new subscriber and its phone.
    EXPECT_EQ(one("SELECT count(*) FROM lumo.log"), "4");
    exec("DROP TRIGGER falha ON lumo.telefones; DROP FUNCTION lumo.falha()");

    // A later line finds what an earlier one of the same run wrote: the
    // subscriber it made (renamed, with one "DIVNOME" holding the name given
    // first) and the phone it added (left alone).
    exec("TRUNCATE lumo.log");
    rt::ui::clearRecordedMessages();
    dirtest::writeLines(file, {"M1|Rua A||55550001||55550002", "M2|Rua A||55550001||55550002"});
    ASSERT_TRUE(lumo3::importPipe(file, 1));
    // M2 takes the place of M1 on the same subscriber, because the first phone of the second line
    // is already known.
    EXPECT_EQ(column("SELECT rtrim(nome) FROM lumo.assinantes WHERE nome LIKE 'M%'"), std::vector<std::string>{"M2"});
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE telefone LIKE '5555%'"), "2");
    std::string id = one("SELECT id_assinante FROM lumo.assinantes WHERE nome = 'M2'");
    // The second line adds just the DIVNOME row, as both of its phones were stored by the first.
    EXPECT_EQ(log(), (std::vector<std::string>{id + " INCASS INCLUIDO NOVO ASSINANTE",
                                               id + " INCTEL TELEFONE (48) 55550001      INCLUIDO NO ASSINANTE",
                                               id + " INCTEL TELEFONE (48) 55550002      INCLUIDO NO ASSINANTE",
                                               id + " DIVNOME NOME ANTERIOR: M1"}));

    // Lines are written in batches: a subscriber brought up to date twice in
    // one batch (street, then name) keeps both, and a line after a batch
    // finds the phone a line of the batch before made.
    exec("TRUNCATE lumo.log");
    // The three lines change one subscriber from N1/A to N1/B and then to N2/B. The G line after
    // the filler has to find that same subscriber through 66660001.
    std::vector<std::string> lines{"N1|Rua A||66660001", "N1|Rua B||66660001", "N2|Rua B||66660001"};
    // The filler phones run from 67000000 to 67002099, all eight digits, so the pattern 670% below
    // counts exactly these.
    for (int i = 0; i < 2100; ++i) lines.push_back("F" + std::to_string(i) + "|Rua A||" + std::to_string(67000000 + i));
    lines.push_back("G|Rua C||66660001||66660002");
    dirtest::writeLines(file, lines);
    ASSERT_TRUE(lumo3::importPipe(file, 1));
    EXPECT_EQ(column("SELECT rtrim(nome) || '/' || rtrim(endereco) FROM lumo.assinantes a JOIN lumo.telefones t USING "
                     "(id_assinante) WHERE t.telefone IN ('66660001', '66660002') ORDER BY t.telefone"),
              (std::vector<std::string>{"G/C", "G/C"}));
    // Each change logs the value just before it: A, N1, then N2 and B for the last line. A missing
    // or repeated old value here would mean that an update worked from an outdated copy.
    EXPECT_EQ(column("SELECT operacao || ' ' || historico FROM lumo.log l JOIN lumo.telefones t USING (id_assinante) "
                     "WHERE t.telefone = '66660001' ORDER BY id_log"),
              (std::vector<std::string>{"INCASS INCLUIDO NOVO ASSINANTE",
                                        "INCTEL TELEFONE (48) 66660001      INCLUIDO NO ASSINANTE",
                                        "DIVEND ENDEREÇO ANTERIOR: A", "DIVNOME NOME ANTERIOR: N1",
                                        "DIVNOME NOME ANTERIOR: N2", "DIVEND ENDEREÇO ANTERIOR: B",
                                        "INCTEL TELEFONE (48) 66660002      INCLUIDO NO ASSINANTE"}));
    EXPECT_EQ(one("SELECT count(*) FROM lumo.assinantes WHERE nome LIKE 'F%'"), "2100");
    // Counting distinct ids shows that no two filler lines ended on the same subscriber.
    EXPECT_EQ(one("SELECT count(DISTINCT id_assinante) FROM lumo.telefones WHERE telefone LIKE '670%'"), "2100");
}

TEST_F(Import, PipeLinesLeftOutAreNamedOnceAtTheEnd) {
    // 25 lines without a first phone, one whose first phone lies past byte
    // 600: one box naming the first 20 and the count, no box per line.
    std::vector<std::string> lines{"A|Rua A||44440001"};
    for (int i = 0; i < 25; ++i) lines.push_back("Sem|Rua A||");
    lines.push_back("Longa|Rua " + std::string(600, 'x') + "||44440002");
    dirtest::writeLines(file, lines);
    ASSERT_TRUE(lumo3::importPipe(file, 1)) << messages();
    EXPECT_EQ(messages(), "Confirme importar assinantes do arquivo \"importa.txt\"?\n"
                          "Importação do arquivo com ressalvas:|Linhas cortadas em 600 bytes: 1 (27)|"
                          "Linhas ignoradas (telefone 1 em branco): 26 (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
                          "15, 16, 17, 18, 19, 20, 21...)\n");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE telefone LIKE '4444%'"), "1");
}

// Each case gives the raw bytes, the names that must be stored and the closing summary. The names
// are listed in the order the database sorts them and not in file order.
TEST_F(Import, PipeFileIsReadInTheOneEncodingOfTheWholeFile) {
    struct Case {
        const char* label;
        std::string head;                      // before the lines
        std::vector<std::string> lines;
        std::vector<std::string> names;        // as stored
        std::string summary;
    };
    // The first file mixes encodings: a line that is whole UTF-8 is read as such, while in the
    // mixed third line E9 is dropped and "Caf" remains. Bytes 81, 8D, 8F, 90 and 9D have no
    // character in Windows-1252, so X and Y close up. The length 21 is given because a plain C
    // string would end at the NUL. With the UTF-8 mark, E9 is dropped and not read as é.
    const Case cases[] = {
        {"Windows-1252, a line pasted in UTF-8, a mixed one, bytes without a character, a NUL",
         "",
         {"Jos\xE9|Rua A||44440001", "Concei\xC3\xA7\xC3\xA3o|Rua A||44440002",
          "Concei\xC3\xA7\xC3\xA3o Caf\xE9|Rua A||44440003", "X\x81\x8D\x8F\x90\x9DY|Rua A||44440004",
          std::string("N\0ulo|Rua A||44440005", 21)},
         {"Conceição", "Conceição Caf", "José", "Nulo", "XY"},
         "Linhas com bytes sem caractere (deixados de fora): 2 (3, 4)|Bytes nulos removidos: 1"},
        {"UTF-8 by its mark, a line with a stray byte",
         "\xEF\xBB\xBF",
         {"Jos\xC3\xA9|Rua A||44440001", "Caf\xE9|Rua A||44440002"},
         {"Caf", "José"},
         "Linhas com bytes sem caractere (deixados de fora): 1 (2)"},
        {"UTF-8 throughout", "", {"Jo\xC3\xA3o|Rua A||44440001"}, {"João"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases reuse the same phone numbers, so rows of the one before would turn new lines
        // into known ones.
        exec("DELETE FROM lumo.lumolog WHERE id_lumoassi > 1; DELETE FROM lumo.telefones WHERE telefone LIKE '4444%';"
             "DELETE FROM lumo.assinantes WHERE id_assinante > 1");
        rt::ui::clearRecordedMessages();
        std::string text = c.head;
        for (const auto& l : c.lines) text += l + "\r\n";
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the import opens it.
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_TRUE(lumo3::importPipe(file, 1)) << messages();
        EXPECT_EQ(column("SELECT rtrim(nome) FROM lumo.assinantes WHERE id_assinante > 1 ORDER BY 1"), c.names);
        std::string said = messages();
        // Without anything to report, the box must be absent altogether and not just empty.
        if (c.summary.empty()) EXPECT_EQ(said.find("ressalvas"), std::string::npos) << said;
        else EXPECT_NE(said.find("Importação do arquivo com ressalvas:|" + c.summary + "\n"), std::string::npos) << said;
    }
}

// The other station is a thread with its own connection that holds the lock during both attempts.
// Step goes from 0 to 1 when the lock is held and to 2 when it may be given up.
TEST_F(Import, SecondStationIsRefused) {
    std::atomic<int> step{0};
    std::thread other([&] {
        // The second number equals the municipality passed to the imports below. The lock belongs
        // to the session, so it lasts until the disconnect of that thread.
        QUERYSQL("SELECT pg_advisory_lock(19, 1)");
        step = 1;
        while (step != 2) std::this_thread::yield();
        rt::db::disconnect();
    });
    while (step != 1) std::this_thread::yield();
    dirtest::writeLines(file, {FixedLine{.phone = "33330001", .name = "A", .address = "X, R"}.text()});
    std::string before = everything();
    // EXPECT lets the test go on to the join after a failure. Leaving early would destroy a thread
    // that is still running, which ends the whole program.
    EXPECT_FALSE(lumo3::importFixedWidth(file, 1));
    EXPECT_FALSE(lumo3::importPipe(file, 1));
    step = 2;
    other.join();
    // The question is asked before the lock is tried, so each refused run shows two boxes. Both
    // sources answer alike, so they share one lock for a municipality.
    EXPECT_EQ(messages(), "Confirme importar assinantes do arquivo \"importa.txt\"?\n"
                          "Importação deste município em andamento em outra estação!\n"
                          "Confirme importar assinantes do arquivo \"importa.txt\"?\n"
                          "Importação deste município em andamento em outra estação!\n");
    EXPECT_EQ(everything(), before);
}

}  // namespace

namespace {

// The next batch is parsed while the one before is sent: a stop met in a
// later batch (a bad line, a wrong municipality, a cancel) is met at its line,
// with every line before it reported, and leaves every table as it was.
TEST_F(Import, FixedWidthStopInALaterBatch) {
    // Each case is compared with this one snapshot, so anything a case left behind would show in
    // the next as well.
    const std::string before = everything();
    struct Case {
        int bad;            // the line made bad (0: none)
        FixedLine badLine;
        int cancelAt;       // the progress call that answers false (0: none)
        std::string message;
        rt::Long reported;  // the last line reported
    } cases[] = {
        {10003, {.phone = "33340003", .ddd = "4X", .name = "B"}, 0, "Linha 10003: DDD inválido!", 10003},
        {10004, {.phone = "33340004", .name = "B", .municipality = "BETA"}, 0,
         "Município selecionado não confere com município do arquivo!", 10004},
        {0, {}, 10002, "Confirme importar assinantes do arquivo \"importa.txt\"?", 10002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        rt::ui::clearRecordedMessages();
        std::vector<std::string> lines;
        for (int i = 1; i <= 10010; ++i)
            lines.push_back(i == c.bad ? c.badLine.text()
                                       : FixedLine{.phone = std::to_string(33330000 + i), .name = "A", .address = "X, R"}
                                             .text());
        dirtest::writeLines(file, lines);
        rt::Long reported = 0;
        bool inOrder = true;
        // A call has to bring exactly the number after the last one. A line skipped, repeated or
        // reported too early by the reading ahead clears inOrder for good.
        EXPECT_FALSE(lumo3::importFixedWidth(file, 1, [&](rt::Long n) {
            inOrder = inOrder && n == reported + 1;
            reported = n;
            return n != c.cancelAt;
        }));
        // The cancelled case expects the question itself, since a cancel adds no message after it.
        EXPECT_EQ(answer(rt::ui::recordedMessages()), c.message);
        EXPECT_TRUE(inOrder);
        // The bad line is itself reported before the run stops, and no line after it is.
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(everything(), before);
    }
}

// A page of lumoimp rows is made ready while the page before is sent: a
// municipality not found on the second page keeps every row before it.
TEST_F(Import, TableStopsOnTheSecondPageKeepingTheRowsBefore) {
    // Row 10002 alone has an unknown municipality, and the good row 10003 after it shows that the
    // reading really ends there. This table has no house number, district code or date column, and
    // the import takes it as well.
    exec("CREATE TABLE lumoimp (id integer PRIMARY KEY, nome varchar(120), logradouro varchar(20), rua varchar(120), "
         "bairro varchar(60), municipio varchar(60), ddd integer, telefone varchar(20), atividade varchar(120));"
         "INSERT INTO lumoimp SELECT i, 'N' || i, 'R', 'A', '', CASE WHEN i = 10002 THEN 'Gama' ELSE 'Alpha' END, 48, "
         "(40000000 + i)::text, NULL FROM generate_series(1, 10003) i");
    rt::Long reported = 0;
    ASSERT_TRUE(lumo3::importTable([&](rt::Long n) {
        reported = n;
        return true;
    })) << messages();
    EXPECT_EQ(messages(), "Confirme importar assinantes da tabela do banco de dados (lumoimp)?\n"
                          "Município (Gama) não encontrado!\n"
                          "Fim do processamento!|0 Assinantes não foram importados por seus telefones já constarem no "
                          "sistema!\n");
    // The Gama row is reported but not stored, so the last number reported is one more than the
    // number of phones written.
    EXPECT_EQ(reported, 10002);
    EXPECT_EQ(one("SELECT count(*) || ' ' || min(telefone) || ' ' || max(telefone) FROM lumo.telefones WHERE "
                  "telefone LIKE '4%'"),
              "10001 40000001 40010001");
    EXPECT_EQ(one("SELECT count(*) FROM lumo.log WHERE operacao = 'INCTEL'"), "10001");
}

// The next batch of the pipe file is read while the one before is written.
// A stop (a cancel, a refused line, the connection lost) ends the run as it
// would with no reading ahead: the batches before it kept, the summary naming
// no line the run did not reach, its paragraphs in the order their first line
// was met (a skip in the first batch before a cut line in the second).
TEST_F(Import, PipeStopInALaterBatch) {
    // Line 2 has no first phone; lines 10003 and 10007 are cut at 600 bytes
    // (past their phones); the file holds two batches.
    std::vector<std::string> lines;
    // The long lines have three separators up to the phone and eleven after it, so the x's fall
    // into the fifteenth field, within the limit. The cut at 600 bytes therefore takes none of the
    // phone, and these lines are still imported.
    for (int i = 1; i <= 10010; ++i) {
        std::string phone = i == 2 ? "" : std::to_string(40000000 + i);
        lines.push_back("N" + std::to_string(i) + "|Rua A||" + phone + (i == 10003 || i == 10007
                                                                           ? std::string(11, '|') + std::string(700, 'x')
                                                                           : ""));
    }
    dirtest::writeLines(file, lines);
    const std::string skipped = "Linhas ignoradas (telefone 1 em branco): 1 (2)";
    const std::string bothCut = "Linhas cortadas em 600 bytes: 2 (10003, 10007)";
    struct Case {
        const char* label;
        int cancelAt = 0;      // the progress call that answers false
        int failAt = 0;        // the line whose phone the server refuses
        int cutAt = 0;         // the progress call during which the connection is lost
        std::string summary;   // "" none
        rt::Long reported;     // the last line reported
        std::string phones;    // count of the file's phones written
    } cases[] = {
        {"cancel in the first batch", 4, 0, 0, "", 4, "0"},
        {"cancel in the second batch", 10005, 0, 0, skipped + "|Linhas cortadas em 600 bytes: 1 (10003)", 10005, "9999"},
        {"refused in the first batch", 0, 5, 0, skipped, 10000, "3"},
        {"refused in the second batch", 0, 10004, 0, skipped + "|" + bothCut, 10010, "10002"},
        {"connection lost in the second batch", 0, 0, 10002, skipped + "|" + bothCut, 10010, "9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases import the same file, so the phones of the one before must be gone or their
        // lines would count as known.
        exec("TRUNCATE lumo.log; DELETE FROM lumo.lumolog WHERE id_lumoassi > 1; DELETE FROM lumo.telefones WHERE "
             "telefone LIKE '400%'; DELETE FROM lumo.assinantes WHERE id_assinante > 1");
        if (c.failAt)
            exec("CREATE FUNCTION lumo.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.telefone = '" +
                 std::to_string(40000000 + c.failAt) + "' THEN RAISE EXCEPTION 'falha'; END IF; RETURN NEW; END $$;"
                 "CREATE TRIGGER falha BEFORE INSERT ON lumo.telefones FOR EACH ROW EXECUTE FUNCTION lumo.falha()");
        rt::ui::clearRecordedMessages();
        rt::Long reported = 0;
        bool inOrder = true, done = true;
        std::string shown;
        // (on a thread of its own, whose connection ends with it)
        std::thread run([&] {
            // This callback plays three parts: it checks the numbering, ends the connection at
            // cutAt and cancels at cancelAt. A value of 0 matches no line and switches that part
            // off.
            done = lumo3::importPipe(file, 1, [&](rt::Long n) {
                inOrder = inOrder && n == reported + 1;
                reported = n;
                if (n == c.cutAt) exec("SELECT pg_terminate_backend(" + QUERYSQL("SELECT pg_backend_pid()") + ")");
                return n != c.cancelAt;
            });
            shown = messages();
            rt::db::disconnect();
        });
        run.join();
        // The next failing case creates both again under the same names, so they have to go even
        // when this case fails; hence the drop before the checks.
        if (c.failAt) exec("DROP TRIGGER falha ON lumo.telefones; DROP FUNCTION lumo.falha()");
        EXPECT_FALSE(done);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(reported, c.reported);
        // The pattern covers 40000001 to 40010010, the whole range this file can write.
        EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE telefone LIKE '400%'"), c.phones);
        // A phone without an owner would mean that a line was written in part.
        EXPECT_EQ(one("SELECT count(*) FROM lumo.telefones WHERE telefone LIKE '400%' AND id_assinante IS NULL"), "0");
        const std::string box = "Importação do arquivo com ressalvas:|";
        if (c.summary.empty()) {
            EXPECT_EQ(shown.find(box), std::string::npos) << shown;
        } else {
            EXPECT_NE(shown.find(box + c.summary + "\n"), std::string::npos) << shown;
        }
        if (c.failAt) {
            // The server's own text has to reach the user beside the summary.
            EXPECT_NE(shown.find("falha"), std::string::npos) << shown;
        }
    }
}

// The pipe file's log texts of a new subscriber and its phones, in both logs,
// whatever letters the number holds (its text padded to 13 bytes).
TEST_F(Import, PipeLogTextsAsTheLineWritesThem) {
    // The literal is split because B, 1 and 2 are hex digits and would be read into the escape
    // before them. The third number is Á and B12, five bytes, so eight blanks follow it in the
    // log; an eight-digit number gets five.
    dirtest::writeLines(file, {"A|Rua A||3333-0020||33330021|5|\xC3\x81" "B12"});
    ASSERT_TRUE(lumo3::importPipe(file, 1)) << messages();
    const std::string id = one("SELECT id_assinante FROM lumo.assinantes WHERE nome = 'A'");
    EXPECT_EQ(log(), (std::vector<std::string>{id + " INCASS INCLUIDO NOVO ASSINANTE",
                                               id + " INCTEL TELEFONE (48) 33330020      INCLUIDO NO ASSINANTE",
                                               id + " INCTEL TELEFONE (48) 33330021      INCLUIDO NO ASSINANTE",
                                               id + " INCTEL TELEFONE (48) \xC3\x81" "B12         INCLUIDO NO ASSINANTE"}));
    // The contact log words the new subscriber differently from the other log, with INCLUINDO,
    // while the phone texts are the same in both.
    EXPECT_EQ(column("SELECT descricao FROM lumo.lumolog WHERE id_lumoassi = " + id + " ORDER BY id_lumolog"),
              (std::vector<std::string>{"INCLUINDO NOVO ASSINANTE", "TELEFONE (48) 33330020      INCLUIDO NO ASSINANTE",
                                        "TELEFONE (48) 33330021      INCLUIDO NO ASSINANTE",
                                        "TELEFONE (48) \xC3\x81" "B12         INCLUIDO NO ASSINANTE"}));
}

// The log texts of a known phone whose address differs and of a new phone,
// however the line writes its street, house number and DDD.
TEST_F(Import, FixedWidthLogTextsAsTheLineWritesThem) {
    // Gives Ana six more phones, 32221240 to 32221245, so that each address case meets a known
    // number and logs a difference.
    exec("INSERT INTO lumo.telefones (id_telefone, id_assinante, ddd, telefone, tipo) SELECT 40 + i, 1, 48, "
         "(32221240 + i)::text, 'T' FROM generate_series(0, 5) i");
    const std::string longStreet = "RUA " + std::string(66, 'L');
    // The number is logged as written, so 0012 keeps its zeros and "  7" its blanks. An empty one
    // still leaves the comma, and a missing street type leaves its blank. The street of 70
    // characters and the quotes come through whole, and so does a DDD of one digit with its blank
    // on either side.
    struct Case {
        FixedLine line;
        std::string log;
    } cases[] = {
        {{.phone = "32221240", .name = "Ana", .address = "BRASIL, AV", .number = "12"},
         "1 DIVEND ENDEREÇO DIVERGE: AV BRASIL, 12"},
        {{.phone = "32221241", .name = "Ana", .address = "BRASIL, AV", .number = "0012"},
         "1 DIVEND ENDEREÇO DIVERGE: AV BRASIL, 0012"},
        {{.phone = "32221242", .name = "Ana", .address = "BRASIL", .number = "  7"},
         "1 DIVEND ENDEREÇO DIVERGE:  BRASIL,   7"},
        {{.phone = "32221243", .name = "Ana", .address = "PAULO, SAO, R", .number = ""},
         "1 DIVEND ENDEREÇO DIVERGE: R SAO PAULO,"},
        {{.phone = "32221244", .name = "Ana", .address = longStreet + ", R", .number = "5"},
         "1 DIVEND ENDEREÇO DIVERGE: R " + longStreet + ", 5"},
        {{.phone = "32221245", .name = "Ana", .address = "D'AVILA \"X\", R", .number = "1"},
         "1 DIVEND ENDEREÇO DIVERGE: R D'AVILA \"X\", 1"},
        {{.phone = "33330001", .ddd = "08", .name = "B"}, "2 INCTEL TELEFONE (08) 33330001 INCLUIDO NO ASSINANTE"},
        {{.phone = "33330002", .ddd = " 8", .name = "C"}, "3 INCTEL TELEFONE ( 8) 33330002 INCLUIDO NO ASSINANTE"},
        {{.phone = "33330003", .ddd = "8 ", .name = "D"}, "4 INCTEL TELEFONE (8 ) 33330003 INCLUIDO NO ASSINANTE"},
        {{.phone = "33330004", .ddd = "48", .name = "E"}, "5 INCTEL TELEFONE (48) 33330004 INCLUIDO NO ASSINANTE"},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.line.text());
    dirtest::writeLines(file, lines);
    ASSERT_TRUE(lumo3::importFixedWidth(file, 1)) << messages();
    std::vector<std::string> got;
    // The other rows, such as INCASS and NAOCONSTA, are dropped here, which leaves one row for
    // each case in the order of the lines.
    for (const auto& l : log())
        if (l.find("DIVEND") != std::string::npos || l.find("INCTEL") != std::string::npos) got.push_back(l);
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.log);
    EXPECT_EQ(got, expected);
    // The contact log holds the same texts.
    std::vector<std::string> contacts;
    // Takes the last four cases, the new phones, and cuts off the id and the operation. A new
    // address case must be placed before them, or this range no longer fits.
    for (auto l = expected.end() - 4; l != expected.end(); ++l) contacts.push_back(l->substr(l->find("TELEFONE")));
    EXPECT_EQ(column("SELECT descricao FROM lumo.lumolog WHERE descricao LIKE 'TELEFONE%' ORDER BY id_lumolog"),
              contacts);
}

// This source has no house number here, so the address ends with the street and has no comma. Row
// 3 loses its blanks at the end, and row 4 without a street logs no difference. The leading blank
// of the last phone stays in the text, which gives two blanks after (47).
TEST_F(Import, TableLogTextsAsTheTableWritesThem) {
    exec("CREATE TABLE lumoimp (id integer PRIMARY KEY, nome varchar(120), logradouro varchar(20), rua varchar(120), "
         "bairro varchar(60), municipio varchar(60), ddd integer, telefone varchar(20), atividade varchar(120));"
         "INSERT INTO lumo.telefones (id_telefone, id_assinante, ddd, telefone, tipo) SELECT 40 + i, 1, 48, "
         "(32221240 + i)::text, 'T' FROM generate_series(0, 3) i;"
         "INSERT INTO lumoimp (id, nome, logradouro, rua, bairro, municipio, ddd, telefone) VALUES "
         "(1, 'Ana', 'Av', 'Brasil', '', 'Alpha', 48, '3222 1240'),"
         "(2, 'Ana', '', 'Brasil', '', 'Alpha', 48, '3222 1241'),"
         "(3, 'Ana', 'R ', 'D''Ávila \"X\"  ', '', 'Alpha', 48, '32221242'),"
         "(4, 'Ana', 'Av', '', '', 'Alpha', 48, '32221243'),"
         "(5, 'Bia', 'R', 'A', '', 'Alpha', 47, ' 33330001')");
    ASSERT_TRUE(lumo3::importTable()) << messages();
    std::vector<std::string> got;
    for (const auto& l : log())
        if (l.find("DIVEND") != std::string::npos || l.find("INCTEL") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"1 DIVEND ENDEREÇO DIVERGE: Av Brasil", "1 DIVEND ENDEREÇO DIVERGE:  Brasil",
                                             "1 DIVEND ENDEREÇO DIVERGE: R D'Ávila \"X\"",
                                             "2 INCTEL TELEFONE (47)  33330001 INCLUIDO NO ASSINANTE"}));
}

// A company's lines join the first company of the same name (case and
// accents aside) in the directory, or else the first line of that name in
// the file; a person's lines each make a subscriber, and so does each
// company line without a name.
TEST_F(Import, FixedWidthCompaniesJoinByName) {
    // 50 and 51 have the same name, so the lower id must win. 52 is in municipality 2 and must not
    // be taken for a file of municipality 1. New subscribers start at 61.
    exec("INSERT INTO lumo.assinantes (id_assinante, pessoa, nome, id_municipio) VALUES (50, 'J', 'Padaria Pão', 1), "
         "(51, 'J', 'Padaria Pão', 1), (52, 'J', 'Nova Ltda', 2); SELECT setval('lumo.assinantes_id_assinante_seq', 60)");
    dirtest::writeLines(file, {
                                  FixedLine{.phone = "33330001", .name = "PADARIA PAO", .activity = "DOCES", .person = "F"}.text(),
                                  FixedLine{.phone = "33330002", .name = "NOVA LTDA", .person = "F"}.text(),
                                  FixedLine{.phone = "33330003", .name = "JOAO", .person = "T"}.text(),
                                  FixedLine{.phone = "33330004", .name = "nova ltda", .activity = "BAR", .person = "F"}.text(),
                                  FixedLine{.phone = "33330005", .name = "JOAO", .person = "T"}.text(),
                                  FixedLine{.phone = "33330006", .name = "padaria p\xE3o", .person = "F"}.text(),
                                  // Companies without a name: each its own.
                                  FixedLine{.phone = "33330007", .name = "", .person = "F"}.text(),
                                  FixedLine{.phone = "33330008", .name = "", .person = "F"}.text(),
                              });
    ASSERT_TRUE(lumo3::importFixedWidth(file, 1)) << messages();
    // NOVA LTDA makes 61 and its later spelling in small letters joins it. The two lines of JOAO
    // give 62 and 63. PADARIA PAO and the accented form both reach 50, and the nameless companies
    // stay apart as 64 and 65.
    EXPECT_EQ(column("SELECT rtrim(telefone) || ' ' || id_assinante FROM lumo.telefones WHERE telefone LIKE '3333%' "
                     "ORDER BY telefone"),
              (std::vector<std::string>{"33330001 50", "33330002 61", "33330003 62", "33330004 61", "33330005 63",
                                        "33330006 50", "33330007 64", "33330008 65"}));
    // An activity also reaches a company that had none: DOCES goes to the stored 50, and BAR comes
    // to 61 with its second line.
    EXPECT_EQ(column("SELECT id_assinante || ' ' || pessoa || ' ' || rtrim(nome) || ' ' || coalesce(rtrim(a.descricao), "
                     "'-') FROM lumo.assinantes s LEFT JOIN lumo.atividades a USING (id_atividade) WHERE id_assinante "
                     ">= 50 ORDER BY 1"),
              (std::vector<std::string>{"50 J Padaria Pão DOCES", "51 J Padaria Pão -", "52 J Nova Ltda -",
                                        "61 J NOVA LTDA BAR", "62 F JOAO -", "63 F JOAO -", "64 J  -", "65 J  -"}));
    // A line that joins a company writes INCTEL without INCASS, so a missing or extra INCASS shows
    // which line went wrong.
    EXPECT_EQ(column("SELECT id_assinante || ' ' || operacao FROM lumo.log WHERE operacao IN ('INCASS', 'INCTEL') "
                     "ORDER BY id_log"),
              (std::vector<std::string>{"50 INCTEL", "61 INCASS", "61 INCTEL", "62 INCASS", "62 INCTEL", "61 INCTEL",
                                        "63 INCASS", "63 INCTEL", "50 INCTEL", "64 INCASS", "64 INCTEL", "65 INCASS",
                                        "65 INCTEL"}));
}

// The window, as user "ana" with or without the import right.
class ImportWindow : public Import {
protected:
    void SetUp() override {
        Import::SetUp();
        if (IsSkipped()) return;
        useraccess::ensureSchema();
        std::string error;
        // The id is static and outlives the fixture object, so the user is made once in a test run
        // and later tests just log in.
        if (ana_ == 0) {
            useraccess::User u;
            u.login = "ana";
            u.name = "Ana";
            ana_ = useraccess::createUser(u, "senha-ana1", &error);
        }
        // A fatal failure in SetUp keeps the test body from running with a user that does not
        // exist.
        ASSERT_NE(ana_, 0) << error;
        auto r = useraccess::login("ana", "senha-ana1");
        ASSERT_EQ(r.status, useraccess::LoginResult::Ok) << r.message;
        // The queue carries the operator's number to the program. It is emptied first so that ana
        // is the one user in it.
        AppNumQueue.clear();
        AppNumQueue.add({r.op.number()});
        // The window's last file name is kept in this file; an old one would change what the
        // fields show at the start.
        std::remove("listlumo.ini");
    }
    // The queue is global, so it is emptied again and the next test does not run as ana.
    void TearDown() override { AppNumQueue.clear(); }
    static inline rt::Long ana_ = 0;
};

TEST_F(ImportWindow, RunsOnAThreadOfItsOwn) {
    // Without the right, starting the procedure ends in a message and the window is not opened.
    ASSERT_TRUE(useraccess::setRights(ana_, "Importa Assinantes", 0));
    {
        rt::ui::headless::Driver d;
        d.start("IMPORTAASSINANTES");
        EXPECT_TRUE(d.hasMessage());
        answer(d);
        EXPECT_FALSE(d.hasWindow("Importar Assinantes"));
    }
    ASSERT_TRUE(useraccess::setRights(ana_, "Importa Assinantes", 1));
    dirtest::writeLines(file, {FixedLine{.phone = "33330001", .name = "A", .address = "X, R"}.text()});
    std::string before = everything();
    {
        // The driver before it has gone out of scope, so this start begins with no window or
        // message left from the refused one.
        rt::ui::headless::Driver d;
        d.start("IMPORTAASSINANTES");
        auto w = d.window("Importar Assinantes");
        // "Listlumo" does nothing; System without a municipality is refused.
        w.choose("Origem:", "Listlumo");
        w.press("&Importar");
        EXPECT_FALSE(d.hasMessage());
        w.choose("Origem:", "System");
        w.enter("Arquivo:", file);
        // The file name is already filled in, so what is refused here is the missing municipality.
        w.press("&Importar");
        EXPECT_EQ(answer(d), "Selecione o município!");
        w.enter("Município:", "1");
        EXPECT_EQ(w.shows("Município:"), "000001");
        // No to the question: nothing happens.
        w.press("&Importar");
        EXPECT_EQ(answer(d, rt::ui::No), "Confirme importar assinantes do arquivo \"importa.txt\"?");
        EXPECT_EQ(everything(), before);
        // The button works again after a run, even one ended by No. If it stayed disabled, the
        // second try below could not start.
        EXPECT_TRUE(w.enabled("&Importar"));
        w.press("&Importar");
        EXPECT_EQ(answer(d, rt::ui::Yes), "Confirme importar assinantes do arquivo \"importa.txt\"?");
        // The one line brings a new phone, so the count of known ones is 0.
        EXPECT_EQ(answer(d), "Fim do processamento!|0 Assinantes não foram importados por seus telefones já "
                             "constarem no sistema!");
        EXPECT_TRUE(w.enabled("&Importar"));
        EXPECT_TRUE(w.enabled("&Fechar"));
        w.press("&Fechar");
    }
    EXPECT_EQ(one("SELECT count(*) FROM lumo.log WHERE operacao = 'INCTEL'"), "1");
    // The run works on a thread of its own and still has to write under the user who opened the
    // window.
    EXPECT_EQ(one("SELECT rtrim(usuario) FROM lumo.lumolog WHERE descricao LIKE 'TELEFONE%'"), "ana");
    // The section is spelled Impotar, and the key has to be read under that spelling.
    EXPECT_EQ(rt::ini::get("listlumo.ini", "Impotar", "Arquivo"), file);
}

// Closing the window while a run goes on is refused once with a word, and
// the window closes when the run ends.
TEST_F(ImportWindow, ACloseWhileTheRunGoesOnWaitsForItsEnd) {
    ASSERT_TRUE(useraccess::setRights(ana_, "Importa Assinantes", 1));
    dirtest::writeLines(file, {FixedLine{.phone = "33330001", .name = "A", .address = "X, R"}.text()});
    rt::ui::headless::Driver d;
    d.start("IMPORTAASSINANTES");
    auto w = d.window("Importar Assinantes");
    w.enter("Arquivo:", file);
    w.enter("Município:", "1");
    w.press("&Importar");   // the run asks its question on its own thread
    // The question must be up before the window is closed, otherwise the close would not meet a
    // run that is waiting.
    ASSERT_TRUE(d.hasMessage());
    w.close();
    EXPECT_EQ(d.shownMessages().back().text,
              "A importação está em andamento.|A janela será fechada quando ela terminar.");
    // The question first, then the word; the window stays while the run is on.
    d.answer(rt::ui::No);
    d.idle();
    EXPECT_TRUE(w.open());
    answer(d);
    d.idle();
    // No second close is asked for: the window goes by itself once the run is over and the box has
    // been answered.
    EXPECT_FALSE(w.open());
}

// "..." asks for the file from its name; a choice replaces the name, a
// cancelled dialog keeps it.
TEST_F(ImportWindow, FileChosenInTheDialog) {
    ASSERT_TRUE(useraccess::setRights(ana_, "Importa Assinantes", 1));
    std::vector<rt::ui::FileDialog> asked;
    std::string answerWith = "/dados/telefones.txt";
    // The handler records each request and returns answerWith as it stands at that moment, so
    // changing the variable changes the next answer.
    rt::ui::setFileDialogHandler([&](const rt::ui::FileDialog& f) {
        asked.push_back(f);
        return answerWith;
    });
    {
        rt::ui::headless::Driver d;
        d.start("IMPORTAASSINANTES");
        auto w = d.window("Importar Assinantes");
        w.enter("Arquivo:", "anterior.txt");
        w.press("...");
        EXPECT_EQ(w.shows("Arquivo:"), "/dados/telefones.txt");
        // An empty name is how the handler reports a cancelled dialog.
        answerWith.clear();
        w.press("...");
        EXPECT_EQ(w.shows("Arquivo:"), "/dados/telefones.txt");
        w.press("&Fechar");
    }
    // The handler holds references to local variables of this test and must be removed before they
    // are gone.
    rt::ui::setFileDialogHandler({});
    // Stops here if a dialog was not asked for, since the checks below index both entries.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Selecione arquivo");
    EXPECT_EQ(asked[0].filters, "Texto|*.TXT");
    EXPECT_EQ(asked[0].name, "anterior.txt");
    EXPECT_FALSE(asked[0].save);
    // The second dialog starts from the path chosen in the first, so the choice had really
    // replaced the field's value.
    EXPECT_EQ(asked[1].name, "/dados/telefones.txt");
    EXPECT_EQ(rt::ini::get("listlumo.ini", "Impotar", "Arquivo"), "/dados/telefones.txt");
}

}  // namespace
