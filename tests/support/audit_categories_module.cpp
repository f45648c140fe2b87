/*
 * Keeps an in-memory audit log and the category routes of the fake provider service. Changing
 * requests come back through the server's requestAnswered signal once answered, and record() turns
 * them into log entries, so with both modules on one service a category created here also shows up
 * in GET "/audit-logs". Log entries are appended in order and read backwards, which puts the
 * newest first. The category tree itself belongs to CatalogModule: handlers copy it, change the
 * copy and store it back only on success, so a refused request leaves the tree as it was.
 */
#include "support/audit_categories_module.h"

#include "support/catalog_module.h"

#include "core/async/clock.h"

#include <QStringList>

#include <functional>

namespace vardek::test {

namespace {

// Converts to UTC before formatting, so times from any zone become the same kind of text, which
// addEntry() parses back with the same format.
QString iso(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// Takes the plural ending off a path segment by spelling alone: "categories" gives "category" and
// "courses" gives "course", while a word ending in "ss" or without a final "s" stays as it is.
QString singular(const QString &collection)
{
    // Must come before the plain "s" rule, which would turn "categories" into "categorie".
    if (collection.endsWith(QLatin1String("ies"))) {
        return collection.left(collection.size() - 3) + QLatin1Char('y');
    }
    if (collection.endsWith(QLatin1Char('s')) && !collection.endsWith(QLatin1String("ss"))) {
        return collection.left(collection.size() - 1);
    }
    return collection;
}

// "email-templates" gives "EmailTemplate".
QString entityTypeOf(const QString &name)
{
    // The name arrives already singular from record(); here the parts between hyphens only get a
    // capital first letter and are joined, so "email-template" becomes "EmailTemplate".
    QString type;
    for (const QString &part : name.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        type += part.left(1).toUpper() + part.mid(1);
    }
    return type;
}

// Method names are compared in upper case; PUT and PATCH both fall through to "update".
QString verbOf(const QByteArray &method)
{
    if (method == "POST") {
        return QStringLiteral("create");
    }
    if (method == "DELETE") {
        return QStringLiteral("delete");
    }
    return QStringLiteral("update");
}

} // namespace

// --- Audit log

QJsonObject AuditLogModule::entry(const QString &id, const QString &action, const QString &entityType, const QDateTime &at,
                                  const std::optional<QString> &userId, const std::optional<QJsonObject> &metadata)
{
    // An entry without a user counts as the system's own, so its address and user agent are null
    // too. The entity id starts as null, and callers that know one insert it afterwards.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("userId"), userId ? QJsonValue(*userId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("action"), action},
        {QStringLiteral("entityType"), entityType},
        {QStringLiteral("entityId"), QJsonValue::Null},
        {QStringLiteral("ipAddress"), userId ? QJsonValue(QStringLiteral("127.0.0.1")) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("userAgent"), userId ? QJsonValue(QStringLiteral("Halvora Vardek desktop")) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("metadata"), metadata ? QJsonValue(*metadata) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("createdAt"), iso(at)},
    };
}

// The one place that grows the log. entries_ and keys_ must stay the same length and in the same
// order, because the route filters on keys_ and uses the position found there to read entries_.
void AuditLogModule::addEntry(const QJsonObject &entry)
{
    entries_.append(entry);
    // Parsing the filter fields once here spares each listing from unpacking the JSON of the whole
    // log.
    keys_.push_back(FilterKeys{entry.value(u"action").toString(), entry.value(u"entityType").toString(),
                               QDateTime::fromString(entry.value(u"createdAt").toString(), Qt::ISODateWithMs)});
}

// Newest means last added: the order comes from the position in the log, and "createdAt" is not
// compared.
QJsonArray AuditLogModule::entries() const
{
    QJsonArray newestFirst;
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        newestFirst.append(entries_.at(i));
    }
    return newestFirst;
}

