// The router: matching with parameters and child routes, the page stack, redirects and their
// limit, and the navigator keeping pages by key.

#include "core/router/navigator.h"
#include "core/router/router.h"

#include <QLabel>
#include <QTest>

using namespace vardek;

namespace {

// Drives a Router over one shared route table and checks the resulting stack, first without
// widgets and then through a Navigator that turns matches into pages. table() supplies the routes,
// and locations() flattens the stack, bottom page first, so that a whole stack can be compared at
// once. The two page classes count the calls they receive, which lets a test tell a kept widget
// from a rebuilt one and a page that was asked before leaving from one that was not.
class LessonPage : public QLabel, public RouteAware {
public:
    explicit LessonPage(const RouteMatch &match) : QLabel(match.param("lessonId")) {}
    // Called when a navigation keeps this widget for a new match. Creation does not count: after
    // one replace the test expects updates to be 1.
    void routeChanged(const RouteMatch &match) override
    {
        setText(match.param("lessonId"));
        ++updates;
    }
    int updates = 0;
};

// A page that keeps itself on the first back request (as a full-screen view leaves full screen).
class GuardedPage : public QLabel, public RouteAware {
public:
    GuardedPage() : QLabel(QStringLiteral("guarded")) {}
    void routeChanged(const RouteMatch &) override {}
    // The first call raises asked to 1 and returns false, so the page stays. The second makes it 2
    // and lets the page go.
    bool willPop() override
    {
        ++asked;
        return asked > 1;
    }
    int asked = 0;
};

// The fields of a route are, in order, the pattern, the page builder, the page key function, a
// check on the extra argument, and the child routes.
QList<RouteDefinition> table()
{
    auto label = [](const RouteMatch &m) -> QWidget * { return new QLabel(m.pattern); };
    // The child's pattern has no leading slash and is appended to its parent's. A match on it
    // yields two pages, the course below the module.
    RouteDefinition course{"/courses/:courseId", label, {}, {}, {RouteDefinition{"modules/:moduleId", label, {}, {}, {}}}};
    // Declared at the top level and not as a child, so a lesson matches as a single page. Its key
    // holds just the course, so lessons l1 and l2 of c1 share one page.
    RouteDefinition lesson{"/courses/:courseId/lessons/:lessonId",
                           [](const RouteMatch &m) -> QWidget * { return new LessonPage(m); },
                           [](const RouteMatch &m) { return QStringLiteral("course-player-") + m.param("courseId"); },
                           {},
                           {}};
    // The route matches when the extra argument is a QString. With 42 the same address counts as
    // not found.
    RouteDefinition typed{"/admin/courses/:courseId", label, {}, [](const QVariant &extra) {
                              return extra.typeId() == QMetaType::QString;
                          }, {}};
    RouteDefinition guarded{"/guarded", [](const RouteMatch &) -> QWidget * { return new GuardedPage; }, {}, {}, {}};
    return {RouteDefinition{"/splash", label, {}, {}, {}}, RouteDefinition{"/home", label, {}, {}, {}},
            RouteDefinition{"/login", label, {}, {}, {}}, course, lesson, typed, guarded};
}

QStringList locations(const Router &router)
{
    QStringList out;
    for (const RouteMatch &m : router.pages()) {
        out << m.location.toString();
    }
    return out;
}

} // namespace

class RouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesParametersAndStacksChildRoutes()
    {
        Router router(table(), "/splash", {});
        const auto module = router.match(RouteLocation::parse("/courses/c1/modules/m2?section=s%201"));
        QCOMPARE(module.size(), 2);
        QCOMPARE(module[0].pattern, QStringLiteral("/courses/:courseId"));
        QCOMPARE(module[0].location.toString(), QStringLiteral("/courses/c1"));
        QCOMPARE(module[1].pattern, QStringLiteral("/courses/:courseId/modules/:moduleId"));
        QCOMPARE(module[1].param("courseId"), QStringLiteral("c1"));
        QCOMPARE(module[1].param("moduleId"), QStringLiteral("m2"));
        QCOMPARE(module[1].location.queryValue("section"), QStringLiteral("s 1"));

        const auto lesson = router.match(RouteLocation::parse("/courses/c1/lessons/l9"));
        QCOMPARE(lesson.size(), 1);
        QCOMPARE(lesson[0].pageKey, QStringLiteral("course-player-c1"));

        // An unknown address yields a not-found entry and not an empty list, so index 0 can be
        // read.
        QVERIFY(router.match(RouteLocation::parse("/nowhere"))[0].isNotFound());
        // The course route fits the start of this address, but the rest has no match. The result
        // is not found, with no fallback to the course page.
        QVERIFY(router.match(RouteLocation::parse("/courses/c1/modules"))[0].isNotFound());
        QVERIFY(router.match(RouteLocation::parse("/admin/courses/c1"), QVariant(42))[0].isNotFound());
        QVERIFY(!router.match(RouteLocation::parse("/admin/courses/c1"), QVariant(QStringLiteral("c")))[0].isNotFound());
    }

    void goPushReplacePop()
    {
        Router router(table(), "/splash", {});
        router.start();
        QCOMPARE(locations(router), QStringList{"/splash"});
        router.go("/courses/c1/modules/m1");
        QCOMPARE(locations(router), (QStringList{"/courses/c1", "/courses/c1/modules/m1"}));
        router.push("/courses/c1/lessons/l1");
        router.replace("/courses/c1/lessons/l2");
        QCOMPARE(locations(router), (QStringList{"/courses/c1", "/courses/c1/modules/m1", "/courses/c1/lessons/l2"}));
        QVERIFY(router.canPop());
        router.pop();
        router.pop();
        QCOMPARE(locations(router), QStringList{"/courses/c1"});
        QVERIFY(!router.canPop());
        // Popping the last page changes nothing, so the stack does not become empty.
        router.pop();
        QCOMPARE(locations(router), QStringList{"/courses/c1"});
    }

    void redirectsOnNavigationAndRefresh()
    {
        bool signedIn = false;
        Router router(table(), "/home", [&signedIn](const RouteLocation &l) -> std::optional<QString> {
            if (!signedIn && l.path != "/login") {
                return QStringLiteral("/login");
            }
            if (signedIn && l.path == "/login") {
                return QStringLiteral("/home");
            }
            return std::nullopt;
        });
        router.start();
        QCOMPARE(router.currentLocation().path, QStringLiteral("/login"));
        // The pushed address is redirected to the page already on top. The stack stays at one
        // /login instead of gaining a second.
        router.push("/courses/c1");
        QCOMPARE(locations(router), QStringList{"/login"});
        signedIn = true;
        // A changed sign-in state does not move the router by itself. refresh() runs the redirect
        // again for the current location.
        router.refresh();
        QCOMPARE(locations(router), QStringList{"/home"});
        router.push("/courses/c1");
        QCOMPARE(locations(router), (QStringList{"/home", "/courses/c1"}));
    }

    // A stack base puts its page below every stack that would start elsewhere: a page reached by a
    // redirect, opened in place of the stack or replacing a lone page can go back to it.
    void aStackBaseGoesBelowEveryOtherBottom()
    {
        bool signedIn = false;
        std::optional<QString> remembered;
        Router router(table(), "/splash", [&](const RouteLocation &l) -> std::optional<QString> {
            if (!signedIn && l.path != "/login") {
                remembered = l.toString();
                return QStringLiteral("/login");
            }
            if (signedIn && l.path == "/login") {
                // Takes the remembered address and clears it in one step, so a later visit to
                // /login falls back to /home. start() had stored /splash, which the go() to the
                // lesson then overwrote.
                return std::exchange(remembered, std::nullopt).value_or(QStringLiteral("/home"));
            }
            return std::nullopt;
        });
        router.setStackBase([&signedIn](const RouteLocation &bottom) -> std::optional<QString> {
            // Answers nothing when /home is already the bottom, otherwise /home would be put below
            // itself. It also stays silent while signed out, so /login stands alone.
            return signedIn && bottom.path != "/home" ? std::optional<QString>(QStringLiteral("/home")) : std::nullopt;
        });
        router.start();
        router.go("/courses/c1/lessons/l1");
        QCOMPARE(locations(router), QStringList{"/login"});

        signedIn = true;
        router.refresh();
        QCOMPARE(locations(router), (QStringList{"/home", "/courses/c1/lessons/l1"}));
        router.pop();
        QCOMPARE(locations(router), QStringList{"/home"});

        router.go("/courses/c1/modules/m1");
        QCOMPARE(locations(router), (QStringList{"/home", "/courses/c1", "/courses/c1/modules/m1"}));
        router.go("/home");
        QCOMPARE(locations(router), QStringList{"/home"});
        router.replace("/courses/c2");
        QCOMPARE(locations(router), (QStringList{"/home", "/courses/c2"}));
        router.push("/courses/c2/lessons/l3");
        QCOMPARE(locations(router), (QStringList{"/home", "/courses/c2", "/courses/c2/lessons/l3"}));

        signedIn = false;
        router.refresh();
        QCOMPARE(locations(router), QStringList{"/login"});
    }

    void tooManyRedirectsStop()
    {
        int calls = 0;
        Router router(table(), "/home", [&calls](const RouteLocation &l) -> std::optional<QString> {
            ++calls;
            return l.path == "/home" ? QStringLiteral("/login") : QStringLiteral("/home");
        });
        router.start();
        // The two addresses send to each other without end. Five redirects are followed, and when
        // the sixth call asks for yet another the router settles on a single not-found page.
        QCOMPARE(calls, 6);
        QCOMPARE(router.pages().size(), 1);
        QVERIFY(router.pages()[0].isNotFound());
    }

    void navigatorKeepsPagesByKey()
    {
        Router router(table(), "/courses/c1/lessons/l1", {});
        Navigator navigator(router);
        router.start();
        auto *first = dynamic_cast<LessonPage *>(navigator.currentPage());
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("l1"));

        router.replace("/courses/c1/lessons/l2");
        QCOMPARE(navigator.currentPage(), first);
        QCOMPARE(first->text(), QStringLiteral("l2"));
        QCOMPARE(first->updates, 1);

        // A QPointer turns null when its object is deleted, so the deletion can be observed. The
        // raw pointer would be left dangling.
        QPointer<QWidget> old = first;
        router.replace("/courses/c2/lessons/l1");
        QVERIFY(navigator.currentPage() != old.data());
        // Deferred deletions wait for an event loop, and the test function does not return to one
        // here, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());

        router.push("/home");
        QWidget *lesson = navigator.widget(0);
        router.pop();
        QCOMPARE(navigator.currentPage(), lesson);
        QCOMPARE(navigator.count(), 1);
    }

    void aBackRequestAsksTheTopPageFirst_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("back call") << "call";
        QTest::newRow("mouse back button") << "mouse";
        QTest::newRow("Alt+Left") << "keys";
    }

    void aBackRequestAsksTheTopPageFirst()
    {
        QFETCH(QString, request);
        Router router(table(), "/home", {});
        Navigator navigator(router);
        router.start();
        navigator.resize(400, 300);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        router.push("/guarded");
        auto *page = dynamic_cast<GuardedPage *>(navigator.currentPage());
        QVERIFY(page);
        // All three ways of going back must give the same result. Mouse and key events need the
        // window exposed, and the shortcut also needs the window active and the page focused.
        const auto back = [&] {
            if (request == "call") {
                navigator.pop();
            } else if (request == "mouse") {
                QTest::mouseClick(page, Qt::BackButton);
            } else {
                navigator.activateWindow();
                page->setFocus();
                QTest::keySequence(&navigator, QKeySequence::Back);
            }
        };
        back();
        QCOMPARE(page->asked, 1);
        QCOMPARE(locations(router), (QStringList{"/home", "/guarded"}));
        back();
        QCOMPARE(locations(router), QStringList{"/home"});
        // A page that pops itself is not asked.
        router.push("/guarded");
        // This is a new page whose counter starts at 0. Router::pop() removes it without calling
        // willPop(), unlike Navigator::pop() above.
        auto *again = dynamic_cast<GuardedPage *>(navigator.currentPage());
        router.pop();
        QCOMPARE(again->asked, 0);
    }
};

// The pages are widgets, so a full QApplication is needed here.
QTEST_MAIN(RouterTest)
#include "tst_router.moc"
