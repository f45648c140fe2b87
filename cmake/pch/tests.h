// Precompiled header of the tests: the programs' headers and QtTest's.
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
