/*
 * Holds unsaved quiz answers as JSON bodies in an ordered list with one entry per attempt, and
 * converts between that list, answer maps and the file's bytes. stage encodes a map into the list
 * and read decodes it again, while mergeLoaded adds what the file held and serialize produces what
 * is to be written. Loading may finish after the first changes, so an attempt changed in memory is
 * marked as touched and the file's copy of it is ignored.
 */
#include "features/quizzes/application/quiz_draft_store.h"

#include <QJsonObject>

namespace vardek::quizzes {

namespace {

// The keys of an object in the written order, then any the order does not name.
QStringList orderedKeys(const QJsonObject &object, const QStringList &order)
{
    // QJsonObject iterates its keys sorted, so the written order has to come from the separate
    // list. With the order b, a, b and the keys a, b, c, the result is b, a, c.
    QStringList keys;
    for (const QString &key : order) {
        if (object.contains(key) && !keys.contains(key)) {
            keys.append(key);
        }
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keys.contains(it.key())) {
            keys.append(it.key());
        }
    }
    return keys;
}

} // namespace

QuizDraftStore::QuizDraftStore(DirectoryFinder directory, Clock *clock, bool flushOnQuit)
    : DraftFileStore(Options{QString::fromLatin1(fileName), std::move(directory), clock, defaultMaxFileBytes,
                             flushOnQuit})
{
}

QuizDraftStore::~QuizDraftStore()
{
    // Called here because memory_ and the serialize() override no longer exist once the base
    // destructor runs.
    dispose();
}

qsizetype QuizDraftStore::indexOf(const QString &attemptId) const
{
    for (qsizetype i = 0; i < memory_.size(); ++i) {
        if (memory_.at(i).first == attemptId) {
            return i;
        }
    }
    return -1;
}

void QuizDraftStore::drop(const QString &attemptId)
{
    const qsizetype at = indexOf(attemptId);
    if (at >= 0) {
        memory_.removeAt(at);
    }
}

QCoro::Task<QuizAnswerMap> QuizDraftStore::read(QString attemptId)
{
    // Needs the store to be owned by a shared_ptr; the copy keeps it alive across the wait.
    const auto self = std::static_pointer_cast<QuizDraftStore>(shared_from_this());
    co_await self->ensureLoaded();
    QuizAnswerMap answers;
    // Looked up after the wait, since loading or a stage call may have changed the list.
    const qsizetype at = self->indexOf(attemptId);
    if (at < 0) {
        co_return answers;
    }
    for (const auto &entry : self->memory_.at(at).second) {
        if (!entry.second.isObject()) {
            continue;
        }
        try {
            answers.insert(entry.first, QuizAnswerInput::fromJson(entry.second.toObject()));
        } catch (...) {
            // A body that cannot be rebuilt is left out; the others come back.
        }
    }
    co_return answers;
}

void QuizDraftStore::stage(const QString &attemptId, const QuizAnswerMap &answers)
{
    // Needed even for an empty map: the dropped attempt leaves no entry behind, so only this mark
    // stops a later load from bringing it back.
    noteTouched(attemptId);
    if (answers.isEmpty()) {
        drop(attemptId);
    } else {
        Bodies bodies;
        for (const auto &[questionId, answer] : answers) {
            bodies.append({questionId, answer.toJson()});
        }
        const qsizetype at = indexOf(attemptId);
        if (at < 0) {
            memory_.append({attemptId, bodies});
        } else {
            // Replaced in place, so the attempt keeps its position in the file.
            memory_[at].second = bodies;
        }
    }
    scheduleFlush();
}

QCoro::Task<> QuizDraftStore::remove(QString attemptId)
{
    const auto self = std::static_pointer_cast<QuizDraftStore>(shared_from_this());
    self->noteTouched(attemptId);
    self->drop(attemptId);
    self->markDirty();
    co_await self->flush();
}

QCoro::Task<> QuizDraftStore::forget(QString attemptId)
{
    const auto self = std::static_pointer_cast<QuizDraftStore>(shared_from_this());
    co_await self->ensureLoaded();
    // Meaningful only after the load, as an attempt may until then exist in the file alone.
    if (self->indexOf(attemptId) < 0) {
        co_return;
    }
    co_await self->remove(attemptId);
}

QStringList QuizDraftStore::attemptIds() const
{
    QStringList ids;
    for (const auto &entry : memory_) {
        ids.append(entry.first);
    }
    return ids;
}

void QuizDraftStore::mergeLoaded(const FileContent &content)
{
    for (const QString &attemptId : orderedKeys(content.object, content.order.keys)) {
        const QJsonValue value = content.object.value(attemptId);
        // Memory wins over the file. If B was staged before a file with A and B loads, B keeps its
        // staged answers and A is appended after it.
        if (!value.isObject() || isTouched(attemptId) || indexOf(attemptId) >= 0) {
            continue;
        }
        const QJsonObject drafts = value.toObject();
        Bodies bodies;
        // Bodies are taken over unchecked; read() leaves out those it cannot rebuild.
        for (const QString &questionId : orderedKeys(drafts, content.order.nested.value(attemptId))) {
            bodies.append({questionId, drafts.value(questionId)});
        }
        memory_.append({attemptId, bodies});
    }
}

QByteArray QuizDraftStore::serialize() const
{
    // Built from lists in two levels, because a QJsonObject would lose the stored order of
    // attempts and questions.
    QList<std::pair<QString, QByteArray>> attempts;
    for (const auto &[attemptId, bodies] : memory_) {
        attempts.append({attemptId, writeOrderedObject(bodies)});
    }
    return writeOrderedObject(attempts);
}

} // namespace vardek::quizzes
