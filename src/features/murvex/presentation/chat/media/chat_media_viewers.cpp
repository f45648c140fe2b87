/*
 * Opens a photo or a video in a black, frameless dialog over the parent's window. The dialog,
 * ChatMediaStage, owns the content widget, stretches it over its whole area and deletes itself on
 * closing. ChatPhotoZoom turns clicks, drags and the wheel into one transform that it paints with.
 * ChatVideoViewer keeps no playback state beyond the last frame: its controls call the state
 * object, whose signals bring it to refresh or to fetch a frame. The two functions at the end
 * build these pieces and show the stage.
 */
#include "features/murvex/presentation/chat/media/chat_media_viewers.h"

#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/chat_typing_focus.h"

#include "core/system/platform_services.h"
#include "features/murvex/application/chat_image_decoding.h"
#include "features/murvex/application/chat_video_viewer_state.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"
#include "platform/display_wake_lock.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVariantAnimation>

namespace vardek::murvex {

namespace {

constexpr double kMinScale = 1.0;
constexpr double kMaxScale = 5.0;

// The larger of the lengths that the two unit axes have after the transform. Panning does not
// affect it, so an unzoomed but shifted transform still gives 1.
double scaleOf(const QTransform &t)
{
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

QToolButton *viewerIcon(const QString &tooltip, KitGlyph glyph, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tooltip);
    // The button shows only an icon, so the tooltip text also serves as its name for screen
    // readers.
    button->setAccessibleName(tooltip);
    button->setIcon(chatGlyphIcon(glyph, 20, AppColors::white));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(32, 32);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 18px; border: none; border-radius: 16px; padding: 6px; }"
                                         "QToolButton:hover { background: rgba(255,255,255,41); }"));
    return button;
}

// The white part is what lies left of the handle on the seek bar and below it on the volume bar.
// The negative margins let the 8 px handle stand out 3 px on either side of the 2 px groove.
const QString kSliderStyle = QStringLiteral(
    "QSlider::groove:horizontal { height: 2px; background: rgba(255,255,255,56); }"
    "QSlider::sub-page:horizontal { background: white; }"
    "QSlider::handle:horizontal { background: white; width: 8px; height: 8px; margin: -3px 0; border-radius: 4px; }"
    "QSlider::groove:vertical { width: 2px; background: rgba(255,255,255,56); }"
    "QSlider::add-page:vertical { background: white; }"
    "QSlider::handle:vertical { background: white; width: 8px; height: 8px; margin: 0 -3px; border-radius: 4px; }");

} // namespace

// Zooms 2.5 times with p held in place. QTransform applies the left factor first: with p at x 100,
// the point 100 goes to 0, 0 and back to 100, while 140 goes to 40, 100 and then 200.
QTransform zoomAt(QPointF p)
{
    return QTransform::fromTranslate(-p.x(), -p.y()) * QTransform::fromScale(2.5, 2.5) * QTransform::fromTranslate(p.x(), p.y());
}

// The margin above 1 keeps rounding left over from earlier steps from counting as zoom.
bool chatZoomIsZoomed(const QTransform &transform)
{
    return scaleOf(transform) > 1.01;
}

// Zooms by a factor about a point given in widget coordinates, within 1 to 5. At scale 4 a factor
// of 1.44 asks for 5.76, is held at 5, and so only 1.25 is applied.
QTransform chatZoomBy(const QTransform &transform, double factor, QPointF point)
{
    const double current = scaleOf(transform);
    const double target = std::clamp(current * factor, kMinScale, kMaxScale);
    // Back at the smallest scale the whole transform is reset, which also drops any panning, so
    // the picture returns to the centre.
    if (target <= kMinScale + 1e-9) {
        return QTransform();
    }
    const double applied = target / current;
    return transform * QTransform::fromTranslate(-point.x(), -point.y()) * QTransform::fromScale(applied, applied)
           * QTransform::fromTranslate(point.x(), point.y());
}

// ---------------------------------------------------------------------------------------------

