/*
 * Keeps short texts by section and key in a cached JSON object and mirrors that object to one
 * file. The first read or write loads the file into cache_; later reads are answered from memory.
 * A change passes through write(), which updates cache_ and order_, marks the store dirty and
 * schedules flush(), and flush() writes the whole object out in the order that order_ holds. A
 * failed flush marks the store dirty again and schedules its own retry. Voice notes bypass the
 * cache and are separate files under voiceRoot(). Nothing here takes a lock, so the calls belong
 * on one thread.
 */
#include "features/murvex/data/chat_local_store.h"

#include "core/storage/local_file_notices.h"
#include "core/storage/secure_storage.h"
#include "features/murvex/domain/chat_outbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace vardek::murvex {

Q_LOGGING_CATEGORY(lcChatLocal, "vardek.chat.local", QtInfoMsg)

namespace {

// These names are the section keys in the file on disk; renaming one orphans what was saved under
// the old name.
const QString kRead = QStringLiteral("read");
const QString kDrafts = QStringLiteral("drafts");
const QString kReactions = QStringLiteral("reactions");
const QString kEmoji = QStringLiteral("emoji");
const QString kOutbox = QStringLiteral("outbox");
const QString kPush = QStringLiteral("push");
const QString kHidesMigrated = QStringLiteral("hides-migrated");

// Writes an object keeping the order of sections and members (QJsonObject sorts its keys).
void appendString(QByteArray &out, const QString &text)
{
    // One-element array trick: Qt escapes the string for us.
    const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the array's brackets: the text a"b is encoded as ["a\"b"], and "a\"b" with its quotes
    // is appended.
    out += quoted.mid(1, quoted.size() - 2);
}

} // namespace

// clock_ is built from options_, not from the moved-from parameter, which works because options_
// is declared first. The clock is held by reference and the destructor still uses it, so it must
// outlive the store.
ChatLocalStore::ChatLocalStore(Options options)
    : options_(std::move(options)), clock_(options_.clock ? *options_.clock : Clock::system())
{
    // Without an application object only the destructor writes at the end. quitContext_ as the
    // receiver ends the connection together with the store.
    if (QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &quitContext_, [this] { flush(); });
    }
}

ChatLocalStore::~ChatLocalStore()
{
    // The end of the run: what is pending goes to the file.
    flush();
}

// User "12" and group "7" give "12.7". A missing id gives ".7", the same for everyone, so the
// per-user methods call refuseUnknownUser() first.
QString ChatLocalStore::userGroupKey(const std::optional<QString> &userId, const QString &groupId)
{
    return userId.value_or(QString()) + QLatin1Char('.') + groupId;
}

namespace {

// Per-user state without a user id would land in a bucket every account shares.
bool refuseUnknownUser(const std::optional<QString> &userId)
{
    if (ChatLocalStore::knownUser(userId)) {
        return false;
    }
    // The flag is shared by all stores in the process, so the notice is logged once per run and
    // not at each keystroke of a draft.
    static bool told = false;
    if (!told) {
        told = true;
        qCInfo(lcChatLocal) << "no chat user id yet: the chat's read position, draft and outbox stay in memory";
    }
    return true;
}

} // namespace

// Asks for the directory anew at each call and creates it when needed; an empty answer means there
// is nowhere to load from or write to.
QString ChatLocalStore::filePath() const
{
    const QString directory = options_.directory ? options_.directory() : QString();
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        return QString();
    }
    return QDir(directory).filePath(QLatin1String(kFileName));
}

std::optional<QJsonObject> ChatLocalStore::decodeFile(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Empty bytes are a parse error, and a top level such as [] is refused too, because sections
    // need an object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

void ChatLocalStore::load()
{
    if (cache_) {
        return;
    }
    // Set before any early return: the load is then tried only once, and callers may dereference
    // cache_ even when the file is missing or damaged.
    cache_ = QJsonObject();
    const QString path = filePath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }
    QFile file(path);
    // The size is checked before reading, so an oversized file never gets into memory. The store
    // then starts empty.
    if (file.size() > options_.maxFileBytes) {
        qCWarning(lcChatLocal) << "the chat's local file is too large to read; it is kept aside";
        keepAside(path);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        keepAside(path);
        return;
    }
    // Keep the order of sections and members as found in the file.
    const QByteArray bytes = file.readAll();
    const auto decoded = decodeFile(bytes);
    if (!decoded) {
        qCWarning(lcChatLocal) << "the chat's local file does not read; it is kept aside";
        // Closed first, so that the copy is made while this handle no longer holds the file.
        file.close();
        keepAside(path);
        return;
    }
    cache_ = *decoded;
    readOrder(bytes);
}

