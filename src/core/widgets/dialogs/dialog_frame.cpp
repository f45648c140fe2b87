/*
 * Draws the card of a dialog and lays out its header, content and action buttons. geometryFor
 * computes the rectangles for a given size without moving a widget; relayout applies them, while
 * heightForWidth and actionsRect only read from the result. rebuildContentHolder switches the
 * content between direct placement and a FitScrollArea, and contentHolder returns whichever widget
 * has to be placed. A change that affects the size ends in updateGeometry, so that whatever holds
 * the frame can size it again.
 */
#include "core/widgets/dialogs/dialog_frame.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/dialog_fit_scroll_area.h"
#include "core/widgets/dialogs/dialog_rules.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/kit_sizing.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vardek {

namespace {

// The icon badge: a 40 × 40 rounded square in the primary container colour with the icon at 22 px
// in the primary colour.
class IconBadge : public QWidget {
public:
    explicit IconBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(AppDialogMetrics::iconBadgeSize, AppDialogMetrics::iconBadgeSize);
    }

    void setIcon(const QIcon &icon)
    {
        icon_ = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme scheme = AppTheme::colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primaryContainer);
        painter.drawRoundedRect(rect(), AppDialogMetrics::iconBadgeRadius, AppDialogMetrics::iconBadgeRadius);
        const int size = AppDialogMetrics::iconSize;
        // Tinted on each paint, so a changed colour scheme shows at the next repaint without
        // another setIcon.
        const QPixmap pixmap = tintedPixmap(icon_, size, scheme.primary, devicePixelRatioF());
        painter.drawPixmap((width() - size) / 2, (height() - size) / 2, pixmap);
    }

private:
    QIcon icon_;
};

} // namespace

AppDialogFrame::AppDialogFrame(const QString &title, QWidget *content, const QList<QWidget *> &actions,
                               QWidget *parent)
    : QWidget(parent),
      title_(new QLabel(this)),
      content_(content),
      actions_(actions),
      heightFactor_(AppDialogMetrics::defaultHeightFactor)
{
    setAttribute(Qt::WA_StyledBackground, false);
    title_->setWordWrap(true);
    setStyledText(title_, title, AppTheme::textStyle(AppTextRole::titleLarge));
    // As children of the frame the buttons are deleted with it.
    for (QWidget *action : actions_) {
        action->setParent(this);
    }
    rebuildContentHolder();
}

void AppDialogFrame::setIcon(const QIcon &icon)
{
    icon_ = icon;
    if (icon_.isNull()) {
        // The pointer is cleared along with the badge, because relayout and the next setIcon test
        // it.
        delete badge_;
        badge_ = nullptr;
    } else {
        if (!badge_) {
            badge_ = new IconBadge(this);
            // A child created after its parent was shown stays hidden until it is shown itself.
            badge_->show();
        }
        // The cast holds because badge_ is only ever set to an IconBadge or null; the header knows
        // it as a plain QWidget.
        static_cast<IconBadge *>(badge_)->setIcon(icon_);
    }
    relayout();
    updateGeometry();
}

void AppDialogFrame::setMaxWidth(std::optional<int> maxWidth)
{
    maxWidth_ = maxWidth;
    updateGeometry();
}

void AppDialogFrame::setHeightFactor(double factor)
{
    heightFactor_ = factor;
    updateGeometry();
}

void AppDialogFrame::setScrollable(bool scrollable)
{
    // Only a real change rebuilds, since a rebuild replaces the scroll area and with it the scroll
    // position.
    if (scrollable_ != scrollable) {
        scrollable_ = scrollable;
        rebuildContentHolder();
    }
}

void AppDialogFrame::setDense(bool dense)
{
    if (dense_ != dense) {
        dense_ = dense;
        rebuildContentHolder();
    }
}

QWidget *AppDialogFrame::contentHolder() const
{
    return scrollArea_ ? static_cast<QWidget *>(scrollArea_) : content_;
}

void AppDialogFrame::rebuildContentHolder()
{
    if (scrollArea_) {
        // Take the content back before the old area goes.
        content_->setParent(this);
        delete scrollArea_;
        scrollArea_ = nullptr;
    }
    if (scrollable_) {
        scrollArea_ = new FitScrollArea(content_, this);
        scrollArea_->setTopPadding(dense_ ? 0 : AppDialogMetrics::scrollTopPadding);
        scrollArea_->show();
    } else {
        content_->setParent(this);
        // setParent hides a widget, so the content has to be shown again.
        content_->show();
    }
    relayout();
    updateGeometry();
}

