#pragma once

// The administrators' report endpoints of the fake provider service (administrators only, others
// get 403):
//   GET "/reports/course_progress" | "/reports/grades" | "/reports/enrollment" with "startDate",
//   "endDate" (YYYY-MM-DD, compared with the enrolment's day), "courseId", "page" and "limit";
//   POST "/reports/:kind/export" and GET "/reports/:kind/export/:jobId", whose result names a real
//   workbook (the user export's writer) served at "/report-downloads/<job id>.xlsx".
// The export answers 400 when its raw query is not written as the service expects: "?" only
// before at least one pair, pairs in the order startDate, endDate, courseId, each value encoded
// as a URI query component (a space as "+", everything but unreserved characters as %XX).
//
// Reports are computed on every request from the service's own data (the enrolments of
// EnrollmentsModule and the catalog's courses), unless a test sets rows of its own. The demo seed
// spreads the enrolment dates over the last 18 months, so the monthly trend has 18 points.
// Add it after the catalog, the enrolments and the people:
//
//     auto &reports = service.addModule<ReportsModule>();
//     reports.setCourseRows(ReportsModule::courseRows(45));   // three pages of courses
//     reports.failPage(2);                                   // page 2 of any report answers 500

#include "support/fake_provider_service.h"

#include <QHash>
#include <QJsonArray>

#include <chrono>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace vardek::test {

class ReportsModule final : public FakeServiceModule {
public:
    ReportsModule();
    ~ReportsModule() override;

    void install(FakeProviderService &service) override;
    // Spreads the enrolment dates over the last 18 months (counts stay as they are).
    void seedDemoData(FakeProviderService &service) override;

    // The expected text of an export query for the decoded pairs ("" without pairs).
    static QByteArray expectedExportQuery(const QList<std::pair<QString, QString>> &pairs);

    // --- rows of a test's own (each list replaces the computed one; std::nullopt: computed again)
    // Course rows "Course 001" … with ids "course-001" …
    static QJsonArray courseRows(int count);
    static QJsonArray lessonRows(int count);
    static QJsonArray quizRows(int count);
    static QJsonArray assignmentRows(int count);
    void setCourseRows(std::optional<QJsonArray> rows) { courseRows_ = std::move(rows); }
    // Sent under "lessonBreakdown" when set (an empty array is sent as an empty array).
    void setLessonRows(std::optional<QJsonArray> rows) { lessonRows_ = std::move(rows); }
    void setSummary(std::optional<QJsonObject> summary) { summary_ = std::move(summary); }
    void setQuizRows(std::optional<QJsonArray> rows) { quizRows_ = std::move(rows); }
    void setAssignmentRows(std::optional<QJsonArray> rows) { assignmentRows_ = std::move(rows); }
    // {"active", "expired", "cancelled", "completed"}.
    void setTotals(std::optional<QJsonObject> totals) { totals_ = std::move(totals); }
    void setTrend(std::optional<QJsonArray> points) { trend_ = std::move(points); }

    // --- knobs
    // Every report page `page` answers 500 (0: none).
    void failPage(int page) { failingPage_ = page; }
    // The next n report pages answer 500.
    void failNextPages(int n) { failNext_ = n; }
    // Report pages answer after this delay (on the server's clock).
    void setPageDelay(std::chrono::milliseconds delay) { pageDelay_ = delay; }
    // Export jobs stay "processing" for this many readings (default 1); -1: forever.
    void setExportPollsUntilDone(int polls) { pollsUntilDone_ = polls; }
    // New export jobs end "failed".
    void setExportFails(bool fails) { exportFails_ = fails; }
    // New export jobs' results carry this download address instead of the served one.
    void setExportDownloadUrl(std::optional<QString> url) { downloadUrl_ = std::move(url); }
    // New export jobs' results carry no download address.
    void setExportWithoutDownload(bool without) { withoutDownload_ = without; }

    // The gradings still to do in the grades report without filters: the quiz attempts and the
    // assignment submissions not graded yet. The administrator summary counts these, so that
    // "Pending grading" on the overview matches the Reports tab.
    struct PendingGrading {
        int quizzes = 0;
        int assignments = 0;
    };
    PendingGrading pendingGrading() const;

    // The path of the last export's workbook on disk (empty before one).
    QString lastExportFile() const { return lastExportFile_; }
    int exportJobCount() const { return int(jobs_.size()); }

private:
    struct Filters {
        std::optional<QDate> start;
        std::optional<QDate> end;
        QString courseId;
    };
    struct Job {
        QString id;
        QString kind;
        int readings = 0;
        bool fails = false;
        QJsonObject result;
    };

    static Filters filtersOf(const RecordedRequest &request);
    QList<QJsonObject> enrolments(const Filters &filters) const;
    QJsonArray computedCourseRows(const Filters &filters) const;
    QJsonArray computedLessonRows(const Filters &filters) const;
    QJsonArray computedQuizRows(const Filters &filters) const;
    QJsonArray computedAssignmentRows(const Filters &filters) const;
    QJsonObject computedTotals(const Filters &filters) const;
    QJsonArray computedTrend(const Filters &filters) const;
    // The whole report of the kind (every row of every list).
    QJsonObject fullReport(const QString &kind, const Filters &filters) const;
    FakeResponse reportPage(const QString &kind, const RecordedRequest &request);
    FakeResponse startExport(const QString &kind, const RecordedRequest &request);
    FakeResponse readJob(const QString &kind, const RecordedRequest &request);

    FakeProviderService *service_ = nullptr;
    std::unique_ptr<QTemporaryDir> exports_;
    QHash<QString, Job> jobs_;
    int nextJob_ = 1;
    QString lastExportFile_;

    std::optional<QJsonArray> courseRows_;
    std::optional<QJsonArray> lessonRows_;
    std::optional<QJsonObject> summary_;
    std::optional<QJsonArray> quizRows_;
    std::optional<QJsonArray> assignmentRows_;
    std::optional<QJsonObject> totals_;
    std::optional<QJsonArray> trend_;

    int failingPage_ = 0;
    int failNext_ = 0;
    std::chrono::milliseconds pageDelay_{0};
    int pollsUntilDone_ = 1;
    bool exportFails_ = false;
    std::optional<QString> downloadUrl_;
    bool withoutDownload_ = false;
};

} // namespace vardek::test
