/*
 * Lays out and paints a scrollable grid of emoji, wraps it with a search field and category bar,
 * and floats the result over the window that holds an emoji button. The panel's rebuild() feeds
 * the grid either one section per category or a single search result, and the grid turns those
 * lists into cell rectangles that painting and hit testing share. A click on a cell travels
 * through picked() to the panel's onPick_ callback. The anchor creates the panel on the first
 * opening, then places, shows or hides it in sync(), and watches application events for presses
 * that should dismiss it.
 */
#include "features/murvex/presentation/chat/chat_emoji_panel.h"

#include "features/murvex/presentation/chat/chat_chrome.h"

#include "features/murvex/presentation/chat/chat_emoji_font.h"

#include "core/theme/app_colors.h"
#include "features/murvex/domain/chat_emoji_panel_rules.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vardek::murvex {

namespace {

// Key of a dynamic property set on widgets by joinChatEmojiTapGroup and read back in inTapGroup; a
// widget that never had it set reads as false.
constexpr auto kTapGroupProperty = "chatEmojiTapGroup";

QString categoryButtonStyle(bool selected)
{
    return QStringLiteral("QToolButton { border: none; border-radius: 8px; background: %1; font-size: 16px; }"
                          "QToolButton:hover { background: rgba(23, 23, 23, 20); }")
        .arg(selected ? AppColors::surfaceHigh.name() : QStringLiteral("transparent"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ChatEmojiGridView

ChatEmojiGridView::ChatEmojiGridView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emoji-grid"));
    // Without tracking, move events arrive only while a button is held, and the hover highlight
    // would not follow a free pointer.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChatEmojiGridView::setSections(QList<QStringList> sections)
{
    sections_ = std::move(sections);
    searching_ = false;
    relayout();
}

void ChatEmojiGridView::setResult(QStringList result)
{
    // A result is stored as one section, so the same layout, painting and hit testing serve both
    // modes. An empty result is still one section, with no cells, which is how the "No emoji"
    // state is recognised.
    sections_ = {std::move(result)};
    searching_ = true;
    relayout();
}

// Computes the layout for a width without touching the stored one, so heightForWidth can ask about
// widths the grid does not have. Cells come out in section order and form one flat list; hovered_
// and cellRect index into that list. A column step is the cell width plus a 4 px gap, a row step
// is 44 px (40 px cell, 4 px gap), and there are 8 px margins around the content.
QList<ChatEmojiGridView::Cell> ChatEmojiGridView::cellsFor(int width, QList<int> *sectionTops, int *height) const
{
    const ChatEmojiGrid grid = chatEmojiGrid(width);
    const int cell = int(grid.cellWidth);
    QList<Cell> cells;
    int y = 8;
    for (int s = 0; s < sections_.size(); ++s) {
        if (!searching_ && s > 0) {
            y += 4;
        }
        // A top is recorded for an empty section too, so that position in the list stays equal to
        // the section's index.
        if (sectionTops) {
            sectionTops->append(y);
        }
        const QStringList &list = sections_.at(s);
        for (int i = 0; i < list.size(); ++i) {
            const int row = i / grid.columns;
            const int column = i % grid.columns;
            cells.append({list.at(i), QRect(8 + column * (cell + 4), y + row * 44, cell, 40)});
        }
        if (!list.isEmpty()) {
            // The rounded-up row count times 44, less the gap after the last row. With 10 emoji in
            // 8 columns that is 2 rows, 2 * 44 - 4 = 84, so y goes from 8 to 92; the 4 px added
            // before the next section puts its top at 96.
            y += ((int(list.size()) + grid.columns - 1) / grid.columns) * 44 - 4;
        }
    }
    if (height) {
        *height = searching_ && cells.isEmpty() ? 24 + fontMetrics().height() + 24 : y + 8;
    }
    return cells;
}

void ChatEmojiGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the width decides the columns and positions, so a change of height alone keeps the
    // layout.
    if (event->size().width() != event->oldSize().width()) {
        relayout();
    }
}

void ChatEmojiGridView::relayout()
{
    tops_.clear();
    cells_ = cellsFor(std::max(width(), 1), &tops_);
    // The hovered index refers to the old cell list and may name another emoji, or none, in the
    // new one.
    hovered_ = -1;
    // Tells the surrounding layout to ask again for the size hint and height, since new sections
    // or columns change how tall the grid is.
    updateGeometry();
    update();
}

int ChatEmojiGridView::heightForWidth(int width) const
{
    int height = 0;
    cellsFor(width, nullptr, &height);
    return height;
}

QSize ChatEmojiGridView::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

QStringList ChatEmojiGridView::shownEmoji() const
{
    QStringList out;
    for (const QStringList &list : sections_) {
        out += list;
    }
    return out;
}

int ChatEmojiGridView::columns() const
{
    return chatEmojiGrid(std::max(width(), 1)).columns;
}

int ChatEmojiGridView::sectionTop(int index) const
{
    // While searching, the one section is the result list and matches no category, so there is no
    // top to give.
    return searching_ || index < 0 || index >= tops_.size() ? -1 : tops_.at(index);
}

QString ChatEmojiGridView::emojiAt(QPoint pos) const
{
    for (const Cell &c : cells_) {
        if (c.rect.contains(pos)) {
            return c.emoji;
        }
    }
    return {};
}

QRect ChatEmojiGridView::cellRect(int flatIndex) const
{
    return flatIndex >= 0 && flatIndex < cells_.size() ? cells_.at(flatIndex).rect : QRect();
}

void ChatEmojiGridView::paintEvent(QPaintEvent *event)
{
    if (cells_.isEmpty() && !sections_.isEmpty()) {
        // Laid out before the first resize.
        const_cast<ChatEmojiGridView *>(this)->cells_ = cellsFor(width(), nullptr);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (searching_ && cells_.isEmpty()) {
        // The message sits 24 px below the top, matching the 24 + text height + 24 that cellsFor
        // reports for an empty result.
        painter.setPen(AppColors::textMuted);
        painter.drawText(QRect(0, 24, width(), fontMetrics().height()), Qt::AlignCenter, QStringLiteral("No emoji"));
        return;
    }
    painter.setFont(chatEmojiFont(font(), 24));
    painter.setPen(AppColors::ink);
    for (int i = 0; i < cells_.size(); ++i) {
        const Cell &c = cells_.at(i);
        if (!c.rect.intersects(event->rect())) {
            continue;
        }
        if (i == hovered_) {
            QColor hover = AppColors::ink;
            hover.setAlphaF(0.06);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(c.rect, 12, 12);
            // The highlight was drawn without a pen; text needs one, so the ink pen is put back
            // for this emoji and the ones after it.
            painter.setPen(AppColors::ink);
        }
        painter.drawText(c.rect, Qt::AlignCenter, c.emoji);
    }
}

void ChatEmojiGridView::mouseMoveEvent(QMouseEvent *event)
{
    int hovered = -1;
    for (int i = 0; i < cells_.size(); ++i) {
        if (cells_.at(i).rect.contains(event->position().toPoint())) {
            hovered = i;
            break;
        }
    }
    // Moves within the same cell change nothing, so the cursor and the repaint are touched only
    // when the pointer crosses into another cell or a gap.
    if (hovered != hovered_) {
        hovered_ = hovered;
        setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void ChatEmojiGridView::leaveEvent(QEvent *)
{
    if (hovered_ >= 0) {
        hovered_ = -1;
        update();
    }
}

void ChatEmojiGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The place of the release decides the pick; a release in a gap or margin gives an empty
    // string and emits nothing.
    const QString emoji = emojiAt(event->position().toPoint());
    if (!emoji.isEmpty()) {
        emit picked(emoji);
    }
}

// ---------------------------------------------------------------------------------------------
// ChatEmojiPanel

ChatEmojiPanel::ChatEmojiPanel(std::function<void(const QString &)> onPick, QStringList recent, QWidget *parent,
                               std::function<void()> onDelete)
    : QFrame(parent), onPick_(std::move(onPick)), recent_(std::move(recent))
{
    setObjectName(QStringLiteral("emoji-panel-surface"));
    setStyleSheet(QStringLiteral("#emoji-panel-surface { background: white; border: 1px solid rgba(231, 229, 226, 217);"
                                 " border-radius: 16px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("emoji-search"));
    search_->setPlaceholderText(QStringLiteral("Search emoji"));
    search_->setClearButtonEnabled(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 0, 8, 0);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 5, 8, 5);
    bar->setSpacing(4);
    const QList<ChatEmojiCategory> &categories = chatEmojiCategories();
    for (int i = 0; i < categories.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("emoji-category-") + categories.at(i).label.section(QLatin1Char(' '), 0, 0));
        button->setText(categories.at(i).icon);
        button->setToolTip(categories.at(i).label);
        button->setFixedSize(32, 32);
        button->setFont(chatEmojiFont(font(), 16));
        button->setCursor(Qt::PointingHandCursor);
        // The button's index doubles as the section index, because rebuild() makes one section for
        // each category in the same order.
        connect(button, &QToolButton::clicked, this, [this, i] { showSection(i); });
        bar->addWidget(button);
        categories_ << button;
    }
    bar->addStretch(1);
    if (onDelete) {
        delete_ = new QToolButton(this);
        delete_->setObjectName(QStringLiteral("emoji-delete"));
        delete_->setIcon(chatGlyphIcon(KitGlyph::backspace, 20, AppColors::textMuted));
        delete_->setIconSize(QSize(20, 20));
        delete_->setAutoRaise(true);
        delete_->setToolTip(QStringLiteral("Delete"));
        delete_->setFixedSize(32, 32);
        connect(delete_, &QToolButton::clicked, this, [onDelete] { onDelete(); });
        bar->addWidget(delete_);
    }
    column->addLayout(bar);

    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                        "QScrollBar:vertical { width: 3px; margin: 6px 2px 6px 0; background: transparent; }"
                                        "QScrollBar::handle:vertical { background: rgba(23, 23, 23, 41); border-radius: 1px; }"
                                        "QScrollBar::handle:vertical:hover { background: rgba(23, 23, 23, 71); }"
                                        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    grid_ = new ChatEmojiGridView;
    // The scroll area takes ownership of the grid, which was created without a parent. With a
    // resizable widget it also sets the grid's width, which drives the relayout.
    area_->setWidget(grid_);
    column->addWidget(area_, 1);
    connect(grid_, &ChatEmojiGridView::picked, this, [this](const QString &emoji) {
        if (onPick_) {
            onPick_(emoji);
        }
    });
    connect(search_, &QLineEdit::textChanged, this, &ChatEmojiPanel::onQuery);
    resize(416, int(kEmojiPanelHeight));
    rebuild();
}

void ChatEmojiPanel::onQuery()
{
    rebuild();
}

void ChatEmojiPanel::setRecent(QStringList recent)
{
    recent_ = std::move(recent);
    rebuild();
}

bool ChatEmojiPanel::filtering() const
{
    // Text made only of spaces does not count as a search, so the categories stay on show.
    return !search_->text().trimmed().isEmpty();
}

QStringList ChatEmojiPanel::shownEmoji() const
{
    return grid_->shownEmoji();
}

int ChatEmojiPanel::sectionTop(int index) const
{
    return grid_->sectionTop(index);
}

void ChatEmojiPanel::showSection(int index)
{
    // Read before the field is cleared, because clear() emits textChanged and so runs rebuild() at
    // once, after which filtering() is already false.
    const bool wasSearching = filtering();
    if (!search_->text().trimmed().isEmpty()) {
        search_->clear();
    }
    selected_ = index;
    // The rebuild caused by clearing the search ran with the old selected_, so the buttons are
    // styled again with the new one.
    for (int i = 0; i < categories_.size(); ++i) {
        categories_.at(i)->setStyleSheet(categoryButtonStyle(i == selected_));
    }
    if (wasSearching) {
        return; // the section was not laid out when the tap came
    }
    const int top = grid_->sectionTop(index);
    if (top < 0) {
        return;
    }
    QScrollBar *bar = area_->verticalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // A section near the end may not be able to reach the top of the view. If the scroll range
    // ends at 700 and the section starts at 850, the animation stops at 700.
    animation->setEndValue(std::min(top, bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatEmojiPanel::rebuild()
{
    for (int i = 0; i < categories_.size(); ++i) {
        categories_.at(i)->setStyleSheet(categoryButtonStyle(i == selected_));
    }
    if (filtering()) {
        grid_->setResult(chatEmojiSearch(search_->text(), recent_));
        return;
    }
    QList<QStringList> sections;
    for (const ChatEmojiCategory &category : chatEmojiCategories()) {
        // The category labelled "recent" is filled from the caller's list; the others bring their
        // own emoji. An empty recent list still adds a section, which keeps the later indexes in
        // step with the buttons.
        sections << (category.label == QLatin1String("recent") ? recent_ : category.emoji);
    }
    grid_->setSections(sections);
}

// ---------------------------------------------------------------------------------------------
// ChatEmojiAnchor

void joinChatEmojiTapGroup(QWidget *view)
{
    view->setProperty(kTapGroupProperty, true);
}

ChatEmojiAnchor::ChatEmojiAnchor(QWidget *button, std::function<void(const QString &)> onPick, std::function<void()> onDismiss)
    : QObject(button), button_(button), onPick_(std::move(onPick)), onDismiss_(std::move(onDismiss))
{
    joinChatEmojiTapGroup(button_);
    button_->installEventFilter(this);
}

ChatEmojiAnchor::~ChatEmojiAnchor()
{
    qApp->removeEventFilter(this);
    // The panel may be parentless or a child of the window. If the window has already deleted it,
    // the QPointer is null and this delete does nothing.
    delete panel_.data();
}

bool ChatEmojiAnchor::showing() const
{
    return panel_ && panel_->isVisible();
}

QRect ChatEmojiAnchor::frame() const
{
    return panel_ ? panel_->geometry() : QRect();
}

void ChatEmojiAnchor::setOpen(bool open, const QStringList &recent)
{
    open_ = open;
    if (open) {
        if (!panel_) {
            // The panel is made on first use and starts without a parent; sync() moves it into the
            // button's window.
            panel_ = new ChatEmojiPanel(onPick_, recent);
            joinChatEmojiTapGroup(panel_);
        } else {
            // The panel is reused between openings, so text left in its search field still filters
            // the grid here.
            panel_->setRecent(recent);
        }
    }
    sync();
    if (showing()) {
        panel_->searchField()->setFocus();
    }
}

void ChatEmojiAnchor::sync()
{
    if (!panel_) {
        return;
    }
    // open_ is the wish and visibility is the outcome: with the button hidden the panel goes away
    // but open_ stays set, so the button's next Show event can bring it back.
    if (!open_ || !routeIsCurrent()) {
        hidePortal();
        return;
    }
    QWidget *window = button_->window();
    // The button's window is looked up on each call, as the button may have been moved to another
    // one. setParent also hides the panel, which is why show() has to come after it.
    if (panel_->parentWidget() != window) {
        panel_->setParent(window);
        window_ = window;
        window->installEventFilter(this);
    }
    place();
    panel_->show();
    panel_->raise();
    // Installed application-wide because an outside press can land on any widget. Installing the
    // same filter again only moves it to the front, so repeated calls do not stack it.
    qApp->installEventFilter(this);
}

bool ChatEmojiAnchor::routeIsCurrent() const
{
    // A page that another page covers is hidden, and its emoji button with it.
    return button_->isVisible();
}

void ChatEmojiAnchor::hidePortal()
{
    if (!panel_) {
        return;
    }
    panel_->hide();
    qApp->removeEventFilter(this);
}

void ChatEmojiAnchor::place()
{
    QWidget *window = button_->window();
    const QRect anchor(button_->mapTo(window, QPoint(0, 0)), button_->size());
    // The shell falls back to the button's own rectangle when no ancestor below the window is
    // named "composer-shell". Both rectangles are in window coordinates, as is the panel's
    // geometry once the window is its parent.
    QRectF shell = anchor;
    for (QWidget *w = button_; w && w != window; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("composer-shell")) {
            shell = QRectF(w->mapTo(window, QPoint(0, 0)), w->size());
            break;
        }
    }
    const bool popover = emojiPanelUsesPopover(true, window->width());
    const EmojiPanelFrame frame = emojiPanelFrame(anchor, EmojiPanelInsets{}, popover, window->size(), shell);
    panel_->setGeometry(frame.toAlignedRect());
}

bool ChatEmojiAnchor::inTapGroup(QWidget *widget) const
{
    // Walks up through the parents, so marking the panel covers the search field, buttons and grid
    // inside it. The message field is recognised by its object name instead of the property.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kTapGroupProperty).toBool() || w->objectName() == QLatin1String("composer-field")) {
            return true;
        }
    }
    return false;
}

bool ChatEmojiAnchor::eventFilter(QObject *watched, QEvent *event)
{
    // The application filter sees presses for every object, including window objects that are not
    // widgets; the type check must pass before the cast to QWidget.
    if (event->type() == QEvent::MouseButtonPress && showing() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // An ignored press travels up to the parents as the same event: judge it once, where it
        // landed.
        const auto *press = static_cast<QMouseEvent *>(event);
        // The pointer is only compared, never followed, since that event may be long gone. The
        // timestamp is compared as well because a later event can reuse the same address.
        if (press == lastPress_ && press->timestamp() == lastPressTime_) {
            return false;
        }
        lastPress_ = press;
        lastPressTime_ = press->timestamp();
        // Presses in other windows leave the panel open. This code does not hide the panel itself;
        // that happens through setOpen(false).
        if (widget->window() == button_->window() && !inTapGroup(widget)) {
            // A press outside the panel, its button and the message field: the composer closes it.
            if (onDismiss_) {
                onDismiss_();
            }
        }
        // The press is not consumed, so whatever was clicked outside the panel still reacts to it.
        return false;
    }
    if (watched == button_) {
        if (event->type() == QEvent::Hide && panel_) {
            // Another page over the chat: the panel goes, the composer keeps its flag.
            panel_->hide();
        } else if (event->type() == QEvent::Show && open_) {
            sync();
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && showing()) {
            place();
        }
    } else if (watched == window_ && event->type() == QEvent::Resize && showing()) {
        // The panel's place depends on the window's size, so it is worked out again even when the
        // button has not moved.
        place();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vardek::murvex
