#pragma once
// The columns of a frame list, a form's inner list included: what each shows
// and how the row source turns a page row into its cells and style.
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "registers/common/frame.h"
#include "registers/common/pagesource.h"

namespace registers::detail {

struct ColumnSpec {
    ColumnSpec(std::string heading, int field, int joined, std::function<std::string(const RowView&)> value,
               std::string picture, rt::ui::Align align, int width, std::string group = {})
        : heading(std::move(heading)), field(field), joined(joined), value(std::move(value)),
          picture(std::move(picture)), align(align), width(width), group(std::move(group)) {}
    std::string heading;
    int field = -1;
    int joined = -1;     // extra column of the list's view
    std::function<std::string(const RowView&)> value;
    std::string picture;
    rt::ui::Align align = rt::ui::Align::Left;
    int width = 0;
    std::string group;   // head over this column and its neighbours of the same group
};

// The list box's column headings.
inline std::vector<rt::ui::Column> headings(const std::vector<ColumnSpec>& columns) {
    std::vector<rt::ui::Column> cols;
    for (auto& c : columns) cols.push_back({c.heading, c.picture, c.width, c.align, c.group});
    return cols;
}

// Feeds `src` the cells of `columns` (and the row style, when given) for
// rows of `t`; `columns` and `style` must outlive the source.
inline void showColumns(PageSource& src, const rt::db::Table& t, const std::vector<ColumnSpec>& columns,
                        const std::function<rt::ui::RowStyle(const RowView&)>& style) {
    src.cells = [&src, &t, &columns](const rt::db::PageRow& row) {
        std::vector<std::string> cells;
        cells.reserve(columns.size());
        RowView view(t, src.pager(), row);
        for (auto& c : columns)
            cells.push_back(c.value         ? c.value(view)
                            : c.joined >= 0 ? src.pager().extra(row, static_cast<std::size_t>(c.joined))
                                            : view.textAt(c.field));
        return cells;
    };
    if (style)
        src.style = [&src, &t, &style](const rt::db::PageRow& row) { return style(RowView(t, src.pager(), row)); };
}

}  // namespace registers::detail
