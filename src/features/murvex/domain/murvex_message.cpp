/*
 * Reads chat records from JSON, writes messages back in their local form, and holds the rules for
 * naming, typing, merging and ordering them. Both message readers go through readMessage, which
 * hands quoted replies and attachments to their own readers; the small helpers at the top decide
 * whether an unexpected value throws or counts as none. The merges take the known attachments and
 * their replacements and carry over a name or duration that the new copy lacks. No function here
 * changes its arguments.
 */
#include "features/murvex/domain/murvex_message.h"

#include "core/network/json_read.h"
#include "features/administration/courses/domain/admin_course.h"
#include "features/catalog/domain/course.h"
#include "features/enrollments/domain/enrollment.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace vardek::murvex {

namespace {

// Never returns, so callers can use the value as the right type straight after their check.
[[noreturn]] void wrongType(QStringView key, const QJsonValue &value, const char *expected)
{
    throw JsonReadError(key.toString(),
                        QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), json::describe(value)));
}

// Text or none; null and missing are none; another type fails.
std::optional<QString> optText(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        wrongType(key, value, "text");
    }
    return value.toString();
}

// The fallback replaces only a missing or null value: an empty text stays empty, and another type
// still throws through optText.
QString textOr(const QJsonObject &json, QStringView key, const QString &fallback = QString())
{
    return optText(json, key).value_or(fallback);
}

// The first key whose value is a text of at least one character; other types are skipped.
std::optional<QString> firstNonEmptyText(const QJsonObject &json, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        const QJsonValue value = json.value(key);
        if (value.isString() && !value.toString().isEmpty()) {
            return value.toString();
        }
    }
    return std::nullopt;
}

// A list of objects (non-object entries skipped); missing or null gives an empty list; another
// type fails.
template <typename Fn>
auto objectsIn(const QJsonObject &json, QStringView key, Fn &&read) -> QList<std::invoke_result_t<Fn &, const QJsonObject &>>
{
    QList<std::invoke_result_t<Fn &, const QJsonObject &>> out;
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return out;
    }
    if (!value.isArray()) {
        wrongType(key, value, "a list");
    }
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i).isObject()) {
            // The index is the position in the received list, with skipped entries counted: in
            // [null, {...}] the object is read as entry [1].
            out.append(json::within(key.toString() + QStringLiteral("[%1]").arg(i),
                                    [&] { return read(array.at(i).toObject()); }));
        }
    }
    return out;
}

// Anything but a usable number gives none instead of an error, so a bad duration does not cost the
// whole record. Halves round away from zero: 12.5 becomes 13.
std::optional<int> durationOf(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double d = value.toDouble();
    // The bound lies below the largest 32-bit int, 2,147,483,647, so the cast below cannot
    // overflow.
    if (!std::isfinite(d) || std::fabs(d) > 2.0e9) {
        return std::nullopt;
    }
    return static_cast<int>(std::llround(d));
}

// Keeps the milliseconds, which parseChatTime reads back; dropping them could change the order of
// messages sent within one second.
QString isoText(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

// Digits, an underscore, then at least eight characters from 0-9, a-f and hyphen.
// "1712_3f2a9c1e.png" matches, "12_notes.pdf" does not. The end is left open, so an extension may
// follow.
const QRegularExpression &storageIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d+_[0-9a-f-]{8,})"));
    return pattern;
}

// "a/b/c.png" gives "c.png"; a text without a slash comes back whole, and one ending in a slash
// gives an empty text.
QString lastSegment(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

} // namespace

