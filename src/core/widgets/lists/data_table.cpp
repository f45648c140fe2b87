/*
 * Shows a flat table model in a view sized from its contents. Model signals lead to measureRows,
 * which keeps row heights in the hidden vertical header and padded cell widths in contentWidths_.
 * fitColumns then weighs those widths against the headings and the space at hand, and fitHeight
 * fixes the widget's height from the result. A plain resize enters at fitColumns, so it reads no
 * cell again. The delegate and the heading draw with the same padding and text styles that the
 * measuring uses. The mouse handlers share pressedRow_, which reaches the delegate through
 * rowState as a row colour.
 */
#include "core/widgets/lists/data_table.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/panels/panel_text_metrics.h"

#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace vardek {

namespace {

AppTextStyle headingStyle()
{
    return AppTheme::textStyle(AppTextRole::labelLarge).withWeight(600).withColor(
        AppTheme::colorScheme().onSurfaceVariant);
}

// Painting, the delegate's size hint and measureRows take their font from here; a font used in
// only one of them would make the measured widths disagree with the drawn text.
AppTextStyle cellStyle()
{
    return AppTheme::textStyle(AppTextRole::bodyMedium);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// AppDataTableModel

AppDataTableModel::AppDataTableModel(QStringList columns, QList<QStringList> rows, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), rows_(std::move(rows))
{
}

// The column count may change, so this is a full reset rather than a header change. The rows stay
// as they are; data() copes with rows that are now too short or too long.
void AppDataTableModel::setColumns(QStringList columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void AppDataTableModel::setRows(QList<QStringList> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// An empty list returns early because beginInsertRows needs a last row that is not before the
// first.
void AppDataTableModel::appendRows(const QList<QStringList> &rows)
{
    if (rows.isEmpty()) {
        return;
    }
    // The range is inclusive and counted before the append: with 3 rows present and 2 added it is
    // 3 to 4.
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + rows.size()) - 1);
    rows_.append(rows);
    endInsertRows();
}

// A valid parent is a cell, and cells have no children here; answering 0 keeps the model a flat
// table and not a tree.
int AppDataTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int AppDataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

// Only the display role has an answer. For the alignment and size-hint roles the invalid result
// makes the delegate align left and measureRows fall back to the one-line height.
QVariant AppDataTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rows_.size()) {
        return {};
    }
    const QStringList &row = rows_[index.row()];
    // A row may hold fewer texts than there are columns: with 3 columns and a row of 2 texts,
    // column 2 reads as an empty string.
    return index.column() < row.size() ? row[index.column()] : QString();
}

// Horizontal headings only; the vertical header and sections out of range get an invalid value.
// The decoration role gets one too, so headings of this model carry no icon.
QVariant AppDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size()) {
        return {};
    }
    return columns_[section];
}

// ---------------------------------------------------------------------------------------------
// Delegate: row colour, padded text, divider.

