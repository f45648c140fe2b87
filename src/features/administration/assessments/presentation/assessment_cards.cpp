/*
 * Turns the entries of a list into painted cards, with clickable icons and buttons that are not
 * real widgets. The delegate reads an AssessmentCard from the model index, and geometry() works
 * out where the parts of that card go. sizeHint(), paint(), editorEvent() and helpEvent() each
 * call geometry() again rather than share a stored layout, so what is drawn, clicked and explained
 * by a tooltip agrees as long as they pass the same width and font. Clicks leave the delegate as
 * the signals actionTriggered and cardTapped; the card itself is not changed here. A separate
 * function opens a popup menu at a global rectangle such as the one actionTriggered carries.
 */
#include "features/administration/assessments/presentation/assessment_cards.h"

#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/menu_rules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QToolTip>

namespace vardek::assessments {

namespace {

// These measures feed both the height that sizeHint() reports and the rectangles that are painted
// and hit, so a change here moves them together.
constexpr int kPadX = 14;
constexpr int kPadY = 12;
constexpr int kGap = 12;
constexpr int kIconSize = 32;
constexpr int kButtonHeight = 32;
constexpr int kChipHeight = 28;
constexpr int kStatusHeight = 24;
constexpr int kRowGap = 8;
// QColor ignores the alpha byte of a number given this way, so these colours are opaque; a
// translucent tint has to be set with setAlphaF, as paint() does.
const QColor kAccent(0xFF1C65B4);
const QColor kText(0xFF1F1F1F);
const QColor kMuted(0xFF6B6B6B);
const QColor kIconColor(0xFF3D3D3D);
const QColor kDisabled(0xFFB0B0B0);

// A font carries its size either in points or in pixels, and the unit that is not in use reads as
// -1, so the branch keeps the unit the font came with. The pixel branch never goes below 8: 14 px
// at 0.9 gives 13, while 8 px stays 8.
QFont scaled(const QFont &font, qreal factor, bool bold = false)
{
    QFont out = font;
    if (font.pointSizeF() > 0) {
        out.setPointSizeF(font.pointSizeF() * factor);
    } else if (font.pixelSize() > 0) {
        out.setPixelSize(qMax(8, qRound(font.pixelSize() * factor)));
    }
    out.setBold(bold);
    return out;
}

QFont titleFont(const QFont &font, bool bold)
{
    QFont out = font;
    out.setBold(bold);
    return out;
}

QFont smallFont(const QFont &font)
{
    return scaled(font, 0.9);
}

// The text broken into at most `maxLines` lines of `width`, the last one elided when more is left.
QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList out;
    // An empty text or a width of zero or less yields no lines, which is why geometry() raises its
    // line counts to at least 1.
    if (text.isEmpty() || width <= 0 || maxLines <= 0) {
        return out;
    }
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks at word boundaries where it can and inside a word where it must, so a long word
    // without spaces still stays within the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int start = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The line has no extent until its width is set, so textLength() may be read only after
        // this.
        line.setLineWidth(width);
        // The last permitted line takes the whole remaining text, not just its own share, and
        // elides it. With maxLines 2 and a text that needs three lines, the first is cut normally
        // and the second holds the rest ending in an ellipsis; a rest that fits is left without
        // one. With maxLines 1 this applies to the first line at once.
        if (out.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            out.append(metrics.elidedText(rest, Qt::ElideRight, width));
            start = -1;
            break;
        }
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    Q_UNUSED(start);
    return out;
}

int lineCount(const QString &text, const QFont &font, int width, int maxLines)
{
    return int(wrapped(text, font, width, maxLines).size());
}

// Wraps the text again instead of receiving the lines, so the font and maxLines must equal those
// geometry() used to size the rectangle; otherwise the text runs past it or leaves a gap.
void paintLines(QPainter *painter, const QRect &rect, const QString &text, const QFont &font, const QColor &color,
                int maxLines)
{
    painter->setFont(font);
    painter->setPen(color);
    const QFontMetrics metrics(font);
    int y = rect.top();
    for (const QString &line : wrapped(text, font, rect.width(), maxLines)) {
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          line);
        y += metrics.lineSpacing();
    }
}

