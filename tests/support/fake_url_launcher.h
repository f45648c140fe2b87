#pragma once

// A URL launcher for tests: records what it was asked to open and opens nothing.

#include "platform/url_launcher.h"

#include <QList>

namespace vardek::test {

class FakeUrlLauncher final : public UrlLauncher {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return succeeds;
    }

    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace vardek::test
