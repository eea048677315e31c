// Local tables (SQLite files at the system's Windows-style paths) and the
// DOS and ASCII files of the import and export code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/db/pager.h"
#include "runtime/db/table.h"

using namespace rt::db;

namespace {

// The table behind most tests here. It has a spread of field kinds, and KEYTMP starts with no
// components, to be given them at run time. create() lets open make the file when it is missing.
struct Setor {
    rt::Long id = 0;
    rt::String<30> nome;
    rt::Dec<12, 2> taxa;
    rt::Date data;
    rt::Real fator = 0;
    rt::Byte ativo = 0;
    // Built on the first call and shared from then on. C++ runs the initialiser once even when
    // several threads call decl() together, as can happen in the tests with threads.
    static const TableDecl& decl() {
        static const TableDecl d = declare<Setor>("setor", "SET", rt::db::Driver::Local)
                                       .physical("..\\dados\\setor.tps")
                                       .create()
                                       .field("ID", &Setor::id)
                                       .field("NOME", &Setor::nome)
                                       .field("TAXA", &Setor::taxa)
                                       .field("DATA", &Setor::data)
                                       .field("FATOR", &Setor::fator)
                                       .field("ATIVO", &Setor::ativo)
                                       .key("KEYID", Primary, {"ID"})
                                       .key("KEYNOME", Duplicates, {"NOME"})
                                       .key("KEYTMP", Duplicates, {})
                                       .done();
        return d;
    }
};

// The same file under a newer layout.
struct SetorV2 {
    rt::Long id = 0;
    rt::String<40> nome;
    // Differs from Setor in layout version and in the size of NOME, 40 against 30, and has no
    // create(), so a missing file is an error. The path in another case still has to lead to the
    // same file.
    static const TableDecl& decl() {
        static const TableDecl d = declare<SetorV2>("setor", "SET", rt::db::Driver::Local)
                                       .physical("..\\DADOS\\Setor.TPS")
                                       .layoutVersion(2)
                                       .field("ID", &SetorV2::id)
                                       .field("NOME", &SetorV2::nome)
                                       .key("KEYID", Primary, {"ID"})
                                       .done();
        return d;
    }
};

struct Diret {
    rt::CString<100> contas;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Diret>("diret", "DIR", rt::db::Driver::Local)
                                       .physical("..\\dados\\diret.tps")
                                       .create()
                                       .processWide()
                                       .field("CONTAS", &Diret::contas)
                                       .done();
        return d;
    }
};

// Keys that leave out blank rows and ignore case (Sigla), and the same file
// as declared before the keys had their options (SiglaPlain).
struct SiglaFields {
    rt::Long id = 0;
    rt::Long codigo = 0;
    rt::String<3> sigla;
};
// The member pointers go through the shared base, so both tables get the same fields and differ in
// nothing but the key options.
template <class R>
TableDecl siglaDecl(unsigned codigoOptions, unsigned siglaOptions) {
    return declare<R>("auxiliar", "AUX", rt::db::Driver::Local)
        .physical("..\\dados\\auxiliar.tps")
        .create()
        .field("ID", &SiglaFields::id)
        .field("CODIGO", &SiglaFields::codigo)
        .field("SIGLA", &SiglaFields::sigla)
        .key("KEYID", Primary, {"ID"})
        .key("KEYCODIGO", Unique, {"CODIGO"}, codigoOptions)
        .key("KEYSIGLA", Unique, {"SIGLA"}, siglaOptions)
        .done();
}
struct Sigla : SiglaFields {
    static const TableDecl& decl() {
        static const TableDecl d = siglaDecl<Sigla>(rt::db::leaveOutBlank, rt::db::leaveOutBlank | rt::db::ignoreCase);
        return d;
    }
};
struct SiglaPlain : SiglaFields {
    static const TableDecl& decl() {
        static const TableDecl d = siglaDecl<SiglaPlain>(0, 0);
        return d;
    }
};

// A fixed record of 34 bytes in declaration order: 20 for the text, 4 for the number, 4 for the
// decimal and 6 for the end field.
struct Linha {
    rt::String<20> texto;
    rt::Long numero = 0;
    rt::Dec<7, 2> valor;
    rt::CString<6> fim;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Linha>("arqtxt", "ARQTXT", rt::db::Driver::DOS)
                                       .physical("..\\rel\\saida.txt")
                                       .create()
                                       .field("TEXTO", &Linha::texto)
                                       .field("NUMERO", &Linha::numero)
                                       .field("VALOR", &Linha::valor)
                                       .field("FIM", &Linha::fim)
                                       .done();
        return d;
    }
};