class AppDataTable::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(AppDataTable *table) : QStyledItemDelegate(table), table_(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect cell = option.rect;
        painter->save();
        // The row state is asked for by row and not by cell, so the cells of a row share one
        // colour and the highlight runs unbroken across the column spacing.
        painter->fillRect(cell, dataTableRowColor(table_->rowState(index.row())));

        const AppTextStyle style = cellStyle();
        const QMargins padding = dataTableCellPadding(index.column(), index.model()->columnCount());
        QRect text = cell.marginsRemoved(padding);
        // A capped column can still be wider than its cap, since spare table width is shared among
        // the columns. The text is held to the cap even then and is elided there. A cap of 0 means
        // no limit.
        if (const int cap = table_->columnTextMaxWidth(index.column()); cap > 0 && text.width() > cap) {
            text.setWidth(cap);
        }
        const QFontMetrics metrics(style.font);
        painter->setFont(style.font);
        painter->setPen(style.color);
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        // Just the horizontal part of the model's alignment is used; the vertical part is dropped
        // because the text is centred in the row below.
        const Qt::Alignment align = alignment.isValid() ? Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask
                                                        : Qt::AlignLeft;
        painter->drawText(text, align | Qt::AlignVCenter,
                          metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));

        // A divider under every row but the last.
        if (index.row() < index.model()->rowCount() - 1) {
            // The divider takes the cell's own bottom pixel row, so it adds nothing to the row
            // height. It is drawn after the fill, which would otherwise cover it.
            painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), AppTheme::colorScheme().outlineVariant);
        }
        painter->restore();
    }

    // Follows the same rules as measureRows for a single cell: the model's size hint or one line
    // of text for the height, and the text's advance, capped if the column has a cap, between the
    // paddings for the width.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QFontMetrics metrics(cellStyle().font);
        const QMargins padding = dataTableCellPadding(index.column(), index.model()->columnCount());
        const QVariant given = index.data(Qt::SizeHintRole);
        const int content = given.isValid() ? given.toSize().height() : metrics.height();
        int advance = textAdvance(cellStyle().font, index.data(Qt::DisplayRole).toString());
        if (const int cap = table_->columnTextMaxWidth(index.column()); cap > 0) {
            advance = std::min(advance, cap);
        }
        return {padding.left() + advance + padding.right(), dataTableRowHeight(content)};
    }

private:
    AppDataTable *table_;
};

// ---------------------------------------------------------------------------------------------
// Heading row

class AppDataTable::Heading : public QHeaderView {
public:
    explicit Heading(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSortIndicatorShown(false);
        setSectionResizeMode(QHeaderView::Fixed);
        // Without this the style's minimum could widen a narrow column beyond the width that
        // fitColumns gives it.
        setMinimumSectionSize(0);
        setFixedHeight(dataTableHeadingHeight);
        setStyleSheet(QStringLiteral("QHeaderView { background: transparent; border: none; }"));
    }

protected:
    // Works in three layers: the fill over the whole viewport, including any part with no section,
    // then the sections from the base class, then the bottom line on top of them.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), dataTableHeadingColor());
        // The base class opens its own painter on the viewport, and a widget can have only one
        // active painter at a time, so this one must end first.
        painter.end();
        QHeaderView::paintEvent(event);
        QPainter line(viewport());
        line.fillRect(QRect(0, height() - 1, viewport()->width(), 1), AppTheme::colorScheme().outlineVariant);
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid() || !model()) {
            return;
        }
        const AppTextStyle style = headingStyle();
        QRect text = rect.marginsRemoved(dataTableCellPadding(logicalIndex, count()));
        const QFontMetrics metrics(style.font);
        // A heading's icon (a sort arrow) follows its text, tinted like it.
        const QIcon icon = qvariant_cast<QIcon>(model()->headerData(logicalIndex, Qt::Horizontal, Qt::DecorationRole));
        // Space is set aside for the icon before the text is elided, so a long heading cannot push
        // it out of the section. With 100 px between the paddings and an icon, the text gets 100 -
        // (4 + 16) = 80 px.
        const int iconRoom = icon.isNull() ? 0 : headingIconGap + headingIconSize;
        painter->save();
        painter->setFont(style.font);
        painter->setPen(style.color);
        const QString shown = metrics.elidedText(model()->headerData(logicalIndex, Qt::Horizontal).toString(),
                                                 Qt::ElideRight, std::max(0, text.width() - iconRoom));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (!icon.isNull()) {
            // Placed after the text as shown, elided or not, so the icon stays next to short
            // headings instead of at the column's far edge.
            const int x = text.left() + metrics.horizontalAdvance(shown) + headingIconGap;
            painter->drawPixmap(x, text.center().y() - headingIconSize / 2,
                                tintedPixmap(icon, headingIconSize, style.color, devicePixelRatioF()));
        }
        painter->restore();
    }

    // fitColumns gets this width through sectionSizeHint as the least width of a column. It must
    // count the same padding, gap and icon as paintSection, or headings would be elided in columns
    // sized to fit them.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QMargins padding = dataTableCellPadding(logicalIndex, count());
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        const bool hasIcon =
            model() && !qvariant_cast<QIcon>(model()->headerData(logicalIndex, Qt::Horizontal, Qt::DecorationRole)).isNull();
        return {padding.left() + textAdvance(headingStyle().font, text) + (hasIcon ? headingIconGap + headingIconSize : 0) +
                    padding.right(),
                dataTableHeadingHeight};
    }

    static constexpr int headingIconSize = 16;
    static constexpr int headingIconGap = 4;
};

