// Sharing on the Linux desktop: the file's folder opens; "save a copy" writes a whole copy where
// the user chose.

#include "platform/share_sheet.h"
#include "support/await.h"
#include "support/fake_file_picker.h"
#include "support/fake_url_launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

// A failed check leaves only this helper, not the test that called it; the failure is still
// recorded against that test.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// A file that is missing or cannot be opened reads as empty bytes, the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are built in the order they are declared, so both folders, the launcher and the picker
// must stay above the sheet and the document path that use them. The two temporary folders go away
// with the fixture.
struct Fixture {
    QTemporaryDir documents;
    QTemporaryDir chosen;
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    DesktopShareSheet sheet{launcher, picker};
    QString document = documents.filePath(QStringLiteral("lesson-1.pdf"));
    // Larger than one read of the copy.
    QByteArray content = QByteArray("%PDF-1.7 ").repeated(300000);

    // Runs after the member initialisers, so path and content are ready: 9 bytes repeated 300,000
    // times make a document of 2,700,000 bytes.
    Fixture() { writeFile(document, content); }
};

} // namespace

class ShareSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharingOpensTheFilesFolder()
    {
        Fixture fixture;

        QVERIFY(fixture.sheet.shareFile(fixture.document));

        // The launcher gets the address of the folder that holds the document, not that of the
        // document itself.
        QCOMPARE(fixture.launcher->opened, QList<QUrl>{QUrl::fromLocalFile(fixture.documents.path())});
    }

    void sharingFailsWithoutFileOrFileManager()
    {
        Fixture fixture;
        QVERIFY(!fixture.sheet.shareFile(fixture.documents.filePath(QStringLiteral("missing.pdf"))));
        QVERIFY(fixture.launcher->opened.isEmpty());

        // The missing file was tried first, while the launcher still worked, so each refusal has
        // one cause of its own.
        fixture.launcher->succeeds = false;
        QVERIFY(!fixture.sheet.shareFile(fixture.document));
    }

    void aCopyIsWrittenWhereTheUserChose_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("new file") << false;
        QTest::newRow("replacing a file") << true;
    }

    void aCopyIsWrittenWhereTheUserChose()
    {
        QFETCH(bool, targetExists);
        Fixture fixture;
        const QString target = fixture.chosen.filePath(QStringLiteral("My lesson.pdf"));
        if (targetExists) {
            writeFile(target, QByteArray("older and longer content than a few bytes"));
        }
        // The answer has to be in place before the copy starts, because the sheet asks the picker
        // during that call.
        fixture.picker->answerSaveLocation(target);

        const QString saved =
            vardek::test::await(fixture.sheet.saveCopy(fixture.document, QStringLiteral("Lesson 1.pdf")));

        QCOMPARE(saved, target);
        QCOMPARE(readFile(target), fixture.content);
        QCOMPARE(fixture.picker->saveRequests().size(), 1);
        QCOMPARE(fixture.picker->saveRequests().constFirst().suggestedName, QStringLiteral("Lesson 1.pdf"));
        // The original stays.
        QCOMPARE(readFile(fixture.document), fixture.content);
    }

    void cancellingWritesNothing()
    {
        // The picker gets no answer here, which stands for a user who closes the dialog.
        Fixture fixture;

        const QString saved =
            vardek::test::await(fixture.sheet.saveCopy(fixture.document, QStringLiteral("Lesson 1.pdf")));

        // A null and an empty string compare equal in Qt, so this accepts either.
        QCOMPARE(saved, QString());
        QCOMPARE(QDir(fixture.chosen.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void aCopyThatCannotBeMadeLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<bool>("sourceMissing");
        QTest::newRow("the file to copy is gone") << true;
        QTest::newRow("the chosen folder is gone") << false;
    }

    void aCopyThatCannotBeMadeLeavesTheTargetAsItWas()
    {
        QFETCH(bool, sourceMissing);
        Fixture fixture;
        QString target = fixture.chosen.filePath(QStringLiteral("kept.pdf"));
        if (sourceMissing) {
            writeFile(target, QByteArray("kept"));
            // The fixture has already written the document, so it has to be removed to make the
            // source missing.
            QVERIFY(QFile::remove(fixture.document));
        } else {
            // Nobody creates the folder "gone", so the target cannot be opened for writing
            // although the document is there.
            target = fixture.chosen.filePath(QStringLiteral("gone/kept.pdf"));
        }
        fixture.picker->answerSaveLocation(target);

        QVERIFY_THROWS_EXCEPTION(ShareError, vardek::test::await(fixture.sheet.saveCopy(fixture.document, {})));

        // In the second case the target never existed, and the empty bytes come from the failed
        // open.
        QCOMPARE(readFile(target), sourceMissing ? QByteArray("kept") : QByteArray());
        QCOMPARE(QDir(fixture.chosen.path()).entryList(QDir::Files), sourceMissing ? QStringList{"kept.pdf"} : QStringList());
    }
};

QTEST_MAIN(ShareSheetTest)
#include "tst_share_sheet.moc"
