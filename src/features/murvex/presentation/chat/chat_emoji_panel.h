#pragma once

// The emoji picker: a search field over a grid of emoji in sections (the recent ones, then four
// fixed categories). On this desktop build it floats as a popover next to the composer's Emoji
// button (`ChatEmojiAnchor`); a click outside it dismisses it.

#include <QFrame>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;

namespace vardek::murvex {

class ChatEmojiPanel : public QFrame {
    Q_OBJECT
public:
    ChatEmojiPanel(std::function<void(const QString &)> onPick, QStringList recent, QWidget *parent = nullptr);

    void setRecent(QStringList recent);
    QLineEdit *searchField() const { return search_; }
    QListWidget *grid() const { return grid_; }
    // The emoji the grid shows now, in order (the section titles left out).
    QStringList shownEmoji() const;
    // Filtering while the search text, trimmed, is non-empty.
    bool filtering() const;

private:
    void rebuild();

    std::function<void(const QString &)> onPick_;
    QStringList recent_;
    QLineEdit *search_;
    QListWidget *grid_;
};

// Hangs the panel next to the emoji button while `open` holds, takes it down otherwise.
class ChatEmojiAnchor : public QObject {
    Q_OBJECT
public:
    ChatEmojiAnchor(QWidget *button, std::function<void(const QString &)> onPick, std::function<void()> onDismiss);
    ~ChatEmojiAnchor() override;

    void setOpen(bool open, const QStringList &recent);
    ChatEmojiPanel *panel() const { return panel_; }
    bool showing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *button_;
    std::function<void(const QString &)> onPick_;
    std::function<void()> onDismiss_;
    ChatEmojiPanel *panel_ = nullptr;
    bool open_ = false;
};

} // namespace vardek::murvex
