/*
 * Paints all courses as cards or rows in a single widget, with no child widget per course.
 * tileRect() is the one source of positions: painting, mouse hits and the keyboard helper use it,
 * so a change there moves all three together. setCourses() decides which tiles stay and stamps the
 * others with a start time, from which entranceOf() derives their fade and slide while frames_
 * requests repaints. shownAt_ runs parallel to courses_, one time per course. A click or a key
 * press ends in tapped(), provided taps are enabled.
 */
#include "features/catalog/presentation/course_list_tile.h"

#include "core/theme/app_theme.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/lists/drawn_list_keys.h"
#include "features/catalog/domain/catalog_rules.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

#include <cmath>
#include <utility>

namespace vardek::catalog {

namespace {

constexpr int entranceMs = 220;
constexpr int entranceStepMs = 35;
constexpr qreal entranceOffset = 8;
constexpr qreal radius = 12;
// The pressable looks of the kit.
constexpr qreal hoverOpacity = 0.94;
constexpr qreal pressOpacity = 0.88;

AppTextStyle titleStyle(bool card)
{
    AppTextStyle style = AppTheme::textStyle(card ? AppTextRole::titleMedium : AppTextRole::titleLarge);
    if (card) {
        style = style.withWeight(600);
        style.lineHeight = 1.25;
    }
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, card ? -0.2 : -0.3);
    return style;
}

// Two lines at most, the second ending in an ellipsis when the title is longer.
void drawTitle(QPainter &painter, const QRectF &box, const QString &title, const AppTextStyle &style)
{
    painter.setFont(style.font);
    painter.setPen(style.color);
    const QFontMetricsF metrics(style.font);
    // A style's line height is a factor of the pixel size: 16 px at 1.25 gives lines of 20 px.
    // Without a factor the font's own spacing applies.
    const qreal lineHeight = style.lineHeight ? style.font.pixelSize() * *style.lineHeight : metrics.lineSpacing();
    QTextLayout layout(title, style.font);
    layout.beginLayout();
    qreal y = box.top();
    for (int line = 0; line < 2; ++line) {
        QTextLine textLine = layout.createLine();
        // The title is used up, so a short one is drawn as a single line at the top of the box.
        if (!textLine.isValid()) {
            break;
        }
        textLine.setLineWidth(box.width());
        QString text = title.mid(textLine.textStart(), textLine.textLength());
        // The second line is cut from everything that remains, not from the part that fitted,
        // because the ellipsis has to stand for the rest of the title.
        if (line == 1 && textLine.textStart() + textLine.textLength() < title.size()) {
            text = metrics.elidedText(title.mid(textLine.textStart()), Qt::ElideRight, box.width());
        }
        // Centres the font's height within the line and goes down to its baseline. For a 20 px
        // line, a font height of 18 and an ascent of 14, that is 1 + 14 = 15 px below the line's
        // top.
        const qreal baseline = y + (lineHeight - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(box.left(), baseline), text.trimmed());
        y += lineHeight;
    }
    layout.endLayout();
}

} // namespace

CourseListTile::CourseListTile(QWidget *parent) : QWidget(parent), frames_(new QTimer(this))
{
    // The helper receives functions, not values, so it gets rectangles and titles that match the
    // current columns, width and courses.
    keys_ = DrawnListKeys::install(
        this, [this](int index) { return tileRect(index); }, [this](int index) { return courses_.at(index).title; });
    keys_->setRingRadius(radius);
    keys_->setActive(false);
    connect(keys_, &DrawnListKeys::activated, this, [this](int index) {
        if (tapEnabled_) {
            emit tapped(courses_.at(index));
        }
    });
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    frames_->setInterval(16);
    connect(frames_, &QTimer::timeout, this, [this] {
        // Repaints before checking for the end, so the last frame shows the tiles at full opacity
        // and in their final place before the timer stops.
        update();
        if (entrancesFinished()) {
            frames_->stop();
        }
    });
    // Started once and never restarted: the times in shownAt_ are readings of this clock and would
    // lose their meaning otherwise.
    clock_.start();
}

