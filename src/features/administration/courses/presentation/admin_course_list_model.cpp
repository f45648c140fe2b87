/*
 * Supplies course rows to a list view and paints each as a card. The model is filled whole by
 * setCourses and setSelection and answers through roles; the delegate reads those roles, asks its
 * cover store for the uploaded picture, and joins all of it into a text key. A key already held
 * means the finished picture is copied, otherwise paintTile draws it once at the origin and it is
 * kept. Whatever else a card comes to show must therefore also enter that key, or an old picture
 * will be copied. Selection mode has no role, so the delegate reads it from the model directly.
 */
#include "features/administration/courses/presentation/admin_course_list_model.h"

#include "core/images/image_fit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_tones.h"
#include "core/widgets/feedback/status_pill_style.h"
#include "features/administration/courses/domain/courses_tab_rules.h"
#include "features/administration/courses/presentation/course_cover_images.h"
#include "features/catalog/presentation/course_thumbnail.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vardek::admin_courses {

// Gives the pill's label and tone; the tone travels as an int and paintTile turns it back into a
// PillTone.
CourseStatusChip courseStatusChip(CourseStatus status)
{
    switch (status) {
    case CourseStatus::draft:
        return {QStringLiteral("Draft"), int(PillTone::warning)};
    case CourseStatus::published:
        return {QStringLiteral("Published"), int(PillTone::success)};
    case CourseStatus::archived:
        // Leaves the switch for the return below, which also answers for a value that matches no
        // case.
        break;
    }
    return {QStringLiteral("Archived"), int(PillTone::neutral)};
}

AdminCourseListModel::AdminCourseListModel(QObject *parent) : QAbstractListModel(parent) {}

// Replaces all rows in one model reset. The selection is left alone: it is held by course id, so a
// course that moves to another row stays selected.
void AdminCourseListModel::setCourses(QList<AdminCourse> courses, QHash<QString, QString> categoryNames, bool loadingMore)
{
    beginResetModel();
    // A subtitle contains its category's name, so different names empty the cache. The comparison
    // has to come before categoryNames is moved from.
    if (categoryNames != categoryNames_) {
        subtitles_.clear();
    }
    courses_ = std::move(courses);
    categoryNames_ = std::move(categoryNames);
    loadingMore_ = loadingMore;
    endResetModel();
}

// Stores the selection and announces a change over all course rows. Turning selection mode on or
// off changes every card, and this same signal is what makes the view repaint them.
void AdminCourseListModel::setSelection(const QSet<QString> &selected, bool selecting)
{
    selected_ = selected;
    selecting_ = selecting;
    // Without courses the last index would be row -1, so nothing is announced. The spinner row is
    // left out because it shows no selection.
    if (!courses_.isEmpty()) {
        emit dataChanged(index(0), index(int(courses_.size()) - 1), {selectedRole});
    }
}

// The list is flat, so a valid parent has no children. While a page loads one row is added: 20
// courses give 21 rows, and row 20 is the spinner.
int AdminCourseListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(courses_.size()) + (loadingMore_ ? 1 : 0);
}

QVariant AdminCourseListModel::data(const QModelIndex &index, int role) const
{
    // The bound is rowCount(), not the number of courses, so that the spinner row gets past this
    // check.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    // Must come before courses_.at(): the spinner row lies one past the last course. It answers
    // its own role and leaves the others empty.
    if (index.row() >= courses_.size()) {
        return role == spinnerRole ? QVariant(true) : QVariant();
    }
    const AdminCourse &course = courses_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return course.title;
    case courseIdRole:
        return course.id;
    case subtitleRole: {
        // The update time is part of the key, so a course that comes back with a newer time gets a
        // fresh subtitle while the others keep theirs.
        const QString key = course.id + QLatin1Char('|') + course.updatedAt.toString(Qt::ISODateWithMs);
        if (const auto cached = subtitles_.constFind(key); cached != subtitles_.cend()) {
            return *cached;
        }
        // A course without a category, and one whose category id is not in the map, both pass no
        // name to the subtitle.
        const auto name = course.categoryId && categoryNames_.contains(*course.categoryId)
                              ? std::optional<QString>(categoryNames_.value(*course.categoryId))
                              : std::nullopt;
        return *subtitles_.insert(key, courseTileSubtitle(course, name));
    }
    case statusRole:
        return int(course.status);
    case selectedRole:
        return selected_.contains(course.id);
    case spinnerRole:
        return false;
    case coverRole:
        return course.coverImageUrl.value_or(QString());
    default:
        return {};
    }
}

