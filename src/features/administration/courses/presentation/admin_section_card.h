#pragma once

// AdminSectionCard: one section of the course builder. The header names the section (its number,
// title, sharing and description, lesson count), offers the section's moves and menu and toggles
// the body; the body lists the section's lessons (sectionLessonsProvider of the library section
// id) with their own moves and menu, and adds new or library lessons. The page owns the order and
// removal of sections: the header's choices are signals.

#include "features/administration/courses/domain/course_builder_rules.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QAbstractAnimation;
class QLabel;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppPopupMenuButton;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_courses {

class AdminSectionCard : public QWidget {
    Q_OBJECT
public:
    AdminSectionCard(state::Container &container, QString courseId, CourseSection courseSection, int index,
                     bool isFirst, bool isLast, QWidget *parent = nullptr);

    const CourseSection &courseSection() const { return courseSection_; }
    int index() const { return index_; }
    // The card's new place after the course's sections were read again; the link and its library
    // section stay the same (the title, description and usage may have changed). The card keeps
    // its own state (expanded or not, the lessons shown).
    void setPlacement(CourseSection courseSection, int index, bool isFirst, bool isLast);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Whether the header is wide enough for its move buttons.
    bool hasWideHeader() const;
    QList<RowMenuEntry> sectionMenu() const;
    QList<RowMenuEntry> lessonMenu(int index) const;
    QString numberText() const;
    QString sublineText() const;
    QString lessonCountText() const;
    // The lessons shown (the provider's value), none while loading or after a failure.
    const std::optional<QList<SectionLesson>> &lessons() const { return lessons_; }
    AppButton *moveUpButton() const { return moveUp_; }
    AppButton *moveDownButton() const { return moveDown_; }

    // The lesson actions, by the row's 0-based index.
    QCoro::Task<> openLesson(int index);
    QCoro::Task<> moveLesson(int index, int delta);
    QCoro::Task<> removeLesson(int index);
    QCoro::Task<> editLesson(int index);
    void openQuestions(int index);
    void openGrading(int index);
    // "Add lesson": the sheet, then the editor or the library picker.
    QCoro::Task<> addLesson();
    QCoro::Task<> createLesson();
    QCoro::Task<> reuseLessons();
    // Attaches the lessons one after the other; stops at the first failure.
    QCoro::Task<> attachLessons(QList<AdminLesson> chosen);

Q_SIGNALS:
    void editRequested();
    void moveUpRequested();
    void moveDownRequested();
    void removeRequested();
    // After every new value of the section's lessons.
    void lessonsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showChevron();
    void showLessons();
    void runRowAction(int index, RowAction action);
    void runSectionAction(RowAction action);
    void updateWidth();
    void invalidateLessons();
    QWidget *lessonRow(int index, const SectionLesson &lesson);

    state::Container &container_;
    QString courseId_;
    CourseSection courseSection_;
    int index_;
    bool isFirst_;
    bool isLast_;
    bool expanded_ = true;
    bool loading_ = true;
    std::optional<QString> error_;
    std::optional<QList<SectionLesson>> lessons_;

    QWidget *header_;
    QLabel *number_;
    QLabel *title_;
    QLabel *subline_;
    QLabel *count_;
    QLabel *chevron_;
    AppButton *moveUp_;
    AppButton *moveDown_;
    AppPopupMenuButton *menu_;
    QWidget *body_;
    QVBoxLayout *bodyLayout_;
    // The running collapse or expansion, if any.
    QPointer<QAbstractAnimation> bodyMotion_;
    QList<QWidget *> rowMoveButtons_;
};

} // namespace vardek::admin_courses