void AuditLogModule::install(FakeProviderService &service)
{
    service.protectedRoute(
        "GET", QStringLiteral("/audit-logs"),
        [this](const RecordedRequest &request, AuthContext &) {
            std::optional<QDateTime> from;
            std::optional<QDateTime> to;
            // Both bounds share one parser through pointers to the two optionals. A missing
            // parameter leaves its side open; one that is present but empty or malformed answers
            // with a validation error naming it.
            for (const auto &[key, bound] : {std::pair{QStringLiteral("from"), &from}, std::pair{QStringLiteral("to"), &to}}) {
                if (request.hasQuery(key)) {
                    const QDateTime at = QDateTime::fromString(request.queryValue(key), Qt::ISODateWithMs);
                    if (!at.isValid()) {
                        return FakeProviderService::validationError(QStringLiteral("\"%1\" must be a date-time.").arg(key));
                    }
                    *bound = at;
                }
            }
            // A scripted failure for one page, so that a listing can break partway through. A page
            // parameter that is not a number reads as 0 here and so does not match a failing page
            // of 1.
            if (failingPage_ && request.queryValue(QStringLiteral("page")).toInt() == *failingPage_) {
                return FakeProviderService::failure(500, QStringLiteral("INTERNAL_ERROR"), QStringLiteral("The audit log is unavailable."));
            }
            const QString action = request.queryValue(QStringLiteral("action"));
            const QString entityType = request.queryValue(QStringLiteral("entityType"));
            // Newest first: the positions of the matching entries, of which only the page's are read.
            std::vector<qsizetype> found;
            found.reserve(keys_.size());
            // The size is made signed before 1 is taken off: an empty log then starts at -1 and
            // skips the loop, where an unsigned size would wrap around.
            for (qsizetype i = qsizetype(keys_.size()) - 1; i >= 0; --i) {
                const FilterKeys &keys = keys_[size_t(i)];
                // An empty action or entity type matches everything, other values must match
                // exactly, and both time bounds are inclusive.
                if ((action.isEmpty() || keys.action == action) && (entityType.isEmpty() || keys.entityType == entityType)
                    && (!from || keys.createdAt >= *from) && (!to || keys.createdAt <= *to)) {
                    found.push_back(i);
                }
            }
            // Index 0 of found is the newest match, so paging counts in matches and not in log
            // positions. The callback holds found by reference and must not be kept beyond this
            // handler.
            FakeResponse answer = FakeProviderService::paged(
                qint64(found.size()), [this, &found](qint64 i) { return entries_.at(found[size_t(i)]); }, request);
            answer.delay = pageDelay_;
            return answer;
        },
        {QStringLiteral("audit.read")});
    // Recording hangs on the answer and not on the handlers, so changes made through other
    // modules' routes are logged as well, with the status the caller received. The service is the
    // context object, so the connection ends with it.
    QObject::connect(&service.server(), &FakeHttpServer::requestAnswered, &service,
            [this, &service](const RecordedRequest &request, int status) { record(service, request, status); });
}

// Derives an entry from the request and its status alone. PATCH "/categories/cat-data" under the
// API prefix gives action "category.update", entity type "Category" and entity id "cat-data".
void AuditLogModule::record(FakeProviderService &service, const RecordedRequest &request, int status)
{
    // Reads change nothing and are left out, as is a status of 0. The slash added to the prefix
    // keeps out paths that merely begin with the same letters.
    if (request.method == "GET" || request.method == "HEAD" || status == 0
        || !request.path.startsWith(FakeProviderService::apiPrefix + QLatin1Char('/'))) {
        return;
    }
    const QStringList segments = request.path.mid(FakeProviderService::apiPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        return;
    }
    const bool succeeded = status >= 200 && status < 300;
    // Refused requests are logged too, told apart by the outcome; seedDemoData() writes the same
    // two spellings.
    const QJsonObject outcome{{QStringLiteral("outcome"), succeeded ? QStringLiteral("success") : QStringLiteral("FAILURE")},
                              {QStringLiteral("status"), status}};
    // The user comes from the token's "sub" claim; with no token or an empty claim the entry has
    // no user.
    std::optional<QString> userId;
    if (const QString token = request.bearerToken(); !token.isNull()) {
        const QString sub = FakeProviderService::tokenPayload(token).value(u"sub").toString();
        if (!sub.isEmpty()) {
            userId = sub;
        }
    }
    QString action;
    QString entityType;
    std::optional<QString> entityId;
    if (segments.first() == u"auth") {
        const QString step = segments.value(1);
        if (step == u"login") {
            // The account signing in is named by the email in the body, so this replaces whatever
            // a token said. An unknown email leaves the user null, and the attempt is still
            // logged.
            const FakeUser *user = service.userByEmail(request.jsonObject().value(u"email").toString());
            userId = user ? std::optional<QString>(user->id) : std::nullopt;
            action = QStringLiteral("auth.login");
        } else if (step == u"logout") {
            action = QStringLiteral("auth.logout");
        } else if (step == u"change-password") {
            action = QStringLiteral("user.password_change");
        } else {
            // Other steps under "auth" leave no entry.
            return;
        }
        entityType = QStringLiteral("User");
        // For these actions the user is both the one who acts and the entity acted on.
        entityId = userId;
    } else {
        // Requests to the log itself do not add to it.
        if (segments.first() == u"audit-logs") {
            return;
        }
        // The innermost collection of the path names what changed.
        const qsizetype collection = (segments.size() - 1) / 2 * 2;
        const QString name = singular(segments.at(collection));
        entityType = entityTypeOf(name);
        // Action names use underscores where paths use hyphens: a POST to "email-templates" is
        // logged as "email_template.create".
        action = QString(name).replace(QLatin1Char('-'), QLatin1Char('_')) + QLatin1Char('.') + verbOf(request.method);
        // A path that ends at its collection, such as a POST that creates something, has no id to
        // record, and the entity id stays null.
        if (collection + 1 < segments.size()) {
            entityId = segments.at(collection + 1);
        }
    }
    // The time comes from the service's clock, so a test that controls the clock also controls
    // "createdAt". The "audit-live-" prefix keeps these ids apart from the seeded ones.
    QJsonObject added = entry(QStringLiteral("audit-live-%1").arg(next_++), action, entityType, service.clock().nowUtc(), userId, outcome);
    added.insert(QStringLiteral("entityId"), entityId ? QJsonValue(*entityId) : QJsonValue(QJsonValue::Null));
    const QByteArray agent = request.header("User-Agent");
    if (!agent.isEmpty()) {
        // The header sent by the client replaces the stock user agent from entry(), even when the
        // entry has no user.
        added.insert(QStringLiteral("userAgent"), QString::fromUtf8(agent));
    }
    addEntry(added);
}

