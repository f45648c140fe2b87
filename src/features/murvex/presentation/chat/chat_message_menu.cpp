/*
 * Shows a one-shot popup over the whole window and lets the user pick a quick reaction or an
 * action for one bubble. The constructor splits the entries into a reactions flag and a list of
 * actions and fixes the position. The rect methods derive the geometry from that state on every
 * call, and painting and hit testing both use them, so what is drawn is also what can be clicked.
 * Mouse, keyboard, a window resize and the page overlay callback end in choose, which emits
 * finished once and schedules deletion.
 */
#include "features/murvex/presentation/chat/chat_message_menu.h"

#include "features/murvex/presentation/chat/chat_chrome.h"

#include "core/theme/app_colors.h"
#include "core/widgets/pages/page_overlays.h"
#include "features/murvex/presentation/chat/chat_emoji_font.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace vardek::murvex {

namespace {

// These sizes are local to this file and are not passed to chatMenuPosition, so a change here does
// not reach the placement by itself.
constexpr double kRow = 42;
constexpr double kPillHeight = 46;
constexpr double kPillGap = 6;
constexpr double kEmojiCell = 36;

// Every value not listed gets the delete icon, so a new kind of action needs its own branch here.
KitGlyph glyphFor(const QString &value)
{
    if (value == QLatin1String("reply")) {
        return KitGlyph::reply;
    }
    if (value == QLatin1String("select")) {
        return KitGlyph::checkCircle;
    }
    if (value == QLatin1String("edit")) {
        return KitGlyph::edit;
    }
    if (value == QLatin1String("copy")) {
        return KitGlyph::contentCopy;
    }
    return KitGlyph::deleteOutline;
}

QFont sized(QFont font, int pixels, int weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void paintPanel(QPainter &p, const QRectF &box, double radius)
{
    p.setPen(Qt::NoPen);
    // The shadow is the panel's shape moved 2 px down, painted first so that the panel covers all
    // but its lower edge.
    p.setBrush(AppColorMath::withOpacity(argbColor(0xFF0B141A), 0.10));
    p.drawRoundedRect(box.translated(0, 2), radius, radius);
    p.setPen(QPen(AppColors::border, 1));
    p.setBrush(AppColors::white);
    p.drawRoundedRect(box, radius, radius);
}

} // namespace

// Needs a non-null window, which becomes the parent and is read for its size.
ChatMessageMenu::ChatMessageMenu(QWidget *window, const QRectF &bubble, bool mine, QList<ChatMenuEntry> entries)
    : QWidget(window), bubble_(bubble), mine_(mine)
{
    setObjectName(QStringLiteral("chat-message-menu"));
    setAccessibleName(QStringLiteral("Message actions"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (const ChatMenuEntry &entry : entries) {
        // The reaction row is a marker, not an action: it only sets the flag, and the other
        // entries keep their order in actions_.
        if (entry.value == QLatin1String(kChatReactionRow)) {
            reactions_ = true;
        } else {
            actions_.append(entry);
        }
    }
    // Must come before size() is read below. The widget starts at the window's origin, so its own
    // coordinates equal the window's and bubble_ needs no mapping.
    setGeometry(window->rect());
    topLeft_ = chatMenuPosition(bubble_, QSizeF(size()), ChatInsets{}, mine_, entries);
    window->installEventFilter(this);
    show();
    raise();
    // Without the focus, Escape and the arrow keys would not reach keyPressEvent.
    setFocus(Qt::PopupFocusReason);
}

// The window owns the returned menu, which deletes itself after the choice, so a caller must not
// keep the bare pointer.
ChatMessageMenu *ChatMessageMenu::open(QWidget *anchor, const QRectF &bubbleInAnchor, bool mine,
                                       QList<ChatMenuEntry> entries, std::function<void(std::optional<QString>)> done)
{
    if (entries.isEmpty() || !anchor) {
        return nullptr;
    }
    QWidget *window = anchor->window();
    // The corner is rounded to whole pixels before mapping: (5.4, 7.6) in an anchor at (10, 20)
    // becomes (15, 28).
    const QPointF topLeft = anchor->mapTo(window, bubbleInAnchor.topLeft().toPoint());
    auto *menu = new ChatMessageMenu(window, QRectF(topLeft, bubbleInAnchor.size()), mine, std::move(entries));
    // The menu goes with the page it was opened from.
    registerPageOverlay(menu, anchor, [menu] { menu->choose(std::nullopt); });
    connect(menu, &ChatMessageMenu::finished, menu, [done = std::move(done)](const std::optional<QString> &value) {
        if (done) {
            done(value);
        }
    });
    return menu;
}

QRectF ChatMessageMenu::pillRect() const
{
    if (!reactions_) {
        return {};
    }
    // Six reactions, for instance, give 36 * 6 + 12 = 228 px. That is wider than the 200 px card,
    // so with mine_ set the pill shares the card's right edge and reaches 28 px past its left one.
    const double width = kEmojiCell * chatQuickReactions().size() + 12;
    const double left = mine_ ? topLeft_.x() + kChatMenuWidth - width : topLeft_.x();
    return QRectF(left, topLeft_.y(), width, kPillHeight);
}

QList<QRectF> ChatMessageMenu::reactionRects() const
{
    QList<QRectF> rects;
    const QRectF pill = pillRect();
    if (pill.isNull()) {
        return rects;
    }
    for (int i = 0; i < chatQuickReactions().size(); ++i) {
        // The 6 is half of the 12 added to the pill's width, and the cell sits (46 - 36) / 2 = 5
        // px below the pill's top.
        rects.append(QRectF(pill.left() + 6 + i * kEmojiCell, pill.top() + (kPillHeight - kEmojiCell) / 2, kEmojiCell, kEmojiCell));
    }
    return rects;
}

QList<QRectF> ChatMessageMenu::actionRects() const
{
    QList<QRectF> rects;
    // With reactions the card starts 46 + 6 = 52 px down, so its third row starts at 52 + 2 * 42 =
    // 136.
    const double top = topLeft_.y() + (reactions_ ? kPillHeight + kPillGap : 0);
    for (int i = 0; i < actions_.size(); ++i) {
        rects.append(QRectF(topLeft_.x(), top + i * kRow, kChatMenuWidth, kRow));
    }
    return rects;
}

QRectF ChatMessageMenu::menuRect() const
{
    QRectF box = pillRect();
    for (const QRectF &r : actionRects()) {
        // Uniting with a null rect yields the other one, so this works without a pill too. The box
        // also takes in the gap between pill and card, so a press there does not close the menu.
        box = box.united(r);
    }
    return box;
}

// The rect lists run parallel to the reactions and actions_, so an index in one is valid in the
// other. QRectF::contains counts the edges, so a point on the border of two rows goes to the upper
// one.
std::optional<QString> ChatMessageMenu::valueAt(QPointF point) const
{
    const QList<QRectF> emoji = reactionRects();
    for (int i = 0; i < emoji.size(); ++i) {
        if (emoji.at(i).contains(point)) {
            return QStringLiteral("react:") + chatQuickReactions().at(i);
        }
    }
    const QList<QRectF> rows = actionRects();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).contains(point)) {
            return actions_.at(i).value;
        }
    }
    return std::nullopt;
}

