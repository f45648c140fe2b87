/*
 * Shows a scrolling list of selectable tiles in a bordered box that grows with its content up to a
 * maximum height. A tile wraps its Body in an AppPressable; the Body measures and paints the mark
 * and texts, and the tile adds the margins and divider. Tile setters store the new state and call
 * changed(), which asks for a new layout and a repaint. A tap is only reported: the tile's
 * selection changes through setSelected().
 */
#include "core/widgets/pick_list.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_pressable.h"
#include "core/widgets/motion.h"
#include "core/widgets/panel_surface.h"
#include "core/widgets/pick_list_style.h"
#include "core/widgets/select_field_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace vardek {

using namespace AppPickListMetrics;

namespace {

// The selected title is heavier, so selecting a tile can change where its title wraps and thus its
// height.
AppTextStyle titleStyle(bool selected)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    return AppTheme::textStyle(AppTextRole::titleSmall)
        .withWeight(selected ? 600 : 500)
        .withColor(selected ? scheme.onPrimaryContainer : scheme.onSurface);
}

AppTextStyle subtitleStyle()
{
    return AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppTheme::colorScheme().onSurfaceVariant);
}

// The size a leading view takes: its size hint, or its fixed size when it gives none.
QSize leadingSize(const QWidget *leading)
{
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
    // The content follows the viewport's width, so tiles wrap their titles to the list and no
    // sideways scrolling is needed.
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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumHeight(maxHeight_);
    setChild(child);
}

void AppPickList::setChild(QWidget *child)
{
    // A null child passes this test on purpose: clearing an empty list again does no harm.
    if (child == child_ && child) {
        return;
    }
    // The list owns its child. Deleting it also destroys the tiles and the layout that column_
    // points to, so column_ is reset with it.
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
    // The first tile creates the column, and setChild() then deletes a child set earlier. column_
    // is assigned after that call, because setChild() clears it.
    if (!column_) {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
        setChild(column);
        column_ = layout;
    }
    // The stretch stays last and takes the spare height, which keeps the tiles together at the
    // top. With two tiles present the count is 3, so the next one goes in at index 2.
    column_->insertWidget(column_->count() - 1, tile);
    updateGeometry();
}

QSize AppPickList::sizeHint() const
{
    // The 2 px are the border on both sides: content 120 × 300 with a maximum height of 240 gives
    // 122 × 240, and the rest scrolls.
    const QSize content = child_ ? child_->sizeHint() : QSize(0, 0);
    return {content.width() + 2, std::min(maxHeight_, content.height() + 2)};
}

QSize AppPickList::minimumSizeHint() const
{
    return {0, std::min(maxHeight_, 2)};
}

