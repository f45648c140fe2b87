// The file picker over QFileDialog: the answer of the dialog the user sees, without a nested
// event loop, and a dialog that goes with the page it was opened for.

#include "core/router/navigator.h"
#include "core/router/router.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "platform/file_picker.h"
#include "support/await.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

// The dialog the picker opened, once it is shown.
QFileDialog *shownDialog()
{
    // The picker does not hand out its dialog, so it is looked for among the top-level widgets; a
    // dialog is one even when it has a parent. The visibility check passes over a dialog that is
    // hidden but not yet deleted.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

// The tests share one pattern: ask for a file, keep the future, wait until the dialog is on
// screen, act on it as the user would, then await the answer. Where a dialog is accepted, the call
// goes through QDialog because QFileDialog makes accept() protected; it is virtual, so
// QFileDialog's own version still runs.
class FilePickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(folder_.isValid());
        // Runs before each test and each data row. Opening for writing creates the file or empties
        // it, so the dialogs have an existing file to choose.
        QFile file(folder_.filePath(QStringLiteral("photo.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void theChosenFileIsTheAnswer()
    {
        QtFilePicker picker;
        FilePicker::OpenOptions options;
        options.title = QStringLiteral("Attach a photo");
        options.nameFilters = QStringList{FilePicker::imageNameFilter()};

        // This has to return before a choice is made, since the test itself makes the choice
        // further down; a picker that ran a nested event loop would hang here.
        const auto answer = share(picker.pickFiles(options));
        QTRY_VERIFY(shownDialog());
        QFileDialog *dialog = shownDialog();
        QCOMPARE(dialog->windowTitle(), options.title);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->nameFilters(), options.nameFilters);
        dialog->setDirectory(folder_.path());
        dialog->selectFile(folder_.filePath(QStringLiteral("photo.png")));
        // As the dialog's own button does it.
        static_cast<QDialog *>(dialog)->accept();

        QCOMPARE(awaitFuture(answer), QStringList{folder_.filePath(QStringLiteral("photo.png"))});
        // The answer may come before the dialog is hidden, so this is waited for.
        QTRY_VERIFY(!shownDialog());
    }

    void theSaveLocationIsTheAnswer()
    {
        QtFilePicker picker;
        FilePicker::SaveOptions options;
        options.suggestedName = QStringLiteral("Lesson 1.pdf");

        const auto answer = share(picker.pickSaveLocation(options));
        QTRY_VERIFY(shownDialog());
        QFileDialog *dialog = shownDialog();
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->setDirectory(folder_.path());
        // A bare name is taken relative to the directory set above. No test creates this file, so
        // accept() does not stop to ask about overwriting.
        dialog->selectFile(QStringLiteral("Lesson 1.pdf"));
        // As the dialog's own button does it.
        static_cast<QDialog *>(dialog)->accept();

        QCOMPARE(awaitFuture(answer), folder_.filePath(QStringLiteral("Lesson 1.pdf")));
    }

    void aDialogClosedWithoutAChoiceAnswersEmpty_data()
    {
        QTest::addColumn<bool>("windowClosed");
        QTest::newRow("the user cancels") << false;
        QTest::newRow("the window goes away with its dialog") << true;
    }

    void aDialogClosedWithoutAChoiceAnswersEmpty()
    {
        QFETCH(bool, windowClosed);
        auto window = std::make_unique<QWidget>();
        window->show();
        window->activateWindow();
        // The options name no owner, and the dialog is expected over this window, so it has to be
        // the active one before the picker is asked.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QtFilePicker picker;

        const auto answer = share(picker.pickFiles({}));
        QTRY_VERIFY(shownDialog());
        // Over the app's window, and modal to it.
        QCOMPARE(shownDialog()->parentWidget(), window.get());
        QCOMPARE(shownDialog()->windowModality(), Qt::WindowModal);
        if (windowClosed) {
            // Deleting the window deletes the dialog as its child, without an accept or a reject.
            // The future must be answered all the same, or the await below would not end.
            window.reset();
        } else {
            shownDialog()->reject();
        }

        QCOMPARE(awaitFuture(answer), QStringList());
    }

    // A dialog opened for a widget of a page goes when the page leaves the navigator (a back
    // request, or the session's end sending the router elsewhere), also when the widget is inside
    // a dialog the page opened: it answers empty and nothing chosen lands after the page has gone.
    void aDialogGoesWithThePageThatOpenedIt_data()
    {
        QTest::addColumn<bool>("fromAModal");
        QTest::addColumn<bool>("save");
        QTest::newRow("a page's button, open") << false << false;
        QTest::newRow("a page's button, save") << false << true;
        QTest::newRow("inside a dialog of the page") << true << false;
    }
    void aDialogGoesWithThePageThatOpenedIt()
    {
        QFETCH(bool, fromAModal);
        QFETCH(bool, save);
        // Set by the page builder below and cleared by Qt when the label is deleted. It is
        // declared before the router, whose route holds a reference to it.
        QPointer<QWidget> upload;
        Router router({{QStringLiteral("/home"), [](const RouteMatch &) { return new QLabel(QStringLiteral("Home")); }},
                       {QStringLiteral("/upload"),
                        [&upload](const RouteMatch &) {
                            auto *page = new QWidget;
                            auto *column = new QVBoxLayout(page);
                            upload = new QLabel(QStringLiteral("Hand in"));
                            column->addWidget(upload);
                            return page;
                        }}},
                      QStringLiteral("/home"), Router::Redirect());
        Navigator navigator(router);
        router.start();
        navigator.resize(800, 600);
        navigator.show();
        router.push(QStringLiteral("/upload"));
        QTRY_VERIFY(upload);
        QObject *owner = upload.data();
        // In this case the owner is a label inside the modal, which is not the page's own widget,
        // yet the file dialog must still go with the page.
        if (fromAModal) {
            const AppModalBuilder builder = [](AppModalRoute &) -> QWidget * { return new QLabel(QStringLiteral("Import")); };
            (void)openAppModal(upload, builder, AppModalRoute::Options{});
            AppModalRoute *modal = nullptr;
            // The assignment is inside the macro because the search is repeated until the modal
            // has appeared; the last result is kept for the lines below.
            QTRY_VERIFY((modal = navigator.findChild<AppModalRoute *>()) != nullptr);
            owner = modal->findChild<QLabel *>();
            QVERIFY(owner);
        }
        QtFilePicker picker;
        // The two pickers answer with different types, so each has its own optional and just one
        // is filled in a row.
        std::optional<SharedFuture<QStringList>> answer;
        std::optional<SharedFuture<QString>> saved;
        if (save) {
            FilePicker::SaveOptions options;
            options.suggestedName = QStringLiteral("Lesson 1.pdf");
            options.owner = owner;
            saved = share(picker.pickSaveLocation(options));
        } else {
            FilePicker::OpenOptions options;
            options.owner = owner;
            answer = share(picker.pickFiles(options));
        }
        QTRY_VERIFY(shownDialog());
        // Over the owner's window.
        QCOMPARE(shownDialog()->parentWidget(), qobject_cast<QWidget *>(owner)->window());
        QPointer<QFileDialog> dialog = shownDialog();
        dialog->setDirectory(folder_.path());
        // A file is selected but never accepted. If closing the dialog took the selection for a
        // choice, the answer below would be photo.png instead of empty.
        dialog->selectFile(folder_.filePath(QStringLiteral("photo.png")));

        // One pop has to bring the router back to /home, also in the row where a modal is open on
        // the page.
        navigator.pop();
        QCOMPARE(router.currentLocation().path, QStringLiteral("/home"));
        // Right after the pop, with no event loop in between, the dialog must be off the screen;
        // it may still exist as a hidden widget. That it is also deleted is checked at the end,
        // with time allowed for it.
        QVERIFY(!dialog || !dialog->isVisible());
        if (save) {
            QCOMPARE(awaitFuture(*saved), QString());
        } else {
            QCOMPARE(awaitFuture(*answer), QStringList());
        }
        QTRY_VERIFY(!dialog);
    }

private:
    // One folder for the whole class; QTemporaryDir removes it with its files when the test object
    // is destroyed.
    QTemporaryDir folder_;
};

QTEST_MAIN(FilePickerTest)
#include "tst_file_picker.moc"
