// Scaling of every entry point that reads HTML or JSON from outside, on texts built to be slow:
// deep nesting, unclosed tags, attribute runs, "<" without ">", the table shape of many opened
// cells closed by the other kind, markup that re-assembles itself, entity and quote runs, and for
// JSON deep nesting, long texts, many keys and long lists, and for a chat message's text runs of
// mentions and links. Each shape is measured at 1 MiB and
// 4 MiB (characters for HTML, bytes for JSON), best of three runs.
//
// Goals, per entry point and shape: the 4 MiB text takes at most five times the 1 MiB text (below
// 10 ms the times are too small to tell and count as met), and no 4 MiB text takes more than 1 s.
// Prints a table and the misses; exits with 1 when a goal is missed.
// `--entry TEXT` and `--shape TEXT` measure only the entry points and shapes whose names hold TEXT
// (to rerun one case alone, away from the noise of the others).

#include "core/html/html_text.h"
#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "core/network/service_answer.h"
#include "core/widgets/html/html_editor_rules.h"
#include "features/catalog/domain/course.h"
#include "features/dashboard/domain/dashboard_summary.h"
#include "features/murvex/domain/chat_text_spans.h"
#include "features/notifications/domain/app_notification.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vardek;

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
constexpr double kLinearFactor = 5.0;
constexpr double kLimitAt4MiB = 1.0;  // seconds
constexpr double kTooSmallToTell = 0.010; // seconds
// A 1 MiB text slower than this is not tried at 4 MiB: it already misses the goal.
constexpr double kNoLargerAfter = 2.0;

// A text of at least `size` characters: `unit` repeated, then `closing` as often (for nesting).
QString repeated(qsizetype size, const QString &unit, const QString &closing = QString())
{
    const qsizetype count = size / std::max<qsizetype>(1, unit.size() + closing.size()) + 1;
    QString out;
    out.reserve(count * (unit.size() + closing.size()));
    for (qsizetype i = 0; i < count; ++i)
        out += unit;
    for (qsizetype i = 0; i < count && !closing.isEmpty(); ++i)
        out += closing;
    return out;
}

struct Shape {
    const char *name;
    std::function<QString(qsizetype)> make;
};

