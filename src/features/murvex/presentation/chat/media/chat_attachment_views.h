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
#include <QString>

#include <optional>

class QPainter;
class QPainterPath;

namespace vardek::murvex {

class ChatMediaLibrary;

class ChatAttachments {
public:
    // Without a library every view shows its loading look.
    explicit ChatAttachments(ChatMediaLibrary *library) : library_(library) {}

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
    // The part of one view (at `view`) under `point`; the index is left to the caller.
    Hit partAt(const MurvexAttachment &attachment, const QRectF &view, QPointF point) const;
    // The share of a voice note's waveform left of `x` (0 to 1) while scrubbing: the pointer may
    // leave the waveform; none for a view without one.
    std::optional<double> waveformFraction(const MurvexAttachment &attachment, const QRectF &view, double x) const;

    // One view as a bubble's column draws it.
    void paintView(QPainter *painter, const MurvexAttachment &attachment, const QRectF &view, bool mine) const;
    // A photo framed by its 12 px corners, or by `clip` (the bubble's outline at the end of a run),
    // whose whole area the picture then covers.
    void paintPhoto(QPainter *painter, const MurvexAttachment &a, const QRectF &r, const QPainterPath *clip = nullptr) const;
    // A video tile with `radius` corners and, when given, its length as a badge at the bottom left.
    void paintVideo(QPainter *painter, const MurvexAttachment &a, const QRectF &r, double radius = 14,
                    const std::optional<QString> &clock = std::nullopt) const;

private:
    void paintAudio(QPainter *painter, const MurvexAttachment &a, const QRectF &r, bool mine) const;
    void paintFile(QPainter *painter, const MurvexAttachment &a, const QRectF &r, bool mine) const;

    ChatMediaLibrary *library_;
};

} // namespace vardek::murvex
