#pragma once

// A ShareSheet for tests: records what was shared and which copies were asked for; a copy request
// answers, on a later turn of the event loop, with the next path the test queued (none: the user
// cancelled). Nothing is copied.

#include "platform/share_sheet.h"

#include <QList>
#include <QStringList>

namespace vardek::test {

class FakeShareSheet final : public ShareSheet {
public:
    struct CopyRequest {
        QString filePath;
        QString suggestedName;

        friend bool operator==(const CopyRequest &, const CopyRequest &) = default;
    };

    bool shareFile(const QString &filePath) override;
    QCoro::Task<QString> saveCopy(QString filePath, QString suggestedName) override;

    void answerSaveCopy(QString path) { copyAnswers_.append(std::move(path)); }
    const QStringList &shared() const { return shared_; }
    const QList<CopyRequest> &copyRequests() const { return copyRequests_; }

private:
    QStringList shared_;
    QList<CopyRequest> copyRequests_;
    QStringList copyAnswers_;
};

} // namespace vardek::test