void CourseListTile::setCourses(const SharedList<Course> &courses)
{
    // A list grown from the one shown keeps its tiles without comparing them.
    qsizetype kept = courses.continues(courses_) ? courses_.size() : 0;
    // Counts the leading courses whose ids are unchanged. From [a, b] to [a, b, c] two are kept
    // and only c enters; [b, a] or a shortened [a] keeps none. The same ids in the same order keep
    // every tile still, while changed titles are taken over below.
    while (kept < courses.size() && kept < courses_.size() && courses.at(kept).id == courses_.at(kept).id) {
        ++kept;
    }
    if (kept < courses_.size()) {
        // Not a continuation: every tile enters again.
        kept = 0;
    }
    courses_ = courses;
    // Kept tiles retain their old start times, so an appended page does not disturb them or an
    // entrance still running. New tiles start from now.
    shownAt_.resize(kept);
    const qint64 now = clock_.elapsed();
    for (qsizetype i = kept; i < courses_.size(); ++i) {
        shownAt_.append(now);
    }
    // Both are positions in the old list and could now name another course or lie past the end.
    hovered_ = -1;
    pressed_ = -1;
    // The keyboard stays on its course when the list grows; a new list starts at its first.
    if (kept == 0) {
        keys_->reset(int(courses_.size()));
    } else {
        keys_->setCount(int(courses_.size()));
    }
    // The timer runs only while a tile is entering; with reduced motion entranceOf() returns 1 at
    // once and no frames are needed.
    if (!shouldReduceMotion() && !entrancesFinished()) {
        frames_->start();
    }
    updateGeometry();
    update();
}

void CourseListTile::setTapEnabled(bool enabled)
{
    tapEnabled_ = enabled;
    keys_->setActive(enabled);
}

int CourseListTile::currentIndex() const
{
    return keys_->current();
}

bool CourseListTile::showsFocusRing() const
{
    return keys_->showsFocusRing();
}

void CourseListTile::setColumns(int columns)
{
    if (columns_ != columns) {
        // At least one column, because tileRect() and heightForWidth() divide by this number.
        columns_ = qMax(1, columns);
        keys_->setRowStep(columns_);
        updateGeometry();
        update();
    }
}

// Room for two lines whatever the title's length, so that all tiles have the same height and rows
// can be placed by multiplication. A 16 px font at 1.25 gives 40 px. A font sized in points
// reports a pixel size of -1, hence the fallback to 16.
int CourseListTile::titleBoxHeight() const
{
    const AppTextStyle style = titleStyle(isCardForm());
    const int size = style.font.pixelSize() > 0 ? style.font.pixelSize() : 16;
    return int(std::ceil(size * style.lineHeight.value_or(1.25) * 2));
}

double CourseListTile::tileWidth(int width) const
{
    return isCardForm() ? catalogCardWidth(width, columns_) : width;
}

int CourseListTile::tileHeight(int width) const
{
    if (isCardForm()) {
        // The 16:9 cover, the title box and a padding above and below the title. A card 300 px
        // wide has a cover of 168.75, rounded to 169 px. paintEvent() lays out the same parts and
        // has to change along with this.
        return int(std::round(tileWidth(width) * 9.0 / 16.0)) + 2 * CatalogMetrics::cardPadding + titleBoxHeight();
    }
    // The taller of cover and title, with 12 px above and below.
    return qMax(CatalogMetrics::rowCoverHeight, titleBoxHeight()) + 24;
}

int CourseListTile::heightForWidth(int width) const
{
    // With no rows the formula below would subtract a gap and give a negative height in the card
    // form.
    if (courses_.isEmpty()) {
        return 0;
    }
    // Rounds up to whole rows: 9 courses in 4 columns are (9 + 3) / 4 = 3 rows.
    const int rows = int((courses_.size() + columns_ - 1) / columns_);
    const int gap = isCardForm() ? CatalogMetrics::cardRowGap : CatalogMetrics::rowGap;
    // The row form keeps its 10 px below the last row too.
    return rows * tileHeight(width) + (rows - 1) * gap + (isCardForm() ? 0 : CatalogMetrics::rowGap);
}

QSize CourseListTile::sizeHint() const
{
    return QSize(600, heightForWidth(width() > 0 ? width() : 600));
}

QSize CourseListTile::minimumSizeHint() const
{
    return QSize(0, 0);
}

QRect CourseListTile::tileRect(int index) const
{
    const int row = index / columns_;
    const int column = index % columns_;
    const int height = tileHeight(width());
    const int gap = isCardForm() ? CatalogMetrics::cardRowGap : CatalogMetrics::rowGap;
    const double tile = tileWidth(width());
    // Both edges are rounded from the exact position, so rounding errors do not add up across a
    // row. With a step of 300.5 px the columns start at 0, 301, 601 and 902; a step rounded first
    // would put the last one at 903.
    const int left = int(std::round(column * (tile + CatalogMetrics::cardGap)));
    const int right = int(std::round(column * (tile + CatalogMetrics::cardGap) + tile));
    return QRect(left, row * (height + gap), right - left, height);
}

int CourseListTile::indexAt(const QPoint &point) const
{
    for (int i = 0; i < courses_.size(); ++i) {
        if (tileRect(i).contains(point)) {
            return i;
        }
    }
    // The point lies in a gap between tiles or beyond the last one.
    return -1;
}

