/*
 * Keeps messages in shared blocks and copies a block only when a change is about to touch it.
 * Changes go through ownBlocks and then ownBlock, which make the table and the block this list's
 * own. Each block but the last is full, so an index splits into block and offset by division. To
 * keep that true, insert and removeAt pull out the tail with takeFrom and append it again.
 */
#include "features/murvex/domain/chat_message_list.h"

#include <utility>

namespace vardek::murvex {

ChatMessageList::ChatMessageList(const QList<MurvexMessage> &messages)
{
    // Rounds up: 257 messages need 2 blocks.
    ownBlocks().reserve(std::size_t((messages.size() + kBlockSize - 1) / kBlockSize));
    for (const MurvexMessage &m : messages) {
        append(m);
    }
}

QList<MurvexMessage> ChatMessageList::toList() const
{
    QList<MurvexMessage> list;
    list.reserve(size_);
    for (const auto &block : blocks()) {
        list.append(QList<MurvexMessage>(block->messages.cbegin(), block->messages.cend()));
    }
    return list;
}

qsizetype ChatMessageList::lastIndexOfId(const QString &id) const
{
    const Blocks &all = blocks();
    // Searches backwards, and the id counts let blocks without the id be skipped unread. A hit at
    // offset 5 of block 2 gives 2 * 256 + 5 = 517.
    for (std::size_t b = all.size(); b-- > 0;) {
        const Block &block = *all[b];
        if (!block.ids.contains(id)) {
            continue;
        }
        for (std::size_t j = block.messages.size(); j-- > 0;) {
            if (block.messages[j].id == id) {
                return qsizetype(b) * kBlockSize + qsizetype(j);
            }
        }
    }
    return -1;
}

qsizetype ChatMessageList::countOfId(const QString &id) const
{
    qsizetype count = 0;
    for (const auto &block : blocks()) {
        count += block->ids.value(id, 0);
    }
    return count;
}

const ChatMessageList::Blocks &ChatMessageList::blocks() const
{
    static const Blocks none;
    return blocks_ ? *blocks_ : none;
}

ChatMessageList::Blocks &ChatMessageList::ownBlocks()
{
    if (!blocks_) {
        blocks_ = std::make_shared<Blocks>();
    } else if (blocks_.use_count() != 1) {
        // Copies only the pointers; the blocks stay shared until ownBlock copies the one being
        // changed.
        blocks_ = std::make_shared<Blocks>(*blocks_);
    }
    // Unshared: no other list can see the change.
    return const_cast<Blocks &>(*blocks_);
}

ChatMessageList::Block &ChatMessageList::ownBlock(std::size_t b)
{
    // The table has to be unshared first: two lists sharing one table reach a block through a
    // single pointer, so its use count of 1 would not show the sharing.
    std::shared_ptr<const Block> &slot = ownBlocks()[b];
    if (slot.use_count() != 1) {
        slot = std::make_shared<Block>(*slot);
    }
    // Unshared: no other list can see the change.
    return const_cast<Block &>(*slot);
}

void ChatMessageList::append(MurvexMessage message)
{
    Blocks &all = ownBlocks();
    if (all.empty() || qsizetype(all.back()->messages.size()) == kBlockSize) {
        auto block = std::make_shared<Block>();
        block->messages.reserve(std::size_t(kBlockSize));
        all.push_back(std::move(block));
    }
    Block &last = ownBlock(all.size() - 1);
    // Counted before the move, which takes the id out of message.
    ++last.ids[message.id];
    last.messages.push_back(std::move(message));
    ++size_;
}

void ChatMessageList::replace(qsizetype i, MurvexMessage message)
{
    Block &block = ownBlock(std::size_t(i / kBlockSize));
    MurvexMessage &slot = block.messages[std::size_t(i % kBlockSize)];
    if (slot.id != message.id) {
        const auto old = block.ids.find(slot.id);
        // An id whose count falls to zero is erased, because lastIndexOfId takes its presence to
        // mean that the block holds it.
        if (old != block.ids.end() && --old.value() == 0) {
            block.ids.erase(old);
        }
        ++block.ids[message.id];
    }
    slot = std::move(message);
}

std::vector<MurvexMessage> ChatMessageList::takeFrom(qsizetype from)
{
    // The cut is at a block boundary, so messages before `from` come back too: for 600 the list
    // shrinks to 512 and rest starts with index 512.
    const std::size_t first = std::size_t(from / kBlockSize);
    std::vector<MurvexMessage> rest;
    rest.reserve(std::size_t(size_ - qsizetype(first) * kBlockSize));
    Blocks &all = ownBlocks();
    for (std::size_t b = first; b < all.size(); ++b) {
        rest.insert(rest.end(), all[b]->messages.cbegin(), all[b]->messages.cend());
    }
    all.resize(first);
    size_ = qsizetype(first) * kBlockSize;
    return rest;
}

void ChatMessageList::insert(qsizetype i, MurvexMessage message)
{
    if (i >= size_) {
        append(std::move(message));
        return;
    }
    const qsizetype blockStart = (i / kBlockSize) * kBlockSize;
    std::vector<MurvexMessage> rest = takeFrom(i);
    // The offset counts from the start of the block, as rest does: 600 - 512 = 88.
    rest.insert(rest.begin() + std::ptrdiff_t(i - blockStart), std::move(message));
    for (MurvexMessage &m : rest) {
        append(std::move(m));
    }
}

void ChatMessageList::removeAt(qsizetype i)
{
    const qsizetype blockStart = (i / kBlockSize) * kBlockSize;
    std::vector<MurvexMessage> rest = takeFrom(i);
    // Needs an existing index, since erase must have an element to remove.
    rest.erase(rest.begin() + std::ptrdiff_t(i - blockStart));
    for (MurvexMessage &m : rest) {
        append(std::move(m));
    }
}

} // namespace vardek::murvex
