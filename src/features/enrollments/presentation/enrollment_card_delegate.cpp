/*
 * Draws each enrolment as a card and turns clicks on it into signals. enrollmentCardContent
 * supplies what the card says and layOutEnrollmentCard works out its rectangles; sizeHint, paint,
 * editorEvent and helpEvent run both again from the row's enrolment, so the boxes that are drawn
 * are also the ones that are hit. The measuring helpers and the paint helpers share styles, gaps
 * and wrapping: a change to one needs the same change in its partner, or text would leave the
 * height reserved for it.
 */
#include "features/enrollments/presentation/enrollment_card_delegate.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_tones.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "core/widgets/feedback/progress_bar.h"
#include "core/widgets/feedback/status_pill_style.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>

#include <algorithm>

namespace vardek::enrollments {

namespace {

// Counted in the row's height but left out of the card's rectangle, so a click in this gap is not
// handled.
constexpr int kSpaceBelow = 10;
constexpr qreal kRadius = 12;
constexpr int kButtonHeight = 44;
constexpr int kChatSize = 44;
constexpr int kProgressBarMaxWidth = 160;

// Measuring and painting take their fonts from the same style functions, so a change here moves
// the wrapping and the heights together.
AppTextStyle titleStyle()
{
    AppTextStyle style = AppTheme::textStyle(AppTextRole::titleMedium).withWeight(600);
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    return style;
}
AppTextStyle pillStyle()
{
    return AppTheme::textStyle(AppTextRole::labelMedium).withWeight(StatusPillMetrics::labelWeight);
}
AppTextStyle smallStyle()
{
    return AppTheme::textStyle(AppTextRole::bodySmall);
}
AppTextStyle buttonStyle()
{
    return AppTheme::textStyle(AppTextRole::labelLarge).withWeight(AppButtonMetrics::labelWeight);
}

// Rounded up, so a spacing of 19.2 gives rows of 20 and stacked lines do not run into each other.
int lineHeight(const AppTextStyle &style)
{
    return qCeil(QFontMetricsF(style.font).lineSpacing());
}

// The text cut into at most `maxLines` lines of `width`, the last one elided.
QStringList wrapLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The floor of 1 keeps the line width positive when the caller has no room left.
        line.setLineWidth(std::max(1, width));
        const QString part = text.mid(line.textStart(), line.textLength());
        // The last permitted line takes all the remaining text and not only its own share, so that
        // elidedText sees the overflow and marks it; a remainder that fits stays whole. simplified
        // turns line breaks in it into spaces.
        if (lines.size() == maxLines - 1) {
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << part.trimmed();
    }
    layout.endLayout();
    // At least one line comes back, so an empty title still takes up one line of height.
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

int pillHeight()
{
    return lineHeight(pillStyle()) + 2 * StatusPillMetrics::paddingVertical;
}

int pillWidth(const QString &label)
{
    // The parts are those paintPill lays out from left to right: padding, dot, gap, label,
    // padding. placeTexts may still cut the sum down to the column's width.
    return QFontMetrics(pillStyle().font).horizontalAdvance(label) + 2 * StatusPillMetrics::paddingHorizontal +
           StatusPillMetrics::dotSize + StatusPillMetrics::dotGap;
}

int ctaWidth(const QString &label)
{
    return QFontMetrics(buttonStyle().font).horizontalAdvance(label) + 2 * AppButtonMetrics::paddingHorizontal;
}

QString progressText(int progress)
{
    return QStringLiteral("%1% complete").arg(progress);
}

// The secondary line's texts, top to bottom (the progress row is drawn apart).
QStringList secondaryTexts(const EnrollmentCardContent &c)
{
    // A locked card gives its reason alone, even when an expiry text is set.
    if (c.state == LearningState::locked) {
        return {c.lockedReason};
    }
    return c.expiry.isEmpty() ? QStringList{} : QStringList{c.expiry};
}

int secondaryHeight(const EnrollmentCardContent &c, int width)
{
    // Adds up the same steps paintSecondary takes. A progress row of 16 with an expiry text that
    // wraps to two lines of 17 gives 16 + 4 + 34 = 54; a card with neither progress nor texts
    // gives 0.
    int height = 0;
    if (c.progress) {
        height = std::max(3, lineHeight(AppTheme::textStyle(AppTextRole::labelMedium)));
        if (!c.expiry.isEmpty()) {
            height += 4;
        }
    }
    const QStringList texts = secondaryTexts(c);
    for (const QString &text : texts) {
        height += int(wrapLines(text, smallStyle().font, width, 2).size()) * lineHeight(smallStyle());
    }
    return height;
}

// Title, pill and secondary line from `top` in a column of `width` at `left`; returns the bottom.
int placeTexts(const EnrollmentCardContent &c, EnrollmentCardLayout &out, int left, int top, int width)
{
    const int titleLines = int(wrapLines(c.title, titleStyle().font, width, 2).size());
    out.title = QRect(left, top, width, titleLines * lineHeight(titleStyle()));
    // QRect::bottom is the last row inside the rectangle, so 1 is added before the gap of 8: a
    // title at 14 with height 40 has its bottom at 53, and the next part starts at 62.
    int y = out.title.bottom() + 1 + 8;
    if (c.pill) {
        out.pill = QRect(left, y, std::min(width, pillWidth(c.pill->label)), pillHeight());
        y = out.pill.bottom() + 1 + 8;
    }
    // With nothing to show the height is 0 and the returned bottom equals y, so the gap of 8 above
    // it remains.
    out.secondary = QRect(left, y, width, secondaryHeight(c, width));
    return out.secondary.bottom() + 1;
}

void paintTitle(QPainter &p, const EnrollmentCardContent &c, const QRect &rect)
{
    AppTextStyle style = titleStyle();
    p.setFont(style.font);
    p.setPen(c.mutedTitle ? AppTheme::colorScheme().onSurfaceVariant : style.color);
    // Wraps again at the width placeTexts measured with, which gives the same number of lines as
    // the rectangle has room for.
    const QStringList lines = wrapLines(c.title, style.font, rect.width(), 2);
    const int step = lineHeight(style);
    for (int i = 0; i < lines.size(); ++i) {
        p.drawText(QRect(rect.left(), rect.top() + i * step, rect.width(), step), Qt::AlignLeft | Qt::AlignVCenter,
                   lines.at(i));
    }
}

void paintPill(QPainter &p, const EnrollmentCardPill &pill, const QRect &rect, const AppTones &tones)
{
    const PillColors colors = statusPillColors(pill.tone, tones);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.background);
    p.drawRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    const int dotX = rect.left() + StatusPillMetrics::paddingHorizontal;
    p.setBrush(colors.foreground);
    // QRect::center names a whole pixel, so 0.5 moves the dot to that pixel's middle: in a pill at
    // 0 with height 21 the centre is 10 and the dot is centred on 10.5.
    p.drawEllipse(QRectF(dotX, rect.center().y() - StatusPillMetrics::dotSize / 2.0 + 0.5, StatusPillMetrics::dotSize,
                         StatusPillMetrics::dotSize));
    p.setFont(pillStyle().font);
    p.setPen(colors.foreground);
    p.drawText(rect.adjusted(StatusPillMetrics::paddingHorizontal + StatusPillMetrics::dotSize + StatusPillMetrics::dotGap,
                             0, -StatusPillMetrics::paddingHorizontal, 0),
               Qt::AlignLeft | Qt::AlignVCenter, pill.label);
}

void paintSecondary(QPainter &p, const EnrollmentCardContent &c, const QRect &rect)
{
    int y = rect.top();
    if (c.progress) {
        const AppTextStyle label = AppTheme::textStyle(AppTextRole::labelMedium);
        const int rowHeight = std::max(3, lineHeight(label));
        const QString text = progressText(*c.progress);
        const int textWidth = QFontMetrics(label.font).horizontalAdvance(text);
        // The label gets its width first and the bar takes what is left. With a label of 90, a
        // width of 200 leaves a bar of 102, a width of 400 is held to 160, and a width of 80
        // leaves no bar.
        const int barWidth = std::clamp(rect.width() - textWidth - 8, 0, kProgressBarMaxWidth);
        const QRectF bar(rect.left(), y + (rowHeight - 3) / 2.0, barWidth, 3);
        const AppColorScheme scheme = AppTheme::colorScheme();
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.surfaceContainerHighest);
        p.drawRoundedRect(bar, 1.5, 1.5);
        p.setBrush(scheme.primary);
        // The fill goes over the track drawn just before. Dividing by 100.0 keeps the fraction, so
        // 45 becomes 0.45 where an integer division would give 0.
        p.drawRoundedRect(QRectF(bar.left(), bar.top(), progressFillWidth(*c.progress / 100.0, barWidth), 3), 1.5, 1.5);
        p.setFont(label.font);
        p.setPen(label.color);
        p.drawText(QRect(rect.left() + barWidth + 8, y, textWidth + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
        // The same condition as in secondaryHeight, so the expiry text starts where the height was
        // reserved for it.
        y += rowHeight + (c.expiry.isEmpty() ? 0 : 4);
    }
    const AppTextStyle small = smallStyle();
    p.setFont(small.font);
    p.setPen(small.color);
    const QStringList texts = secondaryTexts(c);
    for (const QString &text : texts) {
        const QStringList lines = wrapLines(text, small.font, rect.width(), 2);
        for (const QString &line : lines) {
            p.drawText(QRect(rect.left(), y, rect.width(), lineHeight(small)), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight(small);
        }
    }
}

void paintButton(QPainter &p, const QString &label, AppButtonVariant variant, const QRect &rect)
{
    // The button keeps its rest colours under the pointer; hovering is shown by the tint that
    // paint lays over the whole card.
    const AppButtonColors colors = appButtonColors(variant, AppButtonState::rest);
    p.setPen(colors.border.width > 0 ? QPen(colors.border.color, colors.border.width) : QPen(Qt::NoPen));
    p.setBrush(colors.background);
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), AppButtonMetrics::defaultRadius,
                      AppButtonMetrics::defaultRadius);
    p.setFont(buttonStyle().font);
    p.setPen(colors.foreground);
    p.drawText(rect, Qt::AlignCenter, label);
}

// Two overlapping speech bubbles.
void paintChatGlyph(QPainter &p, const QRect &rect)
{
    const QColor ink = AppTheme::colorScheme().onSurfaceVariant;
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The brush left behind by the button would otherwise fill the bubbles and hide where their
    // outlines cross.
    p.setBrush(Qt::NoBrush);
    const QPointF c = QRectF(rect).center();
    p.drawRoundedRect(QRectF(c.x() - 9, c.y() - 8, 13, 10), 3, 3);
    p.drawRoundedRect(QRectF(c.x() - 3, c.y() - 2, 13, 10), 3, 3);
}

} // namespace

