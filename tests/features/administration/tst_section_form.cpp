// The section form, the edit-strategy picker and the revision history against the fake service:
// adding and editing frames, trimming, the dirty rule, "No color", the picker only for shared
// sections and its two forms by width, and restoring an earlier version (clean afterwards).

#include "core/async/shared_future.h"
#include "core/errors/snack_bar.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/content_color_picker.h"
#include "features/administration/courses/presentation/revision_history_dialog.h"
#include "features/administration/courses/presentation/section_form_dialog.h"
#include "features/administration/courses/presentation/strategy_picker.h"
#include "features/administration/courses/domain/section_form_rules.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/course_content_module.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>
#include <ctime>

using namespace vardek;
using namespace vardek::admin_courses;

namespace {

// The labels come in the order findChildren returns the buttons, and callers compare the whole
// list, so an extra, missing or reordered button fails the test.
QStringList buttonLabels(AppModalRoute *route)
{
    QStringList labels;
    for (AppButton *button : route->findChildren<AppButton *>()) {
        // findChildren searches the whole subtree, so a button counts only if the route it belongs
        // to is this one. Hidden buttons are left out, because the tests ask what the dialog
        // offers on screen.
        if (AppModalRoute::of(button) == route && button->isVisible()) {
            labels.append(button->label());
        }
    }
    return labels;
}

// Clicks the first button of this route with the given label. QVERIFY and QFAIL return from this
// helper alone: the failure is recorded, but the calling test runs on to its next line.
void pressIn(AppModalRoute *route, const QString &label)
{
    QVERIFY(route);
    for (AppButton *button : route->findChildren<AppButton *>()) {
        if (AppModalRoute::of(button) == route && button->label() == label) {
            button->click();
            return;
        }
    }
    QFAIL("no such button");
}

// Whether the open history dialog shows a text containing `text`.
bool historyShows(const QString &text)
{
    // A missing dialog counts as "not shown" rather than as a failure, so the helper can be polled
    // with QTRY_VERIFY while the dialog is still opening or its list still loading.
    AppModalRoute *route = test::openDialogRoute("History");
    if (!route) {
        return false;
    }
    const QList<QLabel *> labels = route->findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(),
                       [&](const QLabel *label) { return label->text().contains(text, Qt::CaseInsensitive); });
}

// Builds the link the form is opened with. The usage count is what the tests vary to get the
// strategy picker: 1 gives a form without it, 2 a form with it. Background and description stay
// unset unless given.
CourseSection linkOf(const QString &sectionId, const QString &title, qint64 usage,
                     std::optional<QString> background = {}, std::optional<QString> description = {})
{
    return CourseSection{.id = "cs-" + sectionId,
                         .section = AdminSection{.id = sectionId,
                                                 .title = title,
                                                 .description = description,
                                                 .usageCount = usage,
                                                 .backgroundColorKey = background}};
}

} // namespace

