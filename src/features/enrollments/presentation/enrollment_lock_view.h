#pragma once

// EnrollmentLockView: what the course outline and the lesson player show in place of a locked
// course: centred inside 24 px, at most 360 wide, a 36 px mark in the muted colour (a timer-off
// mark for an ended access, a blocked mark otherwise), the title and the message.
//
// showLockedExplanation: the dialog of a locked enrolment card ("Enrollment expired" or
// "Enrollment cancelled", the reason and "OK").

#include "features/enrollments/domain/enrollment_access.h"

#include <QIcon>
#include <QWidget>

class QLabel;

namespace vardek::enrollments {

// The timer-off mark (ended access) or the blocked mark, drawn in `color`.
QIcon lockMark(bool expired, const QColor &color, int size);

class EnrollmentLockView : public QWidget {
    Q_OBJECT
public:
    explicit EnrollmentLockView(const EnrollmentLockExplanation &explanation, QWidget *parent = nullptr);

    const EnrollmentLockExplanation &explanation() const { return explanation_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *messageLabel() const { return message_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kInset = 24;
    static constexpr int kColumnWidth = 360;

    EnrollmentLockExplanation explanation_;
    QWidget *column_;
    QLabel *title_;
    QLabel *message_;
};

// Opens the explanation of a locked enrolment over the window of `context`.
void showLockedExplanation(QWidget *context, EnrollmentStatus status);

} // namespace vardek::enrollments