std::optional<QDateTime> parseChatTime(const QJsonValue &value)
{
    // A value of the wrong type is treated as no time here, unlike in optText, so a malformed date
    // never makes a record fail.
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    const QString text = value.toString().trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

// ---------------------------------------------------------------------------------------------
// Attachments

MurvexAttachment MurvexAttachment::fromJson(const QJsonObject &json, bool keepLocalPath)
{
    MurvexAttachment a;
    const auto storageKey = optText(json, u"storageKey");
    // Both spellings are read before one is chosen, so a wrong type under the unused key still
    // throws. The second counts only when the first is missing or null; an empty first value wins.
    const auto key = optText(json, u"key");
    a.storageKey = storageKey ? *storageKey : key.value_or(QString());
    const auto mimeType = optText(json, u"mimeType");
    const auto contentType = optText(json, u"contentType");
    a.mimeType = mimeType ? *mimeType : contentType.value_or(QString());
    const auto kind = optText(json, u"kind");
    // Needs mimeType settled first, just as the name below needs storageKey, because each missing
    // value is derived from the one before.
    a.kind = kind ? *kind : kindForMime(a.mimeType);
    const auto name = optText(json, u"name");
    a.name = name ? *name : displayNameForStorageKey(a.storageKey);
    a.durationSec = durationOf(json.value(u"durationSec"));
    a.posterKey = optText(json, u"posterKey");
    // Read even when it will be dropped, so its type is checked in both forms.
    const auto localPath = optText(json, u"localPath");
    if (keepLocalPath) {
        a.localPath = localPath;
    }
    return a;
}

QJsonObject MurvexAttachment::toJson() const
{
    QJsonObject json{
        {QStringLiteral("storageKey"), storageKey},
        {QStringLiteral("mimeType"), mimeType},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("name"), name},
    };
    if (durationSec) {
        json.insert(QStringLiteral("durationSec"), *durationSec);
    }
    if (posterKey) {
        json.insert(QStringLiteral("posterKey"), *posterKey);
    }
    return json;
}

QJsonObject MurvexAttachment::toLocalJson() const
{
    QJsonObject json = toJson();
    if (localPath && !localPath->isEmpty()) {
        json.insert(QStringLiteral("localPath"), *localPath);
    }
    return json;
}

// ---------------------------------------------------------------------------------------------
// Replies

MurvexReply MurvexReply::fromJson(const QJsonObject &json)
{
    MurvexReply r;
    r.id = textOr(json, u"id");
    r.role = optText(json, u"role");
    r.senderName = optText(json, u"senderName");
    // The first non-empty text wins, so an empty senderExternalSubject gives way to senderUserId.
    r.senderExternalSubject = firstNonEmptyText(json, {u"senderExternalSubject", u"senderUserId"});
    r.snippet = optText(json, u"snippet");
    r.deletedAt = parseChatTime(json.value(u"deletedAt"));
    const QJsonValue has = json.value(u"hasAttachment");
    if (has.isBool() && has.toBool()) {
        r.hasAttachment = true;
    } else {
        // Reached for false as well as for a missing flag: hasAttachment false beside a list of
        // one attachment still gives true.
        const QJsonValue attachments = json.value(u"attachments");
        r.hasAttachment = attachments.isArray() && !attachments.toArray().isEmpty();
    }
    return r;
}

QJsonObject MurvexReply::toLocalJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}};
    if (role) {
        json.insert(QStringLiteral("role"), *role);
    }
    if (senderName) {
        json.insert(QStringLiteral("senderName"), *senderName);
    }
    if (senderExternalSubject) {
        json.insert(QStringLiteral("senderExternalSubject"), *senderExternalSubject);
    }
    if (snippet) {
        json.insert(QStringLiteral("snippet"), *snippet);
    }
    if (deletedAt) {
        json.insert(QStringLiteral("deletedAt"), isoText(*deletedAt));
    }
    // Written even when false. The local form has no attachment list, so this flag alone carries
    // the answer when the reply is read back.
    json.insert(QStringLiteral("hasAttachment"), hasAttachment);
    return json;
}

// ---------------------------------------------------------------------------------------------
// Messages

