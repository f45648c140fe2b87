// The file picker over QFileDialog: the answer of the dialog the user sees, without a nested
// event loop.

#include "platform/file_picker.h"
#include "support/await.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

// The dialog the picker opened, once it is shown.
QFileDialog *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

class FilePickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(folder_.isValid());
        QFile file(folder_.filePath(QStringLiteral("photo.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void theChosenFileIsTheAnswer()
    {
        QtFilePicker picker;
        FilePicker::OpenOptions options;
        options.title = QStringLiteral("Attach a photo");
        options.nameFilters = QStringList{FilePicker::imageNameFilter()};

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
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QtFilePicker picker;

        const auto answer = share(picker.pickFiles({}));
        QTRY_VERIFY(shownDialog());
        // Over the app's window, and modal to it.
        QCOMPARE(shownDialog()->parentWidget(), window.get());
        QCOMPARE(shownDialog()->windowModality(), Qt::WindowModal);
        if (windowClosed) {
            window.reset();
        } else {
            shownDialog()->reject();
        }

        QCOMPARE(awaitFuture(answer), QStringList());
    }

private:
    QTemporaryDir folder_;
};

QTEST_MAIN(FilePickerTest)
#include "tst_file_picker.moc"
