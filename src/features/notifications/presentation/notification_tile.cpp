/*
 * Turns a notification into display strings and draws them as a card. The model side answers each
 * role by building the content from the notification; the delegate side reads those roles back
 * into the same struct, so it never sees the notification itself. Both sizeHint and paint run the
 * same layout function, which ties the reserved height to what is drawn. The dense flag is given
 * separately to each side: in the model it picks the time format and the course title, in the
 * delegate the padding and the body line limit, so a list needs the same value in both.
 */
#include "features/notifications/presentation/notification_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace vardek::notifications {

namespace {

struct Metrics {
    QMargins padding;
    int bodyLines;
};

// QMargins takes left, top, right, bottom, so the normal tile has 16 px at the sides and 14 px
// above and below.
Metrics metricsFor(bool dense)
{
    return dense ? Metrics{QMargins(12, 12, 12, 12), 2} : Metrics{QMargins(16, 14, 16, 14), 4};
}

constexpr int dotSize = 7;
constexpr int dotGap = 12;
constexpr int radius = 12;

// Measuring and painting both take the font from here, because the weight can change the metrics.
QFont titleFont(bool unread)
{
    QFont font = AppTheme::textStyle(AppTextRole::titleSmall).font;
    font.setWeight(unread ? QFont::Bold : QFont::Medium);
    return font;
}

// Lays the text out in at most maxLines lines of `width`, the last one elided; returns the lines.
QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // The last allowed line takes all the text that is left, not just its own share, so that
        // elision can show that something was cut. With maxLines 2, this happens when one line is
        // already stored. Text that fits is kept without an ellipsis.
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

struct Layout {
    QStringList bodyLines;
    int height = 0;
};

// Wraps the body and adds up the card's height, without the gap below the card. The vertical steps
// here (3 after the title, 6 before the time, 6 before the course) are repeated in paint and must
// change together.
Layout layoutTile(const NotificationTileContent &c, bool dense, int width)
{
    const Metrics m = metricsFor(dense);
    // The dot's column comes off the text width: a dense card 360 px wide leaves 360 - 24 - 7 - 12
    // = 317. The lower bound of 1 keeps the wrapping width positive in a very narrow view.
    const int textWidth = std::max(1, width - m.padding.left() - m.padding.right() - dotSize - dotGap);
    Layout l;
    const QFont bodyFont = AppTheme::textStyle(AppTextRole::bodySmall).font;
    const QFont labelFont = AppTheme::textStyle(AppTextRole::labelMedium).font;
    l.bodyLines = wrapped(c.body, bodyFont, textWidth, m.bodyLines);
    // For a dense card with a title 20 px high, two body lines of 16 and a label of 14, this gives
    // 12 + 20 + 3 + 32 + 6 + 14 = 87, and the bottom padding makes it 99.
    int h = m.padding.top() + QFontMetrics(titleFont(c.unread)).height() + 3
            + int(l.bodyLines.size()) * QFontMetrics(bodyFont).lineSpacing() + 6 + QFontMetrics(labelFont).height();
    if (c.courseTitle) {
        h += 6 + QFontMetrics(labelFont).height();
    }
    l.height = h + m.padding.bottom();
    return l;
}

// An empty course string becomes no course, undoing the value_or in notificationItemData, so
// layout and painting reserve no row for it.
NotificationTileContent contentOf(const QModelIndex &index)
{
    NotificationTileContent c;
    c.title = index.data(notificationTitleRole).toString();
    c.body = index.data(notificationBodyRole).toString();
    c.time = index.data(notificationTimeRole).toString();
    const QString course = index.data(notificationCourseTitleRole).toString();
    if (!course.isEmpty()) {
        c.courseTitle = course;
    }
    c.unread = index.data(notificationUnreadRole).toBool();
    return c;
}

} // namespace

NotificationTileContent notificationTileContent(const AppNotification &notification, bool dense)
{
    NotificationTileContent c;
    c.title = notification.title;
    c.body = notification.body;
    c.time = dense ? AppDateFormat::contextual(notification.createdAt) : AppDateFormat::full(notification.createdAt);
    if (!dense) {
        const auto course = notification.courseTitle();
        if (course && !course->isEmpty()) {
            c.courseTitle = course;
        }
    }
    c.unread = !notification.isRead;
    return c;
}

