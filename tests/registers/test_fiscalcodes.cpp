// The fixed fiscal code lists: their sizes and telling rows, what a stored
// code selects, what a choice stores, and the category and item-type mapping.
#include <gtest/gtest.h>

#include "registers/products/fiscalcodes.h"
#include "runtime/core/text.h"

using namespace products;

// Row 0 of the genero, service and item class lists is the blank choice, so a genero row sits one
// past its number: 77 is at index 78. The origin list has no blank row, and its code 8 is at index
// 8.
TEST(FiscalCodes, ListsHaveTheirRowsCutToTheirWidths) {
    EXPECT_EQ(generoList().size(), 101u);
    EXPECT_EQ(serviceList().size(), 199u);
    EXPECT_EQ(itemClassList().size(), 88u);
    EXPECT_EQ(originList().size(), 9u);
    EXPECT_EQ(dnfList().size(), 82u);

    EXPECT_EQ(generoList()[0].code, "");
    EXPECT_EQ(generoList()[1].text, "00 - Serviço");
    EXPECT_EQ(generoList()[2].text, "01 - Animais vivos");
    EXPECT_EQ(generoList()[97].text, "96 - Obras diversas");
    EXPECT_EQ(generoList()[98].text, "97 - Objetos de arte, de coleção e antiguidades");
    EXPECT_EQ(generoList()[78].text, "77 - (Reservado para uma eventual utilização futura no SH)");
    const std::string& ch85 = generoList()[86].text;
    // The width is counted in characters, not bytes. Accented letters take two bytes each in
    // UTF-8, so size() would give more than 120 here.
    EXPECT_EQ(rt::charCount(ch85), 120u);
    EXPECT_EQ(ch85.rfind("85 - Máquinas, aparelhos e materiais elétricos", 0), 0u);

    const auto& s = serviceList();
    EXPECT_EQ(s[0].code, BlankRowCode);
    EXPECT_EQ(s[0].text, "");
    EXPECT_EQ(s[1].text, "1.01 - Análise e desenvolvimento de sistemas");
    // The number is the item times 100 plus the subitem, so 1.01 gives 101 and 40.01 gives 4001.
    EXPECT_EQ(s[1].code, 101);
    EXPECT_EQ(s[2].text, "1.02 - Programação");
    EXPECT_EQ(s[serviceRow("301")].text, "3.01 - (VETADO)");
    EXPECT_EQ(s[serviceRow("302")].text, "3.02 - Cessão de direito de uso de marcas e de sinais de propaganda.");
    EXPECT_EQ(s.back().text, "40.01 - Obras de arte sob encomenda.");
    EXPECT_EQ(s.back().code, 4001);
    EXPECT_EQ(rt::charCount(s[7].text), 100u);   // 1.07 shows cut
    for (const char* vetoed : {"301", "714", "715", "1301", "1707"})
        EXPECT_NE(s[serviceRow(vetoed)].text.find("(VETADO)"), std::string::npos) << vetoed;

    const auto& c = itemClassList();
    EXPECT_EQ(c[0].code, BlankRowCode);
    EXPECT_EQ(c[1].text, "0101 - Assinatura de serviços de telefonia");
    EXPECT_EQ(c[1].code, 101);
    EXPECT_EQ(c[codeRow(c, 1101)].text, "1101 - Interconexão: Detraf, SMS, MMS");
    EXPECT_EQ(c.back().text, "1199 - Outras Cessões de Meios de Rede");
    for (int cut : {501, 502, 603}) EXPECT_EQ(rt::charCount(c[codeRow(c, cut)].text), 100u) << cut;

    EXPECT_EQ(originList()[8].text, "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70% "
                                    "(setenta por cento)");
    EXPECT_EQ(dnfList().front().code, 10);
    EXPECT_EQ(dnfList().back().code, 801);
    // Strictly rising codes also rule out a duplicate.
    for (std::size_t i = 1; i < dnfList().size(); ++i) EXPECT_LT(dnfList()[i - 1].code, dnfList()[i].code);
    EXPECT_EQ(dnfRow(35)->unit, "kg líquido");
}

