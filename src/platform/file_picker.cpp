#include "platform/file_picker.h"

#include "core/async/shared_future.h"
#include "core/system/page_overlay_port.h"

#include <QApplication>
#include <QFileDialog>

namespace vardek {

namespace {

// The window a dialog for `owner` opens over: the owner's own, else the active one.
QWidget *windowFor(const QPointer<QObject> &owner)
{
    if (auto *widget = qobject_cast<QWidget *>(owner.data())) {
        return widget->window();
    }
    return QApplication::activeWindow();
}

// Opens the dialog and completes with the chosen paths (empty when cancelled or destroyed
// unanswered). The dialog deletes itself once it has answered. A dialog opened for an owner is
// recorded with the owner's page, which closes it (unanswered) when it leaves.
SharedFuture<QStringList> answerOf(QFileDialog *dialog, const QPointer<QObject> &owner)
{
    SharedPromise<QStringList> answer;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) mutable {
        answer.trySetValue(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [answer]() mutable { answer.trySetValue(); });
    dialog->setWindowModality(Qt::WindowModal);
    if (owner) {
        recordPageOverlay(dialog, owner.data(), [guarded = QPointer<QFileDialog>(dialog)] {
            if (guarded) {
                guarded->reject();
            }
        });
    }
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
    auto *dialog = new QFileDialog(windowFor(options.owner), options.title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!options.nameFilters.isEmpty()) {
        dialog->setNameFilters(options.nameFilters);
    }
    const SharedFuture<QStringList> answer = answerOf(dialog, options.owner);
    co_return co_await answer;
}

QCoro::Task<QString> QtFilePicker::pickSaveLocation(SaveOptions options)
{
    auto *dialog = new QFileDialog(windowFor(options.owner), options.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.nameFilters.isEmpty()) {
        dialog->setNameFilters(options.nameFilters);
    }
    dialog->selectFile(options.suggestedName);
    const SharedFuture<QStringList> answer = answerOf(dialog, options.owner);
    const QStringList chosen = co_await answer;
    co_return chosen.value(0);
}

} // namespace vardek
