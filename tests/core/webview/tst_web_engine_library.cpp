// The web engine is loaded only when a web page is first needed: the program and its library
// start without it, a missing library is reported with its reason, and the library that loads
// brings the engine with it.

#include "core/webview/web_engine_library.h"

#include <QFile>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;

namespace {

bool engineIsMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return false;
    }
    return maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

class WebEngineLibraryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs first: nothing has asked for a web page yet.
    void theEngineIsNotLoadedAtStart() { QVERIFY(!engineIsMapped()); }

    void aMissingLibraryIsReportedWithItsReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("no such file") << "vardek_webengine" << QByteArray();
        QTest::newRow("not a library") << "libvardek_webengine.so" << QByteArray("garbage");
    }
    void aMissingLibraryIsReportedWithItsReason()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QTemporaryDir directory;
        if (!contents.isEmpty()) {
            QFile file(directory.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        const WebEngineLibrary library = loadWebEngineLibrary(directory.filePath(QStringLiteral("vardek_webengine")));
        QVERIFY(!library.available());
        QVERIFY(library.reason.startsWith(QStringLiteral("The web engine library could not be loaded: ")));
        QVERIFY(!engineIsMapped());
    }

    // The engine shares its OpenGL contexts with one the loading made for it (the program's start
    // makes none, which would load the system's OpenGL driver): it finds it when it loads, and
    // does not start as if loaded from a plug-in, without it.
    void theLibraryBesideTheAppBringsTheEngine()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("initialized from a plugin")));
        const WebEngineLibrary library = loadWebEngineLibrary(defaultWebEngineLibraryPath());
        QVERIFY(QOpenGLContext::globalShareContext());
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QVERIFY2(library.available(), qPrintable(library.reason));
        QVERIFY(library.reason.isEmpty());
        QVERIFY(engineIsMapped());
        QCOMPARE(loadWebEngineLibrary(defaultWebEngineLibraryPath()).factory, library.factory);
    }
};

QTEST_MAIN(WebEngineLibraryTest)
#include "tst_web_engine_library.moc"
