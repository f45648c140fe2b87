/*
 * Measures, paints and hit-tests the attachments stacked in one message column. viewSize gives one
 * view's size by its kind, and the column size, the rectangles, the painting and the click test
 * build on it, so they agree as long as they get the same arguments and the library has not
 * changed in between. No layout is kept: rectangles are worked out again on every call. The media
 * library supplies what is shown, and asking it for a photo, a poster or a voice shape may also
 * start the load; notes and files are only looked up here, not created.
 */
#include "features/murvex/presentation/chat/media/chat_attachment_views.h"

#include "core/theme/app_colors.h"
#include "features/murvex/application/chat_file_opener.h"
#include "features/murvex/application/chat_voice_playback.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_upload_rules.h"
#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vardek::murvex {

namespace {

constexpr double kGap = 4;
constexpr double kVoiceHeight = 46;
constexpr double kFileHeight = 52;
const QColor kInk = argbColor(0xFF111B21);

QColor inkAt(double opacity)
{
    return AppColorMath::withOpacity(kInk, opacity);
}

// Draws a still three-quarter ring. Qt counts arc angles in sixteenths of a degree, so 90 * 16
// starts at the top and -270 * 16 runs clockwise to nine o'clock. The pen and the empty brush stay
// set on the painter afterwards.
void drawSpinner(QPainter *p, const QRectF &box, const QColor &colour, double stroke)
{
    QPen pen(colour, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawArc(box, 90 * 16, -270 * 16);
}

// Keeps the family and style of the base font and cuts a fractional pixel size down to a whole
// number.
QFont sizedFont(const QFont &base, double px, int weight)
{
    QFont f = base;
    f.setPixelSize(int(px));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The voice player's parts inside its view.
struct VoiceParts {
    QRectF button;
    QRectF wave;
    QRectF speed;
    QRectF clock;
};
// Lays out the voice player for both painting and hit tests, so a part moved here moves in both.
// In a view 240 px wide at x 0 the button ends at 42, the waveform starts at 54 and the speed
// circle at 220; the waveform stops 10 px before that, at 210, and is 156 px wide. In a very
// narrow view its width stops at 0 instead of turning negative.
VoiceParts voiceParts(const QRectF &r)
{
    VoiceParts parts;
    parts.button = QRectF(r.left(), r.top() + 2, 42, 42);
    const double left = parts.button.right() + 12;
    parts.speed = QRectF(r.right() - 20, r.top() + 3, 20, 20);
    parts.wave = QRectF(left, r.top() + 2, std::max(0.0, parts.speed.left() - 10 - left), 22);
    parts.clock = QRectF(left, r.top() + 25, r.right() - left, 14);
    return parts;
}

// A 36 px square against the right edge, centred in height: 8 px from the top of a 52 px card.
QRectF fileAction(const QRectF &r)
{
    return QRectF(r.right() - 36, r.top() + (r.height() - 36) / 2, 36, 36);
}

} // namespace

// The size follows the load state, so a photo or video view can change size once its data arrives;
// voice and file views depend on the window width alone. Measuring a photo or a video also starts
// its load.
QSizeF ChatAttachments::viewSize(const MurvexAttachment &a, double w) const
{
    switch (chatAttachmentView(a)) {
    case ChatAttachmentView::photo: {
        if (!library_) {
            return chatPhotoPlaceholderSize(w, false);
        }
        const ChatMediaLibrary::Photo photo = library_->photo(a.storageKey);
        if (photo.status != ChatMediaLibrary::PhotoStatus::ready) {
            return chatPhotoPlaceholderSize(w, photo.status == ChatMediaLibrary::PhotoStatus::failed);
        }
        // Only a ready photo has known pixels. The photo's height is passed before its width here.
        const double cap = chatPhotoCap(w);
        return chatPhotoDisplaySize(cap, cap, photo.pixels.height(), photo.pixels.width());
    }
    case ChatAttachmentView::audio:
        return {chatVoiceWidth(w), kVoiceHeight};
    case ChatAttachmentView::video: {
        // Until the poster arrives its size is QSize(), so the frame is asked for with a width and
        // height of -1.
        const QSize poster = library_ ? library_->posterSize(a) : QSize();
        return chatVideoFrame(w, poster.width(), poster.height());
    }
    case ChatAttachmentView::file:
        return {chatFileWidth(w), kFileHeight};
    }
    return {};
}

// The width is that of the widest view, and the gap is added from the second view on, as in
// viewRects.
QSizeF ChatAttachments::columnSize(const QList<MurvexAttachment> &attachments, double w) const
{
    QSizeF size;
    for (int i = 0; i < attachments.size(); ++i) {
        const QSizeF view = viewSize(attachments.at(i), w);
        size.setWidth(std::max(size.width(), view.width()));
        size.setHeight(size.height() + view.height() + (i > 0 ? kGap : 0));
    }
    return size;
}

QList<QRectF> ChatAttachments::viewRects(const QList<MurvexAttachment> &attachments, double w, QPointF origin,
                                             double columnWidth, bool mine) const
{
    QList<QRectF> rects;
    double y = origin.y();
    for (int i = 0; i < attachments.size(); ++i) {
        const QSizeF view = viewSize(attachments.at(i), w);
        if (i > 0) {
            y += kGap;
        }
        // The sender's own views line up on the right: with the origin at 10, a column of 240 and
        // a view of 200, x is 50. Other views start at the origin.
        const double x = mine ? origin.x() + columnWidth - view.width() : origin.x();
        rects.append(QRectF(QPointF(x, y), view));
        y += view.height();
    }
    return rects;
}

void ChatAttachments::paint(QPainter *painter, const QList<MurvexAttachment> &attachments, double w, QPointF origin,
                                double columnWidth, bool mine) const
{
    // The rectangles come back in the order of the attachments, one for each, so one index serves
    // both lists.
    const QList<QRectF> rects = viewRects(attachments, w, origin, columnWidth, mine);
    for (int i = 0; i < attachments.size(); ++i) {
        paintView(painter, attachments.at(i), rects.at(i), mine);
    }
}

void ChatAttachments::paintView(QPainter *painter, const MurvexAttachment &a, const QRectF &r, bool mine) const
{
    // Saving here lets the painters below change pens, fonts and hints freely and return early;
    // paintAudio and paintFile have no save of their own.
    painter->save();
    switch (chatAttachmentView(a)) {
    case ChatAttachmentView::photo: paintPhoto(painter, a, r); break;
    case ChatAttachmentView::audio: paintAudio(painter, a, r, mine); break;
    case ChatAttachmentView::video: paintVideo(painter, a, r); break;
    case ChatAttachmentView::file: paintFile(painter, a, r, mine); break;
    }
    painter->restore();
}

// Shows the picture when it is held, else a tinted shape with a spinner or a failure mark. A ready
// photo whose decoded picture was dropped also gets the spinner, at its full display size, so the
// layout stays put while it is decoded again.
void ChatAttachments::paintPhoto(QPainter *p, const MurvexAttachment &a, const QRectF &r, const QPainterPath *outline) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    if (outline) {
        clip = *outline;
    } else {
        clip.addRoundedRect(r, 12, 12);
    }
    const ChatMediaLibrary::Photo photo = library_ ? library_->photo(a.storageKey) : ChatMediaLibrary::Photo{};
    if (photo.status == ChatMediaLibrary::PhotoStatus::ready && !photo.picture.isNull()) {
        // Intersecting keeps a clip already set on the painter in force, such as that of the area
        // being repainted.
        p->setClipPath(clip, Qt::IntersectClip);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        // Inside an outline the picture covers it all (the tail too), else it fits the frame.
        const QRectF area = outline ? clip.boundingRect().united(r) : r;
        // A 300 by 200 picture in a 240 px square becomes 240 by 160 when it fits, and 360 by 240
        // when it covers; the clip cuts off the overhang.
        const QSizeF fitted = QSizeF(photo.picture.size()).scaled(area.size(), outline ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        p->drawImage(target, photo.picture);
        // Restoring drops the clip before the outline is drawn, as the clip would cut away the
        // outer half of the 1 px line. The new save keeps the calls in pairs for the return below.
        p->restore();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(argbColor(0x14111B21), 1));
        p->setBrush(Qt::NoBrush);
        p->drawPath(clip);
        p->restore();
        return;
    }
    const bool failed = photo.status == ChatMediaLibrary::PhotoStatus::failed;
    p->fillPath(clip, AppColors::surfaceHighest);
    // On failure the circle moves up by 8 px to make room for the caption, which starts 8 px below
    // it.
    const QRectF circle(r.center().x() - 18, r.center().y() - (failed ? 26 : 18), 36, 36);
    p->setPen(Qt::NoPen);
    p->setBrush(AppColorMath::withOpacity(AppColors::accent, 0.12));
    p->drawEllipse(circle);
    if (failed) {
        // An image mark: a frame with a mountain.
        const QRectF icon = circle.adjusted(9, 10, -9, -10);
        p->setPen(QPen(AppColors::accent, 1.6));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(icon, 2, 2);
        QPainterPath hill;
        hill.moveTo(icon.left() + 2, icon.bottom() - 2);
        hill.lineTo(icon.center().x() - 1, icon.center().y());
        hill.lineTo(icon.right() - 2, icon.bottom() - 2);
        p->drawPath(hill);
        p->setPen(kInk);
        p->setFont(sizedFont(p->font(), 12, 600));
        p->drawText(QRectF(r.left(), circle.bottom() + 8, r.width(), 18), Qt::AlignHCenter | Qt::AlignTop,
                    QStringLiteral("Photo unavailable"));
    } else {
        drawSpinner(p, circle.adjusted(10, 10, -10, -10), AppColors::accent, 2);
    }
    p->restore();
}

// Draws the tile from back to front: dark ground, poster, play mark, badge. Without a poster the
// ground and the mark remain, so the tile looks complete while the poster loads or if none comes.
void ChatAttachments::paintVideo(QPainter *p, const MurvexAttachment &a, const QRectF &r, double radius,
                                     const std::optional<QString> &clock) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p->setClipPath(clip, Qt::IntersectClip);
    p->fillRect(r, argbColor(0xFF1B212B));
    const QImage poster = library_ ? library_->poster(a) : QImage();
    if (!poster.isNull()) {
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole poster is shown; where its shape differs from the tile's, the dark ground is
        // left as bars.
        const QSizeF fitted = QSizeF(poster.size()).scaled(r.size(), Qt::KeepAspectRatio);
        p->drawImage(QRectF(r.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), poster);
    }
    const QRectF mark(r.center().x() - 26, r.center().y() - 26, 52, 52);
    p->setPen(Qt::NoPen);
    p->setBrush(argbColor(0xCC101010));
    p->drawEllipse(mark);
    paintChatGlyph(*p, KitGlyph::playArrow, mark, 34, AppColors::white);
    // An empty label counts as none, so no empty badge is drawn. paintView passes no label.
    if (clock && !clock->isEmpty()) {
        // The length as a badge, 8 px from the left and bottom edges.
        const QFont badgeFont = sizedFont(p->font(), 11, 600);
        const QFontMetricsF fm(badgeFont);
        // The badge is the text plus 6 px at either side and 2 px above and below.
        const QRectF badge(r.left() + 8, r.bottom() - 8 - (fm.height() + 4), fm.horizontalAdvance(*clock) + 12, fm.height() + 4);
        p->setBrush(argbColor(0x66111B21));
        p->drawRoundedRect(badge, 6, 6);
        p->setFont(badgeFont);
        p->setPen(AppColors::white);
        p->drawText(badge, Qt::AlignCenter, *clock);
    }
    p->restore();
}

