/*
 * Answers both dialogs from queues; the request is recorded and its answer taken before the wait,
 * so overlapping calls get their answers in the order they were made.
 */
#include "support/fake_file_picker.h"

#include "support/next_turn.h"

namespace vardek::test {

QCoro::Task<QStringList> FakeFilePicker::pickFiles(OpenOptions options)
{
    openRequests_.append(std::move(options));
    const QStringList answer = fileAnswers_.isEmpty() ? QStringList() : fileAnswers_.takeFirst();
    co_await nextTurn();
    co_return answer;
}

QCoro::Task<QString> FakeFilePicker::pickSaveLocation(SaveOptions options)
{
    saveRequests_.append(std::move(options));
    const QString answer = saveAnswers_.isEmpty() ? QString() : saveAnswers_.takeFirst();
    co_await nextTurn();
    co_return answer;
}

} // namespace vardek::test