struct Texto {
    rt::String<600> linha;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Texto>("arqsql", "ARQSQL", rt::db::Driver::ASCII)
                                       .physicalFrom([] { return std::string("..\\rel\\script.sql"); })
                                       .create()
                                       .field("LINHA", &Texto::linha)
                                       .done();
        return d;
    }
};

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch installation: <tmp>/bin (working folder), <tmp>/Dados, <tmp>/rel.
class LocalFiles : public ::testing::Test {
protected:
    // The folder is named Dados while the declarations say dados or DADOS, so opening a table
    // there also depends on the search without regard to case.
    void SetUp() override {
        char tmpl[] = "/tmp/lumo-local-XXXXXX";
        base_ = mkdtemp(tmpl);
        mkdir((base_ + "/bin").c_str(), 0755);
        mkdir((base_ + "/Dados").c_str(), 0755);
        mkdir((base_ + "/rel").c_str(), 0755);
        getcwd(old_, sizeof old_);
        ASSERT_EQ(chdir((base_ + "/bin").c_str()), 0);
    }
    void TearDown() override {
        chdir(old_);
        std::system(("rm -rf " + base_).c_str());
    }
    std::string base_;
    char old_[4096];
};

TEST_F(LocalFiles, CreatedWhenMissingAndReopenedWithItsRows) {
    {
        // The block ends this table's life, so the checks below read what the file itself kept.
        TableOf<Setor> s;
        ASSERT_EQ(s.open(), 0) << fileerror();
        struct stat st;
        EXPECT_EQ(stat((base_ + "/Dados/setor.tps").c_str(), &st), 0);  // the folder's own case is kept
        const char* nomes[] = {"Vendas", "Compras", "Vendas", "Área", "Caixa"};
        for (int i = 0; i < 5; ++i) {
            s.clear();
            s.rec.id = i + 1;
            s.rec.nome = nomes[i];
            // Row i + 1 gets i + 0.25 as rate, a date i days after the first and the flag i % 2;
            // row 4 thus has 3.25, three days later and 1.
            s.rec.taxa.setFromText(std::to_string(i) + ".25");
            s.rec.data = rt::date(3, 8, 2017) + i;
            s.rec.fator = 0.1 * i;
            s.rec.ativo = i % 2;
            ASSERT_EQ(s.add(), 0) << fileerror();
        }
        s.rec.id = 3;
        EXPECT_EQ(s.add(), DupKeyErr);
        EXPECT_NE(fileerror().find("setor.tps"), std::string::npos) << fileerror();  // a write, not a read
        EXPECT_EQ(fileerror().find("leitura"), std::string::npos) << fileerror();
        EXPECT_EQ(s.records(), 5);
    }
    TableOf<Setor> s;
    ASSERT_EQ(s.open(), 0) << fileerror();
    // get looks a row up by the key fields in the record, so they are set first; the rest of the
    // record is then filled from the file.
    s.rec.id = 4;
    ASSERT_EQ(s.get("KEYID"), 0);
    EXPECT_TRUE(s.rec.nome == "Área");
    EXPECT_EQ(s.rec.taxa.str(), "3.25");
    EXPECT_EQ(s.rec.data, rt::date(3, 8, 2017) + 3);
    EXPECT_DOUBLE_EQ(s.rec.fator, 0.1 * 3);
    // Key order with duplicates (the byte order of UTF-8), both ways.
    std::vector<int> ids;
    // set with a key puts the reading point before its first row for next, and past its last for
    // previous, so each loop walks the whole key.
    s.set("KEYNOME");
    while (s.next() == 0) ids.push_back(s.rec.id);
    // Caixa, Compras, the two Vendas, then Área: its first letter begins with byte 0xC3, above the
    // ASCII letters. Among equal names row 1 comes before row 3, and the reverse walk turns that
    // round too.
    EXPECT_EQ(ids, (std::vector<int>{5, 2, 1, 3, 4}));
    ids.clear();
    s.set("KEYNOME");
    while (s.previous() == 0) ids.push_back(s.rec.id);
    EXPECT_EQ(ids, (std::vector<int>{4, 3, 1, 2, 5}));
    // A dynamic key gets its components at run time.
    s.setKeyFields("KEYTMP", {"ATIVO", "SET:NOME"});
    // ATIVO 0 comes first with Caixa, Vendas, Vendas (5, 1, 3), then ATIVO 1 with Compras and Área
    // (2, 4). A field may be named with or without the SET: prefix.
    ids.clear();
    s.set("KEYTMP");
    while (s.next() == 0) ids.push_back(s.rec.id);
    EXPECT_EQ(ids, (std::vector<int>{5, 1, 3, 2, 4}));
    s.clear();
    s.rec.nome = "Vendas";
    // Starts at the record's own key value, so next gives the first Vendas and not the first row
    // of the key.
    s.setFrom("KEYNOME");
    ASSERT_EQ(s.next(), 0);
    EXPECT_EQ(s.rec.id, 1);
    // Change, position and delete.
    s.rec.nome = "Vendas Sul";
    ASSERT_EQ(s.put(), 0);
    // The position stands for the row and not for its place in a key, so it works with a cleared
    // record; once the row is deleted it gives RecordNotFound and not a neighbour.
    std::string pos = s.position();
    s.clear();
    ASSERT_EQ(s.reget(pos), 0);
    EXPECT_TRUE(s.rec.nome == "Vendas Sul");
    ASSERT_EQ(s.remove(), 0);
    EXPECT_EQ(s.reget(pos), RecordNotFound);
    s.setFilter("ATIVO = 1");
    EXPECT_EQ(s.records(), 2);
}

