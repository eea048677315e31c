/*
 * Draws list heads in two lines, with a group's caption above the columns that share it. The
 * constructor keeps one caption per column, sizeHint makes room for the second line, and
 * paintSection puts the usual head in the lower half and its slice of the group's band in the
 * upper one. Captions are looked up by logical index.
 */
#include "runtime/ui/qt/groupheader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace rt::ui::qt {

bool hasGroups(const std::vector<Column>& columns) {
    for (const auto& c : columns)
        if (!c.group.empty()) return true;
    return false;
}

GroupHeader::GroupHeader(const std::vector<Column>& columns, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {
    for (const auto& c : columns) groups_.push_back(QString::fromStdString(c.group));
    setSectionsClickable(false);
}

QSize GroupHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    return {s.width(), s.height() * 2};
}

void GroupHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const QString group = logicalIndex < (int)groups_.size() ? groups_[logicalIndex] : QString();
    if (group.isEmpty()) {
        // A column outside any group: its head takes both lines.
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QRect top(rect.left(), rect.top(), rect.width(), rect.height() / 2);
    // The lower part takes the odd pixel: a height of 41 gives 20 above and 21 below.
    QRect bottom(rect.left(), top.bottom() + 1, rect.width(), rect.height() - top.height());
    QHeaderView::paintSection(painter, bottom, logicalIndex);

    // The group's band spans its run of neighbouring columns; each section
    // paints its own part of it, so the caption reads as one.
    int first = logicalIndex, last = logicalIndex;
    while (first > 0 && groups_[first - 1] == group) --first;
    while (last + 1 < (int)groups_.size() && groups_[last + 1] == group) ++last;
    // Each section of a group computes the same band: widths 50, 40 and 60 from position 0 give 0
    // to 150 for all three.
    QRect band(sectionViewportPosition(first), top.top(),
               sectionViewportPosition(last) + sectionSize(last) - sectionViewportPosition(first), top.height());
    painter->save();
    // Without the clip each section would paint the whole band over its neighbours.
    painter->setClipRect(top);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = band;
    opt.section = logicalIndex;
    opt.text = group;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::OnlyOneSection;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}

}  // namespace rt::ui::qt