void ChatLocalStore::keepAside(const QString &path)
{
    // A copy beside it, before anything is written over it; should the copy fail, the file itself
    // is moved aside at the first write.
    const QString aside = path + QStringLiteral(".bad");
    // QFile::copy does not overwrite, so an earlier ".bad" file has to go first; only the latest
    // damaged file is kept.
    QFile::remove(aside);
    // Stays true only when the copy failed; flush() then renames the file itself before writing a
    // new one.
    damaged_ = !QFile::copy(path, aside);
    LocalFileNotices::instance().report(LocalFileProblem::unreadable, QLatin1String(kFileName));
}

namespace {

// The text of a JSON string that starts at bytes[at] (the opening quote); `end` becomes the index
// after its closing quote. Escapes are decoded by Qt's reader, one string at a time.
QString jsonStringAt(const QByteArray &bytes, qsizetype at, qsizetype &end)
{
    // Looks for the closing quote, skipping whatever follows a backslash, so the \" inside "a\"b"
    // does not end the string.
    qsizetype i = at + 1;
    bool escaped = false;
    while (i < bytes.size()) {
        const char c = bytes.at(i);
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            break;
        }
        ++i;
    }
    // Clamped to the size, so a string without a closing quote cannot push the index past the
    // bytes.
    end = std::min(i + 1, bytes.size());
    const QByteArray raw = bytes.mid(at, end - at);
    // Without a backslash there is nothing to decode, which spares most strings a JSON parse of
    // their own.
    if (!raw.contains('\\')) {
        return QString::fromUtf8(raw.mid(1, raw.size() - 2));
    }
    const QJsonDocument one = QJsonDocument::fromJson("[" + raw + "]");
    return one.isArray() ? one.array().at(0).toString() : QString();
}

} // namespace

// For {"read":{"1.7":"a"},"drafts":{}} the answer is ("read", ["1.7"]) and ("drafts", []). Deeper
// keys are skipped, since only sections and their direct members have an order to keep.
ChatLocalStore::SectionOrder ChatLocalStore::decodeOrder(const QByteArray &bytes)
{
    SectionOrder order;
    // One pass over the text (which decoded as an object): the keys of the top level are the
    // sections, those of an object directly under a section are its members, each in the order of
    // its first appearance. QJsonObject keeps its keys sorted, so the order is read from the text.
    QHash<QString, qsizetype> sectionAt;
    QList<QSet<QString>> seen;
    QList<char> containers; // '{' or '[' of every open container
    qsizetype current = -1; // the section whose object is open at depth 2
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '{' || c == '[') {
            containers.append(c);
            continue;
        }
        if (c == '}' || c == ']') {
            if (!containers.isEmpty()) {
                containers.removeLast();
            }
            // Back at the top level no section is open; a closing bracket deeper inside a section
            // leaves current alone.
            if (containers.size() < 2) {
                current = -1;
            }
            continue;
        }
        if (c != '"') {
            continue;
        }
        qsizetype end = i;
        const QString text = jsonStringAt(bytes, i, end);
        // Continues after the string, so braces, brackets and quotes inside a text are never taken
        // for structure.
        i = end - 1;
        // A key is a string in an object followed by ':'.
        qsizetype next = end;
        while (next < bytes.size() && QChar::isSpace(uchar(bytes.at(next)))) {
            ++next;
        }
        if (containers.isEmpty() || containers.last() != '{' || next >= bytes.size() || bytes.at(next) != ':') {
            continue;
        }
        if (containers.size() == 1) {
            auto it = sectionAt.constFind(text);
            if (it == sectionAt.cend()) {
                // A new section's index is the list's size before the append, so sectionAt, order
                // and seen stay aligned.
                it = sectionAt.insert(text, order.size());
                order.append({text, {}});
                seen.append(QSet<QString>());
            }
            // The section's object opens after the ':' (any other value has no members).
            current = *it;
        } else if (containers.size() == 2 && current >= 0 && !seen[current].contains(text)) {
            seen[current].insert(text);
            order[current].second.append(text);
        }
    }
    return order;
}

