#pragma once

// main() for tests that show web pages. The web engine runs headless here: offscreen platform,
// no sandbox (test machines and containers often lack the namespaces it needs), software GL
// ("--disable-gpu"), and shared OpenGL contexts set before the application object, as the
// program's host does.

#include "platform/host_startup.h"

#include <QApplication>
#include <QTest>

#define VARDEK_WEB_ENGINE_TEST_MAIN(TestObject)                                                                    \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {                                                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                               \
        }                                                                                                          \
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                                               \
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {                                           \
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");                                                \
        }                                                                                                          \
        vardek::launch::prepareAllocator();                                                                    \
        QApplication application(argc, argv);                                                                      \
        TestObject test;                                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return QTest::qExec(&test, argc, argv);                                                                    \
    }