// Fills the log with 400 entries computed from the index n alone, so the same users and clock give
// the same log. They are added oldest first, as the reversed reading in the route expects.
void AuditLogModule::seedDemoData(FakeProviderService &service)
{
    struct Kind {
        const char *action;
        const char *entityType;
    };
    const Kind kinds[] = {
        {"auth.login", "User"},           {"course.update", "Course"},         {"lesson.access", "Lesson"},
        {"enrollment.enroll", "Enrollment"}, {"course.publish", "Course"},     {"course.section.update", "CourseSection"},
        {"user.create", "User"},          {"category.create", "Category"},     {"report.export_started", "Report"},
        {"quiz_attempt.grade", "QuizAttempt"}, {"device.remove", "Device"},    {"auth.logout", "User"},
        {"course.archive", "Course"},     {"user.password_reset", "User"},     {"system.nightly_cleanup", "System"},
    };
    const QList<const FakeUser *> users = service.users();
    const QDateTime now = service.clock().nowUtc();
    const int count = 400;
    for (int n = 0; n < count; ++n) {
        // 7 and the 15 kinds share no factor, so each run of 15 entries uses every kind once while
        // neighbours differ: n = 0, 1, 2 take kinds 0, 7, 14.
        const Kind &kind = kinds[(n * 7) % std::size(kinds)];
        // Spread over 90 days, oldest first, a few minutes apart within a day.
        const qint64 secondsBack = qint64(count - n) * 90 * 24 * 3600 / count + (n % 5) * 60;
        const QDateTime at = now.addSecs(-secondsBack);
        // Every eleventh entry, and any with a "system." action, has no user.
        const bool system = n % 11 == 0 || QLatin1String(kind.action).startsWith(QLatin1String("system."));
        std::optional<QString> userId;
        if (!system && !users.isEmpty()) {
            userId = users.at(n % users.size())->id;
        }
        std::optional<QJsonObject> metadata;
        // Every third entry has null metadata, so readers meet both forms. Of the rest, n = 4
        // carries changes with "success", n = 13 "FAILURE" without changes, and n = 52 both
        // "FAILURE" and changes.
        if (n % 3 != 0) {
            QJsonObject details{{QStringLiteral("outcome"), n % 13 == 0 ? QStringLiteral("FAILURE") : QStringLiteral("success")}};
            if (n % 4 == 0) {
                details.insert(QStringLiteral("changes"),
                               QJsonObject{{QStringLiteral("title"), QJsonArray{QStringLiteral("Draft"), QStringLiteral("Final")}},
                                           {QStringLiteral("tags"), QJsonArray{1, 2, 3}}});
            }
            metadata = details;
        }
        // Ids are padded to four digits, from "audit-0001" to "audit-0400".
        QJsonObject seeded = entry(QStringLiteral("audit-%1").arg(n + 1, 4, 10, QLatin1Char('0')),
                                   QString::fromLatin1(kind.action), QString::fromLatin1(kind.entityType), at, userId,
                                   metadata);
        // Only 17 numbers are used, so ids recur across entries: n = 1 gives "category-2".
        seeded.insert(QStringLiteral("entityId"), QStringLiteral("%1-%2").arg(QString::fromLatin1(kind.entityType).toLower()).arg(n % 17 + 1));
        addEntry(seeded);
    }
}

