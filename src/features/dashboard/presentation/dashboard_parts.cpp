/*
 * Draws and arranges the widgets of the Home tab and runs the tap actions handed to them. A cover
 * card derives its status from the enrolment once, when it is built, then positions its children
 * by hand on each resize. The collection asks its cards for their height at a column width and
 * gives a whole row the tallest one, so measuring and placing must agree on the same numbers. The
 * assignment tile uses ordinary layouts and paints only its divider. The cards and tiles don't
 * navigate themselves; their owner passes in what a tap does.
 */
#include "features/dashboard/presentation/dashboard_parts.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_tones.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/feedback/progress_bar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vardek::dashboard {

namespace {

constexpr qreal kRadius = 12;
constexpr int kGap = 24;

AppTextStyle coverTitleStyle()
{
    AppTextStyle style = AppTheme::textStyle(AppTextRole::titleSmall).withWeight(600);
    style.lineHeight = 1.3;
    return style;
}

int titleBoxHeight()
{
    // Two lines at the 1.3 line height set in coverTitleStyle; the two factors have to change
    // together. A 14 px font would give 14 * 1.3 * 2 = 36.4, rounded up to 37 so that the second
    // line isn't cut. The box keeps this height for a one-line title too, which lines up the
    // status labels of a row.
    return int(std::ceil(coverTitleStyle().pixelSize() * 1.3 * 2));
}

QColor statusColor(LearningCoverStatus::Tone tone, const QWidget *context)
{
    const AppTones tones = AppTonesContext::tones(context);
    switch (tone) {
    case LearningCoverStatus::Tone::locked:
        return tones.danger;
    case LearningCoverStatus::Tone::completed:
        return tones.success;
    // Progress takes the muted colour after the switch, which also gives the function a result for
    // a value outside the enum.
    case LearningCoverStatus::Tone::progress:
        break;
    }
    return AppTheme::colorScheme().onSurfaceVariant;
}

} // namespace

LearningCoverCard::LearningCoverCard(const enrollments::Enrollment &enrollment, std::function<void()> onTap,
                                     QWidget *parent)
    : QWidget(parent), enrollment_(enrollment), status_(learningCoverStatus(enrollment)), onTap_(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the card when the pointer enters or leaves, which the hover fill in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    cover_ = new CourseThumbnail(enrollment.courseId, enrollment.course.coverImageUrl.value_or(QString()), this);
    cover_->setBorderRadius(0);
    // Mouse events pass through the cover to the card, whose release handler is the only place
    // that runs the tap.
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (status_.progressBar) {
        // Created after the cover and therefore stacked above it. Without a progress value bar_
        // stays null, and place() has to check for that.
        bar_ = new AppProgressBar(*status_.progressBar, 2, this);
        bar_->setColor(QColor(Qt::white));
        bar_->setTrackColor(QColor(0, 0, 0, int(0.26 * 255)));
        bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    title_ = styledLabel(enrollment.course.title, coverTitleStyle(), this);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AppTextStyle label = AppTheme::textStyle(AppTextRole::labelMedium);
    label.color = statusColor(status_.tone, this);
    statusLabel_ = styledLabel(status_.label, label, this);
    if (isLocked()) {
        // An effect set on the card applies to its children as well, so cover, title and status
        // fade together.
        auto *dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.55);
        setGraphicsEffect(dim);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int LearningCoverCard::heightForWidth(int width) const
{
    // These terms mirror place(): cover, 12 px, title box, 6 px, status label, and 14 px left free
    // at the bottom. At a width of 320 the cover is 320 * 9 / 16 = 180 px high. A change to a
    // distance here needs the same change there, or the label is cut off or leaves a gap.
    const int cover = int(std::round(width * 9.0 / 16.0));
    return cover + 12 + titleBoxHeight() + 6 + statusLabel_->sizeHint().height() + 14;
}

QSize LearningCoverCard::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void LearningCoverCard::resizeEvent(QResizeEvent *)
{
    place();
}

void LearningCoverCard::place()
{
    const int w = width();
    const int coverHeight = int(std::round(w * 9.0 / 16.0));
    cover_->setGeometry(0, 0, w, coverHeight);
    // The cover's top corners follow the card's.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    QPainterPath coverArea;
    coverArea.addRect(QRectF(0, 0, w, coverHeight));
    // The cover is a child and would paint over the card's rounded corners, so it is masked with
    // the part of the card's outline that lies in the cover area. That area ends above the card's
    // lower corners, which leaves the cover's bottom edge straight. The path is in card
    // coordinates and fits the cover only because the cover sits at 0, 0.
    cover_->setMask(QRegion(card.intersected(coverArea).toFillPolygon().toPolygon()));
    if (bar_) {
        bar_->setGeometry(0, coverHeight - 2, w, 2);
    }
    title_->setGeometry(14, coverHeight + 12, w - 28, titleBoxHeight());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 before the 6 px
    // distance.
    statusLabel_->setGeometry(14, title_->geometry().bottom() + 1 + 6, w - 28, statusLabel_->sizeHint().height());
}

void LearningCoverCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppTheme::colorScheme();
    // Half a pixel inwards puts the centre of the 1 px pen on the pixel centres, so the border is
    // sharp and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(scheme.outlineVariant, 1));
    p.setBrush(underMouse() ? scheme.surfaceContainerLow : scheme.surface);
    p.drawRoundedRect(box, kRadius, kRadius);
}

void LearningCoverCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the card and released outside does nothing, and an empty
    // callback is allowed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
    }
}

