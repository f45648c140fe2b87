// The document clipboard guard on a manual clock with an in-memory clipboard: which key events
// are swallowed (and the key-up bookkeeping), the scrub schedule and what it writes back, the
// selection watch, the leak test, the application-wide filter in a dialog's text field, and the
// throttled copy-denied notice.

#include "core/errors/snack_bar.h"
#include "core/widgets/documents/document_clipboard_guard.h"
#include "support/manual_clock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace vardek;
using namespace std::chrono_literals;
using vardek::test::ManualClock;
using Phase = DocumentClipboardGuard::KeyPhase;

namespace {

// A clipboard in memory. An empty `text` is a clipboard that reads as empty; no value at all is a
// failed read, and the guard treats the two as separate cases.
struct FakeClipboard {
    std::optional<QString> text = QString(); // none: reads fail
    QStringList writes;

    // The functions hold a pointer to this object, so it must stay at its address and outlive the
    // guard that uses them.
    ClipboardAccess access()
    {
        ClipboardAccess a;
        a.read = [this]() -> std::optional<QString> { return text; };
        a.write = [this](const QString &value) {
            writes.append(value);
            text = value;
        };
        return a;
    }
};

} // namespace

class TestDocumentClipboardGuard : public QObject {
    Q_OBJECT

    ManualClock clock_;
    // Declared before `guard_`, as the clock is, so that both are still there when the guard is
    // destroyed.
    FakeClipboard clipboard_;
    int notices_ = 0;
    std::unique_ptr<DocumentClipboardGuard> guard_;

    // Passes just the fake clipboard, so these tests neither read nor change the system's.
    void makeGuard()
    {
        guard_ = std::make_unique<DocumentClipboardGuard>([this] { ++notices_; }, clock_,
                                                          std::vector<ClipboardAccess>{clipboard_.access()});
    }

    // Control down, then C down with Control held.
    void pressControlC()
    {
        // Control itself goes through, but its key-down is the moment when the earlier clipboard
        // text is remembered. A failed check in here leaves only this helper; the calling test
        // runs on.
        QVERIFY(!guard_->handle(Phase::down, Qt::Key_Control, true));
        QVERIFY(guard_->handle(Phase::down, Qt::Key_C, true));
    }

private slots:
    void init()
    {
        // Assigned in place, so the address held by the access functions stays valid. The clock is
        // not rewound between tests, which is why they work with relative delays only.
        clipboard_ = FakeClipboard();
        notices_ = 0;
        makeGuard();
    }