void ChatAttachments::paintAudio(QPainter *p, const MurvexAttachment &a, const QRectF &r, bool mine) const
{
    p->setRenderHint(QPainter::Antialiasing);
    // Looks the note up without creating it, so painting a transcript starts no players. The
    // pointer stays null until the note has been created elsewhere, and each use below allows for
    // that.
    ChatVoicePlayback *note = library_ ? library_->voice(a, false) : nullptr;
    const VoiceParts parts = voiceParts(r);
    // The ink of the light theme on either side; the button in the primary colour.
    const QColor base = kInk;
    const QColor face = AppColors::accent;
    const QColor glyph = AppColors::white;
    p->setPen(Qt::NoPen);
    p->setBrush(face);
    p->drawEllipse(parts.button);
    const bool playing = note && note->playing();
    if (note && note->loading()) {
        drawSpinner(p, parts.button.adjusted(11, 11, -11, -11), glyph, 2);
    } else {
        paintChatGlyph(*p, playing ? KitGlyph::pause : KitGlyph::playArrow, parts.button, 26, glyph);
    }
    // A live note gives its own levels. Otherwise the library gives the cached shape, or a flat
    // row while it loads.
    const QList<double> levels = note ? note->levels() : (library_ ? library_->voiceLevels(a) : QList<double>(20, 0.35));
    const double width = parts.wave.width();
    const int n = packedBarWidgets(width);
    const QList<double> bars = voicePackedBars(levels, n);
    // Spreads n bars of 2 px so that the last one ends at the right edge: 40 bars in 158 px leave
    // gaps of (158 - 80) / 39 = 2 px. A single bar has no gap, which also avoids a division by
    // zero.
    const double gap = n > 1 ? (width - 2.0 * n) / (n - 1) : 0;
    const double progress = note ? note->progress() : 0;
    for (int i = 0; i < n; ++i) {
        // A level of 0 still shows as a 3 px stub and a level of 1 reaches 18 px, inside the 22 px
        // waveform.
        const double h = bars.at(i) * 15 + 3;
        const double x = parts.wave.left() + i * (gap + 2);
        // A bar counts as played once progress has passed its middle. Halfway through 158 px, at
        // 79, with steps of 4 px, bar 19 (middle at 77) is dark and bar 20 (middle at 81) is pale.
        const bool played = i * (gap + 2) + 1 < progress * width;
        p->setBrush(AppColorMath::withOpacity(base, played ? 0.85 : 0.28));
        p->drawRoundedRect(QRectF(x, parts.wave.center().y() - h / 2, 2, h), 1, 1);
    }
    if (note && note->showsPlayhead()) {
        p->setBrush(base);
        p->drawEllipse(QRectF(parts.wave.left() + voicePlayheadLeft(progress, width), parts.wave.top() + 7, 8, 8));
    }
    // The speed circle is drawn only during playback, and playing is true only with a live note,
    // so note can be used here without a check.
    if (playing) {
        p->setBrush(mine ? AppColorMath::withOpacity(AppColors::white, 0.6) : inkAt(0.06));
        p->drawEllipse(parts.speed);
        p->setPen(inkAt(0.82));
        p->setFont(sizedFont(p->font(), 9, 600));
        p->drawText(parts.speed, Qt::AlignCenter, note->rateLabel());
    }
    // Without a live note the label is built from a zero position and the duration stored with the
    // attachment.
    const QString clock = note ? note->clockLabel()
                               : voiceClockLabel(false, std::chrono::microseconds(0),
                                                 voiceNoteLength(std::chrono::microseconds(0), std::chrono::microseconds(0),
                                                                 a.durationSec));
    QFont clockFont = sizedFont(p->font(), 11, 400);
    p->setFont(clockFont);
    p->setPen(argbColor(0xFF667781));
    // 42 % of the width stays free after the clock, at most 48 px.
    QRectF clockBox = parts.clock;
    // A clock box of 186 px gives up 48 and keeps 138; one of 100 px gives up 42 and keeps 58.
    clockBox.setRight(clockBox.right() - std::min(48.0, clockBox.width() * 0.42));
    p->drawText(clockBox, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(clockFont).elidedText(clock, Qt::ElideRight, clockBox.width()));
}

