/*
 * Checks how SecureStorage settles on one device identifier kept in two places, a keychain entry
 * and a file. Each row of the main table plants both copies and a number of failing keychain
 * reads, asks for the identifier once, then compares the answer, both copies and the keychain's
 * call log. The other tests lose a copy between calls, make the file unusable, or hand strings
 * straight to the format check. Each run that needs storage builds its own Fixture, so no entry or
 * folder carries over.
 */
#include "core/storage/secure_storage.h"
#include "support/await.h"
#include "support/memory_keychain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace vardek;
using namespace vardek::test;
using Op = MemoryKeychainBackend::Operation;

namespace {

// A QString, so that it can index the keychain's entries and be joined to "read:" or "write:" when
// the call log is searched.
const QString kKey = QString::fromLatin1(keychain_keys::kDeviceIdentifier);
// The two fixed identifiers differ, so a result shows which copy it came from.
const QString kStoredId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kFileId = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
// Stands for "a new identifier" in the expectations below.
const QString kNew = QStringLiteral("<new>");

// A keychain, and an application-support directory that does not exist yet (it is created
// with its parents when the file is first written).
struct Fixture {
    // Must stay above directory, which is built from it: members are initialised in the order they
    // are declared. The folder is deleted with the fixture.
    QTemporaryDir root;
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    QString directory = root.filePath(QStringLiteral("share/halvora/vardek"));
    std::unique_ptr<SecureStorage> storage;

    // Without an argument the storage uses directory, where filePath, fileText and writeFile also
    // look. With one, only the storage moves and those helpers still look under root. An empty
    // string counts as an argument, because value_or replaces only nullopt.
    explicit Fixture(std::optional<QString> appSupport = std::nullopt)
    {
        SecureStorage::Options options;
        options.appSupportDirectory = appSupport.value_or(directory);
        storage = std::make_unique<SecureStorage>(keychain, options);
    }

    QString filePath() const { return QDir(directory).filePath(QStringLiteral("device_identifier")); }

    // Gives nullopt when the file cannot be opened, but an empty string for an empty file, so S()
    // in the fileAfter column asks for no file at all.
    std::optional<QString> fileText() const
    {
        QFile file(filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return QString::fromUtf8(file.readAll());
    }

    void writeFile(const QString &text) const
    {
        // QFile creates the file but not its parent folders, so they have to be made first.
        QDir().mkpath(directory);
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
};

// Both fixed identifiers are themselves lower-case version 4 UUIDs, so without the last two
// comparisons a returned old identifier would pass as a new one.
bool isNewVersion4(const QString &id)
{
    return SecureStorage::isWellFormedDeviceIdentifier(id) && id == id.toLower()
        && QUuid::fromString(id).version() == QUuid::Random && id != kStoredId && id != kFileId;
}

} // namespace

class DeviceIdentifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The keychain wins whenever it can be read and holds a value; the file restores a keychain
    // that lost its entry; a keychain that cannot be read is never overwritten.
    void keychainAndFileRules_data()
    {
        // Each row streams its values in this column order. The optional columns need the exact
        // type, hence the S(...) around their values, while a plain literal is enough for the
        // QString column.
        QTest::addColumn<std::optional<QString>>("keychainBefore");
        QTest::addColumn<int>("keychainReadFailures");
        QTest::addColumn<std::optional<QString>>("fileBefore");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<std::optional<QString>>("keychainAfter");
        QTest::addColumn<std::optional<QString>>("fileAfter");
        using S = std::optional<QString>;

        QTest::newRow("first sign-in: no key, no file") << S() << 0 << S() << kNew << S(kNew) << S(kNew);
        // The newline is dropped from the identifier and from the restored keychain entry, but the
        // file keeps its text.
        QTest::newRow("keychain entry lost, file good")
            << S() << 0 << S(kFileId + "\n") << kFileId << S(kFileId) << S(kFileId + "\n");
        // An entry of blanks counts as lost and is overwritten from the file.
        QTest::newRow("keychain blank, file good") << S("  ") << 0 << S(kFileId) << kFileId << S(kFileId) << S(kFileId);
        QTest::newRow("keychain holds blanks and capitals: trimmed, mirrored, case kept")
            << S("  0F8FAD5B-D9CB-469F-A165-70867728950E \n") << 0 << S(kFileId)
            << "0F8FAD5B-D9CB-469F-A165-70867728950E" << S("  0F8FAD5B-D9CB-469F-A165-70867728950E \n")
            << S("0F8FAD5B-D9CB-469F-A165-70867728950E");
        QTest::newRow("keychain good, no file yet") << S(kStoredId) << 0 << S() << kStoredId << S(kStoredId)
                                                    << S(kStoredId);
        QTest::newRow("keychain not a UUID: sent, file untouched")
            << S(" my-laptop-id ") << 0 << S(kFileId) << "my-laptop-id" << S(" my-laptop-id ") << S(kFileId);
        QTest::newRow("keychain not a UUID, no file") << S("abc") << 0 << S() << "abc" << S("abc") << S();
        QTest::newRow("file not a UUID, key absent: new id replaces it")
            << S() << 0 << S("garbage") << kNew << S(kNew) << S(kNew);
        // The first read uses up the failure. The second finds kStoredId, which beats the file's
        // kFileId and replaces it there.
        QTest::newRow("keychain read fails once: second read counts")
            << S(kStoredId) << 1 << S(kFileId) << kStoredId << S(kStoredId) << S(kStoredId);
        QTest::newRow("keychain read fails twice, file good: keychain untouched")
            << S(kStoredId) << 2 << S(kFileId) << kFileId << S(kStoredId) << S(kFileId);
        QTest::newRow("keychain read fails twice, no file: new id, keychain untouched")
            << S(kStoredId) << 2 << S() << kNew << S(kStoredId) << S(kNew);
        // The new identifier goes to the file alone. After two failed reads an empty keychain
        // cannot be told from one that holds a value, so nothing is written to it.
        QTest::newRow("keychain read fails twice, empty keychain stays empty")
            << S() << 2 << S() << kNew << S() << S(kNew);
    }
    void keychainAndFileRules()
    {
        QFETCH(std::optional<QString>, keychainBefore);
        QFETCH(int, keychainReadFailures);
        QFETCH(std::optional<QString>, fileBefore);
        QFETCH(QString, expected);
        QFETCH(std::optional<QString>, keychainAfter);
        QFETCH(std::optional<QString>, fileAfter);
        Fixture f;
        // With nullopt the entry is left out altogether, which is a different case from a blank
        // value.
        if (keychainBefore) {
            f.keychain->entries()[kKey] = *keychainBefore;
        }
        if (fileBefore) {
            f.writeFile(*fileBefore);
        }
        f.keychain->failTimes(Op::read, kKey, keychainReadFailures);

        const QString id = vardek::test::await(f.storage->readOrCreateDeviceIdentifier());

        if (expected == kNew) {
            QVERIFY2(isNewVersion4(id), qPrintable(id));
        } else {
            QCOMPARE(id, expected);
        }
        // Puts the identifier just returned in place of "<new>", so a row with S(kNew) twice
        // demands the same new identifier in both copies. Other values, and nullopt, pass through
        // unchanged.
        const auto resolve = [&](const std::optional<QString> &value) {
            return value == kNew ? std::optional<QString>(id) : value;
        };
        // Asks contains first, so that a missing entry and an empty one stay apart.
        const auto keychainNow = f.keychain->entries().contains(kKey)
            ? std::optional<QString>(f.keychain->entries().value(kKey))
            : std::nullopt;
        QCOMPARE(keychainNow, resolve(keychainAfter));
        QCOMPARE(f.fileText(), resolve(fileAfter));
        // The keychain is read at most twice and written only when it could be read.
        QCOMPARE(f.keychain->callLog().count("read:" + kKey), keychainReadFailures > 0 ? 2 : 1);
        // The log also shows a write that left the entry with its old text, which the comparison
        // of entries above would miss.
        if (keychainReadFailures >= 2) {
            QVERIFY(!f.keychain->callLog().contains("write:" + kKey));
        }
    }

