// The parser of the "date" header that sets the server's clock (ServerClock::parseHttpDate).

#include "core/network/server_clock.h"
#include "targets/fuzz_input.h"

using namespace vardek;

int fuzzHttpDate(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    static const QDateTime reference(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    if (const std::optional<QDateTime> instant = ServerClock::parseHttpDate(text, reference)) {
        VARDEK_FUZZ_CHECK(instant->isValid());
        VARDEK_FUZZ_CHECK(instant->timeSpec() == Qt::UTC);
    }
    return 0;
}