    // Drops the guard before the next test counts pending timers on the shared clock.
    void cleanup() { guard_.reset(); }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("swallowed");
        // The casts are needed because the column is declared as int, and the test data has to
        // match that type exactly.
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << true << true;
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << true << true;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << true << true;
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << true << true;
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << true << true;
        QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << true << true;
        QTest::newRow("Copy key alone") << int(Qt::Key_Copy) << false << true;
        QTest::newRow("Cut key alone") << int(Qt::Key_Cut) << false << true;
        QTest::newRow("plain C") << int(Qt::Key_C) << false << false;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << true << false;
        QTest::newRow("plain Insert") << int(Qt::Key_Insert) << false << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, held);
        QFETCH(bool, swallowed);
        // No Control key-down comes first here: the `held` flag passed with the event is enough
        // for the decision.
        QCOMPARE(guard_->handle(Phase::down, key, held), swallowed);
        QCOMPARE(notices_, swallowed ? 1 : 0);
        // A key-up is swallowed exactly when its key-down was, with or without the modifier.
        QCOMPARE(guard_->handle(Phase::up, key, false), swallowed);
        // A key left in this set would hold the intercept open past its reset.
        QCOMPARE(guard_->heldBlockedKeys().size(), 0);
    }

    void repeatsAreSwallowedWithoutNewNotices()
    {
        pressControlC();
        QVERIFY(guard_->handle(Phase::repeat, Qt::Key_C, true));
        QVERIFY(guard_->handle(Phase::repeat, Qt::Key_C, true));
        QCOMPARE(notices_, 1);
        QVERIFY(guard_->handle(Phase::up, Qt::Key_C, true));
        // A key-up of a key whose key-down went through is not swallowed.
        QVERIFY(!guard_->handle(Phase::up, Qt::Key_V, true));
        // The first key-up took C off the held keys, so a second one has nothing to match and goes
        // through.
        QVERIFY(!guard_->handle(Phase::up, Qt::Key_C, true));
    }

    void copyKeepsTheEarlierClipboardText()
    {
        clipboard_.text = QStringLiteral("before");
        pressControlC();
        QCOMPARE(guard_->restoreText(), std::optional<QString>(QStringLiteral("before")));
        // Something copies document text while the scrub runs.
        clipboard_.text = QStringLiteral("Offer and acceptance");
        // The first check, 16 ms after the key-down, finds the text changed and writes the
        // remembered one back.
        clock_.advance(16ms);
        QCOMPARE(clipboard_.text, std::optional<QString>(QStringLiteral("before")));
        clipboard_.text = QStringLiteral("Offer and acceptance");
        clock_.advance(234ms); // 250 ms: the last check
        QCOMPARE(clipboard_.text, std::optional<QString>(QStringLiteral("before")));
        // The key-up scrubs again and starts a new schedule, so the reset is due 290 ms from here,
        // at 540 ms in all. With C released, it also forgets the remembered text.
        guard_->handle(Phase::up, Qt::Key_C, true);
        clock_.advance(290ms);
        QVERIFY(!guard_->isIntercepted());
        QVERIFY(!guard_->restoreText());
        // After the reset, the clipboard is left alone.
        clipboard_.text = QStringLiteral("later text");
        clock_.advance(1s);
        QCOMPARE(clipboard_.text, std::optional<QString>(QStringLiteral("later text")));
    }

    void scrubScheduleRunsAtTheGivenDelays()
    {
        clipboard_.text = QString();
        pressControlC();
        // Four checks and the final reset.
        QCOMPARE(clock_.pendingTimers(), 5);
        const QList<int> checks{16, 50, 120, 250};
        int previous = 0;
        for (int at : checks) {
            clipboard_.text = QStringLiteral("leak %1").arg(at);
            // Stops 1 ms short of each check to show that the leak is still there, then steps onto
            // it. For the check at 50 ms that is 50 − 16 − 1 = 33 ms, then 1 ms more.
            clock_.advance(std::chrono::milliseconds(at - previous - 1));
            QCOMPARE(clipboard_.text, std::optional<QString>(QStringLiteral("leak %1").arg(at)));
            clock_.advance(1ms);
            // The clipboard was empty before: it is emptied again.
            QCOMPARE(clipboard_.text, std::optional<QString>(QString()));
            previous = at;
        }
        // Only the reset is left, due at 290 ms.
        QCOMPARE(clock_.pendingTimers(), 1);
    }

    void everyScrubRestartsTheSchedule()
    {
        pressControlC();
        clock_.advance(200ms);
        // At 200 ms the checks at 16, 50 and 120 ms have run and two timers remain. The key-up
        // replaces them with a full set of five, moving the reset from 290 to 490 ms.
        QVERIFY(guard_->handle(Phase::up, Qt::Key_C, true));
        QCOMPARE(clock_.pendingTimers(), 5);
        clock_.advance(289ms);
        // The first schedule's reset would have come 90 ms into this wait, so its timers must
        // really be gone for the intercept to last.
        QVERIFY(guard_->isIntercepted());
        clock_.advance(1ms);
        QVERIFY(!guard_->isIntercepted());
    }

    void heldKeyKeepsTheInterceptAcrossTheReset()
    {
        pressControlC();
        clock_.advance(290ms);
        // C was never released, so the reset leaves both the intercept and the remembered text in
        // place.
        QVERIFY(guard_->isIntercepted());
        QVERIFY(guard_->restoreText());
    }

    void failedRestorePointEmptiesTheClipboard()
    {
        clipboard_.text = std::nullopt;
        guard_->handle(Phase::down, Qt::Key_Control, true);
        // A failed read is remembered as empty text, not as nothing, so a later scrub clears the
        // clipboard rather than keep what it could not compare.
        QCOMPARE(guard_->restoreText(), std::optional<QString>(QString()));
        clipboard_.text = QStringLiteral("document text");
        QVERIFY(guard_->handle(Phase::down, Qt::Key_C, true));
        // The scrub writes at once on the key-down, before the clock moves. It uses the text
        // remembered at the Control key-down, not the one found now.
        QCOMPARE(clipboard_.text, std::optional<QString>(QString()));
    }

    void noRestorePointStillEmptiesAfterAShortcut()
    {
        // The Copy key needs no modifier, so no restore point was taken.
        clipboard_.text = QStringLiteral("document text");
        QVERIFY(guard_->handle(Phase::down, Qt::Key_Copy, false));
        // Exactly one write, of empty text: with nothing remembered, the scrub clears the
        // clipboard.
        QCOMPARE(clipboard_.writes, QStringList{QString()});
    }

    void selectionWatchReplacesALeakForAQuarterSecond()
    {
        clipboard_.text = QStringLiteral("my notes");
        // Watching takes its own restore point and keeps the selection trimmed. No key was
        // refused, so there is no notice.
        guard_->watchSelection(QStringLiteral("  Offer and acceptance  "));
        QCOMPARE(guard_->watchedSelection(), std::optional<QString>(QStringLiteral("Offer and acceptance")));
        QCOMPARE(guard_->restoreText(), std::optional<QString>(QStringLiteral("my notes")));
        QCOMPARE(notices_, 0);
        clipboard_.text = QStringLiteral("Offer and acc"); // a prefix of 8 or more characters
        clock_.advance(50ms);
        QCOMPARE(clipboard_.text, std::optional<QString>(QStringLiteral("my notes")));
        // Unrelated text is left alone.
        clipboard_.text = QStringLiteral("shopping list");
        // This is the check at 120 ms. Unlike the scrub after a shortcut, which replaces whatever
        // it finds, the watch replaces only text that matches the selection.
        clock_.advance(70ms);
        QCOMPARE(clipboard_.text, std::optional<QString>(QStringLiteral("shopping list")));
        // 50 + 70 + 170 = 290 ms, the reset. From then on even the exact selection may stay on the
        // clipboard.
        clock_.advance(170ms);
        clipboard_.text = QStringLiteral("Offer and acceptance");
        clock_.advance(1s);
        QCOMPARE(clipboard_.text, std::optional<QString>(QStringLiteral("Offer and acceptance")));
    }

    void blankSelectionSchedulesNothing()
    {
        guard_->watchSelection(QStringLiteral("Offer"));
        // Lets the first selection's timers run out, so that the count of 0 below speaks for the
        // blank one alone.
        clock_.advance(1s);
        guard_->watchSelection(QStringLiteral("   \n "));
        QVERIFY(!guard_->watchedSelection());
        QCOMPARE(clock_.pendingTimers(), 0);
    }

    void leaks_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("leak");
        QTest::newRow("9-character prefix") << "Offer and" << "Offer and acceptance" << true;
        QTest::newRow("7-character prefix") << "Offer a" << "Offer and acceptance" << false;
        // Equal texts match at any length; the minimum of 8 characters applies to prefixes only.
        QTest::newRow("equal short") << "abc" << "abc" << true;
        // An empty text is a prefix of every other one, so it has to be ruled out explicitly.
        QTest::newRow("empty") << "" << "abc" << false;
        QTest::newRow("reversed") << "Offer and acceptance" << "Offer and" << true;
        QTest::newRow("unrelated") << "Offer and acceptance" << "Duty of care applies" << false;
    }

    void leaks()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, leak);
        QCOMPARE(DocumentClipboardGuard::isSelectionLeak(a, b), leak);
        // The order must not matter: the clipboard may hold less than the selection or more.
        QCOMPARE(DocumentClipboardGuard::isSelectionLeak(b, a), leak);
    }

    void disposedGuardDoesNothing()
    {
        guard_->dispose();
        // After dispose() even Ctrl+C goes through, without a notice or a timer.
        QVERIFY(!guard_->handle(Phase::down, Qt::Key_C, true));
        guard_->watchSelection(QStringLiteral("Offer and acceptance"));
        QCOMPARE(clock_.pendingTimers(), 0);
        QCOMPARE(notices_, 0);
    }

    void applicationWideFilterCoversDialogFields()
    {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QWidget window;
        auto *saved = new QAction(&window);
        saved->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        window.addAction(saved);
        int saves = 0;
        connect(saved, &QAction::triggered, this, [&] { ++saves; });
        // Without a list of clipboards this guard works on the real one. Its clock never advances
        // here, so the results come from the handling of the key events alone.
        DocumentClipboardGuard guard([this] { ++notices_; }, clock_);
        guard.registerApplicationWide();
        QDialog dialog(&window);
        auto *field = new QLineEdit(QStringLiteral("Protected passage"), &dialog);
        (new QVBoxLayout(&dialog))->addWidget(field);
        window.show();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(notices_, 1);
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 0);
        QCOMPARE(notices_, 2);
        // Typing goes on as usual.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("Protected passagex"));
        // With the guard disposed of, the same shortcut copies again, which shows that the earlier
        // refusals came from the filter and not from the field.
        guard.dispose();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Protected passagex"));
    }

    void noticeIsThrottledToOnceInThreeSeconds()
    {
        QWidget window;
        window.resize(600, 400);
        // The notice and the host share one clock, so the throttle and the bar's own timing
        // advance together.
        SnackBarHost &host = SnackBarHost::install(window, clock_);
        CopyDeniedNotice notice(&window, clock_);
        QVERIFY(notice.show());
        QVERIFY(host.current());
        QCOMPARE(host.current()->text(), QStringLiteral("Copying and downloading are disabled for course materials."));
        const AppSnackBar *first = host.current();
        clock_.advance(2999ms);
        QVERIFY(!notice.show());
        // A refused call leaves the bar as it is and does not replace it.
        QCOMPARE(host.current(), first);
        // Exactly 3000 ms after the first notice the next one is let through, as a new bar.
        clock_.advance(1ms);
        QVERIFY(notice.show());
        QVERIFY(host.current() != first);
    }
};

// The test class is declared in a .cpp file, so its moc file has to be included after it.
QTEST_MAIN(TestDocumentClipboardGuard)
#include "tst_document_clipboard_guard.moc"
