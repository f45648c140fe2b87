#pragma once

// The few icons of the reports page, drawn here as monochrome glyphs (black on transparent, tinted
// by the widgets that show them): the two date chips, the course chip's arrow and the export and
// download buttons.

#include <QIcon>

namespace vardek::admin_reports {

enum class ReportGlyph { calendar, event, expandMore, upload, download };

QIcon reportGlyph(ReportGlyph glyph);

} // namespace vardek::admin_reports
