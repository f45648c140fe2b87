/*
 * Turns a KitGlyph into an icon from the embedded Qt resources, and any icon into a pixmap of one
 * colour. The two steps are separate: kitGlyph() picks the file and knows nothing of size or
 * colour, while tintedPixmap() rasterises an icon for one size, colour and pixel ratio. Neither
 * keeps a cache here, so each call builds a new object, and a change of colour or screen ratio
 * needs a new pixmap.
 */
#include "core/widgets/base/kit_glyphs.h"

#include <QPainter>

namespace vardek {

// Adding a glyph takes an enumerator, a case here and an SVG at the matching path in the
// resources. The switch has no default, so compilers that check enum switches can report an
// enumerator left out. A wrong path fails quietly: QIcon loads the file on demand and simply draws
// nothing when it is missing. Reading the SVG files also relies on Qt's SVG support being
// available at run time.
QIcon kitGlyph(KitGlyph glyph)
{
    switch (glyph) {
    // File names are not derived from the enumerators: this one is shortened to more_vert, so look
    // up the path here instead of building it from the name.
    case KitGlyph::moreVertical:
        return QIcon(QStringLiteral(":/vardek/widgets/more_vert.svg"));
    case KitGlyph::errorOutline:
        return QIcon(QStringLiteral(":/vardek/widgets/error_outline.svg"));
    case KitGlyph::inbox:
        return QIcon(QStringLiteral(":/vardek/widgets/inbox.svg"));
    case KitGlyph::check:
        return QIcon(QStringLiteral(":/vardek/widgets/check.svg"));
    case KitGlyph::formatBold:
        return QIcon(QStringLiteral(":/vardek/widgets/format_bold.svg"));
    case KitGlyph::formatItalic:
        return QIcon(QStringLiteral(":/vardek/widgets/format_italic.svg"));
    // Both list glyphs put the words in another order than their files, which start with
    // format_list.
    case KitGlyph::bulletedList:
        return QIcon(QStringLiteral(":/vardek/widgets/format_list_bulleted.svg"));
    case KitGlyph::numberedList:
        return QIcon(QStringLiteral(":/vardek/widgets/format_list_numbered.svg"));
    case KitGlyph::link:
        return QIcon(QStringLiteral(":/vardek/widgets/link.svg"));
    case KitGlyph::addCircleOutline:
        return QIcon(QStringLiteral(":/vardek/widgets/add_circle_outline.svg"));
    case KitGlyph::edit:
        return QIcon(QStringLiteral(":/vardek/widgets/edit.svg"));
    case KitGlyph::deleteOutline:
        return QIcon(QStringLiteral(":/vardek/widgets/delete_outline.svg"));
    case KitGlyph::login:
        return QIcon(QStringLiteral(":/vardek/widgets/login.svg"));
    case KitGlyph::logout:
        return QIcon(QStringLiteral(":/vardek/widgets/logout.svg"));
    case KitGlyph::visibility:
        return QIcon(QStringLiteral(":/vardek/widgets/visibility.svg"));
    case KitGlyph::rocketLaunch:
        return QIcon(QStringLiteral(":/vardek/widgets/rocket_launch.svg"));
    // The file name carries a suffix that the enumerator does not have.
    case KitGlyph::inventory:
        return QIcon(QStringLiteral(":/vardek/widgets/inventory_2.svg"));
    case KitGlyph::howToReg:
        return QIcon(QStringLiteral(":/vardek/widgets/how_to_reg.svg"));
    case KitGlyph::history:
        return QIcon(QStringLiteral(":/vardek/widgets/history.svg"));
    case KitGlyph::filterList:
        return QIcon(QStringLiteral(":/vardek/widgets/filter_list.svg"));
    case KitGlyph::checkCircle:
        return QIcon(QStringLiteral(":/vardek/widgets/check_circle.svg"));
    case KitGlyph::calendar:
        return QIcon(QStringLiteral(":/vardek/widgets/calendar.svg"));
    case KitGlyph::event:
        return QIcon(QStringLiteral(":/vardek/widgets/event.svg"));
    case KitGlyph::folder:
        return QIcon(QStringLiteral(":/vardek/widgets/folder.svg"));
    case KitGlyph::label:
        return QIcon(QStringLiteral(":/vardek/widgets/label.svg"));
    case KitGlyph::chevronRight:
        return QIcon(QStringLiteral(":/vardek/widgets/chevron_right.svg"));
    case KitGlyph::expandMore:
        return QIcon(QStringLiteral(":/vardek/widgets/expand_more.svg"));
    case KitGlyph::add:
        return QIcon(QStringLiteral(":/vardek/widgets/add.svg"));
    case KitGlyph::moreHorizontal:
        return QIcon(QStringLiteral(":/vardek/widgets/more_horiz.svg"));
    case KitGlyph::personAdd:
        return QIcon(QStringLiteral(":/vardek/widgets/person_add.svg"));
    case KitGlyph::person:
        return QIcon(QStringLiteral(":/vardek/widgets/person.svg"));
    case KitGlyph::assignmentDone:
        return QIcon(QStringLiteral(":/vardek/widgets/assignment_done.svg"));
    case KitGlyph::attachFile:
        return QIcon(QStringLiteral(":/vardek/widgets/attach_file.svg"));
    case KitGlyph::grading:
        return QIcon(QStringLiteral(":/vardek/widgets/grading.svg"));
    case KitGlyph::rateReview:
        return QIcon(QStringLiteral(":/vardek/widgets/rate_review.svg"));
    case KitGlyph::cancel:
        return QIcon(QStringLiteral(":/vardek/widgets/cancel.svg"));
    case KitGlyph::checklist:
        return QIcon(QStringLiteral(":/vardek/widgets/checklist.svg"));
    case KitGlyph::rule:
        return QIcon(QStringLiteral(":/vardek/widgets/rule.svg"));
    case KitGlyph::shortText:
        return QIcon(QStringLiteral(":/vardek/widgets/short_text.svg"));
    case KitGlyph::notes:
        return QIcon(QStringLiteral(":/vardek/widgets/notes.svg"));
    case KitGlyph::swapHoriz:
        return QIcon(QStringLiteral(":/vardek/widgets/swap_horiz.svg"));
    case KitGlyph::removeCircleOutline:
        return QIcon(QStringLiteral(":/vardek/widgets/remove_circle_outline.svg"));
    case KitGlyph::pendingActions:
        return QIcon(QStringLiteral(":/vardek/widgets/pending_actions.svg"));
    case KitGlyph::filterOff:
        return QIcon(QStringLiteral(":/vardek/widgets/filter_off.svg"));
    case KitGlyph::libraryAdd:
        return QIcon(QStringLiteral(":/vardek/widgets/library_add.svg"));
    case KitGlyph::quiz:
        return QIcon(QStringLiteral(":/vardek/widgets/quiz.svg"));
    case KitGlyph::download:
        return QIcon(QStringLiteral(":/vardek/widgets/download.svg"));
    case KitGlyph::arrowBack:
        return QIcon(QStringLiteral(":/vardek/widgets/arrow_back.svg"));
    case KitGlyph::arrowDownward:
        return QIcon(QStringLiteral(":/vardek/widgets/arrow_downward.svg"));
    case KitGlyph::search:
        return QIcon(QStringLiteral(":/vardek/widgets/search.svg"));
    case KitGlyph::contentCopy:
        return QIcon(QStringLiteral(":/vardek/widgets/content_copy.svg"));
    case KitGlyph::notifications:
        return QIcon(QStringLiteral(":/vardek/widgets/notifications.svg"));
    case KitGlyph::notificationsOff:
        return QIcon(QStringLiteral(":/vardek/widgets/notifications_off.svg"));
    case KitGlyph::chatBubbleOutline:
        return QIcon(QStringLiteral(":/vardek/widgets/chat_bubble_outline.svg"));
    case KitGlyph::photo:
        return QIcon(QStringLiteral(":/vardek/widgets/photo.svg"));
    case KitGlyph::mic:
        return QIcon(QStringLiteral(":/vardek/widgets/mic.svg"));
    case KitGlyph::reply:
        return QIcon(QStringLiteral(":/vardek/widgets/reply.svg"));
    case KitGlyph::close:
        return QIcon(QStringLiteral(":/vardek/widgets/close.svg"));
    // Here the file has the shorter name, emoji.svg.
    case KitGlyph::emojiEmotions:
        return QIcon(QStringLiteral(":/vardek/widgets/emoji.svg"));
    case KitGlyph::keyboard:
        return QIcon(QStringLiteral(":/vardek/widgets/keyboard.svg"));
    case KitGlyph::videocam:
        return QIcon(QStringLiteral(":/vardek/widgets/videocam.svg"));
    case KitGlyph::audioFile:
        return QIcon(QStringLiteral(":/vardek/widgets/audio_file.svg"));
    case KitGlyph::description:
        return QIcon(QStringLiteral(":/vardek/widgets/description.svg"));
    case KitGlyph::block:
        return QIcon(QStringLiteral(":/vardek/widgets/block.svg"));
    case KitGlyph::openInNew:
        return QIcon(QStringLiteral(":/vardek/widgets/open_in_new.svg"));
    case KitGlyph::volumeUp:
        return QIcon(QStringLiteral(":/vardek/widgets/volume_up.svg"));
    case KitGlyph::volumeOff:
        return QIcon(QStringLiteral(":/vardek/widgets/volume_off.svg"));
    case KitGlyph::backspace:
        return QIcon(QStringLiteral(":/vardek/widgets/backspace.svg"));
    case KitGlyph::radioUnchecked:
        return QIcon(QStringLiteral(":/vardek/widgets/radio_unchecked.svg"));
    case KitGlyph::radioChecked:
        return QIcon(QStringLiteral(":/vardek/widgets/radio_checked.svg"));
    // The order of the cases does not matter: sort stands before send here but comes last in the
    // enum.
    case KitGlyph::sort:
        return QIcon(QStringLiteral(":/vardek/widgets/sort.svg"));
    case KitGlyph::send:
        return QIcon(QStringLiteral(":/vardek/widgets/send.svg"));
    case KitGlyph::playArrow:
        return QIcon(QStringLiteral(":/vardek/widgets/play_arrow.svg"));
    case KitGlyph::pause:
        return QIcon(QStringLiteral(":/vardek/widgets/pause.svg"));
    case KitGlyph::gifBox:
        return QIcon(QStringLiteral(":/vardek/widgets/gif_box.svg"));
    case KitGlyph::arrowUpward:
        return QIcon(QStringLiteral(":/vardek/widgets/arrow_upward.svg"));
    case KitGlyph::expandLess:
        return QIcon(QStringLiteral(":/vardek/widgets/expand_less.svg"));
    case KitGlyph::remove:
        return QIcon(QStringLiteral(":/vardek/widgets/remove.svg"));
    case KitGlyph::menu:
        return QIcon(QStringLiteral(":/vardek/widgets/menu.svg"));
    // The file is add_a_photo.svg; photoCamera below is a separate glyph with its own file.
    case KitGlyph::addPhoto:
        return QIcon(QStringLiteral(":/vardek/widgets/add_a_photo.svg"));
    case KitGlyph::photoCamera:
        return QIcon(QStringLiteral(":/vardek/widgets/photo_camera.svg"));
    case KitGlyph::sync:
        return QIcon(QStringLiteral(":/vardek/widgets/sync.svg"));
    case KitGlyph::fork:
        return QIcon(QStringLiteral(":/vardek/widgets/fork.svg"));
    case KitGlyph::group:
        return QIcon(QStringLiteral(":/vardek/widgets/group.svg"));
    case KitGlyph::arrowForward:
        return QIcon(QStringLiteral(":/vardek/widgets/arrow_forward.svg"));
    case KitGlyph::chevronLeft:
        return QIcon(QStringLiteral(":/vardek/widgets/chevron_left.svg"));
    }
    // Reached when the value matches no enumerator, for example after a cast from an integer. The
    // result is a null icon, which paints nothing.
    return {};
}

// Works in two passes on one pixmap: the icon is drawn first and leaves its shape in the alpha
// channel, then the colour is poured into that shape. The icon's own colours are lost, so a
// multicoloured icon becomes a silhouette. The size times the ratio must round to at least 1,
// since a painter cannot open on an empty pixmap.
QPixmap tintedPixmap(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio)
{
    // Logical size to real pixels: 24 at a ratio of 1.5 gives 36. Fractions are rounded, so 18 at
    // 1.25 is 22.5 and becomes 23.
    const int device = qRound(size * devicePixelRatio);
    QPixmap pixmap(device, device);
    // A new pixmap has undefined content, and any leftover alpha would be tinted along with the
    // icon.
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished before the pixmap is changed
        // and returned below.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The rectangle is in real pixels because the pixmap's ratio is still 1 here, so the icon
        // is rendered at full resolution instead of being scaled up later.
        icon.paint(&painter, QRect(0, 0, device, device));
        // SourceIn keeps the new colour and multiplies its alpha by the alpha already there. With
        // an opaque colour, a pixel of alpha 0 stays clear and an edge pixel of alpha 128 stays at
        // 128, which preserves smooth edges; with a colour of alpha 128, a solid pixel ends at
        // 128.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    // Set after painting on purpose. Set earlier, it would scale the painter's coordinates, and
    // the 36 pixel square of the example would cover 54 pixels and be cut off. From here on the
    // pixmap counts as 24 logical pixels wide.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace vardek