void paintGlyph(QPainter *painter, KitGlyph glyph, const QRect &rect, int size, const QColor &color)
{
    // The glyph is tinted at the device's pixel ratio, so it stays sharp on a high-density screen,
    // while the target rectangle below remains in logical pixels.
    const QPixmap pixmap = tintedPixmap(kitGlyph(glyph), size, color, painter->device()->devicePixelRatioF());
    // QRect::center() rounds down for an even width, and the +1 makes up for it: in a mark 36 wide
    // the centre is 17, so an 18 px glyph starts at 17 - 9 + 1 = 9 and leaves 9 px on both sides.
    painter->drawPixmap(QRect(rect.center().x() - size / 2 + 1, rect.center().y() - size / 2 + 1, size, size), pixmap);
}

// Null when the option carries no widget or one that is not an item view; callers have to check.
const QAbstractItemView *viewOf(const QStyleOptionViewItem &option)
{
    return qobject_cast<const QAbstractItemView *>(option.widget);
}

} // namespace

AssessmentCardDelegate::AssessmentCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

AssessmentCard AssessmentCardDelegate::cardOf(const QModelIndex &index)
{
    const QVariant value = index.data(assessmentCardRole);
    if (value.canConvert<AssessmentCard>()) {
        return value.value<AssessmentCard>();
    }
    // An entry without a card in its role still gets a row: its display text in normal weight,
    // with no visible frame or fill.
    AssessmentCard card;
    card.title = index.data(Qt::DisplayRole).toString();
    card.titleBold = false;
    card.border = QColor(Qt::transparent);
    card.background = QColor(Qt::transparent);
    return card;
}

AssessmentCardDelegate *AssessmentCardDelegate::install(QListWidget *list)
{
    // The list becomes the parent and so deletes the delegate; setItemDelegate does not take
    // ownership.
    auto *delegate = new AssessmentCardDelegate(list);
    list->setItemDelegate(delegate);
    // Card heights depend on the width through text wrapping and button rows, so the list has to
    // lay its rows out again when it is resized.
    list->setResizeMode(QListView::Adjust);
    // Cards differ in height, so the view must not take one row's size for the others.
    list->setUniformItemSizes(false);
    list->setWordWrap(true);
    // sizeHint() reads this spacing back and subtracts it on both sides.
    list->setSpacing(4);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Scrolling by whole items would jump by a full card, which can be tall.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMouseTracking(true);
    return delegate;
}

QColor AssessmentCardDelegate::typeColor(QuestionType type)
{
    switch (type) {
    case QuestionType::mcqSingle:
    case QuestionType::mcqMultiple:
    case QuestionType::shortAnswer:
        return QColor(0xFF1C65B4);
    case QuestionType::trueFalse:
    case QuestionType::yesNo:
    case QuestionType::essay:
        return QColor(0xFF13457A);
    case QuestionType::matching:
    case QuestionType::dragDropMatching:
        return QColor(0xFF0E325A);
    }
    // Reached for a value that has no case above; it then shares the colour of the choice
    // questions. typeGlyph() falls back in the same way.
    return QColor(0xFF1C65B4);
}

KitGlyph AssessmentCardDelegate::typeGlyph(QuestionType type)
{
    switch (type) {
    case QuestionType::mcqSingle:
    case QuestionType::mcqMultiple:
        return KitGlyph::checklist;
    case QuestionType::trueFalse:
    case QuestionType::yesNo:
        return KitGlyph::rule;
    case QuestionType::shortAnswer:
        return KitGlyph::shortText;
    case QuestionType::essay:
        return KitGlyph::notes;
    case QuestionType::matching:
    case QuestionType::dragDropMatching:
        return KitGlyph::swapHoriz;
    }
    return KitGlyph::checklist;
}

// The width must add up to what paintAction draws: the same font, the same side padding (10 for a
// status, 14 otherwise) and 22 for a glyph with its gap. A chip with a glyph and a label 50 px
// wide takes 50 + 22 + 28 = 100.
int AssessmentCardDelegate::width(const CardAction &action, const QFont &font) const
{
    if (action.style == CardAction::Style::icon) {
        return kIconSize;
    }
    const QFont face = action.style == CardAction::Style::status ? smallFont(font) : titleFont(font, true);
    // Busy: the kit's 16 px ring stands where the label was.
    const int text = action.busy ? 16 : QFontMetrics(face).horizontalAdvance(action.label);
    const int glyph = action.glyph ? 16 + 6 : 0;
    const int pad = action.style == CardAction::Style::status ? 10 : 14;
    return text + glyph + 2 * pad;
}

