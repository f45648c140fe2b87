/*
 * Builds the rail from child widgets and drives its expand animation from one number, t_. The
 * setters store what the shell passes in: a new number of destinations or new group starts rebuild
 * the items, while other changes to destinations or selection update them in place. setExpanded
 * either jumps to its target or starts the animation, and both end in applyProgress, which sets
 * pane width, label opacity and tab position together. Taps are only passed on as signals, so
 * selection and expansion change when the owner calls the setters.
 */
#include "core/widgets/navigation/side_rail.h"

#include "core/theme/app_theme.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/navigation/side_rail_dimens.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vardek {

namespace {

constexpr int listInset = 8;
constexpr int itemSpacing = 2;
constexpr int groupGap = 16;
constexpr int dividerInset = 12;
constexpr int footerBottom = 12;

// The pane itself: surface, with a 1 px outline-variant border on its right side.
class RailPane : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme scheme = AppTheme::colorScheme();
        QPainter painter(this);
        painter.fillRect(rect(), scheme.surface);
        // Drawn over the pane's last pixel column, so the border is part of the pane width: at 64
        // px it lies at x = 63.
        painter.fillRect(QRect(width() - 1, 0, 1, height()), scheme.outlineVariant);
    }
};

// The 1 px divider above the pinned destination, inset 12 px left and right.
class RailDivider : public QWidget {
public:
    explicit RailDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // In the collapsed pane the line is 64 − 24 = 40 px long; max keeps the length from going
        // negative below 24 px.
        painter.fillRect(QRect(dividerInset, 0, std::max(0, width() - 2 * dividerInset), 1),
                         AppTheme::colorScheme().outlineVariant);
    }
};

AppTextStyle footerNameStyle()
{
    return AppTheme::textStyle(AppTextRole::labelLarge).withWeight(600);
}

AppTextStyle footerSubtitleStyle()
{
    return AppTheme::textStyle(AppTextRole::bodySmall);
}

// Footer insets: 4 px left, top and right and 8 px below when the details show; 8 px above and
// below the lone avatar otherwise.
constexpr int detailsInset = 4;
constexpr int detailsBottom = 8;
constexpr int avatarOnlyInset = 8;
constexpr int avatarTextGap = 10;

// Height, text column and avatar position are all worked out from this sum, so avatar and text
// stay centred in the same row.
double footerTextHeight()
{
    return footerNameStyle().lineHeightPx() + footerSubtitleStyle().lineHeightPx();
}

} // namespace

