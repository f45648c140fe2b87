// Device administration: the record, the sort and its label, the usage line, and the repository
// and user look-up against the fake's device registry.

#include "core/network/json_read.h"
#include "features/administration/devices/application/admin_devices_providers.h"
#include "features/administration/people_fixture.h"
#include "support/await.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_devices;

namespace {

// The hour is fixed, so two of these times differ by day alone.
QDateTime at(int day)
{
    return QDateTime(QDate(2026, 1, day), QTime(9, 0), Qt::UTC);
}

// Every sort key puts these four in a different order, so sorting by the wrong field fails. The
// names mix letter case on purpose of the check: ignoring case, "Amara's iPhone" comes before
// "ANDROID", whereas a case-sensitive comparison would put "ANDROID" first.
QList<AdminDevice> fleet()
{
    return {
        AdminDevice{"d1", AdminDevicePlatform::web, QString("zeta laptop"), at(3), at(20)},
        AdminDevice{"d2", AdminDevicePlatform::android, std::nullopt, at(1), at(25)},
        AdminDevice{"d3", AdminDevicePlatform::ios, QString("Amara's iPhone"), at(5), at(10)},
        AdminDevice{"d4", AdminDevicePlatform::desktop, QString("Bench"), at(2), at(15)},
    };
}

// Reduces a sorted list to its ids, so that a failed comparison prints the order and not whole
// records.
QStringList ids(const QList<AdminDevice> &devices)
{
    QStringList out;
    for (const AdminDevice &device : devices) {
        out.append(device.id);
    }
    return out;
}

} // namespace

// The record, sort and usage line tests need no service. The last two tests go through the
// fixture's container to its fake service, and wait for the answers there.
class AdminDevicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PeopleFixture> f_;

