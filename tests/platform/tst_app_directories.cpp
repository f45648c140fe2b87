// The app's directories: its data folder, and a private temporary folder that goes with the run.

#include "platform/app_directories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace vardek;

// Runs StandardAppDirectories against the real file system, in the test mode of QStandardPaths:
// the temporary folder must vanish with the object that made it, and the data folder must be made
// anew after it was deleted.
class AppDirectoriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Never the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
    }

    void theTemporaryFolderIsPrivateAndGoesWithTheRun()
    {
        QString path;
        {
            StandardAppDirectories directories;
            path = directories.temporary();
            QVERIFY(!path.isEmpty());
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(path.startsWith(QDir::tempPath() + QLatin1Char('/')));
            // Qt also reports the current user's rights as the User bits; with those masked off,
            // exactly read, write and execute for the owner (0700) must remain.
            QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // A file inside means that the removal has to cope with a folder that is not empty.
            QFile copy(QDir(path).filePath(QStringLiteral("attachment.m4a")));
            QVERIFY(copy.open(QIODevice::WriteOnly));
            // Another run has a folder of its own.
            QVERIFY(StandardAppDirectories().temporary() != path);
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    void theDataFolderIsTheUsersAndIsMadeWhenMissing()
    {
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Deleted first, so that finding the folder below is the work of the class.
        QDir(expected).removeRecursively();

        StandardAppDirectories directories;

        QCOMPARE(directories.applicationSupport(), expected);
        QVERIFY(QFileInfo(expected).isDir());
    }
};

QTEST_MAIN(AppDirectoriesTest)
#include "tst_app_directories.moc"