// A row just added is the current row as stored: it is changed at once (the
// row found by what was written), and found again by its position.
TEST_F(LocalFiles, ARowJustAddedIsChangedAndFoundAgainAtOnce) {
    TableOf<Setor> s;
    ASSERT_EQ(s.open(), 0) << fileerror();
    std::vector<std::string> positions;
    for (int i = 1; i <= 3; ++i) {
        s.clear();
        s.rec.id = i;
        s.rec.nome = "Setor " + std::to_string(i);
        s.rec.taxa.setFromText("2.50");
        // 0.1 * 3 is not exactly 0.3 as a double, so finding the row by the values written needs
        // them stored and compared without rounding.
        s.rec.fator = 0.1 * i;
        s.rec.data = rt::date(3, 8, 2017);
        ASSERT_EQ(s.add(), 0) << fileerror();
        // Taken before the change: the position has to lead to the same row after put has altered
        // its fields.
        positions.push_back(s.position());
        s.rec.nome = "Mudado " + std::to_string(i);
        ASSERT_EQ(s.put(), 0) << fileerror();
    }
    for (int i = 1; i <= 3; ++i) {
        s.clear();
        ASSERT_EQ(s.reget(positions[static_cast<std::size_t>(i - 1)]), 0);
        EXPECT_EQ(s.rec.id, i);
        EXPECT_TRUE(s.rec.nome == "Mudado " + std::to_string(i));
        EXPECT_EQ(s.rec.taxa.str(), "2.50");
        EXPECT_DOUBLE_EQ(s.rec.fator, 0.1 * i);
    }
    EXPECT_EQ(s.records(), 3);
}

TEST_F(LocalFiles, NotCreatedWhenNotDeclaredSoAndMissingFolders) {
    TableOf<SetorV2> v;
    EXPECT_EQ(v.open(), FileNotFoundErr);
    EXPECT_NE(fileerror().find("Setor.TPS"), std::string::npos);
    TableOf<Setor> s;
    s.setName("..\\nao\\existe\\setor.tps");
    EXPECT_EQ(s.open(), PathNotFoundErr);
    EXPECT_FALSE(fileerror().empty());
}

TEST_F(LocalFiles, LayoutDifferenceGives47AndTheStoredLayoutIsReadable) {
    {
        TableOf<Setor> s;
        ASSERT_EQ(s.open(), 0);
        s.rec.id = 1;
        s.rec.nome = "Um";
        ASSERT_EQ(s.add(), 0);
    }
    std::string before = slurp(base_ + "/Dados/setor.tps");
    TableOf<SetorV2> v;
    EXPECT_EQ(v.open(), InvalidFileErr);
    EXPECT_NE(fileerror().find("versão 1"), std::string::npos) << fileerror();
    EXPECT_EQ(slurp(base_ + "/Dados/setor.tps"), before);

    StoredLayout l;
    ASSERT_EQ(readStoredLayout("..\\dados\\SETOR.tps", l), 0);
    EXPECT_EQ(l.version, 1);
    EXPECT_EQ(l.label, "setor");
    ASSERT_EQ(l.fields.size(), 6u);
    EXPECT_EQ(l.fields[1].name, "NOME");
    EXPECT_EQ(l.fields[1].type, FieldType::String);
    EXPECT_EQ(l.fields[1].size, 30);
    EXPECT_EQ(l.fields[2].type, FieldType::Decimal);
    EXPECT_EQ(l.fields[2].places, 2);
    // Two of the three declared keys: KEYTMP has no components in the declaration, so it is not
    // among the stored ones.
    ASSERT_EQ(l.keys.size(), 2u);
    EXPECT_EQ(l.keys[1].name, "KEYNOME");
    // readStoredRow takes its place from this variable and moves it on, so the same call gives the
    // first row and then, with one row stored, RecordNotAvailable.
    std::int64_t at = 0;
    std::vector<std::optional<std::string>> row;
    ASSERT_EQ(readStoredRow("..\\dados\\setor.tps", at, row), 0);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "Um");
    EXPECT_EQ(row[2], "0.00");
    EXPECT_EQ(readStoredRow("..\\dados\\setor.tps", at, row), RecordNotAvailable);

    // Keys rebuilt from another declaration's keys.
    auto d = Setor::decl();
    // d is a copy, so erasing a key leaves the shared declaration as it is for the other tests.
    d.keys.erase(d.keys.begin() + 1);  // without KEYNOME
    ASSERT_EQ(rebuildKeys("..\\dados\\setor.tps", &d), 0) << fileerror();
    ASSERT_EQ(readStoredLayout("..\\dados\\setor.tps", l), 0);
    EXPECT_EQ(l.keys.size(), 1u);
    ASSERT_EQ(rebuildKeys("..\\dados\\setor.tps"), 0);
}

