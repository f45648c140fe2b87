// Loading, error and empty views: what AsyncValueView shows for every state of a value (reloads
// included), the error view's retry, the empty state's parts, and the skeletons' pulse.

#include "core/network/api_exception.h"
#include "core/state/providers.h"
#include "core/state/state_test_support.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vardek;
using state::AsyncValue;

namespace {

// Puts the loading, error, data and empty views through their states and reads back which page is
// shown, how large it is and what it was asked to draw. Most values are handed in through
// setValue; the provider case instead lets scoreProvider wait on the shared gates, which the test
// settles by index to decide when and how each run ends. NumberView records each draw, so a
// needless redraw is visible as an extra entry. Motion is reduced before each case and released
// after it, and the case about the running pulse switches it back on for itself.
vardek::test::Gates<int> gates;

// Each run takes the next gate and stays loading until the test calls succeed or fail for that
// gate's index.
inline const state::FutureProvider<int> scoreProvider{
    [](state::Ref) -> QCoro::Task<int> { co_return co_await gates.next(); }};

// A plain runtime_error, not an ApiException, so the error view is expected to show its general
// text for it and not this message.
std::exception_ptr failure(const char *message)
{
    return std::make_exception_ptr(std::runtime_error(message));
}

// A data view that shows the number it was given and counts the updates.
struct NumberView {
    // Made without a parent and passed to the view as its data page. Once the view is gone, read
    // only the shown list.
    QLabel *label = new QLabel;
    // One entry per call, in order: drawing 7 twice would give {7, 7}.
    QList<int> shown;

    // The callback captures this, so the NumberView has to be alive and at the same address
    // whenever the view draws a value.
    AsyncValueView<int>::ShowData show()
    {
        return [this](const int &value) {
            shown.append(value);
            label->setText(QString::number(value));
        };
    }
};

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after.
class TestStateViews : public QObject {
    Q_OBJECT

private slots:
    // Runs before each row of each test, so animations do not make the shown pages depend on
    // timing.
    void init() { setShouldReduceMotion(true); }
    // Clears the forced setting, so a case that changes it cannot affect the next one.
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    // Seven of the eight flag combinations; the one with no flag set is not covered. Without
    // loading, an error wins over data. With loading, data stays only if there is no error, and
    // otherwise the placeholders show.
    void stateTable_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("error");
        // The enum is stored and compared as an int, so a failing row prints two plain numbers.
        QTest::addColumn<int>("expected");
        QTest::newRow("first load") << true << false << false << int(AsyncViewState::loading);
        QTest::newRow("reload after data keeps the data") << true << true << false << int(AsyncViewState::data);
        QTest::newRow("reload after an error shows loading") << true << false << true << int(AsyncViewState::loading);
        QTest::newRow("reload after a failed reload shows loading") << true << true << true << int(AsyncViewState::loading);
        QTest::newRow("data") << false << true << false << int(AsyncViewState::data);
        QTest::newRow("error") << false << false << true << int(AsyncViewState::error);
        QTest::newRow("error beside older data") << false << true << true << int(AsyncViewState::error);
    }

    void stateTable()
    {
        QFETCH(bool, loading);
        QFETCH(bool, value);
        QFETCH(bool, error);
        QFETCH(int, expected);
        QCOMPARE(int(asyncViewState(loading, value, error)), expected);
    }

    // In a column of a tall window, the view is as tall as what it shows: the placeholder rows
    // while loading, the short data after, the error view after a failure.
    void theViewIsAsTallAsItsPageOnShow()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        NumberView numbers;
        auto *view = new AsyncValueView<int>(numbers.label, numbers.show());
        column->addWidget(view);
        // The stretch takes the spare height of the 1200 px window. Without it the layout could
        // give that height to the view, and the view's own height would not show.
        column->addStretch(1);
        window.resize(600, 1200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        view->setValue(AsyncValue<int>::loading());
        // Geometry follows through posted layout events, so the height is polled instead of
        // compared at once.
        QTRY_COMPARE(view->height(), view->loadingView()->sizeHint().height());
        view->setValue(AsyncValue<int>::data(7));
        QTRY_COMPARE(view->height(), numbers.label->sizeHint().height());
        QVERIFY(view->height() < view->loadingView()->sizeHint().height());
        view->setValue(AsyncValue<int>::error(failure("offline")));
        // The height of the error page depends on its width, so the expected value is asked for
        // the width the view has now.
        QTRY_COMPARE(view->height(), view->errorView()->heightForWidth(view->width()));
    }

