#pragma once

// GET "/app/config" of the fake provider service: the app configuration that the update gate
// reads ("minSupportedBuild", "latestBuild", "macosDownloadUrl"). The route needs no token. The
// answer's "data" is whatever setConfig was given, so tests can also send a list, a text or
// numbers with fractions.
//
//     auto &appConfig = service.addModule<AppConfigModule>();
//     appConfig.setConfig(QJsonObject{{"minSupportedBuild", 3}, {"latestBuild", 5}});

#include "support/fake_provider_service.h"

#include <QJsonValue>

namespace vardek::test {

class AppConfigModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    // This build is the newest and supported; a download link is given.
    void seedDemoData(FakeProviderService &service) override;

    void setConfig(const QJsonValue &data) { config_ = data; }
    const QJsonValue &config() const { return config_; }

    static QJsonObject demoConfig();

private:
    // Until set: no minimum and no newer build.
    QJsonValue config_ = QJsonObject{{QStringLiteral("minSupportedBuild"), 0}, {QStringLiteral("latestBuild"), 0}};
};

} // namespace vardek::test
