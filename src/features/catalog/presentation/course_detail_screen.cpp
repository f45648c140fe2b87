/*
 * Shows one course and rebuilds its scrolling content whenever the course or the viewer's
 * administrator role changes. Three bindings drive it: the course goes through showCourse() to
 * rebuild(), the role calls rebuild() directly, and the enrolment look-up only calls
 * updateAction(), which refills the slot under the title. Values may arrive in any order, because
 * rebuild() waits for a course and updateAction() for a slot. The member pointers refer to widgets
 * of the latest content, so a rebuild has to renew or clear them.
 */
#include "features/catalog/presentation/course_detail_screen.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/panels/panel.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/pages/workspace_views.h"
#include "features/catalog/application/catalog_enrollment.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/domain/catalog_rules.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace vardek::catalog {

namespace {

constexpr int aboutMaxWidth = 720;

// Wraps a section in the page's entrance. The callers pass delays of 0, 40 and 80 ms, so cover,
// title and description follow one another from top to bottom; without a cover the title still
// starts at 40 ms.
QWidget *entering(QWidget *child, int delayMs)
{
    auto *entrance = new FadeSlideIn(child);
    entrance->setDuration(220);
    entrance->setOffset(8);
    entrance->setDelay(delayMs);
    return entrance;
}

QVBoxLayout *column(QWidget *owner, int spacing = 0)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

AppTextStyle mutedBody()
{
    return AppTheme::textStyle(AppTextRole::bodyMedium).withColor(AppTheme::colorScheme().onSurfaceVariant);
}

} // namespace

CourseDetailScreen::CourseDetailScreen(state::Container &container, QString courseId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId))
{
    auto *layout = column(this);
    appBar_ = new AppPageAppBar(this);
    appBar_->setTitleText(QStringLiteral("Course"));
    layout->addWidget(appBar_);

    scroll_ = new ContentScrollArea;
    scroll_->setTop(12);
    auto *view = new AsyncValueView<Course>(scroll_, [this](const Course &course) { showCourse(course); });
    view->setLoadingView(new SkeletonHome);
    view->setRetryEnabled(true);
    // Invalidating the provider makes the course be read again; the existing binding then brings
    // the result to this page.
    connect(view, &AsyncValueViewBase::retryRequested, this, [this] { container_.invalidate(courseDetailProvider(courseId_)); });
    body_ = view;
    layout->addWidget(view, 1);

    view->bindTo(container_, courseDetailProvider(courseId_));
    state::bind(this, container_, viewerIsAdministratorProvider, [this](bool administrator) {
        // Unchanged roles are ignored, as a rebuild creates every section anew and plays the
        // entrances again. A viewer who is no administrator matches the initial false and causes
        // no rebuild.
        if (isAdministrator_ != administrator) {
            isAdministrator_ = administrator;
            rebuild();
        }
    });
    // The delivered value is not used: updateAction() reads the look-up itself, because rebuild()
    // also calls it when no new look-up has arrived.
    state::bind(this, container_, catalogEnrollmentLookupProvider(courseId_),
                [this](const CatalogEnrollmentLookup &) { updateAction(); });
}

void CourseDetailScreen::showCourse(const Course &course)
{
    // The comparison covers every field of the course. A refresh with an identical answer leaves
    // the content in place, while a change in updatedAt alone is enough to rebuild.
    if (course_ && *course_ == course) {
        return;
    }
    course_ = course;
    appBar_->setTitleText(course.title);
    rebuild();
}

