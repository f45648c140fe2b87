/*
 * Draws the lock mark in code and uses it in two places, a view that fills the space of a locked
 * course and a dialog opened on demand. The view builds its column once, in the constructor, from
 * an explanation it keeps a copy of; after that resizeEvent only adjusts the column's width. The
 * dialog needs no more than the status, since its reason comes from lockedReason and so repeats
 * the wording of the card.
 */
#include "features/enrollments/presentation/enrollment_lock_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "features/enrollments/presentation/enrollment_card_rules.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vardek::enrollments {

// Paints at twice the size with a device pixel ratio of 2, so the coordinates below stay in
// logical pixels while the mark has detail for dense screens. For size 36 the pixmap is 72 × 72
// pixels, the stroke 3 and the ring runs from 5.04 to 30.96 on both axes. Every measure is a share
// of the size, so the 20 px dialog icon keeps the same proportions.
QIcon lockMark(bool expired, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = size / 12.0;
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle(size * 0.14, size * 0.14, size * 0.72, size * 0.72);
    p.drawEllipse(circle);
    if (expired) {
        // Clock hands, struck through.
        const QPointF c = circle.center();
        p.drawLine(c, QPointF(c.x(), c.y() - size * 0.22));
        p.drawLine(c, QPointF(c.x() + size * 0.16, c.y()));
        p.drawLine(QPointF(size * 0.1, size * 0.1), QPointF(size * 0.9, size * 0.9));
    } else {
        // At size 36 the bar goes from (9, 27) to (27, 9) and ends at the ring, whereas the strike
        // of the expired mark leans the other way and sticks out beyond it.
        p.drawLine(QPointF(size * 0.25, size * 0.75), QPointF(size * 0.75, size * 0.25));
    }
    return QIcon(pixmap);
}

EnrollmentLockView::EnrollmentLockView(const EnrollmentLockExplanation &explanation, QWidget *parent)
    : QWidget(parent), explanation_(explanation)
{
    const QColor muted = AppTheme::colorScheme().onSurfaceVariant;
    auto *column = new QWidget;
    column_ = column;
    column->setMaximumWidth(kColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *mark = new QLabel;
    mark->setPixmap(lockMark(explanation.isExpired, muted, 36).pixmap(36, 36));
    mark->setAlignment(Qt::AlignCenter);
    layout->addWidget(mark);
    layout->addSpacing(16);
    title_ = styledLabel(explanation.title, AppTheme::textStyle(AppTextRole::titleMedium));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addSpacing(8);
    AppTextStyle body = AppTheme::textStyle(AppTextRole::bodyMedium);
    body.color = muted;
    message_ = styledLabel(explanation.message, body);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);

    // The column is as wide as the view allows up to 360 px (resizeEvent), centred between
    // stretches: an item placed by an alignment gets its size hint, and a word-wrapped label's
    // hint is a guess at another width than it then has, which cut the texts.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, kInset);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}

void EnrollmentLockView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The inset counts on both sides: a view 300 wide gives a column of 252, one 600 wide is held
    // at 360, and one 40 wide gives 0 instead of a negative width.
    const int width = std::clamp(this->width() - 2 * kInset, 0, kColumnWidth);
    // The minimum width is compared too, because the layout may have given the column the right
    // width by chance without it being fixed. When both match, the call is skipped and no new
    // layout is asked for.
    if (column_->width() != width || column_->minimumWidth() != width) {
        column_->setFixedWidth(width);
    }
}

void showLockedExplanation(QWidget *context, EnrollmentStatus status)
{
    const bool expired = status == EnrollmentStatus::expired;
    const AppModalBuilder builder = [expired, status](AppModalRoute &route) -> QWidget * {
        auto *text = new QLabel;
        text->setWordWrap(true);
        setStyledText(text, lockedReason(status), AppTheme::textStyle(AppTextRole::bodyMedium));
        // The button holds the route by reference, so the route must outlive it. The result true
        // goes nowhere, as the return value of openAppModal is dropped below.
        auto *ok = new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [&route] { route.closeWith(true); });
        auto *frame = new AppDialogFrame(expired ? QStringLiteral("Enrollment expired")
                                                 : QStringLiteral("Enrollment cancelled"),
                                         text, {ok});
        frame->setIcon(lockMark(expired, AppTheme::colorScheme().primary, 20));
        frame->setMaxWidth(520);
        frame->setHeightFactor(0.85);
        frame->setScrollable(true);
        return frame;
    };
    (void)openAppModal(context, builder, AppModalRoute::Options{});
}

} // namespace vardek::enrollments