const std::vector<Shape> &htmlShapes()
{
    static const std::vector<Shape> shapes = {
        {"nested single-cell tables",
         [](qsizetype n) { return repeated(n, QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>")); }},
        {"nested elements, never closed", [](qsizetype n) { return repeated(n, QStringLiteral("<div><span><b>")); }},
        {"table shape: <td> opened, </th> closing", [](qsizetype n) {
             return repeated(n / 2, QStringLiteral("<td>")) + repeated(n / 2, QStringLiteral("</th>"));
         }},
        {"\"<p \" without \">\"", [](qsizetype n) { return repeated(n, QStringLiteral("<p ")); }},
        {"\"<\" alone", [](qsizetype n) { return repeated(n, QStringLiteral("<")); }},
        {"\"<a\" without \">\"", [](qsizetype n) { return repeated(n, QStringLiteral("<a")); }},
        {"unclosed script and style", [](qsizetype n) { return repeated(n, QStringLiteral("<script><style><iframe x")); }},
        {"attribute run in one tag", [](qsizetype n) {
             return QStringLiteral("<img") + repeated(n, QStringLiteral(" onx=\"1\" src=a.png width=1")) + u'>';
         }},
        {"attribute run, tag never closed",
         [](qsizetype n) { return QStringLiteral("<img") + repeated(n, QStringLiteral(" a=\"1\" style=\"width:1px\"")); }},
        {"unclosed quotes", [](qsizetype n) { return repeated(n, QStringLiteral("<p style=\"font-size:'")); }},
        {"declarations without end", [](qsizetype n) { return repeated(n, QStringLiteral("font-size: font: ")); }},
        {"markup that re-assembles", [](qsizetype n) {
             return repeated(n, QStringLiteral("<scr<script></script>ipt>x</script><img/src=x/onerror=y>"));
         }},
        {"re-assembly nested deep", [](qsizetype n) {
             return repeated(n / 2, QStringLiteral("<scr")) + QStringLiteral("<script></script>")
                    + repeated(n / 2, QStringLiteral("ipt>"));
         }},
        {"re-assembly chain, one level a round", [](qsizetype n) {
             // "<scr" × k, a script element, "ipt></script>" × k: each round of removal assembles
             // the next element, so the rounds run out and the rest is kept as text.
             const qsizetype k = n / 17;
             return QString(QStringLiteral("<scr")).repeated(k) + QStringLiteral("<script></script>")
                    + QString(QStringLiteral("ipt></script>")).repeated(k);
         }},
        {"entity runs", [](qsizetype n) { return repeated(n, QStringLiteral("&#x&#&amp;&lt;")); }},
        {"escaped markup", [](qsizetype n) { return repeated(n, QStringLiteral("&lt;p onclick=x&gt;a&lt;/p&gt;")); }},
        {"images with sources", [](qsizetype n) {
             return repeated(n, QStringLiteral("<img src=\"data:image/png;base64,AAAA\" srcset=\"a 1x,b 2x,\">"));
         }},
    };
    return shapes;
}

const std::vector<Shape> &jsonShapes()
{
    static const std::vector<Shape> shapes = {
        {"deep nesting of lists", [](qsizetype n) { return repeated(n, QStringLiteral("["), QStringLiteral("]")); }},
        {"deep nesting of objects", [](qsizetype n) {
             return repeated(n, QStringLiteral("{\"a\":"), QStringLiteral("}"))
                 .replace(QStringLiteral("{\"a\":}"), QStringLiteral("{\"a\":1}"));
         }},
        {"one long text", [](qsizetype n) { return u'"' + repeated(n, QStringLiteral("ab\\u0041\\\"")) + u'"'; }},
        {"many keys", [](qsizetype n) {
             QString out = QStringLiteral("{\"success\":true,\"data\":{");
             for (qsizetype i = 0; out.size() < n; ++i)
                 out += QStringLiteral("\"k%1\":%1,").arg(i);
             return out + QStringLiteral("\"id\":\"x\"}}");
         }},
        {"long page of records", [](qsizetype n) {
             QString out = QStringLiteral("{\"success\":true,\"data\":{\"items\":[");
             for (qsizetype i = 0; out.size() < n; ++i)
                 out += QStringLiteral("{\"id\":\"n%1\",\"type\":\"QUIZ\",\"title\":\"t\",\"message\":\"m\","
                                       "\"isRead\":false,\"createdAt\":\"2026-02-01T10:00:00Z\"},")
                            .arg(i);
             out.chop(1);
             return out + QStringLiteral("],\"meta\":{\"totalItems\":1,\"itemsPerPage\":1,\"currentPage\":1,"
                                         "\"totalPages\":1}}}");
         }},
        {"unterminated text", [](qsizetype n) { return u'"' + repeated(n, QStringLiteral("a")); }},
    };
    return shapes;
}

// A chat message's text: the runs of mentions, the everyone mention and links.
const std::vector<Shape> &chatTextShapes()
{
    static const std::vector<Shape> shapes = {
        {"mentions back to back", [](qsizetype n) { return repeated(n, QStringLiteral("@[Bo Lind](vardek:u1) ")); }},
        {"links back to back", [](qsizetype n) { return repeated(n, QStringLiteral("https://a.example/x ")); }},
        {"mentions, everyone and links", [](qsizetype n) {
             return repeated(n, QStringLiteral("@[Bo](vardek:u2) @all https://b.example/y mailto:a@b.example "));
         }},
        {"links inside mentions", [](qsizetype n) {
             return repeated(n, QStringLiteral("@[see https://x.example](vardek:u3)"));
         }},
        {"mention openings never closed", [](qsizetype n) { return repeated(n, QStringLiteral("@[ab")); }},
    };
    return shapes;
}

struct EntryPoint {
    const char *name;
    std::function<void(const QString &)> run;
};

template <typename Fn>
void refusedOrRead(Fn &&read)
{
    try {
        (void)read();
    } catch (const JsonReadError &) {
    }
}

const std::vector<EntryPoint> &htmlEntryPoints()
{
    static const std::vector<EntryPoint> entries = {
        {"prepareMoodleHtml", [](const QString &s) { (void)prepareMoodleHtml(s); }},
        {"prepareEmailHtml", [](const QString &s) { (void)prepareEmailHtml(s); }},
        {"stripUnsafeMoodleMarkup", [](const QString &s) { (void)stripUnsafeMoodleMarkup(s); }},
        {"stripInlineDataImages", [](const QString &s) { (void)stripInlineDataImages(s); }},
        {"htmlToPlainPreview", [](const QString &s) { (void)htmlToPlainPreview(s); }},
        {"flattenMoodleTypography", [](const QString &s) { (void)flattenMoodleTypography(s); }},
        {"unescapeHtmlEntities", [](const QString &s) { (void)unescapeHtmlEntities(s); }},
        {"looksLikeHtml", [](const QString &s) { (void)looksLikeHtml(s); }},
        {"htmlSupportsVisualEditing", [](const QString &s) {
             (void)htmlSupportsVisualEditing(s, false);
             (void)htmlSupportsVisualEditing(s, true);
         }},
        {"visualPageContent", [](const QString &s) { (void)visualPageContent(s); }},
        {"normalizeVisualHtml", [](const QString &s) { (void)normalizeVisualHtml(s); }},
    };
    return entries;
}

const std::vector<EntryPoint> &jsonEntryPoints()
{
    static const std::vector<EntryPoint> entries = {
        {"answer: decode and unwrap", [](const QString &s) {
             (void)service_answer::unwrapEnvelope(service_answer::decodeSuccessBody(s.toUtf8()));
         }},
        {"failure body", [](const QString &s) {
             HttpOutcome outcome;
             outcome.status = 400;
             outcome.body = s.toUtf8();
             (void)service_answer::toApiException(outcome);
         }},
        {"records: page of notifications, courses, dashboard", [](const QString &s) {
             const QJsonValue value = service_answer::unwrapEnvelope(service_answer::decodeSuccessBody(s.toUtf8()));
             refusedOrRead([&] {
                 return PaginatedResult<notifications::AppNotification>::fromJson(
                     json::expectObject(value), &notifications::AppNotification::fromJson);
             });
             refusedOrRead([&] {
                 return PaginatedResult<catalog::Course>::fromJson(json::expectObject(value), &catalog::Course::fromJson);
             });
             refusedOrRead([&] { return dashboard::DashboardSummary::fromJson(json::expectObject(value)); });
         }},
    };
    return entries;
}

const std::vector<EntryPoint> &chatTextEntryPoints()
{
    static const std::vector<EntryPoint> entries = {
        {"chatContentSpans", [](const QString &s) { (void)murvex::chatContentSpans(s, QStringLiteral("u1")); }},
    };
    return entries;
}

double bestOf3(const EntryPoint &entry, const QString &text)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        entry.run(text);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
        if (best > kNoLargerAfter)
            break;
    }
    return best;
}

int misses = 0;

// Only the entry points and shapes whose names contain these texts (all when empty).
QString entryFilter;
QString shapeFilter;

bool chosen(const char *name, const QString &filter)
{
    return filter.isEmpty() || QString::fromUtf8(name).contains(filter, Qt::CaseInsensitive);
}

void measure(const char *family, const std::vector<EntryPoint> &entries, const std::vector<Shape> &shapes)
{
    std::printf("\n%s\n%-52s %-42s %10s %10s %7s\n", family, "entry point", "shape", "1 MiB ms", "4 MiB ms", "ratio");
    for (const Shape &shape : shapes) {
        if (!chosen(shape.name, shapeFilter))
            continue;
        const QString small = shape.make(kMiB);
        const QString large = shape.make(4 * kMiB);
        for (const EntryPoint &entry : entries) {
            if (!chosen(entry.name, entryFilter))
                continue;
            const double t1 = bestOf3(entry, small);
            const double t4 = t1 > kNoLargerAfter ? -1 : bestOf3(entry, large);
            const bool linear = t4 >= 0 && (t4 < kTooSmallToTell || t4 <= kLinearFactor * t1);
            const bool fast = t4 >= 0 && t4 <= kLimitAt4MiB;
            const bool met = linear && fast;
            misses += met ? 0 : 1;
            std::printf("%-52s %-42s %10.2f %10s %7s%s\n", entry.name, shape.name, t1 * 1000,
                        t4 >= 0 ? qPrintable(QString::number(t4 * 1000, 'f', 2)) : "-",
                        t4 >= 0 && t1 > 0 ? qPrintable(QString::number(t4 / t1, 'f', 2)) : "-",
                        met ? "" : (fast ? "  MISSED: not linear" : "  MISSED: over 1 s at 4 MiB"));
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --entry TEXT and --shape TEXT measure only the entry points and shapes named so.
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1StringView("--entry"))
            entryFilter = arguments[++i];
        else if (arguments[i] == QLatin1StringView("--shape"))
            shapeFilter = arguments[++i];
    }
    measure("HTML", htmlEntryPoints(), htmlShapes());
    measure("JSON", jsonEntryPoints(), jsonShapes());
    measure("Chat text", chatTextEntryPoints(), chatTextShapes());
    std::printf("\nGoals: 4 MiB at most %.0f x the 1 MiB time (times under %.0f ms count as met), at most %.0f s "
                "at 4 MiB.\n%s\n",
                kLinearFactor, kTooSmallToTell * 1000, kLimitAt4MiB,
                misses == 0 ? "Every entry point met the goals on every shape."
                            : qPrintable(QStringLiteral("%1 measurement(s) missed the goals.").arg(misses)));
    return misses == 0 ? 0 : 1;
}
