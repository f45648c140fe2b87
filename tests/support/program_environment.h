#pragma once

// The environment in which tests start the real program: offscreen, with empty application-data
// folders under `home` and a session bus that leads nowhere, so no keychain is reached and it
// starts signed out, reporting its first frame (platform/first_frame_report.h).

#include "platform/first_frame_report.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace vardek::test {

inline QProcessEnvironment programEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    environment.insert(QString::fromLatin1(kReportFirstFrameVariable), QStringLiteral("1"));
    return environment;
}

} // namespace vardek::test
