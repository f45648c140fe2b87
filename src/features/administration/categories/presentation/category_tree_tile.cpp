/*
 * Shows one category as a card and builds its subtree only when asked. The constructor makes the
 * card alone; the first toggle() adds a tile for each direct child, one depth further, and later
 * calls show or hide those same widgets. A left click on the card's area comes through the event
 * filter to toggle(), while a menu choice goes through choose() to the callback, which is copied
 * down to the child tiles.
 */
#include "features/administration/categories/presentation/category_tree_tile.h"

#include "core/theme/app_colors.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/menus/menu_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vardek::admin_categories {

namespace {

QLabel *glyphLabel(KitGlyph glyph, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(tintedPixmap(kitGlyph(glyph), size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

// The arguments are moved into the members, so the body has to read node_ and not node. A leaf
// leaves chevron_ and count_ null, which users of chevron() and countLabel() must allow for.
CategoryTreeTile::CategoryTreeTile(CategoryNode node, OnAction onAction, int depth, QWidget *parent)
    : QWidget(parent), node_(std::move(node)), onAction_(std::move(onAction)), depth_(depth)
{
    const AppColorScheme scheme = appColorScheme();
    const bool hasChildren = !node_.children.isEmpty();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->setSpacing(2);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("category-card"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The #category-card selector keeps the border on the card; without a selector the rule would
    // also apply to the widgets inside it.
    card->setStyleSheet(QStringLiteral("#category-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(scheme.surface.name(), scheme.outlineVariant.name()));
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(0, 0, 4, 0);
    cardRow->setSpacing(0);

    area_ = new QWidget(card);
    area_->setObjectName(QStringLiteral("category-area"));
    auto *row = new QHBoxLayout(area_);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(0);
    if (hasChildren) {
        chevron_ = glyphLabel(KitGlyph::chevronRight, 20, scheme.onSurfaceVariant, area_);
        row->addWidget(chevron_);
        row->addSpacing(8);
        area_->setCursor(Qt::PointingHandCursor);
    }
    auto *badge = new QWidget(area_);
    badge->setObjectName(QStringLiteral("category-badge"));
    badge->setAttribute(Qt::WA_StyledBackground);
    QColor tint = scheme.primary;
    tint.setAlphaF(0.08);
    // HexArgb keeps the alpha in the colour string: 0.08 becomes 20 of 255, so the string starts
    // with #14. The default name() would drop it and give a solid badge.
    badge->setStyleSheet(QStringLiteral("#category-badge { background: %1; border-radius: 8px; }").arg(tint.name(QColor::HexArgb)));
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 8, 8, 8);
    badgeLayout->addWidget(glyphLabel(hasChildren ? KitGlyph::folder : KitGlyph::label, 18, scheme.primary, badge));
    row->addWidget(badge);
    row->addSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(node_.name, area_);
    // QLabel guesses the format by default, so a name that holds markup would be shown as rich
    // text.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("category-name"));
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    // An explicit minimum replaces the label's own, which is the width of the whole text, so a
    // long name is cut off instead of widening the card.
    name->setMinimumWidth(40);
    texts->addWidget(name);
    if (node_.description && !node_.description->isEmpty()) {
        auto *description = new QLabel(*node_.description, area_);
        description->setTextFormat(Qt::PlainText);
        description->setObjectName(QStringLiteral("category-description"));
        description->setWordWrap(true);
        // Room for two lines and 2 pixels to spare: a line spacing of 16 gives 34. Further lines
        // are cut off.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
        texts->addWidget(description);
    }
    row->addLayout(texts, 1);
    if (hasChildren) {
        row->addSpacing(8);
        count_ = new QLabel(QString::number(node_.children.size()), area_);
        count_->setObjectName(QStringLiteral("category-count"));
        QFont countFont = count_->font();
        countFont.setWeight(QFont::DemiBold);
        count_->setFont(countFont);
        count_->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
        row->addWidget(count_);
    }
    area_->installEventFilter(this);
    cardRow->addWidget(area_, 1);

    menu_ = new AppPopupMenuButton([] {
        QList<AppMenuEntry *> entries;
        const std::pair<CategoryTileAction, QString> items[] = {{CategoryTileAction::addChild, QStringLiteral("Add sub-category")},
                                                                {CategoryTileAction::edit, QStringLiteral("Edit")},
                                                                {CategoryTileAction::remove, QStringLiteral("Delete")}};
        for (const auto &[action, text] : items) {
            // The action travels as its number (edit is 1) and is cast back in the handler below.
            auto *item = new AppPopupMenuItem(int(action), text);
            item->setItemHeight(40);
            item->setPadding(QMargins(14, 0, 14, 0));
            entries.append(item);
        }
        return entries;
    });
    menu_->setTooltip(QStringLiteral("Category actions"));
    menu_->setIcon(kitGlyph(KitGlyph::moreHorizontal));
    connect(menu_, &AppPopupMenuButton::selected, this, [this](const QVariant &value) {
        // addChild has the value 0, so validity is tested and not the number.
        if (value.isValid()) {
            choose(CategoryTileAction(value.toInt()));
        }
    });
    cardRow->addWidget(menu_, 0, Qt::AlignVCenter);
    auto *cardLine = new QHBoxLayout;
    // Each tile indents itself by its full depth, 48 pixels at depth 2. The children's container
    // must therefore keep its left margin at 0, or the indents would add up.
    cardLine->setContentsMargins(depth * 24, 0, 0, 0);
    cardLine->addWidget(card);
    outer->addLayout(cardLine);
}

void CategoryTreeTile::toggle()
{
    if (node_.children.isEmpty()) {
        return;
    }
    expanded_ = !expanded_;
    // Built once and then kept, so a child that was open is still open when its parent is expanded
    // again.
    if (expanded_ && !children_) {
        children_ = new QWidget(this);
        childrenLayout_ = new QVBoxLayout(children_);
        childrenLayout_->setContentsMargins(0, 0, 0, 0);
        childrenLayout_->setSpacing(0);
        for (const CategoryNode &child : std::as_const(node_.children)) {
            childrenLayout_->addWidget(new CategoryTreeTile(child, onAction_, depth_ + 1, children_));
        }
        layout()->addWidget(children_);
    }
    if (children_) {
        children_->setVisible(expanded_);
    }
    showChevron();
}

void CategoryTreeTile::showChevron()
{
    if (chevron_) {
        chevron_->setPixmap(tintedPixmap(kitGlyph(expanded_ ? KitGlyph::expandMore : KitGlyph::chevronRight), 20,
                                         appColorScheme().onSurfaceVariant, devicePixelRatioF()));
    }
}

void CategoryTreeTile::choose(CategoryTileAction action)
{
    // Calling an empty std::function throws, so a tile without a callback ignores the choice.
    if (onAction_) {
        onAction_(node_, action);
    }
}

QList<CategoryTreeTile *> CategoryTreeTile::childTiles() const
{
    if (!expanded_ || !children_) {
        return {};
    }
    return children_->findChildren<CategoryTreeTile *>(Qt::FindDirectChildrenOnly);
}

bool CategoryTreeTile::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the rectangle is checked: dragging off the area cancels the click.
    if (watched == area_ && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && area_->rect().contains(mouse->position().toPoint())) {
            toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vardek::admin_categories
