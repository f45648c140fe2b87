// The audit log: entries read strictly, the page query (blank texts left out, "to" as the end of
// the chosen local day), metadata as two-space JSON, and the list and its sheets against the fake:
// filters, pages, a reset that drops a running load-more, a failed first page, the rows.

#include "core/async/clock_provider.h"
#include "core/network/json_read.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "features/administration/audit/application/admin_audit_providers.h"
#include "features/administration/audit/presentation/administrator_audit_screen.h"
#include "features/administration/audit/presentation/audit_rows.h"
#include "features/administration/audit/presentation/audit_sheets.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/domain/auth_state.h"
#include "support/audit_categories_module.h"
#include "support/await.h"
#include "support/markup_labels.h"
#include "support/manual_clock.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_audit;
using namespace std::chrono_literals;

// Takes audit entries from raw JSON to the finished screen in three stages: reading a record and
// building the page query on their own, then the list controller, then the widgets. Entries put
// into the fake's audit module come back through GET /audit-logs, land in the state behind
// adminAuditListControllerProvider, and from there reach the screen's model. Tests of the list
// change the fake first, start an action, wait with settled() or a QTRY macro, and then look at
// the state or at the last request sent. The metatype declaration lets AuditFilters travel through
// a QTest data table.
Q_DECLARE_METATYPE(AuditFilters)

namespace {

// A complete entry that reads without error. Tests change one key of a fresh copy, so a refusal
// can come from that key alone.
QJsonObject entryJson()
{
    return QJsonObject{{"id", "a1"},           {"userId", "u1"},      {"action", "course.create"}, {"entityType", "Course"},
                       {"entityId", "c1"},     {"ipAddress", "10.0.0.1"}, {"userAgent", "Agent"},
                       {"metadata", QJsonObject{{"outcome", "success"}}}, {"createdAt", "2026-01-15T08:00:00.000Z"}};
}

} // namespace

// Each test gets its own clock, app and fake from init(), so entries, delays and failing pages set
// in one test do not reach the next.
class AuditLogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // Declared after clock_ because the app is given a raw pointer to that clock: members are
    // destroyed in reverse order, so the app goes first.
    std::unique_ptr<test::TestApp> app_;
    // Not owned: it points into app_->service, so it dangles once cleanup() has reset the app and
    // is valid again after the next init().
    test::AuditLogModule *audit_ = nullptr;

    state::Container &container() { return *app_->container; }
    AdminAuditListController &controller() { return state::notifierOf(container(), adminAuditListControllerProvider); }
    // Waits until the list holds data and no page is on its way.
    AdminAuditListState settled()
    {
        // Polls while the event loop runs, for up to ten seconds of real time, whatever the manual
        // clock says. The isData() test has to come first, as the state behind valueOrNull() is
        // dereferenced right after it.
        const bool ready = QTest::qWaitFor([this] {
            const auto value = container().read(adminAuditListControllerProvider);
            return value.isData() && !value.valueOrNull()->loadingMore;
        }, 10000);
        // A method that returns a value cannot use QVERIFY, which returns without one. qFatal ends
        // the whole run, so a list that never settles is not mistaken for an empty one.
        if (!ready) {
            qFatal("the audit list did not settle");
        }
        // Returned by value: a state kept by a test does not follow later changes, so settled()
        // has to be called again after each action.
        return *container().read(adminAuditListControllerProvider).valueOrNull();
    }
    void addEntries(int count, const QString &action = "course.update")
    {
        // The ids carry the action, so calls with different actions do not clash, while two calls
        // with the same action would repeat ids. Times start one hour before the clock and step
        // back a second each: at 14:00:00 entry 0 is from 13:00:00 and entry 24 from 12:59:36.
        for (int i = 0; i < count; ++i) {
            audit_->addEntry(test::AuditLogModule::entry(QString("e-%1-%2").arg(action).arg(i), action, "Course",
                                                         clock_->nowUtc().addSecs(-3600 - i)));
        }
    }