ChatMediaStage::ChatMediaStage(QWidget *content, QWidget *parent) : QDialog(parent), content_(content)
{
    setObjectName(QStringLiteral("chat-media-stage"));
    setWindowFlag(Qt::FramelessWindowHint);
    // The stage deletes itself once closed, so whoever keeps a pointer to it needs a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    // The rule names this object so that the black ground is not passed on to the widgets inside.
    setStyleSheet(QStringLiteral("QDialog#chat-media-stage { background: black; }"));
    // From here the stage owns the content and deletes it along with itself.
    content_->setParent(this);
    close_ = viewerIcon(QStringLiteral("Close"), KitGlyph::close, this);
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);
    if (parent && parent->window()) {
        setGeometry(parent->window()->geometry());
    }
    setFocusPolicy(Qt::StrongFocus);
}

void ChatMediaStage::keyPressEvent(QKeyEvent *event)
{
    // Plain Escape closes the stage. With another modifier the key is still accepted, so it does
    // nothing and does not travel on to the parent.
    if (event->key() == Qt::Key_Escape) {
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            reject();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ChatMediaStage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The content covers the whole stage, so the close button has to be raised above it to stay
    // visible and clickable.
    content_->setGeometry(rect());
    close_->move(10, 4);
    close_->raise();
}

// ---------------------------------------------------------------------------------------------

ChatPhotoZoom::ChatPhotoZoom(const QByteArray &bytes, QSizeF shownSize, std::function<void()> close, QWidget *parent)
    : QWidget(parent), picture_(decodeChatImage(bytes, kChatViewerDecodeWidth)), shown_(shownSize), close_(std::move(close))
{
    setObjectName(QStringLiteral("chat-photo-zoom"));
    // Without tracking, moves arrive only while a button is held, which is what lets
    // mouseMoveEvent treat each one as part of a drag.
    setMouseTracking(false);
    tapTimer_.setSingleShot(true);
    // The tap acts when the timer runs out, at the place remembered on release.
    connect(&tapTimer_, &QTimer::timeout, this, [this] { tapAt(pendingTap_); });
}

void ChatPhotoZoom::setTransformation(const QTransform &transform)
{
    transform_ = transform;
    update();
}

// Where the photo lies before the transform. It is painted from this and tapAt compares clicks
// with it unconverted, which works because tapAt stops early when the photo is zoomed.
QRectF ChatPhotoZoom::pictureRect() const
{
    return QRectF(QPointF((width() - shown_.width()) / 2, (height() - shown_.height()) / 2), shown_);
}

void ChatPhotoZoom::animateTo(const QTransform &target)
{
    if (!zoom_) {
        zoom_ = new QVariantAnimation(this);
        zoom_->setDuration(200);
        zoom_->setEasingCurve(QEasingCurve::OutCubic);
    }
    // A zoom still running is stopped and its handlers removed, or they would keep pulling towards
    // the old target. The new one starts from the transform reached so far, so there is no jump.
    zoom_->stop();
    zoom_->disconnect(this);
    const QTransform from = transform_;
    zoom_->setStartValue(0.0);
    zoom_->setEndValue(1.0);
    connect(zoom_, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant &value) {
        const double t = value.toDouble();
        // Blends the matrix entries one by one, which keeps the zoom point still on the way. For a
        // zoom at x 100 the shift goes from 0 to -150; halfway the scale is 1.75 and the shift
        // -75, and 100 still lands on 175 - 75 = 100.
        setTransformation(QTransform(from.m11() + (target.m11() - from.m11()) * t, from.m12() + (target.m12() - from.m12()) * t,
                                     from.m21() + (target.m21() - from.m21()) * t, from.m22() + (target.m22() - from.m22()) * t,
                                     from.dx() + (target.dx() - from.dx()) * t, from.dy() + (target.dy() - from.dy()) * t));
    });
    // Ends on the exact target, so a reset gives a true identity transform.
    connect(zoom_, &QVariantAnimation::finished, this, [this, target] { setTransformation(target); });
    zoom_->start();
}

void ChatPhotoZoom::onDoubleTap(QPointF point)
{
    animateTo(chatZoomIsZoomed(transform_) ? QTransform() : zoomAt(point));
}

void ChatPhotoZoom::tapAt(QPointF point)
{
    // While zoomed a single click does nothing; the viewer closes only from the unzoomed state, by
    // a click beside the picture.
    if (chatZoomIsZoomed(transform_)) {
        return;
    }
    if (!pictureRect().contains(point) && close_) {
        close_();
    }
}

