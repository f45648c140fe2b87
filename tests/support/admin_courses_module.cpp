#include "support/admin_courses_module.h"

#include "support/assignments_module.h"
#include "support/catalog_module.h"

#include "core/async/clock.h"

#include <QJsonArray>

namespace vardek::test {

namespace {

QString isoNow(const FakeProviderService &service)
{
    return service.clock().nowUtc().toString(Qt::ISODateWithMs);
}

} // namespace

CatalogModule &AdminCoursesModule::catalog() const
{
    return *service_->module<CatalogModule>();
}

qsizetype AdminCoursesModule::indexOf(const QString &courseId) const
{
    const QJsonArray &courses = catalog().courses();
    for (qsizetype i = 0; i < courses.size(); ++i) {
        if (courses.at(i).toObject().value(u"id").toString() == courseId) {
            return i;
        }
    }
    return -1;
}

QJsonObject AdminCoursesModule::store(qsizetype index, QJsonObject course)
{
    course.insert(QStringLiteral("updatedAt"), isoNow(*service_));
    QJsonArray courses = catalog().courses();
    if (index < 0) {
        courses.append(course);
    } else {
        courses.replace(index, course);
    }
    catalog().setCourses(courses);
    return course;
}

void AdminCoursesModule::setStatus(const QString &courseId, const QString &status)
{
    const qsizetype index = indexOf(courseId);
    if (index >= 0) {
        QJsonObject course = catalog().courses().at(index).toObject();
        course.insert(QStringLiteral("status"), status);
        QJsonArray courses = catalog().courses();
        courses.replace(index, course);
        catalog().setCourses(courses);
    }
}

void AdminCoursesModule::install(FakeProviderService &service)
{
    service_ = &service;
    using Handler = std::function<FakeResponse(const RecordedRequest &, AuthContext &, qsizetype)>;
    // An administrators' route on one stored course.
    auto onCourse = [this](Handler handler) {
        return [this, handler](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return FakeProviderService::forbidden(QStringLiteral("courses.manage"));
            }
            const qsizetype index = indexOf(request.param(QStringLiteral("id")));
            if (index < 0) {
                return FakeProviderService::notFound(QStringLiteral("Course not found."));
            }
            return handler(request, context, index);
        };
    };

