#pragma once

// The stateless pieces a report is composed of: the summary strip, the titled section, the row
// cards (one painted view over a list of rows, never a widget per row), the status mix, the
// monthly trend chart, the error panel and the empty view. They take plain values and load
// nothing. The painted ones take their geometry from report_format.h.

#include "features/administration/reports/domain/report_format.h"
#include "features/administration/reports/domain/report_records.h"

#include <QWidget>

#include <array>
#include <functional>
#include <variant>

class QLabel;

namespace vardek {
class AppButton;
struct AppColorScheme;
}

namespace vardek::admin_reports {

// The figures in equal cells, 1 to 4 columns by the strip's width, rows divided by 1 px lines.
class SummaryStrip : public QWidget {
    Q_OBJECT
public:
    explicit SummaryStrip(QWidget *parent = nullptr);

    void setItems(QList<SummaryItem> items);
    const QList<SummaryItem> &items() const { return items_; }
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int cellHeight = 84;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SummaryItem> items_;
};

// An AppPanel headed by the title, with the trailing text or else the count at the label's end.
class ReportSection : public QWidget {
    Q_OBJECT
public:
    ReportSection(const QString &title, QWidget *child, QWidget *parent = nullptr);

    void setCount(std::optional<int> count);
    void setTrailing(const QString &trailing);
    QString title() const { return title_; }
    QString trailingText() const;
    QWidget *child() const { return child_; }

private:
    QString title_;
    QWidget *child_;
    QLabel *trailing_;
};

// One row card of a report list.
using ReportCardRow = std::variant<CourseProgressRow, LessonBreakdownRow, QuizGradeRow, AssignmentGradeRow>;

// The small statistics a card shows under its title: label, value, emphasised.
struct MiniStat {
    QString label;
    QString value;
    bool emphasised = false;
};
QList<MiniStat> miniStatsOf(const ReportCardRow &row);
QString titleOf(const ReportCardRow &row);

// The row cards of one section stacked at full width with a divider between each two. Painted
// from the rows: laid out for the width (a title of one or two lines), painted where exposed;
// appending rows lays out only the new ones.
class ReportCardList : public QWidget {
    Q_OBJECT
public:
    explicit ReportCardList(QWidget *parent = nullptr);

    void setRows(QList<ReportCardRow> rows);
    void appendRows(const QList<ReportCardRow> &rows);
    qsizetype rowCount() const { return rows_.size(); }
    const ReportCardRow &row(qsizetype index) const { return rows_.at(index); }
    // The card's place in the list.
    QRect cardRect(qsizetype index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout {
        int width = -1;
        QList<int> tops; // the top of each card; one more entry for the end
        quint64 used = 0;
    };
    int cardHeight(qsizetype index, int width) const;
    // The card tops at this width, laid out once and then only extended by appended cards. The
    // layouts of the last few widths are kept: a layout pass asks for the height at several widths
    // (with and without the scroll bar, the hint's width), and none of them lays out every card again.
    const Layout &layoutFor(int width) const;
    void paintCard(QPainter &painter, qsizetype index, const QRect &rect, const AppColorScheme &scheme) const;

    QList<ReportCardRow> rows_;
    QList<int> titleAdvance_; // one-line width of each title, measured once
    mutable std::array<Layout, 4> layouts_{};
    mutable quint64 uses_ = 0;
};

// The status mix of an enrolment report: a 10 px bar of segments and a wrapping legend.
class StatusMixView : public QWidget {
    Q_OBJECT
public:
    explicit StatusMixView(QWidget *parent = nullptr);

    void setReport(const EnrollmentReport &report);
    // The legend texts in order: "Active 33%", …
    QStringList legendTexts() const;
    QList<StatusMixSegment> segments() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct LegendPlace {
        QRect rect;
        int index;
    };
    QList<LegendPlace> legendLayout(int width) const;

    EnrollmentReport report_;
};

// The monthly trend: bars 160 px high over the full width, then one label per point.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget *parent = nullptr);

    void setPoints(QList<EnrollmentTrendPoint> points);
    const QList<EnrollmentTrendPoint> &points() const { return points_; }
    QList<TrendBar> bars() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int chartHeight = 160;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<EnrollmentTrendPoint> points_;
};

// An AppPanel with the error icon, the message and "Retry".
class ReportErrorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ReportErrorPanel(const QString &message, QWidget *parent = nullptr);

    QString message() const;
    AppButton *retryButton() const { return retry_; }

signals:
    void retryRequested();

private:
    QLabel *message_;
    AppButton *retry_;
};

// "No report data".
QWidget *createEmptyReportView(QWidget *parent = nullptr);

} // namespace vardek::admin_reports