namespace {

// Shared by the service form and the local form, which differ only in whether attachments keep
// their local path. pending and failed are not read here and stay false.
MurvexMessage readMessage(const QJsonObject &json, bool keepLocalPaths)
{
    const QJsonValue id = json.value(u"id");
    if (!id.isString()) {
        // The id is the one value a message cannot do without. A missing id and a null id both
        // throw, the null one as a wrong type.
        if (id.isUndefined()) {
            throw JsonReadError(QStringLiteral("id"), QStringLiteral("missing"));
        }
        wrongType(u"id", id, "text");
    }
    MurvexMessage m;
    m.id = id.toString();
    m.content = textOr(json, u"content");
    m.role = optText(json, u"role");
    m.status = optText(json, u"status");
    // Three possible keys for the sender, tried in this order; empty texts and other types are
    // passed over. isMine and senderKey depend on the result.
    m.senderUserId = firstNonEmptyText(json, {u"senderUserId", u"senderExternalSubject", u"externalSubject"});
    m.senderName = optText(json, u"senderName");
    // authorName steps in only when senderName is missing or null. An empty senderName is kept,
    // and senderKey then treats it as no name.
    if (!m.senderName) {
        m.senderName = optText(json, u"authorName");
    }
    m.createdAt = parseChatTime(json.value(u"createdAt"));
    m.editedAt = parseChatTime(json.value(u"editedAt"));
    m.deletedAt = parseChatTime(json.value(u"deletedAt"));
    // A full quoted record wins over a bare id. A replyTo that is not an object, such as null,
    // falls through to the id.
    if (const QJsonValue reply = json.value(u"replyTo"); reply.isObject()) {
        m.replyTo = json::within(QStringLiteral("replyTo"), [&] { return MurvexReply::fromJson(reply.toObject()); });
    } else if (const QJsonValue replyId = json.value(u"replyToMessageId"); replyId.isString() && !replyId.toString().isEmpty()) {
        // Read leniently: the id is a hint beside the record, not part of it.
        MurvexReply idOnly;
        idOnly.id = replyId.toString();
        m.replyTo = idOnly;
    }
    m.attachments = objectsIn(json, u"attachments",
                              [keepLocalPaths](const QJsonObject &o) { return MurvexAttachment::fromJson(o, keepLocalPaths); });
    return m;
}

} // namespace

MurvexMessage MurvexMessage::fromJson(const QJsonObject &json)
{
    return readMessage(json, false);
}

MurvexMessage MurvexMessage::fromLocalJson(const QJsonObject &json)
{
    return readMessage(json, true);
}

// Absent optional values are left out instead of being written as null, and read back as none.
// Attachments go through their own local form, which keeps the path of a file not yet uploaded.
QJsonObject MurvexMessage::toLocalJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("content"), content}};
    if (role) {
        json.insert(QStringLiteral("role"), *role);
    }
    if (senderUserId) {
        json.insert(QStringLiteral("senderUserId"), *senderUserId);
    }
    if (senderName) {
        json.insert(QStringLiteral("senderName"), *senderName);
    }
    if (createdAt) {
        json.insert(QStringLiteral("createdAt"), isoText(*createdAt));
    }
    json.insert(QStringLiteral("pending"), pending);
    json.insert(QStringLiteral("failed"), failed);
    QJsonArray list;
    for (const MurvexAttachment &a : attachments) {
        list.append(a.toLocalJson());
    }
    json.insert(QStringLiteral("attachments"), list);
    if (replyTo) {
        json.insert(QStringLiteral("replyTo"), replyTo->toLocalJson());
    }
    return json;
}

// An empty optional in the changes means "keep", so this can set deletedAt, replyTo or senderName
// but cannot clear them. Content can be emptied, because an empty text is still a value.
MurvexMessage MurvexMessage::copyWith(const Changes &changes) const
{
    MurvexMessage copy = *this;
    if (changes.attachments) {
        copy.attachments = *changes.attachments;
    }
    if (changes.content) {
        copy.content = *changes.content;
    }
    if (changes.deletedAt) {
        copy.deletedAt = changes.deletedAt;
    }
    if (changes.failed) {
        copy.failed = *changes.failed;
    }
    if (changes.pending) {
        copy.pending = *changes.pending;
    }
    if (changes.replyTo) {
        copy.replyTo = changes.replyTo;
    }
    if (changes.senderName) {
        copy.senderName = changes.senderName;
    }
    return copy;
}

// groupRole is read for its type check alone: a number there makes the member fail, while a text
// is dropped.
MurvexMember MurvexMember::fromJson(const QJsonObject &json)
{
    MurvexMember m{textOr(json, u"userId"), textOr(json, u"name")};
    (void)optText(json, u"groupRole");
    return m;
}

