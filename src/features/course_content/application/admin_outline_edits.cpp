/*
 * Attaches chosen sections or lessons through the repository and words the result for the user.
 * The two public loops reduce their items to Choice values and wrap the matching repository call
 * in a function, so attachInOrder alone holds the rules on order and failure. A failed request
 * comes back as data in AttachOutcome instead of being thrown, and the message functions build
 * their sentences from its titles.
 */
#include "features/course_content/application/admin_outline_edits.h"

#include <functional>

namespace vardek::course_content {

namespace {

struct Choice {
    QString id;
    QString title;
};

// Both parameters are taken by value because the coroutine keeps using them after it suspends.
QCoro::Task<AttachOutcome> attachInOrder(QList<Choice> choices, std::function<QCoro::Task<>(QString)> attach)
{
    AttachOutcome outcome;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        try {
            co_await attach(choices.at(i).id);
            // Reached only when the request finished without throwing, so a title is never listed
            // too early.
            outcome.attached.append(choices.at(i).title);
        } catch (...) {
            outcome.error = std::current_exception();
            // Starts at the failed item itself: if B fails among A, B and C, attached holds A and
            // notAttached holds B and C.
            for (qsizetype rest = i; rest < choices.size(); ++rest) {
                outcome.notAttached.append(choices.at(rest).title);
            }
            break;
        }
    }
    co_return outcome;
}

QString quoted(const QString &title)
{
    return QStringLiteral("\u201C") + title + QStringLiteral("\u201D");
}

QString quotedList(const QStringList &titles)
{
    QStringList parts;
    for (const QString &title : titles) {
        parts.append(quoted(title));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

QCoro::Task<AttachOutcome> attachSectionsInOrder(std::shared_ptr<admin_courses::AdminCourseStructureRepository> repository,
                                                 QString courseId, QList<admin_courses::AdminSection> sections)
{
    QList<Choice> choices;
    for (const auto &section : sections) {
        choices.append({section.id, section.title});
    }
    // The captured shared pointer keeps the repository alive for as long as the requests run.
    std::function<QCoro::Task<>(QString)> attach = [repository, courseId](QString sectionId) {
        return repository->attachExistingSection(courseId, sectionId);
    };
    co_return co_await attachInOrder(choices, attach);
}

QCoro::Task<AttachOutcome> attachLessonsInOrder(std::shared_ptr<admin_courses::AdminCourseStructureRepository> repository,
                                                QString sectionId, QList<admin_courses::AdminLesson> lessons)
{
    QList<Choice> choices;
    for (const auto &lesson : lessons) {
        choices.append({lesson.id, lesson.title});
    }
    // Here the section is the fixed parent and the lesson id varies from call to call.
    std::function<QCoro::Task<>(QString)> attach = [repository, sectionId](QString lessonId) {
        return repository->attachExistingLesson(sectionId, lessonId);
    };
    co_return co_await attachInOrder(choices, attach);
}

QString attachSuccessMessage(const QStringList &titles, const QString &noun)
{
    // Only a single title is named; any other number is given as a count with a plural "s", so an
    // empty list reads "Attached 0 sections."
    if (titles.size() == 1) {
        return QStringLiteral("Attached ") + quoted(titles.first()) + QLatin1Char('.');
    }
    return QStringLiteral("Attached %1 %2s.").arg(titles.size()).arg(noun);
}

QString attachFailureMessage(const AttachOutcome &outcome, const QString &errorMessage)
{
    QString text = errorMessage;
    // Each part is added only when it has titles, so a failure on the first item gives no
    // "Attached:" part.
    if (!outcome.attached.isEmpty()) {
        text += QStringLiteral(" Attached: ") + quotedList(outcome.attached) + QLatin1Char('.');
    }
    if (!outcome.notAttached.isEmpty()) {
        text += QStringLiteral(" Not attached: ") + quotedList(outcome.notAttached) + QLatin1Char('.');
    }
    return text;
}

} // namespace vardek::course_content