TEST_F(LocalFiles, AFileThatIsNotATableIsRefusedAndNeverOverwritten) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"text", "isto não é uma tabela\n"}, {"empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(base_ + "/Dados/setor.tps", std::ios::binary);
            out << c.bytes;
        }
        TableOf<Setor> s;
        // create() applies when there is no file at all; an existing file is refused even when it
        // is empty, so its bytes are not replaced by a new table.
        EXPECT_EQ(s.open(), InvalidFileErr);
        EXPECT_NE(fileerror().find("setor.tps"), std::string::npos) << fileerror();
        EXPECT_EQ(slurp(base_ + "/Dados/setor.tps"), c.bytes);
    }
    // An SQLite file of someone else's.
    TableOf<Setor> s;
    // Needs the sqlite3 command-line program. The last case left the file empty, which SQLite
    // takes as a new database, so the tool can add its table.
    ASSERT_EQ(std::system(("sqlite3 " + base_ + "/Dados/setor.tps 'CREATE TABLE x(a)'").c_str()), 0);
    EXPECT_EQ(s.open(), InvalidFileErr);
}

TEST_F(LocalFiles, WritesWaitTwoSecondsForAnotherWriter) {
    TableOf<Setor> a, b;
    ASSERT_EQ(a.open(), 0);
    ASSERT_EQ(b.open(), 0);
    ASSERT_EQ(a.beginTransaction(), 0);
    a.rec.id = 1;
    ASSERT_EQ(a.add(), 0);
    auto t0 = std::chrono::steady_clock::now();
    // The argument is the wait in seconds. a still has its transaction open, so b gives up after
    // about one second; the bound of 0.9 leaves room for timing.
    EXPECT_EQ(b.beginTransaction(1), IsHeldErr);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(s, 0.9);
    b.rec.id = 2;
    EXPECT_EQ(b.add(), IsHeldErr);
    a.rollback();
    EXPECT_EQ(a.records(), 0);
    ASSERT_EQ(b.beginTransaction(), 0);
    ASSERT_EQ(b.add(), 0);
    // Ends this thread's open transaction without naming a table; b's row 2 goes with it, which is
    // why the same add succeeds again below and is not a duplicate.
    rollbackThread();
    EXPECT_EQ(a.records(), 0);
    ASSERT_EQ(b.add(), 0);
    EXPECT_EQ(a.records(), 1);
    // The next transaction after a thread's rollback is a real one: it commits.
    ASSERT_EQ(b.beginTransaction(), 0);
    b.rec.id = 3;
    ASSERT_EQ(b.add(), 0);
    EXPECT_EQ(b.commit(), 0) << fileerror();
    EXPECT_EQ(a.records(), 2);
}

// "Another program": this test program started again with LUMO_LOCAL_CHILD
// set, in the same working folder. It does what the word asks, says "y" (or
// "n" when that failed) and keeps its tables open until its input closes.
bool childWork(std::string_view what) {
    // Not deleted anywhere, so the table and its hold outlast this function and end with the
    // process.
    auto& t = *new TableOf<Setor>;
    if (what == "exclusive") return t.openExclusive() == 0;
    if (t.open()) return false;
    t.rec.id = 1;
    if (what == "hold") return t.hold(1) == 0;
    // The zero wait makes the hold fail at once if the parent still held the row, so success shows
    // that the parent's put both stored the name and ended its hold.
    return t.get() == 0 && std::string(t.rec.nome.clipped()) == "Fiscal" && t.hold(0) == 0;  // "read"
}
// Runs while the program's globals are set up, before main, and the child leaves through _exit, so
// a child process does its one task and never starts the tests.
const bool childMode = [] {
    const char* what = std::getenv("LUMO_LOCAL_CHILD");
    if (!what) return false;
    char c = childWork(what) ? 'y' : 'n';
    (void)!write(1, &c, 1);
    while (read(0, &c, 1) > 0) {
    }
    _exit(0);
}();

