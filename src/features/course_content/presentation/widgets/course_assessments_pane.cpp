/*
 * Shows a course's quizzes and assignments as hand-drawn cards under a row of filter chips, and
 * opens the grading pages from the buttons on the cards. An outline is turned into one full list,
 * which the pane keeps; each change of outline or filter runs refresh, which picks the visible
 * page, marks the chips and hands the filtered items to the list. The list computes rectangles for
 * its items once per width and then uses those same rectangles for painting, mouse hits and the
 * keyboard ring. Mouse and keyboard end in the same buttonPressed signal, which the pane answers.
 * Items and laid-out entries share their indexes, so items must be replaced and laid out together.
 */
#include "features/course_content/presentation/widgets/course_assessments_pane.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_tones.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button_style.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/status_pill_style.h"
#include "core/widgets/lists/drawn_list_keys.h"
#include "core/widgets/navigation/side_rail_window_width.h"
#include "core/widgets/pages/page_padding.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"
#include "features/course_content/presentation/widgets/lesson_type_icon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace vardek::course_content {

namespace {

// Distances in pixels for layOut: entryGap lies between one entry and the next, the paddings lie
// inside the card's border, and buttonGap serves both between buttons in a row and between wrapped
// rows.
constexpr int entryGap = 12;
constexpr int cardPadH = 16;
constexpr int cardPadV = 14;
constexpr int buttonHeight = 40;
constexpr int buttonGap = 8;

// Used both to measure in layOut and to draw in paintEvent; if the two used different fonts,
// titles would wrap at other words than the space reserved for them.
AppTextStyle cardTitleStyle()
{
    AppTextStyle style = AppTheme::textStyle(AppTextRole::titleSmall).withWeight(800);
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    return style;
}

AppTextStyle headingStyle()
{
    return AppTheme::textStyle(AppTextRole::labelLarge).withWeight(700).withColor(AppTheme::colorScheme().onSurfaceVariant);
}

QFont buttonFont()
{
    return AppTheme::ui(14, AppButtonMetrics::labelWeight).font;
}

// The submissions case leaves the switch and shares the final return, so that the function returns
// a label on every path.
QString buttonLabel(AssessmentList::Button button)
{
    switch (button) {
    case AssessmentList::Button::questions:
        return QStringLiteral("Questions");
    case AssessmentList::Button::attempts:
        return QStringLiteral("Attempts");
    case AssessmentList::Button::submissions:
        break;
    }
    return QStringLiteral("Submissions");
}

AppButtonVariant buttonVariant(AssessmentList::Button button)
{
    return button == AssessmentList::Button::attempts ? AppButtonVariant::tertiary : AppButtonVariant::secondary;
}

// The lines of a text wrapped to `width`, at most `maxLines`, the last one elided.
QStringList wrappedLines(const QString &text, const QFont &font, double width, int maxLines)
{
    // With a limit of 2, a title needing four lines gives its first line as wrapped, then one line
    // that starts where the second began and takes all the remaining text, cut with an ellipsis at
    // `width`. If the remainder fits, it is shown whole.
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The line has no extent until it is given a width, so this must come before its start and
        // length are used to cut the text.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space at which the line was broken.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Whatever is not a quiz counts as an assignment, the same split that buttonsOf makes, so the pill
// and the buttons agree.
QString pillLabel(const AssessmentItem &item)
{
    return item.isQuiz() ? QStringLiteral("Quiz") : QStringLiteral("Assignment");
}

QFont pillFont()
{
    return AppTheme::textStyle(AppTextRole::labelMedium).withWeight(StatusPillMetrics::labelWeight).font;
}

} // namespace

// ---------------------------------------------------------------------------------------------

AssessmentFilterChip::AssessmentFilterChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    // The text is both what sizeHint measures and what paintEvent draws. A click does not select
    // the chip by itself: the pane's handler changes the filter, and its refresh then calls
    // setSelected on the chips.
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void AssessmentFilterChip::setSelected(bool selected)
{
    selected_ = selected;
    updateGeometry();
    update();
}

// Measures at weight 700 even while the chip is unselected and drawn at 500, so selecting a chip
// never changes its width or shifts its neighbours. A label 60.2 wide gives 61 + 28 = 89, which
// leaves about 14 on either side of the centred text.
QSize AssessmentFilterChip::sizeHint() const
{
    const QFont font = AppTheme::textStyle(AppTextRole::labelLarge).withWeight(700).font;
    return {int(std::ceil(QFontMetricsF(font).horizontalAdvance(text()))) + 28, 34};
}

void AssessmentFilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppTheme::colorScheme();
    if (selected_) {
        painter.setPen(Qt::NoPen);
        // Falls back to the plain surface colour where the scheme has no valid highest container
        // colour.
        painter.setBrush(scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    const AppTextStyle style = AppTheme::textStyle(AppTextRole::labelLarge)
                                   .withWeight(selected_ ? 700 : 500)
                                   .withColor(selected_ ? scheme.onSurface : scheme.onSurfaceVariant);
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // The ring is moved in by 1 because its pen is 2 wide and centred on the outline;
        // otherwise the widget's edge would clip half of it. The radius shrinks by the same 1: at
        // height 34 it is 16 instead of 17.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    }
}

// ---------------------------------------------------------------------------------------------

AssessmentList::AssessmentList(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is held, and the hover
    // state would not follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    keys_ = DrawnListKeys::install(
        this,
        [this](int index) {
            // The bound is checked against entries_ and not items_, because keyButton works from
            // the items alone and can name a button while the list has no width and so no
            // rectangles. The rectangle is grown by 3 on each side to keep the ring clear of the
            // button.
            const auto [entry, button] = keyButton(index);
            return entry >= 0 && entry < entries_.size() ? entries_.at(entry).buttons.at(button).second.adjusted(-3, -3, 3, 3)
                                                         : QRect();
        },
        [this](int index) {
            const auto [entry, button] = keyButton(index);
            if (entry < 0) {
                return QString();
            }
            // Buttons on different cards carry the same label, so the lesson title is added to
            // tell them apart, as in "Attempts: Algebra".
            return buttonLabel(buttonsOf(entry).at(button)) + QStringLiteral(": ") + items_.at(entry).lesson.title;
        });
    keys_->setRingRadius(12);
    // The keyboard stays off until setButtonsEnabled(true) turns it on together with the mouse
    // clicks.
    keys_->setActive(false);
    connect(keys_, &DrawnListKeys::activated, this, [this](int index) {
        const auto [entry, button] = keyButton(index);
        if (entry >= 0 && buttonsEnabled_) {
            // Copied before the signal goes out, since a receiver may call setItems and replace
            // the list the item came from.
            const AssessmentItem item = items_.at(entry);
            emit buttonPressed(item, buttonsOf(entry).at(button));
        }
    });
}

// One switch for both inputs: the flag is tested before either input emits, and the key handler is
// told as well.
void AssessmentList::setButtonsEnabled(bool enabled)
{
    buttonsEnabled_ = enabled;
    keys_->setActive(enabled);
}

// Replaces items and entries together, since an entry refers to its item by index. The layout is
// asked for a new size because the number of cards and the wrapping of their titles decide the
// height.
void AssessmentList::setItems(const QList<AssessmentItem> &items)
{
    items_ = items;
    entries_ = layOut(width());
    // Another filter or outline: the keyboard starts again at the first button.
    keys_->reset(keyButtonCount());
    updateGeometry();
    update();
}

int AssessmentList::keyButtonCount() const
{
    int count = 0;
    for (int i = 0; i < items_.size(); ++i) {
        count += int(buttonsOf(i).size());
    }
    return count;
}

// Turns the keyboard's running number into an item and a button within it, by taking off each
// item's button count in turn. For quiz, assignment, quiz the counts are 2, 1, 2: index 3 becomes
// 1 after the first, 0 after the second, and gives {2, 0}, "Questions" of the third item. A
// negative index or one past the last button gives {-1, -1}.
std::pair<int, int> AssessmentList::keyButton(int index) const
{
    if (index < 0) {
        return {-1, -1};
    }
    for (int i = 0; i < items_.size(); ++i) {
        const int buttons = int(buttonsOf(i).size());
        if (index < buttons) {
            return {i, index};
        }
        index -= buttons;
    }
    return {-1, -1};
}

// When no button is current the first value is -1 and the button is only a filler, so callers must
// test the first value before using the second.
std::pair<int, AssessmentList::Button> AssessmentList::currentButton() const
{
    const auto [entry, button] = keyButton(keys_->current());
    return entry >= 0 ? std::make_pair(entry, buttonsOf(entry).at(button)) : std::make_pair(-1, Button::questions);
}

// The order here fixes the button indexes: layOut stores the rectangles in this order, and
// keyButton and buttonAt return positions in it. Every valid item has at least one button; an
// index out of range gives an empty list.
QList<AssessmentList::Button> AssessmentList::buttonsOf(int entry) const
{
    if (entry < 0 || entry >= items_.size()) {
        return {};
    }
    return items_.at(entry).isQuiz() ? QList<Button>{Button::questions, Button::attempts}
                                     : QList<Button>{Button::submissions};
}

// Stacks the entries from top to bottom in widget coordinates without changing any state, so it
// can also be asked about widths the widget does not have. With no heading, a title 20 high and a
// pill 22 high, an entry after a card ending at 100 starts at 112: icon and title at 126, pill
// from 154 to 176, buttons at 190, card end at 244.
QList<AssessmentList::Entry> AssessmentList::layOut(int width) const
{
    QList<Entry> entries;
    if (width <= 0) {
        return entries;
    }
    const AppTextStyle title = cardTitleStyle();
    const QFontMetricsF titleMetrics(title.font);
    const AppTextStyle heading = headingStyle();
    const int headingH = int(std::ceil(QFontMetricsF(heading.font).height()));
    const int pillH = int(std::ceil(QFontMetricsF(pillFont()).height())) + 2 * StatusPillMetrics::paddingVertical;
    int y = 0;
    for (int i = 0; i < items_.size(); ++i) {
        Entry entry;
        entry.item = i;
        if (i > 0) {
            y += entryGap;
        }
        // The first item of a group carries the heading, placed above its card and not inside it.
        // Other entries keep an empty rectangle, which headings and paintEvent take to mean that
        // there is none. A heading after the first entry stands 12 + 8 = 20 below the card before
        // it.
        if (startsAssessmentGroup(items_, i)) {
            if (i > 0) {
                y += 8;
            }
            entry.heading = QRect(0, y, width, headingH);
            y += headingH + 8;
        }
        const int innerW = width - 2 * cardPadH;
        const int textLeft = cardPadH + 40 + 14;
        // Never negative, even when the widget is narrower than the paddings and the icon
        // together. At width 300 the text starts at 70 and is 214 wide.
        const int textW = std::max(0, width - cardPadH - textLeft);
        const int lines = int(wrappedLines(items_.at(i).lesson.title, title.font, textW, 2).size());
        const int titleH = int(std::ceil(titleMetrics.height() * std::max(1, lines)));
        const int top = y + cardPadV;
        entry.icon = QRect(cardPadH, top, 40, 40);
        entry.title = QRect(textLeft, top, textW, titleH);
        const int pillW = int(std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(pillLabel(items_.at(i))))) +
                          2 * StatusPillMetrics::paddingHorizontal;
        entry.pill = QRect(textLeft, top + titleH + 8, pillW, pillH);
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge
        // below it. The buttons start under whichever reaches lower, the icon or the pill.
        int rowBottom = std::max(entry.icon.bottom() + 1, entry.pill.bottom() + 1);
        // Buttons, wrapping.
        int bx = cardPadH;
        int by = rowBottom + 14;
        for (Button button : buttonsOf(i)) {
            const int w = int(std::ceil(QFontMetricsF(buttonFont()).horizontalAdvance(buttonLabel(button)))) +
                          2 * AppButtonMetrics::paddingHorizontal;
            // The first button of a row is never moved down, so a button wider than the card stays
            // where it is instead of leaving an empty row. At width 200 the row ends at 184: a
            // button 110 wide takes 16 to 126, the next would start at 134, and if it is 100 wide
            // it would reach 234, so it goes to a new row 48 lower.
            if (bx > cardPadH && bx + w > cardPadH + innerW) {
                bx = cardPadH;
                by += buttonHeight + buttonGap;
            }
            entry.buttons.append({button, QRect(bx, by, w, buttonHeight)});
            bx += w + buttonGap;
        }
        const int bottom = by + buttonHeight + cardPadV;
        entry.card = QRect(0, y, width, bottom - y);
        y = bottom;
        entries.append(entry);
    }
    return entries;
}

