// Fuzz entry: a report page of each kind (strict records, lenient metas, the lesson list that may
// be absent), the paging rule and append of a page to itself, and what the page shows of it.

#include "core/network/json_read.h"
#include "features/administration/reports/domain/report_format.h"
#include "features/administration/reports/domain/report_records.h"
#include "fuzz_input.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

int fuzzReportRecords(const uint8_t *data, size_t size)
{
    using namespace vardek;
    using namespace vardek::admin_reports;
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (!document.isObject()) {
        return 0;
    }
    for (const ReportType type : allReportTypes) {
        try {
            const AnyReport report = readReport(type, document.object());
            const AnyReport twice = appendReport(report, report);
            // Appending a page to itself keeps the paging of that page and doubles each list.
            VARDEK_FUZZ_CHECK(hasNextPage(twice) == hasNextPage(report));
            if (const auto *progress = std::get_if<CourseProgressReport>(&report)) {
                const auto &joined = std::get<CourseProgressReport>(twice);
                VARDEK_FUZZ_CHECK(joined.courses.size() == 2 * progress->courses.size());
                VARDEK_FUZZ_CHECK(joined.lessonBreakdown.has_value() == progress->lessonBreakdown.has_value());
                VARDEK_FUZZ_CHECK(joined.summary == progress->summary);
            } else if (const auto *enrollment = std::get_if<EnrollmentReport>(&report)) {
                const auto &joined = std::get<EnrollmentReport>(twice);
                VARDEK_FUZZ_CHECK(joined.active == enrollment->active && joined.cancelled == enrollment->cancelled);
                double covered = 0;
                for (const StatusMixSegment &segment : statusMixSegments(*enrollment, 300)) {
                    VARDEK_FUZZ_CHECK(segment.width >= 0);
                    covered += segment.width;
                }
                VARDEK_FUZZ_CHECK(covered > 299.99 && covered < 300.01);
                QList<int> counts;
                for (const EnrollmentTrendPoint &point : enrollment->monthlyTrend) {
                    counts.append(point.enrollmentCount);
                }
                for (const TrendBar &bar : trendBars(counts, 640, 160)) {
                    VARDEK_FUZZ_CHECK(!bar.bar || bar.bar->top() >= -0.001 || counts.isEmpty());
                }
            }
            VARDEK_FUZZ_CHECK(!summaryItems(report).isEmpty());
        } catch (const JsonReadError &) {
        }
    }
    return 0;
}
