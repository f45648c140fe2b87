// How ApiClient behaves under load, against the fake provider service on loopback:
//   - 1,000 identical GETs started together (they must share one request) beside 1,000 distinct
//     ones;
//   - 200 requests that meet 401 together (they must share one token refresh);
//   - the time of one request through ApiClient against one through a bare
//     QNetworkAccessManager (goal: at most 1.10 times; the median of 101 short rounds of each,
//     alternating, so that the load of the shared machine meets both alike). The bench runs on
//     two processors of those it may use (the last two): each network manager answers on a
//     thread of its own, and where the scheduler puts the two managers' threads otherwise moved
//     the figure by up to a third from one run to the next.
// Prints a table; exits with 1 when a sharing rule is broken or the goal is missed.

#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "support/fake_provider_service.h"
#include "support/manual_clock.h"
#include "support/memory_keychain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <sched.h>

#include <algorithm>
#include <cstdio>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

constexpr int kMergedGets = 1000;
constexpr int kConcurrent401s = 200;
constexpr int kSequentialRequests = 25;
constexpr int kRounds = 101;
constexpr int kWarmUp = 50;
constexpr double kRatioGoal = 1.10;

void settle(const QList<SharedFuture<QJsonValue>> &calls)
{
    for (const auto &call : calls) {
        while (!call.isReady()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
    }
}

int failures(const QList<SharedFuture<QJsonValue>> &calls)
{
    return static_cast<int>(std::count_if(calls.cbegin(), calls.cend(), [](const auto &c) { return c.hasError(); }));
}

// Counts the client's "-> 401" lines, to know when every request has met its 401.
int g_seen401 = 0;
void count401s(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.endsWith(QLatin1String("-> 401"))) {
        ++g_seen401;
    }
}

struct Bench {
    Bench()
    {
        service.listen();
        FakeUser user;
        user.email = QStringLiteral("bench@halvora.example");
        user.password = QStringLiteral("Bench2026!");
        userId = service.addUser(user).id;
        service.protectedRoute("GET", "/things", [](const RecordedRequest &request, AuthContext &) {
            return FakeProviderService::ok(QJsonObject{{"item", request.queryValue(QStringLiteral("i"))},
                                                       {"title", QStringLiteral("Contract law, week 3")}});
        });

        SecureStorage::Options storageOptions;
        storageOptions.appSupportDirectory = QString();
        storage = std::make_shared<SecureStorage>(keychain, storageOptions);
        ApiClient::Options options;
        options.baseUrl = service.apiBaseUrl();
        options.clock = &clock;
        client = std::make_unique<ApiClient>(storage, options);

        session = service.issueSession(userId);
        keychain->entries().insert(QString::fromLatin1(keychain_keys::kAccessToken), session.accessToken);
        keychain->entries().insert(QString::fromLatin1(keychain_keys::kRefreshToken), session.refreshToken);
    }

    ManualClock clock{QDateTime::currentDateTimeUtc()};
    FakeProviderService service{&clock};
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    std::shared_ptr<SecureStorage> storage;
    std::unique_ptr<ApiClient> client;
    QString userId;
    IssuedSession session;
};

struct Row {
    QString scenario;
    int sent = 0;
    int refreshes = -1;
    double milliseconds = 0;
    int failed = 0;
};

Row gets(Bench &bench, bool identical)
{
    bench.service.server().clearRequests();
    QElapsedTimer timer;
    timer.start();
    QList<SharedFuture<QJsonValue>> calls;
    for (int i = 0; i < kMergedGets; ++i) {
        const QVariantMap query{{"i", identical ? 0 : i}};
        calls << share(bench.client->get(QStringLiteral("/things"), query));
    }
    settle(calls);
    return Row{identical ? QStringLiteral("1,000 identical GETs together") : QStringLiteral("1,000 distinct GETs together"),
               bench.service.count("GET", "/things"), -1, timer.nsecsElapsed() / 1e6, failures(calls)};
}

Row concurrent401s(Bench &bench)
{
    bench.service.server().clearRequests();
    bench.service.expireAccessTokens();
    // The refresh is answered once every request has met its 401 (manual clock), so that all of
    // them wait for the same one.
    bench.service.script("POST", "/auth/refresh", FakeResponse::fromRoute().withDelay(1s));
    QLoggingCategory::setFilterRules(QStringLiteral("vardek.network.api.debug=true"));
    g_seen401 = 0;
    const QtMessageHandler previous = qInstallMessageHandler(&count401s);

    QElapsedTimer timer;
    timer.start();
    QList<SharedFuture<QJsonValue>> calls;
    for (int i = 0; i < kConcurrent401s; ++i) {
        calls << share(bench.client->get(QStringLiteral("/things"), {{"i", i}}));
    }
    while (g_seen401 < kConcurrent401s || bench.service.count("POST", "/auth/refresh") < 1) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    bench.clock.advance(1s);
    settle(calls);
    const double elapsed = timer.nsecsElapsed() / 1e6;

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    return Row{QStringLiteral("200 requests meeting 401 together"), bench.service.count("GET", "/things"),
               bench.service.count("POST", "/auth/refresh"), elapsed, failures(calls)};
}

