#pragma once

// Opens links and downloads outside the app: in the browser or the default application.

#include <QUrl>

namespace vardek {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // False when the address is not valid or nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The desktop's handlers (xdg-open and friends).
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace vardek