// The id and botName are checked for their type and then dropped. A "group" value that is not an
// object is ignored and the answer itself is read.
MurvexGroup MurvexGroup::fromJson(const QJsonObject &answer)
{
    const QJsonObject json = answer.value(u"group").isObject() ? answer.value(u"group").toObject() : answer;
    (void)optText(json, u"id");
    (void)optText(json, u"botName");
    MurvexGroup g;
    g.name = textOr(json, u"name");
    g.conversationId = textOr(json, u"conversationId");
    // Only a JSON true makes the viewer staff. A text "true", a 1 or a missing value gives false
    // without an error.
    g.isStaff = json.value(u"isStaff").isBool() && json.value(u"isStaff").toBool();
    g.botId = optText(json, u"botId");
    g.organizationId = optText(json, u"organizationId");
    g.members = objectsIn(json, u"members", [](const QJsonObject &o) { return MurvexMember::fromJson(o); });
    return g;
}

MurvexTriage MurvexTriage::fromJson(const QJsonObject &json)
{
    MurvexTriage triage;
    triage.id = optText(json, u"id").value_or(QString());
    triage.status = optText(json, u"status");
    return triage;
}

// ---------------------------------------------------------------------------------------------
// Classification

QString kindForMime(const QString &mimeType)
{
    // The prefixes are case-sensitive, so "Image/png" gives "file", as does an empty type.
    // isChatAudio and isChatVideo lower the case themselves.
    if (mimeType.startsWith(QLatin1String("image/"))) {
        return QStringLiteral("image");
    }
    if (mimeType.startsWith(QLatin1String("audio/"))) {
        return QStringLiteral("audio");
    }
    if (mimeType.startsWith(QLatin1String("video/"))) {
        return QStringLiteral("video");
    }
    return QStringLiteral("file");
}

// Drops the folders and one leading pair of numbers: "chat/12_3456_notes.pdf" gives "notes.pdf". A
// name with a single number in front, such as "12_notes.pdf", stays whole.
QString displayNameForStorageKey(const QString &storageKey)
{
    static const QRegularExpression prefix(QStringLiteral(R"(^\d+_\d+_)"));
    QString segment = lastSegment(storageKey);
    return segment.remove(prefix);
}

bool isRecordedVoiceName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    // The name must stand alone or follow a slash or underscore, so "7_voice.m4a" matches and
    // "invoice.m4a" does not.
    return n == QLatin1String("voice.m4a") || n.endsWith(QLatin1String("/voice.m4a"))
           || n.endsWith(QLatin1String("_voice.m4a"));
}

// One of the three signs is enough, so a recording named voice.m4a is audio even when its kind is
// "file". With a video type it would satisfy isChatVideo as well, so the order in which a caller
// asks can matter.
bool isChatAudio(const MurvexAttachment &a)
{
    return a.kind.toLower() == QLatin1String("audio") || a.mimeType.toLower().startsWith(QLatin1String("audio/"))
           || isRecordedVoice(a);
}

bool isChatVideo(const MurvexAttachment &a)
{
    return a.kind.toLower() == QLatin1String("video") || a.mimeType.toLower().startsWith(QLatin1String("video/"));
}

bool looksLikeStorageId(const QString &nameOrKey)
{
    return storageIdPattern().match(lastSegment(nameOrKey)).hasMatch();
}

QString chatWireContent(const QString &text)
{
    // One visible character is enough to send the text exactly as typed, with its outer spaces. An
    // empty text never enters the loop and gets the placeholder.
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return text;
        }
    }
    return QString(QChar(0x200B));
}

// ---------------------------------------------------------------------------------------------
// Merges

