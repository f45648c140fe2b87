#pragma once

// Opens addresses outside the app: a web address in the browser, a file in its default
// application.

#include <QUrl>

namespace vardek {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // False when the system could not open it.
    virtual bool open(const QUrl &url) = 0;
};

// Through QDesktopServices.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool open(const QUrl &url) override;
};

} // namespace vardek
