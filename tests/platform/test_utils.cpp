/*
 * Exercises the Brazilian tax and state registration numbers, the modulus 11 digit, the
 * letter-and-digit filter, the per-user settings, folder creation and the station's names. Most
 * number tests walk a table and stream the input into the failure text, so a failing row
 * identifies itself. Messages meant for the user land in a recorder that outlives a single test,
 * which is why tests provoking a counted message empty it afterwards. The settings and folder
 * tests work inside a temporary directory, with both the current directory and LUMO_USER_DIR
 * pointed into it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/host.h"
#include "platform/utils.h"
#include "runtime/ui/message.h"

namespace fs = std::filesystem;

namespace {

// For 529.982.247 the weights 10 down to 2 give 295, remainder 9, so the first digit is 11-9 = 2;
// weights 11 down to 2 over ten digits give 347, remainder 6, so the second is 5. The rows ending
// in 24 and 15 break one digit each. 111.111.111-11 satisfies the arithmetic and is refused for
// being one repeated digit.
TEST(Cpf, CheckDigits) {
    struct Case {
        const char* number;
        int valid;
    } cases[] = {
        {"529.982.247-25", 1}, {"52998224725", 1},   {"111.444.777-35", 1}, {"  529 982 247 25 ", 1},
        {"529.982.247-24", 0}, {"529.982.247-15", 0}, {"111.111.111-11", 0}, {"000.000.000-00", 0},
        {"5299822472", 0},     {"529.982.247-2A", 0}, {"529982247250", 0},   {"", 0},
        {"abc", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(utils::CPF(c.number), c.valid) << c.number;
    EXPECT_TRUE(rt::ui::recordedMessages().empty());  // callers show their own message
}

TEST(Cnpj, CheckDigitsAndTheRefusalMessage) {
    // A letter counts as its character code less 48, so A is 17. For 12ABC34501DE the weights
    // 5,4,3,2,9,8,7,6,5,4,3,2 give 459, remainder 8, first digit 3; with that 3 added and the
    // weights starting at 6 the sum is 424, remainder 6, second digit 5. Commas are not accepted
    // as punctuation, nor is anything after the last digit.
    struct Case {
        const char* number;
        int valid;
    } cases[] = {
        {"11.222.333/0001-81", 1}, {"11222333000181", 1}, {"11.444.777/0001-61", 1},
        {"12.ABC.345/01DE-35", 1},  // alphanumeric CNPJ
        {"12abc34501de35", 1},     {"11.222.333/0001-80", 0}, {"11.222.333/0001-71", 0},
        {"00.000.000/0000-00", 0}, {"1122233300018", 0},      {"11.222.333/0001-8A", 0},
        {"12.ABC.345/01DE-36", 0}, {"11.222.333/0001-81x", 0}, {"11,222,333/0001-81", 0},
    };
    rt::ui::clearRecordedMessages();
    // With 0 as second argument a refusal is silent; with 1, as below, it also shows a message,
    // while a valid number shows none.
    for (const Case& c : cases) EXPECT_EQ(utils::CNPJ(c.number, 0), c.valid) << c.number;
    EXPECT_TRUE(rt::ui::recordedMessages().empty());

    EXPECT_EQ(utils::CNPJ("11.222.333/0001-81", 1), 1);
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
    EXPECT_EQ(utils::CNPJ("11.222.333/0001-80", 1), 0);
    auto shown = rt::ui::recordedMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Aviso");
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves the rest free.
    EXPECT_EQ(shown[0].text.rfind("CNPJ inválido!", 0), 0u);
    rt::ui::clearRecordedMessages();
}

// A text that can be neither number comes back as typed, so the check that follows still sees what
// the user entered. The mask looks at length and kind of character, not at whether the check
// digits are right.
TEST(CnpjCpf, OneMaskForBothFormsOfTheCnpjAndTheCpf) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"11222333000181", "11.222.333/0001-81"},      // digits only
        {"11.222.333/0001-81", "11.222.333/0001-81"},  // already masked
        {"112.22.333/0001.81", "11.222.333/0001-81"},  // punctuation in the wrong places
        {"12abc34501de35", "12.ABC.345/01DE-35"},      // alphanumeric, lower case read as capitals
        {" 12.Abc.345/01dE-35 ", "12.ABC.345/01DE-35"},
        {"12ABC34501DEXX", "12ABC34501DEXX"},          // check digits are digits: left for the check
        {"01234567890", "012.345.678-90"},             // CPF
        {"012.345.678-90", "012.345.678-90"},
        {"0123456789A", "0123456789A"},                // a CPF has no letters
        {"1122233300018", "1122233300018"},            // neither length
        {"11,222,333/0001-81", "11,222,333/0001-81"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(utils::CNPJCPF(c.typed), c.stored) << c.typed;
    // What the mask gives, the checks take.
    EXPECT_EQ(utils::CNPJ(utils::CNPJCPF("12abc34501de35"), 0), 1);
    // 11144477735 becomes 111.444.777-35 on the way, so the check has to accept the punctuation
    // too.
    EXPECT_EQ(utils::CPF(utils::CNPJCPF("11144477735")), 1);
}

// One valid number of each state, with its punctuation as commonly written;
// the same number with its (last) check digit changed is invalid.
struct StateCase {
    // The state's two-letter code, handed to isValidIE along with the number.
    const char* uf;
    const char* number;
    const char* changed = nullptr;  // when the last digit is not a check digit
};
// A state with more than one row has several accepted forms. In SP's P form the check digit is the
// 3 before the slash: changing the final 2 would leave the number valid, so that row brings its
// own changed text, with a 4 in place of the 3.
const StateCase kValid[] = {
    {"AC", "01.004.823/001-12"},  {"AL", "24000004-8"},        {"AP", "03.012.345-9"},
    {"AM", "99.999.999-0"},       {"AM", "00.000.001-9"},      {"BA", "123456-63"},
    {"BA", "612345-57"},          {"BA", "1000003-06"},        {"CE", "06000001-5"},
    {"DF", "07.300.001.001-09"},  {"ES", "08256014-5"},        {"GO", "10.987.654-7"},
    {"MA", "12000038-5"},         {"MT", "0013000001-9"},      {"MT", "13.000.001-9"},
    {"MS", "28.312.345-1"},       {"MG", "062.307.904/0081"},  {"PA", "15-999999-5"},
    {"PB", "06000001-5"},         {"PR", "123.45678-50"},      {"PE", "0321418-40"},
    {"PE", "18.1.001.0000004-9"}, {"PI", "19.301.656-7"},      {"PI", "16.907.872-8"},
    {"PI", "81.806.022-0"},       {"PI", "0321418-40"},        {"RJ", "99.999.99-3"},
    {"RN", "20.040.040-1"},       {"RN", "20.0.040.040-0"},    {"RS", "224/3658792"},
    {"RO", "0000000062521-3"},    {"RO", "101.62521-3"},       {"RR", "24006628-1"},
    {"SC", "251.040.852"},        {"SP", "110.042.490.114"},   {"SP", "P-01100424.3/002", "P-01100424.4/002"},
    {"SE", "27123456-3"},         {"TO", "29.01.022783-6"},    {"TO", "29022783-6"},
};

// Walks back from the end over any punctuation to the last digit and adds one, 9 wrapping to 0:
// "24000004-8" becomes "24000004-9", and "13.000.001-9" becomes "13.000.001-0". The length and
// punctuation stay the same, so only the check digit can cause the refusal. A text without digits
// comes back unchanged.
std::string changeLastDigit(std::string s) {
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (*it >= '0' && *it <= '9') {
            *it = static_cast<char>('0' + (*it - '0' + 1) % 10);
            break;
        }
    return s;
}

TEST(InscricaoEstadual, EveryStatesCheckDigits) {
    std::set<std::string> states;
    for (const StateCase& c : kValid) {
        states.insert(c.uf);
        EXPECT_TRUE(utils::isValidIE(c.uf, c.number)) << c.uf << " " << c.number;
        std::string changed = c.changed ? c.changed : changeLastDigit(c.number);
        EXPECT_FALSE(utils::isValidIE(c.uf, changed)) << c.uf << " " << changed;
    }
    // The 26 states and the Federal District; a state whose rows were dropped from the table would
    // show here.
    EXPECT_EQ(states.size(), 27u);
}

TEST(InscricaoEstadual, FixedDigitsLengthsAndOtherStates) {
    // TO's third and fourth digits take no part in the sum: 29022783 with weights 9 down to 2
    // gives 170, remainder 5, digit 6, the same digit as in 29.01.022783-6. So 29.05.022783-6 has
    // a correct check digit and fails on the 05 alone. The RJ row has the right number of digits,
    // but all of them zero.
    StateCase invalid[] = {
        {"AC", "02.004.823/001-12"},  // must begin 01
        {"AL", "25000004-8"},         {"MA", "13000038-5"}, {"PA", "16-999999-5"},
        {"RR", "25006628-1"},
        {"SP", "110.042.490.11"},     // short
        {"SP", "X-01100424.3/002"},   {"MG", "062.307.904/00811"},
        {"TO", "29.05.022783-6"},     // unknown kind digits
        {"RJ", "000.000.00"},         {"CE", ""},
    };
    for (const StateCase& c : invalid) EXPECT_FALSE(utils::isValidIE(c.uf, c.number)) << c.uf << " " << c.number;
    // A number valid in one state is not taken for another's.
    EXPECT_FALSE(utils::isValidIE("SP", "99.999.99-3"));
    // The state code may be in lower case, and blanks around the number don't count.
    EXPECT_TRUE(utils::isValidIE("sp", " 110.042.490.114   "));
    // The word for an exempt company stands in place of a number, in either case.
    EXPECT_TRUE(utils::isValidIE("RS", "ISENTO"));
    EXPECT_TRUE(utils::isValidIE("RS", "isento"));
    EXPECT_FALSE(utils::isValidIE("XX", "110.042.490.114"));
}

TEST(InscricaoEstadual, ValidaieTellsTheRefusal) {
    rt::ui::clearRecordedMessages();
    EXPECT_EQ(utils::VALIDAIE("110.042.490.114   ", utils::Uf("SP")), 1);
    EXPECT_TRUE(rt::ui::recordedMessages().empty());

    EXPECT_EQ(utils::VALIDAIE("110.042.490.114", utils::Uf("MG")), 0);
    // A blank state is refused with a message of its own, before any talk of the number. The two
    // messages pile up in the order of the calls, which the indexes below rely on.
    EXPECT_EQ(utils::VALIDAIE("110.042.490.114", utils::Uf("")), 0);
    auto shown = rt::ui::recordedMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].text.find("Inscrição Estadual inválida para o estado MG"), std::string::npos);
    EXPECT_NE(shown[1].text.find("Estado (UF) inválido"), std::string::npos);
    rt::ui::clearRecordedMessages();
}

// Digits are weighted from the right, so leading zeros never change the result. Remainders 0 and 1
// would give 11 and 10, which don't fit in one digit; both become 0.
TEST(Mod11, CheckDigit) {
    struct Case {
        const char* digits;
        int digit;
    } cases[] = {
        {"1234", 3},       // 4*2+3*3+2*4+1*5 = 30, remainder 8: 11-8
        {"1.234", 3},      // punctuation does not count
        {"5", 1},          // 10, remainder 10: 11-10
        {"6", 0},          // 12, remainder 1: 10 gives 0
        {"0000", 0},       // remainder 0: 11 gives 0
        {"111111111", 9},  // weights 2..9 then 2 again: 46, remainder 2
    };
    for (const Case& c : cases) EXPECT_EQ(utils::MOD11(c.digits), c.digit) << c.digits;
}

TEST(Soalfanum, KeepsLettersAndDigits) {
    EXPECT_EQ(utils::SOALFANUM("(11) 3456-7890"), "1134567890");
    // The multiplication sign is dropped although it lies among the accented letters in
    // Windows-1252; being a letter decides, not the code range.
    EXPECT_EQ(utils::SOALFANUM("Av. São João, 1.000 × 2", 0), "AvSãoJoão10002");
    EXPECT_EQ(utils::SOALFANUM("Ç-ã_ü!"), "Çãü");
    EXPECT_EQ(utils::SOALFANUM(""), "");
    // Bytes that are not UTF-8 read as Windows-1252: old files keep their letters.
    EXPECT_EQ(utils::SOALFANUM("Jos\xE9 da Silva 123"), "JosédaSilva123");
    // The choice of encoding is made sequence by sequence: the valid UTF-8 pair is read as ã,
    // while the lone 0x8A and 0xE3 in the same text are read as Š and ã.
    EXPECT_EQ(utils::SOALFANUM("Jo\xC3\xA3o \x8A\xE3"), "JoãoŠã");
    EXPECT_EQ(utils::SOALFANUM("a\xC3"), "aÃ");                 // cut sequence
    // Each byte of a malformed sequence is read by itself: 0xC0 is À and 0xB1 a plus-minus sign,
    // which is dropped; 0xED is í, while 0xA0 and 0x80, a hard space and the euro sign, are
    // dropped. The literal is split because a hex escape would otherwise swallow the following 1.
    EXPECT_EQ(utils::SOALFANUM("\xC0\xB1" "1\xED\xA0\x80"), "À1í");  // overlong form, surrogate
}

// Runs each test from "Prog" inside a fresh directory. "usuario" is not created here, so the first
// write to the settings has to cope with its absence.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the generated name over
        // the X's.
        char tmpl[] = "/tmp/lumo-utils-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        ::setenv("LUMO_USER_DIR", (root_ / "usuario").c_str(), 1);
        fs::create_directories(root_ / "Prog");
        old_ = fs::current_path();
        fs::current_path(root_ / "Prog");
        rt::ui::clearRecordedMessages();
    }
    void TearDown() override {
        // Back to the old directory first, so that the process is not left standing in a removed
        // one.
        fs::current_path(old_);
        ::unsetenv("LUMO_USER_DIR");
        fs::remove_all(root_);
    }
    fs::path root_, old_;
};

TEST_F(UserFolderTest, RegistryValuesOutlastTheCallAndDefaultWhenMissing) {
    EXPECT_EQ(utils::LEREGISTRO("dulvan", "Configuração", "Cadastro Correntista e Fornecedor por Empresa", "0"), "0");
    EXPECT_EQ(utils::LEREGISTRO("dulvan", "ImpBloqGrafico", "Instrucao_12", ""), "");

    EXPECT_EQ(utils::GRAVAREGISTRO("dulvan", "ImpBloqGrafico", "Dia_protesto_12", "5"), 1);
    // Holds what a line-based file finds hardest: a line break, and a backslash followed by the
    // letter n. If backslashes were not escaped on writing, the path's end would be read back as a
    // line break.
    const std::string instrucao = "Não receber após o vencimento.\r\nJuros de 1% ao dia; caminho C:\\boletos\\n";
    EXPECT_EQ(utils::GRAVAREGISTRO("dulvan", "ImpBloqGrafico", "Instrucao_12", instrucao), 1);
    EXPECT_EQ(utils::GRAVAREGISTRO("dulvan", "Configuração", "Ativa Acesso Multi-Empresa", "1"), 1);

    EXPECT_EQ(utils::LEREGISTRO("dulvan", "ImpBloqGrafico", "Dia_protesto_12", "0"), "5");
    // Program, section and key are matched without regard to case, but the value returns byte for
    // byte.
    EXPECT_EQ(utils::LEREGISTRO("DULVAN", "impbloqgrafico", "INSTRUCAO_12", ""), instrucao);
    EXPECT_EQ(utils::LEREGISTRO("dulvan", "Configuração", "Ativa Acesso Multi-Empresa", "0"), "1");
    // The program's name is part of the place, so the same section and key under another name find
    // nothing and give the default.
    EXPECT_EQ(utils::LEREGISTRO("outro", "Configuração", "Ativa Acesso Multi-Empresa", "0"), "0");

    // The store is a plain INI file of the user's, one line per value.
    std::ifstream in(root_ / "usuario" / "registro.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[dulvan\\ImpBloqGrafico]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Ativa Acesso Multi-Empresa=1"), std::string::npos) << text.str();
    EXPECT_TRUE(rt::ui::recordedMessages().empty());
}

TEST_F(UserFolderTest, RegistryWriteFailureIsToldAndReported) {
    // Opening a folder for writing fails even for root, whom file permissions would not stop, so
    // the failure is certain wherever the test runs.
    fs::create_directories(root_ / "usuario" / "registro.ini");  // a folder where the file should be
    EXPECT_EQ(utils::GRAVAREGISTRO("dulvan", "Configuração", "X", "1"), 0);
    auto shown = rt::ui::recordedMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("Não foi possível gravar"), std::string::npos) << shown[0].text;
    // An unreadable store behaves like a missing value when reading: the caller's default comes
    // back.
    EXPECT_EQ(utils::LEREGISTRO("dulvan", "Configuração", "X", "0"), "0");
    rt::ui::clearRecordedMessages();
}

TEST_F(UserFolderTest, CreatedirMakesTheFolderAndFindsOneThatExists) {
    EXPECT_EQ(utils::CREATEDIR("..\\Dados"), 1);
    EXPECT_TRUE(fs::is_directory(root_ / "Dados"));
    // Returning 1 is not enough here, as a second folder called "dados" could have been made; the
    // listing below shows that there is only one.
    EXPECT_EQ(utils::CREATEDIR("..\\dados"), 1);  // the same folder, other case
    EXPECT_EQ(utils::CREATEDIR("..\\Rel\\Mensal"), 1);
    EXPECT_TRUE(fs::is_directory(root_ / "Rel" / "Mensal"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Dados", "Prog", "Rel"}));

    // The temporary stream closes at the end of the statement, leaving a plain file. A file of
    // that name does not count as the folder, and nothing can be created beneath it.
    std::ofstream("arquivo") << "x";
    EXPECT_EQ(utils::CREATEDIR("arquivo"), 0);
    EXPECT_EQ(utils::CREATEDIR("arquivo\\sub"), 0);
}

TEST(Host, NamesOfTheStationAndUser) {
    EXPECT_FALSE(host::computerName().empty());
    // The station's name is the short one, without a domain.
    EXPECT_EQ(host::computerName().find('.'), std::string::npos);
    EXPECT_FALSE(utils::USERNAME().empty());
    EXPECT_EQ(utils::USERNAME(), host::userName());
    EXPECT_FALSE(host::dragFullWindows());
    host::setDragFullWindows(true);
    // Setting the option has no effect on what is read back: it stays false.
    EXPECT_FALSE(host::dragFullWindows());
}

}  // namespace