    void viewFollowsTheValueThroughReloads()
    {
        NumberView numbers;
        AsyncValueView<int> view(numbers.label, numbers.show());
        view.resize(600, 500);
        view.show();

        view.setValue(AsyncValue<int>::loading());
        QCOMPARE(view.shownState(), AsyncViewState::loading);
        QVERIFY(view.loadingView()->isVisible());

        // Kept in a variable because the later states are built on it: the reload that still holds
        // 7, and the failure that carries it as its previous value.
        const AsyncValue<int> seven = AsyncValue<int>::data(7);
        view.setValue(seven);
        QCOMPARE(view.shownState(), AsyncViewState::data);
        QVERIFY(numbers.label->isVisible());
        QCOMPARE(numbers.shown, QList<int>{7});

        // A refresh keeps the data on screen and does not redraw it.
        view.setValue(seven.asReloading());
        QCOMPARE(view.shownState(), AsyncViewState::data);
        QCOMPARE(numbers.shown, QList<int>{7});

        // The refresh fails: the error is shown although the old data is still held.
        const AsyncValue<int> failed = AsyncValue<int>::error(failure("offline")).withPreviousValue(seven);
        // This value holds an error and the old 7 together, the "error beside older data" row of
        // stateTable.
        view.setValue(failed);
        QCOMPARE(view.shownState(), AsyncViewState::error);
        QVERIFY(view.errorView()->isVisible());

        // Reloading after the error (a retry) shows the placeholders, not the error.
        view.setValue(failed.asReloading());
        // Loading, value and error are all set here, and the old 7 does not come back on screen.
        QCOMPARE(view.shownState(), AsyncViewState::loading);
        QVERIFY(view.loadingView()->isVisible());

        view.setValue(AsyncValue<int>::data(9));
        QCOMPARE(view.shownState(), AsyncViewState::data);
        // Only 9 was added, so neither the reloads nor the failure called the callback. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(numbers.shown, (QList<int>{7, 9}));
        QCOMPARE(numbers.label->text(), QStringLiteral("9"));
    }

    // The message column is the expected text and, in the api row, also the text the exception is
    // built with.
    void errorMessageComesFromThePresenter_data()
    {
        QTest::addColumn<bool>("api");
        QTest::addColumn<QString>("message");
        QTest::newRow("any other error") << false << QStringLiteral("Something went wrong. Please try again.");
        QTest::newRow("an answer of the service") << true << QStringLiteral("Course not found");
    }

    void errorMessageComesFromThePresenter()
    {
        QFETCH(bool, api);
        QFETCH(QString, message);
        AsyncValueView<int> view(new QLabel, [](const int &) {});
        // The text of an ApiException reaches the user unchanged, while "boom" must be replaced by
        // the general sentence.
        const std::exception_ptr error = api ? std::make_exception_ptr(ApiException(ErrorCode::notFound, message, 404))
                                             : failure("boom");
        view.setValue(AsyncValue<int>::error(error));
        QCOMPARE(view.errorView()->message(), message);
    }

