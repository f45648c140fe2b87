#pragma once

// The lesson editor: creates a lesson inside a section or edits the lesson behind a section's
// lesson link, for the six lesson kinds, in the guarded administration dialog. The form is dirty
// exactly while its signature differs from the clean one; it is checked after every change and
// once after each repaint. Saving sends the kind's content object (with the edit strategy on an
// edit), refreshes the section's lesson list and closes; a restore of an earlier revision fills the
// form and leaves it open and clean. PDF and PowerPoint lessons upload their document at once;
// text lessons import the body of a local HTML file.

#include "core/widgets/dialogs/dialog_frame.h"
#include "features/administration/courses/domain/lesson_editor_rules.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QToolButton;

namespace vardek {
class AppButton;
class AppSelect;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::admin_shared {
class AdminTextField;
class DirtyFlag;
class DirtyFormGuard;
} // namespace vardek::admin_shared

namespace vardek::admin_courses {

class StrategyPicker;

// The document box of PDF and PowerPoint lessons.
struct LessonDocumentBox {
    QWidget *box = nullptr;
    QLabel *status = nullptr;
    QToolButton *preview = nullptr;
    AppButton *upload = nullptr;
};

class LessonEditorForm : public QWidget {
    Q_OBJECT
public:
    // `link` absent: a new lesson (video first). Otherwise the fetched kind, title and content.
    LessonEditorForm(state::Container &container, QString courseId, QString sectionId, std::optional<SectionLesson> link,
                     LessonType type, QString title, std::optional<QJsonObject> content,
                     admin_shared::DirtyFlag *dirty, QWidget *parent = nullptr);

    LessonFormValues values() const;
    bool isDirty() const;
    bool isSaving() const { return saving_; }
    bool isUploading() const { return uploading_; }
    bool isReadingHtml() const { return readingHtml_; }
    std::optional<QString> pickedDocumentName() const { return pickedDocumentName_; }
    std::optional<QString> htmlFileName() const { return htmlFileName_; }

    QCoro::Task<> submit();
    QCoro::Task<> openHistory();
    QCoro::Task<> pickDocument();
    QCoro::Task<> pickHtmlFile();
    QCoro::Task<> pickDueDate();
    void clearDueDate();
    void removeHtmlFile();
    void chooseType(LessonType type);
    QCoro::Task<> previewVideo();
    QCoro::Task<> previewHtml();
    QCoro::Task<> previewPdf();

    AppDialogFrame *frame() const { return frame_; }
    AppSelect *typeSelect() const { return typeSelect_; }
    admin_shared::AdminTextField *field(LessonTextField field) const { return textControllers_[std::size_t(field)]; }
    QWidget *kindPanel(LessonType type) const { return typeFields_[std::size_t(LessonType::Value(type))]; }
    const LessonDocumentBox &documentBox(LessonType type) const
    {
        return type == LessonType::powerPoint ? slidesBox_ : pdfBox_;
    }
    QLabel *htmlFileLabel() const { return htmlFileLabel_; }
    QToolButton *removeHtmlButton() const { return removeHtml_; }
    AppButton *chooseHtmlButton() const { return chooseHtml_; }
    QCheckBox *allowShareSwitch() const { return allowShare_; }
    AppSelect *questionsPerPageSelect() const { return questionsPerPageDropdown_; }
    QCheckBox *shuffleQuestionsSwitch() const { return shuffleQuestions_; }
    QCheckBox *shuffleAnswersSwitch() const { return shuffleAnswers_; }
    QCheckBox *allowCheckSwitch() const { return allowCheck_; }
    AppButton *dueDateButton() const { return dueButton_; }
    QToolButton *clearDueDateButton() const { return clearDue_; }
    QCheckBox *allowLateSwitch() const { return allowLate_; }
    StrategyPicker *strategyPicker() const { return strategyPicker_; }
    QToolButton *historyButton() const { return history_; }
    AppButton *cancelButton() const { return cancel_; }
    AppButton *saveButton() const { return save_; }

