/*
 * Builds the note dialog's page and awaits what the user chose in it. The buttons end the dialog
 * through the route: Save and Delete close it with a NoteEditorResult, Cancel and Close with no
 * value. They hold the route by reference, so it has to outlive the page.
 */
#include "features/pdf_annotations/presentation/widgets/note_editor_dialog.h"

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTimer>

namespace vardek::pdf_annotations {

namespace {

// At least 3 and at most 6 visible lines; longer text scrolls inside the field.
void fitLines(QPlainTextEdit *field)
{
    const int line = QFontMetrics(field->font()).lineSpacing();
    // The frame and the document margin each count twice, for top and bottom, so that whole lines
    // fit between the two limits.
    const int frame = 2 * field->frameWidth() + static_cast<int>(2 * field->document()->documentMargin());
    field->setMinimumHeight(3 * line + frame);
    field->setMaximumHeight(6 * line + frame);
}

} // namespace

QWidget *buildNoteEditorPage(AppModalRoute &route, const std::optional<QString> &initialText, bool readOnly)
{
    // Presence decides, not content: an empty but present text still counts as an existing note
    // and gets the Delete button.
    const bool isExisting = initialText.has_value();
    const QString title = readOnly ? QStringLiteral("Instructor note")
                                   : (isExisting ? QStringLiteral("Note") : QStringLiteral("New note"));

    auto *field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("note-editor-field"));
    field->setPlaceholderText(QStringLiteral("Write your note"));
    field->setPlainText(initialText.value_or(QString()));
    field->setReadOnly(readOnly);
    if (readOnly) {
        // Still selectable.
        field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    fitLines(field);

    QList<QWidget *> actions;
    if (isExisting && !readOnly) {
        auto *remove = new AppButton(QStringLiteral("Delete"), AppButtonVariant::tertiary, [&route] {
            route.closeWith(QVariant::fromValue(NoteEditorResult{NoteEditorAction::deleteNote, QString()}));
        });
        remove->setObjectName(QStringLiteral("note-editor-delete"));
        actions.append(remove);
    }
    auto *cancel = new AppButton(readOnly ? QStringLiteral("Close") : QStringLiteral("Cancel"),
                                 AppButtonVariant::tertiary, [&route] { route.closeWith(); });
    cancel->setObjectName(QStringLiteral("note-editor-cancel"));
    actions.append(cancel);
    if (!readOnly) {
        auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary);
        save->setObjectName(QStringLiteral("note-editor-save"));
        // With the field as context, the connection ends when the field is destroyed, so the
        // lambda cannot read a dead field.
        QObject::connect(save, &AppButton::clicked, field, [field, &route] {
            route.closeWith(QVariant::fromValue(NoteEditorResult{NoteEditorAction::save, field->toPlainText()}));
        });
        // Trimming serves the check alone: a note of blanks cannot be saved, but a saved one keeps
        // its outer spaces.
        const auto follow = [save, field] { save->setActionEnabled(!field->toPlainText().trimmed().isEmpty()); };
        // The initial text was set before textChanged is connected, so the button's first state
        // has to be worked out by hand.
        follow();
        QObject::connect(field, &QPlainTextEdit::textChanged, save, follow);
        actions.append(save);
        // The focus waits for the next pass of the event loop, because the field has not yet been
        // placed in its frame here. The timer is dropped if the field is destroyed first.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    }

    auto *frame = new AppDialogFrame(title, field, actions);
    frame->setScrollable(true);
    frame->setHeightFactor(0.85);
    return frame;
}

QCoro::Task<std::optional<NoteEditorResult>> showNoteEditorDialog(QWidget *context, std::optional<QString> initialText,
                                                                  bool readOnly)
{
    const AppModalBuilder builder = [initialText, readOnly](AppModalRoute &route) -> QWidget * {
        return buildNoteEditorPage(route, initialText, readOnly);
    };
    co_return co_await showAppDialog<NoteEditorResult>(context, builder);
}

} // namespace vardek::pdf_annotations
