/*
 * Shows one product's non-zero stock rows in a read-only window and builds the SQL company filter
 * they are selected with. ConsEstoqueProduto checks the rights, loads the header through the
 * shared sisprod record and fixes the columns, then its fill step reads the rows through the
 * shared sql record and hands them to the list's source. Fill runs after opening and again when
 * the check box changes, and the list is reset after each run. The check box state comes from the
 * ini file at the start and goes back to it at the end.
 */
#include "registers/products/consestoque.h"

#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/passthrough.h"
#include "platform/access/access.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"
#include "registers/products/matching.h"
#include "registers/products/statements.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"

namespace search = registers::search;

namespace products {

namespace {

constexpr const char* RightsKey = "Cons. Estoque";
constexpr const char* RightNames = "Custo|Total";
// Bit 1 of the mask is entry to the window itself, so the named rights start at 2. A mask of 5
// opens the window with the total (5 & 4 = 4) but without the cost (5 & 2 = 0).
constexpr rt::Long CostRight = 2, TotalRight = 4;
constexpr const char* Section = "Consulta Estoque";
constexpr const char* AllKey = "Todas as Empresas";
// The characters of the CNPJ that name a group of companies.
constexpr std::size_t RootLength = 10;

useraccess::Operator op() { return useraccess::Operator(AppNumQueue.appnum()); }

// One line of the list, in the columns' order.
struct Line {
    // Every field is text and fill sets them by position, so two of them swapped would still
    // compile and show under the wrong heading.
    std::string company, location, name, qty, unit, cost, value, stdQty, net, gross, date;
};

}  // namespace

// The result is meant to stand inside "IN (...)": either one number or a subselect. With a CNPJ
// written as 12.345.678/0001-00, the ten characters kept are 12.345.678, which all branches share.
std::string stockCompanies(bool allCompanies) {
    const std::string current = std::to_string(glo::id_empresa);
    if (!allCompanies) return current;
    // The inner select inside coalesce makes the query give one row, an empty text, both when the
    // company has no row and when its CNPJ is NULL.
    std::string cnpj = QUERYSQL("SELECT coalesce((SELECT cnpj FROM dulvan.empresa WHERE id_empresa=" + current +
                                "),'')");
    // A CNPJ too short to hold a root (blank, or the read failed and was
    // shown) names no group: the company alone.
    if (rt::charCount(cnpj) < RootLength) return current;
    // The root is escaped before the % is added, so that only this last % works as a wildcard.
    const std::string pattern = search::likeEscaped(rt::charPrefix(cnpj, RootLength)) + "%";
    return std::string("SELECT id_empresa FROM dulvan.empresa WHERE id_empresa") +
           (glo::id_empresa > 9000 ? ">9000" : "<=9000") + " AND cnpj LIKE " + search::literal(pattern);
}

}  // namespace products

