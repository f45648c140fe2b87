// Page transitions: lengths and fade curves, switching a stacked widget with and without motion,
// the flying brand logo, and pages removed while a transition runs.

#include "core/widgets/brand/brand_images.h"
#include "core/widgets/brand/page_transitions.h"
#include "core/widgets/base/motion.h"

#include <QImage>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

using namespace vardek;

// Checks lengths, opacity curves and flight geometry from tables, then runs whole page switches in
// a Navigator of two pages. A test starts a push or pop, moves the switcher's animation with
// setCurrentTime instead of waiting, and reads the opacity, the flying logo's rectangle, a corner
// pixel and the children left in the stack. Setting the time to the full duration stops the
// animation, which is how the tests reach the end of a transition. Declaring the metatype lets a
// PageDirection be a column of test data.
Q_DECLARE_METATYPE(vardek::PageDirection)

namespace {

// Lets data rows name a transition by a string. Every name but "fade" gives the logo flight, and
// "instant" turns on its instant flag, so a mistyped name would quietly run as a normal flight.
PageTransition transitionNamed(const QString &name)
{
    if (name == QLatin1String("fade")) {
        return PageTransition::fade();
    }
    return PageTransition::brandLogoFlight(name == QLatin1String("instant"));
}

// A navigator of two opaque pages of different colours, each with a shared logo at its own place.
struct Navigator {
    Navigator()
    {
        stack.resize(600, 400);
        splash = page(QColor(250, 250, 250), QRect(50, 100, 220, 36), 36);
        signIn = page(QColor(20, 120, 40), QRect(20, 20, 245, 40), 40);
        stack.addWidget(splash);
        stack.addWidget(signIn);
        stack.setCurrentWidget(splash);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        switcher = new PageSwitcher(&stack);
    }

    // Builds a page filled with one colour, with its logo at a fixed place. No layout is used, so
    // the flight's start and end rectangles are exactly the ones given.
    QWidget *page(const QColor &color, const QRect &logoAt, double logoHeight)
    {
        auto *widget = new QWidget;
        // Without this the page would not paint its own colour, and cornerColor could not tell the
        // two pages apart.
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color);
        widget->setPalette(palette);
        auto *logo = new BrandLogoHero(logoHeight, widget);
        logo->setGeometry(logoAt);
        return widget;
    }

    // Gives null once the page's logo has been deleted.
    BrandLogoHero *logoOf(QWidget *page) const { return page->findChild<BrandLogoHero *>(); }
    // The animation is found as a child of the switcher, so tests can set its time by hand.
    QVariantAnimation *animation() const { return switcher->findChild<QVariantAnimation *>(); }
    // The logos end at (270, 136) and (265, 60), far from (590, 390), so this pixel shows page
    // colours only, blended as on screen while a transition runs.
    QColor cornerColor() { return QColor(stack.grab().toImage().pixel(590, 390)); }
    // The stack's children that are not its pages: pictures and the flight, while a transition runs.
    int extras() const
    {
        int count = 0;
        // Direct children only, or the logos inside the pages would be counted too. indexOf gives
        // -1 for a child that is not a page.
        for (QWidget *child : stack.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            count += stack.indexOf(child) < 0 ? 1 : 0;
        }
        return count;
    }

    QStackedWidget stack;
    QWidget *splash = nullptr;
    QWidget *signIn = nullptr;
    PageSwitcher *switcher = nullptr;
};

// An absolute tolerance, since QCOMPARE compares doubles relative to their size and would fail on
// a tiny rounding error where 0 is expected.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-6;
}