private Q_SLOTS:
    // A new fixture for each test keeps registered devices and added users from changing the
    // counts of the next one.
    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>();
    }
    void cleanup() { f_.reset(); }

    void readsADevice()
    {
        // One time has milliseconds and the other does not, so both forms have to parse.
        const QJsonObject json{{"id", "d"}, {"platform", "TOASTER"}, {"deviceName", QJsonValue::Null},
                               {"registeredAt", "2026-01-01T00:00:00Z"}, {"lastSeenAt", "2026-01-02T00:00:00.000Z"}};
        const AdminDevice device = AdminDevice::fromJson(json);
        // An unknown platform does not fail the read; it becomes web.
        QCOMPARE(device.platform, AdminDevicePlatform::web);
        QCOMPARE(label(device.platform), QString("Web"));
        // A device without a name is labelled by the platform's wire value "WEB", which differs
        // from the display name "Web" above.
        QCOMPARE(device.label(), QString("WEB"));
        QJsonObject bad = json;
        // Unlike an unknown platform, an unreadable time has no fallback and makes the whole read
        // throw.
        bad.insert("lastSeenAt", "later");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminDevice::fromJson(bad));
        QJsonObject desktop = json;
        desktop.insert("platform", "DESKTOP");
        QCOMPARE(AdminDevice::fromJson(desktop).label(), QString("DESKTOP"));
    }

    void sorts_data()
    {
        // Field and order travel as int, which QTest can store without the enums being known to
        // the meta-type system; sorts() casts them back.
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Unnamed devices sort by their platform's wire value ("ANDROID").
        QTest::newRow("name A-Z") << int(DeviceSortField::name) << int(SortOrder::asc) << QStringList{"d3", "d2", "d4", "d1"};
        QTest::newRow("name Z-A") << int(DeviceSortField::name) << int(SortOrder::desc) << QStringList{"d1", "d4", "d2", "d3"};
        // The order is alphabetical by platform: android, desktop, ios, web.
        QTest::newRow("platform") << int(DeviceSortField::platform) << int(SortOrder::asc)
                                  << QStringList{"d2", "d4", "d3", "d1"};
        // Registration days 5, 3, 2 and 1 give d3, d1, d4, d2.
        QTest::newRow("registered newest") << int(DeviceSortField::registered) << int(SortOrder::desc)
                                           << QStringList{"d3", "d1", "d4", "d2"};
        // Last seen days 10, 15, 20 and 25 give d3, d4, d1, d2.
        QTest::newRow("last seen oldest") << int(DeviceSortField::lastSeen) << int(SortOrder::asc)
                                          << QStringList{"d3", "d4", "d1", "d2"};
    }

    void sorts()
    {
        QFETCH(int, field);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(sortedDevices(fleet(), DeviceSort{DeviceSortField(field), SortOrder(order)})), expected);
    }

    void togglingAndLabels()
    {
        DeviceSort sort;
        QCOMPARE(sort.label(), QString("Last seen · newest"));
        // toggled() returns a new sort and leaves the old one unchanged, so the result has to be
        // assigned. A different field starts in its own natural order, A to Z for text and newest
        // for times; the same field again flips the order.
        sort = sort.toggled(DeviceSortField::name);
        QCOMPARE(sort.label(), QString("Name · A–Z"));
        sort = sort.toggled(DeviceSortField::name);
        QCOMPARE(sort.label(), QString("Name · Z–A"));
        sort = sort.toggled(DeviceSortField::registered);
        QCOMPARE(sort.label(), QString("Registered · newest"));
        sort = sort.toggled(DeviceSortField::registered);
        QCOMPARE(sort.label(), QString("Registered · oldest"));
        // The sort before this was oldest first, yet the platform starts at A to Z, so the
        // direction is not carried over to another field.
        QCOMPARE(sort.toggled(DeviceSortField::platform).label(), QString("Platform · A–Z"));
    }

    void usageLines()
    {
        QCOMPARE(deviceUsageLine(2, true, 3), QString("2 / 3 device slots used"));
        // With false the cap of 3 is left out, and the noun follows the count: singular for one,
        // plural for zero.
        QCOMPARE(deviceUsageLine(1, false, 3), QString("1 device signed in"));
        QCOMPARE(deviceUsageLine(0, false, 3), QString("0 devices signed in"));
    }

    void listSignOutAndResetAgainstTheRegistry()
    {
        const QString student = f_->app->student().id;
        // The two sessions use different device identifiers, so the student ends up with two
        // devices.
        const auto phone = f_->service().issueSession(student, "11111111-0000-4000-8000-000000000001");
        (void)f_->service().issueSession(student, "11111111-0000-4000-8000-000000000002");
        auto repository = f_->container().read(adminDevicesRepositoryProvider);
        QCOMPARE(test::await(repository->listForUser(student)).size(), 2);
        test::await(repository->logoutDevice(phone.deviceId, student));
        // Signing out marks the record as revoked and keeps it in the registry; the list then
        // leaves it out.
        QVERIFY(f_->service().device(phone.deviceId)->revoked);
        QCOMPARE(test::await(repository->listForUser(student)).size(), 1);
        // The result counts only devices released by this call: one, as the phone was already
        // revoked, and then none.
        QCOMPARE(test::await(repository->resetForUser(student)), 1);
        QCOMPARE(test::await(repository->resetForUser(student)), 0);
        // Inside a path ".." means the parent, so such an id has to end in an error and not in a
        // list.
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository->listForUser("..")));
    }

    void lookUpPagesUsers()
    {
        // Twenty-five matches are more than one page of 20, so a second page of 5 remains for
        // loadMore().
        for (int i = 0; i < 25; ++i) {
            f_->service().addUser(test::FakeUser{.email = QString("pat%1@x.io").arg(i), .firstName = "Pat", .lastName = "Lee"});
        }
        // The subscription is held to the end of the test, so the look-up keeps a listener while
        // its pages load.
        auto subscription = f_->container().listen(adminUserLookupProvider("pat"), [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminUserLookupProvider("pat")).isData());
        QCOMPARE(f_->container().read(adminUserLookupProvider("pat")).valueOrNull()->items.size(), 20);
        test::await(state::notifierOf(f_->container(), adminUserLookupProvider("pat")).loadMore());
        QCOMPARE(f_->container().read(adminUserLookupProvider("pat")).valueOrNull()->items.size(), 25);
        // The last request is the one for the second page, and it has to repeat the search text.
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("search"), QString("pat"));
    }
};

QTEST_MAIN(AdminDevicesTest)
#include "tst_admin_devices.moc"