void ConsEstoqueProduto(rt::Long id) {
    rt::Long mask = useraccess::ds_Allowed(products::op(), products::RightsKey);
    if (!(mask & 1)) {
        useraccess::ds_AccessMessage("AccessRestricted");
        return;
    }
    using products::Line;
    // Anything but "1" in the ini counts as off, so the check box and the test in fill meet just
    // "1" or "0".
    std::string all = rt::clip(rt::ini::get("vrktov.ini", products::Section, products::AllKey, "0")) == "1" ? "1" : "0";

    // The product's header.
    sisprod.open();
    // A record already holding this product is used as it stands. Otherwise it is read by company
    // and id_erp, and a failed read clears it again so that the header is blank rather than half
    // filled with the key.
    if (sisprod.rec.id_erp != id) {
        sisprod.clear();
        sisprod.rec.id_empresa = products::rowCompany();
        sisprod.rec.id_erp = id;
        if (sisprod.get("KEYID_ERP") != 0) sisprod.clear();
    }
    std::string code(sisprod.rec.codigo.clipped()), descr(sisprod.rec.descricao.clipped()),
        ref(sisprod.rec.referencia.clipped()), barcode(sisprod.rec.cod_barra.clipped()),
        unit(sisprod.rec.unidade.clipped());

    // Mean cost and value shown only with their rights (columns left out).
    const bool costShown = (mask & products::CostRight) != 0, totalShown = (mask & products::TotalRight) != 0;
    // The cells built in fill must follow this order: five fixed columns, cost, total, then four
    // more. That gives eleven columns with both rights and nine with neither.
    std::vector<rt::ui::Column> columns = {{"Empresa", "n06b", 5, rt::ui::Align::Right},
                                           {"Código", "n06b", 5, rt::ui::Align::Right, "Local Estoque"},
                                           {"Nome", "s30", 6, rt::ui::Align::Left, "Local Estoque"},
                                           {"Qtdade", "n-15`3b", 6, rt::ui::Align::Right},
                                           {"Und.", "s6", 3}};
    if (costShown) columns.push_back({"Custo Médio", "n-15`4", 7, rt::ui::Align::Right});
    if (totalShown) columns.push_back({"Total", "n-15`2", 6, rt::ui::Align::Right});
    // "Qt. Un. Padrão" over two lines of the heading, so that the eleven
    // columns fit the 800-pixel frame.
    columns.push_back({"Padrão", "n-15`3", 7, rt::ui::Align::Right, "Qt. Un."});
    columns.push_back({"Líquido", "n-15`3", 5, rt::ui::Align::Right, "Peso"});
    columns.push_back({"Bruto", "n-15`3", 5, rt::ui::Align::Right, "Peso"});
    columns.push_back({"Data", "s10", 10});

    // Declared before the window and so destroyed after it, because the list draws from this
    // source.
    rt::ui::VectorSource rows;
    auto fill = [&] {
        std::vector<Line> lines;
        rt::Dec<15, 2> value;
        rt::Dec<15, 3> stdQty, net, gross;
        std::string companies = products::stockCompanies(all == "1");
        {
            sql.open();
            // NOT qtdade=0 also drops rows whose quantity is NULL, since the condition is then
            // NULL and not true.
            if (sql.sendSQL("SELECT id_estlocal, nome, qtdade, unidade, custo_medio, valor, qtd_und_padrao, peso_liquido,"
                            " peso_bruto, to_char(data,'DD/MM/YYYY'), id_empresa   FROM dulvan.vcons_estoque1 WHERE "
                            "id_produto=" + std::to_string(id) + " AND id_empresa IN (" + companies +
                            ") AND NOT qtdade=0;") != 0) {
                rt::ui::message(products::detail::words(), "Erro SQL", rt::ui::Icon::Stop);
            } else {
                while (sql.next() == 0) {
                    const auto& r = sql.rec;
                    auto t = [](const rt::Text& x) { return std::string(x.clipped()); };
                    // The company is selected last, as c11, but shown first; c1 to c10 follow in
                    // the order of the SELECT.
                    Line l{t(r.c11), t(r.c1), t(r.c2), t(r.c3), t(r.c4), t(r.c5), t(r.c6), t(r.c7), t(r.c8), t(r.c9), t(r.c10)};
                    rt::Dec<15, 2> v;
                    rt::Dec<15, 3> q, n, g;
                    v.setFromText(l.value);
                    q.setFromText(l.stdQty);
                    n.setFromText(l.net);
                    g.setFromText(l.gross);
                    value = value + v;
                    stdQty = stdQty + q;
                    net = net + n;
                    gross = gross + g;
                    lines.push_back(std::move(l));
                }
            }
            sql.close();
        }
        // A single row is its own total, so the total row is added from two rows on.
        if (lines.size() > 1) {
            rt::Dec<15, 4> mean;
            // The mean is weighted: 10 units worth 20 and 30 units worth 120 give 140 / 40 = 3.5,
            // not the 3 of averaging 2 and 4. The test keeps a zero quantity from being divided
            // by.
            if (!stdQty.isZero()) {
                rt::Dec<15, 6> v6;
                v6 = value;
                mean = v6 / stdQty;
            }
            // Quantity and unit stay blank because each row has a unit of its own; only the
            // standard quantity is added up.
            lines.push_back({"", "", "T O T A L", "", "", mean.str(), value.str(), stdQty.str(), net.str(), gross.str(), ""});
        }
        std::vector<rt::ui::Row> out;
        for (auto& l : lines) {
            std::vector<std::string> cells = {l.company, l.location, l.name, l.qty, l.unit};
            if (costShown) cells.push_back(l.cost);
            if (totalShown) cells.push_back(l.value);
            for (auto* c : {&l.stdQty, &l.net, &l.gross, &l.date}) cells.push_back(*c);
            // The row's key is its position, "0" for the first, as the size is taken before the
            // row is added.
            out.emplace_back(std::move(cells), std::to_string(out.size()));
        }
        rows.set(std::move(out));
    };
    rt::ui::Window w("Consulta Estoque Produto", 780, 420);
    w.remember("vrktov.ini", "ConsEstoqueProduto");
    w.alert({rt::ui::CtrlF8});
    w.entry("Código:", code, "s14").readOnly();
    w.entry("Descrição:", descr, "s75").readOnly();
    w.entry("Referência:", ref, "s35").readOnly();
    w.entry("Código de Barra:", barcode, "s14").readOnly();
    w.entry("Unidade Padrão:", unit, "s6").readOnly().beside();
    auto allBox = w.check("Todas Empresas", all);
    auto list = w.list(columns);
    list.source(rows).rows(8);
    auto close = w.button("&Fechar");
    w.open();
    fill();
    list.reset();
    while (auto e = w.next()) {
        if (e.keyed(rt::ui::CtrlF8)) {
            useraccess::ds_SetAccess(products::op(), products::RightsKey, registers::rightsDeclaration(products::RightNames));
        } else if (e.gainedFocus()) {
            // Rights are asked for again whenever the window regains focus, and losing the entry
            // bit closes it. The columns stay as they were fixed at opening.
            mask = useraccess::ds_Allowed(products::op(), products::RightsKey);
            if (!(mask & 1)) w.close();
        } else if (e.accepted(allBox)) {
            fill();
            list.reset();
        } else if (e.pressed(close)) {
            w.close();
        }
    }
    rt::ini::put("vrktov.ini", products::Section, products::AllKey, all);
    sisprod.close();
}