// Depends only on the content and on the row's left, top and width; the row's height is not read,
// which lets sizeHint call it before a height is known.
EnrollmentCardLayout layOutEnrollmentCard(const EnrollmentCardContent &c, const QRect &row)
{
    EnrollmentCardLayout out;
    const int width = row.width();
    const int ctaW = ctaWidth(c.ctaLabel);
    int cardHeight = 0;
    if (usesRowBody(width)) {
        const int top = row.top() + 14;
        out.cover = QRect(row.left() + 16, top, 120, 68);
        // right is the last pixel in use, hence the + 1 and - 1 below. In a row from 0 with width
        // 600 it is 583, the chat box covers 540 to 583, and the button then ends at 531, 8 pixels
        // before it.
        int right = row.right() - 16;
        if (c.hasChat) {
            out.chat = QRect(right - kChatSize + 1, 0, kChatSize, kChatSize);
            right = out.chat.left() - 1 - 8;
        }
        // The top stays 0 for now: the vertical middle is known only once the texts have been
        // measured, and they need the button's left edge first.
        out.cta = QRect(right - ctaW + 1, 0, ctaW, kButtonHeight);
        const int textLeft = out.cover.right() + 1 + 16;
        // The floor of 40 keeps a usable text column when a wide button leaves less room than
        // that.
        const int textWidth = std::max(40, out.cta.left() - 16 - textLeft);
        const int textBottom = placeTexts(c, out, textLeft, top, textWidth);
        // The tallest part sets the height, and 28 is the margin of 14 above and below. Texts of
        // 90 give a card of 118 with the button 23 below the content's top; texts of 50 fall back
        // to the cover's 68 and a card of 96.
        const int inner = std::max({68, textBottom - top, kButtonHeight});
        cardHeight = inner + 28;
        const int middle = top + inner / 2;
        out.cta.moveTop(middle - kButtonHeight / 2);
        if (c.hasChat) {
            out.chat.moveTop(middle - kChatSize / 2);
        }
    } else {
        // In the stacked body the cover spans the card from edge to edge and the texts begin 182
        // below the row's top, 168 for the cover and 14 for the gap.
        out.cover = QRect(row.left(), row.top(), width, 168);
        const int left = row.left() + 16;
        const int textWidth = std::max(40, width - 32);
        const int textBottom = placeTexts(c, out, left, out.cover.bottom() + 1 + 14, textWidth);
        out.cta = QRect(left, textBottom + 14, ctaW, kButtonHeight);
        if (c.hasChat) {
            out.chat = QRect(out.cta.right() + 1 + 8, out.cta.top(), kChatSize, kChatSize);
        }
        // Measured from the row's top: texts ending at 260 put the button at 274 to 317, which
        // with the margin of 16 makes a card of 334.
        cardHeight = out.cta.bottom() + 1 + 16 - row.top();
    }
    out.card = QRect(row.left(), row.top(), width, cardHeight);
    out.height = cardHeight + kSpaceBelow;
    return out;
}

