#pragma once

// CourseOutlineScreen: the page of "/courses/:courseId", where a course begins. Reads the course's
// outline, the course record (its title), the viewer's role and, when some other screen has
// already loaded the enrolment list, the student's enrolment; sends no request of its own.
//
// Frame: an app bar with the back control, a line under it and no title spacing below 600 px;
// its title is "Content" for a student and the breadcrumb "Courses" › course title for an
// administrator ("Courses" goes back to all courses); its actions are "All courses" (to the home
// shell's all-courses tab), the course's "Chat" (in a small window the floating button instead),
// then a 16 px gap for a student or a vertical divider for an administrator while "Chat" shows,
// and, for an administrator, the edit-mode switch and "Manage course".
// The course title is the course record's, else the administrators' record's (administrators
// only), else "Your course". When the enrolment lock applies (a known enrolment that is neither
// active nor completed, even before the outline arrives; or a refused outline without an active
// or completed enrolment; never for an administrator) its lock view is the whole body. Otherwise
// the outline's load state: placeholders, the error view whose "Retry" reads the outline again,
// or the outline body. A drag from the left edge goes back to all courses.
//
// Body (OutlineBody): for an administrator the tabs "Content", "Students" (the course's roster,
// embedded) and "Assessments"; the
// content is the title header (title, "4 modules · 9 sections · 31 lessons · 26% complete",
// "Continue" to the module of the lesson to continue, the lesson search, "Add section" in edit
// mode), 28 px (22 while searching), then the module list; "No content yet" for a course without
// modules. Wide from a list width of 820, compact below. The scroll position is kept in the
// course's view memory for the run and restored, clamped, when the course opens again. The
// refresh key (F5) reads the outline and progress again, with an indicator until the outline is
// back.

#include "core/state/container.h"
#include "features/catalog/domain/course.h"
#include "features/course_content/domain/course_outline.h"
#include "features/enrollments/domain/enrollment_access.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;

namespace vardek {
class AppButton;
class AppPageAppBar;
class AppSearchField;
class AppTabs;
class AsyncValueViewBase;
class EmptyStateView;
} // namespace vardek

namespace vardek::admin_enrollments {
class CourseEnrollmentsScreen;
}

namespace vardek::enrollments {
class EnrollmentLockView;
}

namespace vardek::murvex {
class CourseChatAction;
class CourseChatFab;
} // namespace vardek::murvex

namespace vardek::course_content {

class CourseModuleList;
class CourseAssessmentsPane;
class AdminAddSectionButton;
class AdminOutlineAppBarActions;
class CourseEdgeBack;

// A text wrapped to at most `maxLines`, the last line ending in an ellipsis when it does not fit.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    ClampedText(const QString &text, int maxLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    void setStyle(const QFont &font, const QColor &color, std::optional<double> lineHeight = std::nullopt);
    // The lines shown at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;
    double lineHeightPx() const;

    QString text_;
    int maxLines_;
    QFont font_;
    QColor color_;
    std::optional<double> lineHeight_;
};

// The title header of the outline body.
class CourseTitleHeader : public QWidget {
    Q_OBJECT
public:
    explicit CourseTitleHeader(state::Container &container, QString courseId, QWidget *parent = nullptr);

    void setContent(const QString &title, const QString &meta, const std::optional<QString> &continueTitle);
    void setCompact(bool compact);
    void setEditMode(bool editMode);

    bool isCompact() const { return compact_; }
    ClampedText *titleText() const { return title_; }
    QLabel *metaLabel() const { return meta_; }
    // Null when there is no lesson to continue.
    AppButton *continueButton() const;
    AppButton *continueButtonWidget() const { return continue_; }
    AppSearchField *searchField() const { return search_; }
    // Shown in edit mode only.
    AdminAddSectionButton *addSectionButton() const { return addSection_; }

Q_SIGNALS:
    void continueClicked();
    void searchChanged(const QString &text);

private:
    void arrange();

    bool compact_ = false;
    bool editMode_ = false;
    ClampedText *title_;
    QLabel *meta_;
    AppButton *continue_;
    AppSearchField *search_;
    AdminAddSectionButton *addSection_;
    QWidget *textBlock_;
};

class OutlineBody : public QWidget {
    Q_OBJECT
public:
    OutlineBody(state::Container &container, QString courseId, QWidget *parent = nullptr);
    ~OutlineBody() override;

    void setOutline(const CourseOutline &outline);
    void setCourseTitle(const QString &title);
    void setAdministrator(bool administrator);
    void setBottomInset(int inset);
    // The pull-to-refresh indicator above the header, shown while a refresh waits for the outline.
    void setRefreshing(bool refreshing);
    QWidget *refreshIndicator() const { return refreshIndicator_; }
    // Forgets the search text and the selected tab (the body was replaced by a lock or an error).
    void resetState();