// --- Categories

QJsonObject AdminCategoriesModule::category(const QString &id, const QString &name, const std::optional<QString> &parentId,
                                            const QJsonArray &children, const std::optional<QString> &description)
{
    // The slug is the name in lower case with hyphens for spaces: "Patient safety" gives
    // "patient-safety". The fixed times suit seeded categories; the POST route overwrites them.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("slug"), name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'))},
        {QStringLiteral("description"), description ? QJsonValue(*description) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("parentId"), parentId ? QJsonValue(*parentId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("children"), children},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-02T08:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2026-01-02T08:00:00.000Z")},
    };
}

namespace {

// Calls `change` on the category of that id anywhere in the tree; false when there is none.
bool changeCategory(QJsonArray &nodes, const QString &id, const std::function<void(QJsonArray &, qsizetype)> &change)
{
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        QJsonObject node = nodes.at(i).toObject();
        if (node.value(u"id").toString() == id) {
            change(nodes, i);
            // Stops at once, since the callback may have removed the element and shifted the
            // indexes.
            return true;
        }
        QJsonArray children = node.value(u"children").toArray();
        if (changeCategory(children, id, change)) {
            // JSON values are copies, so a change below must be written back into the parent at
            // each level on the way up; otherwise it would be lost.
            node.insert(QStringLiteral("children"), children);
            nodes[i] = node;
            return true;
        }
    }
    return false;
}

QJsonObject withoutChildren(QJsonObject node)
{
    node.remove(QStringLiteral("children"));
    return node;
}

} // namespace

void AdminCategoriesModule::install(FakeProviderService &service)
{
    service_ = &service;
    // The catalog is looked up on each request, so it need not be present yet when this module is
    // installed.
    const auto catalog = [&service]() -> CatalogModule * { return service.module<CatalogModule>(); };
    service.protectedRoute("POST", QStringLiteral("/categories"), [this, catalog](const RecordedRequest &request, AuthContext &) {
        CatalogModule *tree = catalog();
        const QJsonObject body = request.jsonObject();
        const QString name = body.value(u"name").toString().trimmed();
        if (!tree || name.isEmpty()) {
            return FakeProviderService::validationError(QStringLiteral("A category needs a name."));
        }
        // A missing, null or other non-string parent makes a root category; a string must name an
        // existing one, or the answer is 404.
        const std::optional<QString> parentId =
            body.value(u"parentId").isString() ? std::optional<QString>(body.value(u"parentId").toString()) : std::nullopt;
        const std::optional<QString> description =
            body.value(u"description").isString() ? std::optional<QString>(body.value(u"description").toString()) : std::nullopt;
        QJsonObject created = category(QStringLiteral("cat-new-%1").arg(next_++), name, parentId, {}, description);
        const QString now = service_->clock().nowUtc().toString(Qt::ISODateWithMs);
        created.insert(QStringLiteral("createdAt"), now);
        created.insert(QStringLiteral("updatedAt"), now);
        QJsonArray roots = tree->categories();
        if (!parentId) {
            roots.append(created);
        } else if (!changeCategory(roots, *parentId, [&created](QJsonArray &nodes, qsizetype i) {
                       QJsonObject parent = nodes.at(i).toObject();
                       QJsonArray children = parent.value(u"children").toArray();
                       children.append(created);
                       parent.insert(QStringLiteral("children"), children);
                       nodes[i] = parent;
                   })) {
            return FakeProviderService::notFound(QStringLiteral("Parent category not found."));
        }
        // Reached only once the new category has its place; the 404 above returns with just the
        // local copy in hand.
        tree->setCategories(roots);
        // The answer leaves out "children", though the stored category keeps its empty list.
        return FakeProviderService::ok(withoutChildren(created), 201);
    });
    service.protectedRoute("PATCH", QStringLiteral("/categories/:id"), [this, catalog](const RecordedRequest &request, AuthContext &) {
        CatalogModule *tree = catalog();
        const QJsonObject body = request.jsonObject();
        // A name may be left out, but one that is sent must not be blank; a null or non-string
        // name reads as blank.
        if (!tree || (body.contains(u"name") && body.value(u"name").toString().trimmed().isEmpty())) {
            return FakeProviderService::validationError(QStringLiteral("A category needs a name."));
        }
        QJsonObject updated;
        QJsonArray roots = tree->categories();
        const QString now = service_->clock().nowUtc().toString(Qt::ISODateWithMs);
        const bool found = changeCategory(roots, request.param(QStringLiteral("id")), [&](QJsonArray &nodes, qsizetype i) {
            QJsonObject node = nodes.at(i).toObject();
            if (body.contains(u"name")) {
                node.insert(QStringLiteral("name"), body.value(u"name").toString().trimmed());
            }
            if (body.contains(u"description")) {
                // Stored as sent, so a null clears the description.
                node.insert(QStringLiteral("description"), body.value(u"description"));
            }
            node.insert(QStringLiteral("updatedAt"), now);
            nodes[i] = node;
            // Kept for the answer, which therefore includes the category's children.
            updated = node;
        });
        if (!found) {
            return FakeProviderService::notFound(QStringLiteral("Category not found."));
        }
        tree->setCategories(roots);
        return FakeProviderService::ok(updated);
    });
    service.protectedRoute("DELETE", QStringLiteral("/categories/:id"), [this, catalog](const RecordedRequest &request, AuthContext &) {
        CatalogModule *tree = catalog();
        const QString id = request.param(QStringLiteral("id"));
        // A deletion is refused when the module is set to refuse them all, or when a course names
        // the category. The result is held back until after the search, so an unknown id gives 404
        // and not 409.
        bool inUse = refuseDeletes_;
        if (tree) {
            for (const QJsonValue &course : tree->courses()) {
                inUse = inUse || course[u"categoryId"].toString() == id;
            }
        }
        // Without a catalog the tree is empty, and any id is answered with 404.
        QJsonArray roots = tree ? tree->categories() : QJsonArray{};
        bool hasChildren = false;
        const bool found = changeCategory(roots, id, [&hasChildren](QJsonArray &nodes, qsizetype i) {
            hasChildren = !nodes.at(i).toObject().value(u"children").toArray().isEmpty();
            // A category with children stays in place. The callback still counts as a match, so
            // the answer becomes 409 and not 404.
            if (!hasChildren) {
                nodes.removeAt(i);
            }
        });
        if (!found) {
            return FakeProviderService::notFound(QStringLiteral("Category not found."));
        }
        // A category in use may already be gone from the local copy; returning before
        // setCategories() keeps it in the catalog.
        if (inUse || hasChildren) {
            return FakeProviderService::failure(409, QStringLiteral("CONFLICT"),
                                                QStringLiteral("This category has sub-categories or courses assigned to it."));
        }
        tree->setCategories(roots);
        return FakeProviderService::ok(QJsonValue::Null);
    });
}

