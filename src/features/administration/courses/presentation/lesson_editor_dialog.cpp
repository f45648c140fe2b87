/*
 * Builds the form for adding or editing a lesson, with its uploads, previews, revision history and
 * saving. A new lesson gets its form at once; for an existing one the screen shows a progress
 * ring, loads the lesson and then swaps the form in. The form gathers its values in state_: the
 * controls write there, and syncDirty() compares it with baselineSignature_ to update the dirty
 * flag shared with the surrounding dialog. Saving checks the fields, builds a payload and sends
 * it, while saving_, uploading_ and readingHtml_ keep the long operations from overlapping with a
 * save. The coroutines hold a QPointer to their widget, since the dialog can close while they
 * wait.
 */
#include "features/administration/courses/presentation/lesson_editor_dialog.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/date_picker_dialog.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/time_picker_dialog.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/fields/select_field.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/application/lesson_file_import.h"
#include "features/administration/courses/presentation/lesson_previews.h"
#include "features/administration/courses/presentation/revision_history_dialog.h"
#include "features/administration/courses/presentation/strategy_picker.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/course_content/presentation/widgets/lesson_type_icon.h"
#include "platform/file_picker.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_courses {

using admin_shared::AdminTextField;
using Field = LessonTextField;

namespace {

// An icon button of the kit's glyph, named by its tooltip.
QToolButton *iconButton(KitGlyph glyph, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setIcon(kitGlyph(glyph));
    button->setIconSize(QSize(20, 20));
    AppTheme::setButtonLook(button, ThemedButtonLook::icon);
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves screen readers as its name.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    return button;
}

// These buttons are made without a callback and their callers connect to clicked instead, so the
// action is enabled explicitly here.
AppButton *actionButton(const QString &label, AppButtonVariant variant)
{
    auto *button = new AppButton(label, variant);
    button->setActionEnabled(true);
    return button;
}

// An outlined box with a caption above its row.
QWidget *outlinedBox(const QString &caption, QWidget *row)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("lesson-editor-box"));
    // Lets a plain QWidget paint the style sheet's box. The rule is tied to the object name
    // because a style sheet also reaches child widgets, which would otherwise get a border of
    // their own.
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("#lesson-editor-box { border: 1px solid %1; border-radius: 8px; }")
                           .arg(AppTheme::colorScheme().outline.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 8, 8);
    column->setSpacing(4);
    column->addWidget(styledLabel(caption, AppTheme::textStyle(AppTextRole::labelMedium)));
    column->addWidget(row);
    return box;
}

// A field with a button at its end.
QWidget *withTrailing(QWidget *field, QWidget *button)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(field, 1);
    // Top alignment keeps the button beside the first line when the field is a tall multi-line
    // one.
    layout->addWidget(button, 0, Qt::AlignTop);
    return row;
}

// The lesson type's own mark (the lesson rows' tile) as the select's icon.
QIcon typeIcon(LessonType type)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished before the pixmap is changed
        // and copied into the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        course_content::paintLessonTypeIcon(painter, QRectF(0, 0, 48, 48),
                                            course_content::LessonType::fromWireValue(type.wireValue()), 28);
    }
    // 48 pixels at a ratio of 2 make an icon of 24 by 24 logical pixels, sharp on dense screens.
    // The ratio is set after painting because it would change the painter's coordinates: the 48 by
    // 48 rectangle would then cover twice the width and height of the pixmap.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

} // namespace

