// Precompiled header of the programs on top of the library: tools, benchmarks, the test support.
#pragma once
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