// The side of the bubble makes no difference to a file card, so that argument has no name.
void ChatAttachments::paintFile(QPainter *p, const MurvexAttachment &a, const QRectF &r, bool) const
{
    const QColor base = kInk;
    p->setRenderHint(QPainter::Antialiasing);
    const QString title = chatFileTitle(a);
    const QRectF badge(r.left(), r.top() + (r.height() - 42) / 2, 42, 42);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor::fromRgba(chatFileBadgeColor(a.mimeType, title)));
    p->drawRoundedRect(badge, 10, 10);
    p->setPen(AppColors::white);
    p->setFont(sizedFont(p->font(), 11, 800));
    p->drawText(badge, Qt::AlignCenter, chatFileBadgeText(a.mimeType, title));

    ChatStoredFileState *state = library_ ? library_->file(a, false) : nullptr;
    const QRectF action = fileAction(r);
    const double left = badge.right() + 10;
    // The texts run from 10 px after the badge to 4 px before the action icon, and both lines are
    // elided to that width.
    const QRectF texts(left, r.top(), action.left() - left - 4, r.height());
    const QFont titleFont = sizedFont(p->font(), 14, 600);
    const QFontMetricsF tm(titleFont);
    p->setFont(titleFont);
    p->setPen(base);
    // The title sits on the card's middle line and the kind hangs 1 px below it, so the pair stays
    // centred without measuring both.
    p->drawText(QRectF(texts.left(), texts.center().y() - tm.height(), texts.width(), tm.height()), Qt::AlignLeft | Qt::AlignBottom,
                tm.elidedText(title, Qt::ElideRight, texts.width()));
    QString kind = chatFileKindName(a.mimeType, title);
    // The size is added only when it is known and above zero, which needs a live file state;
    // before that the line names the kind alone.
    if (state && state->byteCount() && *state->byteCount() > 0) {
        kind += QStringLiteral(" · ") + formatFileSize(*state->byteCount());
    }
    const QFont kindFont = sizedFont(p->font(), 12, 400);
    const QFontMetricsF km(kindFont);
    p->setFont(kindFont);
    p->setPen(argbColor(0xFF667781));
    p->drawText(QRectF(texts.left(), texts.center().y() + 1, texts.width(), km.height()), Qt::AlignLeft | Qt::AlignTop,
                km.elidedText(kind, Qt::ElideRight, texts.width()));
    if (state && state->opening()) {
        drawSpinner(p, action.adjusted(10, 10, -10, -10), AppColorMath::withOpacity(base, 0.55), 1.6);
        return;
    }
    // Open once downloaded, else Download.
    paintChatGlyph(*p, state && state->downloaded() ? KitGlyph::openInNew : KitGlyph::download, action, 18,
                   AppColorMath::withOpacity(base, 0.5));
}