// Lays the card out from the top down, with y as the first free pixel row after the part just
// placed. The height of the item rectangle is not used, so sizeHint() can pass 0 and take the real
// height from the result.
AssessmentCardDelegate::Geometry AssessmentCardDelegate::geometry(const AssessmentCard &card, const QRect &item,
                                                                  const QFont &font) const
{
    Geometry g;
    g.card = item;
    const QRect inner = item.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    int left = inner.left();
    int leadingSize = 0;
    switch (card.leading.kind) {
    case CardLeading::Kind::none: break;
    case CardLeading::Kind::typeMark: leadingSize = 36; break;
    case CardLeading::Kind::number: leadingSize = 28; break;
    case CardLeading::Kind::checkbox: leadingSize = 20; break;
    case CardLeading::Kind::glyph: leadingSize = 24; break;
    }
    if (leadingSize > 0) {
        g.leading = QRect(left, inner.top(), leadingSize, leadingSize);
        left += leadingSize + kGap;
    }
    // QRect::right() is the last pixel inside, so the +1 gives the exclusive edge from which
    // widths can be subtracted directly.
    int right = inner.right() + 1;
    // Icons are placed from the right edge inwards but prepended, so rectangle i belongs to icon
    // i; painting, clicks and tooltips pair them by index.
    for (int i = int(card.icons.size()) - 1; i >= 0; --i) {
        right -= kIconSize;
        g.icons.prepend(QRect(right, inner.top(), kIconSize, kIconSize));
        right -= 2;
    }
    if (card.status) {
        const int w = width(*card.status, font);
        // With icons present, 6 is added to the 2 already left beside the last one, making a gap
        // of 8. On a card 400 wide at x 0 the edge starts at 386; two icons bring it to 318, and a
        // status 80 wide then begins at 318 - 86 = 232 and ends 8 px before the icon at 320.
        right -= (card.icons.isEmpty() ? 0 : 6) + w;
        g.status = QRect(right, inner.top() + 4, w, kStatusHeight);
        right -= kGap;
    } else if (!card.icons.isEmpty()) {
        right -= 6;
    }
    // The floor of 40 keeps a usable width for wrapping when the icons and the status take up
    // nearly the whole row.
    const int textWidth = qMax(40, right - left);
    const QFont title = titleFont(font, card.titleBold);
    const QFont small = smallFont(font);
    // An empty title still holds one line, so the header keeps its height.
    const int titleLines = qMax(1, lineCount(card.title, title, textWidth, card.titleLines));
    g.title = QRect(left, inner.top(), textWidth, titleLines * QFontMetrics(title).lineSpacing());
    int y = g.title.bottom() + 1;
    if (!card.subtitle.isEmpty()) {
        g.subtitle = QRect(left, y + 2, textWidth, QFontMetrics(small).lineSpacing());
        y = g.subtitle.bottom() + 1;
    }
    // The header is as tall as its tallest part, so the body starts below the text, the leading
    // mark, the icons and the status alike. The status counts 4 more because it is placed 4 px
    // down.
    int header = qMax(y - inner.top(), leadingSize);
    if (!card.icons.isEmpty()) {
        header = qMax(header, kIconSize);
    }
    if (card.status) {
        header = qMax(header, kStatusHeight + 4);
    }
    y = inner.top() + header;
    // Next to a leading glyph the body stays aligned with the title; with the other marks it
    // returns to the card's left padding and uses the full width.
    const int bodyLeft = card.leading.kind == CardLeading::Kind::glyph ? left : inner.left();
    const int bodyWidth = inner.right() + 1 - bodyLeft;
    for (const QString &line : card.lines) {
        // The limit of 4 has to match the one paint() passes for these lines, and an empty line
        // keeps the height of one, so each entry has its own rectangle.
        const int count = qMax(1, lineCount(line, font, bodyWidth, 4));
        g.lines.append(QRect(bodyLeft, y + 4, bodyWidth, count * QFontMetrics(font).lineSpacing()));
        y = g.lines.last().bottom() + 1;
    }
    if (!card.buttons.isEmpty()) {
        y += kRowGap;
        int x = bodyLeft;
        int rowTop = y;
        for (const CardAction &button : card.buttons) {
            const int w = width(button, font);
            // A button that would cross the right edge moves to a new row, unless it is already
            // first in its row, so one wider than the card does not leave an empty row above it.
            // With edges 14 and 386 and widths 150, 150 and 100, the third would end at 430 and
            // wraps.
            if (x > bodyLeft && x + w > inner.right() + 1) {
                x = bodyLeft;
                rowTop += kButtonHeight + kRowGap;
            }
            const int h = button.style == CardAction::Style::chip ? kChipHeight : kButtonHeight;
            // A chip is 28 high in a row of 32, so it sits 2 px down to stay centred beside full
            // buttons.
            g.buttons.append(QRect(x, rowTop + (kButtonHeight - h) / 2, w, h));
            x += w + kRowGap;
        }
        y = rowTop + kButtonHeight;
    }
    if (!card.footer.isEmpty()) {
        const int count = qMax(1, lineCount(card.footer, small, bodyWidth, 4));
        g.footer = QRect(bodyLeft, y + 6, bodyWidth, count * QFontMetrics(small).lineSpacing());
        y = g.footer.bottom() + 1;
    }
    // The bottom padding is added here, and the item's top is taken off so that the height holds
    // wherever the row sits in the list.
    g.height = y - item.top() + kPadY;
    g.card.setHeight(g.height);
    return g;
}

