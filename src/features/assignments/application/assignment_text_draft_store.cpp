/*
 * Holds unsent assignment texts as an ordered list of names and texts, and converts that list to
 * and from the JSON object that the base class keeps on disk. A name has at most one entry, and an
 * entry's text is never empty. Edits change the list at once and mark the name as touched, so a
 * file load that ends later cannot put an older text over them. Reading waits for the load;
 * staging does not.
 */
#include "features/assignments/application/assignment_text_draft_store.h"

#include "features/assignments/domain/assignment_rules.h"

#include <QJsonObject>
#include <QJsonValue>

namespace vardek::assignments {

QString TextDraftKey::name() const
{
    return textDraftKey(userId, courseId, lessonId);
}

AssignmentTextDraftStore::AssignmentTextDraftStore(DirectoryFinder directory, Clock *clock, bool flushOnQuit)
    : DraftFileStore(Options{QString::fromLatin1(fileName), std::move(directory), clock, defaultMaxFileBytes,
                             flushOnQuit})
{
}

AssignmentTextDraftStore::~AssignmentTextDraftStore()
{
    // Done here and not left to the base destructor: by then memory_ is gone and serialize() no
    // longer reaches this class. The provider disposes the store too, so this may be a second
    // call.
    dispose();
}

qsizetype AssignmentTextDraftStore::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < memory_.size(); ++i) {
        if (memory_.at(i).first == name) {
            return i;
        }
    }
    return -1;
}

void AssignmentTextDraftStore::drop(const QString &name)
{
    const qsizetype at = indexOf(name);
    if (at >= 0) {
        memory_.removeAt(at);
    }
}

QCoro::Task<std::optional<QString>> AssignmentTextDraftStore::read(TextDraftKey key)
{
    // Keeps the store alive while the coroutine waits. The store must therefore be owned by a
    // shared_ptr.
    const auto self = std::static_pointer_cast<AssignmentTextDraftStore>(shared_from_this());
    co_await self->ensureLoaded();
    const qsizetype at = self->indexOf(key.name());
    if (at < 0 || self->memory_.at(at).second.isEmpty()) {
        co_return std::nullopt;
    }
    co_return self->memory_.at(at).second;
}

void AssignmentTextDraftStore::stage(const TextDraftKey &key, const QString &text)
{
    const QString name = key.name();
    // Marked even for an empty text. A draft deleted before the load ends leaves no entry, so the
    // mark alone stops mergeLoaded() from bringing it back.
    noteTouched(name);
    if (text.isEmpty()) {
        drop(name);
    } else {
        const qsizetype at = indexOf(name);
        if (at < 0) {
            memory_.append({name, text});
        } else {
            memory_[at].second = text;
        }
    }
    scheduleFlush();
}

QCoro::Task<> AssignmentTextDraftStore::remove(TextDraftKey key)
{
    const auto self = std::static_pointer_cast<AssignmentTextDraftStore>(shared_from_this());
    const QString name = key.name();
    self->noteTouched(name);
    self->drop(name);
    // Marked even when drop() found nothing, as the file may hold a draft that is not loaded yet.
    self->markDirty();
    co_await self->flush();
}

QStringList AssignmentTextDraftStore::names() const
{
    QStringList out;
    for (const auto &entry : memory_) {
        out.append(entry.first);
    }
    return out;
}

void AssignmentTextDraftStore::mergeLoaded(const FileContent &content)
{
    // QJsonObject iterates by sorted key, so the file's own order comes from the separate key
    // list; members absent from that list follow at the end.
    QStringList order = content.order.keys;
    for (auto it = content.object.begin(); it != content.object.end(); ++it) {
        if (!order.contains(it.key())) {
            order.append(it.key());
        }
    }
    for (const QString &name : order) {
        const QJsonValue value = content.object.value(name);
        // Memory wins over the file. A listed name without a member gives an undefined value,
        // which is no string and is skipped too.
        if (!value.isString() || value.toString().isEmpty() || isTouched(name) || indexOf(name) >= 0) {
            continue;
        }
        memory_.append({name, value.toString()});
    }
}

QByteArray AssignmentTextDraftStore::serialize() const
{
    QList<std::pair<QString, QJsonValue>> entries;
    for (const auto &[name, text] : memory_) {
        entries.append({name, text});
    }
    return writeOrderedObject(entries);
}

} // namespace vardek::assignments
