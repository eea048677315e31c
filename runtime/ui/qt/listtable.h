#pragma once
// A list's table that shows whole rows only: where its room is not a whole
// number of rows, the spare pixels stay blank below the last row (no row is
// ever cut in half), so the rows it reports as shown are the rows one sees.
// It asks for room for the rows it wants and can live with fewer.
#include <QTableWidget>

namespace rt::ui::qt {

class ListTable : public QTableWidget {
public:
    explicit ListTable(QWidget* parent);
    // The height it asks for (the rows it wants); its minimum is set apart.
    void setWantedHeight(int h) { wanted_ = h; updateGeometry(); }
    QSize sizeHint() const override;
    // Whole rows its room shows.
    int rowsShown() const;

protected:
    void updateGeometries() override;

private:
    int wanted_ = 0;
};

}  // namespace rt::ui::qt
