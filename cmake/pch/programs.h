// Precompiled header of the programs on top of the library: tests, tools and benchmarks.
#pragma once
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