    // The notices of the form: the current snack bar hidden, then a plain one with the text.
    static void showNotice(QWidget *context, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncDirty();
    void markClean();
    void refreshKind();
    void refreshBusy();
    void refreshDocumentBoxes();
    void refreshHtmlBox();
    void refreshDueDate();
    void applyValues(const LessonFormValues &values);
    // A restored revision: the title and every kind value read again from its content; the kind,
    // the strategy and the picked file names stay. The result is the new clean state.
    void applyRestored(const AdminLesson &restored);
    // The kind's content object, or none once the notice that refuses it is shown.
    std::optional<json::OrderedJsonObject> buildPayloadOrError(const LessonFormValues &values);
    QWidget *buildVideoPanel();
    QWidget *buildDocumentPanel(LessonType type);
    // The outlined box of PDF and PowerPoint lessons: status, preview on edits, "Upload".
    QWidget *documentPicker(LessonType type);
    // The outlined "HTML file" box of text lessons: name, "Remove file", "Choose".
    QWidget *htmlFilePicker();
    QWidget *buildQuizPanel();
    QWidget *buildAssignmentPanel();
    QWidget *buildTextPanel();
    QCheckBox *makeSwitch(const QString &label, bool *state);
    // A whole-number field, kept as `field`'s: the number keyboard; validation accepts an empty text
    // or an integer.
    admin_shared::AdminTextField *intField(LessonTextField field, const QString &label);

    state::Container &container_;
    QString courseId_;
    QString sectionId_;
    std::optional<SectionLesson> link_;
    QPointer<admin_shared::DirtyFlag> dirty_;
    // What the form holds (the texts follow the fields) and its clean state: the form is dirty
    // exactly while the signature of `state_` differs from that of `baselineSignature_`, which
    // is compared value by value rather than as one joined text at each keystroke.
    LessonFormValues state_;
    LessonFormValues baselineSignature_;
    std::optional<QString> pickedDocumentName_;
    std::optional<QString> htmlFileName_;
    bool saving_ = false;
    bool uploading_ = false;
    bool readingHtml_ = false;
    bool syncQueued_ = false;

    // The text fields, by the field they edit.
    std::array<admin_shared::AdminTextField *, kLessonTextFieldCount> textControllers_{};
    // The fields of each kind, by kind; only the chosen kind's are shown.
    std::array<QWidget *, 6> typeFields_{};
    AppSelect *typeSelect_ = nullptr;
    LessonDocumentBox pdfBox_;
    LessonDocumentBox slidesBox_;
    QLabel *htmlFileLabel_ = nullptr;
    QToolButton *removeHtml_ = nullptr;
    AppButton *chooseHtml_ = nullptr;
    QCheckBox *allowShare_ = nullptr;
    AppSelect *questionsPerPageDropdown_ = nullptr;
    QCheckBox *shuffleQuestions_ = nullptr;
    QCheckBox *shuffleAnswers_ = nullptr;
    QCheckBox *allowCheck_ = nullptr;
    AppButton *dueButton_ = nullptr;
    QToolButton *clearDue_ = nullptr;
    QCheckBox *allowLate_ = nullptr;
    StrategyPicker *strategyPicker_ = nullptr;
    QToolButton *history_ = nullptr;
    AppButton *cancel_ = nullptr;
    AppButton *save_ = nullptr;
    AppDialogFrame *frame_ = nullptr;
    admin_shared::DirtyFormGuard *guard_ = nullptr;
};

// The dialog's page: the form at once for a new lesson; for an edit the loading frame, then the
// form or the error frame with only "Close".
class LessonEditorScreen : public QWidget {
    Q_OBJECT
public:
    LessonEditorScreen(state::Container &container, QString courseId, QString sectionId,
                       std::optional<SectionLesson> link, admin_shared::DirtyFlag *dirty, QWidget *parent = nullptr);

    // The form, once shown.
    LessonEditorForm *form() const { return form_; }
    // The loading or error frame, while shown.
    AppDialogFrame *statusFrame() const { return statusFrame_; }

private:
    QCoro::Task<> load();
    void show(QWidget *child);

    state::Container &container_;
    QString courseId_;
    QString sectionId_;
    std::optional<SectionLesson> link_;
    QPointer<admin_shared::DirtyFlag> dirty_;
    QPointer<LessonEditorForm> form_;
    QPointer<AppDialogFrame> statusFrame_;
};

// Opens the editor in the guarded dialog; completes when it closes, with no result.
QCoro::Task<> showLessonEditorDialog(QWidget *context, state::Container &container, QString courseId,
                                     QString sectionId, std::optional<SectionLesson> sectionLesson = std::nullopt);

} // namespace vardek::admin_courses