// Needs cache_ to hold the decoded object already, as it is compared with the scan. Members that
// the scan missed are not added here; flush() appends them.
void ChatLocalStore::readOrder(const QByteArray &bytes)
{
    order_ = decodeOrder(bytes);
    // Whatever the scan did not see keeps Qt's order after it (nothing is ever dropped).
    QSet<QString> sections;
    for (const auto &entry : order_) {
        sections.insert(entry.first);
    }
    for (auto it = cache_->begin(); it != cache_->end(); ++it) {
        if (!sections.contains(it.key())) {
            order_.append({it.key(), {}});
        }
    }
}

std::optional<QString> ChatLocalStore::read(const QString &section, const QString &key)
{
    load();
    const QJsonValue s = cache_->value(section);
    if (!s.isObject()) {
        return std::nullopt;
    }
    const QJsonValue member = s.toObject().value(key);
    // A member that is not text counts as absent, though flush() still writes it back unchanged.
    if (!member.isString()) {
        return std::nullopt;
    }
    return member.toString();
}

QStringList ChatLocalStore::keys(const QString &section)
{
    load();
    const QJsonValue s = cache_->value(section);
    return s.isObject() ? s.toObject().keys() : QStringList();
}

void ChatLocalStore::write(const QString &section, const QString &key, const QString &value)
{
    load();
    // A missing section, or one that is not an object, becomes an empty object here.
    QJsonObject s = cache_->value(section).toObject();
    const QJsonValue current = s.value(key);
    // Saving the same text again neither dirties the store nor moves the timer.
    if (current.isString() && current.toString() == value) {
        return;
    }
    // Taken before the insert, after which the key would be present in any case.
    const bool newMember = !s.contains(key);
    s.insert(key, value);
    cache_->insert(section, s);
    auto it = std::find_if(order_.begin(), order_.end(), [&](const auto &entry) { return entry.first == section; });
    if (it == order_.end()) {
        order_.append({section, {key}});
    } else if (newMember && !it->second.contains(key)) {
        it->second.append(key);
    }
    // Only the first change since the last write sets the time; moving it at each change would let
    // steady typing postpone the write without end.
    if (!dirty_ || !dirtySince_) {
        dirtySince_ = clock_.nowUtc();
    }
    dirty_ = true;
    schedule(nextWriteDelay());
}

// With the default options, a change 900 ms after the first unwritten one waits min(300, 1000 -
// 900) = 100 ms, and one after 1200 ms waits 0. A pending back-off overrides both: if retryAt_ is
// 4 s away, the delay is 4 s. A retryAt_ already past is negative here and changes nothing.
std::chrono::milliseconds ChatLocalStore::nextWriteDelay() const
{
    const QDateTime now = clock_.nowUtc();
    std::chrono::milliseconds delay = options_.flushDelay;
    if (dirtySince_) {
        const auto waited = std::chrono::milliseconds(dirtySince_->msecsTo(now));
        delay = std::min(delay, std::max(std::chrono::milliseconds(0), options_.maxFlushWait - waited));
    }
    if (retryAt_) {
        delay = std::max(delay, std::chrono::milliseconds(now.msecsTo(*retryAt_)));
    }
    return delay;
}

void ChatLocalStore::schedule(std::chrono::milliseconds delay)
{
    // The queued call is bound to quitContext_, so Qt drops it if the store is destroyed before it
    // runs.
    timer_ = clock_.schedule(delay, [this] {
        // Leave the timer's own callback before it is replaced.
        QMetaObject::invokeMethod(&quitContext_, [this] { flush(); }, Qt::QueuedConnection);
    });
}

