#pragma once

// A stored chat file streamed to the media engine by byte ranges read through the chat's own
// client (MurvexClient::getStorageRange: the chat token on each request, its refresh, no redirect
// to another origin). The engine is handed bytes only, so no address and no token ever reaches a
// library that could follow a redirect with them.
//
// The file is read in blocks: the first when the stream opens, the others when the engine asks
// for them, one block ahead of it; the newest few are kept. The engine reads on its own threads
// and waits there; the requests run on the thread that opened the stream (the UI thread), which
// never waits for the engine. A block that cannot be read fails the stream for good: every read
// waiting and every later one fails, and the failure handler hears of it once. A service that
// ignores Range and answers with the whole file is read from that answer.

#include "core/network/murvex_client.h"
#include "platform/media_player.h"

#include <QObject>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::murvex {

class ChatStorageStream final : public MediaByteStream {
public:
    // One range of the file, both ends inclusive (run on the opening thread).
    using FetchRange = std::function<QCoro::Task<MurvexClient::StoredRange>(qint64 first, qint64 last)>;
    struct Options {
        qint64 blockSize = 512 * 1024;
        // Blocks held at most (the one being read and the one ahead always stay).
        int keptBlocks = 8;
    };

    // Reads the first block; none when it cannot be read (no chat session, a refusal, an answer
    // that is not the range asked for).
    static QCoro::Task<std::shared_ptr<ChatStorageStream>> open(FetchRange fetch, Options options);
    ~ChatStorageStream() override;

    qint64 size() override;
    qint64 read(qint64 offset, char *buffer, qint64 max) override;
    void cancel() override;

    // Runs `handler` on `context`'s thread, once, when a block fails after the stream opened (not
    // when it is cancelled). Set on the opening thread; null clears it (before `context` goes).
    void setFailureHandler(QObject *context, std::function<void()> handler);
    bool failed() const;
    // The ranges asked for so far (diagnostics and tests).
    int requestCount() const;

    struct Core;
    explicit ChatStorageStream(std::shared_ptr<Core> core);

private:
    std::shared_ptr<Core> core_;
};

} // namespace vardek::murvex
