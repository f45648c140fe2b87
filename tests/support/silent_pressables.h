#pragma once

// The pressables under a widget that something listens to (their tapped() is connected) but
// whose taps are off: a click on one does nothing. Screen tests run it over a built screen.
// (Only the test looks at the connections; what a pressable does never depends on them.)

#include "core/widgets/buttons/app_pressable.h"

#include <QList>
#include <QMetaMethod>
#include <QWidget>

namespace vardek::test {

namespace detail {

// QObject::isSignalConnected through a class that may name it.
struct SignalProbe : QObject {
    static bool connected(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalProbe::isSignalConnected))(signal);
    }
};

} // namespace detail

inline QList<AppPressable *> silentPressables(const QWidget *root)
{
    static const QMetaMethod tapped = QMetaMethod::fromSignal(&AppPressable::tapped);
    QList<AppPressable *> silent;
    for (AppPressable *pressable : root->findChildren<AppPressable *>()) {
        if (!pressable->isTapEnabled() && detail::SignalProbe::connected(pressable, tapped)) {
            silent.append(pressable);
        }
    }
    return silent;
}

// Their names (object names, else class names), for a failure message.
inline QString describe(const QList<AppPressable *> &pressables)
{
    QStringList names;
    for (const AppPressable *pressable : pressables) {
        names.append(pressable->objectName().isEmpty() ? QString::fromLatin1(pressable->metaObject()->className())
                                                       : pressable->objectName());
    }
    return names.join(QStringLiteral(", "));
}

} // namespace vardek::test
