// Control sizes from their pictures and headings (see fit.h).
#include "runtime/ui/qt/fit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>

#include <algorithm>

#include "runtime/core/picture.h"
#include "runtime/ui/qt/listtable.h"

namespace rt::ui::qt {
namespace {

// Wider pictures scroll inside their entry: a 255-character note would
// otherwise make the window wider than the screen.
constexpr int kMaxEntryChars = 40;
constexpr int kDefaultEntryChars = 20;

// A picture that cannot be parsed counts as text, so a bad one only changes the width estimate and
// raises nothing here.
bool digitsOnly(const std::string& picture) {
    try {
        return rt::Picture(picture).family() != rt::Picture::Family::Text;
    } catch (...) {
        return false;
    }
}

int charsOf(const std::string& picture) {
    if (picture.empty()) return kDefaultEntryChars;
    try {
        return std::max(1, rt::Picture(picture).width());
    } catch (...) {
        return kDefaultEntryChars;
    }
}

// Pixels of n characters: digits for number, date, time and pattern pictures;
// for texts a mixed sample, since capitals and wide letters are common in names.
int textWidth(const QFontMetrics& fm, const std::string& picture, int n) {
    if (digitsOnly(picture)) return fm.horizontalAdvance(QString(n, QChar('0')));
    static const QString sample = QStringLiteral("MARIA DA SILVA Souza ");
    int per = fm.horizontalAdvance(sample);
    // Rounds up so that the last character is not cut: the sample has 21 characters, so with 200
    // pixels for it and n = 5 the result is (1000 + 20) / 21 = 48.
    return (per * n + sample.size() - 1) / sample.size();
}

}  // namespace

// The cap applies here and not in charsOf, because fitList takes the uncapped count and sets its
// own limit of 60.
int pictureChars(const std::string& picture) { return std::min(charsOf(picture), kMaxEntryChars); }

int pictureTextWidth(const QWidget* w, const std::string& picture) {
    return textWidth(w->fontMetrics(), picture, pictureChars(picture));
}

int entryWidth(const QWidget* entry, const std::string& picture) {
    QStyleOptionFrame opt;
    opt.initFrom(entry);
    opt.lineWidth = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, entry);
    int text = pictureTextWidth(entry, picture) + 2 * 2 + 4;   // the entry's own margins and the caret
    // The style adds its frame and padding around the text area, so the width follows the
    // platform's look.
    QSize s = entry->style()->sizeFromContents(QStyle::CT_LineEdit, &opt,
                                               QSize(text, entry->fontMetrics().height()), entry);
    return s.width();
}

void fitList(ListTable* t, const std::vector<Column>& columns, int rows, int least) {
    QFontMetrics fm = t->fontMetrics();
    QFontMetrics hm = t->horizontalHeader()->fontMetrics();
    const int pad = 16;
    int total = 0;
    for (int i = 0; i < (int)columns.size(); ++i) {
        const Column& c = columns[i];
        // A width set on the column wins; then 10 characters without a picture; otherwise the
        // picture's own width.
        int chars = c.width > 0 ? c.width : c.picture.empty() ? 10 : charsOf(c.picture);
        int w = std::max(textWidth(fm, c.picture, std::min(chars, 60)), hm.horizontalAdvance(QString::fromStdString(c.heading)) + 8);
        t->setColumnWidth(i, w + pad);
        total += w + pad;
    }
    // A group head wider than its columns widens the last of them.
    for (int i = 0; i < (int)columns.size();) {
        // Finds the run i..j-1 of neighbours with the same group and adds up their widths.
        // Ungrouped columns form runs too, but need 0 below and stay as they are.
        int j = i, span = 0;
        while (j < (int)columns.size() && columns[j].group == columns[i].group) span += t->columnWidth(j++);
        // With columns of 60 and 70 pixels under a head that needs 150, the span is 130, so the
        // last column grows by 20 to 90 and the total grows with it.
        int need = columns[i].group.empty() ? 0 : hm.horizontalAdvance(QString::fromStdString(columns[i].group)) + pad;
        if (need > span) {
            t->setColumnWidth(j - 1, t->columnWidth(j - 1) + need - span);
            total += need - span;
        }
        i = j;
    }
    int frame = 2 * t->frameWidth();
    t->setMinimumWidth(std::min(total + frame, 1000));
    int rowH = t->verticalHeader()->defaultSectionSize();
    int h = t->horizontalHeader()->sizeHint().height() + frame;
    // True when the 1000-pixel cap cut the width: the list then scrolls sideways and the bar takes
    // height from the rows.
    if (total + frame > t->minimumWidth()) h += t->horizontalScrollBar()->sizeHint().height();
    // A list that asks for fewer rows than the least is not forced to be higher than it asked.
    t->setMinimumHeight(h + std::min(least, rows) * rowH);
    t->setWantedHeight(h + rows * rowH);
}

const QIcon& programIcon() {
    // Built at the first call and kept. Pixmaps need the application object, so the first call
    // must come after it was made.
    static QIcon icon = [] {
        QIcon ic;
        for (int size : {16, 32, 64}) {
            QPixmap px(size, size);
            px.fill(Qt::transparent);
            QPainter p(&px);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x1f, 0x5f, 0x9f));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
            QFont f;
            f.setBold(true);
            f.setPixelSize(size * 3 / 4);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("L"));
            // Painting ends before the pixmap is copied into the icon.
            p.end();
            ic.addPixmap(px);
        }
        return ic;
    }();
    return icon;
}

}  // namespace rt::ui::qt
