#pragma once

// Generated pictures for the demo data (question and option photos): abstract shapes and
// gradients drawn here, so every picture is the project's own. Served by the fake provider
// service at "/api/v1/demo-media/<name>.png" without sign-in, like a public media host.

#include "support/fake_provider_service.h"

#include <QByteArray>
#include <QString>

namespace vardek::test {

// The picture of that name: the same name always gives the same picture.
QByteArray demoPicture(const QString &name);
// "/demo-media/<name>.png", relative to "/api/v1" (the quiz module makes it absolute).
QString demoMediaPath(const QString &name);
// Registers the route (again is harmless).
void installDemoMedia(FakeProviderService &service);

} // namespace vardek::test
