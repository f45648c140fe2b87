#pragma once

// Painting shared by the users table and the user cards: the letter avatar, the status and role
// pills, and the selection check box.

#include "features/administration/users/domain/user_list_rules.h"

#include <QList>
#include <QPoint>
#include <QRect>

class QPainter;
class QWidget;

namespace vardek::admin_users {

inline constexpr int userBadgeHeight = 22;

// The round avatar with the first letter of the first name ("?" when it is empty).
void paintUserAvatar(QPainter *painter, const QRect &rect, const QString &firstName, const QFont &base);
// The pills from `origin`, wrapping inside `right`, 6 px apart; returns the bottom of the last row.
int paintUserBadges(QPainter *painter, const QList<UserBadge> &badges, QPoint origin, int right, const QWidget *widget);
// An 18 px check box, ticked when `checked`.
void paintSelectionBox(QPainter *painter, const QRect &box, bool checked);

} // namespace vardek::admin_users
