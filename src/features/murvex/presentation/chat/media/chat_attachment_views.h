#pragma once

// The attachments of a bubble as the transcript's delegate draws them: one view per attachment by
// its kind (photo, voice note or audio, video tile, file card), stacked 4 px apart and aligned to
// the bubble's side, sized from the window width. The delegate asks for the column's size, paints
// it, and asks which view (and which part of it) lies under a click; the media library holds what
// the views show and the live state of the notes and files pressed.

#include "features/murvex/domain/murvex_message.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace vardek::murvex {

class ChatMediaLibrary;

class ChatAttachmentViews {
public:
    // Without a library every view shows its loading look.
    explicit ChatAttachmentViews(ChatMediaLibrary *library) : library_(library) {}

    QSizeF viewSize(const MurvexAttachment &attachment, double windowWidth) const;
    QSizeF columnSize(const QList<MurvexAttachment> &attachments, double windowWidth) const;
    // The views' rectangles inside a column whose top-left is `origin` and width `columnWidth`.
    QList<QRectF> viewRects(const QList<MurvexAttachment> &attachments, double windowWidth, QPointF origin,
                            double columnWidth, bool mine) const;
    void paint(QPainter *painter, const QList<MurvexAttachment> &attachments, double windowWidth, QPointF origin,
               double columnWidth, bool mine) const;

    enum class Part { view, playButton, waveform, speed, fileAction };
    struct Hit {
        int index = -1;
        Part part = Part::view;
        double fraction = 0; // across the waveform
    };
    std::optional<Hit> hitAt(QPointF point, const QList<MurvexAttachment> &attachments, double windowWidth,
                             QPointF origin, double columnWidth, bool mine) const;

private:
    void paintPhoto(QPainter *painter, const MurvexAttachment &a, const QRectF &r) const;
    void paintVideo(QPainter *painter, const MurvexAttachment &a, const QRectF &r) const;
    void paintAudio(QPainter *painter, const MurvexAttachment &a, const QRectF &r, bool mine) const;
    void paintFile(QPainter *painter, const MurvexAttachment &a, const QRectF &r, bool mine) const;

    ChatMediaLibrary *library_;
};

} // namespace vardek::murvex
