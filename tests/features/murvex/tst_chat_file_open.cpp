// Opening chat files: private folders and files, safe names, only allowed types launched (others
// open their folder), one download for a double press, failures reported and retried.

#include "features/murvex/application/chat_file_opener.h"

#include "support/await.h"
#include "support/fake_url_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// The generic MIME type says nothing about the format. The default key means that cards in one
// test share the key f1 unless a caller passes another.
MurvexAttachment file(QString name, QString key = QStringLiteral("f1"))
{
    MurvexAttachment a;
    a.storageKey = std::move(key);
    a.kind = QStringLiteral("file");
    a.mimeType = QStringLiteral("application/octet-stream");
    a.name = std::move(name);
    return a;
}

} // namespace

class TestChatFileOpen : public QObject {
    Q_OBJECT
private slots:
    void writesPrivatelyAndLaunchesOnlyAllowedTypes_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("launchesFile");
        QTest::newRow("pdf") << "Syllabus.pdf" << "Syllabus.pdf" << true;
        // Each of / : * ? becomes one underscore, so the neighbours * and ? leave two:
        // a_b_c__.pdf. The extension survives, so the file still launches.
        QTest::newRow("reserved characters") << "a/b:c*?.pdf" << "a_b_c__.pdf" << true;
        // The separators become underscores, and the name check in the test also expects the
        // leading dot to turn into one, so the file on disk is _._.._.bashrc.
        QTest::newRow("path climbing") << "../../.bashrc" << ".._.._.bashrc" << false;
        // As a path this title would mean the parent folder, so the fallback name is used. That
        // name has no extension, and the folder is opened instead.
        QTest::newRow("dot dot") << ".." << "file" << false;
        QTest::newRow("shell script") << "setup.sh" << "setup.sh" << false;
        QTest::newRow("desktop entry") << "open-me.desktop" << "open-me.desktop" << false;
        QTest::newRow("archive") << "work.zip" << "work.zip" << true;
    }
    void writesPrivatelyAndLaunchesOnlyAllowedTypes()
    {
        QFETCH(QString, title);
        QFETCH(QString, written);
        QFETCH(bool, launchesFile);
        QTemporaryDir root;
        FakeUrlLauncher launcher;
        const QString path = openChatBytes(launcher, root.path(), title, "content");
        const QFileInfo info(path);
        QCOMPARE(info.fileName(), written.startsWith(u'.') ? QStringLiteral("_") + written.mid(1) : written);
        QCOMPARE(info.dir().dirName().left(5), QStringLiteral("chat-"));
        // One step up from the file's folder must be the root itself, so the chat- folder is a
        // direct child.
        QCOMPARE(QFileInfo(info.dir().path()).dir().path(), root.path());
        // Qt also reports flags for the current user, such as ReadUser. Masking with the owner,
        // group and other bits drops them, so the comparison can demand exactly owner read and
        // write.
        const auto unix = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                          | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(info.permissions() & unix, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(info.dir().path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QCOMPARE(launcher.opened.size(), 1);
        QCOMPARE(launcher.opened.first(), QUrl::fromLocalFile(launchesFile ? path : info.dir().path()));
        // Each open writes a new copy into a new folder.
        const QString again = openChatBytes(launcher, root.path(), title, "content");
        QVERIFY(QFileInfo(again).dir() != info.dir());
    }

    void doublePressDownloadsOnceAndFailuresAreShown()
    {
        QTemporaryDir root;
        FakeUrlLauncher launcher;
        int fetches = 0;
        SharedPromise<QByteArray> answer;
        ChatStoredFileState::Dependencies deps;
        // The task starts running when called, so the counter rises before the wait on the
        // promise. The captures are references, so these locals must outlive the card.
        deps.bytes = [&](QString) -> QCoro::Task<QByteArray> {
            ++fetches;
            const SharedFuture<QByteArray> future = answer.future();
            co_return co_await future;
        };
        deps.launcher = &launcher;
        deps.folder = root.path();
        ChatStoredFileState card(file(QStringLiteral("notes.pdf")), deps);
        QCOMPARE(card.actionTooltip(), QStringLiteral("Download"));
        card.open();
        // The promise is still unanswered, so this press meets a card that is already opening and
        // must not call bytes again.
        card.open();
        QVERIFY(card.opening());
        QCOMPARE(fetches, 1);
        // The waiting coroutine resumes inside this call: the checks below pass without a turn of
        // an event loop.
        answer.trySetValue(QByteArray(2048, 'x'));
        QVERIFY(!card.opening());
        QVERIFY(card.downloaded());
        QCOMPARE(*card.byteCount(), 2048);
        QCOMPARE(card.actionTooltip(), QStringLiteral("Open"));

        // The desktop refuses: the message shows, the card keeps what it knew and can retry.
        launcher.succeeds = false;
        QStringList messages;
        connect(&card, &ChatStoredFileState::failed, this, [&](const QString &m) { messages << m; });
        card.open();
        QCOMPARE(messages, QStringList{QStringLiteral("Couldn’t open this file.")});
        QVERIFY(card.downloaded());
        QVERIFY(!card.opening());

        // A fetch that fails shows the same message.
        ChatStoredFileState::Dependencies failing = deps;
        // The co_return is never reached, but it makes the lambda a coroutine, so the exception is
        // kept in the task and surfaces when awaited, not when the function is called.
        failing.bytes = [](QString) -> QCoro::Task<QByteArray> { throw std::runtime_error("404"); co_return {}; };
        ChatStoredFileState broken(file(QStringLiteral("gone.pdf")), failing);
        connect(&broken, &ChatStoredFileState::failed, this, [&](const QString &m) { messages << m; });
        broken.open();
        QCOMPARE(messages.size(), 2);
        // The first card downloaded under the same key f1, yet this one does not count as
        // downloaded.
        QVERIFY(!broken.downloaded());
    }

    void runFolderIsPrivate()
    {
        const QFileInfo folder(chatRunFolder());
        QVERIFY(folder.isDir());
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        // A second call must return the same folder, not create another.
        QCOMPARE(chatRunFolder(), folder.filePath());
        // This folder is not a QTemporaryDir, so the test removes it itself, after the last check
        // that needs it.
        QDir(folder.filePath()).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestChatFileOpen)
#include "tst_chat_file_open.moc"
