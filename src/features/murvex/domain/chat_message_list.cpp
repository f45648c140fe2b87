#include "features/murvex/domain/chat_message_list.h"

#include <utility>

namespace vardek::murvex {

ChatMessageList::ChatMessageList(const QList<MurvexMessage> &messages)
{
    blocks_.reserve(std::size_t((messages.size() + kBlockSize - 1) / kBlockSize));
    for (const MurvexMessage &m : messages) {
        append(m);
    }
}

QList<MurvexMessage> ChatMessageList::toList() const
{
    QList<MurvexMessage> list;
    list.reserve(size_);
    for (const auto &block : blocks_) {
        list.append(QList<MurvexMessage>(block->messages.cbegin(), block->messages.cend()));
    }
    return list;
}

qsizetype ChatMessageList::lastIndexOfId(const QString &id) const
{
    for (std::size_t b = blocks_.size(); b-- > 0;) {
        const Block &block = *blocks_[b];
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
    for (const auto &block : blocks_) {
        count += block->ids.value(id, 0);
    }
    return count;
}

ChatMessageList::Block &ChatMessageList::ownBlock(std::size_t b)
{
    std::shared_ptr<const Block> &slot = blocks_[b];
    if (slot.use_count() != 1) {
        slot = std::make_shared<Block>(*slot);
    }
    // Unshared: no other list can see the change.
    return const_cast<Block &>(*slot);
}

void ChatMessageList::append(MurvexMessage message)
{
    if (blocks_.empty() || qsizetype(blocks_.back()->messages.size()) == kBlockSize) {
        auto block = std::make_shared<Block>();
        block->messages.reserve(std::size_t(kBlockSize));
        blocks_.push_back(std::move(block));
    }
    Block &last = ownBlock(blocks_.size() - 1);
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
        if (old != block.ids.end() && --old.value() == 0) {
            block.ids.erase(old);
        }
        ++block.ids[message.id];
    }
    slot = std::move(message);
}

std::vector<MurvexMessage> ChatMessageList::takeFrom(qsizetype from)
{
    const std::size_t first = std::size_t(from / kBlockSize);
    std::vector<MurvexMessage> rest;
    rest.reserve(std::size_t(size_ - qsizetype(first) * kBlockSize));
    for (std::size_t b = first; b < blocks_.size(); ++b) {
        rest.insert(rest.end(), blocks_[b]->messages.cbegin(), blocks_[b]->messages.cend());
    }
    blocks_.resize(first);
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
    rest.insert(rest.begin() + std::ptrdiff_t(i - blockStart), std::move(message));
    for (MurvexMessage &m : rest) {
        append(std::move(m));
    }
}

void ChatMessageList::removeAt(qsizetype i)
{
    const qsizetype blockStart = (i / kBlockSize) * kBlockSize;
    std::vector<MurvexMessage> rest = takeFrom(i);
    rest.erase(rest.begin() + std::ptrdiff_t(i - blockStart));
    for (MurvexMessage &m : rest) {
        append(std::move(m));
    }
}

} // namespace vardek::murvex
