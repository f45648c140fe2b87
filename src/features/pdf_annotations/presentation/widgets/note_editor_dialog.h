#pragma once

// The dialog in which a note is written, edited, deleted or, for another user's note, only read.
// Titles: "New note" (no initial text), "Note" (an existing note), "Instructor note" (read-only).
// The result is what the user chose; the viewer carries it out.

#include <QMetaType>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek {
class AppModalRoute;
}

namespace vardek::pdf_annotations {

enum class NoteEditorAction { save, deleteNote };

struct NoteEditorResult {
    NoteEditorAction action = NoteEditorAction::save;
    // For save, the text exactly as typed (untrimmed); empty for delete.
    QString text;

    friend bool operator==(const NoteEditorResult &, const NoteEditorResult &) = default;
};

// None when the dialog was cancelled, closed or dismissed by its barrier.
QCoro::Task<std::optional<NoteEditorResult>> showNoteEditorDialog(QWidget *context,
                                                                  std::optional<QString> initialText = std::nullopt,
                                                                  bool readOnly = false);

// The dialog's page on a route (for showNoteEditorDialog, the gallery and tests). Its text field
// is named "note-editor-field".
QWidget *buildNoteEditorPage(AppModalRoute &route, const std::optional<QString> &initialText, bool readOnly);

} // namespace vardek::pdf_annotations

Q_DECLARE_METATYPE(vardek::pdf_annotations::NoteEditorResult)
