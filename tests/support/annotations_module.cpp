/*
 * Answers the four annotation requests from an in-memory table, byLesson_, that maps a course and
 * lesson to a list of JSON records. install() has to run first, because the handlers, knobs and
 * request counters use the service pointer it keeps. The route handlers and the test helpers work
 * on the same table, so a record placed by setRecords() is what the next GET reads. Most knobs are
 * scripts set on the service by method and path pattern, while the two store-then counters are
 * read in create() once the record is in the table.
 */
#include "support/annotations_module.h"

#include "core/async/clock.h"
#include "support/documents_module.h"

#include <QJsonArray>
#include <QPointF>

namespace vardek::test {

namespace {

// setUnreachable() and clearKnobs() walk this list, so an annotation route under a further method
// has to be added here for them to reach it.
const QByteArray kMethods[] = {"GET", "POST", "PATCH", "DELETE"};

// The Z stands in quotes so that Qt copies it as a letter; the time is converted to UTC first,
// which makes that letter true. Half past two in the afternoon UTC on 12 January 2026 reads
// "2026-01-12T14:30:00.000Z", the form the demo records use.
QString nowText(const Clock &clock)
{
    return clock.nowUtc().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// The comparison is exact and case-sensitive: "NOTE" passes, "note" does not.
bool isWireType(const QString &type)
{
    static const QStringList types{"HIGHLIGHT", "DRAWING", "NOTE", "UNDERLINE", "STRIKETHROUGH", "BOOKMARK", "SHAPE"};
    return types.contains(type);
}

} // namespace

// The line break keeps the two ids apart. Joined directly, "a" with "bc" and "ab" with "c" would
// both give "abc" and share one list.
QString AnnotationsModule::keyOf(const QString &courseId, const QString &lessonId)
{
    return courseId + QLatin1Char('\n') + lessonId;
}

// GET and POST work on the list of a lesson; whatever else is passed gets the pattern with the
// annotation id, so callers must give one of the four methods in upper case.
QString AnnotationsModule::patternFor(const QByteArray &method)
{
    return method == "GET" || method == "POST" ? kCollection : kItem;
}

void AnnotationsModule::install(FakeProviderService &service)
{
    service_ = &service;
    // This handler and the three below capture `this`, so the module has to live as long as the
    // service can call them.
    service.protectedRoute("GET", kCollection, [this](const RecordedRequest &request, AuthContext &context) {
        QJsonArray visible;
        // value() reads without inserting, so asking for a lesson without records gives an empty
        // list and leaves the table as it was.
        for (const QJsonObject &record : byLesson_.value(keyOf(request.param("courseId"), request.param("lessonId")))) {
            // Either condition is enough. On the first demo lesson the student gets all four
            // records, one shared and three of their own, while the administrator gets just the
            // shared note.
            if (record.value(u"userId").toString() == context.user.id
                || record.value(u"visibility").toString() == u"SHARED") {
                visible.append(record);
            }
        }
        return FakeProviderService::ok(visible);
    });
    service.protectedRoute("POST", kCollection, [this](const RecordedRequest &request, AuthContext &context) {
        return create(request, context);
    });
    service.protectedRoute("PATCH", kItem, [this](const RecordedRequest &request, AuthContext &context) {
        return update(request, context);
    });
    service.protectedRoute("DELETE", kItem, [this](const RecordedRequest &request, AuthContext &context) {
        return remove(request, context);
    });
}

// Checks the body, stores the record as PRIVATE under the caller's id and only then decides how to
// answer. That order lets a test find the record through records() although the client never got a
// complete answer.
FakeResponse AnnotationsModule::create(const RecordedRequest &request, AuthContext &context)
{
    const QJsonObject body = request.jsonObject();
    const QJsonValue type = body.value(u"type");
    const QJsonValue page = body.value(u"pageNumber");
    const QJsonValue data = body.value(u"data");
    // toInt() gives 0 for a number with a fraction, so a page of 1.5 is refused by the same test
    // that refuses 0 and negative pages.
    if (!type.isString() || !isWireType(type.toString()) || !page.isDouble() || page.toInt() < 1 || !data.isObject()) {
        return FakeProviderService::validationError(QStringLiteral("type, pageNumber and data are required."));
    }
    // nextId_ just counts up, so the number of a removed record is not given out again. The time
    // comes from the service's clock and replaces record()'s fixed default.
    QJsonObject created = record(QStringLiteral("annotation-%1").arg(nextId_++), context.user.id, type.toString(),
                                 page.toInt(), data.toObject(), QStringLiteral("PRIVATE"), nowText(service_->clock()));
    // record() does not write this key, so records built by tests or the demo data lack it unless
    // they add it themselves.
    created.insert(u"deviceId", context.device.id);
    byLesson_[keyOf(request.param("courseId"), request.param("lessonId"))].append(created);
    // The counters go down for valid creations only, since a refused body has returned above. With
    // both set to 1, the first POST hangs and the second one breaks off.
    if (storeThenHang_ > 0) {
        --storeThenHang_;
        return FakeResponse::hang();
    }
    if (storeThenDrop_ > 0) {
        --storeThenDrop_;
        HttpHeaders headers;
        headers.set("Content-Type", "application/json");
        // The client sees status 201 and then a body that stops inside a key, so it cannot be
        // parsed as JSON although the record exists.
        return FakeResponse::stream(201, headers, [](std::shared_ptr<FakeStreamWriter> writer) {
            writer->write("{\"success\": true, \"da");
            writer->close();
        });
    }
    return FakeProviderService::ok(created, 201);
}

// The checks run in a fixed order: 404 for an id not found in this lesson, 403 for another user's
// record, 400 for a missing "data" object. Nothing is changed until all of them have passed.
FakeResponse AnnotationsModule::update(const RecordedRequest &request, AuthContext &context)
{
    // This is a reference into the table, and the loop below takes its records by reference too;
    // with a copy the edits would be lost.
    auto &records = byLesson_[keyOf(request.param("courseId"), request.param("lessonId"))];
    for (QJsonObject &record : records) {
        // A record carrying "deletedAt" counts as absent, so changing it ends in the 404 below.
        if (record.value(u"id").toString() != request.param("annotationId") || record.contains(u"deletedAt")) {
            continue;
        }
        if (record.value(u"userId").toString() != context.user.id) {
            return FakeProviderService::forbidden();
        }
        const QJsonObject body = request.jsonObject();
        if (!body.value(u"data").isObject()) {
            return FakeProviderService::validationError(QStringLiteral("data is required."));
        }
        // The page is optional here: without a number in the body the stored page stays. "data" is
        // required even when only the page is meant to change.
        if (body.value(u"pageNumber").isDouble()) {
            record.insert(u"pageNumber", body.value(u"pageNumber").toInt());
        }
        // The payload is replaced as a whole, not merged, so keys the request leaves out are gone
        // afterwards.
        record.insert(u"data", body.value(u"data"));
        record.insert(u"updatedAt", nowText(service_->clock()));
        return FakeProviderService::ok(record);
    }
    return FakeProviderService::notFound(QStringLiteral("Annotation not found."));
}

// Takes the record out of the list instead of marking it, so a second DELETE for the same id
// answers 404. The author is checked before anything is removed.
FakeResponse AnnotationsModule::remove(const RecordedRequest &request, AuthContext &context)
{
    auto &records = byLesson_[keyOf(request.param("courseId"), request.param("lessonId"))];
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject &record = records.at(i);
        if (record.value(u"id").toString() != request.param("annotationId") || record.contains(u"deletedAt")) {
            continue;
        }
        if (record.value(u"userId").toString() != context.user.id) {
            return FakeProviderService::forbidden();
        }
        // `record` refers to an element of this list and is no longer valid after the removal, so
        // nothing may read it from here on.
        records.removeAt(i);
        return FakeProviderService::ok(QJsonValue::Null);
    }
    return FakeProviderService::notFound(QStringLiteral("Annotation not found."));
}

// Gives a copy of the whole list, whoever wrote the records and whether or not they are shared,
// unlike the GET route.
QList<QJsonObject> AnnotationsModule::records(const QString &courseId, const QString &lessonId) const
{
    return byLesson_.value(keyOf(courseId, lessonId));
}

// Replaces what the lesson had. nextId_ is not adjusted, so a test that supplies "annotation-1"
// itself can end up with the same id twice after the first POST.
void AnnotationsModule::setRecords(const QString &courseId, const QString &lessonId, QList<QJsonObject> records)
{
    byLesson_[keyOf(courseId, lessonId)] = std::move(records);
}

// Ids are not compared; if one occurs twice in a lesson, update() and remove() act on the first
// record that has it and is not marked deleted.
void AnnotationsModule::add(const QString &courseId, const QString &lessonId, const QJsonObject &record)
{
    byLesson_[keyOf(courseId, lessonId)].append(record);
}

// Puts the values together unchecked, so tests can also build records that create() would refuse,
// for instance with an unknown type.
QJsonObject AnnotationsModule::record(const QString &id, const QString &userId, const QString &type, int pageNumber,
                                      const QJsonObject &data, const QString &visibility, const QString &updatedAt)
{
    return QJsonObject{{"id", id},
                       {"userId", userId},
                       {"type", type},
                       {"visibility", visibility},
                       {"pageNumber", pageNumber},
                       {"data", data},
                       {"updatedAt", updatedAt}};
}

// The position is stored together with the page size; the defaults, 612 by 792, are US Letter in
// points.
QJsonObject AnnotationsModule::notePayload(const QString &text, double x, double y, double pageWidth, double pageHeight)
{
    return QJsonObject{{"schema", "vardek.note.v1"}, {"text", text},           {"x", x},
                       {"y", y},                     {"pageWidth", pageWidth}, {"pageHeight", pageHeight}};
}

QJsonObject AnnotationsModule::highlightPayload(const QList<QList<double>> &rects, const QString &text,
                                                double pageWidth, double pageHeight)
{
    QJsonArray rectArray;
    for (const QList<double> &rect : rects) {
        // value() gives 0 for a missing entry, so each rectangle has exactly four numbers: {10,
        // 20} becomes [10, 20, 0, 0], and a fifth number is dropped.
        rectArray.append(QJsonArray{rect.value(0), rect.value(1), rect.value(2), rect.value(3)});
    }
    // The colour goes through qint64 to stay positive: it is written as 4294961979, where a 32-bit
    // int would give -5317.
    return QJsonObject{{"schema", "vardek.textHighlight.v1"},
                       {"color", qint64(0xFFFFEB3B)},
                       {"opacity", 0.4},
                       {"pageWidth", pageWidth},
                       {"pageHeight", pageHeight},
                       {"rects", rectArray},
                       {"text", text}};
}

// Points become [x, y] pairs in the order given. The colour is widened to qint64 so that values
// with a high alpha byte do not turn negative.
QJsonObject AnnotationsModule::strokePayload(const QList<QPointF> &points, quint32 argb, double width, double opacity,
                                             double pageWidth, double pageHeight)
{
    QJsonArray pointArray;
    for (const QPointF &point : points) {
        pointArray.append(QJsonArray{point.x(), point.y()});
    }
    return QJsonObject{{"schema", "vardek.stroke.v1"}, {"color", qint64(argb)},      {"width", width},
                       {"opacity", opacity},           {"pageWidth", pageWidth}, {"pageHeight", pageHeight},
                       {"points", pointArray}};
}

// The error code is INTERNAL_ERROR for whatever status is passed, so a client can tell these
// failures apart by status only. The route does not run, and a failed POST stores nothing.
void AnnotationsModule::failNext(const QByteArray &method, int status, int times)
{
    service_->script(method, patternFor(method),
                     FakeProviderService::failure(status, QStringLiteral("INTERNAL_ERROR"), QStringLiteral("Failed.")),
                     times);
}

// Stays in force until clearKnobs() or setUnreachable(false) removes the scripts of the method.
void AnnotationsModule::failAlways(const QByteArray &method, int status)
{
    service_->scriptForever(method, patternFor(method),
                            FakeProviderService::failure(status, QStringLiteral("INTERNAL_ERROR"), QStringLiteral("Failed.")));
}

// The route still produces the answer, so a delayed POST stores its record and a delayed DELETE
// removes one.
void AnnotationsModule::delayNext(const QByteArray &method, std::chrono::milliseconds delay, int times)
{
    service_->script(method, patternFor(method), FakeResponse::fromRoute().withDelay(delay), times);
}

// The script stands in for the route, so a hanging POST stores nothing; storeThenHangNext() is the
// knob for a creation that is stored and not answered.
void AnnotationsModule::hangNext(const QByteArray &method, int times)
{
    service_->script(method, patternFor(method), FakeResponse::hang(), times);
}

// Passing false clears every script on the annotation routes, including failures and delays set
// earlier by other knobs.
void AnnotationsModule::setUnreachable(bool unreachable)
{
    for (const QByteArray &method : kMethods) {
        if (unreachable) {
            service_->scriptForever(method, patternFor(method), FakeResponse::drop());
        } else {
            // The server is addressed with the full path, so the prefix is added here, while the
            // service's own script calls take the pattern alone.
            service_->server().clearScripts(method, FakeProviderService::apiPrefix + patternFor(method));
        }
    }
}

// Failures, delays, hangs and the unreachable state are all scripts under the same method and
// pattern, so clearing those four pairs ends them together.
void AnnotationsModule::clearKnobs()
{
    for (const QByteArray &method : kMethods) {
        service_->server().clearScripts(method, FakeProviderService::apiPrefix + patternFor(method));
    }
}

// Counting goes by pattern, not by path, so requests for different lessons add up.
int AnnotationsModule::count(const QByteArray &method) const
{
    return service_->count(method, patternFor(method));
}

QList<RecordedRequest> AnnotationsModule::requests(const QByteArray &method) const
{
    return service_->requests(method, patternFor(method));
}

// The order matters: seedDemoData() takes the first pair as the reading and the second as the
// handbook, and its highlight positions fit those pages.
QList<std::pair<QString, QString>> AnnotationsModule::demoLessons()
{
    // The two PDF lessons whose documents the documents module serves.
    return {
        {DocumentsModule::kDemoCourseId, DocumentsModule::kReadingLessonId},
        {DocumentsModule::kDemoCourseId, DocumentsModule::kHandbookLessonId},
    };
}

void AnnotationsModule::seedDemoData(FakeProviderService &service)
{
    const FakeUser *student = service.userByEmail(QStringLiteral("student@halvora.example"));
    const FakeUser *admin = service.userByEmail(QStringLiteral("admin@halvora.example"));
    // The records carry the ids of both users, so if either account is missing nothing is seeded
    // at all.
    if (!student || !admin) {
        return;
    }
    const auto lessons = demoLessons();
    // The two names refer into `lessons`, which is why the list is held in a local for the rest of
    // the function.
    const auto &[course1, lesson1] = lessons.at(0);
    // Records without a date get the default of record(). The "demo-ann-" ids cannot meet the
    // "annotation-" ids that create() hands out.
    setRecords(course1, lesson1,
               {
                   record(QStringLiteral("demo-ann-1"), admin->id, QStringLiteral("NOTE"), 1,
                          notePayload(QStringLiteral("Read the summary on page 3 before the quiz."), 580, 690),
                          QStringLiteral("SHARED")),
                   record(QStringLiteral("demo-ann-2"), student->id, QStringLiteral("HIGHLIGHT"), 1,
                          // Lines 2 and 3 of the reading's first page, where the words stand.
                          highlightPayload({{68.5, 687.7, 419.6, 676.9}, {54.8, 670.7, 210.8, 662.0}},
                                           QStringLiteral("Causation judgment equity argument offer court duress "
                                                          "agency. 3. Mistake care mistake care")),
                          QStringLiteral("PRIVATE"), QStringLiteral("2026-01-12T14:20:00.000Z")),
                   record(QStringLiteral("demo-ann-3"), student->id, QStringLiteral("DRAWING"), 1,
                          strokePayload({QPointF(80, 600), QPointF(140, 612), QPointF(200, 598), QPointF(260, 610)}),
                          QStringLiteral("PRIVATE"), QStringLiteral("2026-01-12T14:22:00.000Z")),
                   record(QStringLiteral("demo-ann-4"), student->id, QStringLiteral("NOTE"), 2,
                          notePayload(QStringLiteral("Ask about the inflation assumption."), 300, 420),
                          QStringLiteral("PRIVATE"), QStringLiteral("2026-01-12T14:25:00.000Z")),
               });
    const auto &[course2, lesson2] = lessons.at(1);
    // Type and payload schema vary independently here: demo-ann-6 is a HIGHLIGHT drawn as a stroke
    // 14 wide at opacity 0.45, demo-ann-9 one made of rectangles.
    setRecords(course2, lesson2,
               {
                   record(QStringLiteral("demo-ann-5"), admin->id, QStringLiteral("NOTE"), 1,
                          notePayload(QStringLiteral("The worked example continues on the next page."), 520, 120),
                          QStringLiteral("SHARED")),
                   record(QStringLiteral("demo-ann-6"), student->id, QStringLiteral("HIGHLIGHT"), 2,
                          strokePayload({QPointF(72, 500), QPointF(320, 500)}, 0xFFFFEB3B, 14, 0.45),
                          QStringLiteral("PRIVATE"), QStringLiteral("2026-01-13T09:10:00.000Z")),
                   // Written by an older version of the app: a marker line from a "bounds" box.
                   record(QStringLiteral("demo-ann-7"), student->id, QStringLiteral("HIGHLIGHT"), 1,
                          QJsonObject{{"bounds", QJsonArray{72, 420, 210, 14}}, {"color", "yellow"}},
                          QStringLiteral("PRIVATE"), QStringLiteral("2025-11-02T08:30:00.000Z")),
                   record(QStringLiteral("demo-ann-8"), admin->id, QStringLiteral("NOTE"), 3,
                          notePayload(QStringLiteral("Instructor note: this section is examinable."), 60, 760),
                          QStringLiteral("SHARED")),
                   record(QStringLiteral("demo-ann-9"), student->id, QStringLiteral("HIGHLIGHT"), 3,
                          // Line 5 of the handbook's third page.
                          highlightPayload({{69.0, 636.7, 277.9, 625.9}},
                                           QStringLiteral("Frustration judgment capacity witness")),
                          QStringLiteral("PRIVATE"), QStringLiteral("2026-01-14T11:00:00.000Z")),
               });
}

} // namespace vardek::test