AppRailIdentityFooter::AppRailIdentityFooter(const QString &name, const QString &subtitle, const QString &avatarLabel,
                                             QWidget *parent)
    : QWidget(parent), name_(name), subtitle_(subtitle), avatar_(new AppUserAvatar(avatarLabel, avatarSize, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString AppRailIdentityFooter::avatarLabelFor(const QString &firstName, const QString &email)
{
    if (!firstName.isEmpty()) {
        return firstName.left(1);
    }
    if (!email.isEmpty()) {
        return email.left(1);
    }
    return QStringLiteral("?");
}

bool AppRailIdentityFooter::showsDetails() const
{
    return AppSideRailDimens::footerShowsDetails(width());
}

QSize AppRailIdentityFooter::sizeHint() const
{
    // The footer's holder insets it by 8 px on both sides, so the expanded rail leaves it 200 − 16
    // = 184 px.
    const int width = int(AppSideRailDimens::expandedWidth) - 2 * listInset;
    return {width, heightForWidth(width)};
}

QSize AppRailIdentityFooter::minimumSizeHint() const
{
    // A minimum width of 0 lets the pane shrink to its collapsed width; the height is then that of
    // the lone avatar, 8 + 28 + 8 = 44 px.
    return {0, heightForWidth(0)};
}

int AppRailIdentityFooter::heightForWidth(int width) const
{
    if (!AppSideRailDimens::footerShowsDetails(width)) {
        return avatarOnlyInset + avatarSize + avatarOnlyInset;
    }
    // Line heights can be fractional, so the row is rounded up to keep the text from being cut:
    // 36.5 px of text would give 4 + 37 + 8 = 49 px.
    return detailsInset + int(std::ceil(std::max<double>(avatarSize, footerTextHeight()))) + detailsBottom;
}

QRectF AppRailIdentityFooter::textColumn() const
{
    const double rowHeight = std::max<double>(avatarSize, footerTextHeight());
    // The text starts at 4 + 28 + 10 = 42 px, which leaves 184 − 42 − 4 = 138 px for it in the
    // expanded rail.
    const double left = detailsInset + avatarSize + avatarTextGap;
    const double columnHeight = footerTextHeight();
    return {left, detailsInset + (rowHeight - columnHeight) / 2, std::max(0.0, width() - left - detailsInset),
            columnHeight};
}

void AppRailIdentityFooter::resizeEvent(QResizeEvent *)
{
    if (showsDetails()) {
        const double rowHeight = std::max<double>(avatarSize, footerTextHeight());
        avatar_->setGeometry(detailsInset, detailsInset + int((rowHeight - avatarSize) / 2), avatarSize, avatarSize);
    } else {
        // In the collapsed rail the footer is 64 − 16 = 48 px wide, which puts the avatar at x =
        // 10.
        avatar_->setGeometry((width() - avatarSize) / 2, avatarOnlyInset, avatarSize, avatarSize);
    }
}

void AppRailIdentityFooter::paintEvent(QPaintEvent *)
{
    if (!showsDetails()) {
        return;
    }
    QPainter painter(this);
    const QRectF column = textColumn();
    double top = column.top();
    for (const auto &[text, style] :
         {std::pair{name_, footerNameStyle()}, std::pair{subtitle_, footerSubtitleStyle()}}) {
        const double lineHeight = style.lineHeightPx();
        painter.setFont(style.font);
        painter.setPen(style.color);
        const QString elided = QFontMetricsF(style.font).elidedText(text, Qt::ElideRight, column.width());
        painter.drawText(QRectF(column.left(), top, column.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
        top += lineHeight;
    }
}

RailBodyPane::RailBodyPane(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void RailBodyPane::setContent(QWidget *content)
{
    if (content == content_) {
        return;
    }
    // The check above must come first: setting the same widget again would otherwise delete it
    // here and then add it back. Null just empties the pane.
    delete content_;
    content_ = content;
    if (content_) {
        layout()->addWidget(content_);
    }
}

void RailBodyPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colorScheme().surface);
}

// Members are initialised in declaration order, so pane_ has to stay declared before the widgets
// that take it as parent. listContent_ starts without a parent; the scroll area takes ownership in
// setWidget.
AppSideRail::AppSideRail(QWidget *parent)
    : QWidget(parent),
      pane_(new RailPane(this)),
      brandHeader_(new RailBrandHeader(pane_)),
      listArea_(new QScrollArea(pane_)),
      listContent_(new QWidget),
      listLayout_(new QVBoxLayout(listContent_)),
      divider_(new RailDivider(pane_)),
      pinnedHolder_(new QWidget(pane_)),
      footerHolder_(new QWidget(pane_)),
      workspace_(new RailBodyPane(this)),
      collapseTab_(new EdgeCollapseTab(this)),
      toggleAnimation_(new QVariantAnimation(this))
{
    auto *paneLayout = new QVBoxLayout(pane_);
    paneLayout->setContentsMargins(0, 24, 0, 0);
    paneLayout->setSpacing(0);
    paneLayout->addWidget(brandHeader_);
    paneLayout->addSpacing(16);
    // The list alone stretches, which pushes the pinned destination and the footer to the bottom
    // and makes the list scroll when height runs short.
    paneLayout->addWidget(listArea_, 1);
    paneLayout->addWidget(divider_);
    paneLayout->addWidget(pinnedHolder_);
    paneLayout->addWidget(footerHolder_);

    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setWidgetResizable(true);
    listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listArea_->viewport()->setAutoFillBackground(false);
    listArea_->setWidget(listContent_);
    // Has to follow setWidget, which turns the background fill on; the pane's surface then shows
    // through the list.
    listContent_->setAutoFillBackground(false);
    listLayout_->setContentsMargins(listInset, 0, listInset, 0);
    listLayout_->setSpacing(itemSpacing);

    auto *pinnedLayout = new QVBoxLayout(pinnedHolder_);
    pinnedLayout->setContentsMargins(listInset, listInset, listInset, listInset);
    auto *footerLayout = new QVBoxLayout(footerHolder_);
    // No top inset, since the pinned holder above already ends with 8 px.
    footerLayout->setContentsMargins(listInset, 0, listInset, footerBottom);
    footerHolder_->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pane_);
    layout->addWidget(workspace_, 1);

    toggleAnimation_->setDuration(AppSideRailDimens::toggleDurationMs);
    toggleAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(toggleAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyProgress(value.toDouble()); });
    connect(collapseTab_, &EdgeCollapseTab::tapped, this, &AppSideRail::toggleExpandedRequested);

    // The tab straddles the pane's border, so half of it lies over the body and it must be stacked
    // above both.
    collapseTab_->raise();
    applyProgress(t_);
}

void AppSideRail::setDestinations(const QList<AppSideRailDestination> &destinations)
{
    // With an equal count each item's index stays valid and the last item is still the pinned one,
    // so the widgets can be kept.
    const bool sameCount = destinations.size() == destinations_.size();
    destinations_ = destinations;
    if (sameCount) {
        updateItems();
    } else {
        rebuildItems();
    }
}

void AppSideRail::setSelectedIndex(int index)
{
    if (index != selectedIndex_) {
        // The index is not range-checked; one that matches no item, such as -1, leaves all items
        // unselected.
        selectedIndex_ = index;
        updateItems();
    }
}

void AppSideRail::setExpanded(bool expanded)
{
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    collapseTab_->setExpanded(expanded);
    const double target = expanded ? 1.0 : 0.0;
    // Stopped before the immediate path too, or the next tick of a running animation would
    // overwrite the target.
    toggleAnimation_->stop();
    if (!everShown_ || shouldReduceMotion()) {
        applyProgress(target);
        return;
    }
    // A change during a run starts the new run from where t stands.
    toggleAnimation_->setStartValue(t_);
    // The duration stays the same for a shorter way: turning back at t = 0.6 still takes the full
    // 260 ms to reach 1.
    toggleAnimation_->setEndValue(target);
    toggleAnimation_->start();
}

void AppSideRail::setGroupStarts(const QSet<int> &groupStarts)
{
    if (groupStarts != groupStarts_) {
        groupStarts_ = groupStarts;
        // Group gaps are spacers that only a rebuild inserts, so updating the items in place would
        // not move them.
        rebuildItems();
    }
}

void AppSideRail::setBody(QWidget *body)
{
    workspace_->setContent(body);
}

QWidget *AppSideRail::body() const
{
    return workspace_->content();
}

void AppSideRail::setFooter(QWidget *footer)
{
    if (footer == footer_) {
        return;
    }
    delete footer_;
    footer_ = footer;
    if (footer_) {
        footerHolder_->layout()->addWidget(footer_);
    }
    // Hiding the empty holder also removes its 12 px bottom inset from the pane.
    footerHolder_->setVisible(footer_ != nullptr);
}

double AppSideRail::labelOpacity() const
{
    return AppSideRailDimens::labelOpacity(t_);
}

int AppSideRail::paneWidth() const
{
    // Rounded to whole pixels for the fixed width: t = 0.33 gives 64 + 44.88, so 109 px.
    return int(std::round(AppSideRailDimens::paneWidth(t_)));
}

bool AppSideRail::isAnimating() const
{
    return toggleAnimation_->state() == QAbstractAnimation::Running;
}

void AppSideRail::showEvent(QShowEvent *event)
{
    // Not reset on hiding, so a later change made while the rail is hidden still animates.
    everShown_ = true;
    QWidget::showEvent(event);
}

void AppSideRail::rebuildItems()
{
    // Deleting a widget also takes it out of its layout, which covers the pinned item in its
    // separate holder. The loop below is then left with the spacers and the stretch.
    qDeleteAll(items_);
    items_.clear();
    while (QLayoutItem *item = listLayout_->takeAt(0)) {
        delete item;
    }

    // Of three destinations, 0 and 1 go into the list and 2 is pinned; a single destination is
    // pinned and the list stays empty.
    const int pinnedIndex = int(destinations_.size()) - 1;
    for (int i = 0; i < destinations_.size(); ++i) {
        auto *item = new RailItem(i, destinations_[i]);
        connect(item, &RailItem::tapped, this, &AppSideRail::destinationSelected);
        if (i == pinnedIndex) {
            pinnedHolder_->layout()->addWidget(item);
        } else {
            if (groupStarts_.contains(i)) {
                listLayout_->addSpacing(groupGap);
            }
            listLayout_->addWidget(item);
        }
        items_ << item;
    }
    // Takes up the spare height so that a short list stays at the top.
    listLayout_->addStretch();
    divider_->setVisible(!destinations_.isEmpty());
    pinnedHolder_->setVisible(!destinations_.isEmpty());
    // New items know neither the selection nor the present label opacity, which matters when the
    // rail is collapsed or animating.
    updateItems();
}

void AppSideRail::updateItems()
{
    const double opacity = labelOpacity();
    for (RailItem *item : std::as_const(items_)) {
        // Looks the destination up by the item's index, so items_ and destinations_ must match in
        // length before this runs.
        item->setDestination(destinations_[item->index()]);
        item->setSelected(item->index() == selectedIndex_);
        item->setLabelOpacity(opacity);
    }
}

void AppSideRail::applyProgress(double t)
{
    // Stored first, because paneWidth and labelOpacity read t_.
    t_ = t;
    const int width = paneWidth();
    pane_->setFixedWidth(width);
    // Place the body now, so that pane, body and collapse tab agree on every frame.
    layout()->activate();
    const double opacity = labelOpacity();
    brandHeader_->setLabelOpacity(opacity);
    for (RailItem *item : std::as_const(items_)) {
        item->setLabelOpacity(opacity);
    }
    // The tab is in no layout and is moved by hand, from the rounded width so that it stays
    // centred on the border: x = 50 collapsed, 186 expanded.
    collapseTab_->move(AppSideRailDimens::collapseTabRect(width).topLeft().toPoint());
}

} // namespace vardek
