#pragma once

// The icons the kit draws (menu anchor, error, empty state, check mark, the HTML editor's toolbar,
// the audit entries', the administration pages', the course chat's and the course pages' icons),
// and the tinting of any icon into one colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace vardek {

enum class KitGlyph {
    moreVertical,
    errorOutline,
    inbox,
    check,
    // The HTML editor's toolbar.
    formatBold,
    formatItalic,
    bulletedList,
    numberedList,
    link,
    // What happened in an audit entry, and the administration pages' actions.
    addCircleOutline,
    edit,
    deleteOutline,
    login,
    logout,
    visibility,
    rocketLaunch,
    inventory,
    howToReg,
    history,
    filterList,
    checkCircle,
    calendar,
    event,
    folder,
    label,
    chevronRight,
    expandMore,
    add,
    moreHorizontal,
    personAdd,
    // The question bank and grading pages.
    person,
    assignmentDone,
    attachFile,
    grading,
    rateReview,
    cancel,
    checklist,
    rule,
    shortText,
    notes,
    swapHoriz,
    removeCircleOutline,
    pendingActions,
    filterOff,
    libraryAdd,
    quiz,
    download,
    // The course chat: its header, composer, bubbles, menus and media viewers (with the paper clip
    // and the download above).
    arrowBack,
    arrowDownward,
    search,
    contentCopy,
    notifications,
    notificationsOff,
    chatBubbleOutline,
    photo,
    mic,
    reply,
    close,
    emojiEmotions,
    keyboard,
    videocam,
    audioFile,
    description,
    block,
    openInNew,
    volumeUp,
    volumeOff,
    backspace,
    radioUnchecked,
    radioChecked,
    send,
    playArrow,
    pause,
    gifBox,
    // Moving, opening and closing, steps, covers, edit strategies and people.
    arrowUpward,
    expandLess,
    remove,
    menu,
    addPhoto,
    photoCamera,
    sync,
    fork,
    group,
    arrowForward,
    chevronLeft,
    sort,
};

// The glyph as a monochrome icon (black on transparent); tint it with tintedPixmap.
QIcon kitGlyph(KitGlyph glyph);

// The icon drawn at `size` × `size` logical pixels for this device pixel ratio, every opaque
// pixel replaced by `color` (keeping the icon's own alpha).
QPixmap tintedPixmap(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace vardek
