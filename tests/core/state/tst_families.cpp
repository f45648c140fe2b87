// Families: one element per argument, for each kind of argument the app uses.

#include "core/state/providers.h"
#include "state_test_support.h"

#include <QTest>

#include <functional>
#include <optional>
#include <tuple>

using namespace vardek;
using namespace vardek::state;

namespace {

// Checks that a family keeps one element per distinct argument. checkKeys() runs the same sequence
// of reads, edits and invalidations for a string, a tuple, an optional and this struct, comparing
// values and the shared built and disposed logs, which are emptied before each run. The other
// tests cover listeners, futures, notifiers and overrides. The struct has no operator==, only an
// ordering by course and then lesson, so (c1, 3) and (c1, 4) are told apart by the lesson.
struct LessonKey {
    QString course;
    int lesson = 0;
    friend bool operator<(const LessonKey &a, const LessonKey &b)
    {
        return std::tie(a.course, a.lesson) < std::tie(b.course, b.lesson);
    }
};

// These overloads turn an argument into the text used in labels and logs. They have to stand above
// labelProvider: for the tuple and optional types, the template's lookup would not find overloads
// declared later in this namespace.
QString describe(const QString &arg)
{
    return arg;
}
QString describe(const std::tuple<QString, QString> &arg)
{
    return std::get<0>(arg) + QLatin1Char('/') + std::get<1>(arg);
}
// An optional without a value gives "(none)" and one holding an empty string gives an empty text,
// so the two keep separate log entries.
QString describe(const std::optional<QString> &arg)
{
    return arg ? *arg : QStringLiteral("(none)");
}
QString describe(const LessonKey &arg)
{
    return arg.course + QLatin1Char('#') + QString::number(arg.lesson);
}

QStringList built;
QStringList disposed;

// One family per argument type.
template <typename Arg>
inline const StateProviderFamily<Arg, QString> labelProvider{[](Ref &ref, const Arg &arg) {
    const QString key = describe(arg);
    built << key;
    ref.onDispose([key] { disposed << key; });
    return QStringLiteral("label of ") + key;
}};

// a and sameAsA are equal but distinct objects; b differs from a.
template <typename Arg>
void checkKeys(const Arg &a, const Arg &sameAsA, const Arg &b)
{
    // The exact counts below require both logs to be empty on entry, so this can run once per
    // init().
    const auto &family = labelProvider<Arg>;
    const QString keyA = describe(a);
    const QString keyB = describe(b);
    Container c;
    QVERIFY(!c.exists(family));
    QVERIFY(!c.exists(family(a)));

    QCOMPARE(c.read(family(a)), QStringLiteral("label of ") + keyA);
    QVERIFY(c.exists(family));
    QVERIFY(c.exists(family(sameAsA)));
    QVERIFY(!c.exists(family(b)));

    // The same argument reaches the same element: its state is shared.
    setState(c, family(sameAsA), QStringLiteral("edited"));
    QCOMPARE(c.read(family(a)), QStringLiteral("edited"));
    QCOMPARE(c.read(family(b)), QStringLiteral("label of ") + keyB);
    // Three reads and an edit have caused just two builds, one per distinct argument.
    QCOMPARE(built, (QStringList{keyA, keyB}));

    // One member: only that one resets.
    setState(c, family(b), QStringLiteral("edited too"));
    c.invalidate(family(b));
    QCOMPARE(disposed, QStringList{keyB});
    QCOMPARE(c.read(family(b)), QStringLiteral("label of ") + keyB);
    QCOMPARE(c.read(family(a)), QStringLiteral("edited"));

    // The family: every member resets.
    setState(c, family(b), QStringLiteral("edited again"));
    c.invalidate(family);
    // keyB was disposed once above, and invalidating the family disposes keyA and keyB: 1 + 2 = 3.
    // The order of those two is left open, hence contains().
    QCOMPARE(disposed.size(), 3);
    QVERIFY(disposed.contains(keyA));
    QCOMPARE(c.read(family(a)), QStringLiteral("label of ") + keyA);
    QCOMPARE(c.read(family(b)), QStringLiteral("label of ") + keyB);
}

// The key is taken by value so that the coroutine owns its copy. There is no co_await inside, so
// the task finishes during the first read, which already returns data.
inline const FutureProviderFamily<LessonKey, QString> lessonTitleProvider{
    [](Ref, LessonKey key) -> QCoro::Task<QString> {
        co_return QStringLiteral("Lesson %1 of %2").arg(key.lesson).arg(key.course);
    }};

// build() takes no argument, so the family's argument arrives through the constructor and is kept
// as a copy.
class DraftNotifier : public Notifier<QString> {
public:
    explicit DraftNotifier(const QString &courseId) : courseId_(courseId) {}
    QString build() override { return QStringLiteral("draft for ") + courseId_; }
    void type(const QString &text) { setState(state() + text); }

private:
    QString courseId_;
};
inline const NotifierProviderFamily<QString, DraftNotifier> draftProvider;

inline const ProviderFamily<QString, int> lengthProvider{[](Ref &, const QString &text) {
    return static_cast<int>(text.size());
}};

} // namespace

class FamiliesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        built.clear();
        disposed.clear();
    }

    void keyedByArgument_data()
    {
        QTest::addColumn<std::function<void()>>("check");
        QTest::newRow("QString") << std::function<void()>([] {
            // The second string is joined at run time, giving an equal text in a separate buffer,
            // so the match has to be on content.
            checkKeys<QString>(QStringLiteral("c1"), QString(QStringLiteral("c")) + QStringLiteral("1"),
                               QStringLiteral("c2"));
        });
        QTest::newRow("pair of strings") << std::function<void()>([] {
            using Pair = std::tuple<QString, QString>;
            checkKeys<Pair>(Pair(QStringLiteral("c1"), QStringLiteral("l1")),
                            Pair(QStringLiteral("c1"), QStringLiteral("l1")),
                            Pair(QStringLiteral("c1"), QStringLiteral("l2")));
        });
        QTest::newRow("optional string, empty vs set") << std::function<void()>([] {
            using Maybe = std::optional<QString>;
            checkKeys<Maybe>(Maybe(), Maybe(), Maybe(QStringLiteral("")));
        });
        QTest::newRow("small struct") << std::function<void()>([] {
            checkKeys<LessonKey>(LessonKey{QStringLiteral("c1"), 3}, LessonKey{QStringLiteral("c1"), 3},
                                 LessonKey{QStringLiteral("c1"), 4});
        });
    }
    void keyedByArgument()
    {
        QFETCH(std::function<void()>, check);
        check();
    }

    void membersNotifyOnlyTheirOwnListeners()
    {
        Container c;
        QStringList heard;
        auto subA = c.listen(labelProvider<QString>(QStringLiteral("a")),
                             [&](const QString *, const QString &next) { heard << QStringLiteral("a:") + next; });
        auto subB = c.listen(labelProvider<QString>(QStringLiteral("b")),
                             [&](const QString *, const QString &next) { heard << QStringLiteral("b:") + next; });
        setState(c, labelProvider<QString>(QStringLiteral("b")), QStringLiteral("x"));
        QCOMPARE(heard, QStringList{QStringLiteral("b:x")});
        // Both members reset, but a returns to the label it already had, so its listener stays
        // silent; b goes from x back to its label and is heard.
        c.invalidate(labelProvider<QString>);
        QCOMPARE(heard, (QStringList{QStringLiteral("b:x"), QStringLiteral("b:label of b")}));
    }

    void futureFamilyPassesItsArgument()
    {
        Container c;
        const auto value = c.read(lessonTitleProvider(LessonKey{QStringLiteral("c9"), 2}));
        QVERIFY(value.isData());
        QCOMPARE(*value.valueOrNull(), QStringLiteral("Lesson 2 of c9"));
    }

    void notifierFamilyMakesOneNotifierPerArgument()
    {
        Container c;
        auto &first = notifierOf(c, draftProvider(QStringLiteral("c1")));
        first.type(QStringLiteral("!"));
        QCOMPARE(&notifierOf(c, draftProvider(QStringLiteral("c1"))), &first);
        QVERIFY(&notifierOf(c, draftProvider(QStringLiteral("c2"))) != &first);
        QCOMPARE(c.read(draftProvider(QStringLiteral("c1"))), QStringLiteral("draft for c1!"));
        QCOMPARE(c.read(draftProvider(QStringLiteral("c2"))), QStringLiteral("draft for c2"));
    }

    void overrideWithReplacesEveryMembersBuilder()
    {
        Container c;
        // The negative sign tells the replacement from the original builder, which would give 3
        // for abc.
        c.overrideWith(lengthProvider, [](Ref &, const QString &text) { return -static_cast<int>(text.size()); });
        QCOMPARE(c.read(lengthProvider(QStringLiteral("abc"))), -3);
        QCOMPARE(c.read(lengthProvider(QStringLiteral("ab"))), -2);
        // For a notifier family the override is a factory that hands over ownership of a new
        // notifier. Doubling the id shows that it was used: x gives xx.
        c.overrideWith(draftProvider, [](const QString &id) { return std::make_unique<DraftNotifier>(id + id); });
        QCOMPARE(c.read(draftProvider(QStringLiteral("x"))), QStringLiteral("draft for xx"));
    }
};

QTEST_GUILESS_MAIN(FamiliesTest)
#include "tst_families.moc"
