#pragma once

// The drawing of one pick row, shared by AppPickListTile (a widget per row, for short lists)
// and AppPickListView (a list view with a delegate, for long ones). The body is the rounded
// box inside the row's 6 px / 2 px margins.

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPainter;

namespace vardek {

struct PickTileContent {
    QString title;
    QString subtitle;
    bool selected = false;
    bool multiple = false;
    qreal markProgress = 0;  // how far the check box has filled (multiple choice)
    QSize leadingSize;       // empty when there is no leading view
    QPixmap leading;         // drawn when given (a widget tile places its own leading view)
};

// Where the texts start inside the body.
int pickTileTextLeft(const PickTileContent &content);
// The title's lines for a body `bodyWidth` wide (at most 4, or 2 with a subtitle).
QStringList pickTileTitleLines(const PickTileContent &content, int bodyWidth);
int pickTileBodyHeight(const PickTileContent &content, int bodyWidth);
// Where the leading view goes inside a body of this size.
QRect pickTileLeadingRect(const PickTileContent &content, QSize body);

// Background, mark, leading picture and texts, in `body`.
void paintPickTileBody(QPainter &painter, const QRect &body, const PickTileContent &content);
// The divider along the bottom of a row, indented 16 on both sides.
void paintPickTileDivider(QPainter &painter, const QRect &row);

} // namespace vardek