// The order of construction matters. The panels fill textControllers_ and create the switches,
// applyValues() then writes into all of them, and only afterwards are the text signals connected
// and the baseline taken, so that filling the form does not count as an edit.
LessonEditorForm::LessonEditorForm(state::Container &container, QString courseId, QString sectionId,
                                   std::optional<SectionLesson> link, LessonType type, QString title,
                                   std::optional<QJsonObject> content, admin_shared::DirtyFlag *dirty, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), sectionId_(std::move(sectionId)),
      link_(std::move(link)), dirty_(dirty)
{
    setObjectName(QStringLiteral("lesson-editor"));
    const bool editing = link_.has_value();
    // The type, title and content arguments count only while editing; for a new lesson
    // newLessonFormValues() supplies the starting values, including the type.
    state_ = editing ? lessonFormValuesOf(type, title, content) : newLessonFormValues();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(16);

    // An existing lesson keeps its type, so it gets no type select, and chooseType() refuses a
    // change when link_ is set.
    if (!editing) {
        QList<AppSelectOption> options;
        for (const LessonType::Value kind : LessonType::values) {
            options.append(AppSelectOption(QVariant(int(kind)), LessonType(kind).label(), QString(), typeIcon(kind)));
        }
        typeSelect_ = new AppSelect(options);
        typeSelect_->setObjectName(QStringLiteral("lesson-type"));
        typeSelect_->setLabel(QStringLiteral("Lesson type"));
        typeSelect_->setValue(int(state_.type));
        connect(typeSelect_, &AppSelect::changed, this,
                [this](const QVariant &value) { chooseType(LessonType::Value(value.toInt())); });
        column->addWidget(typeSelect_);
    }
    auto *titleField = new AdminTextField(
        {.label = QStringLiteral("Title"), .maxLength = kLessonTitleLimit, .showCounter = true});
    // textControllers_ is indexed by Field. Each slot from 0 to kLessonTextFieldCount must be
    // filled before applyValues() runs, because it uses the pointers without a null check.
    textControllers_[std::size_t(Field::title)] = titleField;
    column->addWidget(titleField);

    // The panels of all types are built at once and refreshKind() merely shows one of them. Text
    // typed for one type therefore survives a switch to another and back. A new lesson type needs
    // a panel here, since refreshKind() uses the slot of each value in LessonType::values
    // unchecked.
    typeFields_[std::size_t(LessonType::video)] = buildVideoPanel();
    typeFields_[std::size_t(LessonType::pdf)] = buildDocumentPanel(LessonType::pdf);
    typeFields_[std::size_t(LessonType::powerPoint)] = buildDocumentPanel(LessonType::powerPoint);
    typeFields_[std::size_t(LessonType::quiz)] = buildQuizPanel();
    typeFields_[std::size_t(LessonType::assignment)] = buildAssignmentPanel();
    typeFields_[std::size_t(LessonType::text)] = buildTextPanel();
    for (QWidget *panel : typeFields_) {
        column->addWidget(panel);
    }
    // The choice of strategy appears from a usage count of 2 upwards. At a count of 1 there is no
    // picker, and submit() sends the strategy that state_ started with.
    if (editing && link_->lesson.usageCount > 1) {
        column->addSpacing(8);
        strategyPicker_ = new StrategyPicker(
            state_.strategy,
            [this](ContentEditStrategy strategy) {
                state_.strategy = strategy;
                syncDirty();
            },
            StrategyPickerScope::lesson);
        column->addWidget(strategyPicker_);
    }
    column->addStretch(1);

    QList<QWidget *> actions;
    if (editing) {
        history_ = iconButton(KitGlyph::history, QStringLiteral("History"));
        connect(history_, &QToolButton::clicked, this, [this] { openHistory(); });
        actions.append(history_);
    }
    cancel_ = actionButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary);
    // Cancel goes through the guard rather than closing the route directly, so unsaved edits are
    // taken into account. guard_ is assigned further down, which is fine because the lambda reads
    // it at the click.
    connect(cancel_, &AppButton::clicked, this, [this] { guard_->requestClose(); });
    save_ = actionButton(editing ? QStringLiteral("Save lesson") : QStringLiteral("Create lesson"),
                         AppButtonVariant::primary);
    save_->setObjectName(QStringLiteral("lesson-save"));
    // The returned task is dropped: the coroutine carries on by itself and shows its own errors.
    connect(save_, &AppButton::clicked, this, [this] { submit(); });
    actions << cancel_ << save_;
    frame_ = new AppDialogFrame(editing ? QStringLiteral("Edit lesson") : QStringLiteral("Add lesson"), body, actions);
    frame_->setHeightFactor(0.85);
    frame_->setScrollable(true);
    // The guard wraps the frame, so it is the guard, not the frame, that goes into the form's
    // layout.
    guard_ = new admin_shared::DirtyFormGuard(frame_, dirty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(guard_);

    applyValues(state_);
    for (int index = 0; index < kLessonTextFieldCount; ++index) {
        // Connected after applyValues(), and by index, so one handler serves all the text fields.
        // From here on state_.texts follows each keystroke.
        connect(textControllers_[std::size_t(index)], &AdminTextField::textChanged, this, [this, index](const QString &text) {
            state_.texts[std::size_t(index)] = text;
            syncDirty();
        });
    }
    // Taken once state_ has its starting values, so isDirty() is false when the form opens.
    baselineSignature_ = state_;
    refreshKind();
    refreshBusy();
    QTimer::singleShot(0, titleField, [titleField] { titleField->focusInput(); });
}

// Makes a number field that is really a text field. The input hint asks an on-screen keyboard for
// digits but does not stop other characters from being typed, so state_ holds the raw text and
// submit() has it checked by lessonFormErrors().
AdminTextField *LessonEditorForm::intField(Field field, const QString &label)
{
    auto *input = new AdminTextField({.label = label});
    if (input->lineEdit()) {
        input->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    textControllers_[std::size_t(field)] = input;
    return input;
}

// Ties a check box to one bool. The pointer must refer to a member of state_: applyValues()
// assigns to state_ in place, so the address stays valid for the life of the form.
QCheckBox *LessonEditorForm::makeSwitch(const QString &label, bool *state)
{
    auto *toggle = new QCheckBox(label);
    connect(toggle, &QCheckBox::toggled, this, [this, state](bool on) {
        *state = on;
        syncDirty();
    });
    return toggle;
}

QWidget *LessonEditorForm::buildVideoPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *url = new AdminTextField({.label = QStringLiteral("Player URL")});
    textControllers_[std::size_t(Field::playerUrl)] = url;
    url->lineEdit()->setPlaceholderText(QStringLiteral("https://player.example.com/v/..."));
    url->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    auto *preview = iconButton(KitGlyph::visibility, QStringLiteral("Preview"));
    preview->setObjectName(QStringLiteral("video-preview"));
    connect(preview, &QToolButton::clicked, this, [this] { previewVideo(); });
    column->addWidget(withTrailing(url, preview));
    column->addWidget(intField(Field::duration, QStringLiteral("Duration in seconds (optional)")));
    return panel;
}

