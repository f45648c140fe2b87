#include "features/murvex/presentation/chat/chat_emoji_panel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vardek::murvex {

namespace {

struct EmojiEntry {
    const char16_t *emoji;
    const char *name;
};

struct EmojiSection {
    const char *title;
    QList<EmojiEntry> entries;
};

const QList<EmojiSection> &sections()
{
    static const QList<EmojiSection> all{
        {"Smileys",
         {{u"😀", "grinning face"}, {u"😂", "tears of joy"}, {u"🙂", "slightly smiling face"}, {u"😉", "winking face"},
          {u"😊", "smiling eyes"}, {u"😍", "heart eyes"}, {u"🤔", "thinking face"}, {u"😅", "sweat smile"},
          {u"😮", "open mouth"}, {u"😢", "crying face"}, {u"😡", "angry face"}, {u"😴", "sleeping face"}}},
        {"People",
         {{u"👍", "thumbs up"}, {u"👎", "thumbs down"}, {u"👏", "clapping hands"}, {u"🙌", "raising hands"},
          {u"🙏", "folded hands"}, {u"👋", "waving hand"}, {u"💪", "flexed biceps"}, {u"✍️", "writing hand"},
          {u"🧑‍🎓", "student"}, {u"🧑‍🏫", "teacher"}, {u"👀", "eyes"}, {u"🤝", "handshake"}}},
        {"Nature and food",
         {{u"🌱", "seedling"}, {u"🌻", "sunflower"}, {u"🌍", "globe"}, {u"⭐", "star"}, {u"🔥", "fire"},
          {u"🌈", "rainbow"}, {u"🍎", "apple"}, {u"☕", "coffee"}, {u"🍕", "pizza"}, {u"🎂", "cake"}}},
        {"Objects and symbols",
         {{u"🎉", "party popper"}, {u"📚", "books"}, {u"📝", "memo"}, {u"💡", "light bulb"}, {u"📎", "paperclip"},
          {u"⏰", "alarm clock"}, {u"✅", "check mark"}, {u"❌", "cross mark"}, {u"❓", "question mark"},
          {u"❤️", "red heart"}, {u"💯", "hundred points"}, {u"1️⃣", "keycap one"}}},
    };
    return all;
}

void addTitle(QListWidget *grid, const QString &title)
{
    auto *item = new QListWidgetItem(title, grid);
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(QSize(grid->viewport()->width() - 8, 22));
}

void addEmoji(QListWidget *grid, const QString &emoji, const QString &name)
{
    auto *item = new QListWidgetItem(emoji, grid);
    item->setData(Qt::UserRole, emoji);
    item->setToolTip(name);
    item->setTextAlignment(Qt::AlignCenter);
    item->setSizeHint(QSize(36, 36));
    QFont font = item->font();
    font.setPixelSize(22);
    item->setFont(font);
}

} // namespace

ChatEmojiPanel::ChatEmojiPanel(std::function<void(const QString &)> onPick, QStringList recent, QWidget *parent)
    : QFrame(parent), onPick_(std::move(onPick)), recent_(std::move(recent))
{
    setObjectName(QStringLiteral("chat-emoji-panel"));
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search emoji"));
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    grid_ = new QListWidget(this);
    grid_->setViewMode(QListView::IconMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(false);
    grid_->setSpacing(2);
    column->addWidget(grid_, 1);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(grid_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString emoji = item->data(Qt::UserRole).toString();
        if (!emoji.isEmpty() && onPick_) {
            onPick_(emoji);
        }
    });
    resize(340, 320);
    rebuild();
}

void ChatEmojiPanel::setRecent(QStringList recent)
{
    recent_ = std::move(recent);
    rebuild();
}

bool ChatEmojiPanel::filtering() const
{
    return !search_->text().trimmed().isEmpty();
}

QStringList ChatEmojiPanel::shownEmoji() const
{
    QStringList out;
    for (int i = 0; i < grid_->count(); ++i) {
        const QString emoji = grid_->item(i)->data(Qt::UserRole).toString();
        if (!emoji.isEmpty()) {
            out.append(emoji);
        }
    }
    return out;
}

void ChatEmojiPanel::rebuild()
{
    grid_->clear();
    const QString query = search_->text().trimmed();
    if (!query.isEmpty()) {
        for (const EmojiSection &section : sections()) {
            for (const EmojiEntry &entry : section.entries) {
                const QString name = QString::fromLatin1(entry.name);
                if (name.contains(query, Qt::CaseInsensitive)) {
                    addEmoji(grid_, QString::fromUtf16(entry.emoji), name);
                }
            }
        }
        return;
    }
    if (!recent_.isEmpty()) {
        addTitle(grid_, QStringLiteral("Recent"));
        for (const QString &emoji : recent_) {
            addEmoji(grid_, emoji, emoji);
        }
    }
    for (const EmojiSection &section : sections()) {
        addTitle(grid_, QString::fromLatin1(section.title));
        for (const EmojiEntry &entry : section.entries) {
            addEmoji(grid_, QString::fromUtf16(entry.emoji), QString::fromLatin1(entry.name));
        }
    }
}

// ---------------------------------------------------------------------------------------------

ChatEmojiAnchor::ChatEmojiAnchor(QWidget *button, std::function<void(const QString &)> onPick, std::function<void()> onDismiss)
    : QObject(button), button_(button), onPick_(std::move(onPick)), onDismiss_(std::move(onDismiss))
{
    button_->installEventFilter(this);
}

ChatEmojiAnchor::~ChatEmojiAnchor()
{
    delete panel_;
}

bool ChatEmojiAnchor::showing() const
{
    return panel_ && panel_->isVisible();
}

void ChatEmojiAnchor::setOpen(bool open, const QStringList &recent)
{
    open_ = open;
    if (!open) {
        if (panel_) {
            panel_->hide();
        }
        return;
    }
    if (!panel_) {
        panel_ = new ChatEmojiPanel(onPick_, recent);
        panel_->setWindowFlags(Qt::Popup);
        // The click on the emoji button that closes the popover is not a second click on it.
        panel_->setAttribute(Qt::WA_NoMouseReplay);
        panel_->installEventFilter(this);
    } else {
        panel_->setRecent(recent);
    }
    if (!button_->isVisible()) {
        return; // shown again when the button is
    }
    place();
    panel_->show();
    panel_->searchField()->setFocus();
}

void ChatEmojiAnchor::place()
{
    // Above the button, its right edge at the button's, kept on the button's screen.
    const QPoint topRight = button_->mapToGlobal(QPoint(button_->width(), 0));
    QRect frame(QPoint(topRight.x() - panel_->width(), topRight.y() - panel_->height() - 4), panel_->size());
    if (const QScreen *screen = button_->screen()) {
        const QRect area = screen->availableGeometry();
        if (frame.top() < area.top()) {
            frame.moveTop(button_->mapToGlobal(QPoint(0, button_->height())).y() + 4);
        }
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
    }
    panel_->move(frame.topLeft());
}

bool ChatEmojiAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panel_ && event->type() == QEvent::Hide && open_) {
        // Closed from outside (a click elsewhere, Escape): the composer closes the picker.
        open_ = false;
        if (onDismiss_) {
            onDismiss_();
        }
    } else if (watched == button_) {
        if (event->type() == QEvent::Hide && showing()) {
            // The page went away under the popover: take it down, keep the picker's state.
            const bool wasOpen = open_;
            open_ = false;
            panel_->hide();
            open_ = wasOpen;
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && showing()) {
            place();
        } else if (event->type() == QEvent::Show && open_ && panel_ && !panel_->isVisible()) {
            place();
            panel_->show();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vardek::murvex