void ChatPhotoZoom::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The ground is filled before the transform is set, so it covers the widget at any zoom or
    // shift.
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(transform_);
    if (!picture_.isNull()) {
        const QSizeF fitted = QSizeF(picture_.size()).scaled(shown_, Qt::KeepAspectRatio);
        const QRectF box = pictureRect();
        p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), picture_);
    } else {
        p.setPen(QColor(255, 255, 255, 178));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Photo unavailable"));
    }
}

void ChatPhotoZoom::mousePressEvent(QMouseEvent *event)
{
    // A new press starts a new click (the second press of a double click arrives as the double click).
    doubleClicked_ = false;
    // pressAt_ stays for the whole press to measure the distance from it, while lastMove_ follows
    // the pointer to give each step.
    pressAt_ = event->position();
    lastMove_ = pressAt_;
    dragged_ = false;
}

void ChatPhotoZoom::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF delta = event->position() - lastMove_;
    lastMove_ = event->position();
    // Up to 4 px, counted as horizontal plus vertical distance, still makes a click; 3 across and
    // 2 down already makes a drag. The flag then holds until the next press, even if the pointer
    // comes back.
    if ((event->position() - pressAt_).manhattanLength() > 4) {
        dragged_ = true;
    }
    // At normal size a drag moves nothing, but it still keeps the release from counting as a
    // click.
    if (dragged_ && chatZoomIsZoomed(transform_)) {
        // The shift is applied after the zoom, so the picture follows the pointer pixel for pixel
        // at any scale.
        setTransformation(transform_ * QTransform::fromTranslate(delta.x(), delta.y()));
    }
}

void ChatPhotoZoom::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragged_ && event->button() == Qt::LeftButton && !doubleClicked_) {
        // A single click counts once no second one follows: the first click of a double click
        // beside the picture must not close the viewer.
        pendingTap_ = event->position();
        tapTimer_.start(QApplication::doubleClickInterval());
    }
    // Cleared after the release that ends a double click, which the test above has just kept from
    // starting the timer again.
    doubleClicked_ = false;
}

void ChatPhotoZoom::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Cancels the tap left waiting by the first click of the pair.
    tapTimer_.stop();
    doubleClicked_ = true;
    onDoubleTap(event->position());
}

void ChatPhotoZoom::wheelEvent(QWheelEvent *event)
{
    // One notch of a common wheel is 120 units and zooms by 1.2, two by 1.44, and one back by 1 /
    // 1.2, so equal turns cancel out between the limits. Finer devices give fractions of a step,
    // and sideways scrolling gives 0 and changes nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        setTransformation(chatZoomBy(transform_, std::pow(1.2, steps), event->position()));
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------

ChatVideoViewer::ChatVideoViewer(ChatVideoViewerState *state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("chat-video-viewer"));
    // Tracking reports moves without a pressed button, which pointerMoved needs to hear.
    setMouseTracking(true);
    // The viewer takes over the state object and deletes it with itself.
    state_->setParent(this);
    bar_ = new QWidget(this);
    bar_->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 transparent, stop:1 rgba(0,0,0,153));"));
    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(10, 4, 10, 8);
    row->setSpacing(4);
    playPause_ = viewerIcon(QStringLiteral("Play"), KitGlyph::playArrow, bar_);
    position_ = new QLabel(bar_);
    slider_ = new QSlider(Qt::Horizontal, bar_);
    length_ = new QLabel(bar_);
    volume_ = viewerIcon(QStringLiteral("Volume"), KitGlyph::volumeUp, bar_);
    for (QLabel *label : {position_, length_}) {
        label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,199); font-size: 12px; background: transparent;"));
    }
    slider_->setStyleSheet(kSliderStyle);
    row->addWidget(playPause_);
    row->addWidget(position_);
    row->addSpacing(8);
    row->addWidget(slider_, 1);
    row->addSpacing(8);
    row->addWidget(length_);
    row->addSpacing(4);
    row->addWidget(volume_);
    // A child of the viewer rather than of the bar, because it stands above the bar and would be
    // cut off inside it.
    volumeSlider_ = new QSlider(Qt::Vertical, this);
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setStyleSheet(kSliderStyle);
    volumeSlider_->hide();

    connect(playPause_, &QToolButton::clicked, state_, &ChatVideoViewerState::playPause);
    connect(volume_, &QToolButton::clicked, state_, &ChatVideoViewerState::toggleVolumeSlider);
    connect(volumeSlider_, &QSlider::valueChanged, state_, [this](int v) { state_->setVolume(v); });
    // Seeking follows the reader's press, drag and release only. None of these signals is sent
    // when refresh sets the position, so playback does not seek by itself.
    connect(slider_, &QSlider::sliderPressed, state_, &ChatVideoViewerState::seekStarted);
    connect(slider_, &QSlider::sliderMoved, state_, [this](int v) { state_->seekChanged(v); });
    connect(slider_, &QSlider::sliderReleased, state_, [this] { state_->seekEnded(slider_->value()); });
    connect(state_, &ChatVideoViewerState::changed, this, &ChatVideoViewer::refresh);
    connect(state_, &ChatVideoViewerState::frameReady, this, [this] {
        if (MediaPlayer *player = state_->player()) {
            const QRectF box = videoRect();
            // The frame is rendered at the size it is shown at. A null frame is skipped, which
            // leaves the last good one on screen.
            const QImage frame = player->renderFrame(box.size().toSize());
            if (!frame.isNull()) {
                frame_ = frame;
                update();
            }
        }
    });
    refresh();
}

