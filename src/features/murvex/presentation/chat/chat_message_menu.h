#pragma once

// The message menu beside a bubble: the row of quick reactions on a pill (when the message may be
// reacted to) over a 200 px card of actions, 42 px a row, placed below the bubble or above it near
// the window's bottom edge and held 8 px inside the window. It covers the window with a
// transparent layer: a press outside the menu or Escape closes it without a choice. A choice is
// the entry's value, or "react:" and the emoji; the menu then deletes itself.

#include "features/murvex/domain/chat_bubble_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vardek::murvex {

class ChatMessageMenu : public QWidget {
    Q_OBJECT
public:
    // `bubble` in the window's coordinates.
    ChatMessageMenu(QWidget *window, const QRectF &bubble, bool mine, QList<ChatMenuEntry> entries);

    // Opens the menu over `anchor`'s window; `done` gets the chosen value, or none when it closed
    // without one. Returns null (and calls nothing) for no entries.
    static ChatMessageMenu *open(QWidget *anchor, const QRectF &bubbleInAnchor, bool mine, QList<ChatMenuEntry> entries,
                                 std::function<void(std::optional<QString>)> done);

    // The menu's box in the window, the pill's (empty without reactions) and each action's row.
    QRectF menuRect() const;
    QRectF pillRect() const;
    QList<QRectF> actionRects() const;
    QList<QRectF> reactionRects() const;
    const QList<ChatMenuEntry> &actions() const { return actions_; }

    // Ends the menu with a value (or none).
    void choose(const std::optional<QString> &value);

signals:
    void finished(const std::optional<QString> &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The value under a point, if any.
    std::optional<QString> valueAt(QPointF point) const;

    QRectF bubble_;
    bool mine_;
    bool reactions_ = false;
    QList<ChatMenuEntry> actions_;
    QPointF topLeft_;
    std::optional<QString> hovered_;
    int current_ = -1;
    bool done_ = false;
};

} // namespace vardek::murvex
