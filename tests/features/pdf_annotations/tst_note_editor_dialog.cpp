// The note editor dialog: titles and actions for a new note, an own note and another user's
// note, the Save rule, and what each way of closing returns.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/pdf_annotations/presentation/widgets/note_editor_dialog.h"
#include "support/await.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

using namespace vardek;
using namespace vardek::pdf_annotations;

namespace {

// Waits until the window is exposed, since the tests go on to check focus and send mouse clicks.
// Failure ends the run through qFatal because QVERIFY returns without a value and so cannot be
// used in a function that returns one. The caller owns the window, and the dialog opened inside it
// goes with it.
std::unique_ptr<QWidget> openWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qFatal("window not exposed");
    }
    return window;
}

// Returns the first button whose label matches exactly, or null when there is none.
AppButton *button(QWidget *root, const QString &label)
{
    for (AppButton *b : root->findChildren<AppButton *>()) {
        if (b->label() == label) {
            return b;
        }
    }
    return nullptr;
}

// The dialog's title as plain text (the label holds styled text).
QString title(QWidget *route)
{
    QTextDocument document;
    document.setHtml(route->findChild<AppDialogFrame *>()->titleLabel()->text());
    return document.toPlainText();
}

// The result keeps the order in which the buttons are found, so comparing it checks their sequence
// as well as which ones are present.
QStringList labels(QWidget *root)
{
    QStringList out;
    for (AppButton *b : root->findChildren<AppButton *>()) {
        out << b->label();
    }
    return out;
}

} // namespace

// Each test starts the dialog, holds on to the returned task, drives the widgets and awaits the
// task only after the closing click; awaiting earlier would wait for a click that has not been
// sent. The dialog is already in the window when the call returns, so its route can be looked up
// at once.
class NoteEditorDialogTest : public QObject {
    Q_OBJECT

private slots:
    void newNoteSavesOnlyRealText()
    {
        auto window = openWindow();
        auto task = showNoteEditorDialog(window.get());
        auto *route = window->findChild<AppModalRoute *>();
        QVERIFY(route);
        QCOMPARE(title(route), QStringLiteral("New note"));
        QCOMPARE(labels(route), (QStringList{"Cancel", "Save"}));
        auto *field = route->findChild<QPlainTextEdit *>(QStringLiteral("note-editor-field"));
        QVERIFY(field && !field->isReadOnly());
        QCOMPARE(field->placeholderText(), QStringLiteral("Write your note"));
        // Focus may arrive through the event loop, so it is polled for instead of read once.
        QTRY_VERIFY(field->hasFocus());

        AppButton *save = button(route, QStringLiteral("Save"));
        QVERIFY(!save->isEnabled());
        // Blanks alone do not count as text, so Save stays disabled.
        field->setPlainText(QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        field->setPlainText(QStringLiteral("  Remember this  "));
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        const auto result = test::await(std::move(task));
        // The text comes back with its outer blanks: trimming decides whether Save is enabled, not
        // what is saved.
        QVERIFY(result && *result == (NoteEditorResult{NoteEditorAction::save, QStringLiteral("  Remember this  ")}));
    }

    void ownNoteOffersDelete()
    {
        auto window = openWindow();
        auto task = showNoteEditorDialog(window.get(), QStringLiteral("old text"));
        auto *route = window->findChild<AppModalRoute *>();
        QCOMPARE(title(route), QStringLiteral("Note"));
        QCOMPARE(labels(route), (QStringList{"Delete", "Cancel", "Save"}));
        QCOMPARE(route->findChild<QPlainTextEdit *>(QStringLiteral("note-editor-field"))->toPlainText(),
                 QStringLiteral("old text"));
        QTest::mouseClick(button(route, QStringLiteral("Delete")), Qt::LeftButton);
        const auto result = test::await(std::move(task));
        // Deleting returns an empty text even though the field still held "old text".
        QVERIFY(result && *result == (NoteEditorResult{NoteEditorAction::deleteNote, QString()}));
    }

    void anotherUsersNoteIsReadOnly()
    {
        auto window = openWindow();
        auto task = showNoteEditorDialog(window.get(), QStringLiteral("Instructor tip"), /*readOnly=*/true);
        auto *route = window->findChild<AppModalRoute *>();
        QCOMPARE(title(route), QStringLiteral("Instructor note"));
        QCOMPARE(labels(route), QStringList{"Close"});
        auto *field = route->findChild<QPlainTextEdit *>(QStringLiteral("note-editor-field"));
        QVERIFY(field->isReadOnly());
        QVERIFY(!field->hasFocus());
        QTest::mouseClick(button(route, QStringLiteral("Close")), Qt::LeftButton);
        // Closing a read-only note gives an empty result, the same as Cancel and the barrier do.
        QVERIFY(!test::await(std::move(task)));
    }

    void theBarrierAndCancelReturnNothing()
    {
        auto window = openWindow();
        auto barrier = showNoteEditorDialog(window.get(), QStringLiteral("x"));
        // The point is relative to the route, close to its top left corner and clear of the
        // dialog, so the click lands on the barrier.
        QTest::mouseClick(window->findChild<AppModalRoute *>(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!test::await(std::move(barrier)));
        // The route can outlast the result for a moment. Without this wait the next lookup could
        // find the old route instead of the one for the second dialog.
        QTRY_VERIFY(!window->findChild<AppModalRoute *>());

        auto cancelled = showNoteEditorDialog(window.get());
        QTest::mouseClick(button(window->findChild<AppModalRoute *>(), QStringLiteral("Cancel")), Qt::LeftButton);
        QVERIFY(!test::await(std::move(cancelled)));
    }
};

QTEST_MAIN(NoteEditorDialogTest)
#include "tst_note_editor_dialog.moc"