// Keeps this process, and the threads it starts from now on, on the last two processors it may
// use; their numbers, or nothing when it cannot.
QString keepToTwoProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return {};
    }
    QList<int> chosen;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && chosen.size() < 2; --cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            chosen.prepend(cpu);
        }
    }
    if (chosen.size() < 2) {
        return {};
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    for (const int cpu : chosen) {
        CPU_SET(cpu, &two);
    }
    if (sched_setaffinity(0, sizeof two, &two) != 0) {
        return {};
    }
    return QStringLiteral("%1 and %2").arg(chosen[0]).arg(chosen[1]);
}

// One request through ApiClient, waited for.
void oneThroughClient(Bench &bench, int i)
{
    settle({share(bench.client->get(QStringLiteral("/things"), {{"i", i}}))});
}

// The same request through a bare QNetworkAccessManager: bearer header, JSON decoding and the
// envelope's "data" taken by hand.
void oneThroughBareManager(Bench &bench, QNetworkAccessManager &manager, int i)
{
    const QString token = bench.keychain->entries().value(QString::fromLatin1(keychain_keys::kAccessToken));
    QUrl url(bench.service.apiBaseUrl().toString() + QStringLiteral("/things"));
    url.setQuery(QStringLiteral("i=%1").arg(i));
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = manager.get(request);
    while (!reply->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    const QJsonValue data = QJsonDocument::fromJson(reply->readAll()).object().value(u"data");
    Q_UNUSED(data);
    // Deleted at once: a reply left for deletion here, outside any event, would wait for the
    // end of the run and pile up.
    delete reply;
}

// Mean microseconds of `count` requests one after the other.
template <typename Fn>
double perRequest(int count, Fn one)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        one(i);
    }
    return timer.nsecsElapsed() / 1e3 / count;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct PerRequest {
    double client = 0;
    double bare = 0;
};

// Rounds that alternate between the two, so that drift of the machine hits both alike; the
// median round of each.
PerRequest perRequestTimes(Bench &bench)
{
    QNetworkAccessManager manager;
    auto client = [&](int i) { oneThroughClient(bench, i); };
    auto bare = [&](int i) { oneThroughBareManager(bench, manager, i); };
    perRequest(kWarmUp, client);
    perRequest(kWarmUp, bare);
    QList<double> clientRounds;
    QList<double> bareRounds;
    for (int round = 0; round < kRounds; ++round) {
        clientRounds << perRequest(kSequentialRequests, client);
        bareRounds << perRequest(kSequentialRequests, bare);
    }
    return PerRequest{median(clientRounds), median(bareRounds)};
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread starts: the network managers' threads keep to the same two.
    const QString processors = keepToTwoProcessors();
    QCoreApplication app(argc, argv);
    Bench bench;

    const Row identical = gets(bench, true);
    const Row distinct = gets(bench, false);
    const Row refresh = concurrent401s(bench);
    const PerRequest times = perRequestTimes(bench);
    const double ratio = times.client / times.bare;

    std::printf("%-36s %14s %10s %11s %8s\n", "scenario", "requests sent", "refreshes", "time (ms)", "failed");
    for (const Row &row : {identical, distinct, refresh}) {
        std::printf("%-36s %14d %10s %11.1f %8d\n", qPrintable(row.scenario), row.sent,
                    row.refreshes < 0 ? "-" : qPrintable(QString::number(row.refreshes)), row.milliseconds, row.failed);
    }
    std::printf("\none request (median of %d rounds of %d in a row, alternating; %s):\n", kRounds, kSequentialRequests,
                processors.isEmpty() ? "on any processor" : qPrintable(QStringLiteral("on processors ") + processors));
    std::printf("  ApiClient            %8.1f us\n", times.client);
    std::printf("  bare network manager %8.1f us\n", times.bare);
    const bool fast = ratio <= kRatioGoal;
    std::printf("  ratio                %8.2f (goal <= %.2f)   %s\n", ratio, kRatioGoal, fast ? "pass" : "FAIL");

    const bool merged = identical.sent == 1 && identical.failed == 0;
    const bool oneRefresh = refresh.refreshes == 1 && refresh.failed == 0 && refresh.sent == 2 * kConcurrent401s;
    std::printf("\nidentical GETs share one request: %s\n", merged ? "yes" : "NO");
    std::printf("concurrent 401s share one refresh: %s\n", oneRefresh ? "yes" : "NO");
    return merged && oneRefresh && fast ? 0 : 1;
}
