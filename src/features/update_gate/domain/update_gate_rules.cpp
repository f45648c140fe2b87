/*
 * Turns the service's JSON into a configuration and compares that with a build number, without
 * keeping any state. Reading is lenient: a missing or mistyped field becomes 0 or no link rather
 * than an error.
 */
#include "features/update_gate/domain/update_gate_rules.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vardek {

AppUpdateConfig AppUpdateConfig::fromJson(const QJsonObject &data)
{
    return AppUpdateConfig{
        .minSupportedBuild = readBuildNumber(data.value(QLatin1String("minSupportedBuild"))),
        .latestBuild = readBuildNumber(data.value(QLatin1String("latestBuild"))),
        .updateLink = updateLinkForPlatform(data),
    };
}

int readBuildNumber(const QJsonValue &value)
{
    // Text such as "42" is not converted; it reads as 0, which as a minimum means none.
    if (!value.isDouble()) {
        return 0;
    }
    // 41.9 becomes 41. Casting a double beyond the range of int is undefined, so the clamp has to
    // come before the cast.
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number)) {
        return 0;
    }
    // Out-of-range numbers are held at the ends of the range rather than wrapping.
    return static_cast<int>(std::clamp(number, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

std::optional<QString> updateLinkForPlatform(const QJsonObject &config)
{
    const QJsonValue link = config.value(QLatin1String("macosDownloadUrl"));
    if (!link.isString()) {
        return std::nullopt;
    }
    const QString trimmed = link.toString().trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<UpdateDecision> decideUpdate(int build, const AppUpdateConfig &config, std::optional<int> dismissed)
{
    // Differs from a decision with both flags false: the controller applies that one, but on
    // nullopt it leaves its state alone.
    if (build < 1) {
        return std::nullopt;
    }
    const bool required = config.minSupportedBuild >= 1 && build < config.minSupportedBuild;
    // With build 10 and latest 12, a dismissed 12 hides the offer and latest 13 brings it back. An
    // empty dismissed value differs from every number.
    const bool available = !required && build < config.latestBuild && dismissed != config.latestBuild;
    return UpdateDecision{.required = required, .available = available};
}

bool isLaunchableUpdateLink(const QString &link)
{
    // Strict mode rejects malformed links instead of repairing them.
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace vardek
