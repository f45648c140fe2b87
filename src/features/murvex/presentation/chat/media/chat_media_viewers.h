#pragma once

// The chat's full-screen media: a black stage with a Close button (Escape alone closes it), the
// zoomable photo (double click zooms 2.5× about the point and back, the wheel zooms between 1×
// and 5×, a drag pans, a click beside the picture at 1× closes) and the video viewer (the frame
// drawn from the player, controls that fade while it plays, a seek slider, volume). A single
// click counts once the double-click interval has passed without a second one.

#include "features/murvex/domain/murvex_message.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;
class QVariantAnimation;

namespace vardek::murvex {

class ChatMediaLibrary;
class ChatVideoViewerState;

// Zoom rules of the photo viewer.
QTransform zoomAt(QPointF point);
bool chatZoomIsZoomed(const QTransform &transform);
// The transform scaled by `factor` about `point`, its scale kept between 1 and 5.
QTransform chatZoomBy(const QTransform &transform, double factor, QPointF point);

class ChatMediaStage : public QDialog {
    Q_OBJECT
public:
    ChatMediaStage(QWidget *content, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *content_;
    QToolButton *close_;
};

class ChatPhotoZoom : public QWidget {
    Q_OBJECT
public:
    ChatPhotoZoom(const QByteArray &bytes, QSizeF shownSize, std::function<void()> close, QWidget *parent = nullptr);

    const QTransform &transformation() const { return transform_; }
    void setTransformation(const QTransform &transform);
    // The gestures, also for tests.
    void onDoubleTap(QPointF point);
    void tapAt(QPointF point);
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void animateTo(const QTransform &target);

    QImage picture_;
    QSizeF shown_;
    std::function<void()> close_;
    QTransform transform_;
    QVariantAnimation *zoom_ = nullptr;
    QPointF pressAt_;
    QPointF lastMove_;
    bool dragged_ = false;
    // A click waits for the double-click interval before it counts as a single tap.
    QTimer tapTimer_;
    QPointF pendingTap_;
    bool doubleClicked_ = false;
};

class ChatVideoViewer : public QWidget {
    Q_OBJECT
public:
    ChatVideoViewer(ChatVideoViewerState *state, QWidget *parent = nullptr);

    ChatVideoViewerState *state() const { return state_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QRectF videoRect() const;

    ChatVideoViewerState *state_;
    QImage frame_;
    QWidget *bar_;
    QToolButton *playPause_;
    QLabel *position_;
    QSlider *slider_;
    QLabel *length_;
    QToolButton *volume_;
    QSlider *volumeSlider_;
};

// Open the viewers over `parent`'s window, window-modal; they return at once and delete
// themselves when closed.
ChatMediaStage *openChatPhotoViewer(QWidget *parent, const QByteArray &bytes, QSize pixels);
ChatMediaStage *openChatVideoViewer(QWidget *parent, ChatMediaLibrary *library, const MurvexAttachment &video,
                                    std::optional<QString> clockLabel);

} // namespace vardek::murvex
