/*
 * Lays out a page's top bar by hand and finds or pops the page that holds a widget inside a marked
 * QStackedWidget. Setters that affect the layout end in placeChildren(), some of them through
 * updateLeading(), which first chooses the leading from the window width and from whether the page
 * can be popped. Showing the bar or a new window width repeats that choice, while a resize or an
 * action being hidden or shown only repeats the placement. The bar deletes the title, leading and
 * actions it replaces, so callers hand over their ownership.
 */
#include "core/widgets/pages/page_app_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/brand/brand_images.h"
#include "core/widgets/navigation/side_rail_glyphs.h"
#include "core/widgets/navigation/side_rail_window_width.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>

namespace vardek {

namespace {

using Metrics = AppPageAppBarMetrics;

// The mark separates navigator stacks from ordinary ones, such as a stack used for tabs within a
// page.
const char *const navigatorProperty = "vardekPageNavigator";

// The page of `widget` in its navigator: the ancestor whose parent widget is a marked stack.
// (A QStackedWidget keeps its pages in an inner layout, so the page's parent is the stack.)
std::pair<QStackedWidget *, QWidget *> pageOf(const QWidget *widget)
{
    // An unmarked stack does not end the walk. A button in a tab stack on the second page of a
    // navigator therefore yields that second page, not the tab.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (stack && stack->property(navigatorProperty).toBool()) {
            return {stack, const_cast<QWidget *>(w)};
        }
    }
    return {nullptr, nullptr};
}

// A text in the bar's title style, on one line with an ellipsis.
class TitleText : public QWidget {
public:
    TitleText(const QString &text, QWidget *parent) : QWidget(parent), text_(text)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const AppTextStyle style = appBarTitleStyle();
        // Rounding up keeps the last letter from being elided for a fraction of a pixel: an
        // advance of 120.3 asks for 121.
        return {int(std::ceil(QFontMetricsF(style.font).horizontalAdvance(text_))),
                int(std::ceil(style.lineHeightPx()))};
    }

    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTextStyle style = appBarTitleStyle();
        QPainter painter(this);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(style.font).elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
};

QIcon backIcon()
{
    constexpr int size = 24;
    constexpr qreal ratio = 2;
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    // The pixmap holds 48 × 48 device pixels, and with the ratio of 2 the painter still works in
    // 24 × 24 logical units.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintChromeGlyph(painter, ChromeGlyph::arrowBack, QRectF(0, 0, size, size), AppTheme::colorScheme().onSurface);
    return QIcon(pixmap);
}

// A child's preferred size within its own limits (a fixed-size widget without a layout has no
// size hint), kept to `width` × `height`.
QSize preferredSize(const QWidget *widget, int width, int height)
{
    // A plain widget fixed at 40 × 40 hints (−1, −1); raising this to its minimum gives 40 × 40,
    // and its maximum leaves that as it is.
    const QSize size = widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
    return {std::clamp(size.width(), 0, width), std::clamp(size.height(), 0, height)};
}

} // namespace

void markAsPageNavigator(QStackedWidget *stack, bool navigator)
{
    stack->setProperty(navigatorProperty, navigator);
}

bool canPopPage(const QWidget *widget)
{
    const auto [stack, page] = pageOf(widget);
    // The page at index 0 is the root and has nothing beneath it to return to.
    return stack && stack->indexOf(page) > 0;
}

bool popPage(QWidget *widget)
{
    if (!canPopPage(widget)) {
        return false;
    }
    const auto [stack, page] = pageOf(widget);
    // A stack that declares an invokable pop() does its own removal; the result then tells only
    // whether the call could be made.
    if (stack->metaObject()->indexOfMethod("pop()") >= 0) {
        return QMetaObject::invokeMethod(stack, "pop");
    }
    const int index = stack->indexOf(page);
    // The page below becomes current before the removal, so the stack does not choose one itself.
    // Popping index 2 shows index 1.
    stack->setCurrentIndex(index - 1);
    stack->removeWidget(page);
    // removeWidget() does not delete the page. Deletion waits for the event loop because the call
    // can come from the back button on this very page, whose click is still being handled.
    page->deleteLater();
    return true;
}

QWidget *pageHolding(QWidget *widget)
{
    if (!widget) {
        return nullptr;
    }
    const auto [stack, page] = pageOf(widget);
    // Outside a navigator, the whole window counts as the page.
    return page ? page : widget->window();
}

