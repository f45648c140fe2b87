// The update gate's rules on their own: reading the configuration, the decision table and the
// links that may be opened.

#include "features/update_gate/domain/update_gate_rules.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace vardek;

namespace {

// Data-driven checks: each _data slot fills a table, and the slot of the same name runs once per
// row with nothing carried over between rows. JSON text passes through object() into
// AppUpdateConfig::fromJson, while the decision rows build the configuration directly and
// decisionName turns the outcome into one phrase to compare. Text that does not parse becomes an
// empty object, so a typo in a row's JSON behaves like the row "nothing" instead of reporting a
// parse error.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Folds the optional and its two flags into one phrase, so a failing row prints words instead of
// booleans. No decision at all stays distinct from "open", which is a decision with both flags
// false.
QString decisionName(const std::optional<UpdateDecision> &decision)
{
    if (!decision) {
        return QStringLiteral("never gated");
    }
    // No row expects "blocking and offering". The phrase exists so that a decision with both flags
    // set fails with a readable text.
    if (decision->required) {
        return decision->available ? QStringLiteral("blocking and offering") : QStringLiteral("blocking");
    }
    return decision->available ? QStringLiteral("offering") : QStringLiteral("open");
}

} // namespace

class UpdateGateRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void configReading_data()
    {
        // Cells are streamed in column order and must have the column's type. A plain literal is
        // stored as QString, so the JSON cells are wrapped in QByteArray.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("minSupported");
        QTest::addColumn<int>("latest");
        QTest::addColumn<QString>("link"); // empty: none
        QTest::newRow("all keys") << QByteArray("{\"minSupportedBuild\": 3, \"latestBuild\": 7, "
                                                "\"macosDownloadUrl\": \"https://dl.example/app.dmg\"}")
                                  << 3 << 7 << "https://dl.example/app.dmg";
        QTest::newRow("nothing") << QByteArray("{}") << 0 << 0 << "";
        // Rounding would turn 2.99 into 3 and 12.9 into 13, which could block or offer one build
        // too early.
        QTest::newRow("fractions are cut toward zero") << QByteArray("{\"minSupportedBuild\": 2.99, \"latestBuild\": 12.9}")
                                                       << 2 << 12 << "";
        // Rounding down would give -4. The row also shows that a negative number is kept, not
        // raised to 0.
        QTest::newRow("negative fraction toward zero") << QByteArray("{\"latestBuild\": -3.7}") << 0 << -3 << "";
        QTest::newRow("numbers as text read as 0") << QByteArray("{\"minSupportedBuild\": \"3\", \"latestBuild\": \"7\"}")
                                                   << 0 << 0 << "";
        QTest::newRow("null and true read as 0") << QByteArray("{\"minSupportedBuild\": null, \"latestBuild\": true}")
                                                 << 0 << 0 << "";
        // Converting a double outside the range of int is undefined in C++, so the reading has to
        // limit the value before it converts.
        QTest::newRow("huge numbers are held at the top")
            << QByteArray("{\"latestBuild\": 1e300}") << 0 << std::numeric_limits<int>::max() << "";
        QTest::newRow("link is trimmed") << QByteArray("{\"macosDownloadUrl\": \"  https://dl.example/a  \"}") << 0 << 0
                                         << "https://dl.example/a";
        QTest::newRow("link of spaces only") << QByteArray("{\"macosDownloadUrl\": \"   \"}") << 0 << 0 << "";
        QTest::newRow("link that is not text") << QByteArray("{\"macosDownloadUrl\": 42}") << 0 << 0 << "";
        QTest::newRow("other platforms' links are not read")
            << QByteArray("{\"windowsDownloadUrl\": \"https://dl.example/w\"}") << 0 << 0 << "";
    }
    void configReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, minSupported);
        QFETCH(int, latest);
        QFETCH(QString, link);
        const AppUpdateConfig config = AppUpdateConfig::fromJson(object(json));
        QCOMPARE(config.minSupportedBuild, minSupported);
        QCOMPARE(config.latestBuild, latest);
        // An absent link compares as the empty text of the last column.
        QCOMPARE(config.updateLink.value_or(QString()), link);
        // The link read on its own must agree with the one in the configuration, for the odd
        // inputs too.
        QCOMPARE(updateLinkForPlatform(object(json)), config.updateLink);
    }

    void decisions_data()
    {
        QTest::addColumn<int>("build");
        QTest::addColumn<int>("minSupported");
        QTest::addColumn<int>("latest");
        QTest::addColumn<int>("dismissed"); // -1: none
        QTest::addColumn<QString>("expected");
        // With 50 and 60 against build 0, a plain comparison would block. The expected answer is
        // no decision at all, as for -1 below.
        QTest::newRow("build 0 is never gated") << 0 << 50 << 60 << -1 << "never gated";
        QTest::newRow("negative build is never gated") << -1 << 50 << 60 << -1 << "never gated";
        QTest::newRow("no minimum, no newer build") << 10 << 0 << 0 << -1 << "open";
        QTest::newRow("minimum 0 never blocks") << 10 << 0 << 10 << -1 << "open";
        QTest::newRow("minimum equal to the build") << 10 << 10 << 10 << -1 << "open";
        QTest::newRow("minimum one above the build") << 10 << 11 << 11 << -1 << "blocking";
        QTest::newRow("minimum of a negative number") << 10 << -5 << 10 << -1 << "open";
        QTest::newRow("latest equal to the build") << 10 << 1 << 10 << -1 << "open";
        QTest::newRow("latest one above") << 10 << 1 << 11 << -1 << "offering";
        QTest::newRow("latest below the build") << 10 << 1 << 9 << -1 << "open";
        // A dismissal silences just the build it names: 11 dismissed hides 11, but the next row
        // still offers 12.
        QTest::newRow("that exact build was dismissed") << 10 << 1 << 11 << 11 << "open";
        QTest::newRow("an older build was dismissed") << 10 << 1 << 12 << 11 << "offering";
        // Latest 11 with 12 dismissed is still offered, so the match must be equality and not
        // "dismissed or older".
        QTest::newRow("a later build was dismissed") << 10 << 1 << 11 << 12 << "offering";
        // Build 10 is below both 11 and 15, yet only the block is reported: a required update
        // leaves the available flag false.
        QTest::newRow("below minimum and latest: blocking only") << 10 << 11 << 15 << -1 << "blocking";
        QTest::newRow("blocking even when the latest was dismissed") << 10 << 11 << 11 << 11 << "blocking";
    }
    void decisions()
    {
        QFETCH(int, build);
        QFETCH(int, minSupported);
        QFETCH(int, latest);
        QFETCH(int, dismissed);
        // Designated initializers must follow the order in which the fields are declared. The link
        // stays empty in every row, so "offering" does not depend on having one.
        const AppUpdateConfig config{.minSupportedBuild = minSupported, .latestBuild = latest, .updateLink = {}};
        // Only negative cells become "none"; a 0 would be passed on as a dismissed build.
        const auto dismissedBuild = dismissed < 0 ? std::nullopt : std::optional<int>(dismissed);
        // QTEST compares with the current row's cell of that name, so the column needs no QFETCH.
        QTEST(decisionName(decideUpdate(build, config, dismissedBuild)), "expected");
    }

    void launchableLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("https") << "https://downloads.halvora.example/vardek.dmg" << true;
        QTest::newRow("https with port and query") << "https://dl.example:8443/get?build=12" << true;
        // URL schemes are case-insensitive, so a comparison with lower-case "https" has to
        // normalise first.
        QTest::newRow("scheme in capitals") << "HTTPS://DL.EXAMPLE/app.dmg" << true;
        QTest::newRow("http") << "http://dl.example/app.dmg" << false;
        QTest::newRow("local file") << "file:///Applications/Halvora.app" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("another scheme") << "smb://share/app.dmg" << false;
        QTest::newRow("custom app scheme") << "macappstore://apps.example/app/id1" << false;
        QTest::newRow("no scheme") << "dl.example/app.dmg" << false;
        // Three slashes leave the host empty and make the rest a path, so checking the scheme
        // alone would let this through.
        QTest::newRow("no host") << "https:///app.dmg" << false;
        QTest::newRow("scheme only") << "https:" << false;
        QTest::newRow("space in the host") << "https://dl example/app.dmg" << false;
        QTest::newRow("empty") << "" << false;
    }
    void launchableLinks()
    {
        QFETCH(QString, link);
        QTEST(isLaunchableUpdateLink(link), "launchable");
    }
};

QTEST_GUILESS_MAIN(UpdateGateRulesTest)
#include "tst_update_gate_rules.moc"
