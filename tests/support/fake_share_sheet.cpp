/*
 * Logs each request; shares succeed at once, while copies take a queued answer.
 */
#include "support/fake_share_sheet.h"

#include "support/next_turn.h"

namespace vardek::test {

bool FakeShareSheet::shareFile(const QString &filePath)
{
    shared_.append(filePath);
    return true;
}

QCoro::Task<QString> FakeShareSheet::saveCopy(QString filePath, QString suggestedName)
{
    copyRequests_.append(CopyRequest{filePath, suggestedName});
    // Taken before the wait, so overlapping requests get answers in call order.
    const QString answer = copyAnswers_.isEmpty() ? QString() : copyAnswers_.takeFirst();
    co_await nextTurn();
    co_return answer;
}

} // namespace vardek::test