// Judges by kind and geometry, without asking for playback or download state. Photos and videos
// keep the default part, the whole view.
ChatAttachments::Hit ChatAttachments::partAt(const MurvexAttachment &a, const QRectF &r, QPointF point) const
{
    Hit hit;
    switch (chatAttachmentView(a)) {
    case ChatAttachmentView::audio: {
        const VoiceParts parts = voiceParts(r);
        if (parts.button.contains(point)) {
            hit.part = Part::playButton;
        } else if (parts.speed.contains(point)) {
            hit.part = Part::speed;
        } else if (parts.wave.adjusted(0, -4, 0, 4).contains(point) && parts.wave.width() > 0) {
            hit.part = Part::waveform;
            hit.fraction = (point.x() - parts.wave.left()) / parts.wave.width();
        }
        break;
    }
    // The whole card acts as the action, not just its icon, and the point is not tested: the
    // caller must already know it is inside.
    case ChatAttachmentView::file: hit.part = Part::fileAction; break;
    default: break;
    }
    return hit;
}

std::optional<double> ChatAttachments::waveformFraction(const MurvexAttachment &a, const QRectF &r, double x) const
{
    if (chatAttachmentView(a) != ChatAttachmentView::audio) {
        return std::nullopt;
    }
    const QRectF wave = voiceParts(r).wave;
    if (wave.width() <= 0) {
        return std::nullopt;
    }
    // Clamping holds a drag at the ends: past the right edge gives 1, before the left edge gives
    // 0.
    return std::clamp((x - wave.left()) / wave.width(), 0.0, 1.0);
}

std::optional<ChatAttachments::Hit> ChatAttachments::hitAt(QPointF point, const QList<MurvexAttachment> &attachments,
                                                                   double w, QPointF origin, double columnWidth, bool mine) const
{
    // Needs the arguments used for painting, or the rectangles will not match what is on screen. A
    // point in the gap between two views, or beside a narrow one, hits nothing.
    const QList<QRectF> rects = viewRects(attachments, w, origin, columnWidth, mine);
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(point)) {
            Hit hit = partAt(attachments.at(i), rects.at(i), point);
            hit.index = i;
            return hit;
        }
    }
    return std::nullopt;
}

} // namespace vardek::murvex
