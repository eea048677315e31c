// A list's table that shows whole rows only (see listtable.h).
#include "runtime/ui/qt/listtable.h"

#include <QHeaderView>
#include <QTimer>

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
    // Every change of the rows' room passes here, but not always with a
    // resize event: the margins above can resize the viewport while it is
    // being shown, when Qt sends it none.
    rowsMayHaveChanged();
}

void ListTable::showEvent(QShowEvent* e) {
    QTableWidget::showEvent(e);
    rowsMayHaveChanged();
}

// Reported once the event loop is back, so the passing sizes of one layout
// (a tab page shown at its old size, then laid out) make no round trips; a
// hidden list (a tab not shown) reports when it is shown.
void ListTable::rowsMayHaveChanged() {
    if (pending_ || !changed_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        if (!isVisible()) return;
        int rows = rowsShown();
        if (rows == reported_) return;
        reported_ = rows;
        changed_(rows);
    });
}

}  // namespace rt::ui::qt
