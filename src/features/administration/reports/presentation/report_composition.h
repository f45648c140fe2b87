#pragma once

// One report as the page composes it: the summary strip and the sections, each holding a data
// table (wide) or a column of row cards (narrow). A report that only grew by appended pages is
// shown by appending to what is there (the cards lay out only the new rows).

#include "features/administration/reports/domain/report_records.h"

#include <QWidget>

class QVBoxLayout;

namespace vardek {
class AppDataTable;
}

namespace vardek::admin_reports {

class SummaryStrip;
class ReportSection;
class ReportCardList;
class StatusMixView;
class TrendChart;

class ReportComposition : public QWidget {
    Q_OBJECT
public:
    ReportComposition(const AnyReport &report, bool tables, QWidget *parent = nullptr);

    // Shows `report`, a later state of the one shown (the same kind with more rows); false when it
    // is not one (the caller composes anew).
    bool grow(const AnyReport &report);

    bool holdsTables() const { return tables_; }
    SummaryStrip *summary() const { return summary_; }
    QList<ReportSection *> sections() const { return sections_; }
    ReportSection *section(const QString &title) const;
    // The cards of a section (narrow), or its table (wide); null otherwise.
    ReportCardList *cards(const QString &title) const;
    AppDataTable *table(const QString &title) const;
    StatusMixView *statusMix() const { return statusMix_; }
    TrendChart *trend() const { return trend_; }

private:
    struct ListPart {
        ReportSection *section = nullptr;
        ReportCardList *cards = nullptr;
        AppDataTable *table = nullptr;
        qsizetype shown = 0;
    };
    void buildReport(const AnyReport &report);
    template <typename Row>
    void addList(ListPart &part, const QString &title, const QStringList &columns, int minWidth, const QList<Row> &rows);
    template <typename Row>
    void growList(ListPart &part, const QList<Row> &rows);

    // The kind of report shown (the alternative of AnyReport); the rows live in the page's state.
    std::size_t kind_;
    bool tables_;
    QVBoxLayout *column_;
    SummaryStrip *summary_ = nullptr;
    QList<ReportSection *> sections_;
    ListPart first_;
    ListPart second_;
    StatusMixView *statusMix_ = nullptr;
    TrendChart *trend_ = nullptr;
};

} // namespace vardek::admin_reports
