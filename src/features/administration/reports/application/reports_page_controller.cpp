/*
 * Holds the report shown on a page together with its kind, filters and paging, and announces each
 * change through changed(). Reloading, loading more and changing the selection all pass through
 * load(), where a generation number separates current answers from outdated ones. Changing the
 * kind or filters drops the report first and then reloads.
 */
#include "features/administration/reports/application/reports_page_controller.h"

#include "features/administration/reports/application/admin_reports_providers.h"

#include <QPointer>

namespace vardek::admin_reports {

ReportsPageController::ReportsPageController(state::Container &container, QObject *parent)
    : QObject(parent), container_(container)
{
}

ReportsPageController::~ReportsPageController() = default;

bool ReportsPageController::hasMore() const
{
    return report_ && hasNextPage(*report_);
}

QCoro::Task<> ReportsPageController::reload()
{
    return load(false, 1);
}

QCoro::Task<> ReportsPageController::loadMore()
{
    return load(true, page_ + 1);
}

QCoro::Task<> ReportsPageController::load(bool append, int page)
{
    // Loading more waits for a reload under way: its page would belong to the older report.
    if (append && (loadingMore_ || loading_ || !hasMore())) {
        co_return;
    }
    if (!append) {
        // Only reloads raise the generation. If page 2 is being appended under generation 3 and a
        // filter changes, the reload makes it 4, and the late page is discarded below.
        ++generation_;
    }
    const int generation = generation_;
    if (append) {
        loadingMore_ = true;
    } else {
        loading_ = true;
        error_ = nullptr;
    }
    emit changed();

    QPointer<ReportsPageController> self(this);
    const std::shared_ptr<AdminReportsRepository> repository = container_.read(adminReportsRepositoryProvider);
    std::optional<AnyReport> answer;
    std::exception_ptr failure;
    try {
        answer = co_await repository->getReport(kind_, filters_, page);
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated call leaves the loading flags alone, since they now belong to the newer reload,
    // which clears both when it finishes.
    if (!self || generation != generation_) {
        co_return;
    }
    loading_ = false;
    loadingMore_ = false;
    if (answer) {
        // The page advances only on success: if appending page 3 fails, page_ stays 2 and the next
        // loadMore() asks for 3 again.
        page_ = page;
        // Worked out before the next line moves from report_. It is true only when the new page
        // holds the same kind of report as the one being extended.
        lastChangeAppended_ = append && report_ && report_->index() == answer->index();
        report_ = append && report_ ? appendReport(std::move(*report_), *answer) : std::move(*answer);
        ++reportVersion_;
        if (!append) {
            reportMatchesSelection_ = true;
        }
        emit changed();
        co_return;
    }
    if (append) {
        emit changed();
        co_return;
    }
    // A refresh of the report shown leaves it as it was, with no message.
    if (report_ && reportMatchesSelection_) {
        emit changed();
        co_return;
    }
    // Reached when a reload fails with no report for the current selection; failed appends have
    // already returned without setting an error.
    error_ = failure;
    emit changed();
}

void ReportsPageController::changeSelection()
{
    // The report shown belongs to the earlier kind or filters: it goes at once, and the page
    // shows the new one loading.
    reportMatchesSelection_ = false;
    if (report_) {
        report_.reset();
        lastChangeAppended_ = false;
        ++reportVersion_;
    }
    // Starting a reload also raises the generation, so an answer still on its way for the earlier
    // selection cannot fill the page.
    reload();
}

void ReportsPageController::selectKind(ReportType kind)
{
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    changeSelection();
}

void ReportsPageController::setStartDate(QDate date)
{
    filters_ = filters_.copyWith({.startDate = date});
    changeSelection();
}

void ReportsPageController::setEndDate(QDate date)
{
    filters_ = filters_.copyWith({.endDate = date});
    changeSelection();
}

void ReportsPageController::setCourse(std::optional<QString> courseId)
{
    // An empty id is paired with an explicit clear flag: "c7" gives clearCourseId false, nullopt
    // gives true.
    filters_ = filters_.copyWith({.courseId = courseId, .clearCourseId = !courseId.has_value()});
    changeSelection();
}

void ReportsPageController::clearFilters()
{
    filters_ = ReportFilters{};
    changeSelection();
}

} // namespace vardek::admin_reports
