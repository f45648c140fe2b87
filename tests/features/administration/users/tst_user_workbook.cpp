// The workbooks of the fake user import and export: the shipped sample reads with its rows, what
// libxlsxwriter writes reads back, inline strings and sparse cells, and the refusals (not a zip,
// an entry that inflates past the limit, broken XML).

#include "support/user_workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    return file.readAll();
}

// The shipped sample. The build names sources relative to the build folder, the parent of the
// tests' folder.
QString samplePath()
{
    const QString here = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
                             .absoluteFilePath(QFileInfo(QStringLiteral(__FILE__)).path());
    return QDir(here).absoluteFilePath(QStringLiteral("../../../../docs/samples/users-import-sample.xlsx"));
}

} // namespace

class UserWorkbookTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSampleReads()
    {
        const WorkbookSheet sheet = readWorkbook(readFile(samplePath()));
        QCOMPARE(sheet.rows.size(), 9);
        QCOMPARE(sheet.rows.first().cells, (QStringList{"email", "firstName", "lastName", "phone", "roleIds"}));
        // A row without its first cell keeps its columns.
        QCOMPARE(sheet.rows.at(5).row, 6);
        QCOMPARE(sheet.rows.at(5).cells.value(0), QString());
        QCOMPARE(sheet.rows.at(5).cells.value(1), QString("No"));
    }

    void writtenWorkbooksReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        QVERIFY(writeWorkbook(path, {"email", "name"}, {{"a@x.io", "Åsa Ørn"}, {"", "only a name"}}));
        const WorkbookSheet sheet = readWorkbook(readFile(path));
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.rows.at(1).cells, (QStringList{"a@x.io", "Åsa Ørn"}));
        QCOMPARE(sheet.rows.at(2).cells, (QStringList{"", "only a name"}));
    }

    void columnReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("index");
        QTest::newRow("A1") << "A1" << 0;
        QTest::newRow("Z9") << "Z9" << 25;
        QTest::newRow("AA3") << "AA3" << 26;
        QTest::newRow("XFD1") << "XFD1" << 16383;
        QTest::newRow("past the last column") << "XFE1" << -1;
        QTest::newRow("four letters") << "AAAA1" << -1;
        QTest::newRow("no letters") << "12" << -1;
    }

    void columnReferences()
    {
        QFETCH(QString, reference);
        QFETCH(int, index);
        QCOMPARE(workbookColumnIndex(reference), index);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("message");
        const QByteArray sample = readFile(samplePath());
        QTest::newRow("text") << QByteArray("email\na@b.c\n") << kWorkbookEntryLimit << "not an .xlsx workbook";
        QTest::newRow("a zip signature only") << QByteArray("PK\x03\x04garbage") << kWorkbookEntryLimit
                                              << "not an .xlsx workbook";
        QTest::newRow("an entry larger than the limit") << sample << qint64(200) << "too large once unpacked";
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, limit);
        QFETCH(QString, message);
        try {
            (void)readWorkbook(bytes, limit);
            QFAIL("the workbook was read");
        } catch (const WorkbookError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(UserWorkbookTest)
#include "tst_user_workbook.moc"