// Called directly, it tries at once even during a back-off, because retryAt_ only holds back timed
// writes.
bool ChatLocalStore::flush()
{
    timer_.reset();
    if (!dirty_ || !cache_) {
        return true;
    }
    // Cleared up front and set again below if the write fails.
    dirty_ = false;
    dirtySince_.reset();
    const QString path = filePath();
    // With no directory the values stay in cache_ and this does not count as a failure; the next
    // change asks for the directory again.
    if (path.isEmpty()) {
        return true;
    }
    QByteArray out = "{";
    bool firstSection = true;
    for (const auto &[section, members] : order_) {
        const QJsonValue value = cache_->value(section);
        if (!firstSection) {
            out += ',';
        }
        firstSection = false;
        appendString(out, section);
        out += ':';
        // A section that is not an object is written back as it was found, through the same
        // one-element array as in appendString().
        if (!value.isObject()) {
            const QByteArray encoded = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            out += encoded.mid(1, encoded.size() - 2);
            continue;
        }
        const QJsonObject object = value.toObject();
        QStringList keys = members;
        // Differing counts mean that order_ lacks some members; they go after the known ones so
        // that none is lost.
        if (keys.size() != object.size()) {
            const QSet<QString> known(members.cbegin(), members.cend());
            for (const QString &k : object.keys()) {
                if (!known.contains(k)) {
                    keys.append(k);
                }
            }
        }
        out += '{';
        bool firstMember = true;
        for (const QString &k : keys) {
            if (!object.contains(k)) {
                continue;
            }
            if (!firstMember) {
                out += ',';
            }
            firstMember = false;
            appendString(out, k);
            out += ':';
            const QByteArray encoded = QJsonDocument(QJsonArray{object.value(k)}).toJson(QJsonDocument::Compact);
            out += encoded.mid(1, encoded.size() - 2);
        }
        out += '}';
    }
    out += '}';

    // The copy in keepAside() failed, so the damaged file is moved away now, before the commit
    // below replaces it.
    if (damaged_ && QFileInfo::exists(path)) {
        const QString aside = path + QStringLiteral(".bad");
        QFile::remove(aside);
        QFile::rename(path, aside);
    }
    // QSaveFile writes to a temporary file and commit() renames it into place, so a failure midway
    // leaves the previous file whole.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
    ok = ok && file.commit();
    if (!ok) {
        // Said once until a write succeeds; each further failure waits twice as long.
        if (failedWrites_ == 0) {
            qCWarning(lcChatLocal) << "could not write the chat's local file; trying again later";
            LocalFileNotices::instance().report(LocalFileProblem::unwritable, QLatin1String(kFileName));
        }
        // With the defaults the waits are 5, 10, 20, 40, 80 and 160 s; the next doubling gives 320
        // s, which is cut to 300. The loop stops at the cap, so a long run of failures cannot
        // overflow the delay.
        auto delay = options_.retryDelay;
        for (int i = 0; i < failedWrites_ && delay < options_.retryDelayCap; ++i) {
            delay *= 2;
        }
        delay = std::min(delay, options_.retryDelayCap);
        ++failedWrites_;
        // The unsaved changes are still in cache_, so the retry writes them along with anything
        // changed meanwhile.
        dirty_ = true;
        dirtySince_ = clock_.nowUtc();
        retryAt_ = clock_.nowUtc().addMSecs(delay.count());
        schedule(delay);
        return false;
    }
    if (failedWrites_ > 0) {
        qCInfo(lcChatLocal) << "the chat's local file is written again";
    }
    failedWrites_ = 0;
    retryAt_.reset();
    damaged_ = false;
    ++writes_;
    return true;
}

std::optional<QString> ChatLocalStore::readLastRead(const std::optional<QString> &userId, const QString &groupId)
{
    if (refuseUnknownUser(userId)) {
        return std::nullopt;
    }
    return read(kRead, userGroupKey(userId, groupId));
}

void ChatLocalStore::saveLastRead(const std::optional<QString> &userId, const QString &groupId, const QString &messageId)
{
    if (refuseUnknownUser(userId)) {
        return;
    }
    write(kRead, userGroupKey(userId, groupId), messageId);
}

std::optional<QString> ChatLocalStore::readDraft(const std::optional<QString> &userId, const QString &groupId)
{
    if (refuseUnknownUser(userId)) {
        return std::nullopt;
    }
    return read(kDrafts, userGroupKey(userId, groupId));
}

void ChatLocalStore::saveDraft(const std::optional<QString> &userId, const QString &groupId, const QString &text)
{
    if (refuseUnknownUser(userId)) {
        return;
    }
    write(kDrafts, userGroupKey(userId, groupId), text);
}

std::optional<QString> ChatLocalStore::readOutbox(const std::optional<QString> &userId, const QString &groupId)
{
    if (refuseUnknownUser(userId)) {
        return std::nullopt;
    }
    return read(kOutbox, userGroupKey(userId, groupId));
}

void ChatLocalStore::saveOutbox(const std::optional<QString> &userId, const QString &groupId, const QString &text)
{
    if (refuseUnknownUser(userId)) {
        return;
    }
    write(kOutbox, userGroupKey(userId, groupId), text);
}

