/*
 * Shows a page's path as a row of child widgets and paints the chevrons between them. A change of
 * items, or a window width that crosses the threshold, leads to rebuild(), which replaces the
 * child widgets and then calls placeCrumbs(); a plain resize calls placeCrumbs() alone. That step
 * sets the geometry of the children and stores the chevron boxes that paintEvent() later draws.
 * Each child handles its own text, focus, mouse and keys.
 */
#include "core/widgets/navigation/breadcrumb.h"

#include "core/theme/app_theme.h"
#include "core/widgets/navigation/breadcrumb_style.h"
#include "core/widgets/pages/page_app_bar_style.h"
#include "core/widgets/navigation/side_rail_glyphs.h"
#include "core/widgets/navigation/side_rail_window_width.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vardek {

namespace {

using Metrics = AppBreadcrumbMetrics;

// Room between two neighbouring items: 4 + 18 + 4 = 26 px.
constexpr int chevronSlot = Metrics::chevronGap + Metrics::chevronSize + Metrics::chevronGap;

int lineHeight(const AppTextStyle &style)
{
    return int(std::ceil(style.lineHeightPx()));
}

} // namespace

BreadcrumbCrumb::BreadcrumbCrumb(const QString &label, const AppTextStyle &style, std::function<void()> onTap,
                                 QWidget *parent)
    : QWidget(parent), label_(label), style_(style), onTap_(std::move(onTap))
{
    // Without an action the widget keeps QWidget's default of no focus, so Tab passes over it.
    if (isLink()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

int BreadcrumbCrumb::inset() const
{
    return isLink() ? Metrics::linkInset : 0;
}

QString BreadcrumbCrumb::shownText() const
{
    // The outer std::max covers a link narrower than its two insets, where the text width would be
    // negative.
    return QFontMetricsF(style_.font).elidedText(label_, Qt::ElideRight, std::max(0, width() - 2 * inset()));
}

QSize BreadcrumbCrumb::sizeHint() const
{
    const double text = QFontMetricsF(style_.font).horizontalAdvance(label_);
    // The advance is rounded up so the full label fits without an ellipsis: a link with 40.2 px of
    // text asks for 41 + 8 = 49 px.
    return {int(std::ceil(text)) + 2 * inset(), lineHeight(style_)};
}

QSize BreadcrumbCrumb::minimumSizeHint() const
{
    return {2 * inset(), lineHeight(style_)};
}

void BreadcrumbCrumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isLink()) {
        WidgetStates states;
        states.setFlag(WidgetState::pressed, pressed_);
        states.setFlag(WidgetState::focused, hasFocus());
        const QColor overlay = accentInkOverlay(states);
        if (overlay.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(overlay);
            // A radius of half the height gives the overlay fully round ends.
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
    }
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    painter.drawText(QRectF(inset(), 0, std::max(0, width() - 2 * inset()), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void BreadcrumbCrumb::mousePressEvent(QMouseEvent *event)
{
    if (isLink() && event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BreadcrumbCrumb::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a press that began here with the left button counts; other releases go to the base
    // class.
    if (!pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    update();
    // Letting go outside the widget ends the press without running the action.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onTap_();
    }
}

void BreadcrumbCrumb::keyPressEvent(QKeyEvent *event)
{
    if (isLink() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        onTap_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BreadcrumbCrumb::focusInEvent(QFocusEvent *event)
{
    // The overlay depends on hasFocus(), so gaining or losing focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void BreadcrumbCrumb::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

AppBreadcrumb::AppBreadcrumb(const QList<AppBreadcrumbItem> &items, QWidget *parent) : QWidget(parent)
{
    new WindowWidthWatcher(this, [this](double width) {
        // Only crossing 600 px changes the items shown; a resize alone just lays them out.
        if (breadcrumbShowsTrail(width, int(items_.size())) != trail_) {
            rebuild();
        }
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setItems(items);
}

void AppBreadcrumb::setItems(const QList<AppBreadcrumbItem> &items)
{
    items_ = items;
    rebuild();
}

bool AppBreadcrumb::showsTrail() const
{
    return trail_;
}

void AppBreadcrumb::rebuild()
{
    // The old widgets are deleted at once, so pointers taken from crumbs() do not survive
    // setItems() or a switch between trail and single item.
    qDeleteAll(crumbs_);
    crumbs_.clear();
    trail_ = breadcrumbShowsTrail(windowWidthOf(this), int(items_.size()));
    if (trail_) {
        for (int i = 0; i < items_.size(); ++i) {
            const bool last = i == items_.size() - 1;
            // The last item gets no action even if its data holds one, which keeps it plain text.
            crumbs_ << new BreadcrumbCrumb(items_[i].label, last ? appBarTitleStyle() : breadcrumbAncestorStyle(),
                                           last ? nullptr : items_[i].onTap, this);
        }
    } else if (!items_.isEmpty()) {
        crumbs_ << new BreadcrumbCrumb(items_.last().label, appBarTitleStyle(), nullptr, this);
    }
    // Children added to a parent that is already visible stay hidden until they are shown.
    for (BreadcrumbCrumb *crumb : std::as_const(crumbs_)) {
        crumb->show();
    }
    // The size hint depends on the items, so the layout must hear of it. The items are placed here
    // too, because no resize event follows if the size stays the same.
    updateGeometry();
    placeCrumbs();
}

void AppBreadcrumb::placeCrumbs()
{
    chevrons_.clear();
    if (crumbs_.isEmpty()) {
        update();
        return;
    }
    QList<double> natural;
    for (const BreadcrumbCrumb *crumb : std::as_const(crumbs_)) {
        natural << crumb->sizeHint().width();
    }
    // Three items in 300 px leave 300 - 52 = 248 px for text. The result can be negative in a very
    // narrow row; breadcrumbItemWidths() then counts it as 0.
    const double available = width() - chevronSlot * (crumbs_.size() - 1);
    const QList<double> widths = breadcrumbItemWidths(natural, available);
    double x = 0;
    for (int i = 0; i < crumbs_.size(); ++i) {
        if (i > 0) {
            chevrons_ << QRectF(x + Metrics::chevronGap, (height() - Metrics::chevronSize) / 2.0, Metrics::chevronSize,
                                Metrics::chevronSize);
            x += chevronSlot;
        }
        const int h = crumbs_[i]->sizeHint().height();
        // x stays fractional and is rounded only here, so errors do not add up along the row. With
        // three widths of 82.67 the items start at 0, 109 and 217, each 82 px wide.
        crumbs_[i]->setGeometry(int(std::round(x)), (height() - h) / 2, int(std::floor(widths[i])), h);
        x += widths[i];
    }
    update();
}

QSize AppBreadcrumb::sizeHint() const
{
    int width = 0;
    int height = lineHeight(appBarTitleStyle());
    for (const BreadcrumbCrumb *crumb : crumbs_) {
        width += crumb->sizeHint().width();
        height = std::max(height, crumb->sizeHint().height());
    }
    // The lower bound of 0 keeps an empty row from getting a negative width.
    width += chevronSlot * std::max<qsizetype>(0, crumbs_.size() - 1);
    return {width, std::max(height, int(Metrics::chevronSize))};
}

QSize AppBreadcrumb::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the row, and the labels then shorten.
    return {0, sizeHint().height()};
}

void AppBreadcrumb::resizeEvent(QResizeEvent *)
{
    placeCrumbs();
}

void AppBreadcrumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const QRectF &box : std::as_const(chevrons_)) {
        paintChromeGlyph(painter, ChromeGlyph::chevronRight, box, breadcrumbChevronColor());
    }
}

} // namespace vardek