QSize AssessmentCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AssessmentCard card = cardOf(index);
    int width = option.rect.width();
    if (const QAbstractItemView *view = viewOf(option)) {
        const auto *list = qobject_cast<const QListView *>(view);
        // The row spans the viewport less the spacing on both sides: 600 with a spacing of 4 gives
        // 592. The height below is right for this width, since another width may wrap the texts
        // differently.
        width = view->viewport()->width() - 2 * (list ? list->spacing() : 0);
    }
    width = qMax(width, 200);
    const Geometry g = geometry(card, QRect(0, 0, width, 0), option.font);
    return QSize(width, g.height);
}

void AssessmentCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AssessmentCard card = cardOf(index);
    const QFont font = option.font;
    const Geometry g = geometry(card, option.rect, font);
    // The view uses the same painter for its other rows, so the pens, fonts and hints set here
    // must be undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(card.border.alpha() ? QPen(card.border, 1) : Qt::NoPen);
    painter->setBrush(card.background);
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it crisp and
    // inside the row under antialiasing.
    painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The hover shade goes on before the content, so it darkens the card's surface without dimming
    // the text or the marks.
    if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 8));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

    // The leading mark.
    const CardLeading &leading = card.leading;
    switch (leading.kind) {
    case CardLeading::Kind::none: break;
    case CardLeading::Kind::typeMark: {
        QColor fill = typeColor(leading.type);
        fill.setAlphaF(0.12);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(g.leading, 8, 8);
        paintGlyph(painter, typeGlyph(leading.type), g.leading, 18, typeColor(leading.type));
        break;
    }
    case CardLeading::Kind::number: {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFFF3F2F0));
        painter->drawEllipse(g.leading);
        painter->setPen(kText);
        painter->setFont(scaled(font, 0.9, true));
        painter->drawText(g.leading, Qt::AlignCenter, QString::number(leading.number));
        break;
    }
    case CardLeading::Kind::checkbox: {
        QStyleOptionButton box;
        box.rect = g.leading.adjusted(1, 1, -1, -1);
        box.state = (leading.enabled ? QStyle::State_Enabled : QStyle::State_None)
                    | (leading.checked ? QStyle::State_On : QStyle::State_Off);
        // The box is drawn by the widget's own style, so it follows that style's look; the
        // application style stands in when there is no widget.
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        break;
    }
    case CardLeading::Kind::glyph:
        paintGlyph(painter, leading.glyph, g.leading, 22, kMuted);
        break;
    }

    // From here down, fonts and line limits repeat those geometry() measured with; change them in
    // both places.
    paintLines(painter, g.title, card.title, titleFont(font, card.titleBold), kText, card.titleLines);
    if (!card.subtitle.isEmpty()) {
        paintLines(painter, g.subtitle, card.subtitle, smallFont(font), kMuted, 1);
    }
    for (qsizetype i = 0; i < card.lines.size() && i < g.lines.size(); ++i) {
        paintLines(painter, g.lines.at(i), card.lines.at(i), font, kText, 4);
    }
    if (!card.footer.isEmpty()) {
        paintLines(painter, g.footer, card.footer, smallFont(font), kMuted, 4);
    }

    const auto paintAction = [&](const CardAction &action, const QRect &rect) {
        const QString text = action.busy ? QString() : action.label;
        // A busy action shows the kit's ring (still: a painted card has no clock of its own).
        const auto paintBusy = [&](const QRect &where, const QColor &ink) {
            const QRectF ring(where.center().x() - 8, where.center().y() - 8, 16, 16);
            AppProgressRing::paint(*painter, ring, 2, ink, std::nullopt, 0, true);
        };
        switch (action.style) {
        // An icon shows its state by colour alone: a busy one keeps its glyph and gets no ring,
        // though editorEvent() still ignores clicks on it.
        case CardAction::Style::icon:
            if (action.glyph) {
                paintGlyph(painter, *action.glyph, rect, 20, action.enabled ? kIconColor : kDisabled);
            }
            return;
        case CardAction::Style::status: {
            QColor fill = action.color;
            fill.setAlphaF(0.12);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
            QRect textRect = rect.adjusted(10, 0, -10, 0);
            if (action.glyph) {
                paintGlyph(painter, *action.glyph, QRect(textRect.left(), rect.top(), 16, rect.height()), 16, action.color);
                // Skips the 16 px glyph and the 6 px gap that width() counted. The button branch
                // below does the same.
                textRect.setLeft(textRect.left() + 22);
            }
            if (action.busy) {
                paintBusy(textRect, action.color);
                return;
            }
            painter->setPen(action.color);
            painter->setFont(smallFont(font));
            painter->drawText(textRect, Qt::AlignCenter, text);
            return;
        }
        case CardAction::Style::filled:
        case CardAction::Style::outlined:
        case CardAction::Style::chip: {
            QColor fill = Qt::white;
            QColor ink = kAccent;
            QPen border = Qt::NoPen;
            qreal radius = 6;
            if (action.style == CardAction::Style::filled) {
                fill = action.enabled ? kAccent : QColor(0xFFB8C7D9);
                ink = Qt::white;
            } else if (action.style == CardAction::Style::outlined) {
                border = QPen(QColor(0xFFD9D6D2), 1);
                ink = action.enabled ? kAccent : kDisabled;
            } else {
                // A chip looks the same whether enabled or not, as it is a label and does not
                // react to clicks.
                fill = QColor(0xFFF3F2F0);
                ink = kIconColor;
                radius = rect.height() / 2.0;
            }
            painter->setPen(border);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            QRect textRect = rect.adjusted(14, 0, -14, 0);
            if (action.glyph) {
                paintGlyph(painter, *action.glyph, QRect(textRect.left(), rect.top(), 16, rect.height()), 16, ink);
                textRect.setLeft(textRect.left() + 22);
            }
            if (action.busy) {
                // The rectangle is 16 px wide, so the ring takes the place where the label would
                // begin; the glyph, if there is one, stays visible beside it.
                paintBusy(QRect(textRect.left(), rect.top(), 16, rect.height()), ink);
                return;
            }
            painter->setPen(ink);
            painter->setFont(titleFont(font, true));
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
            return;
        }
        }
    };
    if (card.status) {
        paintAction(*card.status, g.status);
    }
    for (qsizetype i = 0; i < card.icons.size(); ++i) {
        // geometry() adds one rectangle for each icon and each button, so these indexes stay in
        // range.
        paintAction(card.icons.at(i), g.icons.at(i));
    }
    for (qsizetype i = 0; i < card.buttons.size(); ++i) {
        paintAction(card.buttons.at(i), g.buttons.at(i));
    }
    painter->restore();
}

