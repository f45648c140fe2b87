/*
 * Shows the rows of an item model as pick rows without a widget per row: a delegate turns model
 * data and the view's own state into a PickTileContent, which the shared row functions measure and
 * paint. Check states live in the model; when one changes, checkStatesChanged animates the mark
 * and keeps its progress under a persistent index until it settles. An event filter on the list's
 * viewport tracks the hovered and pressed rows and reports taps. The view does not change the
 * check state itself, so the receiver of tapped() has to update the model.
 */
#include "core/widgets/lists/pick_list_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button_style.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/panels/panel_surface.h"
#include "core/widgets/lists/pick_list_paint.h"
#include "core/widgets/lists/pick_list_style.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace vardek {

using namespace AppPickListMetrics;

namespace {

// An icon is tried first and rendered for the size and pixel ratio; a null icon falls through to
// the pixmap. A decoration of neither kind gives a null pixmap, for which nothing is drawn.
QPixmap leadingPixmap(const QVariant &decoration, QSize size, qreal devicePixelRatio)
{
    if (decoration.canConvert<QIcon>()) {
        const QIcon icon = decoration.value<QIcon>();
        if (!icon.isNull()) {
            return icon.pixmap(size, devicePixelRatio);
        }
    }
    if (decoration.canConvert<QPixmap>()) {
        return decoration.value<QPixmap>();
    }
    return {};
}

} // namespace

class AppPickListView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(AppPickListView *view) : QStyledItemDelegate(view), view_(view) {}

    // The pixel ratio matters to the picture alone, so sizeHint can leave it at 1.
    PickTileContent content(const QModelIndex &index, qreal devicePixelRatio = 1.0) const
    {
        PickTileContent result;
        result.title = index.data(Qt::DisplayRole).toString();
        result.subtitle = index.data(SubtitleRole).toString();
        result.selected = view_->isChecked(index);
        result.multiple = view_->multiple_;
        result.markProgress = view_->markProgress(index.row());
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (decoration.isValid()) {
            // Room is kept for a valid decoration even when no picture comes out of it.
            result.leadingSize = view_->leadingSize_;
            result.leading = leadingPixmap(decoration, view_->leadingSize_, devicePixelRatio);
        }
        return result;
    }

    bool hasDivider(const QModelIndex &index) const
    {
        // Of three rows, 0 and 1 have a divider and row 2 has none.
        return view_->showDividers_ && index.row() < index.model()->rowCount(index.parent()) - 1;
    }

    QRect bodyRect(const QRect &row, bool divider) const
    {
        // Has to take off exactly what sizeHint adds: 12 px across, 4 px down and 1 px more for a
        // divider.
        return row.adjusted(tileMarginHorizontal, tileMarginVertical, -tileMarginHorizontal,
                            -tileMarginVertical - (divider ? 1 : 0));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool divider = hasDivider(index);
        const bool active = view_->tapEnabled_;
        const int row = index.row();
        painter->save();
        // Covers the body; the painter is restored before the divider, so hovering and pressing
        // leave the line unchanged.
        painter->setOpacity(appPressableOpacity(active, row == view_->pressedRow_, row == view_->hoveredRow_));
        paintPickTileBody(*painter, bodyRect(option.rect, divider), content(index, view_->devicePixelRatioF()));
        painter->restore();
        if (divider) {
            paintPickTileDivider(*painter, option.rect);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The title wraps to the viewport's width, which therefore decides the height: at 320 the
        // body is measured at 308.
        const int width = view_->list_->viewport()->width();
        const bool divider = hasDivider(index);
        const int body = pickTileBodyHeight(content(index), width - 2 * tileMarginHorizontal);
        return {width, tileMarginVertical + body + tileMarginVertical + (divider ? 1 : 0)};
    }

private:
    AppPickListView *view_;
};

