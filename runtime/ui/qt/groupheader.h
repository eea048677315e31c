#pragma once
// A list's column heads with group heads above them: columns that share a
// group show its caption once, centred over all of them.
#include <QHeaderView>

#include <vector>

#include "runtime/ui/window.h"

namespace rt::ui::qt {

class GroupHeader : public QHeaderView {
public:
    GroupHeader(const std::vector<Column>& columns, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    std::vector<QString> groups_;  // by column; empty: no group
};

// True when any column has a group head.
bool hasGroups(const std::vector<Column>& columns);

}  // namespace rt::ui::qt