// Each test gets its own app, fake service and window from init(), so revisions, scripted replies
// and open dialogs don't carry over from one test to the next.
class SectionFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestApp> app_;
    // Declared after app_, so it is also destroyed first if the fixture goes away without
    // cleanup().
    std::unique_ptr<QWidget> window_;
    state::Container &container() { return *app_->container; }
    QString snackBarText() const
    {
        const AppSnackBar *bar = SnackBarHost::of(*window_).current();
        return bar ? bar->text() : QString();
    }
    // Waits for the dialog with this title and returns the form inside it, or null if the wait
    // runs out or the dialog holds no such form.
    SectionFormDialog *formIn(const QString &title)
    {
        // QTRY_VERIFY expands to a plain return on failure, which does not compile in a function
        // that returns a pointer. The lambda gives it a void function to return from, and the line
        // below then looks the dialog up again.
        [&] { QTRY_VERIFY(test::openDialogRoute(title)); }();
        return test::openDialogRoute(title) ? test::openDialogRoute(title)->findChild<SectionFormDialog *>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set once for the whole run, before init() creates the first window.
        setShouldReduceMotion(true);
        // One hour ahead of UTC on 2 March.
        qputenv("TZ", "Europe/Paris");
        // Makes the C library take up the zone just put in the environment. revisionTimeIsLocal
        // depends on it, since its expected text is in Paris time.
        tzset();
    }

    void init()
    {
        app_ = std::make_unique<test::TestApp>();
        auto &content = app_->courseContent();
        // The one section the service knows at the start, without any revision added. The form is
        // given its own copy of the values by linkOf, so a test can open s1 as shared although it
        // is linked to a single course here.
        content.addSection({.id = "s1", .title = "Bones", .description = QString("Old notes"), .backgroundColorKey = "sky"});
        content.linkSection("course-1", "s1");
        // The admin session is stored before authState() is called, so that it is already there
        // when the state is read.
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    void cleanup()
    {
        // The window goes before the app, because the dialogs opened over it were handed the app's
        // container.
        window_.reset();
        app_.reset();
    }

    // Passing no section puts the form in its adding mode. There is nothing to look back on and no
    // other course to affect, so the result carries updateAll without the user having chosen it.
    void addingOffersNoHistoryNorPicker()
    {
        auto result = showSectionFormDialog(window_.get(), container(), std::nullopt);
        SectionFormDialog *form = formIn("Add section");
        QVERIFY(form);
        QVERIFY(!form->historyButton());
        QVERIFY(!form->strategyPicker());
        QCOMPARE(buttonLabels(test::openDialogRoute("Add section")), (QStringList{"Cancel", "Add"}));

        // A title of blanks counts as empty. The refused submit leaves the dialog open, which is
        // why the same form can be corrected and submitted again below.
        form->titleField()->setText("   ");
        form->submit();
        QCOMPARE(form->titleField()->error(), std::optional<QString>("Title is required"));
        form->titleField()->setText("  Joints  ");
        form->descriptionField()->setText("   ");
        form->submit();
        const auto chosen = test::await(std::move(result));
        QVERIFY(chosen);
        QCOMPARE(chosen->title, QString("Joints"));
        // When adding, a blank description comes back as no value at all. When editing a section
        // that had one it comes back as an empty text instead, see
        // emptyingTheDescriptionOfASectionClearsIt.
        QCOMPARE(chosen->description, std::optional<QString>());
        QCOMPARE(chosen->strategy, ContentEditStrategy::updateAll);
    }

    void editingASectionOfOneCourseCarriesUpdateAll()
    {
        auto result = showSectionFormDialog(window_.get(), container(), linkOf("s1", "Bones", 1, QString("sky")));
        SectionFormDialog *form = formIn("Edit section");
        QVERIFY(form->historyButton());
        QVERIFY(!form->strategyPicker());
        AppModalRoute *route = test::openDialogRoute("Edit section");

        // Typing and deleting leaves it clean.
        form->titleField()->lineEdit()->setText("Bones!");
        // The tests read the dirty state through the barrier: while there are unsaved changes, a
        // click outside must not dismiss the dialog.
        QVERIFY(!route->isBarrierDismissible());
        form->titleField()->lineEdit()->setText("Bones");
        QVERIFY(route->isBarrierDismissible());
        // "No color" on a section that had one.
        form->backgroundPicker()->choose(std::nullopt);
        QVERIFY(!route->isBarrierDismissible());
        form->submit();
        const auto chosen = test::await(std::move(result));
        QVERIFY(chosen);
        // The section was opened with "sky", so an unset key here shows that the choice of no
        // color reached the result.
        QCOMPARE(chosen->backgroundColorKey, std::optional<QString>());
        QCOMPARE(chosen->strategy, ContentEditStrategy::updateAll);
    }

    void aSharedSectionOffersTheStrategy()
    {
        // A usage count of 2 is the smallest that makes the section shared.
        auto result = showSectionFormDialog(window_.get(), container(), linkOf("s1", "Bones", 2));
        SectionFormDialog *form = formIn("Edit section");
        QVERIFY(form->strategyPicker());
        form->strategyPicker()->copyButton()->click();
        // The strategy alone does not make the form dirty.
        QVERIFY(test::openDialogRoute("Edit section")->isBarrierDismissible());
        form->submit();
        const auto chosen = test::await(std::move(result));
        QCOMPARE(chosen->strategy, ContentEditStrategy::copy);
    }

    // The two rows sit on either side of the switch: at 399 pixels the picker shows chips, at 400
    // segments.
    void pickerFormFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("segments");
        QTest::newRow("399") << 399 << false;
        QTest::newRow("400") << 400 << true;
    }
    void pickerFormFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, segments);
        QList<ContentEditStrategy> reported;
        // The picker is built alone, without a dialog, and its reports are collected in order. The
        // default first argument leaves "update all" chosen, as the explanation checked below
        // shows.
        StrategyPicker picker({}, [&](ContentEditStrategy s) { reported.append(s); }, StrategyPickerScope::lesson);
        picker.resize(width, 200);
        picker.show();
        QTRY_COMPARE(picker.showsSegments(), segments);
        QCOMPARE(picker.explanation()->text(), QString("Applies the change to every section using this lesson."));
        // A selected chip reports again; a selected segment does not.
        picker.updateAllButton()->click();
        // At width 399 the list now holds one entry, at 400 none. The next check therefore looks
        // at the last entry and not at the count.
        QCOMPARE(reported.size(), segments ? 0 : 1);
        picker.copyButton()->click();
        QCOMPARE(reported.last(), ContentEditStrategy::copy);
        QCOMPARE(picker.explanation()->text(), QString("Forks an independent copy; other sections keep the original."));
    }

    void restoreRefillsAndLeavesTheFormClean()
    {
        // The returned id is kept to check later that the restore request named this very
        // revision.
        const QString revision = app_->courseContent().addSectionRevision("s1", "Bones (first draft)", QString("First notes"));
        int restored = 0;
        auto result = showSectionFormDialog(window_.get(), container(), linkOf("s1", "Bones", 1, QString("sky"), QString("Old notes")),
                                            [&] { ++restored; });
        SectionFormDialog *form = formIn("Edit section");
        // Makes the form dirty first, so the test also shows that restoring replaces unsaved
        // typing.
        form->titleField()->lineEdit()->setText("Typed over");
        auto history = form->openHistory();
        // Waiting for the dialog alone is not enough: the rows come with the loaded list, and a
        // Restore button can be pressed only once its row exists.
        QTRY_VERIFY(test::openDialogRoute("History") && test::openDialogRoute("History")->findChild<QWidget *>("revisionRow"));
        pressIn(test::openDialogRoute("History"), "Restore");
        QTRY_VERIFY(test::openDialogRoute("Restore this version?"));
        pressIn(test::openDialogRoute("Restore this version?"), "Cancel");
        // The confirmation must be gone before Restore is pressed again, or the later wait could
        // find the old one. Cancelling it returns to the history, which stays open.
        QTRY_VERIFY(!test::openDialogRoute("Restore this version?"));
        QVERIFY(test::openDialogRoute("History"));
        pressIn(test::openDialogRoute("History"), "Restore");
        QTRY_VERIFY(test::openDialogRoute("Restore this version?"));
        pressIn(test::openDialogRoute("Restore this version?"), "Restore");
        // The form is checked only after the history has finished.
        test::await(std::move(history));
        QCOMPARE(app_->service.last("POST", "/sections/:id/revisions/:revisionId/restore")->param("revisionId"), revision);
        QCOMPARE(form->titleField()->text(), QString("Bones (first draft)"));
        QCOMPARE(form->descriptionField()->text(), QString("First notes"));
        QCOMPARE(form->backgroundPicker()->value(), std::optional<QString>("sky"));
        // One call for two presses of Restore in the history: the cancelled confirmation did not
        // count.
        QCOMPARE(restored, 1);
        // The title now differs from the "Bones" the form was opened with, yet the form is clean:
        // the restored values have become the ones it compares against.
        QVERIFY(test::openDialogRoute("Edit section")->isBarrierDismissible());
        // Shown over the dialog, which stays open.
        QTRY_COMPARE(SnackBarHost::of(*test::openDialogRoute("Edit section")).current()
                         ? SnackBarHost::of(*test::openDialogRoute("Edit section")).current()->text()
                         : QString(),
                     QString("Section restored."));
        // Restoring is not submitting, so closing the form afterwards yields no result.
        test::openDialogRoute("Edit section")->reject();
        QVERIFY(!test::await(std::move(result)));
    }

    void historyStates()
    {
        // Empty.
        auto empty = showRevisionHistoryDialog(window_.get(), share(container().read(adminCourseStructureRepositoryProvider)->listSectionRevisions("s1")));
        QTRY_VERIFY(test::openDialogRoute("History"));
        QTRY_VERIFY(historyShows("No earlier versions yet."));
        pressIn(test::openDialogRoute("History"), "Close");
        QVERIFY(!test::await(std::move(empty)));

        // Failed: the message, no retry.
        app_->service.script("GET", "/sections/:id/revisions", test::FakeResponse::json(404, QJsonObject{{"message", "Section not found."}}));
        auto failed = showRevisionHistoryDialog(window_.get(), share(container().read(adminCourseStructureRepositoryProvider)->listSectionRevisions("s1")));
        QTRY_VERIFY(test::openDialogRoute("History"));
        QTRY_VERIFY(historyShows("not found"));
        QCOMPARE(buttonLabels(test::openDialogRoute("History")), QStringList{"Close"});
        test::openDialogRoute("History")->reject();
        QVERIFY(!test::await(std::move(failed)));
    }

    // While the list is on its way the dialog shows the kit's ring; when it comes the dialog grows
    // to show its rows whole.
    void historyLoadsWithARingThenShowsEveryRow()
    {
        // The test holds the promise itself, so the dialog stays in its loading state until the
        // value is set below.
        SharedPromise<QList<ContentRevision>> pending;
        auto history = showRevisionHistoryDialog(window_.get(), pending.future());
        QTRY_VERIFY(test::openDialogRoute("History"));
        AppModalRoute *route = test::openDialogRoute("History");
        QTRY_VERIFY(test::isShownWhole(route->findChild<AppLoadingIndicator *>("revision-history-loading")));
        QList<ContentRevision> revisions;
        for (int version = 5; version >= 1; --version) {
            revisions.append(ContentRevision{.id = QString("r%1").arg(version), .version = version,
                                             .title = QString("Bones, version %1").arg(version),
                                             .snapshotAt = QDateTime(QDate(2026, 3, version), QTime(13, 5), Qt::UTC)});
        }
        pending.trySetValue(revisions);
        // The count is checked before the visibility, because all_of is true for an empty list and
        // would pass before any row exists.
        QTRY_COMPARE(route->findChildren<QWidget *>("revisionRow").size(), 5);
        // Looks the rows up afresh on each poll, since the dialog may still be growing after they
        // have been created.
        const auto everyRowWhole = [route] {
            const QList<QWidget *> rows = route->findChildren<QWidget *>("revisionRow");
            return std::all_of(rows.cbegin(), rows.cend(), [](const QWidget *row) { return test::isShownWhole(row); });
        };
        QTRY_VERIFY(everyRowWhole());
        QVERIFY(!route->findChild<AppLoadingIndicator *>("revision-history-loading"));
        route->reject();
        QVERIFY(!test::await(std::move(history)));
    }

    void emptyingTheDescriptionOfASectionClearsIt()
    {
        auto result = showSectionFormDialog(window_.get(), container(),
                                            linkOf("s1", "Bones", 1, QString("sky"), QString("Old notes")));
        SectionFormDialog *form = formIn("Edit section");
        QCOMPARE(form->descriptionField()->text(), QString("Old notes"));
        form->descriptionField()->setText("  ");
        form->submit();
        const auto chosen = test::await(std::move(result));
        QVERIFY(chosen);
        // An empty text, which the update sends so that the stored one goes.
        QCOMPARE(chosen->description, std::optional<QString>(QString()));
    }

    void aStoredDescriptionBeyondTheLimitIsNeverCut()
    {
        // 100 characters over the limit, as a text stored elsewhere might be. Loading it must keep
        // it whole, although typing could never produce it.
        const QString stored = QString(sectionDescriptionLimit + 100, QChar('a'));
        auto result = showSectionFormDialog(window_.get(), container(),
                                            linkOf("s1", "Bones", 1, QString("sky"), stored));
        SectionFormDialog *form = formIn("Edit section");
        admin_shared::AdminTextField *field = form->descriptionField();
        QCOMPARE(field->text(), stored);
        // It says so at once.
        const QString tooLong = QString("Must be at most %1 characters").arg(sectionDescriptionLimit);
        // Reads the message from a visible label, because the user must see it before any submit.
        // The result is empty if no such label is shown.
        const auto shownMessage = [field] {
            for (QLabel *label : field->findChildren<QLabel *>()) {
                if (label->isVisible() && label->text().startsWith("Must be at most")) {
                    return label->text();
                }
            }
            return QString();
        };
        QCOMPARE(shownMessage(), tooLong);

        // A keystroke neither cuts it nor makes it longer.
        field->textEdit()->setFocus();
        // With the cursor at the end, an accepted key would append and Backspace removes just the
        // last character, so both outcomes can be told from the text. After the Backspace it is
        // still 99 over the limit, so the second key is refused as well.
        field->textEdit()->moveCursor(QTextCursor::End);
        QTest::keyClick(field->textEdit(), Qt::Key_B);
        QCOMPARE(field->text(), stored);
        QTest::keyClick(field->textEdit(), Qt::Key_Backspace);
        QCOMPARE(field->text(), stored.left(stored.size() - 1));
        // Nor can it grow back once shortened.
        QTest::keyClick(field->textEdit(), Qt::Key_B);
        QCOMPARE(field->text(), stored.left(stored.size() - 1));

        // Saving is refused while it is too long; what is saved is what is shown.
        form->submit();
        QCOMPARE(field->error(), std::optional<QString>(tooLong));
        QVERIFY(test::openDialogRoute("Edit section"));
        // Exactly as long as the limit, which is still allowed. The closing "z" differs from the
        // stored run of "a", so the result can only be the new text.
        const QString shortened = stored.left(sectionDescriptionLimit - 1) + "z";
        field->setText(shortened);
        QVERIFY(!field->isOverLimit());
        form->submit();
        const auto chosen = test::await(std::move(result));
        QVERIFY(chosen);
        QCOMPARE(chosen->description, std::optional<QString>(shortened));
    }

    // All rows run against a limit of 10. Eight characters leave room for two, so of "xyz" only
    // "xy" goes in, at the cursor: "ab" + "xy" + "cdefgh". It is the inserted text that loses its
    // end, never the text already there.
    void typingStopsAtTheLimit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("room for all") << "abc" << 3 << "de" << "abcde";
        QTest::newRow("end of a paste dropped") << "abcdefgh" << 8 << "xyz" << "abcdefghxy";
        QTest::newRow("paste in the middle") << "abcdefgh" << 2 << "xyz" << "abxycdefgh";
        QTest::newRow("full") << "abcdefghij" << 4 << "x" << "abcdefghij";
    }
    void typingStopsAtTheLimit()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, inserted);
        QFETCH(QString, expected);
        admin_shared::AdminTextField field({.label = "Notes", .maxLength = 10, .multiLine = true, .showCounter = true});
        field.setText(start);
        // textCursor() returns a copy, but inserting through it changes the document itself. No
        // key event is involved, so the limit has to hold for any insertion and not just for
        // typing.
        QTextCursor at = field.textEdit()->textCursor();
        at.setPosition(cursor);
        at.insertText(inserted);
        QCOMPARE(field.text(), expected);
        QCOMPARE(field.counter()->text(), QString("%1/10").arg(expected.size()));
        QVERIFY(!field.isOverLimit());
    }

    // 13:05 UTC is 14:05 in Paris, as summer time has not begun on 2 March, and is written as 2:05
    // PM.
    void revisionTimeIsLocal()
    {
        const ContentRevision revision{.id = "r", .version = 4, .title = "T",
                                       .snapshotAt = QDateTime(QDate(2026, 3, 2), QTime(13, 5), Qt::UTC)};
        QCOMPARE(revisionSubtitle(revision), QString("Version 4 · 2 Mar 2026, 2:05 PM"));
    }
};

// Runs the private slots as tests, each function with a _data partner once per row. The moc
// include below is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(SectionFormTest)
#include "tst_section_form.moc"