// ---------------------------------------------------------------------------------------------
// AppDataTable

AppDataTable::AppDataTable(const QStringList &columns, const QList<QStringList> &rows, QWidget *parent)
    : QTableView(parent)
{
    setHorizontalHeader(new Heading(this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    // Row heights are set as rows are measured (measureRows), never recomputed by the header.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A view does not own its delegate; the Delegate constructor makes the table its parent, which
    // deletes it.
    setItemDelegate(new Delegate(this));
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without a pressed button, move events arrive only with tracking on, and updateCursor depends
    // on them.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Rows are coloured by the delegate only: no style highlight under selected rows.
    setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; "
                                 "selection-background-color: transparent; }\n"
                                 "QTableView::item, QTableView::item:selected { background: transparent; "
                                 "padding: 0; border: none; }"));
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The member is set before setModel, which would otherwise see a foreign model. This comes
    // last in the constructor because setModel measures and sizes at once, using the headers and
    // policies set above.
    ownModel_ = new AppDataTableModel(columns, rows, this);
    setModel(ownModel_);
}

// Replaces the model and moves the table's own connections to it. The old ones must go first, or a
// replaced model that lives on would still trigger measuring here.
void AppDataTable::setModel(QAbstractItemModel *model)
{
    for (const auto &connection : std::as_const(modelConnections_)) {
        disconnect(connection);
    }
    modelConnections_.clear();
    // Passing the built-in model again keeps it; another model, or null, gives it up for good.
    // deleteLater puts off the deletion, so the view can still detach from it in the call below.
    if (ownModel_ && model != ownModel_) {
        ownModel_->deleteLater();
        ownModel_ = nullptr;
    }
    QTableView::setModel(model);
    if (model) {
        using Model = QAbstractItemModel;
        // These connections are made after the base class has made its own. Slots run in the order
        // of connection, so the headers already have the new sections when measureRows and
        // fitColumns resize them.
        const auto follow = [this, model](auto signal) {
            modelConnections_.append(connect(model, signal, this, &AppDataTable::modelChanged));
        };
        follow(&Model::modelReset);
        follow(&Model::layoutChanged);
        follow(&Model::headerDataChanged);
        follow(&Model::rowsRemoved);
        follow(&Model::columnsInserted);
        follow(&Model::columnsRemoved);
        // Inserted rows and changed cells have slots of their own, which measure just the affected
        // rows; the signals above lead to a full measurement.
        modelConnections_.append(connect(model, &Model::rowsInserted, this, &AppDataTable::rowsArrived));
        modelConnections_.append(connect(model, &Model::dataChanged, this, &AppDataTable::cellsChanged));
    }
    modelChanged();
}

void AppDataTable::setUniformRowHeights(bool uniform)
{
    uniform_ = uniform;
    verticalHeader()->setSectionResizeMode(uniform ? QHeaderView::Fixed : QHeaderView::ResizeToContents);
    horizontalHeader()->setResizeContentsPrecision(uniform ? 100 : 1000);
    fitColumns();
}

// A maxWidth of 0 or less removes the cap. The cap is part of the stored widths, which measureRows
// can only raise, so lowering one takes the full measurement of modelChanged to show.
void AppDataTable::setColumnTextMaxWidth(int column, int maxWidth)
{
    if (maxWidth > 0) {
        textMaxWidths_.insert(column, maxWidth);
    } else {
        textMaxWidths_.remove(column);
    }
    modelChanged();
}

// The minimum affects only how spare width is shared, so the cell widths already measured stay
// valid.
void AppDataTable::setMinWidth(int minWidth)
{
    minWidth_ = minWidth;
    fitColumns();
}

