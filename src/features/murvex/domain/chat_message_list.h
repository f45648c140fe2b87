#pragma once

// The messages of one conversation, oldest first, as a list that is cheap to copy and to change
// at its end. A conversation state is copied for every live event; with a flat list every such
// copy that then changed one message copied the whole transcript. Here the messages sit in
// shared, immutable blocks of kBlockSize: a copy shares every block (and the table of blocks, so
// a copy is one reference), and a change copies the table and only the block it touches (an
// append touches only the last one). Reading is as with a QList (size, at,
// range-for); changes in the middle (an insertion, a removal) rebuild the blocks from there on.
// Each block knows the ids it holds, so finding a message by id looks into one block, not the
// whole transcript.

#include "core/utils/indexed_iterator.h"
#include "features/murvex/domain/murvex_message.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace vardek::murvex {

class ChatMessageList {
public:
    static constexpr qsizetype kBlockSize = 256;

    using const_iterator = IndexedIterator<ChatMessageList, MurvexMessage>;
    using iterator = const_iterator;
    using value_type = MurvexMessage;
    using size_type = qsizetype;

    ChatMessageList() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a QList of messages reads as one.
    ChatMessageList(const QList<MurvexMessage> &messages);

    qsizetype size() const { return size_; }
    qsizetype count() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const MurvexMessage &at(qsizetype i) const
    {
        return (*blocks_)[std::size_t(i / kBlockSize)]->messages[std::size_t(i % kBlockSize)];
    }
    const MurvexMessage &operator[](qsizetype i) const { return at(i); }
    const MurvexMessage &first() const { return at(0); }
    const MurvexMessage &last() const { return at(size_ - 1); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    QList<MurvexMessage> toList() const;
    // The index of the last message with this id, or -1.
    qsizetype lastIndexOfId(const QString &id) const;
    // How many messages have this id.
    qsizetype countOfId(const QString &id) const;

    void append(MurvexMessage message);
    void replace(qsizetype i, MurvexMessage message);
    void insert(qsizetype i, MurvexMessage message);
    void removeAt(qsizetype i);
    // Removes every message for which pred is true; answers how many.
    template <typename Pred>
    qsizetype removeIf(Pred pred)
    {
        QList<MurvexMessage> kept;
        kept.reserve(size_);
        for (const MurvexMessage &m : *this) {
            if (!pred(m)) {
                kept.append(m);
            }
        }
        const qsizetype removed = size_ - kept.size();
        if (removed > 0) {
            *this = ChatMessageList(kept);
        }
        return removed;
    }

private:
    struct Block {
        std::vector<MurvexMessage> messages;
        // How many messages of each id the block holds.
        QHash<QString, int> ids;
    };
    // The block at b, unshared (copied when another list holds it too).
    Block &ownBlock(std::size_t b);
    // Keeps the blocks before the one holding index `from` and gives back the messages from that
    // block on, so that they can be laid out again.
    std::vector<MurvexMessage> takeFrom(qsizetype from);

    using Blocks = std::vector<std::shared_ptr<const Block>>;
    // The table of blocks; none while the list is empty.
    const Blocks &blocks() const;
    // The table, unshared (copied when another list holds it too).
    Blocks &ownBlocks();

    std::shared_ptr<const Blocks> blocks_;
    qsizetype size_ = 0;
};

} // namespace vardek::murvex
