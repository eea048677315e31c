#pragma once
// A list's table that shows whole rows only: where its room is not a whole
// number of rows, the spare pixels stay blank below the last row (no row is
// ever cut in half), so the rows it reports as shown are the rows one sees.
// It asks for room for the rows it wants and can live with fewer.
#include <QTableWidget>

#include <functional>

namespace rt::ui::qt {

class ListTable : public QTableWidget {
public:
    explicit ListTable(QWidget* parent);
    // The height it asks for (the rows it wants); its minimum is set apart.
    void setWantedHeight(int h) { wanted_ = h; updateGeometry(); }
    QSize sizeHint() const override;
    // Whole rows its room shows.
    int rowsShown() const;
    // Called with the whole rows shown whenever they change while it is
    // visible, once the layout that changed them has settled.
    void whenRowsShownChange(std::function<void(int)> f) { changed_ = std::move(f); }

protected:
    void updateGeometries() override;
    void showEvent(QShowEvent* e) override;

private:
    void rowsMayHaveChanged();

    int wanted_ = 0;
    int reported_ = 0;
    bool pending_ = false;
    std::function<void(int)> changed_;
};

}  // namespace rt::ui::qt
