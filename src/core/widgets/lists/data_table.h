#pragma once

// AppDataTable: the report tables. A heading row 44 high (label-large text, weight 600, in the
// secondary text colour) over data rows 44 to 52 high (body-medium text) with 1 px dividers,
// 24 px between columns and no margin before the first or after the last column; no check box
// column and no sort indicator. The table is at least minWidth wide and scrolls sideways when
// its space is narrower; it is as tall as its rows (the page scrolls, not the table).
//
// Rows react to the pointer when the table takes row taps (setRowTapEnabled) or has a selection mode:
// the click cursor over rows, and the accent-soft colour at 55 % on a pressed or selected row.
//
// Any table model works; AppDataTableModel holds plain rows of texts. A row is as high as its
// tallest cell (a cell's Qt::SizeHintRole height, else one line of text, within 44 to 52); the
// widths and heights of the cells are measured when rows arrive or change, not on every layout,
// so a table of thousands of rows resizes at the cost of its columns.

#include "core/widgets/lists/data_table_style.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

namespace vardek {

class AppDataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AppDataTableModel(QStringList columns = {}, QList<QStringList> rows = {}, QObject *parent = nullptr);

    void setColumns(QStringList columns);
    void setRows(QList<QStringList> rows);
    // Adds rows after the last (the table measures only these).
    void appendRows(const QList<QStringList> &rows);
    QStringList columns() const { return columns_; }
    QList<QStringList> rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList columns_;
    QList<QStringList> rows_;
};

class AppDataTable : public QTableView {
    Q_OBJECT
public:
    // With columns and rows: the table shows them through its own AppDataTableModel.
    explicit AppDataTable(const QStringList &columns = {}, const QList<QStringList> &rows = {},
                          QWidget *parent = nullptr);

    // The built-in model (null after setModel gave another one).
    AppDataTableModel *tableModel() const { return ownModel_; }
    void setModel(QAbstractItemModel *model) override;

    // The table is at least this wide (the reports use 680, 720 and 760).
    void setMinWidth(int minWidth);
    int minWidth() const { return minWidth_; }

    // For long lists: every row as high as the first one's content asks, and column widths measured
    // over the first 100 rows, so a table of 10,000 rows is not measured row by row on each change.
    void setUniformRowHeights(bool uniform);
    bool hasUniformRowHeights() const { return uniform_; }

    // Rows take taps (rowClicked) and react to the pointer; off by default.
    void setRowTapEnabled(bool enabled) { rowTapEnabled_ = enabled; }
    bool isRowTapEnabled() const { return rowTapEnabled_; }

    // Whether rows react to the pointer (a row action or a selection mode).
    bool rowsAreInteractive() const;
    DataTableRowState rowState(int row) const;
    int pressedRow() const { return pressedRow_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void rowClicked(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    class Delegate;
    class Heading;

    void modelChanged();
    // Measures the rows first to last: their heights (sections of the hidden row header) and
    // the widest text of each column (grown, never shrunk, unless everything is measured again).
    void measureRows(int first, int last);
    void rowsArrived(const QModelIndex &parent, int first, int last);
    void cellsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void fitColumns();
    void fitHeight();
    void setPressedRow(int row);
    void updateCursor(const QPoint &position);

    AppDataTableModel *ownModel_ = nullptr;
    int minWidth_ = 0;
    int pressedRow_ = -1;
    bool rowTapEnabled_ = false;
    bool uniform_ = false;
    QList<QMetaObject::Connection> modelConnections_;
    // The widest cell of each column, padding included.
    QList<int> contentWidths_;
};

} // namespace vardek