// Starts this program again as a second process, joined by two pipes: out brings its one-letter
// answer, and closing in tells it to end. If the pipes cannot be made, pid stays -1, started is
// false and finish does nothing.
struct Child {
    pid_t pid = -1;
    int out = -1, in = -1;
    explicit Child(const char* what) {
        int o[2], i[2];
        // Without O_CLOEXEC the child would carry its own copy of the writing end of its input
        // past exec and never see that input close. dup2 clears the flag on the two ends it needs.
        if (pipe2(o, O_CLOEXEC) || pipe2(i, O_CLOEXEC)) return;
        pid = fork();
        if (pid == 0) {
            dup2(o[1], 1);
            dup2(i[0], 0);
            setenv("LUMO_LOCAL_CHILD", what, 1);
            execl("/proc/self/exe", "child", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent drops the child's ends; with o[1] open here, started would wait forever for a
        // child that died without an answer.
        close(o[1]);
        close(i[0]);
        out = o[0];
        in = i[1];
    }
    ~Child() { finish(); }
    bool started() {
        char c = 0;
        return read(out, &c, 1) == 1 && c == 'y';
    }
    void finish() {
        if (pid <= 0) return;
        // Closing comes before waiting, since the child ends when its input does; the other way
        // round both would wait. pid is then reset, so the destructor may follow an explicit call.
        close(in);
        int st = 0;
        waitpid(pid, &st, 0);
        close(out);
        pid = -1;
    }
};

TEST_F(LocalFiles, AHoldKeepsOtherThreadsAndProgramsFromWriting) {
    {
        TableOf<Setor> a;
        ASSERT_EQ(a.open(), 0);
        a.rec.id = 1;
        a.rec.nome = "Vendas";
        ASSERT_EQ(a.add(), 0);
    }
    // Another thread holds the row: this one neither holds nor writes.
    TableOf<Setor> mine;
    ASSERT_EQ(mine.open(), 0);
    mine.rec.id = 1;
    ASSERT_EQ(mine.get(), 0);
    int held = -1, afterRelease = -1;
    std::string heldName;
    bool holding = false, letGo = false;
    std::mutex m;
    std::condition_variable cv;
    std::thread other([&] {
        TableOf<Setor> t;
        t.open();
        t.rec.id = 1;
        held = t.hold(1);
        heldName = t.rec.nome.clipped();
        // The hold is tried before the flag is raised, so the main thread makes its own attempts
        // after it. The flags change under the mutex and are tested by the waits, so a notice sent
        // early is not lost.
        std::unique_lock l(m);
        holding = true;
        cv.notify_all();
        cv.wait(l, [&] { return letGo; });
        t.release();
        t.rec.id = 1;
        afterRelease = t.hold(1);  // a hold of its own again, ended by the write
        t.rec.nome = "Compras";
        t.put();
    });
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return holding; });
    }
    EXPECT_EQ(held, 0);
    EXPECT_EQ(heldName, "Vendas");
    // With a wait of 0 the answer comes at once. A hold on one row keeps out transactions and
    // plain writes as well, as the next checks show.
    EXPECT_EQ(mine.hold(0), IsHeldErr);
    EXPECT_EQ(mine.beginTransaction(0), IsHeldErr);   // the frame's warning 34 comes from here
    mine.rec.nome = "Outro";
    EXPECT_EQ(mine.put(), IsHeldErr);                 // nothing half written
    {
        std::lock_guard l(m);
        letGo = true;
    }
    cv.notify_all();
    other.join();
    EXPECT_EQ(afterRelease, 0);
    mine.rec.id = 1;
    ASSERT_EQ(mine.get(), 0);
    EXPECT_EQ(std::string(mine.rec.nome.clipped()), "Compras");

    // Another program holds it.
    Child c("hold");
    ASSERT_TRUE(c.started());
    EXPECT_EQ(mine.hold(0), IsHeldErr);
    EXPECT_EQ(mine.beginTransaction(0), IsHeldErr);
    c.finish();
    EXPECT_EQ(mine.hold(0), 0);
    mine.rec.nome = "Fiscal";
    ASSERT_EQ(mine.put(), 0);                         // the write ends the hold and is stored
    Child reader("read");
    EXPECT_TRUE(reader.started());
    reader.finish();
}