// The video's place, centred in the viewer. Frames are rendered at this size, and painting and the
// play mark's click test use it too.
QRectF ChatVideoViewer::videoRect() const
{
    const QSizeF fitted = chatVideoViewerSize(QSizeF(size()), state_->videoWidth(), state_->videoHeight());
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

// Copies the whole state into the controls, so it can run after any change and in any order. Play
// stays disabled until the video is ready, and after a failure.
void ChatVideoViewer::refresh()
{
    const bool usable = state_->ready() && !state_->failed();
    playPause_->setEnabled(usable);
    playPause_->setIcon(chatGlyphIcon(state_->playing() ? KitGlyph::pause : KitGlyph::playArrow, 20, AppColors::white));
    playPause_->setToolTip(state_->playing() ? QStringLiteral("Pause") : QStringLiteral("Play"));
    position_->setText(state_->positionLabel());
    length_->setText(state_->lengthLabel());
    // While the reader holds the handle, playback must not pull it away.
    if (!slider_->isSliderDown()) {
        const QSignalBlocker blocker(slider_);
        // The range is set before the value, since a slider cuts a value down to its present
        // range.
        slider_->setRange(0, int(state_->sliderRange()));
        slider_->setValue(int(state_->sliderValue()));
    }
    volume_->setIcon(chatGlyphIcon(state_->volume() > 0 ? KitGlyph::volumeUp : KitGlyph::volumeOff, 20, AppColors::white));
    bar_->setVisible(state_->controlsVisible());
    volumeSlider_->setVisible(state_->controlsVisible() && state_->volumeSliderShown());
    if (!volumeSlider_->isSliderDown()) {
        // Without the blocker, setting the value would send valueChanged and call setVolume,
        // rounded to a whole number, back on the state that is being shown.
        const QSignalBlocker blocker(volumeSlider_);
        volumeSlider_->setValue(int(state_->volume()));
    }
    update();
}

void ChatVideoViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF box = videoRect();
    // Failure is tested before readiness, or a video that failed while loading would keep showing
    // the ring.
    if (state_->failed()) {
        QFont f = font();
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 178));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("Video unavailable"));
        return;
    }
    if (!state_->ready()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.drawArc(QRectF(box.center() - QPointF(14, 14), QSizeF(28, 28)), 90 * 16, -270 * 16);
        return;
    }
    if (!frame_.isNull()) {
        // Stretches the last frame to the present box, so after a resize it fills the new place
        // until the next frame is rendered.
        p.drawImage(box, frame_);
    }
    if (state_->showsPlayMark()) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF mark(box.center() - QPointF(26, 26), QSizeF(52, 52));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x10, 0x10, 0x10, 0xCC));
        p.drawEllipse(mark);
        // The corners lie 7 px left and 12 px right of the middle, which puts the triangle's
        // centre of mass within 1 px of the circle's centre.
        QPolygonF triangle{mark.center() + QPointF(-7, -11), mark.center() + QPointF(12, 0), mark.center() + QPointF(-7, 11)};
        p.setBrush(Qt::white);
        p.drawPolygon(triangle);
    }
}

void ChatVideoViewer::mouseMoveEvent(QMouseEvent *)
{
    state_->pointerMoved();
}

