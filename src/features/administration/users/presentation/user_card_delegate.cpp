#include "features/administration/users/presentation/user_card_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_tones.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/feedback/status_pill_style.h"
#include "features/administration/users/domain/user_list_rules.h"
#include "features/administration/users/presentation/user_rows_model.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>

namespace vardek::admin_users {

namespace {

constexpr int avatarSize = 44;
constexpr int badgeHeight = 22;

PillTone pillTone(UserBadgeTone tone)
{
    switch (tone) {
    case UserBadgeTone::success:
        return PillTone::success;
    case UserBadgeTone::critical:
        return PillTone::critical;
    case UserBadgeTone::brand:
        return PillTone::brand;
    case UserBadgeTone::neutral:
        break;
    }
    return PillTone::neutral;
}

// Paints the badges from `origin`, wrapping inside `right`; returns the bottom of the last row.
int paintBadges(QPainter *painter, const QList<UserBadge> &badges, QPoint origin, int right, const QWidget *widget)
{
    QFont font = painter->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Weight(StatusPillMetrics::labelWeight));
    const QFontMetrics metrics(font);
    const AppTones tones = AppTonesContext::tones(widget);
    int x = origin.x();
    int y = origin.y();
    for (const UserBadge &badge : badges) {
        const int dot = badge.dot ? StatusPillMetrics::dotSize + StatusPillMetrics::dotGap : 0;
        const int width = 2 * StatusPillMetrics::paddingHorizontal + dot + metrics.horizontalAdvance(badge.text);
        if (x > origin.x() && x + width > right) {
            x = origin.x();
            y += badgeHeight + 6;
        }
        const PillColors colors = statusPillColors(pillTone(badge.tone), tones);
        const QRect pill(x, y, width, badgeHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.background);
        painter->drawRoundedRect(pill, badgeHeight / 2.0, badgeHeight / 2.0);
        int textX = x + StatusPillMetrics::paddingHorizontal;
        if (badge.dot) {
            painter->setBrush(colors.foreground);
            painter->drawEllipse(QRect(textX, y + (badgeHeight - StatusPillMetrics::dotSize) / 2,
                                       StatusPillMetrics::dotSize, StatusPillMetrics::dotSize));
            textX += dot;
        }
        painter->setFont(font);
        painter->setPen(colors.foreground);
        painter->drawText(QRect(textX, y, width, badgeHeight), Qt::AlignVCenter | Qt::AlignLeft, badge.text);
        x += width + 6;
    }
    return y + badgeHeight;
}

} // namespace

UserCardDelegate::UserCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void UserCardDelegate::setSelection(bool selecting, QStringList selectedIds)
{
    selecting_ = selecting;
    selectedIds_ = std::move(selectedIds);
}

QSize UserCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A list card is as wide as the view; a grid card at most 360 px.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() - 12 : maxGridCardWidth;
    if (grid_) {
        const auto *list = qobject_cast<const QListView *>(view);
        const QSize cell = list ? list->gridSize() : QSize();
        return {cell.isValid() ? cell.width() - 12 : std::min(width, maxGridCardWidth), gridCardHeight};
    }
    // One row of 44 px plus 12 px above and below; the compact card adds the badge row.
    return {width, width >= wideCardWidth ? 12 + avatarSize + badgeHeight + 12 : 12 + avatarSize + 10 + badgeHeight + 12};
}

void UserCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const UserRowsModel *>(index.model());
    if (!model || index.row() >= model->users().size()) {
        return;
    }
    const AdminUser &user = model->users().at(index.row());
    const AppColorScheme &scheme = appColorScheme();
    const bool selected = selecting_ && selectedIds_.contains(user.id);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = selected ? scheme.primary : scheme.outline;
    QColor fill = scheme.surface;
    if (selected) {
        border.setAlphaF(0.35);
        fill = scheme.primary;
        fill.setAlphaF(0.06);
    }
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 12, 12);
    if (option.state & QStyle::State_Sunken) {
        QColor pressed = scheme.primary;
        pressed.setAlphaF(0.05);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pressed);
        painter->drawRoundedRect(card, 12, 12);
    }

    const QRect content = option.rect.adjusted(16, 12, -12, -12);
    const bool wide = content.width() + 28 >= wideCardWidth;
    int x = content.left();
    if (selecting_) {
        const QRect box(x, content.top() + (avatarSize - 18) / 2, 18, 18);
        painter->setPen(QPen(selected ? scheme.primary : scheme.outline, 2));
        painter->setBrush(selected ? scheme.primary : QColor(Qt::transparent));
        painter->drawRoundedRect(box, 3, 3);
        if (selected) {
            painter->setPen(QPen(scheme.onPrimary, 2));
            painter->drawPolyline(QPolygon({box.topLeft() + QPoint(4, 9), box.topLeft() + QPoint(8, 13),
                                            box.topLeft() + QPoint(14, 5)}));
        }
        x += 18 + (wide ? 6 : 4);
    }
    const QRect avatar(x, content.top(), avatarSize, avatarSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(scheme.primaryContainer);
    painter->drawEllipse(avatar);
    QFont letterFont = option.font;
    letterFont.setPixelSize(int(avatarLetterFontSize(avatarSize)));
    letterFont.setBold(true);
    painter->setFont(letterFont);
    painter->setPen(scheme.onPrimaryContainer);
    painter->drawText(avatar, Qt::AlignCenter, avatarLetter(user.firstName));
    x = avatar.right() + 1 + 12;

    int right = content.right();
    if (!selecting_) {
        // The chevron of 22 px at the end.
        const QRect chevron(right - 22, content.top() + (avatarSize - 22) / 2, 22, 22);
        painter->setPen(QPen(scheme.onSurfaceVariant, 2));
        painter->drawPolyline(QPolygon({chevron.center() + QPoint(-3, -6), chevron.center() + QPoint(3, 0),
                                        chevron.center() + QPoint(-3, 6)}));
        right = chevron.left() - 8;
    }

    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::ExtraBold);
    QFont emailFont = option.font;
    emailFont.setPixelSize(12);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics emailMetrics(emailFont);
    const int textWidth = std::max(0, right - x);
    painter->setFont(nameFont);
    painter->setPen(scheme.onSurface);
    painter->drawText(QRect(x, content.top(), textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(user.fullName(), Qt::ElideRight, textWidth));
    painter->setFont(emailFont);
    painter->setPen(scheme.onSurfaceVariant);
    const int emailTop = content.top() + nameMetrics.height();
    painter->drawText(QRect(x, emailTop, textWidth, emailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      emailMetrics.elidedText(user.email, Qt::ElideRight, textWidth));

    const QList<UserBadge> badges = userCardBadges(user);
    if (wide) {
        paintBadges(painter, badges, QPoint(x, emailTop + emailMetrics.height() + 8), right, option.widget);
    } else {
        paintBadges(painter, badges, QPoint(content.left(), content.top() + avatarSize + 10), content.right(),
                    option.widget);
    }
    painter->restore();
}

} // namespace vardek::admin_users