// Both sizes are those of the whole frame. Only the content's height and the position of the
// actions depend on the height passed in; preferredHeight does not.
AppDialogFrame::Geometry AppDialogFrame::geometryFor(int width, int height) const
{
    using namespace AppDialogMetrics;
    Geometry g;
    const QMargins padding = appDialogPadding(dense_);
    const int inner = std::max(0, width - padding.left() - padding.right());

    int titleX = padding.left();
    int headerHeight = 0;
    const bool icon = !icon_.isNull();
    if (icon) {
        titleX += iconBadgeSize + iconGap;
        headerHeight = iconBadgeSize;
    }
    const int titleWidth = std::max(0, width - padding.right() - titleX);
    const int titleHeight = title_->heightForWidth(titleWidth);
    headerHeight = std::max(headerHeight, titleHeight);
    // Badge and title are centred on each other.
    if (icon) {
        g.badge = QRect(padding.left(), padding.top() + (headerHeight - iconBadgeSize) / 2, iconBadgeSize,
                        iconBadgeSize);
    }
    // The lower of the two is centred in the header: beside a 40 px badge a 24 px title starts 8
    // px down, while a 60 px title moves the badge 10 px down.
    g.title = QRect(titleX, padding.top() + (headerHeight - titleHeight) / 2, titleWidth, titleHeight);

    int actionsHeight = 0;
    if (!actions_.isEmpty()) {
        QList<QSize> sizes;
        for (const QWidget *action : actions_) {
            sizes.append(action->sizeHint());
        }
        // The rectangles are relative to the action row, whose place is known only after the
        // content's height; they are moved there below.
        g.actionRects = appDialogActionRuns(sizes, inner, &actionsHeight);
    }
    // Without buttons the gap above them goes too.
    const int actionsBlock = actions_.isEmpty() ? 0 : actionsGap + actionsHeight;

    const int contentTop = padding.top() + headerHeight + appDialogHeaderGap(dense_);
    const int wanted = preferredHeightFor(contentHolder(), inner);
    g.preferredHeight = contentTop + wanted + actionsBlock + padding.bottom();

    // The content takes what is left, up to what it wants.
    const int available = std::max(0, height - contentTop - actionsBlock - padding.bottom());
    // The content alone gives way. If everything else takes 200 px and the content wants 400, it
    // gets 300 in a frame 500 high. In a frame 700 high it gets 400, and the spare 100 px stay
    // below the actions.
    const int contentHeight = std::min(wanted, available);
    g.content = QRect(padding.left(), contentTop, inner, contentHeight);
    if (!actions_.isEmpty()) {
        g.actions = QRect(padding.left(), contentTop + contentHeight + actionsGap, inner, actionsHeight);
        for (QRect &rect : g.actionRects) {
            rect.translate(g.actions.topLeft());
        }
    }
    return g;
}

void AppDialogFrame::relayout()
{
    const Geometry g = geometryFor(width(), height());
    if (badge_) {
        badge_->setGeometry(g.badge);
    }
    title_->setGeometry(g.title);
    contentHolder()->setGeometry(g.content);
    for (int i = 0; i < actions_.size(); ++i) {
        // Safe to index by action because geometryFor makes the rectangles from the same list in
        // the same order.
        actions_[i]->setGeometry(g.actionRects[i]);
    }
}

QSize AppDialogFrame::sizeIn(QSize window) const
{
    const int width = appDialogWidthLimit(window.width(), maxWidth_);
    // Two limits apply, the share of the window's height and the window less an inset at both
    // edges; the smaller one counts. A window lower than both insets gives a height of 0.
    const int heightLimit = std::min(appDialogHeightLimit(window.height(), heightFactor_),
                                     std::max(0, window.height() - 2 * AppDialogMetrics::windowInset));
    return QSize(width, std::min(heightForWidth(width), heightLimit));
}

QRect AppDialogFrame::contentRect() const
{
    return contentHolder()->geometry();
}

QRect AppDialogFrame::actionsRect() const
{
    // Computed again on each call, as no widget spans the row; without buttons the rectangle is
    // null.
    return geometryFor(width(), height()).actions;
}

QSize AppDialogFrame::sizeHint() const
{
    const int width = maxWidth_.value_or(AppDialogMetrics::narrowBaseWidth);
    // The hint knows no window, so it uses the caller's limit or the narrow base width; sizeIn
    // applies the window's limits.
    return QSize(width, heightForWidth(width));
}

int AppDialogFrame::heightForWidth(int width) const
{
    // The height passed in only fills the parameter, since preferredHeight is the same for every
    // height.
    return geometryFor(width, QWIDGETSIZE_MAX).preferredHeight;
}

void AppDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::colorScheme().surface);
    painter.drawRoundedRect(rect(), AppDialogMetrics::cornerRadius, AppDialogMetrics::cornerRadius);
}

void AppDialogFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool AppDialogFrame::event(QEvent *event)
{
    // A child's size wish changed (a longer message, a button turning into a spinner).
    if (event->type() == QEvent::LayoutRequest) {
        // The children are first fitted into the present size, because the frame may keep it. If
        // the parent then resizes the frame, resizeEvent lays them out once more.
        relayout();
        updateGeometry();
        return true;
    }
    return QWidget::event(event);
}

} // namespace vardek
