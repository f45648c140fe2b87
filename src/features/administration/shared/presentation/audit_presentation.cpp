/*
 * Turns an audit entry's raw action and time into what a row displays. auditVisualFor() splits the
 * action at its dots, matches the last part against a fixed list of verbs and joins the subject to
 * a past-tense word, with an icon and one of the colour pairs below; an unmatched verb falls
 * through to humanizeAction(). relativeTimeOf() is independent of this and steps through ever
 * larger units until one fits. Neither keeps state between calls beyond a few constants built
 * once.
 */
#include "features/administration/shared/presentation/audit_presentation.h"

#include "core/async/clock.h"
#include "core/utils/app_date_format.h"

#include <QRegularExpression>
#include <QStringList>

namespace vardek::admin_shared {

namespace {

// The tones' default pairs (background, foreground).
const QColor successBackground{0xE6, 0xF2, 0xEA};
const QColor successForeground{0x2F, 0x6F, 0x4A};
const QColor warningBackground{0xF8, 0xF0, 0xDC};
const QColor warningForeground{0x9A, 0x6B, 0x14};
const QColor dangerBackground{0xF8, 0xE6, 0xE4};
const QColor dangerForeground{0xB4, 0x23, 0x18};
const QColor infoBackground{0xED, 0xF2, 0xF8};
const QColor infoForeground{0x13, 0x45, 0x7A};
const QColor neutralBackground{0xF3, 0xF2, 0xF0};
const QColor neutralForeground{0x6B, 0x6B, 0x6B};

// Each run of dots and underscores becomes one space, and only the first letter ends up in upper
// case: "API.key__reset" reads "Api key reset".
QString humanizeAction(const QString &action)
{
    static const QRegularExpression separators(QStringLiteral("[._]+"));
    QString text = QString(action).replace(separators, QStringLiteral(" ")).trimmed().toLower();
    // An action made only of separators, such as "..", leaves nothing to show, so it is returned
    // as it came.
    if (text.isEmpty()) {
        return action;
    }
    text[0] = text[0].toUpper();
    return text;
}

// "user.team_role.update" drops its last part and gives "User team role"; a bare "update" with
// entity type "quiz_attempt" gives "Quiz attempt".
QString subjectOf(const QStringList &parts, const QString &entityType)
{
    const QString subject = parts.size() < 2 ? entityType : parts.mid(0, parts.size() - 1).join(QLatin1Char(' '));
    // An action such as ".create" has two parts but an empty subject, so the entity type stands
    // in, unchanged.
    if (subject.isEmpty()) {
        return entityType;
    }
    return subject.left(1).toUpper() + subject.mid(1).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

AuditVisual auditVisualFor(const QString &action, const QString &entityType)
{
    const QStringList parts = action.split(QLatin1Char('.'));
    // split() returns at least one part even for an empty action, so last() has an element to
    // read. Lower case lets "course.CREATE" match as well.
    const QString verb = parts.last().toLower();
    const QString subject = subjectOf(parts, entityType);
    if (verb == u"create") {
        return {subject + QStringLiteral(" created"), KitGlyph::addCircleOutline, successBackground, successForeground};
    }
    if (verb == u"update") {
        return {subject + QStringLiteral(" updated"), KitGlyph::edit, warningBackground, warningForeground};
    }
    if (verb == u"delete" || verb == u"remove") {
        return {subject + QStringLiteral(" deleted"), KitGlyph::deleteOutline, dangerBackground, dangerForeground};
    }
    if (verb == u"login") {
        // The label ignores the subject, so one shared value can be built on first use and copied
        // out afterwards.
        static const AuditVisual signedIn{QStringLiteral("User signed in"), KitGlyph::login, infoBackground, infoForeground};
        return signedIn;
    }
    if (verb == u"logout") {
        static const AuditVisual signedOut{QStringLiteral("User signed out"), KitGlyph::logout, neutralBackground,
                                           neutralForeground};
        return signedOut;
    }
    if (verb == u"access") {
        // The entity type as the service sent it, without the subject's change of case.
        const QString viewed = entityType.isEmpty() ? subject : entityType;
        // "profile.access" with entity type "UserProfile" reads "UserProfile viewed"; without an
        // entity type it reads "Profile viewed".
        return {viewed + QStringLiteral(" viewed"), KitGlyph::visibility, neutralBackground, neutralForeground};
    }
    if (verb == u"publish") {
        return {subject + QStringLiteral(" published"), KitGlyph::rocketLaunch, successBackground, successForeground};
    }
    if (verb == u"archive") {
        return {subject + QStringLiteral(" archived"), KitGlyph::inventory, neutralBackground, neutralForeground};
    }
    if (verb == u"enroll") {
        static const AuditVisual enrolled{QStringLiteral("Student enrolled"), KitGlyph::howToReg, successBackground,
                                          successForeground};
        return enrolled;
    }
    return {humanizeAction(action), KitGlyph::history, infoBackground, infoForeground};
}

QString relativeTimeOf(const QDateTime &time, const Clock &clock)
{
    const QDateTime now = clock.nowUtc();
    // Negative for a time in the future, which the first test then catches. secsTo() gives 0 when
    // either time is invalid, so that reads "just now" too.
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60) {
        return QStringLiteral("just now");
    }
    const qint64 minutes = seconds / 60;
    if (minutes < 60) {
        return QStringLiteral("%1m ago").arg(minutes);
    }
    const qint64 hours = minutes / 60;
    if (hours < 24) {
        return QStringLiteral("%1h ago").arg(hours);
    }
    // Whole periods of 24 hours, not calendar days: 23 hours ago reads "23h ago" even across
    // midnight, and 47 hours ago still reads "yesterday".
    const qint64 days = hours / 24;
    if (days == 1) {
        return QStringLiteral("yesterday");
    }
    if (days < 7) {
        return QStringLiteral("%1d ago").arg(days);
    }
    return AppDateFormat::monthDay(time);
}

} // namespace vardek::admin_shared