TEST_F(LocalFiles, AnExclusiveOpenKeepsEveryoneElseOut) {
    {
        TableOf<Setor> a;
        ASSERT_EQ(a.open(), 0);
    }
    Child c("exclusive");
    ASSERT_TRUE(c.started());
    TableOf<Setor> b;
    EXPECT_EQ(b.open(), AccessDenied);                // after the 2-second wait
    EXPECT_NE(fileerror().find("em uso"), std::string::npos);
    c.finish();
    ASSERT_EQ(b.open(), 0);
    b.rec.id = 5;
    EXPECT_EQ(b.add(), 0);

    // Exclusive within one program too: another thread's table stays out.
    TableOf<Setor> x;
    b.close();
    ASSERT_EQ(x.openExclusive(), 0);
    int other = -1;
    std::thread([&] {
        TableOf<Setor> t;
        other = t.open();
    }).join();
    EXPECT_EQ(other, AccessDenied);
    x.rec.id = 6;
    EXPECT_EQ(x.add(), 0);
    x.close();
    ASSERT_EQ(b.open(), 0);
    EXPECT_EQ(b.records(), 2);
}

TEST_F(LocalFiles, KeysLeaveOutBlankRowsAndIgnoreCase) {
    TableOf<Sigla> t;
    ASSERT_EQ(t.open(), 0);
    struct Row {
        rt::Long id, codigo;
        const char* sigla;
        int result;
    } rows[] = {
        {1, 0, "", 0}, {2, 0, "", 0}, {3, 0, "  ", 0},   // blank and zero: any number of them
        {4, 5, "sp", 0}, {5, 6, "SP", DupKeyErr},        // the same sigla in another case
        {6, 5, "RJ", DupKeyErr},                         // a non-zero code still once
        {7, 7, "Rj", 0},
    };
    for (const Row& r : rows) {
        t.clear();
        t.rec.id = r.id;
        t.rec.codigo = r.codigo;
        t.rec.sigla = r.sigla;
        EXPECT_EQ(t.add(), r.result) << r.id;
    }
    EXPECT_EQ(t.records(), 5);
    // The sigla is found in any case; a blank one is not in the key.
    t.clear();
    t.rec.sigla = "rj";
    ASSERT_EQ(t.get("KEYSIGLA"), 0);
    EXPECT_EQ(t.rec.id, 7);
    t.clear();
    EXPECT_EQ(t.get("KEYSIGLA"), RecordNotFound);

    // Scans and pages over a leave-out-blank key visit only the rows in it,
    // both ways, in the key's case-free order.
    auto ids = [&](std::string_view key, bool forward) {
        std::string seen;
        t.clear();
        t.set(key);
        while ((forward ? t.next() : t.previous()) == 0) seen += std::to_string(t.rec.id);
        return seen;
    };
    // Rj sorts before sp; the blank rows 1 to 3 are not in the key. KEYCODIGO goes by 5 and 7 and
    // leaves the same rows out, while KEYID has the five stored rows.
    EXPECT_EQ(ids("KEYSIGLA", true), "74");
    EXPECT_EQ(ids("KEYSIGLA", false), "47");
    EXPECT_EQ(ids("KEYCODIGO", true), "47");
    EXPECT_EQ(ids("KEYID", true), "12347");
    Pager pager(t);
    pager.setKey("KEYSIGLA");
    ASSERT_EQ(pager.first(10), 0);
    ASSERT_EQ(pager.rows().size(), 2u);
    pager.load(pager.rows()[0]);
    EXPECT_EQ(t.rec.id, 7);
    ASSERT_EQ(pager.last(10), 0);
    EXPECT_EQ(pager.rows().size(), 2u);
    EXPECT_FALSE(pager.moreBefore());

    // A file made before the keys had their options: 47, until the
    // maintenance program rebuilds its keys; then the options hold there too.
    {
        TableOf<SiglaPlain> old;
        old.setName("..\\dados\\antigo.tps");
        ASSERT_EQ(old.open(), 0);
    }
    TableOf<Sigla> o;
    o.setName("..\\dados\\antigo.tps");
    EXPECT_EQ(o.open(), InvalidFileErr);
    ASSERT_EQ(rebuildKeys("..\\dados\\antigo.tps", &Sigla::decl()), 0);
    ASSERT_EQ(o.open(), 0);
    o.rec.id = 1;
    o.rec.sigla = "sp";
    ASSERT_EQ(o.add(), 0);
    o.clear();
    o.rec.id = 2;
    // Rows 1 and 2 both have code 0, which the unique KEYCODIGO accepts because it now leaves
    // blank rows out.
    EXPECT_EQ(o.add(), 0);
    o.rec.id = 3;
    o.rec.sigla = "SP";
    EXPECT_EQ(o.add(), DupKeyErr);
    o.rec.sigla = "rj";
    ASSERT_EQ(o.add(), 0);
    // Its lookups and order ignore case too, though its columns were made without.
    o.clear();
    o.rec.sigla = "SP";
    ASSERT_EQ(o.get("KEYSIGLA"), 0);
    EXPECT_EQ(o.rec.id, 1);
    std::string order;
    o.set("KEYSIGLA");
    while (o.next() == 0) order += std::to_string(o.rec.id);
    // rj (3) comes before sp (1), and row 2 with its blank sigla is not visited.
    EXPECT_EQ(order, "31");
}