QWidget *LessonEditorForm::buildDocumentPanel(LessonType type)
{
    // Slides get a slide count, and a PDF gets the sharing switch and a page count. applyValues()
    // sets allowShare_ for any lesson type, so the PDF panel has to exist even when the lesson is
    // a quiz.
    const bool slides = type == LessonType::powerPoint;
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    column->addWidget(documentPicker(type));
    if (slides) {
        column->addWidget(intField(Field::slideCount, QStringLiteral("Slide count (optional)")));
    } else {
        allowShare_ = makeSwitch(QStringLiteral("Allow students to share and save this PDF"), &state_.allowShare);
        column->addWidget(allowShare_);
        column->addWidget(intField(Field::pageCount, QStringLiteral("Page count (optional)")));
    }
    return panel;
}

QWidget *LessonEditorForm::documentPicker(LessonType type)
{
    const bool slides = type == LessonType::powerPoint;
    // Each type has its own widgets, but both boxes show the same document from state_, so an
    // uploaded file stays selected when the type changes between PDF and PowerPoint.
    LessonDocumentBox &box = slides ? slidesBox_ : pdfBox_;
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    box.status = new QLabel;
    box.status->setObjectName(QStringLiteral("document-status"));
    // Plain text keeps a file name that contains tags from being rendered as markup.
    box.status->setTextFormat(Qt::PlainText);
    // With the Ignored policy a long file name does not widen the dialog; the label takes the room
    // that is left.
    box.status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(box.status, 1);
    // The preview opens the stored document by lesson id, which a new lesson does not have yet.
    // box.preview is therefore not created in that case, and refreshDocumentBoxes() tests for it.
    if (link_) {
        box.preview = iconButton(KitGlyph::visibility, QStringLiteral("Preview"));
        connect(box.preview, &QToolButton::clicked, this, [this] { previewPdf(); });
        line->addWidget(box.preview);
    }
    box.upload = actionButton(QStringLiteral("Upload"), AppButtonVariant::tertiary);
    box.upload->setObjectName(QStringLiteral("document-upload"));
    connect(box.upload, &AppButton::clicked, this, [this] { pickDocument(); });
    line->addWidget(box.upload);
    box.box = outlinedBox(slides ? QStringLiteral("PowerPoint document") : QStringLiteral("PDF document"), row);
    return box.box;
}

QWidget *LessonEditorForm::buildQuizPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(intField(Field::timeLimit, QStringLiteral("Time limit in seconds (optional)")));
    column->addWidget(intField(Field::passingScore, QStringLiteral("Passing score % (optional, default 60)")));
    column->addWidget(intField(Field::maxAttempts, QStringLiteral("Max attempts (optional, default 1)")));
    QList<AppSelectOption> options;
    // Eleven options, from 0 to 10 inclusive. The option's value is the count itself, so the
    // handler below stores it without any mapping.
    for (int count = 0; count <= 10; ++count) {
        options.append({QVariant(count), questionsPerPageLabel(count)});
    }
    questionsPerPageDropdown_ = new AppSelect(options);
    questionsPerPageDropdown_->setObjectName(QStringLiteral("questions-per-page"));
    questionsPerPageDropdown_->setLabel(QStringLiteral("Questions per page"));
    questionsPerPageDropdown_->setMenuMaxHeight(287);
    connect(questionsPerPageDropdown_, &AppSelect::changed, this, [this](const QVariant &value) {
        state_.questionsPerPage = value.toInt();
        syncDirty();
    });
    column->addWidget(questionsPerPageDropdown_);
    column->addWidget(intField(Field::randomQuestionCount, QStringLiteral("Random question count (optional)")));
    auto *switches = new QWidget;
    auto *stack = new QVBoxLayout(switches);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    shuffleQuestions_ = makeSwitch(QStringLiteral("Shuffle questions"), &state_.shuffleQuestions);
    shuffleAnswers_ = makeSwitch(QStringLiteral("Shuffle answers"), &state_.shuffleAnswers);
    allowCheck_ = makeSwitch(QStringLiteral("Allow Check during the attempt"), &state_.allowCheck);
    stack->addWidget(shuffleQuestions_);
    stack->addWidget(shuffleAnswers_);
    stack->addWidget(allowCheck_);
    column->addWidget(switches);
    return panel;
}

QWidget *LessonEditorForm::buildAssignmentPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *description = new AdminTextField(
        {.label = QStringLiteral("Description (optional)"), .multiLine = true, .lines = 2, .maxLines = 6});
    textControllers_[std::size_t(Field::assignmentDescription)] = description;
    column->addWidget(description);
    column->addWidget(intField(Field::maxScore, QStringLiteral("Max score (optional, default 100)")));
    auto *due = new QWidget;
    auto *dueColumn = new QVBoxLayout(due);
    dueColumn->setContentsMargins(0, 0, 0, 0);
    dueColumn->setSpacing(8);
    dueColumn->addWidget(styledLabel(QStringLiteral("Due date"), AppTheme::textStyle(AppTextRole::labelMedium)));
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    // The label is only a starting text: refreshDueDate() replaces it with the formatted date and
    // hides the clear button while no date is set.
    dueButton_ = actionButton(QStringLiteral("No due date"), AppButtonVariant::secondary);
    dueButton_->setObjectName(QStringLiteral("due-date"));
    dueButton_->setExpand(true);
    connect(dueButton_, &AppButton::clicked, this, [this] { pickDueDate(); });
    clearDue_ = iconButton(KitGlyph::close, QStringLiteral("Clear due date"));
    connect(clearDue_, &QToolButton::clicked, this, [this] { clearDueDate(); });
    row->addWidget(dueButton_, 1);
    row->addWidget(clearDue_);
    dueColumn->addLayout(row);
    column->addWidget(due);
    allowLate_ = makeSwitch(QStringLiteral("Allow late submission"), &state_.allowLateSubmission);
    column->addWidget(allowLate_);
    return panel;
}