bool near(const QRectF &a, const QRectF &b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

// The largest difference over red, green and blue, so two colours count as apart when a single
// channel is.
int channelDistance(const QColor &a, const QColor &b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

} // namespace

class TestBrandPageTransitions : public QObject {
    Q_OBJECT

private slots:
    // Motion is forced on before each test, so the animated paths run whatever the system prefers.
    // Tests of reduced motion override it themselves, before they build their Navigator.
    void init() { setShouldReduceMotion(false); }
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    void durations_data()
    {
        QTest::addColumn<QString>("transition");
        QTest::addColumn<int>("push");
        QTest::addColumn<int>("pop");
        QTest::addColumn<bool>("flies");
        QTest::newRow("fade (splash)") << "fade" << 280 << 220 << false;
        QTest::newRow("logo flight (sign-in)") << "flight" << 760 << 420 << true;
        QTest::newRow("instant sign-in") << "instant" << 0 << 0 << false;
    }

    void durations()
    {
        QFETCH(QString, transition);
        QFETCH(int, push);
        QFETCH(int, pop);
        QFETCH(bool, flies);
        // A length depends on the direction as well as the transition: going back is shorter than
        // going forward, except for the instant one, which takes no time either way.
        const PageTransition chosen = transitionNamed(transition);
        QCOMPARE(chosen.durationMs(PageDirection::push), push);
        QCOMPARE(chosen.durationMs(PageDirection::pop), pop);
        QCOMPARE(chosen.fliesBrandLogo(), flies);
    }

    void pageFactories()
    {
        QWidget child;
        const TransitionPage splash = fadeSlidePage(QStringLiteral("/splash"), &child);
        QCOMPARE(splash.key, QStringLiteral("/splash"));
        QCOMPARE(splash.child, &child);
        QCOMPARE(splash.transition.durationMs(PageDirection::push), 280);
        // The last argument asks for the instant variant, which is why its length is 0 and not
        // 760.
        const TransitionPage login = brandLogoFlightPage(QStringLiteral("/login"), &child, true);
        QCOMPARE(login.key, QStringLiteral("/login"));
        QCOMPARE(login.transition.durationMs(PageDirection::push), 0);
    }

    void opacity_data()
    {
        QTest::addColumn<QString>("transition");
        QTest::addColumn<PageDirection>("direction");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("expected");
        const auto push = PageDirection::push;
        const auto pop = PageDirection::pop;
        QTest::newRow("fade in: start") << "fade" << push << 0.0 << 0.0;
        // 1 − (1 − 0.5)³ = 0.875: most of the page is there by half time.
        QTest::newRow("fade in: half, ease-out cubic") << "fade" << push << 0.5 << 0.875;
        QTest::newRow("fade in: end") << "fade" << push << 1.0 << 1.0;
        QTest::newRow("fade out: start") << "fade" << pop << 0.0 << 1.0;
        // Going back, what is left of the time is cubed: 0.5³ = 0.125. The page loses most of its
        // opacity in the first half.
        QTest::newRow("fade out: half, ease-in cubic") << "fade" << pop << 0.5 << 0.125;
        QTest::newRow("fade out: end") << "fade" << pop << 1.0 << 0.0;
        QTest::newRow("flight in: hidden for the first 12 %") << "flight" << push << 0.12 << 0.0;
        // The fade runs over the remaining 88 %: (0.56 − 0.12) / 0.88 = 0.5, and an even
        // ease-in-out curve is at one half there.
        QTest::newRow("flight in: half of the rest, ease-in-out") << "flight" << push << 0.56 << 0.5;
        QTest::newRow("flight in: end") << "flight" << push << 1.0 << 1.0;
        QTest::newRow("flight out: half, ease-in cubic") << "flight" << pop << 0.5 << 0.125;
        // Full opacity already at progress 0, so a new page without a transition does not start
        // out invisible.
        QTest::newRow("instant: in at once") << "instant" << push << 0.0 << 1.0;
        QTest::newRow("instant: out at the end") << "instant" << pop << 1.0 << 0.0;
        // Progress past 1 is held at the end value and does not overshoot.
        QTest::newRow("beyond the end") << "fade" << push << 1.5 << 1.0;
    }

    void opacity()
    {
        QFETCH(QString, transition);
        QFETCH(PageDirection, direction);
        QFETCH(double, elapsed);
        QFETCH(double, expected);
        QVERIFY(near(transitionNamed(transition).opacity(direction, elapsed), expected));
    }

    void flightInterpolatesLinearly()
    {
        const QRectF from(50, 100, 220, 36);
        const QRectF to(20, 20, 245, 40);
        QCOMPARE(brandLogoFlightRect(from, to, 0.0), from);
        // Each value is the mean of both ends: x (50 + 20) / 2 = 35, y (100 + 20) / 2 = 60, width
        // (220 + 245) / 2 = 232.5, height (36 + 40) / 2 = 38.
        QCOMPARE(brandLogoFlightRect(from, to, 0.5), QRectF(35, 60, 232.5, 38));
        QCOMPARE(brandLogoFlightRect(from, to, 1.0), to);
        // A quarter of the way from 36 to 40: 36 + 4 × 0.25 = 37.
        QCOMPARE(brandLogoFlightHeight(36, 40, 0.25), 37.0);
    }

    void reducedMotionSwitchesAtOnce_data()
    {
        QTest::addColumn<QString>("transition");
        QTest::newRow("fade") << "fade";
        QTest::newRow("logo flight") << "flight";
    }

    void reducedMotionSwitchesAtOnce()
    {
        QFETCH(QString, transition);
        setShouldReduceMotion(true);
        Navigator navigator;
        QSignalSpy finished(navigator.switcher, &PageSwitcher::finished);

        navigator.switcher->push(navigator.signIn, transitionNamed(transition));
        QCOMPARE(navigator.stack.currentWidget(), navigator.signIn);
        QVERIFY(!navigator.switcher->isRunning());
        // The signal has already arrived when push returns, so code waiting for it must connect
        // before calling push.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(navigator.signIn->graphicsEffect(), nullptr);
        QVERIFY(!navigator.logoOf(navigator.splash)->isInFlight());
        QCOMPARE(navigator.extras(), 0);

        // The same spy counts on, hence 2 after the way back.
        navigator.switcher->pop(navigator.splash, transitionNamed(transition));
        QCOMPARE(navigator.stack.currentWidget(), navigator.splash);
        QCOMPARE(finished.size(), 2);
        QCOMPARE(navigator.extras(), 0);
    }

    void instantSignInShowsAtOnceEvenWithMotion()
    {
        Navigator navigator;
        // Motion is on here, so it is the instant flag alone that skips the animation and the
        // flight.
        navigator.switcher->push(navigator.signIn, PageTransition::brandLogoFlight(true));
        QCOMPARE(navigator.stack.currentWidget(), navigator.signIn);
        QVERIFY(!navigator.switcher->isRunning());
        QVERIFY(!navigator.logoOf(navigator.signIn)->isInFlight());
        QCOMPARE(navigator.cornerColor(), QColor(20, 120, 40));
    }

    void pushFadesTheNewPageInOverAPictureOfTheOldOne()
    {
        Navigator navigator;
        QSignalSpy finished(navigator.switcher, &PageSwitcher::finished);
        navigator.switcher->push(navigator.signIn, PageTransition::fade());

        QVERIFY(navigator.switcher->isRunning());
        // The new page is current from the start, though still invisible. The old colour in the
        // corner comes from a picture of the page it replaced.
        QCOMPARE(navigator.stack.currentWidget(), navigator.signIn);
        QCOMPARE(navigator.animation()->duration(), 280);
        QCOMPARE(navigator.switcher->pageOpacity(), 0.0);
        QCOMPARE(navigator.cornerColor(), QColor(250, 250, 250));

        // 140 of 280 ms is progress 0.5, where the ease-out curve gives 0.875.
        navigator.animation()->setCurrentTime(140);
        QCOMPARE(navigator.switcher->pageOpacity(), 0.875);
        const QColor blended = navigator.cornerColor();
        // At 0.875 the red channel is near 20 × 0.875 + 250 × 0.125 = 49, well away from both 20
        // and 250. The margin of 5 keeps rounding in the blend from passing for a mixture.
        QVERIFY(channelDistance(blended, QColor(20, 120, 40)) > 5);
        QVERIFY(channelDistance(blended, QColor(250, 250, 250)) > 5);

        navigator.animation()->setCurrentTime(280);
        QVERIFY(!navigator.switcher->isRunning());
        QCOMPARE(finished.size(), 1);
        // The opacity effect must go with the transition, or the page would keep being painted
        // through it.
        QCOMPARE(navigator.signIn->graphicsEffect(), nullptr);
        QCOMPARE(navigator.extras(), 0);
        QCOMPARE(navigator.cornerColor(), QColor(20, 120, 40));
    }

    void popFadesTheLeavingPageOutOverThePageBelow()
    {
        Navigator navigator;
        // Set directly on the stack, so the pop starts from the sign-in page with no push before
        // it.
        navigator.stack.setCurrentWidget(navigator.signIn);
        navigator.switcher->pop(navigator.splash, PageTransition::fade());

        QCOMPARE(navigator.stack.currentWidget(), navigator.splash);
        QCOMPARE(navigator.animation()->duration(), 220);
        // On a pop this is the opacity of the leaving page, not of the current one: it starts at 1
        // and covers the page below, which is already current.
        QCOMPARE(navigator.switcher->pageOpacity(), 1.0);
        QCOMPARE(navigator.cornerColor(), QColor(20, 120, 40));

        navigator.animation()->setCurrentTime(110);
        QCOMPARE(navigator.switcher->pageOpacity(), 0.125);

        navigator.animation()->setCurrentTime(220);
        QCOMPARE(navigator.extras(), 0);
        QCOMPARE(navigator.cornerColor(), QColor(250, 250, 250));
    }

    void logoFliesFromTheOldPlaceToTheNewOne()
    {
        Navigator navigator;
        BrandLogoHero *from = navigator.logoOf(navigator.splash);
        BrandLogoHero *to = navigator.logoOf(navigator.signIn);
        navigator.switcher->push(navigator.signIn, PageTransition::brandLogoFlight(false));

        QCOMPARE(navigator.animation()->duration(), 760);
        // Both pages hide their own logo during the flight; otherwise the logo would be seen up to
        // three times.
        QVERIFY(from->isInFlight());
        QVERIFY(to->isInFlight());
        QVERIFY(near(navigator.switcher->flyingLogoRect(), QRectF(50, 100, 220, 36)));

        // At 38 high the logo is 232.2 wide and just fits the box of 232.5, so the height decides
        // its size.
        navigator.animation()->setCurrentTime(380);
        // Half way: the box (35, 60, 232.5 × 38) holding a logo 38 px high, left-aligned.
        QVERIFY(near(navigator.switcher->flyingLogoRect(), QRectF(35, 60, 38 * 2200.0 / 360, 38)));

        navigator.animation()->setCurrentTime(760);
        QVERIFY(!from->isInFlight());
        QVERIFY(!to->isInFlight());
        QVERIFY(navigator.switcher->flyingLogoRect().isEmpty());
        QCOMPARE(navigator.extras(), 0);
    }

    void logoFliesBackWhenTheSignInPageIsPopped()
    {
        Navigator navigator;
        navigator.stack.setCurrentWidget(navigator.signIn);
        navigator.switcher->pop(navigator.splash, PageTransition::brandLogoFlight(false));
        QCOMPARE(navigator.animation()->duration(), 420);
        // The flight back starts at the sign-in logo's place. Its box is 245 wide but a logo 40
        // high is 244.4, so the drawn rectangle is slightly narrower than the box.
        QVERIFY(near(navigator.switcher->flyingLogoRect(), QRectF(20, 20, 40 * 2200.0 / 360, 40)));
        navigator.animation()->setCurrentTime(420);
        QVERIFY(!navigator.logoOf(navigator.splash)->isInFlight());
    }

    void withoutALogoOnBothPagesNothingFlies()
    {
        Navigator navigator;
        // Deleting the widget takes it out of the page, so the flight has a logo at one end only.
        // The page still fades with the timing of the flight, its delay included.
        delete navigator.logoOf(navigator.splash);
        navigator.switcher->push(navigator.signIn, PageTransition::brandLogoFlight(false));
        QVERIFY(navigator.switcher->isRunning());
        QVERIFY(navigator.switcher->flyingLogoRect().isEmpty());
        QVERIFY(!navigator.logoOf(navigator.signIn)->isInFlight());
        navigator.animation()->setCurrentTime(91); // still in the first 12 %
        QCOMPARE(navigator.switcher->pageOpacity(), 0.0);
    }

    void theFadeFollowsTheLogoFlightsDelay()
    {
        Navigator navigator;
        navigator.switcher->push(navigator.signIn, PageTransition::brandLogoFlight(false));
        navigator.animation()->setCurrentTime(91);
        QCOMPARE(navigator.switcher->pageOpacity(), 0.0);
        QCOMPARE(navigator.cornerColor(), QColor(250, 250, 250));
        // 0.56 × 760 = 425.6 is rounded to 426 ms, so the opacity lands close to one half but not
        // on it, hence the wider tolerance.
        navigator.animation()->setCurrentTime(qRound(0.56 * 760));
        QVERIFY(qAbs(navigator.switcher->pageOpacity() - 0.5) < 0.01);
    }

    void theCoveredPageMayBeRemovedAtOnce()
    {
        Navigator navigator;
        navigator.switcher->push(navigator.signIn, PageTransition::brandLogoFlight(false));
        // removeWidget only takes the page out of the stack and leaves it alive, so it is deleted
        // separately. From here on `splash` dangles and must not be used in this test.
        navigator.stack.removeWidget(navigator.splash);
        delete navigator.splash;
        // A step in the middle of the flight makes the switcher work with the old page, and the
        // logo in it, already gone.
        navigator.animation()->setCurrentTime(380);
        navigator.animation()->setCurrentTime(760);
        QVERIFY(!navigator.logoOf(navigator.signIn)->isInFlight());
        QCOMPARE(navigator.extras(), 0);
        QCOMPARE(navigator.cornerColor(), QColor(20, 120, 40));
    }

    void aNewSwitchEndsTheRunningOne()
    {
        Navigator navigator;
        QSignalSpy finished(navigator.switcher, &PageSwitcher::finished);
        navigator.switcher->push(navigator.signIn, PageTransition::brandLogoFlight(false));
        navigator.animation()->setCurrentTime(200);
        // The pop first ends the push: its finished signal is sent, its effect removed and its
        // logo given back. Only then does the new fade run, so two transitions never share the
        // stack.
        navigator.switcher->pop(navigator.splash, PageTransition::fade());

        QCOMPARE(finished.size(), 1);
        QCOMPARE(navigator.signIn->graphicsEffect(), nullptr);
        QVERIFY(!navigator.logoOf(navigator.signIn)->isInFlight());
        QVERIFY(navigator.switcher->isRunning());
        QCOMPARE(navigator.stack.currentWidget(), navigator.splash);
        // Ends the fade at once without moving the animation's time, with the same signal and the
        // same tidy stack as a fade that ran its length.
        navigator.switcher->finish();
        QCOMPARE(finished.size(), 2);
        QCOMPARE(navigator.extras(), 0);
    }

    void pushingOntoAnEmptyStackShowsThePage()
    {
        QStackedWidget stack;
        PageSwitcher switcher(&stack);
        QSignalSpy finished(&switcher, &PageSwitcher::finished);
        auto *page = new QWidget;
        // The test does not add the page to the stack; push does. With no earlier page to fade
        // from, the switch ends within the call.
        switcher.push(page, PageTransition::fade());
        QCOMPARE(stack.currentWidget(), page);
        QVERIFY(!switcher.isRunning());
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_MAIN(TestBrandPageTransitions)
#include "tst_brand_page_transitions.moc"
