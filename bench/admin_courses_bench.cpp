// The administrators' Courses tab and course structure reading:
// - the Courses tab holding 2,000 courses (loaded page by page from the fake service), one in four
//   with an uploaded cover of its own (640 × 360, served on loopback, read through an image cache
//   in a temporary folder): the time from a sort change to the repainted list (goal at most
//   16 ms), and the frames of a scroll through the list (goal: p99 at most 8 ms), the first pass
//   loading the covers as rows come into view. A frame is the events that arrived since the last
//   one (covers landing), the scroll and the repaint;
// - reading a course of 200 sections × 50 lessons from the service's answers (decoding and the
//   strict records; goal at most 100 ms), and twice the data (at most 2.2 times that).
// Prints medians and exits with 1 when a goal is missed. `--runs N` repeats each measure N times.

#include "core/images/cached_network_image.h"
#include "core/images/image_cache.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/widgets/lists/keyboard_list_view.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/domain/course_structure.h"
#include "features/administration/courses/presentation/admin_course_list_model.h"
#include "features/administration/courses/presentation/administrator_courses_screen.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/fake_images.h"
#include "support/test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace vardek;
using namespace vardek::admin_courses;

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * p)));
}

QJsonObject libraryKeys(QJsonObject json)
{
    json.insert("version", 1);
    json.insert("originId", QJsonValue::Null);
    json.insert("isShared", false);
    json.insert("createdById", "u1");
    json.insert("createdAt", "2026-01-10T09:00:00.000Z");
    json.insert("updatedAt", "2026-01-10T09:00:00.000Z");
    return json;
}

// The section links of a course and each section's lesson links, as the service sends them.
struct CourseAnswers {
    QByteArray sections;
    QList<QByteArray> lessons;
};

CourseAnswers courseAnswers(int sections, int lessonsPerSection)
{
    CourseAnswers answers;
    QJsonArray links;
    for (int s = 0; s < sections; ++s) {
        const QString sectionId = QStringLiteral("s%1").arg(s);
        links.append(QJsonObject{{"id", "cs" + QString::number(s)}, {"courseId", "c1"}, {"sectionId", sectionId},
                                 {"position", s},
                                 {"section", libraryKeys(QJsonObject{{"id", sectionId}, {"title", "Section " + QString::number(s)},
                                                                     {"description", "About it"}, {"usageCount", 1},
                                                                     {"backgroundColorKey", "sky"}, {"badgeColorKey", QJsonValue::Null}})}});
        QJsonArray lessons;
        for (int l = 0; l < lessonsPerSection; ++l) {
            const QString lessonId = QStringLiteral("l%1-%2").arg(s).arg(l);
            lessons.append(QJsonObject{{"id", "sl" + lessonId}, {"sectionId", sectionId}, {"lessonId", lessonId}, {"position", l},
                                       {"lesson", libraryKeys(QJsonObject{{"id", lessonId}, {"title", "Lesson " + lessonId},
                                                                          {"type", "VIDEO"}, {"usageCount", 2},
                                                                          {"content", QJsonObject{{"videoUrl", "https://v.example/" + lessonId},
                                                                                                  {"durationSeconds", 300}}}})}});
        }
        answers.lessons.append(QJsonDocument(lessons).toJson(QJsonDocument::Compact));
    }
    answers.sections = QJsonDocument(links).toJson(QJsonDocument::Compact);
    return answers;
}