void AdminCategoriesModule::seedDemoData(FakeProviderService &service)
{
    // Does nothing without a catalog, and otherwise replaces its whole tree.
    CatalogModule *catalog = service.module<CatalogModule>();
    if (!catalog) {
        return;
    }
    // Three levels; the catalog's courses stay in the categories they name.
    const QString clinical = QStringLiteral("cat-clinical");
    const QString safety = QStringLiteral("cat-clinical-safety");
    const QString leadership = QStringLiteral("cat-leadership");
    catalog->setCategories(QJsonArray{
        category(clinical, QStringLiteral("Clinical practice"), std::nullopt,
                 QJsonArray{category(safety, QStringLiteral("Patient safety"), clinical,
                                     QJsonArray{category(QStringLiteral("cat-medication"), QStringLiteral("Medication management"), safety),
                                                category(QStringLiteral("cat-infection"), QStringLiteral("Infection prevention"), safety)},
                                     QStringLiteral("Safe care, from the ward to the pharmacy.")),
                            category(QStringLiteral("cat-clinical-records"), QStringLiteral("Clinical records"), clinical)},
                 QStringLiteral("Courses for everyone who works with patients.")),
        category(leadership, QStringLiteral("Leadership"), std::nullopt,
                 QJsonArray{category(QStringLiteral("cat-people"), QStringLiteral("People management"), leadership,
                                     QJsonArray{category(QStringLiteral("cat-coaching"), QStringLiteral("Coaching"),
                                                         QStringLiteral("cat-people"))})}),
        category(QStringLiteral("cat-data"), QStringLiteral("Data and analytics")),
        category(QStringLiteral("cat-compliance"), QStringLiteral("Compliance"), std::nullopt, {},
                 QStringLiteral("Rules every employee must know.")),
        category(QStringLiteral("cat-communication"), QStringLiteral("Communication")),
        category(QStringLiteral("cat-digital"), QStringLiteral("Digital skills")),
    });
}

} // namespace vardek::test
