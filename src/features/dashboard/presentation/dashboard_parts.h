#pragma once

// The parts of the student's Home tab: an enrolment's cover card, the grid of cover cards, and a
// row of the Upcoming block.

#include "features/dashboard/domain/dashboard_rules.h"
#include "features/dashboard/domain/dashboard_summary.h"
#include "features/enrollments/domain/enrollment.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace vardek {
class AppProgressBar;
class CourseThumbnail;
} // namespace vardek

namespace vardek::dashboard {

// One enrolment: the cover (16:9, with a 2 px progress bar along its bottom edge for an open
// enrolment above 0 %), the title in a box two lines high, 6 px, and the status label. A locked
// enrolment is drawn at 55 %. The whole card is the tap target.
class LearningCoverCard : public QWidget {
    Q_OBJECT
public:
    LearningCoverCard(const enrollments::Enrollment &enrollment, std::function<void()> onTap, QWidget *parent = nullptr);

    const enrollments::Enrollment &enrollment() const { return enrollment_; }
    const LearningCoverStatus &status() const { return status_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *statusLabel() const { return statusLabel_; }
    AppProgressBar *progressBar() const { return bar_; }
    bool isLocked() const { return !enrollment_.grantsAccess(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();

    enrollments::Enrollment enrollment_;
    LearningCoverStatus status_;
    std::function<void()> onTap_;
    CourseThumbnail *cover_;
    AppProgressBar *bar_ = nullptr;
    QLabel *title_;
    QLabel *statusLabel_;
};

// Cards in rows: 3 columns from 900 px, 2 from 600 px, else 1; 24 px between cards and rows.
class LearningCollection : public QWidget {
    Q_OBJECT
public:
    explicit LearningCollection(QWidget *parent = nullptr);

    // Replaces the cards (owned).
    void setCards(const QList<QWidget *> &cards);
    const QList<QWidget *> &cards() const { return cards_; }

    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int layOut(int width, bool apply) const;

    QList<QWidget *> cards_;
};

// One upcoming assignment: its title and lesson, and "Overdue" or "Due " and the day and month.
class UpcomingAssignmentTile : public QWidget {
    Q_OBJECT
public:
    UpcomingAssignmentTile(const UpcomingAssignment &assignment, const QDateTime &now, std::function<void()> onTap,
                           bool divider, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }
    QLabel *dueLabel() const { return due_; }
    bool hasDivider() const { return divider_; }
    // The pressable that carries the tap action.
    QWidget *pressable() const { return pressable_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *title_;
    QLabel *due_;
    QWidget *pressable_;
    bool divider_;
};

// "Course unavailable": the dialog of a locked cover card.
void showCourseUnavailable(QWidget *context, enrollments::EnrollmentStatus status);

} // namespace vardek::dashboard