TEST_F(LocalFiles, KeylessTableKeepsItsRowsInOrder) {
    TableOf<Diret> d;
    ASSERT_EQ(d.open(), 0);
    d.set();
    EXPECT_EQ(d.next(), RecordNotAvailable);
    d.clear();
    ASSERT_EQ(d.add(), 0);
    d.set();
    ASSERT_EQ(d.next(), 0);
    d.rec.contas = "..\\dados\\";
    ASSERT_EQ(d.put(), 0);
    d.set();
    ASSERT_EQ(d.next(), 0);
    EXPECT_TRUE(d.rec.contas == "..\\dados\\");
}

TEST_F(LocalFiles, DosFilesRoundTripFixedRecords) {
    TableOf<Linha> f;
    ASSERT_EQ(f.open(), 0);
    f.rec.texto = "São José";
    f.rec.numero = -1234567;
    f.rec.valor.setFromText("-12.34");
    f.rec.fim = "fim";
    ASSERT_EQ(f.add(), 0);
    f.rec.texto = "<table border=\"1\">\r\n";
    // 22 bytes are the 20 of the text and the first 2 of the number; the rest of the record is not
    // written.
    ASSERT_EQ(f.add(22), 0);  // only the bytes given
    f.close();
    std::string bytes = slurp(base_ + "/rel/saida.txt");
    // One record of 34 bytes and the short one of 22 make 56, with nothing between them; the
    // second therefore starts at byte 34.
    EXPECT_EQ(bytes.size(), 20u + 4 + 4 + 6 + 22);
    EXPECT_EQ(bytes.substr(0, 20), "S\xC3\xA3o Jos\xC3\xA9          ");  // 8 characters, 10 bytes
    EXPECT_EQ(bytes.substr(34, 20), "<table border=\"1\">\r\n");
    ASSERT_EQ(f.open(), 0);
    f.set();
    ASSERT_EQ(f.next(), 0);
    EXPECT_TRUE(f.rec.texto == "São José");
    EXPECT_EQ(f.rec.numero, -1234567);
    EXPECT_EQ(f.rec.valor.str(), "-12.34");
    EXPECT_TRUE(f.rec.fim == "fim");
    // The remaining 22 bytes are fewer than a record but are still given as one.
    ASSERT_EQ(f.next(), 0);  // the short record
    EXPECT_TRUE(f.rec.texto == "<table border=\"1\">\r\n");
    EXPECT_EQ(f.next(), RecordNotAvailable);
}

TEST_F(LocalFiles, AsciiFilesReadLinesIntoTheFirstField) {
    {
        std::ofstream out(base_ + "/rel/script.sql", std::ios::binary);
        // The second line is not valid UTF-8 and is read as Windows-1252, while the line ends are
        // mixed and the last one is missing.
        out << "--SEQ 0001\r\nSELECT 'S\xE3o Jos\xE9';\nultima sem fim";  // a Windows code-page line too
    }
    TableOf<Texto> t;
    ASSERT_EQ(t.open(), 0);
    std::vector<std::string> lines;
    t.set();
    while (t.next() == 0) lines.push_back(std::string(t.rec.linha.clipped()));
    EXPECT_EQ(lines, (std::vector<std::string>{"--SEQ 0001", "SELECT 'São José';", "ultima sem fim"}));
    t.rec.linha = "nova linha";
    ASSERT_EQ(t.add(), 0);
    t.close();
    std::string bytes = slurp(base_ + "/rel/script.sql");
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "nova linha\r\n");
    EXPECT_EQ(t.open(), 0);
    EXPECT_EQ(t.records(), 3);  // the appended line joined the unterminated last one
}