qreal CourseListTile::entranceOf(int index) const
{
    if (shouldReduceMotion() || index >= shownAt_.size()) {
        return 1;
    }
    // Each tile starts 35 ms after its neighbour, counted anew every eight: tile 7 waits 245 ms,
    // tile 8 none and tile 9 again 35. However long the list is, a batch is done after 245 + 220 =
    // 465 ms.
    const qint64 start = shownAt_.at(index) + (index % 8) * entranceStepMs;
    // Bounded at both ends: 0 while the tile still waits for its turn, 1 once its 220 ms are over.
    const qreal t = qBound<qreal>(0, qreal(clock_.elapsed() - start) / entranceMs, 1);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

bool CourseListTile::entrancesFinished() const
{
    for (int i = 0; i < courses_.size(); ++i) {
        if (entranceOf(i) < 1) {
            return false;
        }
    }
    return true;
}

void CourseListTile::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme colors = AppTheme::colorScheme();
    const bool card = isCardForm();
    const AppTextStyle style = titleStyle(card);
    for (int i = 0; i < courses_.size(); ++i) {
        const QRect rect = tileRect(i);
        if (!rect.adjusted(0, -int(entranceOffset), 0, 0).intersects(event->rect())) {
            continue;
        }
        const qreal progress = entranceOf(i);
        if (progress <= 0) {
            continue;
        }
        const Course &course = courses_.at(i);
        painter.save();
        qreal opacity = progress;
        // A tile under the pointer is usually hovered as well; the pressed look wins and the two
        // factors are not combined. They do multiply with the entrance: a hovered tile at progress
        // 0.5 is drawn at 0.47 and 4 px below its place.
        if (i == pressed_) {
            opacity *= pressOpacity;
        } else if (i == hovered_) {
            opacity *= hoverOpacity;
        }
        painter.setOpacity(opacity);
        painter.translate(0, (1 - progress) * entranceOffset);

        QPainterPath shape;
        // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it sharp and
        // inside the tile.
        shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(shape, colors.surface);
        painter.setClipPath(shape);
        if (card) {
            const QRectF cover(rect.left(), rect.top(), rect.width(), std::round(rect.width() * 9.0 / 16.0));
            paintEditorialCover(painter, cover, course.id);
            const QRectF title(rect.left() + CatalogMetrics::cardPadding, cover.bottom() + CatalogMetrics::cardPadding,
                               rect.width() - 2 * CatalogMetrics::cardPadding, titleBoxHeight());
            drawTitle(painter, title, course.title, style);
        } else {
            const QRectF cover(rect.left() + 14, rect.top() + 12, CatalogMetrics::rowCoverWidth,
                               CatalogMetrics::rowCoverHeight);
            painter.save();
            QPainterPath coverShape;
            coverShape.addRoundedRect(cover, 6, 6);
            // Intersects with the tile's clip instead of replacing it; the surrounding save and
            // restore bring the tile's own clip back for the title.
            painter.setClipPath(coverShape, Qt::IntersectClip);
            paintEditorialCover(painter, cover, course.id);
            painter.restore();
            const qreal left = cover.right() + 14;
            const QRectF title(left, rect.top() + (rect.height() - titleBoxHeight()) / 2.0, rect.right() - 14 - left,
                               titleBoxHeight());
            drawTitle(painter, title, course.title, style);
        }
        // The outline straddles the path it was clipped to, so its outer half would be cut off if
        // clipping stayed on.
        painter.setClipping(false);
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        painter.restore();
    }
    // Drawn after all tiles, so no neighbour covers the ring, and after the last restore, so no
    // tile's opacity or offset applies to it.
    keys_->paintRing(painter);
}

void CourseListTile::setHovered(int index)
{
    // Mouse moves arrive far more often than the tile changes; only a change touches the cursor
    // and repaints.
    if (hovered_ != index) {
        hovered_ = index;
        if (index >= 0 && tapEnabled_) {
            setCursor(Qt::PointingHandCursor);
        } else {
            unsetCursor();
        }
        update();
    }
}

void CourseListTile::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(indexAt(event->position().toPoint()));
}

void CourseListTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = indexAt(event->position().toPoint());
        update();
    }
}

void CourseListTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared whichever button is released and before tapped() is emitted, so a receiver that
    // changes the list finds no press pending.
    const int pressed = std::exchange(pressed_, -1);
    update();
    // A tap needs press and release on the same tile: pressing one and letting go on another does
    // nothing, nor does a press that began in a gap, which left -1.
    if (event->button() == Qt::LeftButton && pressed >= 0 && pressed == indexAt(event->position().toPoint())
        && tapEnabled_) {
        emit tapped(courses_.at(pressed));
    }
}

void CourseListTile::leaveEvent(QEvent *event)
{
    // No move event follows once the pointer is outside, so the last tile would otherwise keep its
    // hover look.
    setHovered(-1);
    QWidget::leaveEvent(event);
}

} // namespace vardek::catalog
