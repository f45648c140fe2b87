#pragma once

// The pane that the lesson player shows for an assignment lesson: the description and terms (due
// time, maximum score, late submissions), a form for a new submission (a text and at most one
// file), and the student's submission history with statuses and grades. The typed text is kept as
// a draft in memory and in the draft file; a submission after the due time (by the service's
// clock) is refused unless late submissions are allowed; after a submission that went through,
// the pane calls onSubmitted.

#include "core/state/providers.h"
#include "features/assignments/domain/assignment_lesson_content.h"
#include "features/assignments/domain/assignment_submission.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace vardek {
class AppButton;
template <typename T>
class AsyncValueView;
} // namespace vardek

namespace vardek::assignments {

class AssignmentTextDraftStore;

class AssignmentLessonView : public QWidget {
    Q_OBJECT
public:
    AssignmentLessonView(state::Container &container, QString courseId, QString lessonId,
                         AssignmentLessonContent content, std::function<void()> onSubmitted,
                         QWidget *parent = nullptr);
    ~AssignmentLessonView() override;

    // "Attach a file": the system picker for one file of the accepted types.
    QCoro::Task<> pickFile();
    // Takes a picked file (as the picker answers it): refused above 25 MiB with a message.
    void takePickedFile(const QString &path);
    void removePickedFile();
    QCoro::Task<> submit();
    // Opens a handed-in file with the default application (web addresses only).
    void openHandedInFile(const QString &fileUrl);

    // --- for tests and pictures
    QPlainTextEdit *textField() const { return text_; }
    std::optional<QString> pickedFile() const { return picked_; }
    QString formMessage() const;
    bool isSubmitting() const { return submitting_; }
    bool isBlocked() const;
    AppButton *submitButton() const { return submit_; }
    QPushButton *attachButton() const { return attach_; }
    QWidget *fileChip() const { return chip_; }
    QLabel *pastDueText() const { return pastDue_; }
    QWidget *dueChip() const { return due_; }
    QList<QWidget *> historyEntries() const { return entries_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void showHistory(const QList<AssignmentSubmission> &submissions);
    QWidget *buildEntry(const AssignmentSubmission &submission);
    void setMessage(const std::optional<QString> &message);
    void textEdited();
    QCoro::Task<> restoreDraft();
    QString userId() const;

    state::Container &container_;
    QString courseId_;
    QString lessonId_;
    AssignmentLessonContent content_;
    std::function<void()> onSubmitted_;
    std::shared_ptr<AssignmentTextDraftStore> drafts_;

    std::optional<QString> picked_;
    bool submitting_ = false;
    std::optional<QString> message_;

    QPlainTextEdit *text_;
    QPushButton *attach_;
    QWidget *chip_;
    QLabel *chipName_;
    QPushButton *chipRemove_;
    QLabel *message_label_;
    AppButton *submit_;
    QWidget *due_ = nullptr;
    QLabel *pastDue_;
    AsyncValueView<QList<AssignmentSubmission>> *history_;
    QWidget *historyList_;
    QVBoxLayout *historyLayout_;
    QList<QWidget *> entries_;
};

} // namespace vardek::assignments
