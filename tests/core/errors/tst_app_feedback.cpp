// AppFeedback's bars and the window's snack-bar host: tones, one bar at a time, four seconds on a
// manual clock, placement at the bottom of the window.

#include "core/errors/app_feedback.h"
#include "core/errors/snack_bar.h"
#include "core/theme/app_tones.h"
#include "support/manual_clock.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

// Test-data columns hold their values as variants, so the enum is declared to the meta-type system
// for addColumn<FeedbackTone>() and QFETCH.
Q_DECLARE_METATYPE(vardek::FeedbackTone)

namespace {

// Searches the widget tree instead of asking the host, so a replaced bar still on screen would
// turn up as a second entry. isVisible() needs the window itself to be shown; a bar that is hidden
// but not yet deleted is left out.
QList<AppSnackBar *> visibleBars(QWidget &window)
{
    QList<AppSnackBar *> bars;
    for (AppSnackBar *bar : window.findChildren<AppSnackBar *>()) {
        if (bar->isVisible()) {
            bars.append(bar);
        }
    }
    return bars;
}

// A window with a page inside, shown offscreen, its host on a manual clock.
struct Window {
    Window()
    {
        // The placement test computes with this size: 900 - 30 gives the bar's width and 600 - 10
        // its lower edge.
        widget.resize(900, 600);
        auto *layout = new QVBoxLayout(&widget);
        page = new QWidget;
        layout->addWidget(page);
        // install() returns a reference, and the struct keeps only its address. Handing over the
        // clock member lets a test decide when a bar times out, through clock.advance().
        host = &SnackBarHost::install(widget, clock);
        widget.show();
    }
    QWidget widget;
    QWidget *page;
    ManualClock clock;
    SnackBarHost *host;
};

} // namespace

