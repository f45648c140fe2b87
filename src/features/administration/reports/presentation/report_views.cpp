/*
 * Provides the building blocks of the report page: a strip of figures, titled sections, a list of
 * row cards, a status bar with its legend, a monthly chart and the error and empty views. The data
 * views have no child widgets for their content; a setter stores the data and asks for a repaint,
 * and paintEvent() draws from what is stored. Where the height depends on the width,
 * heightForWidth() and the painting code use the same metrics and must be changed together, or
 * content is cut off or overlaps. Bars, segments and strip columns get their geometry from free
 * functions, which the accessors and the painting share.
 */
#include "features/administration/reports/presentation/report_views.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_tones.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/pages/workspace_views.h"
#include "core/widgets/panels/panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace vardek::admin_reports {

namespace {

// The letter spacing is part of the font, so QFontMetrics built from it measure the text as it is
// drawn.
const QFont &valueFont()
{
    static const QFont font = [] {
        QFont f = AppTheme::ui(26, 600).font;
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
        return f;
    }();
    return font;
}

const QFont &stripLabelFont()
{
    static const QFont font = AppTheme::ui(12, 500).font;
    return font;
}

const QFont &cardTitleFont()
{
    static const QFont font = AppTheme::ui(14, 600).font;
    return font;
}

const QFont &miniValueFont()
{
    static const QFont font = [] {
        QFont f = AppTheme::ui(16, 600).font;
        return f;
    }();
    return font;
}

const QFont &miniLabelFont()
{
    static const QFont font = [] {
        QFont f = AppTheme::ui(10, 700).font;
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
        return f;
    }();
    return font;
}

const QFont &smallFont()
{
    static const QFont font = AppTheme::ui(12, 400).font;
    return font;
}

const QFont &legendFont()
{
    static const QFont font = AppTheme::ui(12, 500).font;
    return font;
}

// Card metrics.
constexpr int cardPadding = 12;
// cardHeight() adds up these numbers and paintCard() steps through them again. There is no padding
// at the sides: card text starts at x = 0.
constexpr int titleLine = 20;
constexpr int progressRow = 20;
constexpr int subtitleLine = 16;
constexpr int miniStatHeight = 38; // value 22, 2, label 14
constexpr int miniStatWidth = 96;
constexpr int wrapSpacing = 16;
constexpr int wrapRunSpacing = 12;

// The last item in a row needs no gap after it, so one gap is added to the width before dividing.
// At 358 px this is 374 / 112 = 3 per row, and 4 items take (4 + 3 - 1) / 3 = 2 rows. A width too
// small for one item still gives one per row, which also avoids a division by zero.
int wrappedRows(int count, int width)
{
    const int perRow = std::max(1, (width + wrapSpacing) / (miniStatWidth + wrapSpacing));
    return (count + perRow - 1) / perRow;
}

// Fills the 38 px of miniStatHeight: the value in the first 22, the label from 24 on.
void paintMiniStat(QPainter &painter, const QRect &rect, const MiniStat &stat, const AppColorScheme &scheme)
{
    painter.setFont(miniValueFont());
    painter.setPen(stat.emphasised ? scheme.primary : scheme.onSurface);
    static const QFontMetrics valueMetrics(miniValueFont());
    painter.drawText(QRect(rect.left(), rect.top(), rect.width(), 22), Qt::AlignLeft | Qt::AlignVCenter,
                     valueMetrics.elidedText(stat.value, Qt::ElideRight, rect.width()));
    painter.setFont(miniLabelFont());
    painter.setPen(scheme.onSurfaceVariant);
    static const QFontMetrics labelMetrics(miniLabelFont());
    // Upper case is applied before eliding, because capitals are wider and the cut must be
    // measured on the text that is drawn.
    painter.drawText(QRect(rect.left(), rect.top() + 24, rect.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(stat.label.toUpper(), Qt::ElideRight, rect.width()));
}

// Both the bar and the legend dots take their colours here, so a segment and its entry match. The
// neutral part leaves the switch and gets the grey at the end.
QColor colourOf(StatusMixPart part, const QWidget *widget)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    const AppTones tones = AppTonesContext::tones(widget);
    switch (part) {
    case StatusMixPart::active:
        return tones.success;
    case StatusMixPart::completed:
        return scheme.primary;
    case StatusMixPart::expired:
        return tones.warning;
    case StatusMixPart::cancelled:
        return tones.danger;
    case StatusMixPart::neutral:
        break;
    }
    return scheme.surfaceContainerHighest;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Summary strip

SummaryStrip::SummaryStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("report-summary"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Layouts ask a widget for heightForWidth() only when its policy says so; without this flag
    // the strip would keep the height of its size hint when its columns change.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SummaryStrip::setItems(QList<SummaryItem> items)
{
    if (items == items_) {
        return;
    }
    // The sizes are compared before the move, which leaves `items` without its content. Equal
    // counts mean equal rows at a given width, so new values alone need no layout pass.
    const bool rowsChange = items.size() != items_.size();
    items_ = std::move(items);
    if (rowsChange) {
        updateGeometry();
    }
    update();
}

int SummaryStrip::columns() const
{
    return summaryStripColumns(int(items_.size()), width());
}

// Works from the width it is given, not the present one, since a layout asks about widths it has
// not applied yet.
int SummaryStrip::heightForWidth(int width) const
{
    const int count = int(items_.size());
    return summaryStripRows(count, summaryStripColumns(count, width)) * cellHeight;
}

QSize SummaryStrip::sizeHint() const
{
    // A width of 0 would say nothing about the columns, so 800 stands in for it.
    return {400, heightForWidth(width() > 0 ? width() : 800)};
}

void SummaryStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppTheme::colorScheme();
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outer, 12, 12);
    painter.fillPath(shape, scheme.surface);
    // The clip keeps the dividers, drawn as plain rectangles, from sticking out of the rounded
    // corners.
    painter.setClipPath(shape);

    const int count = int(items_.size());
    const int cols = summaryStripColumns(count, width());
    const int rows = summaryStripRows(count, cols);
    // A fractional width spreads the remainder: 3 columns in 500 px start at 0, 166.67 and 333.33
    // and end exactly at 500. The minimum of 1 avoids a division by zero when there are no
    // columns.
    const double cellWidth = double(width()) / std::max(cols, 1);
    const AppTones tones = AppTonesContext::tones(this);
    const QFontMetrics valueMetrics(valueFont());
    const QFontMetrics labelMetrics(stripLabelFont());
    for (int r = 0; r < rows; ++r) {
        const int top = r * cellHeight;
        if (r > 0) {
            painter.fillRect(QRectF(0, top, width(), 1), scheme.outlineVariant);
        }
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(c * cellWidth, top, cellWidth, cellHeight);
            if (c > 0) {
                painter.fillRect(QRectF(cell.left(), top, 1, cellHeight), scheme.outlineVariant);
            }
            const int index = r * cols + c;
            // The last row may have fewer items than columns. With 5 items in 3 columns the sixth
            // cell still gets its divider, drawn above, but no text.
            if (index >= count) {
                continue;
            }
            const SummaryItem &item = items_.at(index);
            // 16 px of padding on both sides; a very narrow cell gets width 0 instead of a
            // negative one.
            const int textWidth = std::max(0, int(cell.width()) - 32);
            painter.setFont(valueFont());
            painter.setPen(item.emphasised ? tones.danger : scheme.onSurface);
            painter.drawText(QRectF(cell.left() + 16, top + 16, textWidth, 30), Qt::AlignLeft | Qt::AlignVCenter,
                             valueMetrics.elidedText(item.value, Qt::ElideRight, textWidth));
            painter.setFont(stripLabelFont());
            painter.setPen(scheme.onSurfaceVariant);
            painter.drawText(QRectF(cell.left() + 16, top + 54, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                             labelMetrics.elidedText(item.label, Qt::ElideRight, textWidth));
        }
    }
    // The outline comes last and without the clip: the clip follows the middle of the line and
    // would cut away its outer half, and the dividers would run over it.
    painter.setClipping(false);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// ---------------------------------------------------------------------------------------------
// Section

ReportSection::ReportSection(const QString &title, QWidget *child, QWidget *parent)
    : QWidget(parent), title_(title), child_(child)
{
    // The section wraps `child` in an inner widget together with the heading and puts that into a
    // panel. Adding `child` to the layout hands it over to this widget tree, so the caller must
    // not delete it separately.
    setObjectName(QStringLiteral("report-section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    trailing_ = new QLabel;
    trailing_->setTextFormat(Qt::PlainText);
    trailing_->setObjectName(QStringLiteral("report-section-trailing"));
    trailing_->setFont(AppTheme::ui(12, 500).font);
    QPalette palette = trailing_->palette();
    palette.setColor(QPalette::WindowText, AppTheme::colorScheme().onSurfaceVariant);
    trailing_->setPalette(palette);
    // Hidden until a count or a text is set, so a section without either shows just its title.
    trailing_->setVisible(false);
    inner->addWidget(new AppSectionLabel(title, trailing_));
    inner->addWidget(child);
    auto *panel = new AppPanel(content, this);
    panel->setPadding(QMargins(20, 12, 20, 12));
    column->addWidget(panel);
}

// No value clears and hides the label, whereas a count of zero is shown as "0".
void ReportSection::setCount(std::optional<int> count)
{
    trailing_->setText(count ? QString::number(*count) : QString());
    trailing_->setVisible(count.has_value());
}

// Writes to the same label as setCount(), so the later of the two calls decides what is shown.
void ReportSection::setTrailing(const QString &trailing)
{
    trailing_->setText(trailing);
    trailing_->setVisible(true);
}

QString ReportSection::trailingText() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the page around it is not on screen yet, and the text would seem to be missing.
    return trailing_->isHidden() ? QString() : trailing_->text();
}

// ---------------------------------------------------------------------------------------------
// Row cards

QString titleOf(const ReportCardRow &row)
{
    // The last branch takes whatever row type is left, so a type added to the variant must have an
    // assignmentTitle or get its own branch, or this does not compile.
    return std::visit(
        [](const auto &r) -> QString {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, CourseProgressRow>) {
                return r.courseTitle;
            } else if constexpr (std::is_same_v<T, LessonBreakdownRow>) {
                return r.lessonTitle;
            } else if constexpr (std::is_same_v<T, QuizGradeRow>) {
                return r.quizTitle;
            } else {
                return r.assignmentTitle;
            }
        },
        row);
}

// The number and order of entries are fixed by the painting: course and lesson rows need two for
// the two columns, and cardHeight() counts four for quizzes and three for assignments. A trailing
// `true` marks the figure drawn in the primary colour.
QList<MiniStat> miniStatsOf(const ReportCardRow &row)
{
    return std::visit(
        [](const auto &r) -> QList<MiniStat> {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, CourseProgressRow>) {
                return {{QStringLiteral("Enrolled"), QString::number(r.enrolledCount)},
                        {QStringLiteral("Completed"), QString::number(r.completedCount)}};
            } else if constexpr (std::is_same_v<T, LessonBreakdownRow>) {
                return {{QStringLiteral("Completed"), QString::number(r.completedCount)},
                        {QStringLiteral("Students"), QString::number(r.totalStudents)}};
            } else if constexpr (std::is_same_v<T, QuizGradeRow>) {
                return {{QStringLiteral("Attempts"), QString::number(r.attemptCount)},
                        {QStringLiteral("Graded"), QString::number(r.gradedAttemptCount)},
                        {QStringLiteral("Avg"), optionalPercentText(r.averageScore)},
                        {QStringLiteral("Pass"), optionalPercentText(r.passRatePercent), true}};
            } else {
                return {{QStringLiteral("Submissions"), QString::number(r.submissionCount)},
                        {QStringLiteral("Graded"), QString::number(r.gradedCount)},
                        {QStringLiteral("Avg"), optionalWholeText(r.averageScore), true}};
            }
        },
        row);
}

ReportCardList::ReportCardList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("report-cards"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Cached layouts describe the old rows and must be dropped here; appendRows() then fills the empty
// lists as if it were a first page.
void ReportCardList::setRows(QList<ReportCardRow> rows)
{
    rows_.clear();
    titleAdvance_.clear();
    layouts_ = {};
    appendRows(rows);
}

// Keeps the cached layouts, because cards added at the end do not move the ones above. layoutFor()
// lays out the missing ones when it is next asked.
void ReportCardList::appendRows(const QList<ReportCardRow> &rows)
{
    const qsizetype first = rows_.size();
    const QFontMetrics metrics(cardTitleFont());
    // The title's width is measured once per row and stored at the same index. Heights at
    // different widths can then be worked out without measuring text again; both lists must always
    // have the same length.
    for (const ReportCardRow &row : rows) {
        rows_.append(row);
        titleAdvance_.append(metrics.horizontalAdvance(titleOf(row)));
    }
    Q_UNUSED(first);
    updateGeometry();
    update();
}

// With a one-line title a lesson card is 12 + 20 + 12 + 38 + 12 = 94 px high and a course card
// 126. A quiz card at 358 px has its four figures in two runs and comes to 12 + 20 + 4 + 16 + 12 +
// 2 * 38 + 12 + 12 = 164. A title that does not fit adds 20.
int ReportCardList::cardHeight(qsizetype index, int width) const
{
    const int lines = titleAdvance_.at(index) <= width ? 1 : 2;
    int height = cardPadding + lines * titleLine;
    std::visit(
        [&](const auto &r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, CourseProgressRow>) {
                height += 12 + progressRow + 12 + miniStatHeight;
            } else if constexpr (std::is_same_v<T, LessonBreakdownRow>) {
                height += 12 + miniStatHeight;
            } else {
                const int stats = std::is_same_v<T, QuizGradeRow> ? 4 : 3;
                const int runs = wrappedRows(stats, width);
                height += 4 + subtitleLine + 12 + runs * miniStatHeight + (runs - 1) * wrapRunSpacing;
            }
        },
        rows_.at(index));
    return height + cardPadding;
}

// tops[i] is the top of card i; each card is followed by 1 px (the divider, or nothing after the
// last card, whose pixel the height leaves out).
const ReportCardList::Layout &ReportCardList::layoutFor(int width) const
{
    // A few widths are kept at once, since a layout may ask about several before it settles on
    // one. If the width is not among them, the slot used longest ago is started anew with the
    // single top 0.
    Layout *layout = nullptr;
    for (Layout &candidate : layouts_) {
        if (candidate.width == width) {
            layout = &candidate;
            break;
        }
    }
    if (!layout) {
        layout = &*std::min_element(layouts_.begin(), layouts_.end(),
                                    [](const Layout &a, const Layout &b) { return a.used < b.used; });
        *layout = Layout{.width = width, .tops = {0}};
    }
    layout->used = ++uses_;
    // `tops` has one entry more than there are cards laid out, so its size minus 1 is the next
    // card to do. Two cards of 94 px give 0, 95, 190; a third appended later continues from 190
    // and leaves the rest alone.
    for (qsizetype i = layout->tops.size() - 1; i < rows_.size(); ++i) {
        layout->tops.append(layout->tops.at(i) + cardHeight(i, width) + 1);
    }
    return *layout;
}

// The last entry of `tops` includes the pixel after the last card, which is taken off: 190 becomes
// 189. An empty list has height 0 and needs no layout.
int ReportCardList::heightForWidth(int width) const
{
    return rows_.isEmpty() ? 0 : layoutFor(width).tops.last() - 1;
}

QSize ReportCardList::sizeHint() const
{
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

// Lets the surrounding layout make the list as narrow as it likes; the texts are elided to fit.
QSize ReportCardList::minimumSizeHint() const
{
    return {0, 0};
}

// The next top minus 1 is where the divider lies, so the rectangle leaves it out: with tops 0 and
// 95, card 0 is 94 px high. The index must be that of an existing row.
QRect ReportCardList::cardRect(qsizetype index) const
{
    const Layout &layout = layoutFor(width());
    const int top = layout.tops.at(index);
    return QRect(0, top, width(), layout.tops.at(index + 1) - 1 - top);
}

void ReportCardList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Called for its effect on the cache: the cards are laid out for the new width before they are
    // painted.
    heightForWidth(width());
}

void ReportCardList::paintEvent(QPaintEvent *event)
{
    if (rows_.isEmpty()) {
        return;
    }
    // This reference stays good during the loop although cardRect() calls layoutFor() again: the
    // width is the same, so the same slot is found and no slot is replaced.
    const QList<int> &tops = layoutFor(width()).tops;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    // Finds the card at the top of the exposed area by binary search, so a long list costs no more
    // than its visible part. With tops 0, 95, 190 and an exposed top of 100, the first larger top
    // is 190 at index 2, and the card before it, 1, is where painting starts.
    const auto begin = std::upper_bound(tops.cbegin(), tops.cend(), exposed.top());
    qsizetype index = std::max<qsizetype>(0, (begin - tops.cbegin()) - 1);
    const AppColorScheme scheme = AppTheme::colorScheme();
    const QColor divider = scheme.outlineVariant;
    // Stops at the first card below the exposed area. If that area starts under the last card, the
    // index equals the row count and nothing is painted.
    for (; index < rows_.size() && tops.at(index) <= exposed.bottom(); ++index) {
        const QRect rect = cardRect(index);
        paintCard(painter, index, rect, scheme);
        // Fills the pixel between two cards that layoutFor() left free; the last card has none.
        if (index + 1 < rows_.size()) {
            painter.fillRect(QRect(0, rect.bottom() + 1, width(), 1), divider);
        }
    }
}

// Goes down the card with `y`, adding the same steps as cardHeight(). A step changed here alone
// would push the content over the divider or leave a hole.
void ReportCardList::paintCard(QPainter &painter, qsizetype index, const QRect &rect, const AppColorScheme &scheme) const
{
    const ReportCardRow &row = rows_.at(index);
    const int w = rect.width();
    int y = rect.top() + cardPadding;

    // The title: one line, or two with an ellipsis at the end of the second.
    const QString title = titleOf(row);
    static const QFontMetrics metrics(cardTitleFont());
    painter.setFont(cardTitleFont());
    painter.setPen(scheme.onSurface);
    // The same comparison as in cardHeight(), so the number of title lines drawn is the number
    // that room was made for.
    if (titleAdvance_.at(index) <= w) {
        painter.drawText(QRect(0, y, w, titleLine), Qt::AlignLeft | Qt::AlignVCenter, title);
        y += titleLine;
    } else {
        // Looks for the longest beginning that fits, going back one word at a time. "Advanced data
        // analysis" is first cut at 13, giving "Advanced data", and if this is still too wide at
        // 8, giving "Advanced".
        qsizetype cut = title.size();
        while (cut > 1 && metrics.horizontalAdvance(title.left(cut)) > w) {
            // The search starts before the present cut, so the space just used is not found again.
            // Without a usable space, one character is dropped at a time; a space at position 0
            // does not count, as it would leave the first line empty.
            const qsizetype space = title.lastIndexOf(QLatin1Char(' '), cut - 1);
            cut = space > 0 ? space : cut - 1;
        }
        painter.drawText(QRect(0, y, w, titleLine), Qt::AlignLeft | Qt::AlignVCenter, title.left(cut));
        // trimmed() removes the space at which the title was broken, so the second line starts
        // flush left.
        painter.drawText(QRect(0, y + titleLine, w, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(title.mid(cut).trimmed(), Qt::ElideRight, w));
        y += 2 * titleLine;
    }

    const QList<MiniStat> stats = miniStatsOf(row);
    // Two equal columns with 8 px kept free between them. At 358 px the first is 171 wide and the
    // second starts at 179; an odd pixel goes to the second.
    auto paintColumns = [&](int top) {
        const int half = w / 2;
        paintMiniStat(painter, QRect(0, top, half - 8, miniStatHeight), stats.at(0), scheme);
        paintMiniStat(painter, QRect(half, top, w - half, miniStatHeight), stats.at(1), scheme);
    };
    if (const auto *course = std::get_if<CourseProgressRow>(&row)) {
        y += 12;
        const QString percent = roundedPercentText(course->averageProgressPercent);
        static const QFont percentFont = AppTheme::ui(14, 600).font;
        static const QFontMetrics percentMetrics(percentFont);
        const int percentWidth = percentMetrics.horizontalAdvance(percent);
        // The bar takes what the percentage text and a 12 px gap leave over, so its length varies
        // slightly with the digits; on a very narrow card it shrinks to 0.
        const int barWidth = std::max(0, w - 12 - percentWidth);
        const QRectF track(0, y + (progressRow - 8) / 2.0, barWidth, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.surfaceContainerHighest);
        painter.drawRoundedRect(track, 4, 4);
        // Keeps the filled part inside the track even for values under 0 or over 100. 45 % of a
        // 300 px track fills 135 px, and 0 leaves the track empty.
        const double value = std::clamp(course->averageProgressPercent / 100.0, 0.0, 1.0);
        if (value > 0) {
            painter.setBrush(scheme.primary);
            painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * value, 8), 4, 4);
        }
        painter.setFont(percentFont);
        painter.setPen(scheme.primary);
        painter.drawText(QRect(w - percentWidth, y, percentWidth, progressRow), Qt::AlignRight | Qt::AlignVCenter, percent);
        y += progressRow + 12;
        paintColumns(y);
        return;
    }
    // Lesson cards have no subtitle; their two figures follow 12 px below the title.
    if (std::holds_alternative<LessonBreakdownRow>(row)) {
        paintColumns(y + 12);
        return;
    }
    // Quizzes and assignments: the course title, then the statistics wrapping.
    const QString course = std::holds_alternative<QuizGradeRow>(row) ? std::get<QuizGradeRow>(row).courseTitle
                                                                     : std::get<AssignmentGradeRow>(row).courseTitle;
    y += 4;
    painter.setFont(smallFont());
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(QRect(0, y, w, subtitleLine), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(smallFont()).elidedText(course, Qt::ElideRight, w));
    y += subtitleLine + 12;
    // The same rule as in wrappedRows(), which sets the height of the card. At 358 px three
    // figures stand at x = 0, 112 and 224, and a fourth goes back to 0, 38 + 12 = 50 px lower.
    const int perRow = std::max(1, (w + wrapSpacing) / (miniStatWidth + wrapSpacing));
    for (int i = 0; i < stats.size(); ++i) {
        const int r = i / perRow;
        const int c = i % perRow;
        paintMiniStat(painter,
                      QRect(c * (miniStatWidth + wrapSpacing), y + r * (miniStatHeight + wrapRunSpacing), miniStatWidth,
                            miniStatHeight),
                      stats.at(i), scheme);
    }
}

