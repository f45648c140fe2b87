// Fuzz entry: the bytes of "chat-local.json": the sections they decode to, and the order of the
// sections and their members read from the text.

#include "features/murvex/data/chat_local_store.h"
#include "fuzz_input.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

int fuzzChatLocal(const uint8_t *data, size_t size)
{
    using vardek::murvex::ChatLocalStore;
    const QByteArray bytes = vardek::fuzz::bytes(data, size);
    const auto decoded = ChatLocalStore::decodeFile(bytes);
    const ChatLocalStore::SectionOrder order = ChatLocalStore::decodeOrder(bytes);
    // Every section and member appears once in the order.
    QSet<QString> sections;
    for (const auto &[section, members] : order) {
        VARDEK_FUZZ_CHECK(!sections.contains(section));
        sections.insert(section);
        const QSet<QString> unique(members.cbegin(), members.cend());
        VARDEK_FUZZ_CHECK(unique.size() == members.size());
    }
    if (decoded) {
        // A file that reads: each of its sections is in the order, with each of its members.
        for (auto it = decoded->begin(); it != decoded->end(); ++it) {
            VARDEK_FUZZ_CHECK(sections.contains(it.key()));
            if (!it.value().isObject()) {
                continue;
            }
            for (const auto &[section, members] : order) {
                if (section == it.key()) {
                    const QSet<QString> known(members.cbegin(), members.cend());
                    for (const QString &member : it.value().toObject().keys()) {
                        VARDEK_FUZZ_CHECK(known.contains(member));
                    }
                }
            }
        }
    }
    return 0;
}
