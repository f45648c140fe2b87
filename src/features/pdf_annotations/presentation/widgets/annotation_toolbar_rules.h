#pragma once

// The rules of the annotation toolbar and floating bar that are not drawing: the tool table, the
// swatch palettes, the page and zoom fields' commits, the page count and the width thresholds.

#include "features/pdf_annotations/application/pdf_annotations_session.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::pdf_annotations::toolbar {

struct ToolEntry {
    AnnotationTool tool;
    const char *label;
};

// In this order: "Draw", "Highlight", "Note", "Eraser".
QList<ToolEntry> toolTable();
// The draw palette (0xFFE53935, 0xFF1E88E5, 0xFF43A047, 0xFF000000) and the highlight palette
// (0xFFFFEB3B, 0xFFFF9800, 0xFF80CBC4, 0xFFF48FB1); the first of each is the session's default.
QList<quint32> drawPalette();
QList<quint32> highlightPalette();
// The palette shown with the tool (draw or highlight), else none.
QList<quint32> paletteFor(AnnotationTool tool);
// A swatch is selected when its ARGB value equals the current colour's.
bool isSwatchSelected(quint32 swatch, const QColor &current);

// What a field shows after a commit, and the value to report (none when nothing changes).
struct FieldCommit {
    QString text;
    std::optional<int> report;

    friend bool operator==(const FieldCommit &, const FieldCommit &) = default;
};

// The page field, on submit or focus loss: the trimmed text as an integer (else the current page
// comes back), limited to 1 … totalPages (only raised to 1 while totalPages is below 1);
// reported when it differs from the current page.
FieldCommit commitPageField(const QString &typed, int currentPage, int totalPages);
// The zoom field: every "%" removed from the trimmed text, read as an integer (else the current
// percent comes back), limited to 10 … 500; reported when it differs from the current percent.
FieldCommit commitZoomField(const QString &typed, int zoomPercent);

// "/ N", or "/" alone while the document is not loaded (totalPages below 1).
QString pageCountText(int totalPages);

// The tools collapse into the "Annotation tools" menu below 720 px; from 900 px the trailing
// items (share menu, curriculum toggle) move to the right edge.
inline constexpr int kCompactBelow = 720;
inline constexpr int kSplitFrom = 900;
inline bool isCompact(int width) { return width < kCompactBelow; }
inline bool splitsTrailingItems(int width) { return width >= kSplitFrom; }

} // namespace vardek::pdf_annotations::toolbar