QWidget *LessonEditorForm::buildTextPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *note = styledLabel(QStringLiteral("Upload an .html file, or type the lesson in the box below."),
                             AppTheme::textStyle(AppTextRole::bodySmall));
    note->setWordWrap(true);
    column->addWidget(note);
    // The file is just a source of text. pickHtmlFile() copies its content into the body field
    // below, and state_ keeps that field's text, not the file or its path.
    column->addWidget(htmlFilePicker());

    auto *bodyField =
        new AdminTextField({.label = QStringLiteral("Body (HTML)"), .multiLine = true, .lines = 6, .maxLines = 16});
    textControllers_[std::size_t(Field::bodyHtml)] = bodyField;
    auto *preview = iconButton(KitGlyph::visibility, QStringLiteral("Preview"));
    preview->setObjectName(QStringLiteral("html-preview"));
    connect(preview, &QToolButton::clicked, this, [this] { previewHtml(); });
    column->addWidget(withTrailing(bodyField, preview));
    return panel;
}

QWidget *LessonEditorForm::htmlFilePicker()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(tintedPixmap(kitGlyph(KitGlyph::description), 20, AppTheme::colorScheme().onSurfaceVariant,
                                 icon->devicePixelRatioF()));
    icon->setFixedWidth(20);
    line->addWidget(icon);
    htmlFileLabel_ = new QLabel;
    htmlFileLabel_->setObjectName(QStringLiteral("html-file-name"));
    htmlFileLabel_->setTextFormat(Qt::PlainText);
    // As in the document boxes, a long file name must not stretch the dialog.
    htmlFileLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(htmlFileLabel_, 1);
    removeHtml_ = iconButton(KitGlyph::close, QStringLiteral("Remove file"));
    connect(removeHtml_, &QToolButton::clicked, this, [this] { removeHtmlFile(); });
    line->addWidget(removeHtml_);
    chooseHtml_ = actionButton(QStringLiteral("Choose"), AppButtonVariant::tertiary);
    chooseHtml_->setObjectName(QStringLiteral("html-choose"));
    connect(chooseHtml_, &AppButton::clicked, this, [this] { pickHtmlFile(); });
    line->addWidget(chooseHtml_);
    return outlinedBox(QStringLiteral("HTML file"), row);
}

// Writes a set of values into state_ and the controls, except for the lesson type and the edit
// strategy, which keep their present values. They are saved before state_ is overwritten and put
// back after the text loop.
void LessonEditorForm::applyValues(const LessonFormValues &values)
{
    const LessonType type = state_.type;
    const ContentEditStrategy strategy = state_.strategy;
    state_ = values;
    for (int index = 0; index < kLessonTextFieldCount; ++index) {
        AdminTextField *field = textControllers_[std::size_t(index)];
        // Without the blocker each setText() could run the textChanged handler, which writes to
        // state_ and checks for edits while the form is half filled. Only the field's own signals
        // are blocked, not those of the editor inside it.
        const QSignalBlocker blocker(field);
        field->setText(values.texts[std::size_t(index)]);
    }
    state_.type = type;
    state_.strategy = strategy;
    // The switches are silenced for the same reason: their toggled handlers would compare a partly
    // filled form with the baseline.
    for (QCheckBox *toggle : {allowShare_, shuffleQuestions_, shuffleAnswers_, allowCheck_, allowLate_}) {
        toggle->blockSignals(true);
    }
    allowShare_->setChecked(state_.allowShare);
    shuffleQuestions_->setChecked(state_.shuffleQuestions);
    shuffleAnswers_->setChecked(state_.shuffleAnswers);
    allowCheck_->setChecked(state_.allowCheck);
    allowLate_->setChecked(state_.allowLateSubmission);
    for (QCheckBox *toggle : {allowShare_, shuffleQuestions_, shuffleAnswers_, allowCheck_, allowLate_}) {
        toggle->blockSignals(false);
    }
    questionsPerPageDropdown_->setValue(state_.questionsPerPage);
    // These parts have no signal that follows state_, so they must be redrawn by hand after it
    // changes.
    refreshDocumentBoxes();
    refreshHtmlBox();
    refreshDueDate();
}

LessonFormValues LessonEditorForm::values() const
{
    return state_;
}

// Compares values rather than remembering that something was touched: changing the title from
// "Intro" to "Intro2" makes the form dirty, and deleting the "2" makes it clean again.
bool LessonEditorForm::isDirty() const
{
    // The same rule as comparing the signatures (every value of the signature, and nothing
    // else, is compared), without joining a text of every value at each keystroke.
    return !(state_ == baselineSignature_);
}