// Unlike the per-user methods above, this does not check the user id; the caller builds the key.
std::optional<QString> ChatLocalStore::readReactions(const QString &key)
{
    return read(kReactions, key);
}

void ChatLocalStore::saveReactions(const QString &key, const QString &text)
{
    write(kReactions, key, text);
}

// The list is stored as JSON text inside one text member, since sections hold only texts. Text
// that does not parse as an array gives an empty list, and entries that are not strings are
// skipped.
QStringList ChatLocalStore::readRecentEmoji()
{
    const auto text = read(kEmoji, QStringLiteral("recent"));
    if (!text || text->isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    QStringList out;
    for (const QJsonValue &value : document.array()) {
        if (value.isString()) {
            out.append(value.toString());
        }
    }
    return out;
}

void ChatLocalStore::saveRecentEmoji(const QStringList &emoji)
{
    write(kEmoji, QStringLiteral("recent"),
          QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(emoji)).toJson(QJsonDocument::Compact)));
}

std::optional<QString> ChatLocalStore::readPushToken()
{
    return read(kPush, QStringLiteral("fcm"));
}

void ChatLocalStore::savePushToken(const std::optional<QString> &token)
{
    // Members are never removed, so a cleared token is stored as an empty text, and
    // readPushToken() then answers that empty text instead of none.
    write(kPush, QStringLiteral("fcm"), token.value_or(QString()));
}

bool ChatLocalStore::hidesWereMigrated(const QString &userId)
{
    // A missing marker is an empty optional, which does not equal "1", so an unmarked user reads
    // as not migrated.
    return read(kHidesMigrated, userId) == QStringLiteral("1");
}

void ChatLocalStore::markHidesMigrated(const QString &userId)
{
    write(kHidesMigrated, userId, QStringLiteral("1"));
}

// ---------------------------------------------------------------------------------------------
// Voice notes

QString ChatLocalStore::voiceRoot() const
{
    const QString directory = options_.directory ? options_.directory() : QString();
    if (directory.isEmpty()) {
        return QString();
    }
    return QDir(directory).filePath(QLatin1String(kVoiceFolder));
}

// Each part of the path goes through safeVoiceSegment() before it is joined. The same group, local
// id and extension name the same file, so saving again replaces the earlier note.
QString ChatLocalStore::saveVoice(const QByteArray &bytes, const QString &extension, const QString &groupId,
                                  const QString &localId)
{
    const QString root = voiceRoot();
    if (root.isEmpty()) {
        throw std::runtime_error("no application-support directory");
    }
    const QString folder = QDir(root).filePath(safeVoiceSegment(groupId));
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("cannot create the voice folder");
    }
    const QString path = QDir(folder).filePath(safeVoiceSegment(localId) + QLatin1Char('.') + safeVoiceSegment(extension));
    QSaveFile file(path);
    // Throwing before a successful commit() leaves no partial note, as QSaveFile discards its
    // temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("cannot write the voice note");
    }
    return path;
}

void ChatLocalStore::deleteVoice(const QString &path)
{
    const QString root = voiceRoot();
    if (root.isEmpty() || path.isEmpty()) {
        return;
    }
    // Canonical paths have symbolic links and ".." resolved, so the comparison below sees where
    // the file really is. They are empty for something that does not exist.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalFile = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalFile.isEmpty()) {
        return; // the folder or the file does not exist
    }
    // The added slash keeps a sibling such as "chat_voice2" from matching "chat_voice"; the root
    // itself and subfolders are refused as well.
    if (!canonicalFile.startsWith(canonicalRoot + QLatin1Char('/')) || !QFileInfo(canonicalFile).isFile()) {
        qCWarning(lcChatLocal) << "refused to delete a file outside the voice folder";
        return;
    }
    if (!QFile::remove(canonicalFile)) {
        throw std::runtime_error("cannot delete the voice note");
    }
}

// The parameters are taken by value because the coroutine may suspend at co_await and still needs
// them afterwards.
QCoro::Task<std::optional<QString>> readChatReactionCache(std::shared_ptr<ChatLocalStore> store,
                                                          std::shared_ptr<SecureStorage> storage, QString key)
{
    if (auto local = store->readReactions(key)) {
        co_return local;
    }
    const std::optional<QString> older = co_await storage->readChatReactions(key);
    // Copied into the local store, so the next read of this key is answered without the keychain.
    if (older) {
        store->saveReactions(key, *older);
    }
    co_return older;
}

} // namespace vardek::murvex
