#pragma once

// A FilePicker for tests: answers from queues the test fills (an empty queue answers as a
// cancelled dialog), on a later turn of the event loop, and records every request.

#include "platform/file_picker.h"

#include <QList>

namespace vardek::test {

class FakeFilePicker final : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(OpenOptions options) override;
    QCoro::Task<QString> pickSaveLocation(SaveOptions options) override;

    void answerFiles(QStringList paths) { fileAnswers_.append(std::move(paths)); }
    void answerSaveLocation(QString path) { saveAnswers_.append(std::move(path)); }

    const QList<OpenOptions> &openRequests() const { return openRequests_; }
    const QList<SaveOptions> &saveRequests() const { return saveRequests_; }

private:
    QList<QStringList> fileAnswers_;
    QList<QString> saveAnswers_;
    QList<OpenOptions> openRequests_;
    QList<SaveOptions> saveRequests_;
};

} // namespace vardek::test
