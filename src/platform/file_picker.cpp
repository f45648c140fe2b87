#include "platform/file_picker.h"

#include "core/async/shared_future.h"

#include <QApplication>
#include <QFileDialog>

namespace vardek {

namespace {

// Opens the dialog and completes with the chosen paths (empty when cancelled or destroyed
// unanswered). The dialog deletes itself once it has answered.
SharedFuture<QStringList> answerOf(QFileDialog *dialog)
{
    SharedPromise<QStringList> answer;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) mutable {
        answer.trySetValue(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [answer]() mutable { answer.trySetValue(); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return answer.future();
}

} // namespace

QString FilePicker::imageNameFilter()
{
    return QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.heic *.bmp)");
}

QCoro::Task<QStringList> QtFilePicker::pickFiles(OpenOptions options)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), options.title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!options.nameFilters.isEmpty()) {
        dialog->setNameFilters(options.nameFilters);
    }
    const SharedFuture<QStringList> answer = answerOf(dialog);
    co_return co_await answer;
}

QCoro::Task<QString> QtFilePicker::pickSaveLocation(SaveOptions options)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), options.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.nameFilters.isEmpty()) {
        dialog->setNameFilters(options.nameFilters);
    }
    dialog->selectFile(options.suggestedName);
    const SharedFuture<QStringList> answer = answerOf(dialog);
    const QStringList chosen = co_await answer;
    co_return chosen.value(0);
}

} // namespace vardek
