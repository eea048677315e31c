#pragma once
// Sizes of controls from what they show: an entry as wide as its picture's
// characters in its font, a list as wide as its columns and high enough for
// its rows. The backend lays windows out with them and the window tests check
// windows against them.
#include <string>
#include <vector>

#include "runtime/ui/window.h"

class QWidget;
class QIcon;

namespace rt::ui::qt {

class ListTable;

// Characters an entry of this picture shows (its width, capped; 20 without a picture).
int pictureChars(const std::string& picture);
// Pixels the text of `chars` characters of this picture takes in the widget's font.
int pictureTextWidth(const QWidget* w, const std::string& picture);
// The width of a line entry whose text area holds the picture.
int entryWidth(const QWidget* entry, const std::string& picture);
// Column widths from headings and pictures; the least width that shows them,
// the height of `rows` rows asked for and at least that of `least` rows.
void fitList(ListTable* t, const std::vector<Column>& columns, int rows, int least);
// The program's icon, drawn once.
const QIcon& programIcon();

}  // namespace rt::ui::qt