void ChatVideoViewer::mouseReleaseEvent(QMouseEvent *event)
{
    // The same square as the painted mark, so its corners just outside the circle count too.
    // Elsewhere the click goes to the state as a tap on the surface.
    const QRectF mark(videoRect().center() - QPointF(26, 26), QSizeF(52, 52));
    if (state_->showsPlayMark() && mark.contains(event->position())) {
        state_->playPause();
        return;
    }
    state_->onSurfaceTap();
}

void ChatVideoViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int barHeight = 48;
    bar_->setGeometry(0, height() - barHeight, width(), barHeight);
    // Placed 16 px from the right edge and 96 px tall, ending 52 px above the bottom, which leaves
    // 4 px between it and the 48 px bar.
    volumeSlider_->setGeometry(width() - 16 - 28, height() - 52 - 96, 28, 96);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The composer lets go of the keyboard while a viewer is up, and again (after the next frame too)
// once it has closed while the page is still shown.
void openStage(ChatMediaStage *stage, QWidget *parent)
{
    releaseChatTypingFocus();
    // The page may be gone by the time the stage closes, so it is held by a QPointer.
    QObject::connect(stage, &QDialog::finished, [page = QPointer<QWidget>(parent)] {
        if (page && page->isVisible()) {
            releaseChatTypingFocus(true);
        }
    });
    // open() shows the dialog and returns at once, so the callers go on while it is up.
    stage->open();
}

} // namespace

ChatMediaStage *openChatPhotoViewer(QWidget *parent, const QByteArray &bytes, QSize pixels)
{
    const QWidget *window = parent ? parent->window() : nullptr;
    const QSize screen = window ? window->size() : QSize(1280, 800);
    // Heights go before widths in this call. A photo of unknown size is treated as 320 by 240, and
    // without a parent the window counts as 1280 by 800.
    const QSizeF shown = chatOpenedMediaSize(pixels.height() > 0 ? pixels.height() : 240, pixels.width() > 0 ? pixels.width() : 320,
                                             screen.height(), screen.width());
    // The zoom closes its stage by a click beside the picture.
    auto holder = std::make_shared<QPointer<ChatMediaStage>>();
    // The zoom has to exist before its stage, so the callback reaches the stage through a shared
    // slot filled in below. The slot turns null when the stage is deleted.
    auto *zoom = new ChatPhotoZoom(bytes, shown, [holder] {
        if (*holder) {
            (*holder)->reject();
        }
    });
    auto *stage = new ChatMediaStage(zoom, parent);
    *holder = stage;
    openStage(stage, parent);
    return stage;
}

ChatMediaStage *openChatVideoViewer(QWidget *parent, ChatMediaLibrary *library, const MurvexAttachment &video,
                                    std::optional<QString> clockLabel)
{
    ChatVideoViewerState::Dependencies deps;
    // The library is used here without a check and must not be null. Later the bytes callback
    // holds it weakly and throws if it has gone.
    const ChatMediaLibrary::Services &services = library->services();
    deps.clock = services.clock;
    deps.players = services.players;
    deps.fetchRange = services.fetchRange;
    deps.bytes = [library = QPointer<ChatMediaLibrary>(library)](QString key) -> QCoro::Task<QByteArray> {
        if (!library) {
            throw std::runtime_error("gone");
        }
        const SharedFuture<QByteArray> pending = library->cachedChatBytes(key);
        co_return co_await pending;
    };
    if (std::shared_ptr<DisplayWakeLock> wake = services.wakeLock) {
        // Hands the hold on the display out as a plain shared pointer. The callback keeps its own
        // share of the wake lock, so it does not depend on the library for it.
        deps.keepDisplayOn = [wake] { return std::shared_ptr<void>(wake->keepDisplayOn(QStringLiteral("Playing a video"))); };
    }
    auto *state = new ChatVideoViewerState(video, std::move(clockLabel), std::move(deps));
    // Ownership runs from the stage to the viewer to the state, so closing the stage ends all
    // three.
    auto *viewer = new ChatVideoViewer(state);
    auto *stage = new ChatMediaStage(viewer, parent);
    openStage(stage, parent);
    // Opened last, when the viewer is already connected and the stage shown, so even changes sent
    // during open() reach the screen.
    state->open();
    return stage;
}

} // namespace vardek::murvex
