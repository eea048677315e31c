#pragma once
// The accounting company's chart printed for the bound books (text, with book
// and page numbers), as a graphic report, or as a semicolon-separated file.
#include <functional>
#include <string>

#include "data/tables/calbet.h"
#include "runtime/core/numbers.h"
#include "runtime/report/report.h"

// The window "Relatório de Plano de Contas" (own thread).
void RelPlanoContas();

namespace accounting {

struct ChartReportOptions {
    std::string from, to;        // mask range, as laid out
    rt::Long kind = 0;           // referential plan kind; 0 none
    int status = 1;              // 1 active (no inactivation date), 0 inactive, 9 all
    int book = 1;
    int firstPage = 2;
    bool alphabetical = false;   // analytic accounts by name under their synthetic one
};

// One account of the report with its referential account (blank when none).
struct ChartLine {
    std::string mask, name, kind, date, dre, refCode, refFrom, refTo, refName;
    rt::Long code = 0;
    int level = 0;
};

// The one query of the report: the accounts of glo::id_empctb that the
// options select, in report order, each with its referential account.
std::string chartQuery(const ChartReportOptions& o, std::string_view maskTemplate);
// The accounts of glo::id_empctb that the options select, in report order,
// read by one query; false when it failed (its message shown).
bool forEachChartLine(const ChartReportOptions& o, std::string_view maskTemplate,
                      const std::function<void(const ChartLine&)>& each);
// The text report (the printer set up by the caller).
void printChartText(const ChartReportOptions& o, const SisempRecord& company);
// "..\rel\planocontas.csv".
void writeChartCsv(const ChartReportOptions& o, const SisempRecord& company);
// The graphic report's pages.
void buildChartGraphic(rt::report::Report& r, const ChartReportOptions& o, const SisempRecord& company);
// A CSV item: in double quotes, inner ones doubled, when it holds ";" or a quote.
std::string csvItem(std::string_view text);

}  // namespace accounting