bool AppPickList::event(QEvent *event)
{
    // Makes the parent's layout read sizeHint() again after a change of layout inside the list.
    if (event->type() == QEvent::LayoutRequest) {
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

    // The text starts after the mark and, if there is one, the leading view, with a gap behind
    // each of them.
    int textLeft() const
    {
        int x = tilePaddingLeft + markSize;
        if (tile_->leading_) {
            x += gap + leadingSize(tile_->leading_).width();
        }
        return x + gap;
    }

    int textWidth(int width) const { return std::max(1, width - textLeft() - tilePaddingRight); }

    // Both measuring and painting wrap the title through here, so the height reserved matches the
    // lines drawn. The width is that of the whole body; textWidth() takes off the paddings.
    QStringList lines(int width) const
    {
        const int maxLines = tile_->subtitle_.isEmpty() ? AppPickListMetrics::titleLines : titleLinesWithSubtitle;
        return pickListTitleLines(tile_->title_, titleStyle(tile_->selected_).font, textWidth(width), maxLines);
    }

    int textBlockHeight(int width) const
    {
        const QFontMetrics title(titleStyle(tile_->selected_).font);
        // An empty title yields no lines but still reserves the height of one.
        int height = std::max<qsizetype>(1, lines(width).size()) * title.lineSpacing();
        if (!tile_->subtitle_.isEmpty()) {
            height += subtitleGap + QFontMetrics(subtitleStyle().font).height();
        }
        return height;
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        // The tallest of the mark, the text block and the leading view sets the height; the others
        // are centred in it.
        int content = std::max(markSize, textBlockHeight(width));
        if (tile_->leading_) {
            content = std::max(content, leadingSize(tile_->leading_).height());
        }
        return tilePaddingTop + content + tilePaddingBottom;
    }

    QSize sizeHint() const override
    {
        // A nominal width, needed because the height depends on wrapping; the real height comes
        // from heightForWidth().
        const int width = 320;
        return {width, heightForWidth(width)};
    }

    // The leading view is in no layout, so it is placed by hand whenever the body is resized or
    // the view is replaced.
    void placeLeading()
    {
        if (tile_->leading_) {
            const QSize size = leadingSize(tile_->leading_);
            tile_->leading_->setGeometry(tilePaddingLeft + markSize + gap, (height() - size.height()) / 2,
                                         size.width(), size.height());
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeLeading(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pickTileBackground(tile_->selected_));
        painter.drawRoundedRect(QRectF(rect()), tileRadius, tileRadius);

        // The mark, centred vertically.
        const QRectF mark(tilePaddingLeft, (height() - markSize) / 2.0, markSize, markSize);
        const AppColorScheme scheme = AppTheme::colorScheme();
        if (tile_->multiple_) {
            const PickMarkLook look = pickMarkLook(tile_->markProgress_);
            const qreal half = markBorder / 2;
            painter.setPen(QPen(look.border, markBorder));
            painter.setBrush(look.fill);
            painter.drawRoundedRect(mark.adjusted(half, half, -half, -half), markRadius - half, markRadius - half);
            // At progress 0 the check is fully transparent, so drawing it is skipped.
            if (look.check.alpha() > 0) {
                paintFieldGlyph(painter, FieldGlyph::check,
                                QRectF(mark.center() - QPointF(checkSize / 2.0, checkSize / 2.0),
                                       QSizeF(checkSize, checkSize)),
                                look.check);
            }
        } else {
            // The radio mark ignores markProgress_ and switches at once, which is why
            // setSelected() animates only tiles with multiple choice.
            paintFieldGlyph(painter, tile_->selected_ ? FieldGlyph::radioChecked : FieldGlyph::radioUnchecked, mark,
                            tile_->selected_ ? scheme.primary : scheme.outline);
        }

        // Title and subtitle, as one block centred vertically.
        const AppTextStyle title = titleStyle(tile_->selected_);
        const QFontMetrics titleMetrics(title.font);
        const int left = textLeft();
        // This local hides the member function of the same name, hence this->width() below. Line
        // wrapping needs the full body width, while drawing uses the narrower text width.
        const int width = textWidth(this->width());
        int y = (height() - textBlockHeight(this->width())) / 2;
        painter.setFont(title.font);
        painter.setPen(title.color);
        for (const QString &line : lines(this->width())) {
            painter.drawText(QRect(left, y, width, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            y += titleMetrics.lineSpacing();
        }
        if (!tile_->subtitle_.isEmpty()) {
            const AppTextStyle subtitle = subtitleStyle();
            const QFontMetrics metrics(subtitle.font);
            y += subtitleGap;
            painter.setFont(subtitle.font);
            painter.setPen(subtitle.color);
            // The subtitle keeps to one line and is elided, whereas the title wraps.
            painter.drawText(QRect(left, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(tile_->subtitle_, Qt::ElideRight, width));
        }
    }

private:
    AppPickListTile *tile_;
};

// The mark progress starts at its final value, so a tile created as selected shows its mark
// without an animation.
AppPickListTile::AppPickListTile(const QString &title, bool selected, bool multiple, std::function<void()> onTap,
                                 QWidget *parent)
    : QWidget(parent), title_(title), selected_(selected), multiple_(multiple), markProgress_(selected ? 1 : 0),
      body_(new Body(this)), pressable_(new AppPressable(body_, std::move(onTap), this)),
      markAnimation_(new QVariantAnimation(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    pressable_->setSizePolicy(policy);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(pressable_);
    // Needs layout_, which must therefore exist by now.
    placeDivider();
    connect(pressable_, &AppPressable::tapped, this, &AppPickListTile::tapped);

    markAnimation_->setDuration(markDurationMs);
    // The mark keeps its size while it animates, so a repaint of the body is enough and no new
    // layout is requested.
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
        // Starting from the current progress avoids a jump when the selection is reversed midway:
        // stopped at 0.4 on the way to 1, the mark runs from 0.4 back to 0.
        markAnimation_->setStartValue(markProgress_);
        markAnimation_->setEndValue(target);
        markAnimation_->start();
    } else {
        markProgress_ = target;
    }
    // The background and title weight switch at once, even while the mark is still animating.
    changed();
}

void AppPickListTile::setMultiple(bool multiple)
{
    multiple_ = multiple;
    // A change of mark kind is not animated; a running animation would go on overwriting the
    // progress set here.
    markAnimation_->stop();
    markProgress_ = selected_ ? 1 : 0;
    changed();
}

void AppPickListTile::setLeading(QWidget *leading)
{
    if (leading == leading_) {
        return;
    }
    // The tile owns its leading view; null just removes the old one.
    delete leading_;
    leading_ = leading;
    if (leading_) {
        leading_->setParent(body_);
        // Presses on the leading view must reach the pressable body below it.
        leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown.
        leading_->show();
    }
    changed();
    // The body gets no resize event when the new view leaves its size unchanged, so the view is
    // placed here as well.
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

void AppPickListTile::setOnTap(std::function<void()> onTap)
{
    pressable_->setOnTap(std::move(onTap));
}

QStringList AppPickListTile::titleLines() const
{
    return body_->lines(body_->width());
}

int AppPickListTile::heightForWidth(int width) const
{
    // Must add up the same margins and divider pixel as placeDivider() sets, or the body would get
    // the wrong height.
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
    // Without a leading view this width leaves 20 px for the text. The height is the one for a
    // width of 320, not for this narrow width.
    return {2 * tileMarginHorizontal + tilePaddingLeft + markSize + gap + tilePaddingRight + 20,
            heightForWidth(320)};
}

void AppPickListTile::changed()
{
    // The body and the tile both need a new layout and a repaint, since the tile's height follows
    // the body's and the tile paints the divider itself.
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
    // The line fills the bottom pixel row, the one placeDivider() adds to the margin.
    painter.fillRect(QRect(dividerIndent, height() - 1, width() - 2 * dividerIndent, 1),
                     AppColorMath::withOpacity(AppTheme::colorScheme().outlineVariant, dividerAlpha));
}

} // namespace vardek