// Each test builds its own Window, so no bar, tone or clock position carries over from one test to
// the next.
class AppFeedbackTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tones_data()
    {
        // The number picks the call in tones(): 0 is showSuccess(), 1 is showInfo() and anything
        // else is showError(). showError() takes no text, so in its row the text column is only
        // the sentence to expect.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<FeedbackTone>("tone");
        QTest::addColumn<QColor>("background");
        QTest::newRow("success") << 0 << "Saved." << FeedbackTone::success << QColor(0xFF2F6F4A);
        QTest::newRow("info") << 1 << "Link copied." << FeedbackTone::info << QColor(0xFF171717);
        QTest::newRow("error, whatever went wrong") << 2 << "Could not open this file." << FeedbackTone::error
                                                    << QColor(0xFFB42318);
    }
    void tones()
    {
        QFETCH(int, operation);
        QFETCH(QString, text);
        QFETCH(FeedbackTone, tone);
        QFETCH(QColor, background);
        Window window;
        switch (operation) {
        case 0: AppFeedback::showSuccess(window.page, text); break;
        case 1: AppFeedback::showInfo(window.page, text); break;
        default: AppFeedback::showError(window.page); break;
        }
        AppSnackBar *bar = window.host->current();
        QVERIFY(bar);
        QCOMPARE(bar->text(), text);
        QCOMPARE(bar->content().tone, std::optional(tone));
        QCOMPARE(bar->colors(), (SnackBarColors{background, Qt::white}));

        // The bar's own colour at its left edge; the white icon after the padding.
        const QImage picture = bar->grab().toImage();
        // Four pixels in lies before the icon scan that starts at 16, and half the height keeps
        // clear of the corners, so this pixel shows plain background.
        QCOMPARE(QColor(picture.pixel(4, picture.height() / 2)), background);
        bool iconDrawn = false;
        // Looks at columns 16 to 35 of the middle row. One exactly white pixel is enough; the
        // blended pixels at the edge of a shape do not compare equal.
        for (int x = 16; x < 36 && !iconDrawn; ++x) {
            iconDrawn = QColor(picture.pixel(x, picture.height() / 2)) == QColor(Qt::white);
        }
        QVERIFY(iconDrawn);
    }

    // The widget passed to the call decides which tones apply. Success and danger are changed on a
    // copy of the defaults, and the last call starts from the window, above the page that carries
    // the changed tones. current() is read again after each call because each one puts up a new
    // bar.
    void tonesComeFromTheContext()
    {
        Window window;
        AppTones tones = AppTones::defaults();
        tones.success = QColor(0xFF00805A);
        tones.danger = QColor(0xFF9E1B10);
        AppTonesContext::setTones(window.page, tones);
        AppFeedback::showSuccess(window.page, QStringLiteral("Saved."));
        QCOMPARE(window.host->current()->colors().background, tones.success);
        AppFeedback::showError(window.page);
        QCOMPARE(window.host->current()->colors().background, tones.danger);
        // A widget outside the subtree gets the built-in tones.
        AppFeedback::showError(&window.widget);
        QCOMPARE(window.host->current()->colors().background, AppTones::defaults().danger);
    }

    // 15 * 1.55 is 23.25, which rounds to 23, so the bar is 14 + 23 + 14 = 51 px high.
    void oneLineIsPaddingAroundOneBodyLine()
    {
        Window window;
        AppFeedback::showInfo(window.page, QStringLiteral("Copied."));
        // 14 px above and below one line of body medium (15 px at 1.55).
        QCOMPARE(window.host->current()->height(), 14 + qRound(15 * 1.55) + 14);
    }

    // The clock does not move between the two calls, so the first bar has to go at once and not
    // through its timeout.
    void oneBarAtATime()
    {
        Window window;
        AppFeedback::showSuccess(window.page, QStringLiteral("Saved."));
        AppFeedback::showInfo(window.page, QStringLiteral("Copied."));
        const QList<AppSnackBar *> bars = visibleBars(window.widget);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->text(), QStringLiteral("Copied."));
        QCOMPARE(window.host->current(), bars.first());
    }

    void dismissedAfterFourSeconds()
    {
        Window window;
        AppFeedback::showSuccess(window.page, QStringLiteral("Saved."));
        // The first bar would end at 4000 ms. Its replacement comes at 2500 ms, is still there at
        // 6499 ms and ends at 6500 ms.
        window.clock.advance(2500ms);
        // A replacement starts its own four seconds.
        AppFeedback::showInfo(window.page, QStringLiteral("Copied."));
        window.clock.advance(3999ms);
        QCOMPARE(window.host->current()->text(), QStringLiteral("Copied."));
        window.clock.advance(1ms);
        QVERIFY(!window.host->current());
        QVERIFY(visibleBars(window.widget).isEmpty());
        // Neither the replaced bar nor the expired one may leave a timer on the clock.
        QCOMPARE(window.clock.pendingTimers(), 0);
    }

    // The bar is a child of the window and not of the page passed to showSuccess(), so deleting
    // the page does not take the bar with it.
    void outlivesThePageThatShowedIt()
    {
        Window window;
        AppFeedback::showSuccess(window.page, QStringLiteral("Course published."));
        delete window.page;
        QVERIFY(window.host->current());
        QVERIFY(window.host->current()->isVisible());
        QCOMPARE(window.host->current()->parentWidget(), &window.widget);
    }

    void floatsAtTheBottomAndFollowsTheWindow()
    {
        Window window;
        const QString longText = QStringLiteral("The enrolment was saved, and the student will see the course the "
                                                "next time the list of courses is refreshed.");
        AppFeedback::showInfo(window.page, longText);
        AppSnackBar *bar = window.host->current();
        // The bar keeps 15 px free on each side, which makes its width 900 - 30 = 870.
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 before comparing
        // with 600 - 10.
        QCOMPARE(bar->geometry().left(), 15);
        QCOMPARE(bar->geometry().width(), 900 - 30);
        QCOMPARE(bar->geometry().bottom() + 1, 600 - 10);
        const int wideHeight = bar->height();

        // A narrow window wraps the text into a taller bar, still 10 px above the bottom.
        window.widget.resize(320, 500);
        // The pointer from before the resize is used on purpose: the same bar is laid out again,
        // now 290 px wide, and is not replaced.
        QCOMPARE(bar->geometry().width(), 320 - 30);
        QCOMPARE(bar->geometry().bottom() + 1, 500 - 10);
        QVERIFY(bar->height() > wideHeight);
    }

    void staysAbovePagesAddedLater()
    {
        Window window;
        AppFeedback::showInfo(window.page, QStringLiteral("Copied."));
        // A sibling created later is stacked above earlier ones, so the cover would hide the bar
        // unless the bar is brought to the front again. childAt() returns the deepest child at
        // that point, which may be a widget inside the bar.
        auto *cover = new QWidget(&window.widget);
        cover->setGeometry(window.widget.rect());
        cover->show();
        AppSnackBar *bar = window.host->current();
        QWidget *top = window.widget.childAt(bar->geometry().center());
        QVERIFY(top == bar || bar->isAncestorOf(top));
    }

    void eachWindowHasItsOwnHost()
    {
        Window first;
        Window second;
        AppFeedback::showInfo(first.page, QStringLiteral("One."));
        AppFeedback::showInfo(second.page, QStringLiteral("Two."));
        QCOMPARE(first.host->current()->text(), QStringLiteral("One."));
        QCOMPARE(second.host->current()->text(), QStringLiteral("Two."));
        // of() starts from a page and must reach the host of that page's own window, so the
        // addresses are compared.
        QCOMPARE(&SnackBarHost::of(*first.page), first.host);
    }
};

QTEST_MAIN(AppFeedbackTest)
#include "tst_app_feedback.moc"
