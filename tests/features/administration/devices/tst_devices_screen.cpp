// The devices screen against the fake on a manual clock: one search 400 ms after the last
// keystroke, no search for spaces, a user's devices with the usage line, an unnamed device named
// by its platform in the sign-out, and a reset that releases them.

#include "core/async/clock_provider.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/search_field.h"
#include "features/administration/devices/presentation/administrator_devices_screen.h"
#include "features/administration/people_fixture.h"
#include "support/await.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_devices;
using namespace std::chrono_literals;

namespace {

AppButton *buttonLabelled(QWidget *root, const QString &label)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->label() == label && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

// The open route (one that is closing may still exist while its exit plays).
AppModalRoute *openRoute(QWidget *window)
{
    for (AppModalRoute *route : window->findChildren<AppModalRoute *>()) {
        if (!route->isClosing()) {
            return route;
        }
    }
    return nullptr;
}

} // namespace

class DevicesScreenTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<test::PeopleFixture> f_;
    std::unique_ptr<AdministratorDevicesScreen> screen_;

    void type(const QString &text)
    {
        auto *edit = screen_->findChild<QLineEdit *>();
        edit->setText(text);
    }

private Q_SLOTS:
    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_, .platform = true});
        screen_ = std::make_unique<AdministratorDevicesScreen>(f_->container());
        screen_->resize(1000, 700);
        screen_->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
    }
    void cleanup()
    {
        screen_.reset();
        f_.reset();
    }

    void searchesOnceAfterTheLastKeystroke()
    {
        const int before = f_->service().count("GET", "/users");
        type("ok");
        clock_.advance(200ms);
        type("okafor");
        clock_.advance(399ms);
        QCOMPARE(f_->service().count("GET", "/users"), before);
        clock_.advance(1ms);
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 1);
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("search"), QString("okafor"));
        auto *results = screen_->findChild<QListWidget *>("devices-user-results");
        QTRY_COMPARE(results->count(), 1);
        type("   ");
        clock_.advance(400ms);
        QCOMPARE(screen_->query(), QString());
        QVERIFY(screen_->findChild<QLabel *>("devices-results-heading")->text().startsWith("Find a user"));
        QCOMPARE(f_->service().count("GET", "/users"), before + 1);
    }

    void devicesOfAUserAndTheirSignOut()
    {
        test::FakeUser &student = f_->app->student();
        const auto phone = f_->service().issueSession(student.id, "22222222-0000-4000-8000-000000000001");
        f_->service().device(phone.deviceId)->platform = "DESKTOP";
        f_->service().device(phone.deviceId)->deviceName.clear();
        (void)f_->service().issueSession(student.id, "22222222-0000-4000-8000-000000000002");
        type("okafor");
        clock_.advance(400ms);
        auto *results = screen_->findChild<QListWidget *>("devices-user-results");
        QTRY_COMPARE(results->count(), 1);
        emit results->itemActivated(results->item(0));
        QTRY_COMPARE(screen_->findChild<QLabel *>("devices-usage")->text(), QString("2 / 2 device slots used"));
        QVERIFY(screen_->findChild<QWidget *>("device-" + phone.deviceId));

        const AdminDevice unnamed{phone.deviceId, AdminDevicePlatform::desktop, std::nullopt, {}, {}};
        auto logout = screen_->confirmLogout(unnamed);
        auto *route = openRoute(screen_->window());
        QVERIFY(route);
        QVERIFY(route->findChild<QLabel *>() != nullptr);
        bool namesThePlatform = false;
        for (QLabel *label : route->findChildren<QLabel *>()) {
            namesThePlatform = namesThePlatform || styledTextOf(label).contains("This signs out \"DESKTOP\" for Amara Okafor.");
        }
        QVERIFY(namesThePlatform);
        buttonLabelled(route, "Log out")->click();
        test::await(std::move(logout));
        QVERIFY(f_->service().device(phone.deviceId)->revoked);
        QTRY_COMPARE(screen_->findChild<QLabel *>("devices-usage")->text(), QString("1 / 2 device slots used"));

        auto reset = screen_->confirmReset();
        route = openRoute(screen_->window());
        buttonLabelled(route, "Reset")->click();
        test::await(std::move(reset));
        QTRY_VERIFY(screen_->findChild<QLabel *>("devices-state")->text().startsWith("No devices"));
        QVERIFY(!buttonLabelled(screen_.get(), "Reset all")->isEnabled());

        screen_->clearSelection();
        QCOMPARE(screen_->query(), QString("okafor"));
    }
};

QTEST_MAIN(DevicesScreenTest)
#include "tst_devices_screen.moc"
