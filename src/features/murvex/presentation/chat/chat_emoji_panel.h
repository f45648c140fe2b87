#pragma once

// The emoji picker: a search field, a bar of five category buttons (the recent emoji, then four
// fixed categories) and a painted grid of emoji in sections. On this desktop build it floats in
// the window beside the composer's emoji button (`ChatEmojiAnchor`), placed by `emojiPanelFrame`;
// a press outside the panel, the emoji button and the message field (the tap group) closes it.

#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLineEdit;
class QScrollArea;
class QToolButton;

namespace vardek::murvex {

class ChatEmojiGridView;

class ChatEmojiPanel : public QFrame {
    Q_OBJECT
public:
    // onDelete: the panel's delete key (absent: no "Delete" button).
    ChatEmojiPanel(std::function<void(const QString &)> onPick, QStringList recent, QWidget *parent = nullptr,
                   std::function<void()> onDelete = {});

    void setRecent(QStringList recent);
    QLineEdit *searchField() const { return search_; }
    ChatEmojiGridView *grid() const { return grid_; }
    QScrollArea *gridArea() const { return area_; }
    QList<QToolButton *> categoryButtons() const { return categories_; }
    QToolButton *deleteButton() const { return delete_; }
    int selectedCategory() const { return selected_; }
    // The emoji the grid shows now, in order.
    QStringList shownEmoji() const;
    // Filtering while the search text, trimmed, is non-empty.
    bool filtering() const;
    // A category button's tap: clears a search, selects the category and, when its section is laid
    // out, scrolls to it over 180 ms.
    void showSection(int index);
    // The grid position of a category's section (-1 while searching).
    int sectionTop(int index) const;

private:
    // Every change of the search text: the sectioned grid or the search results.
    void onQuery();
    void rebuild();

    std::function<void(const QString &)> onPick_;
    QStringList recent_;
    QLineEdit *search_;
    QList<QToolButton *> categories_;
    QToolButton *delete_ = nullptr;
    QScrollArea *area_;
    ChatEmojiGridView *grid_;
    int selected_ = 0;
};

// The grid: sections of 40 × 40 cells (no titles), or the search result, or "No emoji".
class ChatEmojiGridView : public QWidget {
    Q_OBJECT
public:
    explicit ChatEmojiGridView(QWidget *parent = nullptr);

    void setSections(QList<QStringList> sections);
    void setResult(QStringList result);
    QStringList shownEmoji() const;
    int columns() const;
    int sectionTop(int index) const;
    // The emoji of the cell at `pos`, empty outside the cells.
    QString emojiAt(QPoint pos) const;
    QRect cellRect(int flatIndex) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void picked(const QString &emoji);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Cell {
        QString emoji;
        QRect rect;
    };
    QList<Cell> cellsFor(int width, QList<int> *sectionTops = nullptr, int *height = nullptr) const;
    void relayout();

    QList<QStringList> sections_;
    bool searching_ = false;
    QList<Cell> cells_;
    QList<int> tops_;
    int hovered_ = -1;
};

// Marks a view as part of the emoji panel's tap group: a press on it does not close the panel.
void joinChatEmojiTapGroup(QWidget *view);

// Shows the panel in the window beside the emoji button while `open` holds.
class ChatEmojiAnchor : public QObject {
    Q_OBJECT
public:
    ChatEmojiAnchor(QWidget *button, std::function<void(const QString &)> onPick, std::function<void()> onDismiss);
    ~ChatEmojiAnchor() override;

    void setOpen(bool open, const QStringList &recent);
    ChatEmojiPanel *panel() const { return panel_; }
    bool showing() const;
    // The panel's frame in the window now.
    QRect frame() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void sync();
    bool routeIsCurrent() const;
    void hidePortal();
    bool inTapGroup(QWidget *widget) const;

    QWidget *button_;
    std::function<void(const QString &)> onPick_;
    std::function<void()> onDismiss_;
    QPointer<ChatEmojiPanel> panel_;
    QPointer<QWidget> window_;
    bool open_ = false;
    const QEvent *lastPress_ = nullptr;
    quint64 lastPressTime_ = 0;
};

} // namespace vardek::murvex