void ChatMessageMenu::choose(const std::optional<QString> &value)
{
    // Several events can end the same menu. The flag is set before the signal, so a call made from
    // a receiver returns here and finished is emitted once.
    if (done_) {
        return;
    }
    done_ = true;
    hide();
    emit finished(value);
    // Deferred, because choose runs inside this widget's own event handlers.
    deleteLater();
}

void ChatMessageMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (reactions_) {
        const QRectF pill = pillRect();
        paintPanel(p, pill, pill.height() / 2);
        const QList<QRectF> cells = reactionRects();
        p.setFont(chatEmojiFont(font(), 22));
        for (int i = 0; i < cells.size(); ++i) {
            const QString value = QStringLiteral("react:") + chatQuickReactions().at(i);
            if (hovered_ == value || current_ == i) {
                p.setPen(Qt::NoPen);
                p.setBrush(AppColorMath::withOpacity(AppColors::ink, 0.08));
                p.drawEllipse(cells.at(i).adjusted(2, 2, -2, -2));
            }
            // The highlight may have left the painter with no pen, which would make the text
            // invisible.
            p.setPen(AppColors::ink);
            p.drawText(cells.at(i), Qt::AlignCenter, chatQuickReactions().at(i));
        }
    }
    const QList<QRectF> rows = actionRects();
    if (rows.isEmpty()) {
        return;
    }
    QRectF card = rows.first().united(rows.last());
    paintPanel(p, card, 12);
    const int reactionCount = reactions_ ? int(chatQuickReactions().size()) : 0;
    for (int i = 0; i < rows.size(); ++i) {
        const ChatMenuEntry &entry = actions_.at(i);
        const QRectF row = rows.at(i);
        // current_ counts the reactions first and then the actions: after six reactions the first
        // action is number 6.
        if (hovered_ == entry.value || current_ == reactionCount + i) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColorMath::withOpacity(AppColors::ink, 0.08));
            // The highlight stays 1 px inside the card's border: at the sides for each row, at the
            // top for the first and at the bottom for the last.
            p.drawRoundedRect(row.adjusted(1, i == 0 ? 1 : 0, -1, i == rows.size() - 1 ? -1 : 0), 10, 10);
        }
        const QColor colour = entry.destructive ? AppColors::danger : AppColors::ink;
        paintChatGlyph(p, glyphFor(entry.value), QRectF(row.left() + 12, row.top(), 24, row.height()), 20, colour);
        p.setPen(colour);
        p.setFont(sized(font(), 14));
        const QFontMetrics fm(p.font());
        // The label starts after the icon at 46 and leaves 12 px at the right, hence 58: a 200 px
        // row has 142 px for text.
        p.drawText(QRectF(row.left() + 46, row.top(), row.width() - 58, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(entry.label, Qt::ElideRight, int(row.width() - 58)));
    }
}

