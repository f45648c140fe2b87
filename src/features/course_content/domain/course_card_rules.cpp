/*
 * Chooses the colour keys, count texts and completion marks that course cards show. The functions
 * are pure: they read an outline record or plain numbers and return a key, a text or a mark. The
 * key tables are built once, on first use, and handed out by reference; the texts share one plural
 * rule and one separator.
 */
#include "features/course_content/domain/course_card_rules.h"

#include <algorithm>

namespace vardek::course_content {

const QStringList &courseColorKeys()
{
    // The order matters: badgeColorKeys takes the first ten entries, so "beige" must stay last and
    // a new key changes that cut.
    static const QStringList keys{"blue", "teal", "sand", "lavender", "rose", "sage",
                                  "clay", "sky",  "indigo", "gold", "beige"};
    return keys;
}

const QStringList &badgeColorKeys()
{
    static const QStringList keys = courseColorKeys().mid(0, 10);
    return keys;
}

const QStringList &moduleColorCycle()
{
    static const QStringList cycle{"blue", "sand", "sage", "lavender", "rose", "teal", "gold", "clay"};
    return cycle;
}

QString moduleColorKey(const std::optional<QString> &key, int index)
{
    // A known key wins even if the cycle lacks it, such as "sky". An absent, empty or unknown key
    // falls through to the cycle.
    if (key && courseColorKeys().contains(*key)) {
        return *key;
    }
    const QStringList &cycle = moduleColorCycle();
    // Index 9 gives 9 % 8 = 1, "sand"; index -3 is raised to 0, "blue".
    return cycle.at(std::max(index, 0) % cycle.size());
}

QString courseCardsPlural(qint64 count, const QString &word)
{
    // Only adds an "s", so it suits words with a regular plural.
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

namespace {
const QString dot = QStringLiteral(" · ");

qsizetype sectionCount(const OutlineModule &module)
{
    return module.sections.size();
}
} // namespace

QString courseHeaderMeta(int modules, int sections, int lessons, int percent)
{
    return QStringList{courseCardsPlural(modules, QStringLiteral("module")),
                       courseCardsPlural(sections, QStringLiteral("section")),
                       courseCardsPlural(lessons, QStringLiteral("lesson")),
                       QString::number(percent) + QStringLiteral("% complete")}
        .join(dot);
}

QString moduleCardSubline(const OutlineModule &module)
{
    QString text = courseCardsPlural(sectionCount(module), QStringLiteral("section")) + dot +
                   courseCardsPlural(module.lessonCount(), QStringLiteral("lesson"));
    // A module with no progress, or one without lessons, gets no percentage on its card.
    if (module.progressPercent() > 0) {
        text += dot + QString::number(module.progressPercent()) + QLatin1Char('%');
    }
    return text;
}

QString modulePageMeta(const OutlineModule &module)
{
    QString text = courseCardsPlural(sectionCount(module), QStringLiteral("section")) + dot +
                   courseCardsPlural(module.lessonCount(), QStringLiteral("lesson"));
    // Unlike the card's line, this tests for lessons and not for progress, so an untouched module
    // still reads "0% complete".
    if (module.lessonCount() > 0) {
        text += dot + QString::number(module.progressPercent()) + QStringLiteral("% complete");
    }
    return text;
}

QString moreSectionsLabel(int hidden)
{
    return QStringLiteral("+ ") + QString::number(hidden) + QStringLiteral(" more section") +
           (hidden == 1 ? QString() : QStringLiteral("s"));
}

CourseMarkState markForSection(const OutlineSection &section)
{
    // Must come before the comparison below: with no lessons, 0 completed would equal a size of 0
    // and give done.
    if (section.lessons.isEmpty()) {
        return CourseMarkState::none;
    }
    const int completed = section.completedLessonCount();
    if (completed == section.lessons.size()) {
        return CourseMarkState::done;
    }
    const bool anyInProgress = std::any_of(section.lessons.cbegin(), section.lessons.cend(), [](const OutlineLesson &l) {
        return l.status() == LessonProgressStatus::inProgress;
    });
    // With three lessons, one completed gives partial, and so does none completed but one in
    // progress; three not started give none.
    if (completed == 0 && !anyInProgress) {
        return CourseMarkState::none;
    }
    return CourseMarkState::partial;
}

CourseMarkState markForLesson(const OutlineLesson &lesson)
{
    switch (lesson.status()) {
    case LessonProgressStatus::completed:
        return CourseMarkState::done;
    case LessonProgressStatus::inProgress:
        return CourseMarkState::partial;
    case LessonProgressStatus::notStarted:
        break;
    }
    return CourseMarkState::none;
}

} // namespace vardek::course_content
