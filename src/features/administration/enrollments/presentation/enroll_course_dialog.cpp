#include "features/administration/enrollments/presentation/enroll_course_dialog.h"

#include "core/async/clock_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/pick_list.h"
#include "features/administration/enrollments/application/published_courses_provider.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

EnrollCourseDialog::EnrollCourseDialog(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(styledLabel(QStringLiteral("Choose one or more published courses to enroll this student in."),
                                  AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant), this));
    search_ = new AppSearchField(QStringLiteral("Search courses…"), false, this);
    search_->setObjectName(QStringLiteral("enroll-course-search"));
    // The query follows every keystroke; the list is the provider's, so no request is made.
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) {
        query_ = courseQueryOf(text);
        showCourses();
    });
    column->addWidget(search_);

    courseArea_ = new QStackedWidget;
    hint_ = styledLabel(QString(), AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant));
    hint_->setObjectName(QStringLiteral("enroll-course-hint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setMinimumHeight(96);
    list_ = new AppPickList(nullptr, 280);
    list_->setObjectName(QStringLiteral("enroll-course-list"));
    courseArea_->addWidget(hint_);
    courseArea_->addWidget(list_);
    auto *courses = new AsyncValueView<QList<admin_courses::AdminCourse>>(
        courseArea_, [this](const QList<admin_courses::AdminCourse> &loaded) {
            courses_ = loaded;
            showCourses();
        });
    courses->setObjectName(QStringLiteral("enroll-course-courses"));
    courses->setRetryEnabled(true);
    connect(courses, &AsyncValueViewBase::retryRequested, this,
            [this] { container_.invalidate(publishedCoursesForEnrollmentProvider); });
    courses->bindTo(container_, publishedCoursesForEnrollmentProvider);
    column->addWidget(courses);

    column->addWidget(styledLabel(QStringLiteral("Access"), AppTheme::ui(14, 600), this));
    expiryButton_ = new AppButton(QString(), AppButtonVariant::secondary, [this] { pickExpiry(); }, this);
    expiryButton_->setObjectName(QStringLiteral("enroll-course-expiry"));
    expiryButton_->setIcon(kitGlyph(KitGlyph::event));
    column->addWidget(expiryButton_, 0, Qt::AlignLeft);
    clearExpiry_ = new AppButton(QStringLiteral("Clear expiry"), AppButtonVariant::tertiary,
                                 [this] { setExpiry(std::nullopt); }, this);
    column->addWidget(clearExpiry_, 0, Qt::AlignLeft);
    render();
}

QStringList EnrollCourseDialog::shownTitles() const
{
    QStringList titles;
    if (courses_) {
        for (const admin_courses::AdminCourse &course : *courses_) {
            if (courseTitleMatches(course.title, query_)) {
                titles.append(course.title);
            }
        }
    }
    return titles;
}

void EnrollCourseDialog::showCourses()
{
    if (!courses_) {
        return;
    }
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
        auto *tile = new AppPickListTile(course.title, selection_.contains(course.id), true,
                                         [this, course] { toggle(course); }, rows);
        tile->setObjectName(QStringLiteral("enroll-course-") + course.id);
        tile->setShowDivider(i + 1 < shown.size());
        rowColumn->addWidget(tile);
    }
    list_->setChild(rows);
    courseArea_->setCurrentWidget(list_);
}

void EnrollCourseDialog::toggle(const admin_courses::AdminCourse &course)
{
    selection_.toggle(EnrollCourseChoice{course.id, course.title});
    if (QWidget *rows = list_->child()) {
        if (auto *tile = rows->findChild<AppPickListTile *>(QStringLiteral("enroll-course-") + course.id)) {
            tile->setSelected(selection_.contains(course.id));
        }
    }
    render();
}

void EnrollCourseDialog::setExpiry(std::optional<QDateTime> expiry)
{
    expiry_ = std::move(expiry);
    render();
}

QCoro::Task<> EnrollCourseDialog::pickExpiry()
{
    QPointer<EnrollCourseDialog> self(this);
    Clock *clock = container_.read(clockProvider);
    const std::optional<QDateTime> current = expiry_;
    const std::optional<QDateTime> chosen = co_await showAccessDurationDialog(this, current, QString(), clock);
    if (self && chosen) {
        setExpiry(chosen);
    }
}

std::optional<EnrollCourseResult> EnrollCourseDialog::result() const
{
    if (selection_.isEmpty()) {
        return std::nullopt;
    }
    return EnrollCourseResult{selection_.choices(), expiry_};
}

void EnrollCourseDialog::setEnrollButton(AppButton *button)
{
    enroll_ = button;
    render();
}

void EnrollCourseDialog::render()
{
    expiryButton_->setLabel(expiry_ ? QStringLiteral("Expires ") + AppDateFormat::date(*expiry_)
                                    : QStringLiteral("Access duration (optional)"));
    clearExpiry_->setVisible(expiry_.has_value());
    if (enroll_) {
        enroll_->setLabel(enrollCoursesButtonLabel(selection_.size()));
        enroll_->setEnabled(!selection_.isEmpty());
    }
}

QCoro::Task<std::optional<EnrollCourseResult>> showEnrollCourseDialog(QWidget *context, state::Container &container,
                                                                     QString userDisplayName)
{
    auto result = std::make_shared<std::optional<EnrollCourseResult>>();
    const AppModalBuilder builder = [&container, userDisplayName, result](AppModalRoute &route) -> QWidget * {
        auto *content = new EnrollCourseDialog(container);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *enroll = new AppButton(QStringLiteral("Enroll"), AppButtonVariant::primary, [&route, content, result] {
            if (std::optional<EnrollCourseResult> chosen = content->result()) {
                *result = std::move(chosen);
                route.closeWith(true);
            }
        });
        enroll->setObjectName(QStringLiteral("enroll-course-confirm"));
        content->setEnrollButton(enroll);
        auto *frame = new AppDialogFrame(QStringLiteral("Enroll ") + userDisplayName, content, {cancel, enroll});
        frame->setMaxWidth(440);
        return frame;
    };
    const std::optional<bool> closed = co_await showAppDialog<bool>(context, builder);
    if (!closed) {
        co_return std::nullopt;
    }
    co_return *result;
}

} // namespace vardek::admin_enrollments