AppPickListView::AppPickListView(QAbstractItemModel *model, bool multiple, int maxHeight, QWidget *parent)
    : QWidget(parent),
      surface_(new PanelSurface(listRadius, AppTheme::colorScheme().surface, AppTheme::colorScheme().outlineVariant,
                                this)),
      list_(new QListView), delegate_(new Delegate(this)), multiple_(multiple), maxHeight_(maxHeight)
{
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays the rows out again on a resize, as their heights depend on the width.
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(false);
    // Without tracking, moves arrive while a button is held and plain hovering would go unnoticed.
    list_->setMouseTracking(true);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }\n"
                                        "QListView::item, QListView::item:selected, QListView::item:hover { "
                                        "background: transparent; border: none; padding: 0; }"));
    list_->viewport()->setAutoFillBackground(false);
    list_->viewport()->installEventFilter(this);

    auto *inner = new QVBoxLayout(surface_->contentArea());
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(list_);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumHeight(maxHeight_);
    setModel(model);
}

AppPickListView::~AppPickListView()
{
    // The list is a child widget and outlives this class's members, so its events must stop coming
    // here first.
    list_->viewport()->removeEventFilter(this);
}

void AppPickListView::setModel(QAbstractItemModel *model)
{
    for (const auto &connection : std::as_const(modelConnections_)) {
        disconnect(connection);
    }
    modelConnections_.clear();
    // The keys are persistent indexes of the old model, so its animations and progress are dropped
    // before the switch.
    qDeleteAll(animations_);
    animations_.clear();
    progress_.clear();
    list_->setModel(model);
    // Reads the model from list_, so it has to follow the call above. The list's own handlers are
    // then connected first and run first.
    connectModel();
    updateGeometry();
}

QAbstractItemModel *AppPickListView::model() const
{
    return list_->model();
}

void AppPickListView::connectModel()
{
    QAbstractItemModel *model = list_->model();
    if (!model) {
        return;
    }
    modelConnections_.append(connect(model, &QAbstractItemModel::dataChanged, this,
                                     &AppPickListView::checkStatesChanged));
    // A divider depends on which row is last: appending to three rows makes row 2 grow by 1 px, so
    // the rows are laid out again.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        modelConnections_.append(connect(model, signal, this, [this] {
            updateGeometry();
            list_->doItemsLayout();
        }));
    }
    // A reset invalidates the indexes that key the moving marks, and the remembered row numbers
    // may now mean other rows.
    modelConnections_.append(connect(model, &QAbstractItemModel::modelReset, this, [this] {
        qDeleteAll(animations_);
        animations_.clear();
        progress_.clear();
        hoveredRow_ = pressedRow_ = -1;
        updateGeometry();
    }));
}

void AppPickListView::setMultiple(bool multiple)
{
    multiple_ = multiple;
    // The mark takes the same room in both modes, so a repaint is enough.
    list_->viewport()->update();
}

void AppPickListView::setMaxHeight(int maxHeight)
{
    maxHeight_ = maxHeight;
    setMaximumHeight(maxHeight_);
    updateGeometry();
}

void AppPickListView::setShowDividers(bool show)
{
    showDividers_ = show;
    list_->doItemsLayout();
    updateGeometry();
}

void AppPickListView::setLeadingSize(QSize size)
{
    leadingSize_ = size;
    // The size shifts the title's left edge and with it the wrapping, which can change the row
    // heights.
    list_->doItemsLayout();
    updateGeometry();
}