bool AssessmentCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    Q_UNUSED(model);
    // Reporting the double click as handled keeps the view from acting on it itself, for example
    // by starting to edit the item.
    if (event->type() == QEvent::MouseButtonDblClick) {
        return true;
    }
    // Actions fire on release, not on press; other events are left unhandled for the view.
    if (event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint at = mouse->position().toPoint();
    if (!option.rect.contains(at)) {
        return false;
    }
    const AssessmentCard card = cardOf(index);
    // The layout is worked out from the row's current rectangle, in the viewport coordinates that
    // the mouse position also uses.
    const Geometry g = geometry(card, option.rect, option.font);
    const QAbstractItemView *view = viewOf(option);
    // Receivers get screen coordinates, which openCardMenu() expects for its anchor. Without a
    // view the rectangle is passed on unchanged.
    const auto globalRect = [view](const QRect &rect) {
        return view ? QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()) : rect;
    };
    // The result matters by its presence: a value means the click was consumed, none means the
    // search goes on. A disabled or busy button consumes the click without a signal, so pressing
    // it does not open the card, whereas a click on a chip counts as one on the card.
    const auto hit = [&](const QList<CardAction> &actions, const QList<QRect> &rects) -> std::optional<bool> {
        for (qsizetype i = 0; i < actions.size() && i < rects.size(); ++i) {
            if (rects.at(i).contains(at)) {
                const CardAction &action = actions.at(i);
                if (action.style == CardAction::Style::chip || action.style == CardAction::Style::status) {
                    return std::nullopt;
                }
                if (action.enabled && !action.busy) {
                    Q_EMIT actionTriggered(index, action.id, globalRect(rects.at(i)));
                }
                return true;
            }
        }
        return std::nullopt;
    };
    if (hit(card.icons, g.icons) || hit(card.buttons, g.buttons)) {
        return true;
    }
    // The 20 px box accepts clicks 6 px beyond each side, a target of 32 by 32. It is tested after
    // the icons and buttons, so they win where the areas meet.
    if (card.leading.kind == CardLeading::Kind::checkbox && g.leading.adjusted(-6, -6, 6, 6).contains(at)) {
        if (card.leading.enabled) {
            // The signal reports the click, not a new state; the tick changes once the receiver
            // stores an updated card in the model.
            Q_EMIT actionTriggered(index, QStringLiteral("check"), globalRect(g.leading));
        }
        return true;
    }
    // Whatever no action claimed, including the status pill, counts as a tap on the card.
    Q_EMIT cardTapped(index);
    return true;
}