// ---------------------------------------------------------------------------------------------
// Status mix

namespace {
constexpr int barHeight = 10;
constexpr int legendGap = 12;
constexpr int legendLine = 18;
// The labels, the parts below and the counts in legendTexts() belong together by index and must
// keep the same order.
const char *const legendLabels[] = {"Active", "Completed", "Expired", "Cancelled"};
constexpr StatusMixPart legendParts[] = {StatusMixPart::active, StatusMixPart::completed, StatusMixPart::expired,
                                         StatusMixPart::cancelled};
} // namespace

StatusMixView::StatusMixView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("report-status-mix"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The digits in the legend change its width and so perhaps its number of lines, which is why new
// data asks for a new layout and not just a repaint.
void StatusMixView::setReport(const EnrollmentReport &report)
{
    report_ = report;
    updateGeometry();
    update();
}

QStringList StatusMixView::legendTexts() const
{
    const qint64 sum = totalOf(report_);
    const int counts[] = {report_.active, report_.completed, report_.expired, report_.cancelled};
    QStringList texts;
    for (int i = 0; i < 4; ++i) {
        texts.append(QString::fromLatin1(legendLabels[i]) + QLatin1Char(' ') + pct(counts[i], sum));
    }
    return texts;
}

QList<StatusMixSegment> StatusMixView::segments() const
{
    return statusMixSegments(report_, width());
}

// Places the entries from left to right and wraps them. With texts of 70, 90, 80 and 90 px in a
// width of 300, the entries are 86, 106, 96 and 106 wide: the first two start at 0 and 102 on the
// line at y = 22, the third would end at 320 and moves to y = 48, and the fourth follows at 112.
QList<StatusMixView::LegendPlace> StatusMixView::legendLayout(int width) const
{
    const QFontMetrics metrics(legendFont());
    const QStringList texts = legendTexts();
    QList<LegendPlace> places;
    int x = 0;
    int y = barHeight + legendGap;
    for (int i = 0; i < texts.size(); ++i) {
        // 2 px of room past the advance: rendering may exceed it by a fraction of a pixel.
        const int entry = 8 + 6 + metrics.horizontalAdvance(texts.at(i)) + 2;
        // An entry at the start of a line is never wrapped, so one that is wider than the whole
        // widget does not leave an empty line above it.
        if (x > 0 && x + entry > width) {
            x = 0;
            y += legendLine + 8;
        }
        places.append({QRect(x, y, entry, legendLine), i});
        x += entry + 16;
    }
    return places;
}

int StatusMixView::heightForWidth(int width) const
{
    const QList<LegendPlace> places = legendLayout(width);
    // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added to get a
    // height. A last line at y = 48 gives 48 + 18 = 66.
    return places.isEmpty() ? barHeight : places.last().rect.bottom() + 1;
}

QSize StatusMixView::sizeHint() const
{
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

void StatusMixView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, width(), barHeight), barHeight / 2.0, barHeight / 2.0);
    // Segments are plain rectangles; the clip rounds the two ends of the bar as a whole, while
    // borders between segments stay straight.
    painter.setClipPath(bar);
    for (const StatusMixSegment &segment : segments()) {
        painter.fillRect(QRectF(segment.x, 0, segment.width, barHeight), colourOf(segment.part, this));
    }
    // The legend lies below the bar and would be invisible under the clip.
    painter.setClipping(false);
    const QStringList texts = legendTexts();
    painter.setFont(legendFont());
    for (const LegendPlace &place : legendLayout(width())) {
        const QColor colour = colourOf(legendParts[place.index], this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // QRect::center() rounds down: for a line from 22 to 39 it gives 30, so the 8 px dot
        // reaches from 26.5 to 34.5.
        painter.drawEllipse(QRectF(place.rect.left(), place.rect.center().y() - 3.5, 8, 8));
        painter.setPen(AppTheme::colorScheme().onSurfaceVariant);
        // 14 px are the dot and the 6 px after it, as counted in legendLayout().
        painter.drawText(place.rect.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, texts.at(place.index));
    }
}