void AppPickListView::setTapEnabled(bool enabled)
{
    tapEnabled_ = enabled;
    list_->viewport()->setCursor(tapEnabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    list_->viewport()->update();
}

bool AppPickListView::isChecked(const QModelIndex &index) const
{
    // A partly checked row counts as unchecked, as does one without a check state.
    return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

qreal AppPickListView::markProgress(int row) const
{
    const QAbstractItemModel *model = list_->model();
    if (!model || row < 0 || row >= model->rowCount(list_->rootIndex())) {
        return 0;
    }
    const QModelIndex index = model->index(row, 0, list_->rootIndex());
    // progress_ holds the rows in motion; a resting row's value follows from its check state.
    const auto found = progress_.constFind(QPersistentModelIndex(index));
    if (found != progress_.constEnd()) {
        return found.value();
    }
    return isChecked(index) ? 1 : 0;
}

void AppPickListView::checkStatesChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles)
{
    // An empty role list means that anything may have changed.
    if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole)) {
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = list_->model()->index(row, 0, topLeft.parent());
        const QPersistentModelIndex key(index);
        const qreal target = isChecked(index) ? 1 : 0;
        // A row that is not moving stands at the other end.
        const qreal from = progress_.value(key, 1 - target);
        // The new run takes over at the present value: a row unchecked at 0.6 goes from 0.6 to 0.
        // For a resting row take() gives null, which delete ignores.
        delete animations_.take(key);
        if (!multiple_ || shouldReduceMotion() || from == target) {
            progress_.remove(key);
            updateRow(row);
            continue;
        }
        // Stored before the start; otherwise a paint ahead of the first step would fall back to
        // the check state and show the mark finished.
        progress_.insert(key, from);
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(markDurationMs);
        animation->setStartValue(from);
        animation->setEndValue(target);
        // The key follows its row: if a row is inserted above row 3, the repaint goes to row 4. It
        // turns invalid when the row is removed.
        connect(animation, &QVariantAnimation::valueChanged, this, [this, key](const QVariant &value) {
            if (key.isValid()) {
                progress_.insert(key, value.toReal());
                updateRow(key.row());
            }
        });
        connect(animation, &QVariantAnimation::finished, this, [this, key, animation] {
            progress_.remove(key);
            animations_.remove(key);
            // Deleted later, because this runs inside the animation's own signal.
            animation->deleteLater();
            if (key.isValid()) {
                updateRow(key.row());
            }
        });
        animations_.insert(key, animation);
        animation->start();
    }
}

void AppPickListView::updateRow(int row)
{
    // Row -1 stands for none and is ignored here, so the hover and press setters can pass it on
    // unchecked.
    if (list_->model() && row >= 0 && row < list_->model()->rowCount(list_->rootIndex())) {
        list_->viewport()->update(list_->visualRect(list_->model()->index(row, 0, list_->rootIndex())));
    }
}

void AppPickListView::setHoveredRow(int row)
{
    if (row == hoveredRow_) {
        return;
    }
    const int previous = hoveredRow_;
    hoveredRow_ = row;
    updateRow(previous);
    updateRow(row);
}

void AppPickListView::setPressedRow(int row)
{
    if (row == pressedRow_) {
        return;
    }
    const int previous = pressedRow_;
    pressedRow_ = row;
    updateRow(previous);
    updateRow(row);
}

bool AppPickListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != list_->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    // Off the rows indexAt gives an invalid index, whose row is -1.
    const auto rowAt = [this](QPointF position) { return list_->indexAt(position.toPoint()).row(); };
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int row = rowAt(mouse->position());
        setHoveredRow(tapEnabled_ ? row : -1);
        // Sliding off the pressed row gives up the press; coming back does not restore it.
        if (pressedRow_ >= 0 && row != pressedRow_) {
            setPressedRow(-1);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && tapEnabled_) {
            setPressedRow(rowAt(mouse->position()));
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Kept aside because the pressed row is cleared before tapped() goes out, so a slot that
        // changes the model finds no row pressed. A tap needs the left button pressed and released
        // on the same row.
        const int pressed = pressedRow_;
        setPressedRow(-1);
        if (mouse->button() == Qt::LeftButton && pressed >= 0 && rowAt(mouse->position()) == pressed && tapEnabled_) {
            const QModelIndex index = list_->model()->index(pressed, 0, list_->rootIndex());
            emit tapped(index);
        }
        break;
    }
    // No more moves come once the pointer has left or the list is hidden, so both rows are cleared
    // here.
    case QEvent::Leave:
    case QEvent::Hide:
        setHoveredRow(-1);
        setPressedRow(-1);
        break;
    default:
        break;
    }
    // The base class returns false, so the list still receives the event.
    return QWidget::eventFilter(watched, event);
}

QSize AppPickListView::sizeHint() const
{
    int height = 2;
    const QAbstractItemModel *model = list_->model();
    const int rows = model ? model->rowCount(list_->rootIndex()) : 0;
    // Stops once the limit is reached, which spares measuring the rest of a long model: with rows
    // of 44 and a limit of 300, seven rows give 2 + 308 = 310 and the hint is 300.
    for (int row = 0; row < rows && height < maxHeight_; ++row) {
        height += list_->sizeHintForRow(row);
    }
    return {320, std::min(height, maxHeight_)};
}

QSize AppPickListView::minimumSizeHint() const
{
    return {0, std::min(2, maxHeight_)};
}

} // namespace vardek