    void retryCallsBack()
    {
        AsyncValueView<int> view(new QLabel, [](const int &) {});
        view.resize(600, 500);
        // Shown before the checks, since isVisible() is false for any child of a hidden window and
        // the test for an absent button would then prove nothing.
        view.show();
        view.setValue(AsyncValue<int>::error(failure("offline")));
        // Retry not enabled: no button, even with a listener.
        QSignalSpy requested(&view, &AsyncValueViewBase::retryRequested);
        QVERIFY(!view.errorView()->retryButton()->isVisible());

        int retries = 0;
        QObject::connect(&view, &AsyncValueViewBase::retryRequested, &view, [&retries] { ++retries; });
        // Takes effect on the error page already showing; no new value has to be set.
        view.setRetryEnabled(true);
        AppButton *retry = view.errorView()->retryButton();
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->label(), QStringLiteral("Retry"));
        QCOMPARE(retry->variant(), AppButtonVariant::secondary);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retries, 1);
        QCOMPARE(requested.size(), 1);
        view.setRetryEnabled(false);
        QVERIFY(!retry->isVisible());
    }

    // Goes with the kept setOnRetry.
    void boundToAProvider()
    {
        // Declared first and so destroyed last, after the listener and the view that are bound to
        // it.
        state::Container container;
        // Keeps the provider alive after the view has gone.
        auto keep = container.listen(scoreProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        NumberView numbers;
        // Held by a unique_ptr so that the view can be destroyed in the middle of the test.
        auto view = std::make_unique<AsyncValueView<int>>(numbers.label, numbers.show());
        view->bindTo(container, scoreProvider);
        // The gates are shared by the whole program, so the index of the pending run is taken from
        // the count: with one gate opened, first is 0 and the next runs use 1, 2 and 3.
        const int first = gates.opened() - 1;
        QCOMPARE(view->shownState(), AsyncViewState::loading);
        gates.succeed(first, 3);
        QCOMPARE(view->shownState(), AsyncViewState::data);
        QCOMPARE(numbers.shown, QList<int>{3});

        container.invalidate(scoreProvider);
        // The new run waits on gate first + 1 while the 3 is still held, so the page stays.
        QCOMPARE(view->shownState(), AsyncViewState::data);
        gates.fail(first + 1, "offline");
        QCOMPARE(view->shownState(), AsyncViewState::error);
        // A retry shows that it loads.
        container.invalidate(scoreProvider);
        QCOMPARE(view->shownState(), AsyncViewState::loading);
        gates.succeed(first + 2, 5);
        QCOMPARE(numbers.shown, (QList<int>{3, 5}));
        // The view may go before the provider changes again.
        view.reset();
        // The keep listener is still there, so the provider runs again and the 6 really arrives.
        // That makes the unchanged list proof that the destroyed view no longer receives values.
        container.invalidate(scoreProvider);
        gates.succeed(first + 3, 6);
        QCOMPARE(numbers.shown, (QList<int>{3, 5}));
    }

    void defaultPlaceholdersAndReplacement()
    {
        AsyncValueView<int> view(new QLabel, [](const int &) {});
        auto *list = qobject_cast<SkeletonList *>(view.loadingView());
        QVERIFY(list);
        QCOMPARE(list->count(), 6);
        QCOMPARE(list->itemHeight(), 76);

        auto *custom = new SkeletonPage;
        view.setLoadingView(custom);
        // The replacement is made before the first value, and this loading value must bring up the
        // new page instead of the default list.
        view.setValue(AsyncValue<int>::loading());
        QCOMPARE(view.loadingView(), custom);
        view.resize(400, 400);
        view.show();
        QVERIFY(custom->isVisible());
    }

    void errorViewLayout()
    {
        // Long enough to need wrapping, so that the 320 px limit on the text has an effect in a
        // view 800 px wide.
        ErrorView view(QStringLiteral("We could not load this course. Check your connection and try again later."),
                       [] {});
        view.resize(800, 600);
        view.show();
        auto *text = view.findChild<QLabel *>();
        QVERIFY(text->width() <= 320);
        QCOMPARE(styledTextOf(text), view.message());
        // The column is centred.
        AppButton *retry = view.retryButton();
        // Half of 800 is 400. QRect::center() rounds down for even widths: a button 100 wide at x
        // = 350 reports 399, hence the one pixel of slack.
        QVERIFY(qAbs(retry->mapTo(&view, retry->rect().center()).x() - 400) <= 1);
        QVERIFY(view.retryButton()->height() >= 44);
    }

    void emptyStateParts()
    {
        EmptyStateView view(QStringLiteral("No courses yet"), QStringLiteral("Courses you enrol in appear here."));
        view.resize(800, 600);
        view.show();
        QCOMPARE(view.title(), QStringLiteral("No courses yet"));
        QVERIFY(!view.action());
        QVERIFY(view.entrance());
        // Under reduced motion the content is in place at once.
        QVERIFY(view.entrance()->isFinished());

        auto *browse = new AppButton(QStringLiteral("Browse the catalog"), AppButtonVariant::primary, [] {});
        view.setAction(browse);
        // A widget added to a window already shown can become visible through a posted event, so
        // this waits for it.
        QTRY_VERIFY(browse->isVisible());
        // At most 400 wide including the 24 px side padding.
        QVERIFY(view.entrance()->width() <= 400 - 48);
        view.setAction(nullptr);
        QVERIFY(!view.action());
    }

    void pulseOpacity_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("opacity");
        QTest::newRow("start") << 0.0 << 0.45;
        // Halfway between the ends: 0.45 + 0.5 × 0.55 = 0.725. It is also where the pulse rests
        // under reduced motion.
        QTest::newRow("midpoint") << 0.5 << 0.725;
        QTest::newRow("end") << 1.0 << 1.0;
    }

    void pulseOpacity()
    {
        QFETCH(double, value);
        QFETCH(double, opacity);
        // Compared with a tolerance because values such as 0.725 have no exact binary form.
        QVERIFY(qAbs(skeletonPulseOpacity(value) - opacity) < 1e-6);
    }

    void pulseHoldsStillUnderReducedMotion()
    {
        SkeletonPulse pulse(new SkeletonBox(100, 20));
        pulse.show();
        QVERIFY(!pulse.isAnimating());
        QVERIFY(qAbs(pulse.currentOpacity() - 0.725) < 1e-6);
        // The state is checked again after the pending events, which would catch an animation
        // started late by one of them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!pulse.isAnimating());
        QVERIFY(qAbs(pulse.currentOpacity() - 0.725) < 1e-6);
    }

    void pulseBreathesOtherwise()
    {
        // Replaces the setting from init before the pulse is created.
        setShouldReduceMotion(false);
        SkeletonPulse pulse(new SkeletonBox(100, 20));
        pulse.show();
        QVERIFY(pulse.isAnimating());
        QTRY_VERIFY(pulse.currentOpacity() < 0.6);
        // This is a fresh reading and may differ from the one that ended the wait, so only the
        // lower bound is checked.
        QVERIFY(pulse.currentOpacity() >= 0.45);
        // Hidden, it rests.
        pulse.hide();
        QVERIFY(!pulse.isAnimating());
    }

    void skeletonListRows()
    {
        SkeletonList list(3, 76);
        list.resize(500, 400);
        list.show();
        QList<SkeletonBox *> leading;
        for (SkeletonBox *box : list.findChildren<SkeletonBox *>()) {
            // The list holds other boxes too; the width of 88 picks out the leading box of each
            // row.
            if (box->width() == 88) {
                leading.append(box);
            }
        }
        QCOMPARE(leading.size(), 3);
        for (SkeletonBox *box : leading) {
            QCOMPARE(box->size(), QSize(88, 60));
        }
        // 12 px between rows, 16 px of padding.
        QCOMPARE(leading[0]->mapTo(&list, QPoint()).y(), 16);
        // The second row starts at 88: the top padding, one box of 60 and one gap.
        QCOMPARE(leading[1]->mapTo(&list, QPoint()).y(), 16 + 60 + 12);
    }

    void skeletonPageStretchesEveryBox()
    {
        SkeletonPage page;
        page.resize(500, 700);
        page.show();
        const QList<SkeletonBox *> boxes = page.findChildren<SkeletonBox *>();
        QCOMPARE(boxes.size(), 5);
        for (SkeletonBox *box : boxes) {
            // Compared with the first box and not with a number, so the test does not depend on
            // the page's padding.
            QCOMPARE(box->width(), boxes[0]->width());
        }
        SkeletonCatalog catalog;
        catalog.resize(500, 700);
        catalog.show();
        // The heading box keeps its 180 px at the start.
        QCOMPARE(catalog.findChildren<SkeletonBox *>().first()->width(), 180);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file;
// without it the class would lack its meta-object and not link.
QTEST_MAIN(TestStateViews)
#include "tst_state_views.moc"