TEST(FiscalCodes, StoredCodesSelectTheirRowsAndChoicesStoreTheirCodes) {
    EXPECT_EQ(serviceRow("0101"), 1);   // read as the number 101
    EXPECT_EQ(serviceRow("101"), 1);
    EXPECT_EQ(serviceRow("1"), 0);      // the blank row
    EXPECT_EQ(serviceRow(""), -1);      // 0: no row
    EXPECT_EQ(serviceRow("9999"), -1);
    // The blank choice is stored as "1" and serviceRow("1") reads it back to row 0. Empty text
    // reads as 0, which is no row's code, so "nothing stored" and "blank chosen" stay apart.
    EXPECT_EQ(serviceStored(serviceList()[0].code), "1");
    EXPECT_EQ(serviceStored(4001), "4001");
    // Unlike a service code, an empty genero does select a row, because the blank row's code in
    // this list is the empty text.
    EXPECT_EQ(generoRow("05"), 6);
    EXPECT_EQ(generoRow(""), 0);
    EXPECT_EQ(generoRow("AB"), -1);
    EXPECT_EQ(codeRow(itemClassList(), 0), -1);
    EXPECT_EQ(codeRow(originList(), 3), 3);

    // The chapter is the first two of eight digits, with the zero a number loses put back: 3923300
    // counts as 03923300 and gives "03". Zero means no NCM and gives empty text, not "00".
    EXPECT_EQ(generoOfNcm(3923300), "03");
    EXPECT_EQ(generoOfNcm(85044010), "85");
    EXPECT_EQ(generoOfNcm(0), "");
}

TEST(FiscalCodes, DnfCodeMustMatchTheNcm) {
    // Three DNF codes share the NCM 2710.11.49, so one NCM must be accepted for all three.
    for (int code : {40, 41, 42}) EXPECT_EQ(dnfNcmMismatch(27101149, code), "") << code;
    std::string m = dnfNcmMismatch(39233000, 40);
    EXPECT_EQ(m, "Código NCM não é compativel com codigo do produto informado para gerar a DNF!|Código NCM pela DNF: "
                 "2710.11.49");
    EXPECT_EQ(dnfNcmMismatch(39233000, 0), "");     // no DNF code set
    EXPECT_EQ(dnfNcmMismatch(39233000, 999), "");   // no such row: nothing to compare
}

TEST(FiscalCodes, CategoriesAndItemTypesCorrespondBothWays) {
    struct Case {
        int categ;
        const char* tipo;
    } cases[] = {{1, "00"}, {3, "01"}, {7, "02"}, {13, "03"}, {2, "04"},  {15, "05"},
                 {6, "06"}, {4, "07"}, {18, "08"}, {5, "09"},  {10, "10"}, {99, "99"}};
    for (auto c : cases) {
        EXPECT_EQ(itemTypeOf(c.categ), c.tipo) << c.categ;
        EXPECT_EQ(categoryOf(c.tipo), c.categ) << c.tipo;
    }
    EXPECT_EQ(categories().size(), 12u);
    // A number or type outside the table gives the empty value of the other side, "" or 0, not a
    // neighbouring row.
    EXPECT_EQ(itemTypeOf(0), "");
    EXPECT_EQ(itemTypeOf(8), "");
    EXPECT_EQ(categoryOf("11"), 0);
    EXPECT_EQ(categoryOf(""), 0);
    // Both lists pair the same labels with different values after the '#': Matéria-Prima is 3 as a
    // category and 01 as an item type.
    EXPECT_EQ(categoryChoices().rfind("Mercadoria para Revenda|#1|Matéria-Prima|#3|", 0), 0u);
    EXPECT_EQ(itemTypeChoices().rfind("Mercadoria para Revenda|#00|Matéria-Prima|#01|", 0), 0u);
}
