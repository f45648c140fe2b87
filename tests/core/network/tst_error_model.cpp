/*
 * Checks that error codes and their wire strings map to each other in both directions, and that an
 * exception built from a code renders a fixed text. Two of the tests are data-driven: Qt Test runs
 * the function with the `_data` suffix first, then calls its partner once per row, which reads the
 * row back by column name. The remaining tests build exceptions directly and compare their
 * accessors, `toString()` and `what()`.
 */
#include "core/network/api_exception.h"
#include "core/network/error_code.h"

#include <QJsonObject>
#include <QTest>

using namespace vardek;

// Test columns travel through Qt's meta-type system, so both non-built-in column types are
// declared to it here for `addColumn` and `QFETCH`.
Q_DECLARE_METATYPE(vardek::ErrorCode)
Q_DECLARE_METATYPE(std::optional<QString>)

class ErrorModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wireValuesInOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("wire");
        const QList<std::pair<ErrorCode, const char *>> table = {
            {ErrorCode::validationError, "VALIDATION_ERROR"},
            {ErrorCode::internalServerError, "INTERNAL_SERVER_ERROR"},
            {ErrorCode::notFound, "NOT_FOUND"},
            {ErrorCode::unauthorized, "UNAUTHORIZED"},
            {ErrorCode::forbidden, "FORBIDDEN"},
            {ErrorCode::conflict, "CONFLICT"},
            {ErrorCode::tooManyRequests, "TOO_MANY_REQUESTS"},
            {ErrorCode::databaseError, "DATABASE_ERROR"},
            {ErrorCode::invalidCredentials, "INVALID_CREDENTIALS"},
            {ErrorCode::loginRateLimited, "LOGIN_RATE_LIMITED"},
            {ErrorCode::accountDisabled, "ACCOUNT_DISABLED"},
            {ErrorCode::invalidRefreshToken, "INVALID_REFRESH_TOKEN"},
            {ErrorCode::refreshTokenReused, "REFRESH_TOKEN_REUSED"},
            {ErrorCode::invalidResetToken, "INVALID_RESET_TOKEN"},
            {ErrorCode::deviceLimitExceeded, "DEVICE_LIMIT_EXCEEDED"},
            {ErrorCode::deviceRevoked, "DEVICE_REVOKED"},
            {ErrorCode::deviceProofInvalid, "DEVICE_PROOF_INVALID"},
            {ErrorCode::fileTooLarge, "FILE_TOO_LARGE"},
            {ErrorCode::quizAttemptLimitReached, "QUIZ_ATTEMPT_LIMIT_REACHED"},
            {ErrorCode::quizAttemptExpired, "QUIZ_ATTEMPT_EXPIRED"},
            {ErrorCode::assignmentPastDue, "ASSIGNMENT_PAST_DUE"},
            {ErrorCode::assignmentAlreadySubmitted, "ASSIGNMENT_ALREADY_SUBMITTED"},
            {ErrorCode::mustChangePassword, "MUST_CHANGE_PASSWORD"},
            {ErrorCode::murvexUnavailable, "MURVEX_UNAVAILABLE"},
            {ErrorCode::murvexBotBound, "MURVEX_BOT_BOUND"},
            {ErrorCode::networkError, "NETWORK_ERROR"},
            {ErrorCode::unknown, "UNKNOWN"},
        };
        // The table must cover the whole of `kAllErrorCodes`. Without this check, a code appended
        // there would go untested, and a shorter list would let `index` run past its end. On a
        // mismatch QCOMPARE returns before a row is added.
        QCOMPARE(table.size(), qsizetype(kAllErrorCodes.size()));
        for (int i = 0; i < table.size(); ++i) {
            QTest::newRow(table[i].second) << i << table[i].first << QString::fromLatin1(table[i].second);
        }
    }

    void wireValuesInOrder()
    {
        QFETCH(int, index);
        QFETCH(ErrorCode, code);
        QFETCH(QString, wire);
        // Position matters as well as content: the NOT_FOUND row has index 2, so `notFound` must
        // be the third entry. Reordering the list or the table alone fails here.
        QCOMPARE(kAllErrorCodes[index], code);
        QCOMPARE(wireValue(code), wire);
        QCOMPARE(errorCodeFromWireValue(wire), code);
    }

    void fromWireValueFallsBackToUnknown_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("null") << std::optional<QString>();
        // This optional holds a value, a null QString, so it takes a different path from the row
        // above, which holds none.
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("other case") << std::optional<QString>(QStringLiteral("not_found"));
        // Matching is exact: neither case folding nor trimming may turn these near misses into
        // `notFound`.
        QTest::newRow("padded") << std::optional<QString>(QStringLiteral(" NOT_FOUND"));
        QTest::newRow("unrecognised") << std::optional<QString>(QStringLiteral("TEAPOT"));
    }

    void fromWireValueFallsBackToUnknown()
    {
        QFETCH(std::optional<QString>, text);
        QCOMPARE(errorCodeFromWireValue(text), ErrorCode::unknown);
    }

    void exceptionTextForm()
    {
        // The message keeps a literal `%1` to prove that formatting leaves it alone. Building the
        // text with chained `arg()` calls could otherwise replace the marker with a later
        // argument.
        const ApiException failure(ErrorCode::notFound, QStringLiteral("Course %1 not found."), 404,
                                   QJsonObject{{QStringLiteral("id"), 7}});
        QCOMPARE(failure.toString(), QStringLiteral("ApiException(NOT_FOUND, 404): Course %1 not found."));
        QCOMPARE(QString::fromUtf8(failure.what()), failure.toString());
        QCOMPARE(failure.details().toObject().value(u"id").toInt(), 7);

        // Calling through the base reference shows that a handler catching `std::exception` still
        // gets the full text.
        const std::exception &asStd = failure;
        QVERIFY(QByteArray(asStd.what()).startsWith("ApiException(NOT_FOUND"));
    }

    void networkConstructor()
    {
        const ApiException failure = ApiException::network(QStringLiteral("Please check your connection"));
        QCOMPARE(failure.errorCode(), ErrorCode::networkError);
        // A network failure carries status 0 and null details, and the 0 still appears in the text
        // form.
        QCOMPARE(failure.statusCode(), 0);
        QVERIFY(failure.details().isNull());
        QCOMPARE(failure.toString(), QStringLiteral("ApiException(NETWORK_ERROR, 0): Please check your connection"));
    }
};


QTEST_GUILESS_MAIN(ErrorModelTest)
#include "tst_error_model.moc"
