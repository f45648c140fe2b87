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
        list.append(QList<MurvexMessage>(block->cbegin(), block->cend()));
    }
    return list;
}

qsizetype ChatMessageList::lastIndexOfId(const QString &id) const
{
    for (qsizetype i = size_ - 1; i >= 0; --i) {
        if (at(i).id == id) {
            return i;
        }
    }
    return -1;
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
    if (blocks_.empty() || qsizetype(blocks_.back()->size()) == kBlockSize) {
        auto block = std::make_shared<Block>();
        block->reserve(std::size_t(kBlockSize));
        blocks_.push_back(std::move(block));
    }
    ownBlock(blocks_.size() - 1).push_back(std::move(message));
    ++size_;
}

void ChatMessageList::replace(qsizetype i, MurvexMessage message)
{
    ownBlock(std::size_t(i / kBlockSize))[std::size_t(i % kBlockSize)] = std::move(message);
}

std::vector<MurvexMessage> ChatMessageList::takeFrom(qsizetype from)
{
    const std::size_t first = std::size_t(from / kBlockSize);
    std::vector<MurvexMessage> rest;
    rest.reserve(std::size_t(size_ - qsizetype(first) * kBlockSize));
    for (std::size_t b = first; b < blocks_.size(); ++b) {
        rest.insert(rest.end(), blocks_[b]->cbegin(), blocks_[b]->cend());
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