    service.protectedRoute("POST", QStringLiteral("/courses"), [this](const RecordedRequest &request, AuthContext &context) {
        if (!context.user.isAdministrator()) {
            return FakeProviderService::forbidden(QStringLiteral("courses.manage"));
        }
        const QJsonObject body = request.jsonObject();
        const QString title = body.value(u"title").toString().trimmed();
        if (title.isEmpty()) {
            return FakeProviderService::validationError(QStringLiteral("A course needs a title."));
        }
        const QString id = QStringLiteral("course-new-%1").arg(++created_);
        QJsonObject course = CatalogModule::courseJson(id, title);
        for (const char *key : {"description", "categoryId", "level", "language", "murvexBotId"}) {
            course.insert(QLatin1String(key), body.contains(QLatin1String(key)) ? body.value(QLatin1String(key))
                                                                                 : QJsonValue(QJsonValue::Null));
        }
        course.insert(QStringLiteral("status"), QStringLiteral("DRAFT"));
        course.insert(QStringLiteral("publishedAt"), QJsonValue::Null);
        course.insert(QStringLiteral("instructorId"), context.user.id);
        course.insert(QStringLiteral("instructor"), QJsonValue::Null);
        course.insert(QStringLiteral("createdAt"), isoNow(*service_));
        return FakeProviderService::ok(store(-1, course), 201);
    });
    service.protectedRoute("PATCH", QStringLiteral("/courses/:id"),
                           onCourse([this](const RecordedRequest &request, AuthContext &, qsizetype index) {
                               QJsonObject course = catalog().courses().at(index).toObject();
                               const QJsonObject body = request.jsonObject();
                               for (auto it = body.begin(); it != body.end(); ++it) {
                                   course.insert(it.key(), it.value());
                               }
                               return FakeProviderService::ok(store(index, course));
                           }));
    service.protectedRoute("DELETE", QStringLiteral("/courses/:id"),
                           onCourse([this](const RecordedRequest &, AuthContext &, qsizetype index) {
                               QJsonArray courses = catalog().courses();
                               courses.removeAt(index);
                               catalog().setCourses(courses);
                               return FakeProviderService::ok();
                           }));
    service.protectedRoute("POST", QStringLiteral("/courses/:id/publish"),
                           onCourse([this](const RecordedRequest &request, AuthContext &, qsizetype index) {
                               if (failPublish_.contains(request.param(QStringLiteral("id")))) {
                                   return FakeProviderService::validationError(QString::fromUtf8(publishFailure));
                               }
                               QJsonObject course = catalog().courses().at(index).toObject();
                               course.insert(QStringLiteral("status"), QStringLiteral("PUBLISHED"));
                               course.insert(QStringLiteral("publishedAt"), isoNow(*service_));
                               return FakeProviderService::ok(store(index, course));
                           }));
    service.protectedRoute("POST", QStringLiteral("/courses/:id/archive"),
                           onCourse([this](const RecordedRequest &, AuthContext &, qsizetype index) {
                               QJsonObject course = catalog().courses().at(index).toObject();
                               course.insert(QStringLiteral("status"), QStringLiteral("ARCHIVED"));
                               return FakeProviderService::ok(store(index, course));
                           }));
    service.protectedRoute("POST", QStringLiteral("/courses/:id/cover-image"),
                           onCourse([this](const RecordedRequest &request, AuthContext &, qsizetype index) {
                               const auto parts = parseMultipartForm(request.header("Content-Type"), request.body);
                               if (!parts || parts->size() != 1 || parts->first().name != QStringLiteral("file")) {
                                   return FakeProviderService::validationError(QStringLiteral("Send one file."));
                               }
                               lastCoverFileName_ = parts->first().fileName.value_or(QString());
                               lastCoverBytes_ = parts->first().body;
                               QJsonObject course = catalog().courses().at(index).toObject();
                               const QString id = course.value(u"id").toString();
                               course.insert(QStringLiteral("coverImageUrl"),
                                             QStringLiteral("https://cdn.halvora.example/covers/%1-%2")
                                                 .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(lastCoverFileName_))));
                               return FakeProviderService::ok(store(index, course));
                           }));
}

void AdminCoursesModule::seedDemoData(FakeProviderService &)
{
    // Beside the published catalog: drafts and archived courses, one draft that cannot be
    // published yet ("course-049").
    const QStringList drafts{
        QStringLiteral("Wound care basics"),        QStringLiteral("Budgeting for team leads"),
        QStringLiteral("SQL for analysts"),         QStringLiteral("Accessibility in documents"),
        QStringLiteral("Negotiation fundamentals"), QStringLiteral("Prompt writing"),
        QStringLiteral("Safeguarding refresher"),   QStringLiteral("Feedback that lands"),
    };
    const QStringList archived{QStringLiteral("Legacy intranet tour"), QStringLiteral("Fax etiquette"),
                               QStringLiteral("Spreadsheet modelling (2019)"), QStringLiteral("Old GDPR primer")};
    QJsonArray courses = catalog().courses();
    int n = int(courses.size());
    auto add = [&](const QString &title, const char *status) {
        QJsonObject course = CatalogModule::courseJson(CatalogModule::demoCourseId(++n), title);
        course.insert(QStringLiteral("status"), QLatin1String(status));
        if (QLatin1String(status) == QLatin1String("DRAFT")) {
            course.insert(QStringLiteral("publishedAt"), QJsonValue::Null);
        }
        course.insert(QStringLiteral("updatedAt"), QStringLiteral("2026-02-%1T10:00:00.000Z").arg(n % 28 + 1, 2, 10, QLatin1Char('0')));
        courses.append(course);
    };
    const int firstDraft = n + 1;
    for (const QString &title : drafts) {
        add(title, "DRAFT");
    }
    for (const QString &title : archived) {
        add(title, "ARCHIVED");
    }
    catalog().setCourses(courses);
    failPublish_.insert(CatalogModule::demoCourseId(firstDraft));
}

} // namespace vardek::test
