/*
 * Serves one JSON value, config_, which the handler reads on each request, so a value set after
 * install() appears in the next answer.
 */
#include "support/app_config_module.h"

#include "core/config/build_config.h"

namespace vardek::test {

void AppConfigModule::install(FakeProviderService &service)
{
    service.route("GET", QStringLiteral("/app/config"),
                  [this](const RecordedRequest &) { return FakeProviderService::ok(config_); });
}

void AppConfigModule::seedDemoData(FakeProviderService &)
{
    config_ = demoConfig();
}

QJsonObject AppConfigModule::demoConfig()
{
    // latestBuild follows kBuildNumber, so the demo data needs no change for a new build.
    return QJsonObject{
        {QStringLiteral("minSupportedBuild"), 1},
        {QStringLiteral("latestBuild"), config::kBuildNumber},
        {QStringLiteral("macosDownloadUrl"), QStringLiteral("https://downloads.halvora.example/vardek/macos/latest")},
    };
}

} // namespace vardek::test