    // Opens the module page over the outline (at a section when one is given).
    void openModule(const OutlineModule &module, const std::optional<QString> &sectionId);

    const CourseOutline &outline() const { return outline_; }
    int selectedTab() const { return tab_; }
    void selectTab(int tab);
    QString searchText() const;
    bool isCompact() const;
    // Present when the outline has modules.
    QScrollArea *scrollArea() const { return scroll_; }
    CourseTitleHeader *header() const { return header_; }
    CourseModuleList *moduleList() const { return list_; }
    // Shown for an outline without modules.
    EmptyStateView *emptyState() const { return empty_; }
    AdminAddSectionButton *emptyAddSectionButton() const { return emptyAddSection_; }
    // Administrators only.
    AppTabs *tabs() const { return tabs_; }
    CourseAssessmentsPane *assessments() const { return assessments_; }
    QWidget *studentsPage() const { return students_; }
    // The course's roster, made when the "Students" tab is first shown (administrators only).
    admin_enrollments::CourseEnrollmentsScreen *roster() const { return roster_; }
    // The gap between the header and the list (28, or 22 while searching).
    int listGap() const;
    QMargins listPadding() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void updatePadding();
    void restoreScroll();

    state::Container &container_;
    QString courseId_;
    CourseOutline outline_;
    bool hasOutline_ = false;
    QString courseTitle_;
    bool administrator_ = false;
    bool editMode_ = false;
    int bottomInset_ = 0;
    int tab_ = 0;
    bool restored_ = false;

    AppTabs *tabs_;
    QStackedWidget *tabPages_;
    QStackedLayout *contentPages_;
    QWidget *emptyPage_;
    EmptyStateView *empty_;
    AdminAddSectionButton *emptyAddSection_;
    QScrollArea *scroll_;
    QWidget *column_;
    QWidget *refreshIndicator_;
    CourseTitleHeader *header_;
    QWidget *gap_;
    CourseModuleList *list_;
    CourseAssessmentsPane *assessments_ = nullptr;
    QWidget *students_;
    admin_enrollments::CourseEnrollmentsScreen *roster_ = nullptr;
    QMetaObject::Connection scrollMemory_;
};

class CourseOutlineScreen : public QWidget {
    Q_OBJECT
public:
    CourseOutlineScreen(state::Container &container, QString courseId, QWidget *parent = nullptr);

    const QString &courseId() const { return courseId_; }
    AppPageAppBar *appBar() const { return appBar_; }
    AppButton *allCoursesButton() const { return allCourses_; }
    // "Chat" with the unread badge: shown while the course has an open chat, in the app bar or,
    // in a small window, as the floating button.
    murvex::CourseChatAction *chatButton() const { return chat_; }
    // After the app-bar chat action: a 16 px gap for a student, the divider
    // "course-chat-admin-divider" for an administrator; hidden while the bar shows no chat.
    QWidget *chatGap() const { return chatGap_; }
    QWidget *chatDivider() const { return chatDivider_; }
    murvex::CourseChatFab *chatFab() const { return chatFab_; }
    AdminOutlineAppBarActions *adminActions() const { return adminActions_; }
    AsyncValueViewBase *body() const { return async_; }
    OutlineBody *outlineBody() const { return body_; }
    // Shown while the lock applies, else null.
    enrollments::EnrollmentLockView *lockView() const { return lock_; }
    CourseEdgeBack *edgeBack() const { return edge_; }
    QString courseTitle() const;
    // Whether the floating chat button shows (the course has a chat, the window's shorter side is
    // under 600 and no lock applies).
    bool showsChatFab() const;
    bool isRefreshing() const { return refreshing_; }
    // Reads the outline and the progress again; the indicator shows until the outline is back.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshFrame();

    state::Container &container_;
    QString courseId_;
    bool administrator_ = false;
    std::optional<catalog::Course> course_;
    std::optional<QString> adminTitle_;
    std::optional<std::exception_ptr> outlineError_;
    std::optional<enrollments::EnrollmentLockExplanation> shownLock_;
    bool adminTitleBound_ = false;
    bool refreshing_ = false;
    bool bodyReplaced_ = false;

    AppPageAppBar *appBar_;
    AppButton *allCourses_;
    murvex::CourseChatAction *chat_;
    QWidget *chatGap_;
    QWidget *chatDivider_;
    murvex::CourseChatFab *chatFab_;
    AdminOutlineAppBarActions *adminActions_;
    CourseEdgeBack *edge_;
    QStackedLayout *frame_;
    AsyncValueViewBase *async_;
    OutlineBody *body_;
    enrollments::EnrollmentLockView *lock_ = nullptr;
};

// Whether a course offers its chat on the course pages: the course's status and chat group decide.
bool courseOffersChat(const catalog::Course &course);

} // namespace vardek::course_content