private Q_SLOTS:
    void init()
    {
        // The start time is fixed, so "today" and the entries' ages do not depend on when the
        // tests run. The local date still follows the machine's time zone.
        clock_ = std::make_unique<test::ManualClock>(QDateTime(QDate(2026, 1, 15), QTime(14, 0), Qt::UTC));
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        // The same clock goes in twice, through the app's options and as clockProvider, so both
        // routes give the same time. The cast gives the override the Clock pointer the provider
        // deals in.
        container().overrideWithValue(clockProvider, static_cast<Clock *>(clock_.get()));
        audit_ = &app_->service.addModule<test::AuditLogModule>();
        app_->storeSession(app_->admin());
        app_->authState();
    }
    void cleanup()
    {
        // The app goes before the clock it points to. The other order would leave it with a
        // dangling pointer while it shuts down.
        app_.reset();
        clock_.reset();
    }

    // --- records

    void readsAnEntry()
    {
        const AuditLogEntry entry = AuditLogEntry::fromJson(entryJson());
        QCOMPARE(entry.userId, std::optional<QString>("u1"));
        QCOMPARE(entry.createdAt, QDateTime(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC));
        QCOMPARE(entry.outcome(), std::optional<QString>("success"));
        QJsonObject system = entryJson();
        // These five keys may be null. They are set to null here, not removed, and the entry must
        // still read, with empty optionals in their place.
        for (const char *key : {"userId", "entityId", "ipAddress", "userAgent", "metadata"}) {
            system.insert(key, QJsonValue::Null);
        }
        const AuditLogEntry bare = AuditLogEntry::fromJson(system);
        QCOMPARE(bare.userId, std::nullopt);
        QCOMPARE(bare.outcome(), std::nullopt);
        // The line tells whether there is a user and does not show the id: "u1" gives "User", no
        // id gives "System". The entity type follows in both cases.
        QCOMPARE(auditActorLine(bare), QString("System · Course"));
        QCOMPARE(auditActorLine(entry), QString("User · Course"));
    }

    // Each row breaks one key of a good entry. An undefined value is the table's mark for a key to
    // be taken out, since a missing key and a wrong type both have to be refused.
    void refusesBadEntries_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // The right JSON type with the wrong content: a text alone is not enough, it has to parse
        // as a time.
        QTest::newRow("createdAt not a date") << "createdAt" << QJsonValue("yesterday");
        QTest::newRow("createdAt missing") << "createdAt" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("id a number") << "id" << QJsonValue(7);
        QTest::newRow("action missing") << "action" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("metadata an array") << "metadata" << QJsonValue(QJsonArray{1});
        // The user id may be null, as readsAnEntry shows, but a value of another type is refused
        // and not taken for "no user".
        QTest::newRow("userId a number") << "userId" << QJsonValue(3);
    }
    void refusesBadEntries()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = entryJson();
        if (value.isUndefined()) {
            json.remove(key);
        } else {
            json.insert(key, value);
        }
        // The exception type counts too: any other exception fails the test.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AuditLogEntry::fromJson(json));
    }

    // An outcome that is not a text is no outcome: the row shows no icon.
    void outcomes()
    {
        // What stands inside the metadata is free, so a number as outcome does not fail the read,
        // unlike a number as user id. It is outcome() that leaves it out.
        QJsonObject json = entryJson();
        json.insert("metadata", QJsonObject{{"outcome", 1}});
        QCOMPARE(AuditLogEntry::fromJson(json).outcome(), std::nullopt);
        // Letter case does not matter, which the service's records rely on: they carry "success"
        // in small letters and "FAILURE" in capitals.
        QVERIFY(isSuccessOutcome("Success"));
        QVERIFY(isSuccessOutcome("SUCCESS"));
        QVERIFY(!isSuccessOutcome("FAILURE"));
        QVERIFY(!isSuccessOutcome("ok"));
    }

    void query_data()
    {
        QTest::addColumn<AuditFilters>("filters");
        QTest::addColumn<QVariantMap>("expected");
        // Midnight in the machine's own zone, as a date picked by a user would be. The expected
        // texts are derived from it, so the rows hold in any zone: at UTC+2 "from" is
        // 2026-01-14T22:00:00.000Z and the end of the day 2026-01-15T21:59:59.999Z.
        const QDateTime day(QDate(2026, 1, 15), QTime(0, 0), Qt::LocalTime);
        const QString endOfDay =
            QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59, 999), Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs);
        QTest::newRow("none") << AuditFilters{} << QVariantMap{{"page", 2}, {"limit", 20}};
        // An optional that holds an empty text is not the same as an empty optional, yet both have
        // to leave the key out of the query.
        QTest::newRow("blank texts") << AuditFilters{QString(""), QString(""), {}, {}} << QVariantMap{{"page", 2}, {"limit", 20}};
        QTest::newRow("texts") << AuditFilters{QString("course.create"), QString("Course"), {}, {}}
                               << QVariantMap{{"page", 2}, {"limit", 20}, {"action", "course.create"}, {"entityType", "Course"}};
        QTest::newRow("from alone") << AuditFilters{{}, {}, day, {}}
                                    << QVariantMap{{"page", 2}, {"limit", 20}, {"from", day.toUTC().toString(Qt::ISODateWithMs)}};
        // The day chosen as "to" is included: its last millisecond goes out.
        QTest::newRow("to is the end of its day") << AuditFilters{{}, {}, {}, day}
                                                  << QVariantMap{{"page", 2}, {"limit", 20}, {"to", endOfDay}};
    }
    void query()
    {
        QFETCH(AuditFilters, filters);
        QFETCH(QVariantMap, expected);
        const QVariantMap query = auditLogQuery(2, 20, filters);
        QCOMPARE(query, expected);
        // The hour depends on the zone, the milliseconds do not: a start of day ends in .000Z and
        // an end of day in .999Z. This also pins that milliseconds are written and that the time
        // is in UTC.
        for (const char *key : {"from", "to"}) {
            if (query.contains(key)) {
                QVERIFY(query.value(key).toString().endsWith(".999Z") || query.value(key).toString().endsWith(".000Z"));
            }
        }
    }

    // Two spaces per level, whatever the shape; texts with line breaks stay on one line.
    void metadataText()
    {
        // No metadata and an empty object are different things: the first gives "(none)", an
        // object gives its braces.
        QCOMPARE(auditMetadataText(std::nullopt), QString("(none)"));
        // QJsonObject keeps its keys sorted, so "a" comes before "c" on each run. The empty object
        // covers a case of its own: its braces stand on two lines.
        const QJsonObject metadata{{"a", QJsonArray{1, QJsonObject{{"b", "x\ny"}}}}, {"c", QJsonObject{}}};
        QCOMPARE(auditMetadataText(metadata), QString("{\n"
                                                      "  \"a\": [\n"
                                                      "    1,\n"
                                                      "    {\n"
                                                      "      \"b\": \"x\\ny\"\n"
                                                      "    }\n"
                                                      "  ],\n"
                                                      "  \"c\": {\n"
                                                      "  }\n"
                                                      "}"));
        // A megabyte of metadata comes out whole and parses back to the same object.
        QJsonObject big;
        // The values alone make 800,000 characters. Indent, quotes, key and line break add 15 to
        // 19 per entry, which brings the text to about 1.17 million and over the limit checked
        // below.
        for (int i = 0; i < 20000; ++i) {
            big.insert(QString("key-%1").arg(i), QString(40, QLatin1Char('x')));
        }
        const QString text = auditMetadataText(big);
        QVERIFY(text.size() > 1'000'000);
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), big);
    }

    // --- the list against the fake

    void filtersAndPages()
    {
        // 28 entries at 20 a page: the first page is full, the second brings the remaining 8, and
        // after it there is no next page.
        addEntries(25, "course.update");
        addEntries(3, "auth.login");
        AdminAuditListState state = settled();
        QCOMPARE(state.items.size(), 20);
        QVERIFY(state.hasNextPage());
        test::await(controller().loadMore());
        state = settled();
        QCOMPARE(state.items.size(), 28);
        QVERIFY(!state.hasNextPage());

        // Filters replace the list and do not narrow what is loaded: the answer is a new first
        // page with the 3 sign-ins, though two pages had been read before.
        test::await(controller().applyFilters(AuditFilters{QString("auth.login"), std::nullopt, {}, {}}));
        state = settled();
        QCOMPARE(state.items.size(), 3);
        QCOMPARE(state.filters.action, std::optional<QString>("auth.login"));
        // The last request shows what really went out. A filter that is not set must be missing
        // from the query, not sent empty.
        const auto sent = app_->service.last("GET", "/audit-logs");
        QCOMPARE(sent->queryValue("action"), QString("auth.login"));
        QVERIFY(!sent->hasQuery("entityType"));
        QCOMPARE(sent->queryValue("limit"), QString("20"));
    }

    // To = today shows today's entries; From = To shows that day alone.
    void toTodayIncludesToday()
    {
        // The day is taken from the manual clock in local time. The two entries lie a minute
        // either side of its midnight, in UTC at 23:59 on 14 January and 00:01 on 15 January, so a
        // bound that is off by a day changes the count.
        const QDate today = clock_->nowUtc().toLocalTime().date();
        const QDateTime midnight(today, QTime(0, 0), Qt::LocalTime);
        audit_->addEntry(test::AuditLogModule::entry("yesterday", "auth.login", "User", midnight.addSecs(-60)));
        audit_->addEntry(test::AuditLogModule::entry("today", "auth.login", "User", midnight.addSecs(60)));
        settled();
        // "To" alone sets no lower bound, so yesterday's entry counts as well.
        test::await(controller().applyFilters(AuditFilters{{}, {}, {}, midnight}));
        QCOMPARE(settled().items.size(), 2);
        // Both ends hold the same midnight. The range is a whole day because "to" is moved to
        // 23:59:59.999; left as it stands it would cover a single instant and find nothing.
        test::await(controller().applyFilters(AuditFilters{{}, {}, midnight, midnight}));
        const AdminAuditListState state = settled();
        QCOMPARE(state.items.size(), 1);
        QCOMPARE(state.items.first().id, QString("today"));
    }

    // New filters while a next page is on its way: that page never lands.
    void resetDropsARunningLoadMore()
    {
        addEntries(30);
        settled();
        // Set after the first page has settled, so the delay holds back the next page and not the
        // opening read.
        audit_->setPageDelay(500ms);
        auto more = controller().loadMore();
        // The reset must meet a page that is really under way. Without this wait it could run
        // before the load has begun, and the test would prove nothing.
        QTRY_VERIFY(container().read(adminAuditListControllerProvider).valueOrNull()->loadingMore);
        // The delay is lifted before the reset, so the new first page overtakes the one still held
        // back.
        audit_->setPageDelay(0ms);
        auto reset = controller().applyFilters(AuditFilters{});
        test::await(std::move(reset));
        // Moves the clock past the 500 ms delay, so the old page is answered after the reset has
        // finished. Awaiting that call then makes sure its late answer has been dealt with before
        // the state is read.
        clock_->advance(600ms);
        test::await(std::move(more));
        const AdminAuditListState state = settled();
        // Had the old page landed, there would be 30 items and page 2.
        QCOMPARE(state.items.size(), 20);
        QCOMPARE(state.meta->currentPage, 1);
    }

    // A failed next page is silent and may be asked again; a failed first page is an error.
    void failures()
    {
        addEntries(30);
        settled();
        // Page 1 is already loaded, so this hits loadMore() alone. settled() returning afterwards
        // also shows that loadingMore was cleared and the list kept its data.
        audit_->setFailingPage(2);
        test::await(controller().loadMore());
        QCOMPARE(settled().items.size(), 20);
        audit_->setFailingPage(std::nullopt);
        test::await(controller().loadMore());
        QCOMPARE(settled().items.size(), 30);

        audit_->setFailingPage(1);
        test::await(controller().reloadFirstPage());
        // Read straight from the provider: settled() waits for data and would end the run on an
        // error.
        QVERIFY(container().read(adminAuditListControllerProvider).hasError());
    }

    // A malformed entry fails the whole page into the error view, with "Retry".
    void badEntryShowsTheErrorView()
    {
        QJsonObject bad = entryJson();
        bad.insert("createdAt", "not a time");
        // Added before the screen exists, so its first read already meets the bad entry.
        audit_->addEntry(bad);
        AdministratorAuditScreen screen(container(), true);
        screen.resize(900, 700);
        screen.show();
        QTRY_COMPARE(screen.body()->shownState(), AsyncViewState::error);
        // With the bad entry gone the same request succeeds, so the retry has to lead from the
        // error to an empty list and not back to the error.
        audit_->clearEntries();
        emit screen.body()->retryRequested();
        QTRY_COMPARE(screen.body()->shownState(), AsyncViewState::data);
        QVERIFY(screen.list()->isShowingEmptyState());
    }

    // --- the screen and its sheets

    void filterSheetAppliesAndResets()
    {
        addEntries(2, "auth.login");
        addEntries(2, "course.update");
        AdministratorAuditScreen screen(container(), true);
        screen.resize(900, 700);
        screen.show();
        QTRY_COMPARE(screen.model()->rowCount(), 4);
        QVERIFY(!screen.showsFilterBadge());

        // The call goes on until the sheet is closed, so it is kept and awaited after the click.
        // Awaiting it here would block, as nobody would press a button.
        auto opened = screen.openFilters();
        QTRY_VERIFY(test::openDialogRoute());
        auto *sheet = test::openDialogRoute()->findChild<AuditFilterSheet *>();
        QVERIFY(sheet);
        // Spaces around a text are cut off, and a field of spaces counts as no filter. The request
        // checked below carries "auth.login" and no entity type.
        sheet->actionField()->setText("  auth.login ");
        sheet->entityTypeField()->setText("   ");
        // The entries lie about an hour before the clock, so the end of the clock's local day lets
        // them through and the action alone brings 4 rows down to 2.
        sheet->setTo(clock_->nowUtc().toLocalTime().date());
        QCOMPARE(sheet->toButton()->label(), AppDateFormat::date(QDateTime(clock_->nowUtc().toLocalTime().date(), QTime(0, 0))));
        sheet->applyButton()->click();
        test::await(std::move(opened));
        QTRY_COMPARE(screen.model()->rowCount(), 2);
        QVERIFY(screen.showsFilterBadge());
        const auto sent = app_->service.last("GET", "/audit-logs");
        QCOMPARE(sent->queryValue("action"), QString("auth.login"));
        QVERIFY(!sent->hasQuery("entityType"));
        QVERIFY(sent->hasQuery("to"));
        QVERIFY(!sent->hasQuery("from"));

        // The sheet opens with the list's filters; "Reset" clears all four.
        auto again = screen.openFilters();
        QTRY_VERIFY(test::openDialogRoute());
        // Looked up again: the first sheet belonged to a route that is closed by now.
        sheet = test::openDialogRoute()->findChild<AuditFilterSheet *>();
        // The sheet is filled from the filters in force, so it shows the trimmed text and not what
        // was typed.
        QCOMPARE(sheet->actionField()->text(), QString("auth.login"));
        // "Reset" applies at once and closes the sheet: the call ends without a click on "Apply".
        sheet->resetButton()->click();
        test::await(std::move(again));
        QTRY_COMPARE(screen.model()->rowCount(), 4);
        QVERIFY(!screen.showsFilterBadge());
    }

    // The sheet is built from an entry alone, without container or service, and its labels can be
    // read without showing it.
    void detailSheet()
    {
        AuditLogEntry entry = AuditLogEntry::fromJson(entryJson());
        AuditDetailSheet full(entry);
        QCOMPARE(full.titleLabel()->text(), QString("course.create"));
        QCOMPARE(full.fieldValue("Entity")->text(), QString("Course"));
        QCOMPARE(full.fieldValue("Entity id")->text(), QString("c1"));
        QCOMPARE(full.fieldValue("Actor (user id)")->text(), QString("u1"));
        QCOMPARE(full.fieldValue("IP address")->text(), QString("10.0.0.1"));
        QCOMPARE(full.metadataView()->toPlainText(), QString("{\n  \"outcome\": \"success\"\n}"));

        // The same entry without its optional parts. The actor's row stays and says "system", in
        // small letters unlike the list's "System". The other three rows are left out, so
        // fieldValue() gives null for them.
        entry.userId.reset();
        entry.entityId.reset();
        entry.ipAddress.reset();
        entry.userAgent.reset();
        entry.metadata.reset();
        AuditDetailSheet bare(entry);
        QCOMPARE(bare.fieldValue("Actor (user id)")->text(), QString("system"));
        QVERIFY(!bare.fieldValue("Entity id"));
        QVERIFY(!bare.fieldValue("IP address"));
        QVERIFY(!bare.fieldValue("User agent"));
        QCOMPARE(bare.metadataView()->toPlainText(), QString("(none)"));
    }

    // A QLabel left to its default format guesses from the text whether it is rich text, so tags
    // in a record would be rendered unless the label is set to plain text.
    void detailSheetShowsOutsideTextAsItIs()
    {
        // What a client sent with a failed sign-in, and names of the service's records.
        const QString markup = QStringLiteral("<img src=\"x\"><b>curl</b> <a href=\"https://x.example\">open</a>");
        QJsonObject json = entryJson();
        json["userAgent"] = markup;
        json["action"] = "<i>auth.login</i>";
        json["entityId"] = "<u>c1</u>";
        const AuditDetailSheet sheet(AuditLogEntry::fromJson(json));
        // text() returns the same string whether or not the label renders it, so this proves the
        // content alone. The loop below checks how it is shown.
        QCOMPARE(sheet.fieldValue("User agent")->text(), markup);
        QCOMPARE(sheet.titleLabel()->text(), QString("<i>auth.login</i>"));
        for (const QString &text : {markup, QString("<i>auth.login</i>"), QString("<u>c1</u>")}) {
            // Two halves of one check: no label may render the text as markup, and the text must
            // be there as plain text. The first would also hold if the text were missing
            // altogether.
            QVERIFY2(test::labelsRenderingMarkup(&sheet, text).isEmpty(), qPrintable(text));
            QVERIFY(test::showsPlainText(&sheet, text));
        }
    }

    // Every answered sign-in and change of the service becomes an entry with its outcome.
    void serviceRecordsSignInsAndChanges()
    {
        audit_->clearEntries();
        // Gives "outcome/user id" for the entries of one action, in the fake's order. It reads the
        // entries anew on each call, which the QTRY macros need to see a record that comes later.
        const auto outcomes = [this](const QString &action) {
            QStringList found;
            for (const QJsonValue &entry : audit_->entries()) {
                if (entry["action"].toString() == action) {
                    found.append(entry["metadata"]["outcome"].toString() + "/" + entry["userId"].toString());
                }
            }
            return found;
        };
        // A refused sign-in may throw. The exception is swallowed because the test is about the
        // record left behind, not about how the call ends.
        try {
            test::await(app_->auth().login("admin@halvora.example", "wrong password"));
        } catch (...) {
        }
        // The failed attempt is still recorded under the account's id, as the address belongs to
        // the administrator.
        QTRY_COMPARE(outcomes("auth.login"), QStringList{"FAILURE/" + app_->admin().id});
        try {
            test::await(app_->auth().login("admin@halvora.example", "Admin#Vardek2026"));
        } catch (...) {
        }
        // Newest first.
        QTRY_COMPARE(outcomes("auth.login"), (QStringList{"success/" + app_->admin().id, "FAILURE/" + app_->admin().id}));
        // Reads are not changes.
        QVERIFY(outcomes("audit_log.create").isEmpty());
    }
};

// The screens and sheets are widgets, so the tests need a full application object.
QTEST_MAIN(AuditLogTest)
#include "tst_audit_log.moc"
