#pragma once

// What the screens show of an audit entry: a short label for its dotted action ("course.create"
// with entity type "Course" reads "Course created"), an icon with its tile's two colours, and a
// compact time ("5m ago"). The audit log's rows and the overview's activity feed use it.

#include "core/widgets/base/kit_glyphs.h"

#include <QColor>
#include <QDateTime>
#include <QString>

namespace vardek {
class Clock;
}

namespace vardek::admin_shared {

struct AuditVisual {
    QString label;
    KitGlyph icon = KitGlyph::history;
    // The small tile behind the icon, and the icon's colour (fixed, whatever the theme).
    QColor background;
    QColor foreground;

    friend bool operator==(const AuditVisual &, const AuditVisual &) = default;
};

// The verb is the action's last dotted part in lower case; the subject its other parts (or the
// entity type when there are none), first letter in upper case and "_" read as spaces. Verbs the
// table does not know read as the whole action made readable ("report.export_started" gives
// "Report export started").
AuditVisual auditVisualFor(const QString &action, const QString &entityType);

// Time since `time` on the clock's now, truncated: "just now" (under a minute, or in the future),
// "5m ago", "3h ago", "yesterday" (one whole day), "4d ago" (two to six days), then "3 Feb".
QString relativeTimeOf(const QDateTime &time, const Clock &clock);

} // namespace vardek::admin_shared
