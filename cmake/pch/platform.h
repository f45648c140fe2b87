// Precompiled header of vardek_platform: the Qt and standard headers the platform code uses most.
#pragma once
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