QList<MurvexAttachment> keepChatFileNames(const QList<MurvexAttachment> &previous, const QList<MurvexAttachment> &next)
{
    // With nothing known before, or nothing new to fill in, there is nothing to carry over.
    if (previous.isEmpty() || next.isEmpty()) {
        return next;
    }
    QHash<QString, QString> names;
    for (const MurvexAttachment &a : previous) {
        const QString trimmed = a.name.trimmed();
        // Only readable names are worth keeping. If two earlier attachments share a storage key,
        // the later one's name wins.
        if (!trimmed.isEmpty() && !looksLikeStorageId(lastSegment(a.name))) {
            names.insert(a.storageKey, trimmed);
        }
    }
    QList<MurvexAttachment> out = next;
    bool replaced = false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const MurvexAttachment &a = next.at(i);
        QString candidate = names.value(a.storageKey);
        if (!names.contains(a.storageKey)) {
            // When the key has no readable name on record, the attachment at the same position is
            // used instead. This covers a file whose key differs between the two copies, and
            // relies on both lists having the same order.
            candidate = i < previous.size() ? previous.at(i).name.trimmed() : QString();
        }
        const QString own = a.name.trimmed();
        // The name found by position has not been filtered yet, so it is tested here. A readable
        // name in the new copy always stays: "1712_3f2a9c1e.pdf" is replaced by a known
        // "notes.pdf", but "report.pdf" is not.
        if (candidate.isEmpty() || looksLikeStorageId(lastSegment(candidate))
            || (!own.isEmpty() && !looksLikeStorageId(own))) {
            continue;
        }
        out[i].name = candidate;
        replaced = true;
    }
    return replaced ? out : next;
}

// Pairs attachments as keepChatFileNames does, by storage key and then by position. A voice note
// known to last 12 seconds keeps that 12 when the new copy has no duration.
QList<MurvexAttachment> keepVoiceDurations(const QList<MurvexAttachment> &previous, const QList<MurvexAttachment> &next)
{
    if (previous.isEmpty() || next.isEmpty()) {
        return next;
    }
    QHash<QString, int> durations;
    for (const MurvexAttachment &a : previous) {
        if (a.durationSec) {
            durations.insert(a.storageKey, *a.durationSec);
        }
    }
    QList<MurvexAttachment> out = next;
    bool replaced = false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const MurvexAttachment &a = next.at(i);
        std::optional<int> candidate;
        if (auto it = durations.constFind(a.storageKey); it != durations.cend()) {
            candidate = *it;
        } else if (i < previous.size()) {
            candidate = previous.at(i).durationSec;
        }
        // A duration in the new copy wins, even zero. The audio test stops a position match from
        // giving a duration to a picture or a document.
        if (a.durationSec || !candidate || !isChatAudio(a)) {
            continue;
        }
        out[i].durationSec = candidate;
        replaced = true;
    }
    return replaced ? out : next;
}

// ---------------------------------------------------------------------------------------------
// Courses

bool isCourseChatOpen(bool archived, const std::optional<QString> &groupId)
{
    // Both conditions must hold: an archived course has no open chat even with a group, and an
    // empty group id counts as none.
    return !archived && groupId && !groupId->isEmpty();
}

// The three overloads hand their own status and group id to isCourseChatOpen, so the rule itself
// has one place to change.
bool hasCourseChat(const catalog::Course &course)
{
    return isCourseChatOpen(course.status == catalog::CourseStatus::archived, course.murvexGroupId);
}

bool hasCourseChat(const enrollments::EnrollmentCourseSummary &course)
{
    return isCourseChatOpen(course.status == catalog::CourseStatus::archived, course.murvexGroupId);
}

// Administration has a CourseStatus of its own, so the comparison must use that enum and not the
// catalog's.
bool hasCourseChat(const admin_courses::AdminCourse &course)
{
    return isCourseChatOpen(course.status == admin_courses::CourseStatus::archived, course.murvexGroupId);
}

// Without a creation time the result is 0, which puts the message before those dated after 1970.
qint64 chatSortTime(const MurvexMessage &message)
{
    return message.createdAt ? message.createdAt->toMSecsSinceEpoch() : 0;
}

// A strict order usable with std::sort: two messages with the same time and id are not before each
// other. The id settles ties so the result does not depend on arrival, and it is compared as text,
// so "m10" comes before "m9".
bool chatMessageBefore(const MurvexMessage &a, const MurvexMessage &b)
{
    const qint64 ta = chatSortTime(a);
    const qint64 tb = chatSortTime(b);
    if (ta != tb) {
        return ta < tb;
    }
    return a.id < b.id;
}

} // namespace vardek::murvex