// Lays out afresh for the width asked about and leaves entries_ alone, since a layout may try
// widths that are never applied. No items, or a width of zero or less, gives 0.
int AssessmentList::heightForWidth(int width) const
{
    const QList<Entry> entries = layOut(width);
    return entries.isEmpty() ? 0 : entries.last().card.bottom() + 1;
}

void AssessmentList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Titles and button rows wrap differently at another width, so all rectangles are computed
    // again. The keyboard position is kept, as the buttons and their order stay the same.
    entries_ = layOut(width());
}

// Taken from the laid-out entries, so the result is empty until the list has both items and a
// width.
QStringList AssessmentList::headings() const
{
    QStringList headings;
    for (const Entry &entry : entries_) {
        if (!entry.heading.isEmpty()) {
            headings.append(items_.at(entry.item).sectionTitle);
        }
    }
    return headings;
}

// Gives an empty rectangle for an entry that does not exist or that has no such button, for
// example "Attempts" on an assignment.
QRect AssessmentList::buttonRect(int entry, Button button) const
{
    if (entry < 0 || entry >= entries_.size()) {
        return {};
    }
    for (const auto &[b, rect] : entries_.at(entry).buttons) {
        if (b == button) {
            return rect;
        }
    }
    return {};
}

std::pair<int, int> AssessmentList::buttonAt(QPoint point) const
{
    for (int e = 0; e < entries_.size(); ++e) {
        for (int b = 0; b < entries_.at(e).buttons.size(); ++b) {
            if (entries_.at(e).buttons.at(b).second.contains(point)) {
                return {e, b};
            }
        }
    }
    return {-1, -1};
}

