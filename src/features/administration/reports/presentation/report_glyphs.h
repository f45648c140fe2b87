#pragma once

// The few icons of the reports page, drawn here as monochrome glyphs (black on transparent, tinted
// by the widgets that show them): the two date chips, the course chip (a book) and its arrow and the export and
// download buttons.

#include <QIcon>

namespace vardek::admin_reports {

enum class ReportGlyph { calendar, event, course, expandMore, upload, download };

QIcon reportGlyph(ReportGlyph glyph);

} // namespace vardek::admin_reports