// ---------------------------------------------------------------------------------------------
// Trend chart

namespace {
constexpr int monthGap = 12;
constexpr int monthLine = 16;
} // namespace

TrendChart::TrendChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("report-trend"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height does not depend on the width or the data, so setPoints() needs no new layout.
    setFixedHeight(chartHeight + monthGap + monthLine);
}

void TrendChart::setPoints(QList<EnrollmentTrendPoint> points)
{
    points_ = std::move(points);
    update();
}

// Worked out from the present width on each call, so the result is out of date after a resize and
// should not be kept.
QList<TrendBar> TrendChart::bars() const
{
    QList<int> values;
    values.reserve(points_.size());
    for (const EnrollmentTrendPoint &point : points_) {
        values.append(point.enrollmentCount);
    }
    return trendBars(values, width(), chartHeight);
}

int TrendChart::heightForWidth(int) const
{
    return chartHeight + monthGap + monthLine;
}

QSize TrendChart::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void TrendChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppTheme::colorScheme();
    // A colour scheme may leave surfaceContainer unset; an invalid colour is then replaced by the
    // plain surface.
    const QColor track = scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface;
    painter.setPen(Qt::NoPen);
    for (const TrendBar &bar : bars()) {
        painter.setBrush(track);
        painter.drawRoundedRect(bar.track, 4, 4);
        // A month without a bar still shows its track, so its place in the row stays visible.
        if (bar.bar) {
            painter.setBrush(scheme.primary);
            painter.drawRoundedRect(*bar.bar, 4, 4);
        }
    }
    // Returns before the width is divided by the number of points.
    if (points_.isEmpty()) {
        return;
    }
    const QFont font = AppTheme::ui(11, 500).font;
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(scheme.onSurfaceVariant);
    // Each month gets an equal share as a fraction, so rounding errors do not add up: 12 months in
    // 600 px are 50 px each, and the fourth label starts at 150. A month name too long for its
    // share is elided.
    const double share = double(width()) / points_.size();
    for (qsizetype i = 0; i < points_.size(); ++i) {
        const QRectF cell(i * share, chartHeight + monthGap, share, monthLine);
        painter.drawText(cell, Qt::AlignCenter, metrics.elidedText(points_.at(i).month, Qt::ElideRight, int(share)));
    }
}