bool AssessmentCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !view) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const AssessmentCard card = cardOf(index);
    const Geometry g = geometry(card, option.rect, option.font);
    // Neither the enabled nor the busy flag is looked at, so a disabled action can still explain
    // itself. An empty tooltip reads the same as no hit, and the search goes on to the next group.
    const auto tip = [&](const QList<CardAction> &actions, const QList<QRect> &rects) -> QString {
        for (qsizetype i = 0; i < actions.size() && i < rects.size(); ++i) {
            if (rects.at(i).contains(event->pos())) {
                return actions.at(i).tooltip;
            }
        }
        return {};
    };
    QString text = tip(card.icons, g.icons);
    if (text.isEmpty()) {
        text = tip(card.buttons, g.buttons);
    }
    if (text.isEmpty() && card.status && g.status.contains(event->pos())) {
        text = card.status->tooltip;
    }
    if (text.isEmpty()) {
        // Hides a tip left over from a neighbouring action when the pointer now rests on a part
        // without one.
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}

// Each entry pairs the value handed to onChosen with the label shown. The result is null without
// an owner or entries; otherwise the menu deletes itself after a choice or a dismissal, so a
// caller must not keep the bare pointer beyond that.
QWidget *openCardMenu(QWidget *owner, const QRect &globalAnchor, const QList<std::pair<QString, QString>> &entries,
                      std::function<void(const QString &value)> onChosen)
{
    if (!owner || entries.isEmpty()) {
        return nullptr;
    }
    QList<AppMenuEntry *> items;
    for (const auto &[value, label] : entries) {
        auto *item = new AppPopupMenuItem(QVariant(value), label);
        item->setObjectName(QStringLiteral("menu-") + value);
        items.append(item);
    }
    auto *menu = new AppPopupMenu(items, owner);
    menu->setObjectName(QStringLiteral("card-menu"));
    AppMenuConstraints limits = appMenuConstraints(std::nullopt, false, globalAnchor.width());
    const int room = owner->window()->height() - 2 * AppMenuMetrics::windowMargin;
    // The menu is capped to the window's height less both margins, but never below its minimum:
    // with limits of 48 and 400, a room of 300 gives 300 and a room of 30 gives 48.
    limits.maxHeight = std::max(limits.minHeight, std::min(limits.maxHeight, room));
    menu->setConstraints(limits);
    // The owner is the context object, so the callback does not run once the owner is gone. The
    // callback is captured by copy because this function has returned by the time an entry is
    // chosen.
    QObject::connect(menu, &AppPopupMenu::entryChosen, owner, [menu, onChosen](AppMenuEntry *entry) {
        const QString value = entry->value().toString();
        // Deletion is deferred because the menu is still emitting this signal; the value was
        // copied out of the entry beforehand.
        menu->deleteLater();
        if (onChosen) {
            onChosen(value);
        }
    });
    QObject::connect(menu, &AppPopupMenu::dismissed, menu, [menu] { menu->deleteLater(); });
    // The anchor is moved down to start 4 px above the control's last pixel row: a control at y
    // 100 with height 32 ends at 131, so the anchor starts at 127.
    const QRect anchor(globalAnchor.left(), globalAnchor.bottom() - 4, globalAnchor.width(), globalAnchor.height());
    menu->popupAt(appMenuTopLeft(anchor, menu->surfaceSize(), owner->window()->geometry()));
    return menu;
}

} // namespace vardek::assessments
