#pragma once

// The state of the reports page: the selected kind, the filters, the report shown, the last
// failure of a reload, the loading flags, the last page loaded and the reload generation.
//
// A reload (a new kind, new filters, a refresh, "Retry") raises the generation; an answer or a
// failure of an older generation is dropped, as is anything that arrives after the page went.
// Loading more runs only while no other load-more runs and the report has a next page; it keeps
// the generation and its failure is silent (the rows stay, "Load more" is offered again).
//
// A change of kind or filters drops the report shown at once (its rows no longer match the
// chips): the page shows the new one loading, and a failure is the error to show with "Retry". A
// refresh of the same kind and filters keeps the report shown while it runs, and when it fails
// the rows stay with no message.

#include "core/state/providers.h"
#include "features/administration/reports/domain/report_records.h"

#include <QObject>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_reports {

class ReportsPageController : public QObject {
    Q_OBJECT
public:
    explicit ReportsPageController(state::Container &container, QObject *parent = nullptr);
    ~ReportsPageController() override;

    ReportType kind() const { return kind_; }
    const ReportFilters &filters() const { return filters_; }
    const std::optional<AnyReport> &report() const { return report_; }
    std::exception_ptr error() const { return error_; }
    bool isLoading() const { return loading_; }
    bool isLoadingMore() const { return loadingMore_; }
    int page() const { return page_; }
    int generation() const { return generation_; }
    // Raised whenever the report shown changes; lastChangeAppended tells whether the latest change
    // only appended a page to it.
    int reportVersion() const { return reportVersion_; }
    bool lastChangeAppended() const { return lastChangeAppended_; }
    // hasNextPage of the report shown; false without one.
    bool hasMore() const;

    // Page 1 of the selected kind with the filters, as a new report.
    QCoro::Task<> reload();
    // The page after the current one, appended.
    QCoro::Task<> loadMore();

    // Each changes the state, then reloads; choosing the selected kind does nothing.
    void selectKind(ReportType kind);
    void setStartDate(QDate date);
    void setEndDate(QDate date);
    // A course id, or none for "All courses".
    void setCourse(std::optional<QString> courseId);
    void clearFilters();

signals:
    void changed();

private:
    QCoro::Task<> load(bool append, int page);
    void changeSelection();

    state::Container &container_;
    ReportType kind_ = ReportType::courseProgress;
    ReportFilters filters_;
    std::optional<AnyReport> report_;
    // Whether the report shown is of the selected kind and filters.
    bool reportMatchesSelection_ = false;
    std::exception_ptr error_;
    bool loading_ = true;
    bool loadingMore_ = false;
    int page_ = 1;
    int generation_ = 0;
    int reportVersion_ = 0;
    bool lastChangeAppended_ = false;
};

} // namespace vardek::admin_reports
