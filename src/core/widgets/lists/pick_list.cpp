/*
 * Shows pick rows as real widgets in a bordered, scrolling box, and builds the rows themselves. A
 * tile keeps the texts, the pick state and the mark's progress; its inner body widget copies them
 * into a PickTileContent for measuring and painting, so height and drawing come from the same
 * values. Setters that alter the look store the value and run changed(), which asks for layout and
 * repaint. The check box's animation writes the progress and repaints the body. Taps travel from
 * the pressable through tapped() to the callback.
 */
#include "core/widgets/lists/pick_list.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/panels/panel_surface.h"
#include "core/widgets/lists/pick_list_paint.h"
#include "core/widgets/lists/pick_list_style.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace vardek {

using namespace AppPickListMetrics;

namespace {

// The size a leading view takes: its size hint, or its fixed size when it gives none.
QSize leadingSize(const QWidget *leading)
{
    // Raising the hint to the minimum covers a view without a hint, whose hint is -1 x -1: one
    // fixed at 24 x 24 comes out as 24 x 24. With neither, the size is empty and the row reserves
    // no room.
    return leading->sizeHint().expandedTo(leading->minimumSize()).boundedTo(leading->maximumSize());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// AppPickList

AppPickList::AppPickList(QWidget *child, int maxHeight, QWidget *parent)
    : QWidget(parent),
      surface_(new PanelSurface(listRadius, AppTheme::colorScheme().surface, AppTheme::colorScheme().outlineVariant,
                                this)),
      scroll_(new QScrollArea), maxHeight_(maxHeight)
{
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    auto *inner = new QVBoxLayout(surface_->contentArea());
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(scroll_);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);
    // Maximum makes the size hint an upper limit, so a box with few rows stays small instead of
    // stretching.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumHeight(maxHeight_);
    setChild(child);
}

void AppPickList::setChild(QWidget *child)
{
    if (child == child_ && child) {
        return;
    }
    // The scroll area gives up the old child before it is deleted. column_ belonged to that child,
    // so it is cleared too and the next addTile starts a new column.
    delete scroll_->takeWidget();
    column_ = nullptr;
    child_ = child;
    if (child_) {
        child_->setAutoFillBackground(false);
        scroll_->setWidget(child_);
    }
    updateGeometry();
}

void AppPickList::setMaxHeight(int maxHeight)
{
    maxHeight_ = maxHeight;
    setMaximumHeight(maxHeight_);
    updateGeometry();
}

void AppPickList::addTile(QWidget *tile)
{
    if (!column_) {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
        setChild(column);
        // Set after setChild, which clears column_.
        column_ = layout;
    }
    // The stretch stays last, so tiles keep their order above it and spare height collects at the
    // bottom.
    column_->insertWidget(column_->count() - 1, tile);
    updateGeometry();
}

QSize AppPickList::sizeHint() const
{
    const QSize content = child_ ? child_->sizeHint() : QSize(0, 0);
    // With a maxHeight of 300, a child 120 high gives 122 and one 500 high gives 300, the rest
    // being scrolled.
    return {content.width() + 2, std::min(maxHeight_, content.height() + 2)};
}

QSize AppPickList::minimumSizeHint() const
{
    return {0, std::min(maxHeight_, 2)};
}

bool AppPickList::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // The hint follows the child's, so the layout around the box has to ask for it again when
        // something inside changes size.
        updateGeometry();
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------------
// AppPickListTile

// The pressable content of a tile: background, mark, leading view and texts.
class AppPickListTile::Body : public QWidget {
public:
    explicit Body(AppPickListTile *tile) : tile_(tile)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The leading pixmap stays null, because the leading view is a child widget that paints
    // itself; the rules need just its size.
    PickTileContent content() const
    {
        PickTileContent result;
        result.title = tile_->title_;
        result.subtitle = tile_->subtitle_;
        result.selected = tile_->selected_;
        result.multiple = tile_->multiple_;
        result.markProgress = tile_->markProgress_;
        if (tile_->leading_) {
            result.leadingSize = leadingSize(tile_->leading_);
        }
        return result;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return pickTileBodyHeight(content(), width); }

    QSize sizeHint() const override
    {
        const int width = 320;
        return {width, heightForWidth(width)};
    }

