// Precompiled header of the features' application layers: providers and controllers (no widgets).
#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
