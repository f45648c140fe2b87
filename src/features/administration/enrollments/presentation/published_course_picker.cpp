/*
 * Lists the published courses with check marks and narrows them by title as the user types. Loaded
 * courses arrive through a view bound to the provider and are kept in courses_, while the search
 * field writes query_; both paths end in showCourses(), which rebuilds the rows or shows a hint.
 * The ticks are held in selection_, apart from the rows, so filtering and rebuilding do not lose
 * them. toggle() changes the selection first, then the visible tile, then tells listeners.
 */
#include "features/administration/enrollments/presentation/published_course_picker.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/pick_list.h"
#include "features/administration/enrollments/application/published_courses_provider.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

PublishedCoursePicker::PublishedCoursePicker(state::Container &container, CourseSelection selection, QWidget *parent)
    : QWidget(parent), container_(container), selection_(std::move(selection))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    search_ = new AppSearchField(QStringLiteral("Search courses…"), false, this);
    search_->setObjectName(QStringLiteral("course-search"));
    // The query follows every keystroke; the list is the provider's, so no request is made.
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) {
        query_ = courseQueryOf(text);
        showCourses();
    });
    column->addWidget(search_);

    courseArea_ = new QStackedWidget;
    hint_ = styledLabel(QString(), AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant));
    hint_->setObjectName(QStringLiteral("course-hint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setMinimumHeight(96);
    list_ = new AppPickList(nullptr, 280);
    list_->setObjectName(QStringLiteral("course-list"));
    courseArea_->addWidget(hint_);
    courseArea_->addWidget(list_);
    auto *courses = new AsyncValueView<QList<admin_courses::AdminCourse>>(
        courseArea_, [this](const QList<admin_courses::AdminCourse> &loaded) {
            courses_ = loaded;
            showCourses();
        });
    courses->setObjectName(QStringLiteral("course-courses"));
    courses->setRetryEnabled(true);
    // Invalidating the provider makes it load afresh, and the result comes back through the
    // binding below.
    connect(courses, &AsyncValueViewBase::retryRequested, this,
            [this] { container_.invalidate(publishedCoursesForEnrollmentProvider); });
    // Binding comes last because the callback uses hint_ and list_ through showCourses(); even a
    // value delivered during this call finds both ready.
    courses->bindTo(container_, publishedCoursesForEnrollmentProvider);
    column->addWidget(courses);
}

QStringList PublishedCoursePicker::shownTitles() const
{
    QStringList titles;
    if (courses_) {
        for (const admin_courses::AdminCourse &course : *courses_) {
            // Filters the data with the same test as showCourses() instead of reading the tiles,
            // so the titles are right whichever widget is in front. Before loading the list is
            // empty.
            if (courseTitleMatches(course.title, query_)) {
                titles.append(course.title);
            }
        }
    }
    return titles;
}

void PublishedCoursePicker::showCourses()
{
    // Text typed before the courses arrive only updates query_; it is applied when the load
    // callback calls this method.
    if (!courses_) {
        return;
    }
    // Checked before the filter, so an empty catalogue gets its own hint and is not reported as a
    // search without matches.
    if (courses_->isEmpty()) {
        hint_->setText(QStringLiteral("No published courses yet. Publish a course first, then enroll students."));
        courseArea_->setCurrentWidget(hint_);
        return;
    }
    QList<admin_courses::AdminCourse> shown;
    for (const admin_courses::AdminCourse &course : *courses_) {
        if (courseTitleMatches(course.title, query_)) {
            shown.append(course);
        }
    }
    if (shown.isEmpty()) {
        hint_->setText(QStringLiteral("No courses match your search."));
        courseArea_->setCurrentWidget(hint_);
        return;
    }
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const admin_courses::AdminCourse course = shown.at(i);
        // The mark comes from selection_, so a ticked course that the search had hidden returns
        // ticked.
        auto *tile = new AppPickListTile(course.title, selection_.contains(course.id), true,
                                         [this, course] { toggle(course); }, rows);
        tile->setObjectName(QStringLiteral("course-") + course.id);
        tile->setShowDivider(i + 1 < shown.size());
        rowColumn->addWidget(tile);
    }
    list_->setChild(rows);
    courseArea_->setCurrentWidget(list_);
}

void PublishedCoursePicker::toggle(const admin_courses::AdminCourse &course)
{
    selection_.toggle(EnrollCourseChoice{course.id, course.title});
    // A course hidden by the search, or toggled before any rows exist, has no tile to update; its
    // selection changes all the same.
    if (QWidget *rows = list_->child()) {
        if (auto *tile = rows->findChild<AppPickListTile *>(QStringLiteral("course-") + course.id)) {
            tile->setSelected(selection_.contains(course.id));
        }
    }
    // Emitted last, so a listener that reads selection() already sees the new state.
    emit selectionChanged();
}

} // namespace vardek::admin_enrollments
