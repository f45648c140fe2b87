// Precompiled header of the features' data layers: repositories over the service (no widgets).
#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>