AppPageAppBar::AppPageAppBar(QWidget *parent)
    : QWidget(parent),
      brandMark_(new AppBrandMark(Metrics::brandMarkSize, this)),
      backButton_(new QToolButton(this))
{
    // The watcher is a child of the bar and is deleted with it, so no pointer is kept.
    new WindowWidthWatcher(this, [this](double) { updateLeading(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(appBarHeight(false));
    backButton_->setIcon(backIcon());
    backButton_->setIconSize(QSize(24, 24));
    backButton_->setToolTip(tr("Back"));
    backButton_->setAutoRaise(true);
    AppTheme::setButtonLook(backButton_, ThemedButtonLook::icon);
    // The page is looked up at the time of the click, so the bar may be placed into its navigator
    // after construction.
    connect(backButton_, &QToolButton::clicked, this, [this] { popPage(this); });
    updateLeading();
}

void AppPageAppBar::setLeadingWidth(std::optional<int> width)
{
    leadingWidth_ = width;
    placeChildren();
}

void AppPageAppBar::setTitle(QWidget *title)
{
    // Without this return, setting the same title again would delete the widget that is about to
    // be used.
    if (title == title_) {
        return;
    }
    delete title_;
    title_ = title;
    if (title_) {
        title_->setParent(this);
        // setParent() hides the widget, so its visibility is set again. A breadcrumb takes the
        // title's place, but the title is kept for when the breadcrumb goes.
        title_->setVisible(!breadcrumb_);
    }
    placeChildren();
}

void AppPageAppBar::setTitleText(const QString &text)
{
    setTitle(new TitleText(text, this));
}

void AppPageAppBar::setBreadcrumbs(const QList<AppBreadcrumbItem> &items)
{
    // An empty list removes the breadcrumb and brings the title back; a later list updates the
    // existing breadcrumb in place.
    if (items.isEmpty()) {
        delete breadcrumb_;
        breadcrumb_ = nullptr;
    } else if (breadcrumb_) {
        breadcrumb_->setItems(items);
    } else {
        breadcrumb_ = new AppBreadcrumb(items, this);
        breadcrumb_->show();
    }
    if (title_) {
        title_->setVisible(!breadcrumb_);
    }
    placeChildren();
}

void AppPageAppBar::setActions(const QList<QWidget *> &actions)
{
    for (QWidget *action : std::as_const(actions_)) {
        // Actions that appear in both lists survive; only those dropped from the new list are
        // deleted.
        if (!actions.contains(action)) {
            delete action;
        }
    }
    actions_ = actions;
    for (QWidget *action : std::as_const(actions_)) {
        action->setParent(this);
        // This also shows a kept action that its owner had hidden, so the owner has to hide it
        // again after this call.
        action->show();
        // An action its owner hides leaves its place to the others.
        action->installEventFilter(this);
    }
    placeChildren();
}

void AppPageAppBar::setLeading(QWidget *leading)
{
    if (leading == leading_) {
        return;
    }
    delete leading_;
    leading_ = leading;
    if (leading_) {
        leading_->setParent(this);
    }
    // A custom leading takes part in the choice of the leading kind, so placing the children alone
    // is not enough. This call also makes the newly parented widget visible if it is chosen.
    updateLeading();
}

void AppPageAppBar::setAutomaticallyImplyLeading(bool imply)
{
    automaticallyImplyLeading_ = imply;
    updateLeading();
}

void AppPageAppBar::setTitleSpacing(std::optional<double> spacing)
{
    titleSpacing_ = spacing;
    placeChildren();
}

void AppPageAppBar::setShowBottomDivider(bool show)
{
    showBottomDivider_ = show;
    setFixedHeight(appBarHeight(show));
    update();
}

QWidget *AppPageAppBar::leadingWidget() const
{
    switch (leadingKind_) {
    case AppBarLeading::custom:
        return leading_;
    case AppBarLeading::brandMark:
        return brandMark_;
    case AppBarLeading::backButton:
        return backButton_;
    case AppBarLeading::none:
        break;
    }
    return nullptr;
}

QWidget *AppPageAppBar::shownTitle() const
{
    return breadcrumb_ ? static_cast<QWidget *>(breadcrumb_) : title_;
}

double AppPageAppBar::titleSpacing() const
{
    return titleSpacing_.value_or(Metrics::defaultTitleSpacing);
}

void AppPageAppBar::updateLeading()
{
    // The choice is stored in leadingKind_, which leadingWidget(), placeChildren() and sizeHint()
    // read. It has to be renewed before the placement below.
    leadingKind_ = appBarLeading(leading_ != nullptr, automaticallyImplyLeading_, windowWidthOf(this), canPopPage(this));
    if (leading_) {
        leading_->setVisible(leadingKind_ == AppBarLeading::custom);
    }
    brandMark_->setVisible(leadingKind_ == AppBarLeading::brandMark);
    backButton_->setVisible(leadingKind_ == AppBarLeading::backButton);
    placeChildren();
}

void AppPageAppBar::placeChildren()
{
    const int toolbar = Metrics::toolbarHeight;
    const int slot = leadingWidth_.value_or(Metrics::leadingWidth);
    // Without a leading its slot shrinks to 0 and the title can move into that space.
    const int leadingWidth = leadingKind_ == AppBarLeading::none ? 0 : slot;
    if (QWidget *leading = leadingWidget()) {
        if (leadingKind_ == AppBarLeading::brandMark) {
            // The brand mark has its own fixed left position and is not centred in the slot.
            leading->setGeometry(Metrics::brandMarkLeft, (toolbar - Metrics::brandMarkSize) / 2, Metrics::brandMarkSize,
                                 Metrics::brandMarkSize);
        } else {
            const QSize size = preferredSize(leading, slot, toolbar);
            // A 40 px wide button in a 56 px slot would start at x = (56 − 40) / 2 = 8.
            leading->setGeometry((slot - size.width()) / 2, (toolbar - size.height()) / 2,
                                 size.width(), size.height());
        }
    }

    // Actions are placed from the right edge, last one first. In a 400 px bar, actions of 40 and
    // 48 px start at 312 and 352, and the title span is told that 88 px are taken.
    int actionsLeft = width();
    for (auto it = actions_.crbegin(); it != actions_.crend(); ++it) {
        // isHidden() is true only for an action hidden itself; isVisible() would also be false for
        // each action while the bar is not yet shown.
        if ((*it)->isHidden()) {
            continue;
        }
        const QSize size = preferredSize(*it, width(), toolbar);
        actionsLeft -= size.width();
        (*it)->setGeometry(actionsLeft, (toolbar - size.height()) / 2, size.width(), size.height());
    }

    if (QWidget *title = shownTitle()) {
        const AppBarTitleSpan span = appBarTitleSpan(width(), leadingWidth, width() - actionsLeft, titleSpacing());
        const int height = preferredSize(title, width(), toolbar).height();
        // The width is rounded down so that a fractional span does not give the title an extra
        // pixel.
        title->setGeometry(int(std::round(span.left)), (toolbar - height) / 2, int(std::floor(span.width)), height);
    }
}

QSize AppPageAppBar::sizeHint() const
{
    int width = 0;
    if (leadingKind_ != AppBarLeading::none) {
        width += leadingWidth_.value_or(Metrics::leadingWidth);
    }
    if (const QWidget *title = shownTitle()) {
        // The large limit leaves the title's preferred width uncut, and the spacing counts once
        // for each side.
        width += preferredSize(title, QWIDGETSIZE_MAX, Metrics::toolbarHeight).width() + int(2 * titleSpacing());
    }
    for (const QWidget *action : actions_) {
        if (!action->isHidden()) {
            width += preferredSize(action, QWIDGETSIZE_MAX, Metrics::toolbarHeight).width();
        }
    }
    return {width, appBarHeight(showBottomDivider_)};
}

bool AppPageAppBar::eventFilter(QObject *watched, QEvent *event)
{
    // These events report an action's own show or hide even while the bar is invisible, so the
    // layout is right when it appears.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        && actions_.contains(static_cast<QWidget *>(watched))) {
        placeChildren();
    }
    return QWidget::eventFilter(watched, event);
}

QSize AppPageAppBar::minimumSizeHint() const
{
    // A zero minimum width lets the page become narrower than the bar's content; the title then
    // has to elide.
    return {0, appBarHeight(showBottomDivider_)};
}

void AppPageAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), appBarBackground());
    if (showBottomDivider_) {
        // The divider lies just below the toolbar area, in which the children are centred, so
        // switching it on does not move them.
        painter.fillRect(QRect(0, Metrics::toolbarHeight, width(), Metrics::dividerHeight), appBarDivider());
    }
}

void AppPageAppBar::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void AppPageAppBar::showEvent(QShowEvent *event)
{
    // A page is shown when it is pushed and again when the page above it is popped: read whether
    // it can be popped now.
    updateLeading();
    QWidget::showEvent(event);
}

} // namespace vardek