// The model must not be null, and its row numbers must match those of the view's indexes, since
// enrolments are fetched by row and not through the index.
EnrollmentCardDelegate::EnrollmentCardDelegate(const PagedItemsModel<Enrollment> *model, QObject *parent)
    : QStyledItemDelegate(parent), model_(model)
{
}

QSize EnrollmentCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const EnrollmentCardContent content = enrollmentCardContent(model_->item(index.row()));
    // The height follows from the width because the texts wrap, so this width has to equal the one
    // paint receives; otherwise the card would be cut off or leave a gap.
    return QSize(option.rect.width(), layOutEnrollmentCard(content, QRect(0, 0, option.rect.width(), 0)).height);
}

void EnrollmentCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Enrollment &enrollment = model_->item(index.row());
    const EnrollmentCardContent c = enrollmentCardContent(enrollment);
    const EnrollmentCardLayout layout = layOutEnrollmentCard(c, option.rect);
    const AppColorScheme scheme = AppTheme::colorScheme();
    const AppTones tones = AppTonesContext::tones(qobject_cast<const QWidget *>(option.widget));

    QPainter &p = *painter;
    // The view's painter is handed back as it came, so the opacity, pen and brush set here do not
    // leak into the next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(c.opacity);
    // A pen of width 1 lies half on each side of its path, so the inset of 0.5 keeps the outline
    // inside the card's rectangle.
    const QRectF card = QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(scheme.outlineVariant, 1));
    p.setBrush(scheme.surface);
    p.drawRoundedRect(card, kRadius, kRadius);

    QPainterPath clip;
    clip.addRoundedRect(card, kRadius, kRadius);
    // The clip trims the cover to the card's rounded corners, which it would overpaint in the
    // stacked body. The inner save and restore confine it to the cover, leaving the texts and
    // buttons unclipped.
    p.save();
    p.setClipPath(clip);
    if (usesRowBody(layout.card.width())) {
        QPainterPath cover;
        cover.addRoundedRect(QRectF(layout.cover), 6, 6);
        // In the row body the cover has rounded corners of its own; intersecting narrows the
        // card's clip instead of replacing it.
        p.setClipPath(cover, Qt::IntersectClip);
    }
    paintEditorialCover(p, QRectF(layout.cover), enrollment.courseId);
    p.restore();

    paintTitle(p, c, layout.title);
    if (c.pill) {
        paintPill(p, *c.pill, layout.pill, tones);
    }
    paintSecondary(p, c, layout.secondary);
    paintButton(p, c.ctaLabel, c.ctaVariant, layout.cta);
    if (c.hasChat) {
        paintChatGlyph(p, layout.chat);
    }
    // Drawn last so that the tint covers the cover, the texts and the button alike.
    if (option.state & QStyle::State_MouseOver) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 8));
        p.drawRoundedRect(card, kRadius, kRadius);
    }
    p.restore();
}

