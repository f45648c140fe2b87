#pragma once

// CourseModuleScreen: the page of "/courses/:courseId/modules/:moduleId" (query "section"), one
// module of a course. The app bar leads with "← Course" (back to the course: pop, or open the
// course's outline), its title is the crumb "course title  /  module title" (the course title in
// the brand colour goes back to the course; "Card" until the module is known), its actions are
// "All courses" and, for administrators, the edit-mode switch and "Manage course".
//
// Body: placeholders, the error view ("Retry" reads the outline again), "Card not found" for a
// module the outline does not show, or the module: the header ("MODULE 2 OF 5", the title,
// "2 sections · 5 lessons · 40% complete") in the module's wash, the progress bar, the section
// blocks (one open at a time: the requested section, else the first with a lesson in progress,
// else the first; scrolled into view once when a section was requested), and the pager
// ("Previous" / "Next" with the neighbours' titles; dimmed without one). A horizontal fling moves
// between modules (faster than 700 px/s); a drag from the left edge goes back to the course
// (faster than 250 px/s). Moving to another module replaces this page.
//
// Students mark text, video, PDF and slide lessons complete or incomplete from their rows, one
// change at a time; a failure shows the error and leaves the mark as it was.

#include "core/state/container.h"
#include "features/course_content/domain/course_outline.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace vardek {
class AppButton;
class AppPageAppBar;
class AsyncValueViewBase;
class EmptyStateView;
} // namespace vardek

namespace vardek::course_content {

class AdminOutlineAppBarActions;
class BorderedSurface;
class CourseEdgeBack;
class LessonCompletionToggle;
class ModulePagerSwipe;
class ModuleSectionBlock;

// A pager button: the label over the neighbouring module's title; without an action it is drawn
// at 35 % and does nothing.
class ModulePagerButton : public QWidget {
    Q_OBJECT
public:
    ModulePagerButton(const QString &label, const std::optional<QString> &subtitle, bool endAligned,
                      std::function<void()> onTap, QWidget *parent = nullptr);
    bool isActive() const { return static_cast<bool>(onTap_); }
    QString subtitle() const { return subtitle_; }
    // The subtitle as drawn: on one line, cut with an ellipsis only where it does not fit.
    QString shownSubtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString label_;
    QString subtitle_;
    bool endAligned_;
    std::function<void()> onTap_;
    bool hovered_ = false;
};

class ModuleBody : public QWidget {
    Q_OBJECT
public:
    ModuleBody(state::Container &container, QString courseId, const CourseOutline &outline,
               const OutlineModule &module, std::optional<QString> requestedSectionId, QWidget *parent = nullptr);

    // A reload of the outline: the blocks are rebuilt; the open section stays by its index.
    // A lesson row list that had the focus gets it back, on the same row.
    void setOutline(const CourseOutline &outline, const OutlineModule &module);

    const OutlineModule &module() const { return module_; }
    std::optional<int> openIndex() const { return openIndex_; }
    // Opens the section at the index, or closes it when it is the open one.
    void toggleSection(int index);
    QList<ModuleSectionBlock *> blocks() const { return blocks_; }
    ModuleSectionBlock *block(const QString &sectionId) const;
    BorderedSurface *headerSurface() const { return header_; }
    QLabel *kickerLabel() const { return kicker_; }
    QLabel *metaLabel() const { return meta_; }
    ModulePagerButton *previousButton() const { return previous_; }
    ModulePagerButton *nextButton() const { return next_; }
    ModulePagerSwipe *swipe() const { return swipe_; }
    QScrollArea *scrollArea() const { return scroll_; }
    LessonCompletionToggle *completion() const { return completion_; }
    bool hasScrolled() const { return scrolled_; }

    // Moves to the neighbouring module (replacing the page), or back to the course.
    void openModule(const OutlineModule &module);
    void backToCourse();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void updatePadding();
    void scrollToOpen();
    void markingChanged();

    state::Container &container_;
    QString courseId_;
    CourseOutline outline_;
    OutlineModule module_;
    std::optional<QString> requested_;
    std::optional<int> openIndex_;
    bool scrolled_ = false;
    bool viewerIsAdministrator_ = false;
    bool editMode_ = false;

    QScrollArea *scroll_;
    QWidget *column_;
    BorderedSurface *header_ = nullptr;
    QLabel *kicker_ = nullptr;
    QLabel *meta_ = nullptr;
    QList<ModuleSectionBlock *> blocks_;
    ModulePagerButton *previous_ = nullptr;
    ModulePagerButton *next_ = nullptr;
    ModulePagerSwipe *swipe_;
    LessonCompletionToggle *completion_;
};

class CourseModuleScreen : public QWidget {
    Q_OBJECT
public:
    CourseModuleScreen(state::Container &container, QString courseId, QString moduleId,
                       std::optional<QString> sectionId, QWidget *parent = nullptr);

    AppPageAppBar *appBar() const { return appBar_; }
    AppButton *backButton() const { return back_; }
    AppButton *allCoursesButton() const { return allCourses_; }
    QLabel *crumbCourse() const { return crumbCourse_; }
    QLabel *crumbModule() const { return crumbModule_; }
    AsyncValueViewBase *body() const { return async_; }
    // Present once the module is shown.
    ModuleBody *moduleBody() const { return moduleBody_; }
    EmptyStateView *notFound() const { return notFound_; }
    CourseEdgeBack *edgeBack() const { return edge_; }
    QString courseTitle() const;

private:
    void showOutline(const CourseOutline &outline);
    void refreshTitle();

    state::Container &container_;
    QString courseId_;
    QString moduleId_;
    std::optional<QString> sectionId_;
    bool administrator_ = false;
    std::optional<QString> courseRecordTitle_;
    std::optional<QString> adminTitle_;
    std::optional<QString> moduleTitle_;
    bool adminTitleBound_ = false;

    AppPageAppBar *appBar_;
    AppButton *back_;
    AppButton *allCourses_;
    QLabel *crumbCourse_;
    QLabel *crumbModule_;
    AsyncValueViewBase *async_;
    QStackedLayout *pages_;
    EmptyStateView *notFound_;
    ModuleBody *moduleBody_ = nullptr;
    CourseEdgeBack *edge_;
};

} // namespace vardek::course_content