bool AppDataTable::rowsAreInteractive() const
{
    return rowTapEnabled_ || selectionMode() != QAbstractItemView::NoSelection;
}

DataTableRowState AppDataTable::rowState(int row) const
{
    DataTableRowState state;
    state.pressed = row == pressedRow_;
    state.selected = selectionModel() && model() && selectionModel()->isRowSelected(row, rootIndex());
    return state;
}

// The width is the sum of the current columns or the minimum, whichever is larger. The height is
// the one fitHeight has already fixed.
QSize AppDataTable::sizeHint() const
{
    int width = 0;
    for (int column = 0; model() && column < model()->columnCount(); ++column) {
        width += columnWidth(column);
    }
    return {std::max(width, minWidth_), height()};
}

// A minimum width of 0 lets a layout make the table narrower than its columns, which is when it
// scrolls sideways.
QSize AppDataTable::minimumSizeHint() const
{
    return {0, height()};
}

// Starts over: the pressed row number may now mean another row, and clearing the widths is what
// lets columns become narrower again. With no rows the range is 0 to -1, so measureRows only sets
// the default height and zero widths.
void AppDataTable::modelChanged()
{
    pressedRow_ = -1;
    contentWidths_.clear();
    if (model()) {
        measureRows(0, model()->rowCount(rootIndex()) - 1);
    }
    fitColumns();
}

// Existing rows keep their measurements. The press is dropped because rows inserted above it would
// shift its number to a different row.
void AppDataTable::rowsArrived(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid()) {
        return;
    }
    pressedRow_ = -1;
    measureRows(first, last);
    fitColumns();
}

// Measures the changed rows across their full width, not only the changed columns, since a row's
// height depends on its tallest cell. A row can become lower this way, but a column keeps its
// width when its widest text gets shorter.
void AppDataTable::cellsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!topLeft.isValid() || topLeft.parent().isValid()) {
        return;
    }
    measureRows(topLeft.row(), bottomRight.row());
    fitColumns();
}

// The range is inclusive, and an empty one (last before first) is fine. The vertical header must
// already have these rows as sections, because their heights are stored there.
void AppDataTable::measureRows(int first, int last)
{
    const QAbstractItemModel *source = model();
    if (!source) {
        return;
    }
    const QFont font = cellStyle().font;
    const QFontMetricsF metrics(font);
    const int lineHeight = QFontMetrics(font).height();
    const int base = dataTableRowHeight(lineHeight);
    QHeaderView *rows = verticalHeader();
    // With the one-line height as the default, rows without a taller cell already match in the
    // check at the end of the loop and need no resize of their own.
    if (rows->defaultSectionSize() != base) {
        rows->setDefaultSectionSize(base);
    }
    const int columns = source->columnCount(rootIndex());
    // Widths found earlier are kept, so measuring a few rows can still raise the maximum of the
    // whole column; added columns start at 0.
    contentWidths_.resize(columns, 0);
    QHash<QString, int> advances;
    for (int row = std::max(first, 0); row <= last; ++row) {
        int height = base;
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = source->index(row, column, rootIndex());
            const QVariant given = index.data(Qt::SizeHintRole);
            if (given.isValid()) {
                // A size hint can only raise the row: with a base of 44, hints of 48 and 60 in one
                // row give max(44, 48, 52) = 52, as heights are limited to 52.
                height = std::max(height, dataTableRowHeight(given.toSize().height()));
            }
            const QMargins padding = dataTableCellPadding(column, columns);
            // Counts and percentages repeat down a column: each text is measured once.
            const QString text = index.data().toString();
            auto known = advances.constFind(text);
            if (known == advances.cend()) {
                // Rounded up, because a column even a fraction of a pixel too narrow would elide
                // its widest text.
                known = advances.insert(text, int(std::ceil(metrics.horizontalAdvance(text))));
            }
            const int cap = textMaxWidths_.value(column, 0);
            // The cap limits the text and not the padding: a 260 px text with a cap of 200 in a
            // middle column counts as 12 + 200 + 12 = 224.
            const int width = padding.left() + (cap > 0 ? std::min(*known, cap) : *known) + padding.right();
            contentWidths_[column] = std::max(contentWidths_[column], width);
        }
        if (rows->sectionSize(row) != height) {
            rows->resizeSection(row, height);
        }
    }
}