void LessonEditorForm::syncDirty()
{
    const bool dirty = isDirty();
    // The flag is written only when it differs, so listeners hear of transitions and not of each
    // keystroke. The test also ends the cycle with paintEvent(): update() causes a paint, which
    // queues another check, and that check finds both values equal and stops.
    if (dirty_ && dirty_->value() != dirty) {
        dirty_->setValue(dirty);
        update();
    }
}

void LessonEditorForm::markClean()
{
    // Makes the present values the new reference. Call it after state_ has been filled, otherwise
    // the old values become the baseline.
    baselineSignature_ = state_;
    syncDirty();
}

void LessonEditorForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Once the frame is drawn: catches any change that did not pass through a text field.
    if (!syncQueued_) {
        // Several paints before the timer fires lead to a single check. The check is postponed
        // because changing the flag may alter other widgets, which should not happen in the middle
        // of painting. With this as the context it is dropped if the form is destroyed.
        syncQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            syncQueued_ = false;
            syncDirty();
        });
    }
}

void LessonEditorForm::chooseType(LessonType type)
{
    if (link_ || state_.type == type) {
        return;
    }
    // state_ is changed before the select. If setValue() then reports the change, the handler
    // calls chooseType() again with the same type and returns at the test above, so there is no
    // endless recursion.
    state_.type = type;
    if (typeSelect_ && typeSelect_->value().toInt() != int(type)) {
        typeSelect_->setValue(int(type));
    }
    // Nothing is cleared here: what was entered for the former type remains in state_ and in its
    // hidden panel.
    refreshKind();
    syncDirty();
}

void LessonEditorForm::refreshKind()
{
    for (const LessonType::Value kind : LessonType::values) {
        typeFields_[std::size_t(kind)]->setVisible(kind == state_.type);
    }
}

// Brings the buttons into line with saving_, uploading_ and readingHtml_. Call it after each
// change of one of these flags, because nothing observes them.
void LessonEditorForm::refreshBusy()
{
    // A save waits for a running upload or HTML read, so that it never sends the document or body
    // the form held before.
    save_->setActionEnabled(!saving_ && !uploading_ && !readingHtml_);
    save_->setLoading(saving_);
    // Cancel is blocked by a save or a restore, but not by an upload or a file read, which the
    // user may abandon by closing the dialog.
    cancel_->setActionEnabled(!saving_);
    if (history_) {
        history_->setEnabled(!saving_);
    }
    // Both upload buttons show the progress, so changing the type during an upload does not reveal
    // one that looks idle.
    for (LessonDocumentBox *box : {&pdfBox_, &slidesBox_}) {
        box->upload->setLoading(uploading_);
    }
    chooseHtml_->setLoading(readingHtml_);
    // The preview and remove buttons are hidden while their operation runs, so their visibility
    // depends on the flags too.
    refreshDocumentBoxes();
    refreshHtmlBox();
}

void LessonEditorForm::refreshDocumentBoxes()
{
    QString status;
    // The order decides which text wins. After an upload both the picked name and the object key
    // are set, and the name is the more telling one. A key without a name means the document came
    // with the lesson, and a source URL counts only when there is no key.
    if (pickedDocumentName_) {
        status = *pickedDocumentName_;
    } else if (state_.documentObjectKey) {
        status = QStringLiteral("Current document kept");
    } else if (state_.sourceUrl) {
        status = QStringLiteral("Remote Moodle PDF");
    } else {
        status = QStringLiteral("No document selected");
    }
    for (LessonDocumentBox *box : {&pdfBox_, &slidesBox_}) {
        box->status->setText(status);
        // A file's name is shown as it is, never as markup.
        box->status->setToolTip(Qt::convertFromPlainText(status));
        if (box->preview) {
            // The button stays visible after a new upload as well; previewPdf() then explains that
            // the lesson has to be saved first.
            box->preview->setVisible((state_.documentObjectKey || state_.sourceUrl) && !uploading_);
        }
    }
}

void LessonEditorForm::refreshHtmlBox()
{
    htmlFileLabel_->setText(htmlFileName_.value_or(QStringLiteral("No file selected")));
    // Hidden while a file is being read, so that the name cannot be removed just before the new
    // one arrives.
    removeHtml_->setVisible(htmlFileName_.has_value() && !readingHtml_);
    chooseHtml_->setLabel(htmlFileName_ ? QStringLiteral("Replace") : QStringLiteral("Choose"));
}

void LessonEditorForm::refreshDueDate()
{
    dueButton_->setLabel(state_.dueAt ? AppDateFormat::full(*state_.dueAt) : QStringLiteral("No due date"));
    clearDue_->setVisible(state_.dueAt.has_value());
}

void LessonEditorForm::showNotice(QWidget *context, const QString &text)
{
    if (!context) {
        return;
    }
    SnackBarHost &host = SnackBarHost::of(*context);
    // The notice on display is dismissed first, so repeated clicks bring up the latest text.
    host.hideCurrent();
    host.show(SnackBarContent{text});
}