namespace {

// The cover's size in logical pixels; paint multiplies it by the device ratio when it asks for an
// image.
QSizeF coverBox(bool compact)
{
    return compact ? QSizeF(56, 40) : QSizeF(72, 48);
}

} // namespace

AdminCourseTile::AdminCourseTile(QAbstractItemView *view)
    : QStyledItemDelegate(view), covers_(new CourseCoverImages(this))
{
    // About sixty rows of a wide window (in KiB).
    rows_.setMaxCost(24 * 1024);
    // A cover that arrived (or failed) changes the rows' keys: those rows are drawn again.
    connect(covers_, &CourseCoverImages::changed, this, [view = QPointer<QAbstractItemView>(view)] {
        // The guarded pointer skips the repaint once the view is gone. The whole viewport is
        // updated, but rows whose key is unchanged are only copied again.
        if (view) {
            view->viewport()->update();
        }
    });
}

// The heights include the space between cards: paintTile takes 4.5 px off the top and bottom, so
// an 84 px row holds a 75 px card and a 76 px row a 67 px one.
QSize AdminCourseTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(AdminCourseListModel::spinnerRole).toBool()) {
        return {option.rect.width(), 56};
    }
    return {option.rect.width(), compact_ ? 76 : 84};
}

void AdminCourseTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The loading row is drawn directly and never enters the picture cache. drawArc counts in
    // sixteenths of a degree, so 270 * 16 is three quarters of a circle.
    if (index.data(AdminCourseListModel::spinnerRole).toBool()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(AppTheme::colorScheme().primary, 2));
        painter->drawArc(QRectF(option.rect.center().x() - 10, option.rect.center().y() - 10, 20, 20), 0, 270 * 16);
        painter->restore();
        return;
    }
    // A row is drawn once into a picture and then copied while it shows: a scroll repaints only
    // the rows it brings in. The key holds everything the row shows.
    const auto *model = qobject_cast<const AdminCourseListModel *>(index.model());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The uploaded cover, asked for when the row is first drawn; the generated one without it.
    const QString coverUrl = index.data(AdminCourseListModel::coverRole).toString();
    QImage cover;
    bool generated = true;
    QString coverKey = QStringLiteral("generated");
    // Three outcomes leave here: an image, the generated cover (no remote address, a failed load
    // or a null image), or neither while loading. Each has its own coverKey, so the card is drawn
    // anew when the state changes.
    if (CourseThumbnail::showsRemoteImage(coverUrl)) {
        // The wide box is asked for even in compact mode, so both layouts request the same size:
        // at ratio 2 that is 144 × 96 pixels.
        const QSize box = (coverBox(false) * ratio).toSize();
        switch (covers_->request(coverUrl, option.widget, box)) {
        case CourseCoverImages::Status::loading:
            generated = false;
            coverKey = QStringLiteral("loading");
            break;
        case CourseCoverImages::Status::ready:
            cover = covers_->image(coverUrl);
            generated = cover.isNull();
            coverKey = generated ? coverKey : QStringLiteral("ready ") + coverUrl;
            break;
        case CourseCoverImages::Status::failed:
            break;
        }
    }
    // Size and device ratio are included because the picture is made for exactly these pixels, and
    // the surface colour so that a scheme with another surface does not reuse the cards of the
    // last one.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8x%9@%10|%11")
                            .arg(index.data(AdminCourseListModel::courseIdRole).toString(),
                                 index.data(Qt::DisplayRole).toString(),
                                 index.data(AdminCourseListModel::subtitleRole).toString())
                            .arg(index.data(AdminCourseListModel::statusRole).toInt())
                            .arg(index.data(AdminCourseListModel::selectedRole).toBool())
                            .arg(model && model->isSelecting())
                            .arg(compact_)
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(AppTheme::colorScheme().surface.rgba())
                            + QLatin1Char('|') + coverKey;
    const QPixmap *cached = rows_.object(key);
    if (!cached) {
        // Allocated in device pixels but painted in logical ones: an 800 × 84 row at ratio 1.5
        // becomes 1200 × 126 pixels, and setDevicePixelRatio lets paintTile keep its usual
        // coordinates.
        auto *picture = new QPixmap(QSizeF(option.rect.size() * ratio).toSize());
        picture->setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, and the margins round the card must let the view's
        // background through.
        picture->fill(Qt::transparent);
        QPainter rowPainter(picture);
        QStyleOptionViewItem atOrigin(option);
        atOrigin.rect = QRect(QPoint(0, 0), option.rect.size());
        paintTile(&rowPainter, atOrigin, index, cover, generated);
        // The painter must be finished before the cache takes the pixmap, since the cache may
        // delete it.
        rowPainter.end();
        // The cost in KiB at 4 bytes a pixel, at least 1. A 1000 × 84 pixel picture costs 328, so
        // about 74 of them fit the limit. The 64-bit product keeps large sizes from overflowing.
        const int cost = std::max(1, int(qint64(picture->width()) * picture->height() * 4 / 1024));
        rows_.insert(key, picture, cost);
        // QCache owns the picture from insert on and deletes at once one that costs more than the
        // whole limit. It is therefore looked up again, and the null check below covers that case.
        cached = rows_.object(key);
    }
    if (cached) {
        painter->drawPixmap(option.rect.topLeft(), *cached);
    }
}

