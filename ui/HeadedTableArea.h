#pragma once

#include <QScrollArea>
#include <vector>

class QGridLayout;
class QLabel;

namespace hdv::ui {

/// A scrolling table whose column headings stay in view: the headings sit in a strip above the viewport and
/// follow the table sideways, so a row scrolled far down still shows which column is which. The window asks
/// for room for the whole table; made smaller, the table scrolls inside it.
class HeadedTableArea : public QScrollArea {
    Q_OBJECT
public:
    /// The table is a widget laid out by a grid; its headings stand over the grid's columns.
    HeadedTableArea(QWidget* table, QGridLayout* grid, QWidget* parent = nullptr);

    /// A heading over the grid's columns first to first + columns - 1; a single column is made at least as
    /// wide as its heading.
    void addHeading(QLabel* heading, int firstColumn, int columns = 1);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Heading {
        QLabel* label;
        int firstColumn;
        int columns;
    };
    int headingHeight() const;
    void placeHeadings();

    QWidget* m_table;
    QGridLayout* m_grid;
    QWidget* m_strip;
    std::vector<Heading> m_headings;
};

} // namespace hdv::ui
