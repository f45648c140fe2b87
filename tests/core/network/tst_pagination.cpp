/*
 * Checks how one page of a list answer is read: PaginatedResult takes the items through a reader
 * function given by the caller and the counts through PaginationMeta, and hasMore tells whether
 * another page follows. Reading is strict, so a single bad item or count fails the whole page with
 * a JsonReadError that names its path.
 */
#include "core/network/pagination.h"

#include <QJsonDocument>
#include <QTest>

using namespace vardek;

namespace {

// Broken JSON gives an empty object, which the page reader then reports as a missing key.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The smallest possible item reader: it makes each item a plain QString, and its own failure gives
// the id at the end of items[0].id.
QString idOf(const QJsonObject &json)
{
    return json::requireString(json, u"id");
}

// Three items at two per page make two pages, and this is the first. As a QByteArray it can be
// joined to the raw literals with +, which two literals could not.
const QByteArray kMeta = R"({"totalItems": 3, "itemsPerPage": 2, "currentPage": 1, "totalPages": 2})";

} // namespace

class PaginationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsItemsInOrder()
    {
        const auto page = PaginatedResult<QString>::fromJson(
            parse(R"({"items": [{"id": "b"}, {"id": "a"}], "meta": )" + kMeta + "}"), idOf);
        QCOMPARE(page.items, QList<QString>({"b", "a"}));
        // The braces list total items, items per page, current page and total pages. The extra
        // parentheses keep the macro from splitting its arguments at the commas.
        QCOMPARE(page.meta, (PaginationMeta{3, 2, 1, 2}));
        QVERIFY(page.hasMore());
    }

    // An empty list is a valid page, even with a total of zero pages while the current page is 1.
    void emptyPage()
    {
        const auto page = PaginatedResult<QString>::fromJson(
            parse(R"({"items": [], "meta": {"totalItems": 0, "itemsPerPage": 20, "currentPage": 1, "totalPages": 0}})"),
            idOf);
        QVERIFY(page.items.isEmpty());
        QCOMPARE(page.meta.itemsPerPage, 20);
        QVERIFY(!page.hasMore());
    }

    // More pages follow only while the current page is below the total: 1 of 2 has more, 2 of 2
    // and 3 of 2 do not.
    void hasMore_data()
    {
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<int>("totalPages");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("first of two") << 1 << 2 << true;
        QTest::newRow("last of two") << 2 << 2 << false;
        QTest::newRow("beyond the end") << 3 << 2 << false;
        QTest::newRow("no pages") << 1 << 0 << false;
    }

    void hasMore()
    {
        QFETCH(int, currentPage);
        QFETCH(int, totalPages);
        QFETCH(bool, hasMore);
        // The item total is 0 in every row, even the one that has more, so the answer must come
        // from the page numbers alone.
        QCOMPARE((PaginationMeta{0, 20, currentPage, totalPages}).hasMore(), hasMore);
    }

    // Each row has one fault, so the expected path is unambiguous. Counts get no leniency: the
    // text 0 and the fraction 1.5 are refused, not converted.
    void strictness_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::newRow("no items") << QByteArray(R"({"meta": )" + kMeta + "}") << QStringLiteral("items");
        QTest::newRow("items not a list") << QByteArray(R"({"items": {}, "meta": )" + kMeta + "}")
                                          << QStringLiteral("items");
        QTest::newRow("item not an object") << QByteArray(R"({"items": [{"id": "a"}, 5], "meta": )" + kMeta + "}")
                                            << QStringLiteral("items[1]");
        QTest::newRow("item fails its own reading") << QByteArray(R"({"items": [{"id": 1}], "meta": )" + kMeta + "}")
                                                    << QStringLiteral("items[0].id");
        QTest::newRow("no meta") << QByteArray(R"({"items": []})") << QStringLiteral("meta");
        QTest::newRow("meta key missing")
            << QByteArray(R"({"items": [], "meta": {"totalItems": 0, "itemsPerPage": 20, "currentPage": 1}})")
            << QStringLiteral("meta.totalPages");
        QTest::newRow("meta key as text")
            << QByteArray(R"({"items": [], "meta": {"totalItems": "0", "itemsPerPage": 20, "currentPage": 1, "totalPages": 0}})")
            << QStringLiteral("meta.totalItems");
        QTest::newRow("meta key with a fraction")
            << QByteArray(R"({"items": [], "meta": {"totalItems": 0, "itemsPerPage": 20, "currentPage": 1.5, "totalPages": 0}})")
            << QStringLiteral("meta.currentPage");
    }

    void strictness()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        try {
            PaginatedResult<QString>::fromJson(parse(json), idOf);
            QFAIL("should have failed");
        } catch (const JsonReadError &e) {
            QCOMPARE(e.path(), path);
        }
    }

    // The counts can be read without a list around them; paths then have no leading meta.
    void metaAlone()
    {
        QCOMPARE(PaginationMeta::fromJson(parse(kMeta)), (PaginationMeta{3, 2, 1, 2}));
    }
};

QTEST_GUILESS_MAIN(PaginationTest)
#include "tst_pagination.moc"
