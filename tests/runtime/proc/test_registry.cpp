// Binding by name: procedures with their own signatures, the not-available
// message for a name nobody registered, and calls with the wrong signature
// refused by name.
#include <gtest/gtest.h>

#include "runtime/core/numbers.h"
#include "runtime/proc/registry.h"
#include "runtime/proc/thread.h"
#include "runtime/ui/message.h"

namespace {

rt::Long twice(rt::Long v) { return v * 2; }

std::string lastBox() {
    auto boxes = rt::ui::recordedMessages();
    return boxes.empty() ? "" : boxes.back().caption + ": " + boxes.back().text;
}

}  // namespace

TEST(Registry, FindsProceduresByNameInAnyCase) {
    int calls = 0;
    rt::proc::registerProcedure("BROWSETESTE", [&] { ++calls; });
    EXPECT_TRUE(rt::proc::call("BrowseTeste"));
    EXPECT_TRUE(rt::proc::call("BROWSETESTE"));
    EXPECT_EQ(calls, 2);
}

TEST(Registry, ArgumentsAndResultsTravelThroughTheName) {
    static const rt::proc::Registrar r("DOBRO", &twice);
    std::string seen;
    rt::proc::registerProcedure<void(rt::Long, const std::string&)>(
        "CONSTESTE", [&](rt::Long id, const std::string& s) { seen = std::to_string(id) + s; });
    EXPECT_EQ(rt::proc::call<rt::Long(rt::Long)>("dobro", 21), 42);
    EXPECT_TRUE((rt::proc::call<void(rt::Long, const std::string&)>("ConsTeste", 7, "x")));
    EXPECT_EQ(seen, "7x");
    EXPECT_TRUE(rt::proc::find<rt::Long(rt::Long)>("DOBRO"));
    EXPECT_FALSE(rt::proc::find("DOBRO"));  // not a void() procedure
}

TEST(Registry, ANameNobodyRegisteredSaysSo) {
    rt::ui::clearRecordedMessages();
    EXPECT_FALSE(rt::proc::call("BrowseNaoExiste"));
    EXPECT_EQ(lastBox(), "Aviso: Esta rotina (BrowseNaoExiste) ainda não está disponível nesta versão do sistema.");
    EXPECT_EQ(rt::proc::call<rt::Long(rt::Long)>("ConsProdutosFornecedor", 3), std::nullopt);
    EXPECT_EQ(rt::ui::recordedMessages().size(), 2u);
    EXPECT_EQ(rt::proc::start("NAOEXISTE"), 0);   // the starter tells, on its own thread
    rt::proc::notAvailable("NAOEXISTE");
    EXPECT_EQ(lastBox(), "Aviso: Esta rotina (NAOEXISTE) ainda não está disponível nesta versão do sistema.");
}

TEST(Registry, TheWrongSignatureIsRefusedByName) {
    static const rt::proc::Registrar r("TRIPLO", +[](rt::Long v) -> rt::Long { return v * 3; });
    rt::ui::clearRecordedMessages();
    // Wrong argument type, wrong result, no arguments: nothing runs.
    EXPECT_EQ(rt::proc::call<rt::Long(std::string)>("TRIPLO", "1"), std::nullopt);
    EXPECT_NE(lastBox().find("TRIPLO"), std::string::npos);
    EXPECT_EQ(rt::proc::call<rt::Real(rt::Long)>("TRIPLO", 1), std::nullopt);
    EXPECT_FALSE(rt::proc::call("TRIPLO"));
    EXPECT_EQ(rt::proc::start("TRIPLO"), 0);        // not a procedure without arguments
    EXPECT_EQ(rt::ui::recordedMessages().size(), 3u);
    // A second registration under another signature is refused; the first stays.
    EXPECT_FALSE(rt::proc::registerProcedure("triplo", [] {}));
    EXPECT_EQ(rt::proc::call<rt::Long(rt::Long)>("TRIPLO", 2), 6);
}