// Uses stored widths only and visits no rows, so it is cheap enough to run on every resize. It has
// to follow measureRows whenever cells change, and it ends in fitHeight because the new widths
// decide whether the scrollbar needs room.
void AppDataTable::fitColumns()
{
    if (!model()) {
        return;
    }
    const int columns = model()->columnCount();
    QList<int> contents;
    for (int column = 0; column < columns; ++column) {
        contents.append(std::max(horizontalHeader()->sectionSizeHint(column), contentWidths_.value(column)));
    }
    // The larger of the two widths is filled: with a minimum of 680, a 500 px viewport gives 680
    // px of columns to scroll, and a 900 px one gives 900. Columns whose contents need more keep
    // their full widths.
    const QList<int> widths = dataTableColumnWidths(contents, std::max(minWidth_, viewport()->width()));
    for (int column = 0; column < columns; ++column) {
        horizontalHeader()->resizeSection(column, widths[column]);
    }
    fitHeight();
}

// Three rows of 44 under the heading make 44 + 132 = 176; an empty table is just the heading. A
// changed height may bring another resize event and so another pass, which ends once the total
// matches the current height.
void AppDataTable::fitHeight()
{
    int total = dataTableHeadingHeight + (model() && model()->rowCount() > 0 ? verticalHeader()->length() : 0);
    // Room for the sideways scrollbar when it shows (the scroll behaviour may hide it).
    const bool overflows = horizontalHeader()->length() > viewport()->width();
    if (overflows && horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        total += horizontalScrollBar()->sizeHint().height();
    }
    setFixedHeight(total);
}

void AppDataTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

// An unchanged row returns early, so repeated calls from the mouse handlers cause no repaint.
// Otherwise the whole viewport is updated, covering both the old row and the new one.
void AppDataTable::setPressedRow(int row)
{
    if (row == pressedRow_) {
        return;
    }
    pressedRow_ = row;
    viewport()->update();
}

void AppDataTable::updateCursor(const QPoint &position)
{
    const bool overRow = rowsAreInteractive() && indexAt(position).isValid();
    viewport()->setCursor(overRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The press is only noted here; the click is decided on release. Other buttons, empty space and
// tables that do not react to the pointer leave the pressed row as it was.
void AppDataTable::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && rowsAreInteractive() && index.isValid()) {
        setPressedRow(index.row());
    }
    QTableView::mousePressEvent(event);
}

void AppDataTable::mouseReleaseEvent(QMouseEvent *event)
{
    // Saved before it is cleared, so slots of rowClicked find no row pressed any more. Clearing
    // happens for any button: letting go of the right button while the left is held cancels the
    // click.
    const int pressed = pressedRow_;
    setPressedRow(-1);
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && pressed >= 0 && index.isValid() && index.row() == pressed) {
        emit rowClicked(pressed);
    }
}

void AppDataTable::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    updateCursor(position);
    // A press dragged off its row no longer counts.
    if (pressedRow_ >= 0 && indexAt(position).row() != pressedRow_) {
        setPressedRow(-1);
    }
    QTableView::mouseMoveEvent(event);
}

void AppDataTable::leaveEvent(QEvent *event)
{
    setPressedRow(-1);
    QTableView::leaveEvent(event);
}

bool AppDataTable::viewportEvent(QEvent *event)
{
    // Moving from the rows to the heading leaves the viewport but not the table, so leaveEvent
    // alone would miss it and the row would stay highlighted.
    if (event->type() == QEvent::Leave) {
        setPressedRow(-1);
    } else if (event->type() == QEvent::Resize) {
        // The scrollbar came or went.
        fitColumns();
    }
    return QTableView::viewportEvent(event);
}

} // namespace vardek