void AssessmentList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppTheme::colorScheme();
    const AppTextStyle heading = headingStyle();
    const AppTextStyle title = cardTitleStyle();
    for (int e = 0; e < entries_.size(); ++e) {
        const Entry &entry = entries_.at(e);
        // Skips entries outside the area to be repainted. The heading is included because it lies
        // above the card; an entry without one has a null rectangle, which united ignores.
        if (!entry.card.united(entry.heading).intersects(event->rect())) {
            continue;
        }
        const AssessmentItem &item = items_.at(entry.item);
        if (!entry.heading.isEmpty()) {
            painter.setFont(heading.font);
            painter.setPen(heading.color);
            painter.drawText(entry.heading, Qt::AlignLeft | Qt::AlignVCenter, item.sectionTitle);
        }
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.setBrush(scheme.surface);
        // Moved in by half a pixel so that the border, 1 wide, falls on whole pixels and stays
        // sharp.
        painter.drawRoundedRect(QRectF(entry.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        paintLessonTypeIcon(painter, entry.icon, item.lesson.type, 20);
        painter.setFont(title.font);
        painter.setPen(title.color);
        // Wrapped again at the width stored by layOut and with the same font and limit, so the
        // lines match the height reserved there.
        const QStringList lines = wrappedLines(item.lesson.title, title.font, entry.title.width(), 2);
        const double lineH = QFontMetricsF(title.font).height();
        for (int l = 0; l < lines.size(); ++l) {
            painter.drawText(QRectF(entry.title.left(), entry.title.top() + l * lineH, entry.title.width(), lineH),
                             Qt::AlignLeft | Qt::AlignVCenter, lines.at(l));
        }
        const PillColors pill = statusPillColors(item.isQuiz() ? PillTone::accent : PillTone::brand, AppTonesContext::tones(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(pill.background);
        painter.drawRoundedRect(QRectF(entry.pill), entry.pill.height() / 2.0, entry.pill.height() / 2.0);
        painter.setFont(pillFont());
        painter.setPen(pill.foreground);
        painter.drawText(entry.pill, Qt::AlignCenter, pillLabel(item));
        for (int b = 0; b < entry.buttons.size(); ++b) {
            const auto &[button, rect] = entry.buttons.at(b);
            const bool hovered = hovered_ == std::make_pair(e, b);
            const bool pressed = pressed_ == std::make_pair(e, b);
            const AppButtonColors colors = appButtonColors(buttonVariant(button), appButtonState(true, pressed, hovered));
            painter.setPen(colors.border.isNone() ? QPen(Qt::NoPen) : QPen(colors.border.color, colors.border.width));
            painter.setBrush(colors.background);
            painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            painter.setFont(buttonFont());
            painter.setPen(colors.foreground);
            painter.drawText(rect, Qt::AlignCenter, buttonLabel(button));
        }
    }
    // Painted last so that no card covers the ring.
    keys_->paintRing(painter);
}

void AssessmentList::mouseMoveEvent(QMouseEvent *event)
{
    const auto at = buttonAt(event->position().toPoint());
    // Repaints only when the pointer passes to another button or leaves one, not on every move.
    if (at != hovered_) {
        hovered_ = at;
        update();
    }
    setCursor(at.first >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void AssessmentList::leaveEvent(QEvent *event)
{
    hovered_ = {-1, -1};
    update();
    QWidget::leaveEvent(event);
}

void AssessmentList::mousePressEvent(QMouseEvent *event)
{
    // A press with any other mouse button is stored as no button, so it can neither look pressed
    // nor become a click.
    pressed_ = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : std::make_pair(-1, -1);
    update();
    QWidget::mousePressEvent(event);
}

void AssessmentList::mouseReleaseEvent(QMouseEvent *event)
{
    const auto at = buttonAt(event->position().toPoint());
    // The pressed state is cleared before anything is emitted, so it ends whether or not the
    // release counts as a click.
    const auto pressed = std::exchange(pressed_, std::make_pair(-1, -1));
    update();
    // A click needs press and release on the same button; dragging off before the release cancels
    // it. The test for at.first matters because two misses, both {-1, -1}, would also compare
    // equal.
    if (event->button() == Qt::LeftButton && at.first >= 0 && at == pressed && buttonsEnabled_) {
        const Entry &entry = entries_.at(at.first);
        // Item and button are copied out first, because a receiver may replace the items and with
        // them the entry referred to here.
        const AssessmentItem item = items_.at(entry.item);
        const Button button = entry.buttons.at(at.second).first;
        emit buttonPressed(item, button);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------

CourseAssessmentsPane::CourseAssessmentsPane(state::Container &container, const CourseOutline &outline, QWidget *parent)
    : QWidget(parent), container_(container)
{
    // Two stacks are nested: the outer one swaps the whole pane for the "No assessments" view,
    // while the inner one, listPages_, swaps only the area under the header, so the chips stay
    // within reach when a filter finds nothing.
    pages_ = new QStackedLayout(this);
    noAssessments_ = new EmptyStateView(QStringLiteral("No assessments"),
                                        QStringLiteral("Add a quiz or assignment lesson to this course."));
    noAssessments_->setIllustration(QStringLiteral("assets/illustrations/empty_quiz.svg"));
    pages_->addWidget(noAssessments_);

    content_ = new QWidget;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QWidget;
    auto *headerColumn = new QVBoxLayout(header_);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    headerColumn->addWidget(styledLabel(QStringLiteral("Assessments"), AppTheme::textStyle(AppTextRole::headlineMedium)));
    headerColumn->addSpacing(6);
    summary_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::bodyMedium)
                                          .withColor(AppTheme::colorScheme().onSurfaceVariant));
    headerColumn->addWidget(summary_);
    headerColumn->addSpacing(16);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // The order must match the list in refresh, which pairs chips with filters by position.
    const QList<std::pair<QString, AssessmentFilter>> filters{{QStringLiteral("All"), AssessmentFilter::all},
                                                              {QStringLiteral("Quizzes"), AssessmentFilter::quizzes},
                                                              {QStringLiteral("Assignments"), AssessmentFilter::assignments}};
    for (const auto &[label, filter] : filters) {
        auto *chip = new AssessmentFilterChip(label);
        // A plain variable is needed because lambdas cannot capture structured bindings before
        // C++20.
        const AssessmentFilter chosen = filter;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] { setFilter(chosen); });
        chips_.append(chip);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    headerColumn->addLayout(chipRow);
    column->addWidget(header_);
    column->addSpacing(24);

    auto *listHolder = new QWidget;
    listPages_ = new QStackedLayout(listHolder);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area fit the frame to its own width, so the cards wrap to the space there
    // is.
    scroll_->setWidgetResizable(true);
    list_ = new AssessmentList;
    listFrame_ = new QWidget;
    auto *frameLayout = new QVBoxLayout(listFrame_);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(list_);
    // Takes up the spare height, which keeps a short list at the top.
    frameLayout->addStretch(1);
    scroll_->setWidget(listFrame_);
    listPages_->addWidget(scroll_);
    // The title is left empty here, as refresh sets it to suit the filter.
    filterEmpty_ = new EmptyStateView(QString(), QStringLiteral("Nothing in this filter."));
    filterEmpty_->setIllustration(QStringLiteral("assets/illustrations/empty_quiz.svg"));
    listPages_->addWidget(filterEmpty_);
    column->addWidget(listHolder, 1);
    pages_->addWidget(content_);

    // The list starts with its keyboard handling off, so it has to be enabled here.
    list_->setButtonsEnabled(true);
    connect(list_, &AssessmentList::buttonPressed, this, [this](const AssessmentItem &item, AssessmentList::Button button) {
        auto pages = container_.read(grading::gradingPagesProvider);
        switch (button) {
        case AssessmentList::Button::questions:
            pages->openQuizQuestions(this, item.lesson.id, item.lesson.title);
            break;
        case AssessmentList::Button::attempts:
            pages->openQuizAttempts(this, item.lesson.id, item.lesson.title);
            break;
        case AssessmentList::Button::submissions:
            pages->openAssignmentSubmissions(this, item.lesson.id, item.lesson.title);
            break;
        }
    });
    new WindowWidthWatcher(this, [this](double) { updateMargins(); });
    // Must come last, since refresh uses the chips, the list and both stacks built above.
    setOutline(outline);
}

// The chosen filter is kept, so a reloaded outline shows the same kind of assessments as before.
void CourseAssessmentsPane::setOutline(const CourseOutline &outline)
{
    all_ = assessmentItems(outline);
    refresh();
}

void CourseAssessmentsPane::setFilter(AssessmentFilter filter)
{
    filter_ = filter;
    refresh();
}

// The outer stack is asked first: refresh returns early for a course without assessments and
// leaves the inner stack on whatever page it last showed. Null means that the list itself is
// showing.
EmptyStateView *CourseAssessmentsPane::shownEmptyState() const
{
    if (pages_->currentWidget() == noAssessments_) {
        return noAssessments_;
    }
    return listPages_->currentWidget() == filterEmpty_ ? filterEmpty_ : nullptr;
}

// Leads to one of three views: nothing in the course, nothing in the filter, or the list. The
// summary is made from the full list, so it does not change with the filter.
void CourseAssessmentsPane::refresh()
{
    if (all_.isEmpty()) {
        pages_->setCurrentWidget(noAssessments_);
        return;
    }
    pages_->setCurrentWidget(content_);
    summary_->setText(assessmentSummary(all_));
    // The same order as the chips were created in; a chip added there needs its filter here at the
    // same position.
    const QList<AssessmentFilter> order{AssessmentFilter::all, AssessmentFilter::quizzes, AssessmentFilter::assignments};
    for (int i = 0; i < chips_.size(); ++i) {
        chips_.at(i)->setSelected(order.at(i) == filter_);
    }
    const QList<AssessmentItem> visible = visibleAssessments(all_, filter_);
    // Called for an empty result too, so the list does not keep the cards and keyboard buttons of
    // the previous filter behind the empty view.
    list_->setItems(visible);
    if (visible.isEmpty()) {
        filterEmpty_->setTitle(filter_ == AssessmentFilter::quizzes ? QStringLiteral("No quizzes")
                                                                    : QStringLiteral("No assignments"));
        listPages_->setCurrentWidget(filterEmpty_);
    } else {
        listPages_->setCurrentWidget(scroll_);
    }
    updateMargins();
}

void CourseAssessmentsPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMargins();
}

// Divides one page padding between two widgets: the header takes the top, the scrolled frame takes
// the bottom, and both take the same left and right so that heading and cards line up. The bottom
// part lies inside the scroll area and therefore scrolls with the cards, while the header stays in
// place.
void CourseAssessmentsPane::updateMargins()
{
    const QMarginsF padding =
        contentScrollPadding(width(), ContentScrollPaddingOptions().withMaxWidth(courseContentMaxWidth));
    header_->setContentsMargins(int(padding.left()), int(padding.top()), int(padding.right()), 0);
    listFrame_->layout()->setContentsMargins(int(padding.left()), 0, int(padding.right()), int(padding.bottom()));
}

} // namespace vardek::course_content