// Lays the card out from both ends: x moves right past the check box and cover, the pill is
// measured back from the right edge, and the texts get what lies between. The pill must be placed
// before the texts for that reason.
void AdminCourseTile::paintTile(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                        const QImage &cover, bool generated) const
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = index.data(AdminCourseListModel::selectedRole).toBool();
    // With another model type, such as a proxy, the cast gives null and the card is drawn as
    // outside selection mode.
    const auto *model = qobject_cast<const AdminCourseListModel *>(index.model());
    const bool selecting = model && model->isSelecting();
    // The half pixels centre the 1 px border on a pixel row, which keeps its straight edges sharp.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 4.5, -0.5, -4.5);
    QColor border = scheme.outlineVariant;
    QColor fill = scheme.surface;
    if (selected) {
        fill = scheme.primary;
        fill.setAlphaF(0.06);
        border = scheme.primary;
        border.setAlphaF(0.35);
    }
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 12, 12);

    qreal x = card.left() + 14;
    if (selecting) {
        const QRectF box(x, card.center().y() - 9, 18, 18);
        painter->setPen(QPen(selected ? scheme.primary : scheme.outline, 2));
        painter->setBrush(selected ? scheme.primary : Qt::transparent);
        painter->drawRoundedRect(box, 3, 3);
        if (selected) {
            painter->setPen(QPen(scheme.onPrimary, 2));
            painter->drawPolyline(QPolygonF({QPointF(box.left() + 4, box.center().y()),
                                             QPointF(box.left() + 8, box.bottom() - 5),
                                             QPointF(box.right() - 4, box.top() + 5)}));
        }
        // The 18 px box plus a 12 px gap. In a wide layout the title starts at 100.5 without the
        // check box and at 130.5 with it.
        x += 30;
    }
    // The cover, as the course's thumbnail shows it: the uploaded picture filling the box, the
    // generated cover without one, nothing while it loads.
    const QSizeF box = coverBox(compact_);
    const QRectF coverRect(QPointF(x, card.center().y() - box.height() / 2), box);
    painter->save();
    QPainterPath coverClip;
    coverClip.addRoundedRect(coverRect, 6, 6);
    // The clip rounds the cover's corners. The inner save and restore confine it, otherwise the
    // pill and texts would be cut away.
    painter->setClipPath(coverClip, Qt::IntersectClip);
    if (!cover.isNull()) {
        const ImagePlacement placement = placeImage(QSizeF(cover.size()), coverRect, ImageFit::cover);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(placement.target, cover, placement.source);
    } else if (generated) {
        // Takes the course id, not the title, so renaming a course does not change what is passed
        // for its cover.
        paintEditorialCover(*painter, coverRect, index.data(AdminCourseListModel::courseIdRole).toString());
    }
    painter->restore();
    x = coverRect.right() + 14;

    // The status pill at the right.
    const CourseStatusChip chip = courseStatusChip(CourseStatus::Value(index.data(AdminCourseListModel::statusRole).toInt()));
    const PillColors colors = statusPillColors(PillTone(chip.tone), AppTonesContext::tones(option.widget));
    // The fonts and their metrics are built at the first card and shared by all later ones, which
    // spares measuring set-up on each row.
    static const QFont pillFont = AppTheme::ui(12, StatusPillMetrics::labelWeight).font;
    static const QFontMetricsF pillMetrics(pillFont);
    const qreal pillWidth = StatusPillMetrics::paddingHorizontal * 2 + StatusPillMetrics::dotSize + StatusPillMetrics::dotGap
                            + pillMetrics.horizontalAdvance(chip.label);
    const qreal pillHeight = pillMetrics.height() + StatusPillMetrics::paddingVertical * 2;
    const QRectF pill(card.right() - 14 - pillWidth, card.center().y() - pillHeight / 2, pillWidth, pillHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.background);
    // A radius of half the height makes the ends fully round.
    painter->drawRoundedRect(pill, pillHeight / 2, pillHeight / 2);
    painter->setBrush(colors.foreground);
    painter->drawEllipse(QRectF(pill.left() + StatusPillMetrics::paddingHorizontal,
                                pill.center().y() - StatusPillMetrics::dotSize / 2.0, StatusPillMetrics::dotSize,
                                StatusPillMetrics::dotSize));
    painter->setPen(colors.foreground);
    painter->setFont(pillFont);
    painter->drawText(pill.adjusted(StatusPillMetrics::paddingHorizontal + StatusPillMetrics::dotSize
                                        + StatusPillMetrics::dotGap,
                                    0, -StatusPillMetrics::paddingHorizontal, 0),
                      Qt::AlignVCenter | Qt::AlignLeft, chip.label);

    // Title over the subtitle.
    const qreal textRight = pill.left() - 12;
    static const QFont titleFont = AppTheme::ui(15, 600).font;
    static const QFont subtitleFont = AppTheme::ui(12, 400).font;
    static const QFontMetricsF titleMetrics(titleFont);
    static const QFontMetricsF subtitleMetrics(subtitleFont);
    // On a very narrow row the pill can reach past the cover; the width then stops at 0 instead of
    // turning negative.
    const qreal width = std::max<qreal>(0, textRight - x);
    QString title = index.data(Qt::DisplayRole).toString();
    // Most titles fit on one line: the wrapped measure only for the others.
    const bool oneLine = titleMetrics.horizontalAdvance(title) <= width;
    const qreal wrappedHeight =
        oneLine ? titleMetrics.lineSpacing()
                : titleMetrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, title).height();
    // Caps the title at two lines, and the block of title, 4 px gap and subtitle is then centred
    // on the card, so a one-line title sits lower than a two-line one.
    const qreal titleHeight = std::min(wrappedHeight, titleMetrics.lineSpacing() * 2);
    const qreal total = titleHeight + 4 + subtitleMetrics.height();
    qreal y = card.center().y() - total / 2;
    painter->setFont(titleFont);
    painter->setPen(scheme.onSurface);
    if (wrappedHeight > titleMetrics.lineSpacing() * 2) {
        // Two lines and an ellipsis.
        title = titleMetrics.elidedText(title, Qt::ElideRight, width * 2 - titleMetrics.averageCharWidth() * 4);
    }
    painter->drawText(QRectF(x, y, width, titleHeight), oneLine ? int(Qt::AlignLeft) : int(Qt::TextWordWrap), title);
    y += titleHeight + 4;
    painter->setFont(subtitleFont);
    painter->setPen(scheme.onSurfaceVariant);
    painter->drawText(QRectF(x, y, width, subtitleMetrics.height()), Qt::AlignLeft,
                      subtitleMetrics.elidedText(index.data(AdminCourseListModel::subtitleRole).toString(), Qt::ElideRight, width));
    painter->restore();
}

} // namespace vardek::admin_courses