QCoro::Task<> LessonEditorForm::submit()
{
    // The Save button is already disabled in these states, but submit() can be called in other
    // ways, so the rule is enforced here as well.
    if (saving_ || uploading_ || readingHtml_) {
        co_return;
    }
    // A copy is validated and sent. The fields are not disabled during a save, and later typing
    // must not alter what is on its way.
    const LessonFormValues current = values();
    const QList<LessonFieldError> errors = lessonFormErrors(current);
    // Each field gets a result, including the ones without an error: an empty message clears what
    // an earlier attempt left. If a field has several errors, the last in the list is shown.
    for (int index = 0; index < kLessonTextFieldCount; ++index) {
        std::optional<QString> message;
        for (const LessonFieldError &error : errors) {
            if (int(error.field) == index) {
                message = error.message;
            }
        }
        textControllers_[std::size_t(index)]->setError(message);
    }
    if (!errors.isEmpty()) {
        co_return;
    }
    // The second stage covers refusals that belong to no single field; they appear as a notice and
    // nothing is sent.
    std::optional<json::OrderedJsonObject> payload = buildPayloadOrError(current);
    if (!payload) {
        co_return;
    }
    LessonDraft draft{.type = current.type, .title = current.text(Field::title).trimmed()};
    draft.orderedPayload = std::move(*payload);
    // Everything needed after the wait is copied into locals here, because the form may be
    // destroyed while the request runs.
    const QPointer<LessonEditorForm> self(this);
    state::Container &container = container_;
    const auto repository = container.read(adminCourseStructureRepositoryProvider);
    const QString sectionId = sectionId_;
    const std::optional<SectionLesson> link = link_;
    saving_ = true;
    refreshBusy();
    try {
        // The link decides between update and creation. The strategy is passed on only for an
        // update, as a new lesson is not used elsewhere.
        if (link) {
            co_await repository->updateSectionLesson(sectionId, link->id, draft, current.strategy);
        } else {
            co_await repository->createLesson(sectionId, draft);
        }
        // Comes before the check of self: the lesson has been stored, so the section's list is out
        // of date even if the dialog is gone.
        container.invalidate(sectionLessonsProvider(sectionId));
        if (self) {
            QWidget *window = self->window();
            if (AppModalRoute *route = AppModalRoute::of(self)) {
                // The notice must outlast the dialog, so the window beneath it is looked up before
                // the route closes. Without a route or a parent widget the form's own window is
                // used.
                window = route->parentWidget() ? route->parentWidget()->window() : window;
                route->closeWith(true);
            }
            showNotice(window, link ? QStringLiteral("Lesson saved.") : QStringLiteral("Lesson created."));
        }
    } catch (...) {
        if (self) {
            // The route is not closed on failure, so the entries remain and can be sent again.
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    if (self) {
        saving_ = false;
        refreshBusy();
    }
}

// Turns the two outcomes of buildLessonPayload() into an optional. A refusal is shown to the user
// here, so the caller has nothing to do but stop when it gets nothing back.
std::optional<json::OrderedJsonObject> LessonEditorForm::buildPayloadOrError(const LessonFormValues &values)
{
    LessonPayloadResult payload = buildLessonPayload(values);
    if (const auto *refusal = std::get_if<LessonPayloadRefusal>(&payload)) {
        showNotice(this, refusal->notice);
        return std::nullopt;
    }
    return std::get<json::OrderedJsonObject>(std::move(payload));
}

// Puts a restored revision into the form and makes it the baseline. The repository has already
// restored it, so leaving afterwards does not count as losing edits. Unsaved text in the title is
// replaced.
void LessonEditorForm::applyRestored(const AdminLesson &restored)
{
    // The kind, the strategy and the picked file names stay as they were.
    LessonFormValues next = values();
    // The copy starts from the present values, so anything readLessonContent() does not set keeps
    // what the form had.
    next.text(Field::title) = restored.title;
    readLessonContent(next, restored.content);
    applyValues(next);
    markClean();
}

QCoro::Task<> LessonEditorForm::openHistory()
{
    if (!link_ || saving_) {
        co_return;
    }
    const QPointer<LessonEditorForm> self(this);
    state::Container &container = container_;
    const auto repository = container.read(adminCourseStructureRepositoryProvider);
    const QString lessonId = link_->lessonId;
    const QString sectionId = sectionId_;
    // The request is made before the dialog opens, and the dialog receives the shared result to
    // wait on.
    const SharedFuture<QList<ContentRevision>> revisions = share(repository->listLessonRevisions(lessonId));
    const std::optional<ContentRevision> chosen = co_await showRevisionHistoryDialog(this, revisions);
    // No choice means the history was closed without picking a revision, and the form is left as
    // it was.
    if (!chosen || !self) {
        co_return;
    }
    // A restore borrows saving_, which disables Save, Cancel and History and makes submit() return
    // until it has finished.
    saving_ = true;
    refreshBusy();
    try {
        const AdminLesson restored = co_await repository->restoreLessonRevision(lessonId, chosen->id);
        if (!self) {
            co_return;
        }
        applyRestored(restored);
        container.invalidate(sectionLessonsProvider(sectionId));
        AppFeedback::showSuccess(this, QStringLiteral("Lesson restored."));
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    if (self) {
        saving_ = false;
        refreshBusy();
    }
}

QCoro::Task<> LessonEditorForm::pickDocument()
{
    // A second upload could finish before the first and then be overwritten by it, so one at a
    // time is allowed.
    if (uploading_) {
        co_return;
    }
    const QPointer<LessonEditorForm> self(this);
    const std::shared_ptr<FilePicker> picker = platformServices().get<ServiceRole::filePicker>();
    if (!picker) {
        co_return;
    }
    FilePicker::OpenOptions options;
    options.owner = this;
    options.title = QStringLiteral("Choose a document");
    options.nameFilters = QStringList{QStringLiteral("Documents (*.pdf *.ppt *.pptx)")};
    const QStringList files = co_await picker->pickFiles(options);
    // A cancelled picker gives no file. uploading_ is not set until after this test, so cancelling
    // leaves Save available and the document unchanged.
    if (!self || files.isEmpty() || files.first().isEmpty()) {
        co_return;
    }
    const QString path = files.first();
    const auto repository = container_.read(adminCourseStructureRepositoryProvider);
    uploading_ = true;
    refreshBusy();
    try {
        const QString key = co_await repository->uploadLessonDocument(path);
        if (self) {
            // The key and the name change together, and only after the upload succeeded. A failed
            // upload therefore leaves the former document selected.
            state_.documentObjectKey = key;
            pickedDocumentName_ = QFileInfo(path).fileName();
            // No text field is involved in an upload, so the dirty check has to be started by
            // hand.
            syncDirty();
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    // Runs after success and failure alike; a flag left set would keep Save disabled.
    if (self) {
        uploading_ = false;
        refreshBusy();
    }
}

QCoro::Task<> LessonEditorForm::pickHtmlFile()
{
    if (readingHtml_) {
        co_return;
    }
    const QPointer<LessonEditorForm> self(this);
    const std::shared_ptr<FilePicker> picker = platformServices().get<ServiceRole::filePicker>();
    if (!picker) {
        co_return;
    }
    FilePicker::OpenOptions options;
    options.owner = this;
    options.title = QStringLiteral("Choose an HTML file");
    options.nameFilters = QStringList{QStringLiteral("HTML files (*.html *.htm)")};
    const QStringList files = co_await picker->pickFiles(options);
    if (!self || files.isEmpty() || files.first().isEmpty()) {
        co_return;
    }
    const QString path = files.first();
    readingHtml_ = true;
    refreshBusy();
    try {
        const HtmlFileImport imported = co_await importHtmlFile(path);
        if (self) {
            // There are three outcomes: the import refuses the file and says why, the file has no
            // content, or there is a body to take over. The first two leave the body field and the
            // shown file name as they were.
            if (imported.refusal) {
                showNotice(self, *imported.refusal);
            } else if (imported.body.isEmpty()) {
                showNotice(self, QStringLiteral("That HTML file is empty."));
            } else {
                htmlFileName_ = QFileInfo(path).fileName();
                // Signals are not blocked here, unlike in applyValues(), so the textChanged
                // handler can carry the imported body into state_. It replaces whatever was typed
                // before.
                field(Field::bodyHtml)->setText(imported.body);
            }
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    if (self) {
        readingHtml_ = false;
        // Also refreshes the HTML box, which is how the new file name reaches its label.
        refreshBusy();
        syncDirty();
    }
}

void LessonEditorForm::removeHtmlFile()
{
    // Only the name is forgotten; the imported text stays in the body field. The name is not part
    // of state_, so no dirty check follows.
    htmlFileName_.reset();
    refreshHtmlBox();
}

QCoro::Task<> LessonEditorForm::pickDueDate()
{
    const QPointer<LessonEditorForm> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    // The pickers work in local time. A due date stored as 22:30 UTC, for example, opens as 00:30
    // on the next day in a zone two hours ahead. Without a due date the pickers start from now.
    const QDateTime start = state_.dueAt.value_or(now).toLocalTime();
    const auto [first, last] = dueDatePickerRange(now);
    const AppDatePickerOptions dateOptions{.initialDate = start.date(), .firstDate = first, .lastDate = last};
    const std::optional<QDate> day = co_await showAppDatePicker(this, dateOptions);
    // Closing the date picker abandons the whole change and keeps the previous due date.
    if (!day || !self) {
        co_return;
    }
    // Seconds are dropped: 14:35:48 opens as 14:35.
    const AppTimePickerOptions timeOptions{.initialTime = QTime(start.time().hour(), start.time().minute())};
    const std::optional<QTime> time = co_await showAppTimePicker(this, timeOptions);
    // Unlike the date, a missing time does not cancel. The chosen day still counts, and
    // dueAtFromPick() receives the empty time and settles it.
    if (!self) {
        co_return;
    }
    state_.dueAt = dueAtFromPick(*day, time);
    refreshDueDate();
    syncDirty();
}

void LessonEditorForm::clearDueDate()
{
    state_.dueAt.reset();
    refreshDueDate();
    syncDirty();
}

QCoro::Task<> LessonEditorForm::previewVideo()
{
    // The preview uses what is in the field now, saved or not, so the address is checked before
    // the player opens.
    const QString url = field(Field::playerUrl)->text().trimmed();
    if (!isPreviewablePlayerUrl(url)) {
        showNotice(this, QStringLiteral("Enter a valid player URL first."));
        co_return;
    }
    const QString title = field(Field::title)->text().trimmed();
    // A blank title is passed as no title rather than as an empty text.
    const std::optional<QString> shownTitle = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    co_await openVideoPreview(this, container_, url, shownTitle);
}

QCoro::Task<> LessonEditorForm::previewHtml()
{
    const QString body = field(Field::bodyHtml)->text();
    // The trimmed text serves only for the test, so a body of spaces and line breaks counts as
    // empty. The preview gets the body exactly as typed.
    if (body.trimmed().isEmpty()) {
        showNotice(this, QStringLiteral("Write some content first."));
        co_return;
    }
    const QString title = field(Field::title)->text().trimmed();
    const std::optional<QString> shownTitle = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    co_await openHtmlPreview(this, container_, body, shownTitle);
}

QCoro::Task<> LessonEditorForm::previewPdf()
{
    if (!link_) {
        co_return;
    }
    // The preview finds the document through the course and lesson ids, not through the key in
    // state_. A fresh upload is not attached to the lesson until it is saved, so opening now would
    // not show it.
    if (pickedDocumentName_) {
        showNotice(this, QStringLiteral("Save the lesson to preview the newly uploaded document."));
        co_return;
    }
    const QString title = field(Field::title)->text().trimmed();
    const QString shownTitle = title.isEmpty() ? QStringLiteral("PDF preview") : title;
    co_await openPdfPreview(this, container_, courseId_, link_->lessonId, shownTitle);
}

LessonEditorScreen::LessonEditorScreen(state::Container &container, QString courseId, QString sectionId,
                                       std::optional<SectionLesson> link, admin_shared::DirtyFlag *dirty, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), sectionId_(std::move(sectionId)),
      link_(std::move(link)), dirty_(dirty)
{
    setObjectName(QStringLiteral("lesson-editor-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!link_) {
        // Without a link there is nothing to load. The type and the empty title passed here are
        // not used, because the form starts from its own values when it has no link.
        show(new LessonEditorForm(container_, courseId_, sectionId_, std::nullopt, LessonType::video, QString(),
                                  std::nullopt, dirty));
        return;
    }
    auto *box = new QWidget;
    box->setFixedHeight(120);
    auto *centre = new QVBoxLayout(box);
    centre->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 0));
    auto *frame = new AppDialogFrame(QStringLiteral("Edit lesson"), box);
    frame->setHeightFactor(0.85);
    show(frame);
    // Started after the waiting frame is in place, so that load() replaces that frame however
    // quickly it finishes.
    load();
}

// Replaces the screen's content with one child, whether that is a frame with a status or the form.
void LessonEditorScreen::show(QWidget *child)
{
    QLayout *layout = this->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            // Deletion is postponed to the event loop, since the call may come while the old
            // widget still has work on the stack. It is hidden at once so that it does not show
            // beside its successor.
            old->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that item does not delete its widget;
        // both need their own clean-up.
        delete item;
    }
    // The casts give null for a child of the other kind, so the pointer to the replaced widget is
    // cleared in the same step.
    statusFrame_ = qobject_cast<AppDialogFrame *>(child);
    form_ = qobject_cast<LessonEditorForm *>(child);
    layout->addWidget(child);
}

QCoro::Task<> LessonEditorScreen::load()
{
    const QPointer<LessonEditorScreen> self(this);
    const auto repository = container_.read(adminCourseStructureRepositoryProvider);
    const QString lessonId = link_->lessonId;
    try {
        const AdminLesson lesson = co_await repository->getLesson(lessonId);
        if (!self) {
            co_return;
        }
        // Type, title and content come from the lesson just loaded, while link_ still supplies the
        // ids and the usage count.
        show(new LessonEditorForm(container_, courseId_, sectionId_, link_, lesson.type, lesson.title, lesson.content,
                                  dirty_));
    } catch (...) {
        // The screen may have been closed during the request, and then there is nowhere to show
        // the error.
        if (!self) {
            co_return;
        }
        auto *message = new QLabel(ErrorPresenter::messageFor(std::current_exception()));
        message->setObjectName(QStringLiteral("lesson-editor-error"));
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        // The error frame replaces the form and its Cancel button, so it needs a way out of its
        // own. There are no edits at this point, so it closes the route without asking.
        auto *close = actionButton(QStringLiteral("Close"), AppButtonVariant::tertiary);
        connect(close, &AppButton::clicked, this, [this] {
            if (AppModalRoute *route = AppModalRoute::of(this)) {
                route->closeWith();
            }
        });
        auto *frame = new AppDialogFrame(QStringLiteral("Edit lesson"), message, {close});
        frame->setHeightFactor(0.85);
        frame->setScrollable(true);
        show(frame);
    }
}

QCoro::Task<> showLessonEditorDialog(QWidget *context, state::Container &container, QString courseId,
                                     QString sectionId, std::optional<SectionLesson> sectionLesson)
{
    // The flag is created before the dialog because two sides share it: the form writes it, and
    // showAdminFormDialog() receives it along with the builder. While the lesson is still loading
    // no form exists to change it.
    auto *dirty = new admin_shared::DirtyFlag;
    state::Container *holder = &container;
    const AppModalBuilder builder = [holder, courseId, sectionId, sectionLesson, dirty](AppModalRoute &) -> QWidget * {
        return new LessonEditorScreen(*holder, courseId, sectionId, sectionLesson, dirty);
    };
    // Completes when the dialog has closed. The result that tells a save from a cancel is dropped,
    // because submit() has already invalidated the lesson list.
    co_await admin_shared::showAdminFormDialog<bool>(context, builder, dirty);
}

} // namespace vardek::admin_courses
