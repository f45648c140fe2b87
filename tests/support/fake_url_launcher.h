#pragma once

// A UrlLauncher for tests: records what would have been opened.

#include "platform/url_launcher.h"

#include <QList>

namespace vardek::test {

class FakeUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        opened_.append(url);
        return answer_;
    }

    // What openUrl answers (false: nothing could open it).
    void setAnswer(bool answer) { answer_ = answer; }
    const QList<QUrl> &opened() const { return opened_; }

private:
    QList<QUrl> opened_;
    bool answer_ = true;
};

} // namespace vardek::test