// The whole content is rebuilt for each role asked for, date formatting included. Other roles get
// an invalid QVariant, which a view treats as no data.
QVariant notificationItemData(const AppNotification &notification, int role, bool dense)
{
    const NotificationTileContent c = notificationTileContent(notification, dense);
    switch (role) {
    case notificationTitleRole:
        return c.title;
    case notificationBodyRole:
        return c.body;
    case notificationTimeRole:
        return c.time;
    case notificationCourseTitleRole:
        return c.courseTitle.value_or(QString());
    case notificationUnreadRole:
        return c.unread;
    default:
        return {};
    }
}

NotificationTile::NotificationTile(bool dense, QObject *parent) : QStyledItemDelegate(parent), dense_(dense) {}

QSize NotificationTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height depends on wrapping, so a width is needed even when the view passes an empty
    // rectangle; 360 stands in then.
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    return {width, layoutTile(contentOf(index), dense_, width).height + cardGap};
}

void NotificationTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const NotificationTileContent c = contentOf(index);
    const AppColorScheme scheme = AppTheme::colorScheme();
    const Metrics m = metricsFor(dense_);
    // Only the bottom edge moves, so the card keeps the full item width that sizeHint wrapped the
    // body for.
    const QRect card = option.rect.adjusted(0, 0, 0, -cardGap);
    const Layout l = layoutTile(c, dense_, card.width());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1 px outline on pixels and keeps it inside the card.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const QColor fill = c.unread ? AppColorMath::withOpacity(scheme.primary, 0.04) : scheme.surface;
    const QColor edge = c.unread ? AppColorMath::withOpacity(scheme.primary, 0.22) : scheme.outlineVariant;
    // The faint unread tint is blended with the surface colour first, so the list's background
    // does not decide how the card looks.
    painter->fillPath(shape, c.unread ? AppColorMath::alphaBlend(fill, scheme.surface) : fill);
    // The pressed and hovered looks of a pressable card.
    if (option.state & QStyle::State_Sunken) {
        painter->fillPath(shape, AppColorMath::withOpacity(scheme.onSurface, 0.08));
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillPath(shape, AppColorMath::withOpacity(scheme.onSurface, 0.04));
    }
    painter->setPen(QPen(edge, 1));
    painter->drawPath(shape);

    const int left = card.left() + m.padding.left();
    const int top = card.top() + m.padding.top();
    const QRectF dot(left, top + 7, dotSize, dotSize);
    if (c.unread) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.primary);
    } else {
        painter->setPen(QPen(scheme.outlineVariant, 1));
        painter->setBrush(Qt::NoBrush);
    }
    painter->drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));

    // Text starts 19 px right of the padding for read and unread cards alike, since the ring takes
    // the same room as the filled dot.
    const int textLeft = left + dotSize + dotGap;
    const int textWidth = card.right() - m.padding.right() - textLeft;
    int y = top;
    const QFont title = titleFont(c.unread);
    painter->setFont(title);
    painter->setPen(scheme.onSurface);
    const QFontMetrics titleMetrics(title);
    painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(c.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 3;

    const AppTextStyle body = AppTheme::textStyle(AppTextRole::bodySmall);
    painter->setFont(body.font);
    painter->setPen(body.color.isValid() ? body.color : scheme.onSurface);
    const int bodyLine = QFontMetrics(body.font).lineSpacing();
    // y moves on by one line spacing per wrapped line, the same amount layoutTile counted for it.
    for (const QString &line : l.bodyLines) {
        painter->drawText(QRect(textLeft, y, textWidth, bodyLine), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += bodyLine;
    }
    y += 6;

    const QFont label = AppTheme::textStyle(AppTextRole::labelMedium).font;
    const QFontMetrics labelMetrics(label);
    painter->setFont(label);
    painter->setPen(scheme.onSurfaceVariant);
    painter->drawText(QRect(textLeft, y, textWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, c.time);
    if (c.courseTitle) {
        y += labelMetrics.height() + 6;
        painter->drawText(QRect(textLeft, y, textWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          labelMetrics.elidedText(*c.courseTitle, Qt::ElideRight, textWidth));
    }
    // The view shares this painter between items, so pen, brush, font and render hint must not
    // leak into the next one.
    painter->restore();
}

} // namespace vardek::notifications
