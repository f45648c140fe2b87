#pragma once

// The small pieces every chat view shares: the chat's colours, the kit's glyphs drawn in one
// colour, the round and rounded hover highlight of the chat's buttons, and the transcript's
// overlays and placeholders (the day chip, the "Earlier messages" pill, the new-messages chip, the
// latest-messages button, the pulsing placeholder and the empty transcript).

#include "core/theme/app_colors.h"
#include "core/widgets/base/kit_glyphs.h"
#include "features/murvex/domain/course_chat_timeline.h"

#include <QAbstractButton>
#include <QPixmap>

#include <optional>
#include <QWidget>

class QVariantAnimation;

namespace vardek::murvex {

// The chat's colours in a colour scheme. The app has one light scheme, so these are the light
// values: the canvas behind the transcript, the time and secondary text, a deleted bubble's fill.
constexpr QColor chatCanvasOf(const AppColorScheme &) { return argbColor(0xFFE8E6E2); }
constexpr QColor chatTimeOf(const AppColorScheme &) { return argbColor(0xFF667781); }
constexpr QColor chatDeletedFill(const AppColorScheme &) { return argbColor(0xFFF7F9FC); }
inline constexpr QColor kChatInk = argbColor(0xFF111B21);
inline constexpr QColor kChatOwnFill = argbColor(0xFFC5DCF7);
// The soft shadow of the chips and buttons over the transcript.
inline constexpr QColor kChatSoftShadow = argbColor(0x14111B21);
// The bubble shadow: 0xFF0B141A at 13 %.
QColor chatBubbleShadow();
// `base` with 0xFF0B141A (outgoing) or 0xFF5E6A75 (incoming) at 1.5 % laid over it.
QColor chatMessageHoverColor(const QColor &base, bool outgoing);
// The composer panel's look in a colour scheme: its fill, its corners, a 1 px border and one
// shadow drawn offset (the light values, as for the colours above).
struct ChatPanelDecoration {
    QColor fill;
    double radius = 24;
    QColor border;
    QColor shadow;
    QPointF shadowOffset;
};
ChatPanelDecoration chatComposerPanel(const AppColorScheme &scheme);
// The colour `t` (0..1) of the way from `from` to `to`, every channel alpha included.
QColor chatColorBetween(const QColor &from, const QColor &to, double t);

// A colour that fades to each new colour it is given over 120 ms with an ease-out curve, starting
// from the colour it shows at that moment (the hover tint and the jump highlight of a bubble).
class ChatColorFade {
public:
    static constexpr qint64 kDurationMs = 120;
    explicit ChatColorFade(const QColor &color = QColor()) : from_(color), to_(color) {}

    QColor target() const { return to_; }
    QColor colorAt(qint64 nowMs) const;
    bool runningAt(qint64 nowMs) const;
    // From the colour shown at `nowMs` to `color` (nothing when it is already the target).
    void retarget(const QColor &color, qint64 nowMs);

private:
    QColor from_;
    QColor to_;
    std::optional<qint64> start_;
};

// The glyph of a quote's caption ("Voice message", "Photo", a file name…), or none.
std::optional<KitGlyph> chatCaptionGlyph(ReplyCaptionIcon icon);

// A kit glyph in `color` at `size` logical pixels (kept once drawn).
QPixmap chatGlyph(KitGlyph glyph, int size, const QColor &color, qreal devicePixelRatio = 1.0);
// The glyph as an icon for a button (drawn for 1× and 2× screens).
QIcon chatGlyphIcon(KitGlyph glyph, int size, const QColor &color);
// The glyph centred in `box`, `size` pixels square.
void paintChatGlyph(QPainter &painter, KitGlyph glyph, const QRectF &box, int size, const QColor &color);

// An icon button of the chat: the glyph in its colour and, while the pointer is over it, a highlight
// (a circle, or a rectangle with `radius` corners) in the on-surface colour at 8 % unless another is
// set. Tab focus only; a ring in the primary colour while it has the focus.
class ChatIconButton : public QAbstractButton {
    Q_OBJECT
public:
    ChatIconButton(KitGlyph glyph, const QString &tooltip, QWidget *parent = nullptr);

    void setGlyph(KitGlyph glyph);
    KitGlyph glyph() const { return glyph_; }
    void setGlyphColor(const QColor &color);
    QColor glyphColor() const { return color_; }
    void setGlyphSize(int size);
    void setHoverColor(const QColor &color);
    // A fill behind the glyph at all times (a badge over a photo).
    void setBackgroundColor(const QColor &color);
    // A rectangle with these corners instead of a circle.
    void setHoverRadius(double radius);
    // The button's name for its tooltip and assistive technology.
    void setLabel(const QString &label);
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool keyboardFocus_ = false;
    KitGlyph glyph_;
    QColor color_ = kChatInk;
    QColor hover_;
    QColor background_ = Qt::transparent;
    int glyphSize_ = 22;
    std::optional<double> radius_;
    bool hovered_ = false;
};

// The day of the messages as a pill: white at 60 %, the label in 11 px medium text in the time
// colour, letter spacing 0.15, 8 × 3 px inside.
QSizeF chatDayChipSize(const QString &label, const QFont &base);
void paintChatDayChip(QPainter &painter, const QRectF &box, const QString &label, const QFont &base);

// The sticky day chip over the transcript; it lets the pointer through.
class ChatDayChip : public QWidget {
    Q_OBJECT
public:
    explicit ChatDayChip(QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QString label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
};

// "Earlier messages" with a small spinner, on a surface-coloured pill with the bubble shadow.
class ChatEarlierPill : public QWidget {
    Q_OBJECT
public:
    explicit ChatEarlierPill(QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *spin_;
};

// The new-messages chip: a stadium with a soft shadow, the label in 12 px medium secondary text,
// 12 × 6 px inside; the whole chip takes the click and shows the hover highlight (20 px corners).
class ChatJumpChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChatJumpChip(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool hovered_ = false;
};

// "Latest messages": a 40 px circle with a down arrow and the soft shadow, filled with the surface
// colour, or the raised container colour while the pointer is over it.
class ChatLatestButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChatLatestButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }
    bool hovered() const { return hovered_; }
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool hovered_ = false;
};

// The transcript's pulsing placeholder while the first messages load: inset like the transcript
// (28 px at the top, 12 px at the bottom), a 72 × 22 pill, 22 px below it two incoming bubbles at
// the left (220 × 42 and 156 × 36, 8 px apart), at the bottom two outgoing ones at the right
// (188 × 36 and 248 × 54, 6 px apart); 12 px corners.
class ChatSkeletonShapes : public QWidget {
    Q_OBJECT
public:
    explicit ChatSkeletonShapes(QWidget *parent = nullptr);
    // The shapes for a transcript of this size (for the pictures and the tests).
    static QList<QRectF> shapes(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;
};
// The shapes inside the kit's pulse.
QWidget *createChatSkeleton(QWidget *parent = nullptr);

// "No messages yet": a chat-bubble outline over the text, centred, at most 360 px wide.
class ChatEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit ChatEmptyView(QWidget *parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vardek::murvex
