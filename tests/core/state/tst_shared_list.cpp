// The items of a paged list's state: copies share one store and keep seeing what they saw, a
// change through one copy never shows in another, a page appended to a long list costs the page,
// and items stay where they are while the list grows.

#include "core/state/shared_list.h"

#include <QTest>

#include <algorithm>
#include <optional>

using namespace vardek;

namespace {

// An item that counts its copies (moves are free).
struct Counted {
    static inline int copies = 0;

    int value = 0;

    Counted(int v = 0) : value(v) {}
    Counted(const Counted &other) : value(other.value) { ++copies; }
    Counted(Counted &&other) noexcept = default;
    Counted &operator=(const Counted &other)
    {
        value = other.value;
        ++copies;
        return *this;
    }
    Counted &operator=(Counted &&other) noexcept = default;
    friend bool operator==(const Counted &, const Counted &) = default;
};

QList<Counted> countedRun(int from, int count)
{
    QList<Counted> run;
    run.reserve(count);
    for (int i = 0; i < count; ++i) {
        run.emplaceBack(from + i);
    }
    return run;
}

QList<int> valuesOf(const SharedList<Counted> &list)
{
    QList<int> values;
    for (const Counted &item : list) {
        values << item.value;
    }
    return values;
}

} // namespace

class TestSharedList : public QObject {
    Q_OBJECT

private slots:
    void aChangeShowsOnlyInTheCopyChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<bool>("continuesTheLonger");
        QTest::newRow("append to a copy of the longer") << "append to longer" << QList<int>{1, 2, 3, 4, 5} << true;
        QTest::newRow("append to a copy of the shorter") << "append to shorter" << QList<int>{1, 2, 3, 9} << false;
        QTest::newRow("replace in a shared list") << "replace" << QList<int>{7, 2, 3, 4} << false;
        QTest::newRow("remove from a shared list") << "remove" << QList<int>{1, 3, 4} << false;
    }
    void aChangeShowsOnlyInTheCopyChanged()
    {
        QFETCH(QString, change);
        QFETCH(QList<int>, changed);
        QFETCH(bool, continuesTheLonger);
        const SharedList<int> shorter{1, 2, 3};
        SharedList<int> longer = shorter;
        longer.append(4);
        QVERIFY(longer.continues(shorter));

        SharedList<int> copy = change == QLatin1String("append to shorter") ? shorter : longer;
        if (change.startsWith(QLatin1String("append"))) {
            copy.append(change.endsWith(QLatin1String("longer")) ? 5 : 9);
        } else if (change == QLatin1String("replace")) {
            copy.replace(0, 7);
        } else {
            copy.removeAt(1);
        }
        QCOMPARE(copy, changed);
        QCOMPARE(shorter, (QList<int>{1, 2, 3}));
        QCOMPARE(longer, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(copy.continues(longer), continuesTheLonger);
        // Lists equal in their items but apart in their stores do not continue each other.
        QVERIFY(!SharedList<int>(shorter.toList()).continues(shorter));
    }

    void appendingCostsThePage_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("itemCopies");
        // The paged states: the state held, the loading state made from it and a screen's copy.
        QTest::newRow("whole store, three copies") << "shared" << 0;
        // A longer copy was dropped (a refresh replaced it): the store is this list's alone.
        QTest::newRow("alone in a longer store") << "alone" << 0;
        // A longer copy still lives: this list's 1,000 items go into a store of its own.
        QTest::newRow("behind a living longer copy") << "behind" << 1000;
    }
    void appendingCostsThePage()
    {
        QFETCH(QString, holder);
        QFETCH(int, itemCopies);
        SharedList<Counted> held(countedRun(0, 1000));
        std::optional<SharedList<Counted>> loading;
        std::optional<SharedList<Counted>> shown;
        std::optional<SharedList<Counted>> longer;
        if (holder == QLatin1String("shared")) {
            loading = held;
            shown = held;
        } else {
            longer = held;
            longer->append(countedRun(5000, 20));
            if (holder == QLatin1String("alone")) {
                longer.reset();
            }
        }
        QList<Counted> page = countedRun(1000, 20);
        Counted::copies = 0;
        SharedList<Counted> next = holder == QLatin1String("alone") ? std::move(held) : held;
        next.append(std::move(page));
        QCOMPARE(Counted::copies, itemCopies);
        QCOMPARE(next.size(), 1020);
        QCOMPARE(next.last().value, 1019);
        QCOMPARE(next.at(999).value, 999);
        if (shown) {
            QCOMPARE(shown->size(), 1000);
            QCOMPARE(loading->size(), 1000);
        }
        if (longer) {
            QCOMPARE(longer->size(), 1020);
            QCOMPARE(longer->last().value, 5019);
        }
        // A page given as a list that stays shared is copied once: the page, not the list.
        Counted::copies = 0;
        const QList<Counted> kept = countedRun(2000, 20);
        next.append(kept);
        QCOMPARE(Counted::copies, 20);
    }

    void itemsStayInPlaceWhileTheListGrows()
    {
        SharedList<Counted> list(countedRun(0, 3));
        const SharedList<Counted> earlier = list;
        const Counted *first = &list.at(0);
        const SharedList<Counted>::const_iterator second = list.begin() + 1;
        for (int page = 0; page < 500; ++page) {
            list.append(countedRun(3 + page * 20, 20));
        }
        QCOMPARE(&list.at(0), first);
        QCOMPARE(&earlier.at(0), first);
        QCOMPARE(second->value, 1);
        QCOMPARE(list.size(), 10003);
        QCOMPARE(valuesOf(earlier), (QList<int>{0, 1, 2}));
        QCOMPARE(list.end() - list.begin(), 10003);
        QVERIFY(std::is_sorted(list.begin(), list.end(), [](const Counted &a, const Counted &b) { return a.value < b.value; }));
    }

    void equality_data()
    {
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<QList<int>>("right");
        QTest::addColumn<bool>("shareStore");
        QTest::addColumn<bool>("equal");
        QTest::newRow("one store") << QList<int>{1, 2} << QList<int>{1, 2} << true << true;
        QTest::newRow("two stores, same items") << QList<int>{1, 2} << QList<int>{1, 2} << false << true;
        QTest::newRow("a prefix") << QList<int>{1, 2} << QList<int>{1, 2, 3} << false << false;
        QTest::newRow("an item differs") << QList<int>{1, 2} << QList<int>{1, 5} << false << false;
        QTest::newRow("both empty") << QList<int>{} << QList<int>{} << false << true;
    }
    void equality()
    {
        QFETCH(QList<int>, left);
        QFETCH(QList<int>, right);
        QFETCH(bool, shareStore);
        QFETCH(bool, equal);
        const SharedList<int> a(left);
        const SharedList<int> b = shareStore ? a : SharedList<int>(right);
        QCOMPARE(a == b, equal);
        QCOMPARE(a == right, equal);
        QCOMPARE(right == a, equal);
        QCOMPARE(a.toList(), left);
    }
};

QTEST_GUILESS_MAIN(TestSharedList)
#include "tst_shared_list.moc"