    // Runs on a resize and from setLeading, since a new view need not change the body's size and
    // may bring no resize.
    void placeLeading()
    {
        if (tile_->leading_) {
            tile_->leading_->setGeometry(pickTileLeadingRect(content(), size()));
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeLeading(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintPickTileBody(painter, rect(), content());
    }

private:
    AppPickListTile *tile_;
};

// The progress starts at its end value, so a tile created selected shows a full mark without an
// animation.
AppPickListTile::AppPickListTile(const QString &title, bool selected, bool multiple, std::function<void()> onTap,
                                 QWidget *parent)
    : QWidget(parent), title_(title), selected_(selected), multiple_(multiple), markProgress_(selected ? 1 : 0),
      body_(new Body(this)), pressable_(new AppPressable(body_, {}, this)),
      markAnimation_(new QVariantAnimation(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    pressable_->setSizePolicy(policy);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(pressable_);
    placeDivider();
    connect(pressable_, &AppPressable::tapped, this, &AppPickListTile::tapped);
    if (onTap) {
        connect(this, &AppPickListTile::tapped, this, [action = std::move(onTap)] { action(); });
        setTapEnabled(true);
    }

    markAnimation_->setDuration(markDurationMs);
    connect(markAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        markProgress_ = value.toReal();
        body_->update();
    });
}

AppPickListTile::~AppPickListTile() = default;

void AppPickListTile::setTitle(const QString &title)
{
    title_ = title;
    changed();
}

void AppPickListTile::setSubtitle(const QString &subtitle)
{
    subtitle_ = subtitle;
    changed();
}

void AppPickListTile::setSelected(bool selected)
{
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    const qreal target = selected ? 1 : 0;
    markAnimation_->stop();
    if (multiple_ && !shouldReduceMotion()) {
        // Starts where the mark stands: deselecting at 0.6 runs from 0.6 to 0 instead of jumping
        // to 1 first.
        markAnimation_->setStartValue(markProgress_);
        markAnimation_->setEndValue(target);
        markAnimation_->start();
    } else {
        markProgress_ = target;
    }
    // The title is bolder when selected and may wrap differently, so the height is asked for again
    // too.
    changed();
}

void AppPickListTile::setMultiple(bool multiple)
{
    multiple_ = multiple;
    // Stopped first, or a running animation would overwrite the settled progress.
    markAnimation_->stop();
    markProgress_ = selected_ ? 1 : 0;
    changed();
}

void AppPickListTile::setLeading(QWidget *leading)
{
    if (leading == leading_) {
        return;
    }
    delete leading_;
    leading_ = leading;
    if (leading_) {
        leading_->setParent(body_);
        // Lets the mouse reach the widgets beneath, so a press on the view counts for the tile.
        leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // setParent hides a widget, so it has to be shown again.
        leading_->show();
    }
    changed();
    body_->placeLeading();
}

void AppPickListTile::setShowDivider(bool show)
{
    showDivider_ = show;
    placeDivider();
    changed();
}

void AppPickListTile::placeDivider()
{
    // The divider's line, drawn by the tile, lies under the margin.
    layout_->setContentsMargins(tileMarginHorizontal, tileMarginVertical, tileMarginHorizontal,
                                tileMarginVertical + (showDivider_ ? 1 : 0));
}

void AppPickListTile::setTapEnabled(bool enabled)
{
    pressable_->setTapEnabled(enabled);
}

bool AppPickListTile::isTapEnabled() const
{
    return pressable_->isTapEnabled();
}

QStringList AppPickListTile::titleLines() const
{
    return pickTileTitleLines(body_->content(), body_->width());
}

int AppPickListTile::heightForWidth(int width) const
{
    // Has to match the margins set in placeDivider. At 320 wide the body gets 308; a body 40 high
    // gives 44, or 45 with a divider.
    return tileMarginVertical + body_->heightForWidth(width - 2 * tileMarginHorizontal) + tileMarginVertical +
           (showDivider_ ? 1 : 0);
}

QSize AppPickListTile::sizeHint() const
{
    const int width = 320;
    return {width, heightForWidth(width)};
}

QSize AppPickListTile::minimumSizeHint() const
{
    // 12 + 10 + 20 + 12 + 12 + 20 = 86: besides margins, paddings and mark, 20 px stay for the
    // title. A leading view is not counted.
    return {2 * tileMarginHorizontal + tilePaddingLeft + markSize + gap + tilePaddingRight + 20,
            heightForWidth(320)};
}

void AppPickListTile::changed()
{
    body_->updateGeometry();
    updateGeometry();
    body_->update();
    update();
}

void AppPickListTile::paintEvent(QPaintEvent *)
{
    if (!showDivider_) {
        return;
    }
    QPainter painter(this);
    paintPickTileDivider(painter, rect());
}

} // namespace vardek