void ChatMessageMenu::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<QString> value = valueAt(event->position());
    setCursor(value ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (value != hovered_) {
        hovered_ = value;
        update();
    }
}

void ChatMessageMenu::mousePressEvent(QMouseEvent *event)
{
    // A press outside the menu closes it without a choice.
    if (!menuRect().contains(event->position())) {
        choose(std::nullopt);
    }
}

void ChatMessageMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The position of the release alone decides, so a press on one row dragged to another picks
    // the second.
    if (const std::optional<QString> value = valueAt(event->position())) {
        choose(value);
    }
}

void ChatMessageMenu::keyPressEvent(QKeyEvent *event)
{
    const int reactionCount = reactions_ ? int(chatQuickReactions().size()) : 0;
    const int count = reactionCount + int(actions_.size());
    switch (event->key()) {
    case Qt::Key_Escape: choose(std::nullopt); return;
    case Qt::Key_Down:
    case Qt::Key_Right:
    // From the initial -1 this lands on 0, and from the last item it wraps to 0. The modulo needs
    // a count above zero; open refuses an empty entry list.
    case Qt::Key_Tab: current_ = (current_ + 1) % count; update(); return;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Backtab: current_ = current_ <= 0 ? count - 1 : current_ - 1; update(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With nothing current, -1 fails both tests and the key does nothing.
        if (current_ >= 0 && current_ < reactionCount) {
            choose(QStringLiteral("react:") + chatQuickReactions().at(current_));
        } else if (current_ >= reactionCount && current_ < count) {
            choose(actions_.at(current_ - reactionCount).value);
        }
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

bool ChatMessageMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The window changed size: the menu closes, as a menu beside a moved bubble would be wrong.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        choose(std::nullopt);
    }
    // The resize is only observed: the base filter returns false, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace vardek::murvex
