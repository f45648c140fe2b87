// The Alerts page, the bell and its panel, through real widgets against the fake service.

#include "core/errors/snack_bar.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding.h"
#include "core/widgets/lists/keyboard_list_view.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/notifications/application/notification_providers.h"
#include "features/notifications/presentation/notification_bell_button.h"
#include "features/notifications/presentation/notification_slide_panel.h"
#include "features/notifications/presentation/notifications_screen.h"
#include "features/shell/presentation/student_page_app_bar.h"
#include "features/shell/application/shell_tab_providers.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/notifications_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vardek;
using namespace vardek::notifications;
using namespace vardek::test;

namespace {

// Drives the Alerts page, the bell and its panel with mouse and key events, then checks the model
// rows, the requests counted by the fake service and the router's location. Each test builds a
// Fixture, which seeds the notifications, signs in the student who owns them and starts a router
// at /home. Loads, marks and navigation finish later, in the event loop, so their results are
// polled with the QTRY_ macros; a plain QCOMPARE is for what must already hold at that point.
QJsonObject withCourse(QJsonObject n, const QJsonValue &metadata)
{
    n.insert("metadata", metadata);
    return n;
}

struct Fixture {
    // The service is seeded and the router put into the container before any widget exists, so a
    // screen made from this container finds both in place on its first read.
    explicit Fixture(QJsonArray notifications, QSize windowSize = QSize(1000, 800))
    {
        app.service.module<NotificationsModule>()->setNotifications(app.student().id, std::move(notifications));
        // The pages are blank because the tests look only at the location that was reached, not at
        // what is shown there.
        const auto page = [](const RouteMatch &) { return new QWidget; };
        router = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/home", .build = page},
                                   {.path = "/courses/:courseId", .build = page},
                                   {.path = "/courses/:courseId/lessons/:lessonId", .build = page}},
            "/home", [](const RouteLocation &) { return std::optional<QString>(); });
        app.container->overrideWithValue(routerProvider, router);
        router->start();
        // This is the student whose id the notifications were stored under above, so the lists
        // loaded through this session are the seeded ones.
        app.storeSession(app.student());
        app.authState();
        window.resize(windowSize);
    }

    // The screen is a child of the window, which deletes it. No layout ties the two together, so
    // the size is set by hand here and again by a test that resizes the window. The screen is made
    // before show() because a child added to a visible window would need a show() of its own.
    NotificationsScreen *openPage()
    {
        auto *screen = new NotificationsScreen(*app.container, &window);
        screen->resize(window.size());
        window.show();
        waitForData(screen);
        return screen;
    }
    static void waitForData(NotificationsScreen *screen)
    {
        // Data is also the state of a loaded but empty list, so this wait ends for an empty
        // fixture too. The limit is 10 seconds in place of the macro's usual 5.
        QTRY_COMPARE_WITH_TIMEOUT(screen->content()->shownState(), AsyncViewState::data, 10000);
    }
    QString location() const { return router->currentLocation().toString(); }
    // Counts requests for one concrete id, while a scripted answer is registered under the route
    // pattern with :id.
    int patches(const QString &id) const { return app.service.count("PATCH", "/notifications/" + id + "/read"); }

    // Members are destroyed in reverse order: first the window with the widgets that use the
    // container, then the router, then the app that owns the container. Moving the window up would
    // leave widgets alive after the things they refer to.
    TestApp app;
    std::shared_ptr<Router> router;
    QWidget window;
};

// The content rectangle of a row, in the list view's viewport.
void clickRow(PaginatedListView *list, int row)
{
    // An item view receives its mouse events through the viewport, so the click is sent there and
    // not to the view itself.
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->itemRect(row).center());
}

QList<AppSnackBar *> visibleBars(QWidget &window)
{
    // findChildren searches the whole tree below the window and also returns hidden bars, hence
    // the visibility check.
    QList<AppSnackBar *> bars;
    for (AppSnackBar *bar : window.findChildren<AppSnackBar *>()) {
        if (bar->isVisible()) {
            bars << bar;
        }
    }
    return bars;
}

} // namespace

class NotificationScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The page shows the full time and the course title; the panel's dense tiles the contextual
    // time and no course title.
    void pageAndPanelTiles()
    {
        // The course title is in the one record that both the page and the panel show, so its
        // absence from the dense tile comes from the tile's form and not from the data.
        const QJsonObject n = withCourse(NotificationsModule::notification("n-1", false),
                                         QJsonObject{{"courseId", "course-001"}, {"courseTitle", "Planning"}});
        Fixture f(QJsonArray{n});
        NotificationsScreen *screen = f.openPage();
        QCOMPARE(screen->model()->rowCount(), 1);
        const QModelIndex row = screen->model()->index(0);
        // The expected time is taken from the served JSON, so the checks hold whatever time the
        // sample record carries.
        const QDateTime created = QDateTime::fromString(n.value("createdAt").toString(), Qt::ISODateWithMs);
        QCOMPARE(row.data(notificationTitleRole).toString(), "Notice n-1");
        QCOMPARE(row.data(notificationTimeRole).toString(), AppDateFormat::full(created));
        QCOMPARE(row.data(notificationCourseTitleRole).toString(), "Planning");
        QVERIFY(row.data(notificationUnreadRole).toBool());
        auto *header = screen->list()->header()->findChild<AppPageHeader *>();
        QCOMPARE(header->title(), "Alerts");
        QCOMPARE(header->subtitle(), "Course updates, grading, and account notices.");

        QTest::mouseClick(screen->appBar()->bell(), Qt::LeftButton);
        NotificationPanelHost *host = screen->appBar()->bell()->openPanel();
        QVERIFY(host);
        // Nothing waits between the click and this read, so the row must be in the panel's model
        // as soon as the panel opens.
        const QModelIndex dense = host->panel()->model()->index(0);
        QCOMPARE(dense.data(notificationTimeRole).toString(), AppDateFormat::contextual(created));
        QCOMPARE(dense.data(notificationCourseTitleRole).toString(), "");
    }

    // A tap marks an unread notification read (a read one sends nothing) and then opens its
    // target, also after a failed mark.
    void tapMarksAndOpens_data()
    {
        QTest::addColumn<bool>("isRead");
        QTest::addColumn<QJsonValue>("metadata");
        QTest::addColumn<bool>("markFails");
        QTest::addColumn<QString>("location");
        const QJsonObject lesson{{"courseId", "course-001"}, {"lessonId", "lesson-4"}};
        const QJsonObject course{{"courseId", "course-001"}};
        QTest::newRow("unread lesson") << false << QJsonValue(lesson) << false << "/courses/course-001/lessons/lesson-4";
        QTest::newRow("read course") << true << QJsonValue(course) << false << "/courses/course-001";
        // With no course there is nowhere to go and the location stays at the start page, but the
        // tap still sends the mark.
        QTest::newRow("unread, no metadata") << false << QJsonValue() << false << "/home";
        QTest::newRow("mark fails, still opens") << false << QJsonValue(course) << true << "/courses/course-001";
    }
    void tapMarksAndOpens()
    {
        QFETCH(bool, isRead);
        QFETCH(QJsonValue, metadata);
        QFETCH(bool, markFails);
        QFETCH(QString, location);
        Fixture f(QJsonArray{NotificationsModule::notification("n-1", isRead, metadata)});
        if (markFails) {
            f.app.service.script("PATCH", "/notifications/:id/read",
                                 FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        }
        NotificationsScreen *screen = f.openPage();
        clickRow(screen->list(), 0);
        // An unread row expects exactly one PATCH. The service counts the request even when the
        // script answers it with 500, so the failing row expects 1 as well.
        QTRY_COMPARE(f.patches("n-1"), isRead ? 0 : 1);
        QTRY_COMPARE(f.location(), location);
        // Read without waiting: once the location is right, the bar for a failed mark must already
        // be up, and a successful tap must have shown none.
        QCOMPARE(visibleBars(f.window).size(), markFails ? 1 : 0);
        // Only a successful mark has to turn the row read. After a failure the row's state is left
        // unchecked.
        if (!isRead && !markFails) {
            QTRY_VERIFY(!screen->model()->index(0).data(notificationUnreadRole).toBool());
        }
    }

    void emptyListShowsTheCaughtUpStateWithoutHeader()
    {
        Fixture f(QJsonArray{});
        NotificationsScreen *screen = f.openPage();
        // The empty state belongs to the list itself; for the content around it the load has
        // simply succeeded.
        QVERIFY(screen->list()->isShowingEmptyState());
        QCOMPARE(screen->list()->emptyView()->title(), "You're all caught up");
        QCOMPARE(screen->list()->emptyView()->message(), "No notifications yet. Important updates will show up here.");
    }

    void failedLoadShowsRetry()
    {
        Fixture f(NotificationsModule::sample(3, 1));
        // The scripted failure has to be used up by the first load, because the retry below gets
        // the three seeded rows with no further change to the service.
        f.app.service.script("GET", "/notifications", FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        // Built by hand because openPage() waits for data, and this first load ends in an error.
        auto *screen = new NotificationsScreen(*f.app.container, &f.window);
        screen->resize(f.window.size());
        f.window.show();
        QTRY_COMPARE(screen->content()->shownState(), AsyncViewState::error);
        QTest::mouseClick(screen->content()->errorView()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->content()->shownState(), AsyncViewState::data);
        QCOMPARE(screen->model()->rowCount(), 3);
    }

    void markAllReadFormFollowsTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("text");
        // The limit lies between these two widths: 600 is the first that has room for the text
        // button, and 599 still gets the icon.
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }
    void markAllReadFormFollowsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, text);
        Fixture f(NotificationsModule::sample(3, 2), QSize(width, 700));
        NotificationsScreen *screen = f.openPage();
        MarkAllReadAction *action = screen->markAllRead();
        QTRY_COMPARE(action->textButton()->isVisible(), text);
        // Exactly one of the two forms may be visible. The wait above has already let the layout
        // settle, so this is checked directly.
        QCOMPARE(action->iconButton()->isVisible(), !text);
        QCOMPARE(action->iconButton()->toolTip(), "Mark all read");
        // The two buttons have different pointer types, so one is cast to QWidget to give the
        // conditional expression a common type. Whichever form is shown must send the same single
        // request.
        QTest::mouseClick(text ? static_cast<QWidget *>(action->textButton()) : action->iconButton(), Qt::LeftButton);
        QTRY_COMPARE(f.app.service.count("PATCH", "/notifications/read-all"), 1);
        QTRY_VERIFY(!screen->model()->index(0).data(notificationUnreadRole).toBool());
    }

    // The list's padding follows the list's own width, also when the list is first shown after
    // the screen got its size, and again when the window narrows.
    void pagePaddingFollowsTheListWidth()
    {
        Fixture f(NotificationsModule::sample(3, 2), QSize(1280, 800));
        NotificationsScreen *screen = f.openPage();
        PaginatedListView *list = screen->list();
        // A lambda, so that each poll computes the padding from the widths of that moment; a value
        // stored once would be stale after the resize.
        const auto expected = [&] { return pageScrollPadding(list->width(), f.window.width()).toMargins(); };
        QTRY_COMPARE(list->padding(), expected());
        // The comparison above follows pageScrollPadding wherever it goes. The fixed 100 here and
        // 24 below also pin the result at each of the two widths.
        QCOMPARE(list->padding().left(), 100);
        f.window.resize(700, 800);
        // The window does not resize the screen, so the new size has to be passed on for the list
        // to narrow.
        screen->resize(f.window.size());
        QTRY_COMPARE(list->padding(), expected());
        QCOMPARE(list->padding().left(), 24);
    }

    // The refresh key reads page 1 again and shows what arrived since.
    void refreshKeyReloadsTheList()
    {
        Fixture f(NotificationsModule::sample(2, 0));
        NotificationsScreen *screen = f.openPage();
        QCOMPARE(screen->model()->rowCount(), 2);
        // Opening the page has already read the list, so the refresh is measured against this
        // count and not against zero.
        const int before = f.app.service.count("GET", "/notifications");
        // Changing the service tells the app nothing; the third row can appear only through
        // another read.
        f.app.service.module<NotificationsModule>()->setNotifications(f.app.student().id, NotificationsModule::sample(3, 0));
        f.window.activateWindow();
        // Qt delivers shortcuts only in the active window, so the key must not be sent before
        // activation is complete.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(f.app.service.count("GET", "/notifications"), before + 1);
        QTRY_COMPARE(screen->model()->rowCount(), 3);
    }

    void bellFollowsTheUnreadCount()
    {
        Fixture f(NotificationsModule::sample(12, 10));
        // The bell stands alone here, without a page to load anything for it. It is a stack object
        // with a parent, which works because it is declared after the fixture: it is destroyed
        // first and leaves the window's child list before the window deletes its children.
        NotificationBellButton bell(*f.app.container, &f.window);
        QTRY_COMPARE(bell.badgeLabel(), "9+");
        QCOMPARE(bell.toolTip(), "10 unread");
    }

    // In a 500 px window the panel's right edge lines up with the bell's; "View all alerts"
    // closes it and opens the Alerts tab.
    void panelUnderTheBell()
    {
        Fixture f(NotificationsModule::sample(3, 1), QSize(500, 700));
        NotificationsScreen *screen = f.openPage();
        // The page has loaded the list already. Opening the panel must read it exactly once more.
        const int listReads = f.app.service.count("GET", "/notifications");
        NotificationBellButton *bell = screen->appBar()->bell();
        QTest::mouseClick(bell, Qt::LeftButton);
        QTRY_COMPARE(f.app.service.count("GET", "/notifications"), listReads + 1);
        NotificationPanelHost *host = bell->openPanel();
        // The bell lies deep in the app bar, so its corner is mapped to window coordinates, in
        // which the panel's geometry is compared.
        const QRect bellRect(bell->mapTo(&f.window, QPoint(0, 0)), bell->size());
        QCOMPARE(host->panelGeometry().width(), 360);
        QCOMPARE(host->panelGeometry().right(), bellRect.right());
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge
        // before the 6 px gap. For a bell at y 10 that is 40 high, bottom() is 49 and the panel
        // starts at 56. The right edges need no such step, as both use the same inclusive
        // convention.
        QCOMPARE(host->panelGeometry().top(), bellRect.bottom() + 1 + 6);
        QCOMPARE(host->panel()->model()->rowCount(), 3);
        // The spy is connected before the click, since a signal sent earlier would be missed.
        QSignalSpy closed(host, &NotificationPanelHost::closed);
        QTest::mouseClick(host->panel()->viewAllButton(), Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        // The selected tab is state in the container, so it is read there and not from the
        // router's location.
        QCOMPARE(f.app.container->read(shell::studentShellTabProvider), shell::StudentTab::alerts);
    }

    void panelTapOnAReadNotificationWithoutCourseClosesAndStays()
    {
        Fixture f(QJsonArray{NotificationsModule::notification("n-1", true)});
        NotificationsScreen *screen = f.openPage();
        QTest::mouseClick(screen->appBar()->bell(), Qt::LeftButton);
        NotificationPanelHost *host = screen->appBar()->bell()->openPanel();
        QSignalSpy closed(host, &NotificationPanelHost::closed);
        QListView *list = host->panel()->listView();
        // visualRect needs a valid index, so the row must have arrived before its centre can be
        // clicked.
        QTRY_COMPARE(host->panel()->model()->rowCount(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(host->panel()->model()->index(0)).center());
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(f.location(), "/home");
        QCOMPARE(f.patches("n-1"), 0);
    }

    // From the keyboard: the bell opens the panel, Tab reaches its list, the arrows choose a
    // notification and Enter opens it as a tap would.
    void panelIsWalkedWithTabAndDrivenWithEnter()
    {
        const QJsonObject course{{"courseId", "course-001"}};
        // The unread notification with a course is second, so the Down key has somewhere to go and
        // Enter has both a mark to send and a page to open.
        Fixture f(QJsonArray{NotificationsModule::notification("n-1", true),
                             NotificationsModule::notification("n-2", false, course)});
        NotificationsScreen *screen = f.openPage();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        NotificationBellButton *bell = screen->appBar()->bell();
        bell->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bell, Qt::Key_Space);
        NotificationPanelHost *host = bell->openPanel();
        QVERIFY(host);
        QTRY_COMPARE(host->panel()->model()->rowCount(), 2);
        auto *list = qobject_cast<KeyboardListView *>(host->panel()->listView());
        QVERIFY(list);
        // The list does not show its focus ring merely because the panel opened; it appears once
        // Tab has brought the focus there.
        QVERIFY(!list->showsFocusRing());

        // Each Tab goes to the widget that has the focus at that moment. The bound of 10 ends the
        // walk if the list is never reached, and the comparison below then fails.
        for (int i = 0; i < 10 && QApplication::focusWidget() != list; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->showsFocusRing());
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);

        QSignalSpy closed(host, &NotificationPanelHost::closed);
        QTest::keyClick(list, Qt::Key_Return);
        // Navigation, the PATCH and the closing each finish in their own time, so each one is
        // waited for.
        QTRY_COMPARE(f.location(), "/courses/course-001");
        QTRY_COMPARE(f.patches("n-2"), 1);
        QTRY_COMPARE(closed.size(), 1);
    }

    void emptyPanelAndBarrier()
    {
        Fixture f(QJsonArray{});
        NotificationsScreen *screen = f.openPage();
        QTest::mouseClick(screen->appBar()->bell(), Qt::LeftButton);
        NotificationPanelHost *host = screen->appBar()->bell()->openPanel();
        // The panel opens for an empty list too and shows an empty view of its own.
        QTRY_VERIFY(host->panel()->emptyView()->isVisible());
        QSignalSpy closed(host, &NotificationPanelHost::closed);
        // A click beside the panel is a click on the barrier.
        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(20, 600));
        QTRY_COMPARE(closed.size(), 1);
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(NotificationScreensTest)
#include "tst_notification_screens.moc"
