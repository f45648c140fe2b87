// The quiz and assignment draft files when the program is killed (SIGKILL) during steady typing:
// a child process types into the app's own draft store, one key every 150 ms on its clock with no
// pause, and is killed after 20 keys. The file holds what was typed up to at most a second before
// the kill, though typing never paused for the 200 ms the writes wait for.

#include "features/assignments/application/assignment_text_draft_store.h"
#include "features/quizzes/application/quiz_draft_store.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstring>
#include <iostream>
#include <string>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

const QString kText = QStringLiteral("Reporting a near miss");
constexpr int kKeys = 20;
constexpr std::chrono::milliseconds kKeyInterval{150};

const assignments::TextDraftKey kAssignment{QStringLiteral("user-1"), QStringLiteral("course-1"),
                                            QStringLiteral("lesson-1")};

// The child: for every line "k" on its input, types the next character into the store and moves
// its clock by a key's interval; once any write that fell due has reached the disk, it answers
// "typed <n>". It never exits by itself.
int runTyping(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QString dir = QString::fromLocal8Bit(argv[3]);
    ManualClock clock;
    std::shared_ptr<DraftFileStore> store;
    std::function<void(const QString &)> type;
    if (kind == QLatin1String("quiz")) {
        auto quiz = std::make_shared<quizzes::QuizDraftStore>([dir] { return dir; }, &clock, false);
        await(quiz->read(QStringLiteral("attempt-1")));
        type = [quiz](const QString &text) {
            quiz->stage(QStringLiteral("attempt-1"), quizzes::QuizAnswerMap{{QStringLiteral("q-essay"),
                                                                             quizzes::TextAnswerInput{text}}});
        };
        store = quiz;
    } else {
        auto assignment = std::make_shared<assignments::AssignmentTextDraftStore>([dir] { return dir; }, &clock, false);
        await(assignment->read(kAssignment));
        type = [assignment](const QString &text) { assignment->stage(kAssignment, text); };
        store = assignment;
    }
    std::cout << "ready" << std::endl;
    QString text;
    std::string line;
    while (std::getline(std::cin, line)) {
        text.append(kText.at(text.size() % kText.size()));
        type(text);
        clock.advance(kKeyInterval);
        while (store->isFlushing()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        std::cout << "typed " << text.size() << std::endl;
    }
    return 0;
}

QJsonObject fileObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class DraftsSurviveAKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steadyTypingThenAKill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a quiz essay") << "quiz";
        QTest::newRow("an assignment text") << "assignment";
    }

    void steadyTypingThenAKill()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--type"), kind, dir.path()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted());
        const auto answer = [&child]() -> QByteArray {
            while (!child.canReadLine()) {
                if (!child.waitForReadyRead(10000)) {
                    return {};
                }
            }
            return child.readLine().trimmed();
        };
        QCOMPARE(answer(), QByteArray("ready"));
        for (int key = 1; key <= kKeys; ++key) {
            child.write("k\n");
            QCOMPARE(answer(), QByteArray("typed ") + QByteArray::number(key));
        }
        child.kill(); // SIGKILL: nothing more is written
        QVERIFY(child.waitForFinished());

        const QString name = kind == QLatin1String("quiz") ? QString::fromLatin1(quizzes::QuizDraftStore::fileName)
                                                           : QString::fromLatin1(assignments::AssignmentTextDraftStore::fileName);
        const QString path = QDir(dir.path()).filePath(name);
        QVERIFY2(QFile::exists(path), "nothing was written while the typing went on");
        const QJsonObject object = fileObject(path);
        const QString stored = kind == QLatin1String("quiz")
                                   ? object["attempt-1"].toObject()["q-essay"].toObject()["answerText"].toString()
                                   : object[kAssignment.name()].toString();
        QString typed;
        for (int i = 0; i < kKeys; ++i) {
            typed.append(kText.at(i % kText.size()));
        }
        // Written at least once a second: no more than a second of keys (7 at 150 ms) is missing.
        QVERIFY2(typed.startsWith(stored), qPrintable(stored));
        QVERIFY2(stored.size() >= kKeys - 7, qPrintable(QStringLiteral("%1 of %2 keys kept").arg(stored.size()).arg(kKeys)));
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--type") == 0) {
        return runTyping(argc, argv);
    }
    QCoreApplication app(argc, argv);
    DraftsSurviveAKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drafts_survive_a_kill.moc"