LearningCollection::LearningCollection(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LearningCollection::setCards(const QList<QWidget *> &cards)
{
    // The old cards are deleted at once, so the new list must not contain a card that is already
    // in the collection.
    qDeleteAll(cards_);
    cards_ = cards;
    for (QWidget *card : cards_) {
        card->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        card->show();
    }
    layOut(width(), true);
    // The number of rows may have changed, so the surrounding layout has to ask for the height
    // again.
    updateGeometry();
}

int LearningCollection::columnsFor(int width)
{
    return width >= 900 ? 3 : width >= 600 ? 2 : 1;
}

// Measures and, with apply, also places the cards; heightForWidth and resizeEvent share it so that
// the reported height always fits the placement. At 1000 px there are 3 columns of (1000 - 2 * 24)
// / 3 = 317 px, and the 1 px left over by the integer division stays free on the right. An empty
// collection has height 0.
int LearningCollection::layOut(int width, bool apply) const
{
    const int columns = columnsFor(width);
    const int cardWidth = std::max(1, (width - (columns - 1) * kGap) / columns);
    int y = 0;
    int height = 0;
    for (int start = 0; start < cards_.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, cards_.size()); ++i) {
            rowHeight = std::max(rowHeight, cards_.at(i)->heightForWidth(cardWidth));
        }
        if (apply) {
            for (int i = start; i < std::min<int>(start + columns, cards_.size()); ++i) {
                cards_.at(i)->setGeometry((i - start) * (cardWidth + kGap), y, cardWidth, rowHeight);
            }
        }
        // The height ends at the row's bottom edge, so no gap is counted after the last row.
        height = y + rowHeight;
        y = height + kGap;
    }
    return height;
}

int LearningCollection::heightForWidth(int width) const
{
    return layOut(width, false);
}

QSize LearningCollection::sizeHint() const
{
    // Before the first sizing the width may be 0; the hint then assumes 600 px, which means two
    // columns.
    return QSize(width() > 0 ? width() : 600, heightForWidth(width() > 0 ? width() : 600));
}

void LearningCollection::resizeEvent(QResizeEvent *)
{
    layOut(width(), true);
}

UpcomingAssignmentTile::UpcomingAssignmentTile(const UpcomingAssignment &assignment, const QDateTime &now,
                                               std::function<void()> onTap, bool divider, QWidget *parent)
    : QWidget(parent), divider_(divider)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = styledLabel(assignment.title, AppTheme::textStyle(AppTextRole::titleSmall));
    auto *lesson = styledLabel(assignment.lessonTitle, AppTheme::textStyle(AppTextRole::bodySmall));
    for (QLabel *label : {title_, lesson}) {
        // With the width hint ignored, a long title or lesson name can't widen the row; the texts
        // get what the due label leaves over.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    // The caller supplies the current time, so all tiles of a list can be judged against the same
    // moment.
    const bool overdue = isOverdue(assignment.dueAt, now);
    AppTextStyle dueStyle = AppTheme::textStyle(AppTextRole::labelMedium);
    dueStyle.color = overdue ? AppTonesContext::tones(this).danger : AppTheme::colorScheme().onSurfaceVariant;
    due_ = styledLabel(overdue ? QStringLiteral("Overdue") : QStringLiteral("Due ") + AppDateFormat::monthDay(assignment.dueAt),
                       dueStyle);
    row->addWidget(due_);
    auto *pressable = new AppPressable(content, std::move(onTap));
    pressable_ = pressable;
    auto *layout = new QVBoxLayout(this);
    // The pressable fills the tile, so 1 px is kept free below it; otherwise it would cover the
    // line drawn in paintEvent.
    layout->setContentsMargins(0, 0, 0, divider ? 1 : 0);
    layout->addWidget(pressable);
}

void UpcomingAssignmentTile::paintEvent(QPaintEvent *)
{
    if (!divider_) {
        return;
    }
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::colorScheme().outlineVariant);
}

void showCourseUnavailable(QWidget *context, enrollments::EnrollmentStatus status)
{
    // Any status other than expired gets the cancelled text.
    const QString message = status == enrollments::EnrollmentStatus::expired
                                ? QStringLiteral("This enrollment has expired. Ask an administrator to renew it.")
                                : QStringLiteral("This enrollment was cancelled.");
    // The message is captured by value, so the builder doesn't depend on this function's locals.
    // The OK button keeps a reference to the route and closes it.
    const AppModalBuilder builder = [message](AppModalRoute &route) -> QWidget * {
        auto *text = new QLabel;
        text->setWordWrap(true);
        setStyledText(text, message, AppTheme::textStyle(AppTextRole::bodyMedium));
        auto *ok = new AppButton(QStringLiteral("OK"), AppButtonVariant::tertiary, [&route] { route.closeWith(true); });
        auto *frame = new AppDialogFrame(QStringLiteral("Course unavailable"), text, {ok});
        frame->setScrollable(false);
        return frame;
    };
    (void)openAppModal(context, builder, AppModalRoute::Options{});
}

} // namespace vardek::dashboard