bool EnrollmentCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // Only a release of the left button acts; returning false leaves other events unhandled here.
    if (event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !index.isValid()) {
        return false;
    }
    const int row = index.row();
    const EnrollmentCardContent c = enrollmentCardContent(model_->item(row));
    // Laid out from the same rectangle paint gets, so the boxes tested below are where the parts
    // were drawn.
    const EnrollmentCardLayout layout = layOutEnrollmentCard(c, option.rect);
    const QPoint at = mouse->position().toPoint();
    if (!layout.card.contains(at)) {
        return false;
    }
    // The chat box lies inside the card, so it is tested first, and it also works on a locked
    // card. The rest of the card behaves as one button: the button's own rectangle is not
    // consulted.
    if (c.hasChat && layout.chat.contains(at)) {
        emit chatRequested(row);
    } else if (c.ctaExplainsLock || c.state == LearningState::locked) {
        emit lockExplanationRequested(row);
    } else {
        emit openRequested(row);
    }
    return true;
}

bool EnrollmentCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const EnrollmentCardContent c = enrollmentCardContent(model_->item(index.row()));
        // Only the chat box gets this tooltip; elsewhere the base class handles the event.
        if (c.hasChat && layOutEnrollmentCard(c, option.rect).chat.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Chat"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace vardek::enrollments
