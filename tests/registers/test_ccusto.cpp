// Cost centres: the mask laid out by level with its parent rules, the save
// and its audit, the delete refused under children, the list's filters.
#include "tests/registers/costcentres.h"

using cctest::Driver;
using registers::RequestCompleted;

namespace {

// The expectations rest on the base fixture's six rows: codes 1 to 5 in company 1 and one row of
// another company. Company 1 has 01, 01.001 and 01.001.001 as a chain, the leaf 01.002, and the
// inactive 02. A new centre in company 1 is therefore offered code 6.
class Ccusto : public cctest::Fixture {};

TEST_F(Ccusto, TheMaskIsLaidOutByLevelAndItsParentMustBeASyntheticCentre) {
    struct Case {
        // The digits go in without dots; the form must place them. An empty level in a case means
        // the mask itself is refused, so the rest of the form is not filled in.
        const char* typed;
        const char* message;   // "" none when the field is left
        const char* shown;
        const char* level;
        const char* parent;
        const char* atOk;      // message of Ok ("" saved)
    };
    // Digits are split 2, then 3 for each deeper level. "01001002" becomes 01.001.002, level 3,
    // under code 2 (01.001). "0100" stops inside the second group and is refused. The 17-digit
    // entry fills five levels with 14 digits and drops the final 234. A missing parent shows as
    // 000000 and is refused at Ok, while an analytic parent is refused on leaving the field.
    const Case cases[] = {
        {"01003", "", "01.003", "2", "000001", ""},
        {"01001002", "", "01.001.002", "3", "000002", ""},
        {"0100", "Mascara (01.00 ) Invalida.|Tamanho: 5", "0100", "", "", ""},
        {"01001001001001234", "", "01.001.001.001.001", "5", "000000", "Codigo do nivel anterior não existe"},
        {"01002001", "Situação do codigo do nivel anterior não poder ser analitico.", "01.002.001", "", "", ""},
        {"03001", "", "03.001", "2", "000000", "Codigo do nivel anterior não existe"},
        {"01", "Mascara já cadastrado", "01", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Driver d;
        rt::Long response = 0;
        startList(d, 0, &response);
        auto l = d.window(" Centro de Custo");
        l.press("&Novo");
        auto w = d.window("Novo");
        // The next free code in the company. It is 6 in every case because a saved centre is
        // deleted again before the next one starts.
        EXPECT_EQ(w.shows("Código:"), "000006");
        w.enter("Mascara:", c.typed);
        // A refused mask is kept as typed and the focus returns to it, so the operator can correct
        // it. "0100" therefore stays without dots.
        if (*c.message) {
            ASSERT_TRUE(d.hasMessage());
            EXPECT_EQ(d.message().text, c.message);
            d.answer(rt::ui::Ok);
            EXPECT_EQ(w.focused(), "Mascara:");
        } else {
            ASSERT_FALSE(d.hasMessage()) << d.message().text;
        }
        EXPECT_EQ(w.shows("Mascara:"), c.shown);
        if (*c.level) {
            EXPECT_EQ(w.shows("Nível:"), c.level);
            EXPECT_EQ(w.shows("Código Nível Anterior:"), c.parent);
            w.enter("Descrição:", "NOVO");
            // Chosen in advance because Ok does not save without a cost type; the next test covers
            // that rule.
            w.choose("Tipo Custo:", "Fixo");
            w.press("&Ok");
            if (*c.atOk) {
                ASSERT_TRUE(d.hasMessage());
                EXPECT_EQ(d.message().text, c.atOk);
                d.answer(rt::ui::Ok);
                // Counts both companies' rows: the six supplied ones, so the refused centre was
                // not written.
                EXPECT_EQ(cctest::Fixture::one("SELECT count(*) FROM dulvan.ccusto"), "6");
            } else {
                ASSERT_FALSE(d.hasMessage()) << d.message().text;
                // The type, classification and active flag were not touched, so this also checks
                // the form's defaults A, PR and 1. atoi strips the padding of the parent, so
                // "000001" is compared as 1 and the first case reads "01.003:2:1:A:PR:1".
                EXPECT_EQ(one("SELECT mascara||':'||nivel||':'||coalesce(cod_nivel_ant::text,'-')||':'||tipo||':'||"
                              "classificacao||':'||ativo FROM dulvan.ccusto WHERE codigo=6"),
                          std::string(c.shown) + ":" + c.level + ":" + std::to_string(std::atoi(c.parent)) +
                              ":A:PR:1");
                EXPECT_EQ(one("SELECT operacao||' '||tabela||' '||descricao FROM dulvan.log"),
                          "INC ccusto Masc: " + std::string(c.shown) + ". Desc: NOVO. Tp: A. Ativo: 1");
                // Puts back the state the next case expects: code 6 free, and an empty log, since
                // the log query above assumes a single row.
                db_->exec("DELETE FROM dulvan.ccusto WHERE codigo=6; TRUNCATE dulvan.log");
                continue;
            }
        }
        // After a refusal the form may still be open, and it asks about cancelling when something
        // was changed. Both have to be cleared before the list can be closed.
        if (d.hasWindow("Novo")) {
            w.press("&Cancela");
            if (d.hasMessage()) d.answer(rt::ui::Yes);
        }
        l.press("&Fechar");
    }
}

TEST_F(Ccusto, OkWantsTheCostTypeAndALevelOneCentreHasNoParent) {
    Driver d;
    startList(d);
    auto l = d.window(" Centro de Custo");
    l.press("&Novo");
    auto w = d.window("Novo");
    w.enter("Mascara:", "03");
    w.enter("Descrição:", "COMERCIAL");
    // Chosen explicitly because a new centre starts as analytic.
    w.choose("Tipo:", "Sintetico");
    w.press("&Ok");
    // A missing cost type gives no message; the focus on the field is the sign that Ok did not
    // save.
    EXPECT_FALSE(d.hasMessage());
    EXPECT_EQ(w.focused(), "Tipo Custo:");
    w.choose("Tipo Custo:", "Variavel");
    w.press("&Ok");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // coalesce makes a NULL parent visible as text: "SV1null" is synthetic, variable, level 1 and
    // no parent. A parent stored as 0 would read "SV10" and fail.
    EXPECT_EQ(one("SELECT tipo||tipo_custo||nivel||coalesce(cod_nivel_ant::text,'null') FROM dulvan.ccusto"
                  " WHERE mascara='03'"),
              "SV1null");
    l.press("&Fechar");
}

TEST_F(Ccusto, AParentIsNotDeletedAndALeafIs) {
    Driver d;
    startList(d);
    auto l = d.window(" Centro de Custo");
    // Row 0 is code 1, mask 01, which has 01.001 below it, so the delete is refused.
    l.highlight("list", 0);
    l.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    EXPECT_EQ(d.message().text, "Impossivel excluir pois esta vinculado ao centro de custo com nivel superior ");
    d.answer(rt::ui::Ok);
    // The company is part of the condition because codes are numbered within a company.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.ccusto WHERE codigo=1 AND id_empresa=1"), "1");
    // Row 3 is code 4, which has no centre below it. The code is checked before pressing, so a
    // changed list order cannot make the test delete another row.
    l.highlight("list", 3);
    EXPECT_EQ(l.rows("list")[3][0], "000004");
    l.press("E&xcluir");
    ASSERT_TRUE(d.hasMessage());
    d.answer(rt::ui::Ok);  // warning 32
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.ccusto WHERE codigo=4"), "0");
    EXPECT_EQ(one("SELECT operacao FROM dulvan.log"), "EXC");
    l.press("&Fechar");
}

TEST_F(Ccusto, TheListShowsTheCompanysCentresBySituationAndDescription) {
    Driver d;
    rt::Long response = 0;
    std::string chosen;
    // In select mode the list hands back the chosen centre's mask, not its code; startList
    // collects it in `chosen` with the response.
    startList(d, registers::SelectRecord, &response, &chosen);
    auto l = d.window(" Centro de Custo");
    // The list opens with the active centres, so the inactive code 5 is absent until the situation
    // is changed.
    EXPECT_EQ(regtest::columnOf(l, "list", 0), (std::vector<std::string>{"000001", "000002", "000003", "000004"}));
    // The leading blanks are part of the displayed text and follow the hierarchy: none at level 1,
    // two for FINANCEIRO, three for COMPRAS and six for TESOURARIA.
    EXPECT_EQ(regtest::columnOf(l, "list", 2),
              (std::vector<std::string>{"ADMINISTRACAO", "  FINANCEIRO", "      TESOURARIA", "   COMPRAS"}));
    EXPECT_EQ(regtest::columnOf(l, "list", 4),
              (std::vector<std::string>{"Administrativo", "Administrativo", "Administrativo", "Auxiliar"}));
    l.choose("Situação:", " Inativo");
    EXPECT_EQ(regtest::columnOf(l, "list", 1), (std::vector<std::string>{"02"}));
    l.choose("Situação:", " Todos");
    l.tab("Descrição");
    l.enter("Descrição:", "tesou");
    // The search appends % itself, making the entry a prefix, and it ignores case: "tesou" finds
    // TESOURARIA.
    EXPECT_EQ(l.shows("Descrição:"), "tesou%");
    EXPECT_EQ(regtest::columnOf(l, "list", 0), (std::vector<std::string>{"000003"}));
    l.press("&Selecionar");
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(chosen, "01.001.001");
}

TEST_F(Ccusto, RightsFollowTheirOwnBitOrder) {
    // Of the six buttons checked, just Con&sulta and &Relatorio may stay enabled with these two
    // bits; the report needs no bit of its own beyond them.
    setRights("CCUSTO", 1 | 8);  // Access and Consultar only
    Driver d;
    startList(d);
    auto l = d.window(" Centro de Custo");
    EXPECT_FALSE(l.enabled("&Novo"));
    EXPECT_FALSE(l.enabled("Importar"));
    EXPECT_FALSE(l.enabled("&Editar"));
    EXPECT_FALSE(l.enabled("E&xcluir"));
    EXPECT_TRUE(l.enabled("Con&sulta"));
    EXPECT_TRUE(l.enabled("&Relatorio"));
    l.press("&Fechar");
}

}  // namespace