// Lines read one after another keep exact positions whatever ends them: each
// is found again by its position and the file read on from there; a line
// added once the end was reached is the next one read.
TEST_F(LocalFiles, AsciiLinePositionsHoldAcrossEveryLineEnd) {
    {
        std::ofstream out(base_ + "/rel/script.sql", std::ios::binary);
        // A lone CR ends a line just as CR LF and LF do, so the CR CR LF after quatro is that
        // line's end and one empty line. The final LF starts no further line.
        out << "um\r\ndois\rtres\n\nquatro\r\r\ncinco\n";
    }
    TableOf<Texto> t;
    ASSERT_EQ(t.open(), 0);
    std::vector<std::string> positions, lines;
    t.set();
    while (t.next() == 0) {
        positions.push_back(t.position());
        lines.push_back(std::string(t.rec.linha.clipped()));
    }
    ASSERT_EQ(lines, (std::vector<std::string>{"um", "dois", "tres", "", "quatro", "", "cinco"}));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // reget also moves the reading point, so the next call gives the line after this one and
        // does not go on from where reading last stopped.
        ASSERT_EQ(t.reget(positions[i]), 0) << i;
        EXPECT_EQ(std::string(t.rec.linha.clipped()), lines[i]) << i;
        if (i + 1 == lines.size()) {
            EXPECT_EQ(t.next(), RecordNotAvailable);
        } else {
            ASSERT_EQ(t.next(), 0) << i;
            EXPECT_EQ(std::string(t.rec.linha.clipped()), lines[i + 1]) << i;
        }
    }
    t.rec.linha = "seis";
    ASSERT_EQ(t.add(), 0);
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(std::string(t.rec.linha.clipped()), "seis");
    EXPECT_EQ(t.next(), RecordNotAvailable);
    t.set();
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(std::string(t.rec.linha.clipped()), "um");
}

// An old fixed-width file in the Windows code page: fields cut by its bytes.
struct Ficha {
    rt::String<6> nome;
    rt::String<4> uf;
    static const TableDecl& decl() {
        static const TableDecl d = declare<Ficha>("ficha", "FICHA", rt::db::Driver::DOS)
                                       .physical("..\\rel\\ficha.txt")
                                       .create()
                                       .encoding(rt::db::Encoding::Windows1252)
                                       .field("NOME", &Ficha::nome)
                                       .field("UF", &Ficha::uf)
                                       .done();
        return d;
    }
};

TEST_F(LocalFiles, ByteOrderMarksAndDeclaredEncodings) {
    {
        // BOM, CRLF and LF lines, a short last line, a byte invalid in UTF-8.
        std::ofstream out(base_ + "/rel/script.sql", std::ios::binary);
        // The BOM must not show in the first line. Lines are judged one by one: São is valid UTF-8
        // and stays, while the lone byte E9 makes the third line Windows-1252.
        out << "\xEF\xBB\xBFprimeira\r\nSão\nJos\xE9";
    }
    TableOf<Texto> t;
    ASSERT_EQ(t.open(), 0);
    std::vector<std::string> lines;
    t.set();
    while (t.next() == 0) lines.push_back(std::string(t.rec.linha.clipped()));
    EXPECT_EQ(lines, (std::vector<std::string>{"primeira", "São", "José"}));
    EXPECT_EQ(t.records(), 3);

    {
        std::ofstream out(base_ + "/rel/ficha.txt", std::ios::binary);
        out << "\xEF\xBB\xBF" << "Jo\xE3o  SP  " << "Ant\xF4nioRJ";   // 6 + 4 bytes a record, the last one short
    }
    TableOf<Ficha> f;
    ASSERT_EQ(f.open(), 0);
    // The 3 bytes of the BOM belong to no record; after them come 10 bytes and 9, so two records.
    EXPECT_EQ(f.records(), 2);
    f.set();
    ASSERT_EQ(f.next(), 0);
    EXPECT_EQ(std::string(f.rec.nome.clipped()), "João");
    EXPECT_EQ(std::string(f.rec.uf.clipped()), "SP");
    ASSERT_EQ(f.next(), 0);
    EXPECT_EQ(std::string(f.rec.nome.clipped()), "Antôni");   // six bytes, six characters
    // Antônio has seven letters and no padding here, so its o falls into the next field.
    EXPECT_EQ(std::string(f.rec.uf.clipped()), "oRJ");
    EXPECT_EQ(f.next(), RecordNotAvailable);
    f.rec.nome = "Conceição";
    f.rec.uf = "MG";
    ASSERT_EQ(f.add(), 0);
    f.close();
    std::string bytes = slurp(base_ + "/rel/ficha.txt");
    // Nine letters are cut to the six of the field, and MG is padded to four.
    EXPECT_EQ(bytes.substr(bytes.size() - 10), "Concei" "MG  ");
}

}  // namespace
