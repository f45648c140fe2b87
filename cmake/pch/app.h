// Precompiled header of vardek_app (src/app): the library's entry and root view.
#pragma once
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
