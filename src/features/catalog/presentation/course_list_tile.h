#pragma once

// The courses of the Explore tab, drawn (not one widget per course): a grid of cards (2 to 4
// columns) or a single column of rows. Each tile sits on the surface colour with a 1 px
// outline-variant border and corner radius 12; it dims under the pointer and while pressed (the
// kit's pressable looks), shows the click cursor, and the whole tile is the tap target. Tiles
// enter with a fade and an 8 px slide over 220 ms, tile i after (i mod 8) × 35 ms.
//
// Card form: the cover at 16:9 with square corners, then inside 14 px padding the title (title
// medium, weight 600, line height 1.25, letter spacing −0.2) in a box two lines high.
// From the keyboard the list is one stop in the Tab chain: the arrow keys (and Home, End) move
// the current tile, Space, Enter and Return open it, and while the focus came from the keyboard the
// current tile carries a 2 px ring in the accent colour and is scrolled into view. Assistive
// technology reads the current course's title as the list's name.
//
// Row form: inside 14 px horizontal and 12 px vertical padding, the cover at 176 × 99 with corner
// radius 6, 14 px, the title (title large, letter spacing −0.3) in a box two lines high; 10 px
// below each row.

#include "core/state/shared_list.h"
#include "features/catalog/domain/course.h"

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

class QTimer;

namespace vardek {
class DrawnListKeys;
}

namespace vardek::catalog {

class CourseListTile : public QWidget {
    Q_OBJECT
public:
    explicit CourseListTile(QWidget *parent = nullptr);

    // The courses in order; a list that continues the shown one keeps the shown tiles' entrances.
    void setCourses(const SharedList<Course> &courses);
    const SharedList<Course> &courses() const { return courses_; }
    // 1: rows; 2 to 4: cards.
    void setColumns(int columns);
    int columns() const { return columns_; }
    bool isCardForm() const { return columns_ >= 2; }
    // Whether a click or Space/Enter opens a course (tapped); off by default. Only then is the list
    // a Tab stop and shows the click cursor.
    void setTapEnabled(bool enabled);
    bool isTapEnabled() const { return tapEnabled_; }
    // The tile the keyboard is on (−1 when there are no courses).
    int currentIndex() const;
    bool showsFocusRing() const;

    // The tile of course `index` in this view's coordinates.
    QRect tileRect(int index) const;
    // The course under a point, or −1.
    int indexAt(const QPoint &point) const;
    // The box of one two-line title.
    int titleBoxHeight() const;
    // Whether every tile has finished its entrance.
    bool entrancesFinished() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A course was chosen with a click, Space, Enter or Return.
    void tapped(const Course &course);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int tileHeight(int width) const;
    double tileWidth(int width) const;
    // The entrance progress of tile i (0..1, 1 when done).
    qreal entranceOf(int index) const;
    void setHovered(int index);

    SharedList<Course> courses_;
    int columns_ = 1;
    bool tapEnabled_ = false;
    int hovered_ = -1;
    int pressed_ = -1;
    DrawnListKeys *keys_;
    // When each tile was first shown, in ms of clock_.
    QList<qint64> shownAt_;
    QElapsedTimer clock_;
    QTimer *frames_;
};

} // namespace vardek::catalog
