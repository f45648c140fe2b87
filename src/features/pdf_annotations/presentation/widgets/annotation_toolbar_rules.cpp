/*
 * Pure functions with no shared state. A commit turns typed text into the text to show and an
 * optional value to report, so a field can be put right even when there is nothing to report.
 */
#include "features/pdf_annotations/presentation/widgets/annotation_toolbar_rules.h"

#include <algorithm>

namespace vardek::pdf_annotations::toolbar {

QList<ToolEntry> toolTable()
{
    return {{AnnotationTool::draw, "Draw"},
            {AnnotationTool::highlight, "Highlight"},
            {AnnotationTool::note, "Note"},
            {AnnotationTool::eraser, "Eraser"}};
}

QList<quint32> drawPalette()
{
    return {0xFFE53935, 0xFF1E88E5, 0xFF43A047, 0xFF000000};
}

QList<quint32> highlightPalette()
{
    return {0xFFFFEB3B, 0xFFFF9800, 0xFF80CBC4, 0xFFF48FB1};
}

QList<quint32> paletteFor(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::draw: return drawPalette();
    case AnnotationTool::highlight: return highlightPalette();
    default: return {};
    }
}

bool isSwatchSelected(quint32 swatch, const QColor &current)
{
    // rgba() carries the alpha byte, so the same colour at another opacity does not match.
    return swatch == current.rgba();
}

FieldCommit commitPageField(const QString &typed, int currentPage, int totalPages)
{
    bool ok = false;
    const int number = typed.trimmed().toInt(&ok);
    if (!ok) {
        return {QString::number(currentPage), std::nullopt};
    }
    // std::clamp needs a low bound no higher than the high one, so a count below 1 takes std::max
    // instead. With page 3 of 10 current, "99" shows and reports 10, while "3" reports nothing.
    const int page = totalPages < 1 ? std::max(number, 1) : std::clamp(number, 1, totalPages);
    return {QString::number(page), page != currentPage ? std::optional<int>(page) : std::nullopt};
}

FieldCommit commitZoomField(const QString &typed, int zoomPercent)
{
    // "150 %" becomes "150 " here; toInt ignores the space left over.
    QString text = typed.trimmed();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok) {
        return {QString::number(zoomPercent), std::nullopt};
    }
    const int zoom = std::clamp(number, 10, 500);
    return {QString::number(zoom), zoom != zoomPercent ? std::optional<int>(zoom) : std::nullopt};
}

QString pageCountText(int totalPages)
{
    return totalPages < 1 ? QStringLiteral("/") : QStringLiteral("/ %1").arg(totalPages);
}

} // namespace vardek::pdf_annotations::toolbar
