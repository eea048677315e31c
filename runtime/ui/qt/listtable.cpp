// A list's table that shows whole rows only (see listtable.h).
#include "runtime/ui/qt/listtable.h"

#include <QHeaderView>

#include <algorithm>

namespace rt::ui::qt {

ListTable::ListTable(QWidget* parent) : QTableWidget(parent) {
    // The blank below the last row looks like the rest of the list.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

QSize ListTable::sizeHint() const {
    // Never less than a table's usual height (a short list in a roomy window
    // shows a few more rows).
    QSize s = QTableWidget::sizeHint();
    s.setHeight(std::max(s.height(), wanted_));
    return s;
}

int ListTable::rowsShown() const {
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

void ListTable::updateGeometries() {
    QTableWidget::updateGeometries();   // places the heads: the margins above and beside the rows
    // The rows' room below the heads, whatever the last call left blank, less
    // what no whole row fills.
    QMargins m = viewportMargins();
    int spare = (viewport()->height() + m.bottom()) % std::max(1, verticalHeader()->defaultSectionSize());
    if (spare != m.bottom()) setViewportMargins(m.left(), m.top(), m.right(), spare);
}

}  // namespace rt::ui::qt