    void identifierStaysTheSameAcrossSignIns()
    {
        Fixture f;
        const QString first = vardek::test::await(f.storage->readOrCreateDeviceIdentifier());
        QCOMPARE(vardek::test::await(f.storage->readOrCreateDeviceIdentifier()), first);
        // Both copies lost one after the other: each restores the other.
        f.keychain->entries().clear();
        // Has to run before the file is removed: this call copies the identifier from the file
        // back into the keychain. Without it both copies would be gone and the next call would
        // make a new identifier.
        QCOMPARE(vardek::test::await(f.storage->readOrCreateDeviceIdentifier()), first);
        QVERIFY(QFile::remove(f.filePath()));
        QCOMPARE(vardek::test::await(f.storage->readOrCreateDeviceIdentifier()), first);
        QCOMPARE(f.fileText(), std::optional<QString>(first));
    }

    // Without a usable application-support directory the keychain alone carries the identifier.
    void fileProblemsAreIgnored_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("no application-support directory") << "none";
        QTest::newRow("directory cannot be created") << "blocked";
        QTest::newRow("file cannot be read") << "unreadable";
    }
    void fileProblemsAreIgnored()
    {
        QFETCH(QString, problem);
        QTemporaryDir root;
        QString directory;
        if (problem == "blocked") {
            // A plain file where a parent folder should be.
            QFile blocker(root.filePath("blocker"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            directory = root.filePath("blocker/app");
        } else if (problem == "unreadable") {
            // A folder in place of the file.
            directory = root.path();
            // The storage will look for a file of this name, and opening a folder as a file fails.
            QVERIFY(QDir(root.path()).mkdir("device_identifier"));
        }
        // In the "none" case directory is still empty and is passed on as it is, so the storage
        // gets an empty path rather than the fixture's own folder.
        Fixture f(directory);
        const QString id = vardek::test::await(f.storage->readOrCreateDeviceIdentifier());
        QVERIFY(isNewVersion4(id));
        QCOMPARE(f.keychain->entries().value(kKey), id);
    }

    void wellFormedIdentifiers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("lower case") << kStoredId << true;
        QTest::newRow("upper case") << kStoredId.toUpper() << true;
        // The version digit is 9 instead of 4. The format check takes any version, which is why
        // isNewVersion4 tests the version separately.
        QTest::newRow("any version digit") << "0f8fad5b-d9cb-969f-a165-70867728950e" << true;
        // QUuid::fromString would accept the braces, so the format check is stricter than Qt's
        // parser.
        QTest::newRow("braces") << "{" + kStoredId + "}" << false;
        QTest::newRow("trailing newline") << kStoredId + "\n" << false;
        // remove changes the string in place, so it works on a copy of the constant.
        QTest::newRow("no dashes") << QString(kStoredId).remove('-') << false;
        // Only the last character is wrong. Length and dashes are right, so the digits themselves
        // must be checked.
        QTest::newRow("not hexadecimal") << "0f8fad5b-d9cb-469f-a165-70867728950g" << false;
        QTest::newRow("empty") << "" << false;
    }
    void wellFormedIdentifiers()
    {
        QFETCH(QString, text);
        QFETCH(bool, wellFormed);
        QCOMPARE(SecureStorage::isWellFormedDeviceIdentifier(text), wellFormed);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DeviceIdentifierTest)
#include "tst_device_identifier.moc"