double readCourseMs(const CourseAnswers &answers)
{
    QElapsedTimer timer;
    timer.start();
    const auto sections = json::objectList(QJsonDocument::fromJson(answers.sections).array(), &CourseSection::fromJson);
    qsizetype count = sections.size();
    for (const QByteArray &lessons : answers.lessons) {
        count += json::objectList(QJsonDocument::fromJson(lessons).array(), &SectionLesson::fromJson).size();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (count == 0) {
        std::puts("nothing read");
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    int runs = 15;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf("--runs"); at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args.at(at + 1).toInt());
    }
    bool met = true;

    // --- the Courses tab with 2,000 courses
    test::TestApp testApp;
    auto *catalog = testApp.service.module<test::CatalogModule>();
    catalog->addCourses(2000);
    {
        // Every fourth course has a cover of its own address (eight pictures between them).
        QList<QByteArray> pictures;
        for (quint32 n = 0; n < 8; ++n) {
            pictures.append(test::noisyPng(QSize(640, 360), n + 1));
        }
        QJsonArray courses = catalog->courses();
        for (qsizetype i = 0; i < courses.size(); i += 4) {
            QJsonObject course = courses.at(i).toObject();
            const QUrl cover = test::serveImage(testApp.service.server(), QStringLiteral("/covers/%1.png").arg(i),
                                                pictures.at((i / 4) % pictures.size()));
            course.insert(QStringLiteral("coverImageUrl"), cover.toString());
            courses[i] = course;
        }
        catalog->setCourses(courses);
    }
    QTemporaryDir imageFolder;
    testApp.storeSession(testApp.admin());
    testApp.authState();
    auto page = [](const RouteMatch &) { return new QWidget; };
    auto router = std::make_shared<Router>(QList<RouteDefinition>{{.path = "/home", .build = page}}, "/home",
                                           [](const RouteLocation &) { return std::optional<QString>(); });
    router->start();
    testApp.container->overrideWithValue(routerProvider, router);
    AdministratorCoursesScreen screen(*testApp.container);
    setImageCacheFor(&screen, std::make_shared<ImageCache>(ImageCacheConfig{.directory = imageFolder.path()}));
    screen.resize(1280, 800);
    screen.show();
    auto &controller = state::notifierOf(*testApp.container, adminCourseListControllerProvider);
    test::await(controller.reload());
    while (true) {
        const auto value = testApp.container->read(adminCourseListControllerProvider);
        if (!value.valueOrNull() || !value.valueOrNull()->hasNextPage()) {
            break;
        }
        test::await(controller.loadMore());
    }
    QCoreApplication::processEvents();
    const int rows = screen.model()->rowCount();
    QList<double> sortTimes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        screen.setSort(run % 2 ? CourseSort::title : CourseSort::oldest);
        screen.list()->viewport()->repaint();
        sortTimes.append(double(timer.nsecsElapsed()) / 1e6);
    }
    QList<double> frames;
    QList<double> firstPass;
    QScrollBar *bar = screen.list()->verticalScrollBar();
    for (int run = 0; run < std::max(1, runs / 5); ++run) {
        bar->setValue(0);
        for (int position = 0; position < std::min(bar->maximum(), 40000); position += 60) {
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::processEvents();
            bar->setValue(position);
            screen.list()->viewport()->repaint();
            frames.append(double(timer.nsecsElapsed()) / 1e6);
            if (run == 0) {
                firstPass.append(frames.last());
            }
        }
    }
    // The covers still on their way land.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const ImageCacheStats covers = imageCacheFor(&screen)->stats();
    const double sortMedian = median(sortTimes);
    const double frameP99 = percentile(frames, 0.99);
    std::printf("Courses tab, %d rows: sort change to repaint median %.2f ms (goal <= 16), scroll frames median %.2f ms, "
                "p99 %.2f ms over %lld frames (goal <= 8); the first pass, loading covers: p99 %.2f ms, worst %.2f ms; "
                "%d covers downloaded\n",
                rows, sortMedian, median(frames), frameP99, static_cast<long long>(frames.size()), percentile(firstPass, 0.99),
                percentile(firstPass, 1.0), covers.downloads);
    met = met && rows >= 2000 && sortMedian <= 16 && frameP99 <= 8;

    // --- reading a course's structure
    const CourseAnswers single = courseAnswers(200, 50);
    const CourseAnswers twice = courseAnswers(400, 50);
    QList<double> singleTimes;
    QList<double> twiceTimes;
    for (int run = 0; run < runs; ++run) {
        singleTimes.append(readCourseMs(single));
        twiceTimes.append(readCourseMs(twice));
    }
    const double one = median(singleTimes);
    const double two = median(twiceTimes);
    std::printf("Course of 200 sections x 50 lessons: read median %.2f ms (goal <= 100); twice the data %.2f ms, "
                "%.2f times (goal <= 2.2)\n",
                one, two, one > 0 ? two / one : 0.0);
    met = met && one <= 100 && two <= 2.2 * one;

    std::printf(met ? "All goals met.\n" : "A goal was missed.\n");
    return met ? 0 : 1;
}