// ---------------------------------------------------------------------------------------------
// Error panel and empty view

ReportErrorPanel::ReportErrorPanel(const QString &message, QWidget *parent)
    : QWidget(parent)
{
    // The panel shows a message and passes a press on "Retry" on as its own signal; it loads
    // nothing itself, so whoever creates it has to connect retryRequested.
    setObjectName(QStringLiteral("report-error"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(tintedPixmap(kitGlyph(KitGlyph::errorOutline), 32, AppTonesContext::tones(this).danger,
                                 devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    message_ = new QLabel(message);
    // The message may come from elsewhere and is shown literally, not as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setObjectName(QStringLiteral("report-error-message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    column->addWidget(message_);
    retry_ = new AppButton(QStringLiteral("Retry"), AppButtonVariant::secondary);
    retry_->setObjectName(QStringLiteral("report-retry"));
    retry_->setActionEnabled(true);
    connect(retry_, &AppButton::clicked, this, &ReportErrorPanel::retryRequested);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppPanel(content));
}

QString ReportErrorPanel::message() const
{
    return message_->text();
}

// The view belongs to `parent`; with a null parent the caller has to place or delete it.
QWidget *createEmptyReportView(QWidget *parent)
{
    auto *view = new EmptyStateView(QStringLiteral("No report data"), QStringLiteral("No data for this report and date range."),
                                    parent);
    view->setObjectName(QStringLiteral("report-empty"));
    view->setIllustration(QStringLiteral("assets/illustrations/empty_reports.svg"));
    view->setIcon(kitGlyph(KitGlyph::inbox));
    return view;
}

} // namespace vardek::admin_reports
