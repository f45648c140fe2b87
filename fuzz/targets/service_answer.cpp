// The answers of the provider's service (core/network/service_answer.h) and the expiry read from
// an access token: the first byte picks the status (or no answer), the rest is the body.

#include "core/network/api_client.h"
#include "core/network/service_answer.h"
#include "targets/fuzz_input.h"

using namespace vardek;
using namespace vardek::service_answer;

int fuzzServiceAnswer(const uint8_t *data, size_t size)
{
    static const int statuses[] = {200, 201, 204, 299, 300, 301, 302, 303, 307, 308, 399, 400,
                                   401, 403, 404, 409, 422, 429, 499, 500, 502, 503, 599, 0};
    HttpOutcome outcome;
    if (size > 0) {
        const int pick = data[0] % int(std::size(statuses) + 1);
        if (pick < int(std::size(statuses)) && statuses[pick] != 0) {
            outcome.status = statuses[pick];
        } else {
            outcome.noAnswer = HttpOutcome::NoAnswer(data[0] % 6);
            outcome.outcomeUnknown = (data[0] & 0x80) != 0;
        }
        outcome.body = fuzz::bytes(data + 1, size - 1);
    }

    if (outcome.succeeded()) {
        (void)unwrapEnvelope(decodeSuccessBody(outcome.body));
    } else {
        const std::optional<ErrorCode> code = extractErrorCode(outcome);
        const ApiException failure = toApiException(outcome);
        (void)refreshFailureEndsSession(outcome, code);
        (void)failure.what();
        // A redirect is never read: whatever its body says, it is the same failure.
        if (outcome.isRedirect()) {
            VARDEK_FUZZ_CHECK(failure.errorCode() == ErrorCode::unknown && !code);
            VARDEK_FUZZ_CHECK(!refreshFailureEndsSession(outcome, code));
        }
        VARDEK_FUZZ_CHECK(outcome.status || failure.statusCode() == 0);
        VARDEK_FUZZ_CHECK(failure.isOutcomeUnknown() == outcome.outcomeUnknown);
    }

    const QString text = QString::fromUtf8(outcome.body);
    (void)ApiClient::expiryOf(text);
    (void)errorCodeFromWireValue(text);
    return 0;
}
