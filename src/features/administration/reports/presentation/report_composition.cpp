/*
 * Builds the widgets of one report, a summary strip above titled sections, and adds the rows of
 * later pages without building them again. The constructor hands the report to buildReport, where
 * addList turns a list into a table or cards and notes in its ListPart how many rows are shown.
 * grow later receives the whole accumulated report, not the new page alone, and growList adds the
 * rows beyond the noted count. If a section is needed that was not built, grow returns false
 * before it changes a widget, and the caller has to compose the report anew.
 */
#include "features/administration/reports/presentation/report_composition.h"

#include "core/theme/app_theme.h"
#include "core/widgets/lists/data_table.h"
#include "features/administration/reports/domain/report_format.h"
#include "features/administration/reports/presentation/report_views.h"

#include <QVBoxLayout>

namespace vardek::admin_reports {

namespace {

// Headings pair by position with the cells tableRow gives for the row type, so a column added,
// removed or moved here needs the same change there.
const QStringList courseColumns{QStringLiteral("Course"), QStringLiteral("Enrolled"), QStringLiteral("Avg progress"),
                                QStringLiteral("Completed")};
const QStringList lessonColumns{QStringLiteral("Lesson"), QStringLiteral("Completed"), QStringLiteral("Students")};
const QStringList quizColumns{QStringLiteral("Quiz"),   QStringLiteral("Course"), QStringLiteral("Attempts"),
                              QStringLiteral("Graded"), QStringLiteral("Avg"),    QStringLiteral("Pass")};
const QStringList assignmentColumns{QStringLiteral("Assignment"), QStringLiteral("Course"), QStringLiteral("Submissions"),
                                    QStringLiteral("Graded"), QStringLiteral("Avg")};

// Takes the rows from an index on: 50 rows from 30 give the last 20. The index must not exceed the
// size, or the reserved count turns negative.
template <typename Row>
QList<QStringList> tableRows(const QList<Row> &rows, qsizetype from = 0)
{
    QList<QStringList> texts;
    texts.reserve(rows.size() - from);
    for (qsizetype i = from; i < rows.size(); ++i) {
        texts.append(tableRow(rows.at(i)));
    }
    return texts;
}

template <typename Row>
QList<ReportCardRow> cardRows(const QList<Row> &rows, qsizetype from = 0)
{
    QList<ReportCardRow> cards;
    cards.reserve(rows.size() - from);
    for (qsizetype i = from; i < rows.size(); ++i) {
        // Each row type has to convert to ReportCardRow by itself, which lets one card list serve
        // all the lists.
        cards.append(rows.at(i));
    }
    return cards;
}

} // namespace

ReportComposition::ReportComposition(const AnyReport &report, bool tables, QWidget *parent)
    : QWidget(parent), kind_(report.index()), tables_(tables), column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("report-composition"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    buildReport(report);
}

// Searches all sections, including the status mix and the trend, which have no ListPart and so are
// not found by cards or table.
ReportSection *ReportComposition::section(const QString &title) const
{
    for (ReportSection *section : sections_) {
        if (section->title() == title) {
            return section;
        }
    }
    return nullptr;
}

// Null for an unknown title, and also for a section that was built as a table.
ReportCardList *ReportComposition::cards(const QString &title) const
{
    for (const ListPart *part : {&first_, &second_}) {
        if (part->section && part->section->title() == title) {
            return part->cards;
        }
    }
    return nullptr;
}

AppDataTable *ReportComposition::table(const QString &title) const
{
    for (const ListPart *part : {&first_, &second_}) {
        if (part->section && part->section->title() == title) {
            return part->table;
        }
    }
    return nullptr;
}

// Fills the part for one list. Just one of table and cards is set, and growList later tells the
// layout by that; the shown count must match the rows handed over here.
template <typename Row>
void ReportComposition::addList(ListPart &part, const QString &title, const QStringList &columns, int minWidth,
                                const QList<Row> &rows)
{
    QWidget *child = nullptr;
    if (tables_) {
        part.table = new AppDataTable(columns, tableRows(rows));
        part.table->setMinWidth(minWidth);
        child = part.table;
    } else {
        part.cards = new ReportCardList;
        part.cards->setRows(cardRows(rows));
        child = part.cards;
    }
    part.shown = rows.size();
    part.section = new ReportSection(title, child, this);
    part.section->setCount(int(rows.size()));
    sections_.append(part.section);
    column_->addWidget(part.section);
}

// Relies on the earlier rows being unchanged at the front of the list. With 20 shown and 45 in the
// report, rows 20 to 44 are added and the count becomes 45. A list without a section is passed
// over.
template <typename Row>
void ReportComposition::growList(ListPart &part, const QList<Row> &rows)
{
    if (!part.section || rows.size() == part.shown) {
        return;
    }
    if (part.table) {
        part.table->tableModel()->appendRows(tableRows(rows, part.shown));
    } else {
        part.cards->appendRows(cardRows(rows, part.shown));
    }
    part.shown = rows.size();
    part.section->setCount(int(rows.size()));
}

void ReportComposition::buildReport(const AnyReport &report)
{
    summary_ = new SummaryStrip(this);
    summary_->setItems(summaryItems(report));
    column_->addWidget(summary_);
    if (const auto *progress = std::get_if<CourseProgressReport>(&report)) {
        // This section is built even for an empty list, so grow need not check for it; the other
        // lists get a section once they have rows.
        addList(first_, QStringLiteral("By course"), courseColumns, 720, progress->courses);
        if (progress->lessonBreakdown && !progress->lessonBreakdown->isEmpty()) {
            addList(second_, QStringLiteral("Lessons"), lessonColumns, 720, *progress->lessonBreakdown);
        }
    } else if (const auto *grades = std::get_if<GradesReport>(&report)) {
        if (!grades->quizzes.isEmpty()) {
            addList(first_, QStringLiteral("Quizzes"), quizColumns, 760, grades->quizzes);
        }
        if (!grades->assignments.isEmpty()) {
            addList(second_, QStringLiteral("Assignments"), assignmentColumns, 680, grades->assignments);
        }
    } else {
        // Throws if the variant ever gains a fourth alternative that has no branch of its own
        // above.
        const auto &enrollment = std::get<EnrollmentReport>(report);
        statusMix_ = new StatusMixView;
        statusMix_->setReport(enrollment);
        auto *mix = new ReportSection(QStringLiteral("Status mix"), statusMix_, this);
        mix->setTrailing(QString::number(totalOf(enrollment)) + QStringLiteral(" total"));
        sections_.append(mix);
        column_->addWidget(mix);
        if (!enrollment.monthlyTrend.isEmpty()) {
            trend_ = new TrendChart;
            trend_->setPoints(enrollment.monthlyTrend);
            auto *trend = new ReportSection(QStringLiteral("Monthly trend"), trend_, this);
            sections_.append(trend);
            column_->addWidget(trend);
        }
    }
}

// The checks in each branch come before the first change, so a false result leaves the widgets as
// they were.
bool ReportComposition::grow(const AnyReport &report)
{
    if (report.index() != kind_) {
        return false;
    }
    if (const auto *progress = std::get_if<CourseProgressReport>(&report)) {
        const bool lessons = progress->lessonBreakdown && !progress->lessonBreakdown->isEmpty();
        if (lessons && !second_.section) {
            return false; // a section appears: composed anew
        }
        growList(first_, progress->courses);
        if (lessons) {
            growList(second_, *progress->lessonBreakdown);
        }
    } else if (const auto *grades = std::get_if<GradesReport>(&report)) {
        if ((!grades->quizzes.isEmpty() && !first_.section) || (!grades->assignments.isEmpty() && !second_.section)) {
            return false;
        }
        growList(first_, grades->quizzes);
        growList(second_, grades->assignments);
    } else {
        const auto &enrollment = std::get<EnrollmentReport>(report);
        if (!enrollment.monthlyTrend.isEmpty() && !trend_) {
            return false;
        }
        if (trend_) {
            // The chart takes the whole series again rather than the new points. The status mix is
            // left alone, since appending keeps the totals of the first page.
            trend_->setPoints(enrollment.monthlyTrend);
        }
    }
    summary_->setItems(summaryItems(report));
    return true;
}

} // namespace vardek::admin_reports
