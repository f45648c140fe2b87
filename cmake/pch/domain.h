// Precompiled header of the features' domain layers: records and rules (Qt Core only).
#pragma once
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>
