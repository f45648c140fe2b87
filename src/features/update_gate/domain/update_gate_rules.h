#pragma once

// The update gate's rules: how the service's app configuration reads, what it means for this
// build, and which download links may be opened.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vardek {

// The keys of GET "/app/config" that the gate reads.
struct AppUpdateConfig {
    int minSupportedBuild = 0; // 0: no minimum
    int latestBuild = 0;
    std::optional<QString> updateLink;

    friend bool operator==(const AppUpdateConfig &, const AppUpdateConfig &) = default;

    static AppUpdateConfig fromJson(const QJsonObject &data);
};

// A build number of the configuration: a JSON number cut toward zero; anything else reads as 0.
int readBuildNumber(const QJsonValue &value);

// The trimmed "macosDownloadUrl" when it is text that is not empty after trimming.
std::optional<QString> updateLinkForPlatform(const QJsonObject &config);

struct UpdateDecision {
    bool required = false;  // the build is below the minimum: the app is blocked
    bool available = false; // a newer build exists that was not dismissed: the bar is offered

    friend bool operator==(const UpdateDecision &, const UpdateDecision &) = default;
};

// What the configuration means for this build. None when the build is below 1 (unknown): such a
// build is never gated. Required when a minimum is set (at least 1) and the build is below it;
// otherwise available when the build is below the latest and the latest is not the dismissed
// build.
std::optional<UpdateDecision> decideUpdate(int build, const AppUpdateConfig &config, std::optional<int> dismissed);

// Only a well-formed https address with a host is opened; anything else the service might send
// (another scheme, a local file, a script) is never handed to the system.
bool isLaunchableUpdateLink(const QString &link);

} // namespace vardek
