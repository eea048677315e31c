#pragma once
// The financial chart's list: the only screen that edits the chart, and the
// picker of an account for other registers (they take CONTAS:ID).

void BROWSECONTAS();

namespace chart {
// "Ajuste": every account inactive with an "X" in front of its number (cut
// to 15 characters), written at once, an error box per account that fails.
void adjustChart();
}  // namespace chart