void CourseDetailScreen::rebuild()
{
    // The role can arrive before the course; it is kept in isAdministrator_ and applied when the
    // course calls this method.
    if (!course_) {
        return;
    }
    const Course &course = *course_;
    auto *content = new QWidget;
    auto *sections = column(content);
    // Cleared because the new course may have no cover. Otherwise showsCover() would report the
    // previous one, and the event filter would compare against an old widget.
    cover_ = nullptr;
    coverImage_ = nullptr;

    if (CourseThumbnail::showsRemoteImage(course.coverImageUrl.value_or(QString()))) {
        auto *thumbnail = new CourseThumbnail(course.id, *course.coverImageUrl);
        auto *frame = new QWidget;
        auto *frameLayout = column(frame);
        frameLayout->addWidget(thumbnail);
        auto *panel = new AppPanel(frame);
        panel->setPadding(QMargins());
        // 16:9 of the width the card is given, kept when the window changes.
        thumbnail->setThumbnailSize(std::nullopt, 0);
        // The height starts at 0 and is set by eventFilter() once the layout has given the image a
        // width.
        thumbnail->installEventFilter(this);
        coverImage_ = thumbnail;
        cover_ = panel;
        sections->addWidget(entering(panel, 0));
        sections->addSpacing(16);
    }

    auto *identityBlock = new QWidget;
    auto *identityColumn = column(identityBlock);
    identity_ = new AppPageHeader(course.title);
    identity_->setCompact(AppSideRailDimens::stableContentWidth(this) < 900);
    // Only administrators get the line under the title: the instructor's name and the update date
    // joined by a dot, or the date alone when the course carries no instructor. Other viewers find
    // both in the course information below.
    if (isAdministrator_) {
        QStringList parts;
        if (course.instructor) {
            parts << course.instructor->fullName();
        }
        parts << QStringLiteral("Updated ") + AppDateFormat::date(course.updatedAt);
        identity_->setSubtitle(parts.join(QStringLiteral(" · ")));
    }
    identityColumn->addWidget(identity_);
    identityColumn->addSpacing(12);
    // An empty slot with its own layout, so that an enrolment change can swap the action without
    // rebuilding the page.
    actionSlot_ = new QWidget;
    column(actionSlot_);
    identityColumn->addWidget(actionSlot_);
    sections->addWidget(entering(identityBlock, 40));
    sections->addSpacing(24);

    auto *aboutBlock = new QWidget;
    aboutBlock->setMaximumWidth(aboutMaxWidth);
    auto *aboutColumn = column(aboutBlock, 24);
    // Trimmed before the check, so a description made only of spaces or line breaks gets the
    // placeholder sentence.
    const QString description = course.description.value_or(QString()).trimmed();
    if (description.isEmpty()) {
        about_ = styledLabel(QStringLiteral("No description has been added for this course yet."), mutedBody());
    } else {
        AppTextStyle style = AppTheme::textStyle(AppTextRole::bodyLarge);
        style.lineHeight = 1.65;
        about_ = styledLabel(description, style);
    }
    about_->setWordWrap(true);
    auto *aboutPanel = new AppPanel(about_);
    aboutPanel->setHeader(new AppSectionLabel(QStringLiteral("About this course")));
    aboutColumn->addWidget(aboutPanel);

    auto *information = new QWidget;
    auto *informationColumn = column(information);
    // Drops the previous build's rows from the list; the new rows belong to their layout's widget,
    // and this list only points to them.
    information_.clear();
    information_ << new AppMetaPair(QStringLiteral("Enrollment"), QStringLiteral("An administrator enrolls you in this course."));
    if (course.instructor) {
        information_ << new AppMetaPair(QStringLiteral("Instructor"), course.instructor->fullName());
    }
    information_ << new AppMetaPair(QStringLiteral("Updated"), AppDateFormat::date(course.updatedAt));
    for (AppMetaPair *row : information_) {
        informationColumn->addWidget(row);
    }
    auto *informationPanel = new AppPanel(information);
    informationPanel->setHeader(new AppSectionLabel(QStringLiteral("Course information")));
    aboutColumn->addWidget(informationPanel);
    sections->addWidget(entering(aboutBlock, 80));
    // Takes up the spare height, so a short course stays at the top instead of having its sections
    // spread over the page.
    sections->addStretch(1);

    scroll_->setContent(content);
    // The new slot is still empty and actionButton_ and actionText_ still refer to the previous
    // content; this call fills the one and resets the others.
    updateAction();
}

bool CourseDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == coverImage_ && event->type() == QEvent::Resize) {
        // Derives the height from the width alone: 800 px gives 450, and 721 px gives 405.56,
        // rounded to 406.
        const int height = qRound(coverImage_->width() * 9.0 / 16.0);
        // Setting the height causes another resize event. On that second pass the height already
        // matches, which ends the cycle.
        if (coverImage_->height() != height) {
            coverImage_->setThumbnailSize(std::nullopt, height);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CourseDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title's size follows the window, not only the width the page was built at.
    if (identity_) {
        identity_->setCompact(AppSideRailDimens::stableContentWidth(this) < 900);
    }
}

void CourseDetailScreen::updateAction()
{
    if (!actionSlot_) {
        return;
    }
    const CatalogEnrollmentLookup lookup = container_.read(catalogEnrollmentLookupProvider(courseId_));
    // The resolved flag goes along with the enrolment, so the rule can tell a student without one
    // from a look-up that has not finished.
    const CourseAction action = courseActionFor(isAdministrator_, lookup.resolved, lookup.enrollment);
    QLayout *slot = actionSlot_->layout();
    // takeAt() hands the item over to the caller and does not delete its widget, so both are
    // deleted here. Left alone, the old button would stay visible under the new action.
    while (QLayoutItem *item = slot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    actionButton_ = nullptr;
    actionText_ = nullptr;
    // Three outcomes: a button, a sentence, or neither when the text is empty. In the last case
    // the slot stays empty and both pointers stay null.
    if (action.isButton()) {
        // The callback carries its own copy of the id for building the outline's route.
        const QString courseId = courseId_;
        actionButton_ = new AppButton(action.text, AppButtonVariant::primary, [this, courseId] {
            container_.read(routerProvider)->push(AppRoutes::courseOutlinePath(courseId));
        });
        actionButton_->setIcon(QIcon(isAdministrator_ ? QStringLiteral(":/catalog/book.svg")
                                                      : QStringLiteral(":/catalog/play_lesson.svg")));
        actionButton_->setMinHeight(44);
        actionButton_->setBorderRadius(10);
        slot->addWidget(actionButton_);
        // Without an alignment the column would stretch the button across the full width of the
        // page.
        slot->setAlignment(actionButton_, Qt::AlignLeft);
    } else if (!action.text.isEmpty()) {
        actionText_ = styledLabel(action.text, mutedBody());
        actionText_->setWordWrap(true);
        slot->addWidget(actionText_);
    }
}

} // namespace vardek::catalog
