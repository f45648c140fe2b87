/*
 * Draws the avatar, badge and check box pieces that the card and table delegates place in their
 * own layouts. Each function takes its geometry from the caller, reads its colours from the
 * current scheme or tones, and saves and restores the painter, so the caller's pen, brush and font
 * survive the call. Nothing is kept between calls.
 */
#include "features/administration/users/presentation/user_paint.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_tones.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/feedback/status_pill_style.h"

#include <QPainter>

namespace vardek::admin_users {

namespace {

// Neutral leaves the switch and shares the final return, which also catches a value outside the
// enum. With no default label, a compiler can warn when a new tone is not handled.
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

} // namespace

void paintUserAvatar(QPainter *painter, const QRect &rect, const QString &firstName, const QFont &base)
{
    const AppColorScheme &scheme = appColorScheme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(scheme.primaryContainer);
    painter->drawEllipse(rect);
    QFont letterFont = base;
    // The letter's size follows the avatar's width, so the 44 px card avatar and the 34 px table
    // avatar use the same code. The fraction is cut off, since pixel sizes are whole numbers.
    letterFont.setPixelSize(int(avatarLetterFontSize(rect.width())));
    letterFont.setBold(true);
    painter->setFont(letterFont);
    painter->setPen(scheme.onPrimaryContainer);
    painter->drawText(rect, Qt::AlignCenter, avatarLetter(firstName));
    painter->restore();
}

int paintUserBadges(QPainter *painter, const QList<UserBadge> &badges, QPoint origin, int right, const QWidget *widget)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Family and other traits come from whatever font the painter holds at the call; only size and
    // weight are fixed here.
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
        // A pill wraps only if another stands before it in the row, so one wider than the space
        // stays where it is and leaves no empty row. From x 16 with right at 200, a 100 px pill
        // moves x to 122; a 90 px pill would end at 212, so it goes back to x 16, 28 px lower.
        if (x > origin.x() && x + width > right) {
            x = origin.x();
            y += userBadgeHeight + 6;
        }
        const PillColors colors = statusPillColors(pillTone(badge.tone), tones);
        const QRect pill(x, y, width, userBadgeHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.background);
        // A radius of half the height makes the ends full half circles.
        painter->drawRoundedRect(pill, userBadgeHeight / 2.0, userBadgeHeight / 2.0);
        int textX = x + StatusPillMetrics::paddingHorizontal;
        if (badge.dot) {
            painter->setBrush(colors.foreground);
            painter->drawEllipse(QRect(textX, y + (userBadgeHeight - StatusPillMetrics::dotSize) / 2,
                                       StatusPillMetrics::dotSize, StatusPillMetrics::dotSize));
            textX += dot;
        }
        painter->setFont(font);
        painter->setPen(colors.foreground);
        painter->drawText(QRect(textX, y, width, userBadgeHeight), Qt::AlignVCenter | Qt::AlignLeft, badge.text);
        x += width + 6;
    }
    painter->restore();
    // From y 10, two rows give 10 + 28 + 22 = 60. An empty list still counts as one row.
    return y + userBadgeHeight;
}

void paintSelectionBox(QPainter *painter, const QRect &box, bool checked)
{
    const AppColorScheme &scheme = appColorScheme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(checked ? scheme.primary : scheme.outline, 2));
    // An unticked box has no fill of its own, so the card or row colour shows through.
    painter->setBrush(checked ? scheme.primary : QColor(Qt::transparent));
    painter->drawRoundedRect(box, 3, 3);
    if (checked) {
        painter->setPen(QPen(scheme.onPrimary, 2));
        // The tick's three points are fixed offsets for an 18 px box and do not scale with another
        // size.
        painter->drawPolyline(QPolygon({box.topLeft() + QPoint(4, 9), box.topLeft() + QPoint(8, 13),
                                        box.topLeft() + QPoint(14, 5)}));
    }
    painter->restore();
}

} // namespace vardek::admin_users
