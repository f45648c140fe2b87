// The users screen against the fake on a manual clock: one search 400 ms after the last
// keystroke (none for spaces), the status chips following the list as loaded, the count line,
// and a bulk disable with a failure reported in the information tone, never as a success.

#include "core/errors/snack_bar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/lists/data_table.h"
#include "features/administration/people_fixture.h"
#include "features/administration/users/presentation/administrator_users_screen.h"
#include "support/await.h"
#include "support/fake_platform_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;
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

} // namespace

class UsersScreenTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<test::FakePlatformServices> platform_;
    std::unique_ptr<test::PeopleFixture> f_;
    std::unique_ptr<AdministratorUsersScreen> screen_;

private Q_SLOTS:
    void init()
    {
        platform_ = std::make_unique<test::FakePlatformServices>();
        f_ = std::make_unique<test::PeopleFixture>(&clock_);
        f_->signInAdmin();
        for (int i = 0; i < 3; ++i) {
            f_->service().addUser(test::FakeUser{.email = QString("ann%1@x.io").arg(i), .firstName = "Ann",
                                                 .lastName = QString("L%1").arg(i), .roles = {"Student"}});
        }
        screen_ = std::make_unique<AdministratorUsersScreen>(f_->container());
        screen_->resize(1280, 800);
        screen_->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
        QTRY_COMPARE(screen_->findChild<QLabel *>("users-count")->text(), QString("5 users"));
    }
    void cleanup()
    {
        screen_.reset();
        f_.reset();
        platform_.reset();
    }

    void searchWaitsForThePause()
    {
        const int before = f_->service().count("GET", "/users");
        auto *edit = screen_->findChild<QLineEdit *>();
        edit->setText("a");
        clock_.advance(100ms);
        edit->setText("ann");
        clock_.advance(399ms);
        QCOMPARE(f_->service().count("GET", "/users"), before);
        clock_.advance(1ms);
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 1);
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("search"), QString("ann"));
        QTRY_COMPARE(screen_->findChild<QLabel *>("users-count")->text(), QString("3 users"));
        edit->setText("   ");
        clock_.advance(400ms);
        QTRY_COMPARE(f_->service().count("GET", "/users"), before + 2);
        QVERIFY(!f_->service().last("GET", "/users")->hasQuery("search"));
    }

    void chipsFollowTheLoadedList()
    {
        auto chips = screen_->findChildren<AppChoiceChip *>();
        AppChoiceChip *disabled = *std::find_if(chips.begin(), chips.end(), [](AppChoiceChip *c) { return c->label() == "Disabled"; });
        QTest::mouseClick(disabled, Qt::LeftButton);
        QTRY_VERIFY(disabled->isSelected());
        QCOMPARE(f_->service().last("GET", "/users")->queryValue("status"), QString("DISABLED"));
        QTRY_VERIFY(screen_->findChild<QLabel *>("users-state")->text().startsWith("No users found"));
    }

    void aBulkDisableWithAFailureIsNoSuccess()
    {
        screen_->setSelecting(true);
        screen_->setSelected(f_->service().userByEmail("ann0@x.io")->id, true);
        screen_->setSelected("missing-user", true);
        auto task = screen_->bulkSetEnabled(false);
        auto *route = screen_->window()->findChild<AppModalRoute *>();
        QVERIFY(route);
        buttonLabelled(route, "Disable")->click();
        test::await(std::move(task));
        QVERIFY(f_->service().userByEmail("ann0@x.io")->disabled);
        AppSnackBar *bar = SnackBarHost::of(*screen_).current();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString("Disabled 1, 1 failed."));
        QVERIFY(bar->content().tone != vardek::FeedbackTone::success);
        QVERIFY(!screen_->isSelecting());
    }
};

QTEST_MAIN(UsersScreenTest)
#include "tst_users_screen.moc"
