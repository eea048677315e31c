#pragma once
// The fiscal code lists built into the program (not read from the database)
// that classify a product for the fiscal files: what each row shows, what a
// choice stores, how a stored code finds its row again, and the
// correspondence between the old product categories and the SPED item types.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/numbers.h"

namespace products {

// A row of a list whose code is a number (service, item class, origin).
struct CodeRow {
    int code = 0;
    std::string text;
};
// A row of the gênero (NCM chapter) list: "00" to "99", blank for the blank row.
struct GeneroRow {
    std::string code;
    std::string text;
};
struct DnfRow {
    rt::Long code = 0;
    rt::Long ncm = 0;          // eight digits
    std::string unit;
    std::string description;
};

// The blank row of the service and item-class lists stores 1, not 0.
inline constexpr int BlankRowCode = 1;

// A blank row, then the 100 chapters ("01 - Animais vivos"), cut at 120.
const std::vector<GeneroRow>& generoList();
// A blank row, then the 198 sub-items of the services list of Complementary
// Law 116/2003 ("1.01 - ..."; code = item x 100 + sub-item), cut at 100.
const std::vector<CodeRow>& serviceList();
// A blank row, then the 87 classes of electricity and communication items
// ("0101 - ..."; code = the class as a number), cut at 100.
const std::vector<CodeRow>& itemClassList();
// The nine ICMS origins, 0 to 8.
const std::vector<CodeRow>& originList();
// The 82 products of the DNF file, in ascending order of code.
const std::vector<DnfRow>& dnfList();

// The row (index) a stored value selects; -1 when none.
int generoRow(std::string_view stored);
// The stored service code is read as a decimal number ("0101" is 101; "" is 0).
int serviceRow(std::string_view stored);
int codeRow(const std::vector<CodeRow>& list, rt::Long code);
const DnfRow* dnfRow(rt::Long code);
// What choosing a service row stores: its code as a plain number ("101").
std::string serviceStored(int code);

// The gênero of an NCM: its first two digits written with eight ("03" for
// 3923300); blank for 0.
std::string generoOfNcm(rt::Long ncm);
// When a DNF code is set and the NCM differs from its row's: the warning
// the form shows ("" when they agree or no row has the code).
std::string dnfNcmMismatch(rt::Long ncm, rt::Long dnfCode);

// The old product categories and the SPED item types: twelve labels, each
// with its category and item type, in the order the drop lists show them.
struct Category {
    const char* label;
    int categ;
    const char* tipo;
};
const std::vector<Category>& categories();
// The item type of a category ("" when the category is outside the table).
std::string itemTypeOf(int categ);
// The category of an item type (0 when outside the table).
int categoryOf(std::string_view tipo);
// Drop list items ("Mercadoria para Revenda|#1|...", "...|#00|...").
std::string categoryChoices();
std::string itemTypeChoices();

// The small choice lists of the product form.
inline constexpr const char* FreightChoices = "M3|#0|Peso|#1";
inline constexpr const char* SpecificChoices = " |# |Medicamento|#M|Combustível|#C";
inline constexpr const char* StockControlChoices = " Ativo|#1| Ativo + Requisitar na Produção|#2| Inativo|#0";

}  // namespace products
