#include "features/murvex/presentation/chat/chat_transcript_view.h"

#include "core/theme/app_colors.h"
#include "features/murvex/domain/chat_mentions.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_text_spans.h"
#include "features/murvex/presentation/chat/media/chat_attachment_views.h"
#include "features/murvex/presentation/chat/speech_bubble.h"

#include <QCache>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vardek::murvex {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 7;
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

QFont sized(QFont font, int pixels, int weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

bool isOwn(const MurvexMessage &m, const std::optional<QString> &viewerId)
{
    return m.isLocal() || m.isMine(viewerId);
}

QString bubbleText(const MurvexMessage &m)
{
    if (m.isDeleted()) {
        return QStringLiteral("Message deleted");
    }
    return renderChatMentions(visibleChatText(m));
}

QString footerText(const MurvexMessage &m)
{
    QString text = m.createdAt ? m.createdAt->toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
    if (m.editedAt && !m.isDeleted()) {
        text = QStringLiteral("edited ") + text;
    }
    if (m.failed) {
        text += QStringLiteral(" · Not sent, tap to retry");
    } else if (m.isLocal() || m.pending) {
        text += QStringLiteral(" · Sending…");
    }
    return text;
}

// The message text as laid-out runs: mentions emphasised, links underlined, emoji a little larger.
struct TextRuns {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<std::pair<QPair<int, int>, QString>> links; // [start, end) -> address
};

TextRuns buildTextRuns(const MurvexMessage &m, const std::optional<QString> &viewerId, bool own);

// The runs of the messages drawn lately (the views run on the interface thread only): measuring
// and painting a row cut its text once.
const TextRuns &textRuns(const MurvexMessage &m, const std::optional<QString> &viewerId, bool own)
{
    static QCache<QString, TextRuns> cache(40'000);
    const QString key = m.id + QLatin1Char('\x1f') + QString::number(qHash(m.content)) + QLatin1Char(own ? 'o' : '-')
                        + QLatin1Char(m.isDeleted() ? 'd' : '-') + viewerId.value_or(QString());
    if (const TextRuns *found = cache.object(key)) {
        return *found;
    }
    auto *runs = new TextRuns(buildTextRuns(m, viewerId, own));
    cache.insert(key, runs);
    return *cache.object(key);
}

TextRuns buildTextRuns(const MurvexMessage &m, const std::optional<QString> &viewerId, bool own)
{
    TextRuns out;
    if (m.isDeleted()) {
        out.text = QStringLiteral("Message deleted");
        return out;
    }
    const QColor accent = own ? AppColors::white : AppColors::accent;
    for (const ChatTextRun &run : chatContentRuns(visibleChatText(m), viewerId)) {
        const int start = int(out.text.size());
        out.text += run.text;
        QTextCharFormat format;
        switch (run.kind) {
        case ChatTextRun::Kind::plain: continue;
        case ChatTextRun::Kind::emoji: format.setProperty(QTextFormat::FontPixelSize, 18); break;
        case ChatTextRun::Kind::person:
        case ChatTextRun::Kind::everyone:
            if (run.addressedToViewer) {
                format.setFontWeight(800);
                format.setForeground(accent);
                QColor back = accent;
                back.setAlphaF(0.18);
                format.setBackground(back);
            } else {
                format.setFontWeight(700);
            }
            break;
        case ChatTextRun::Kind::link:
            format.setFontUnderline(true);
            if (run.tappable) {
                out.links.append({{start, int(out.text.size())}, run.text});
            }
            break;
        }
        out.formats.append(QTextLayout::FormatRange{start, int(run.text.size()), format});
    }
    return out;
}

// Lays the runs out in `width`; answers the size used.
QSizeF layOut(QTextLayout &layout, const TextRuns &runs, const QFont &font, double width)
{
    layout.setText(runs.text);
    layout.setFont(font);
    layout.setFormats(runs.formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double used = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        used = std::max(used, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(std::ceil(used), std::ceil(y));
}

QString fileLine(const MurvexAttachment &a)
{
    const QString label = attachmentReplyLabel(a);
    return QStringLiteral("📎 ") + label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ChatTranscriptModel

void ChatTranscriptModel::setEntries(QList<ChatEntry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    rowById_.clear();
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).isMessage()) {
            rowById_.insert(entries_.at(i).message.id, i);
        }
    }
    endResetModel();
}

int ChatTranscriptModel::rowOfMessage(const QString &id) const
{
    return rowById_.value(id, -1);
}

int ChatTranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ChatTranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size()) {
        return {};
    }
    const ChatEntry &e = entries_.at(index.row());
    switch (role) {
    case EntryKindRole: return int(e.kind);
    case MessageIdRole: return e.isMessage() ? e.message.id : QString();
    case DayKeyRole: return e.kind == ChatEntry::Kind::day ? e.key : QString();
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
        switch (e.kind) {
        case ChatEntry::Kind::day: return e.label;
        case ChatEntry::Kind::unread: return QStringLiteral("Unread messages");
        case ChatEntry::Kind::draft: return QStringLiteral("Tutor draft: ") + e.message.content;
        case ChatEntry::Kind::bubble: return bubbleText(e.message);
        }
        break;
    default: break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// ChatEntryDelegate

ChatEntryDelegate::BubbleLayout ChatEntryDelegate::layoutBubble(const ChatEntry &entry, int width, const QFont &font,
                                                                QTextLayout *textOut) const
{
    BubbleLayout layout;
    const MurvexMessage &m = entry.message;
    const bool own = isOwn(m, context_->viewerId);
    const bool draft = entry.kind == ChatEntry::Kind::draft;
    const double inset = chatTranscriptInset(width);
    const double maxWidth = std::max(80.0, chatBubbleMaxWidth(width));
    const int inner = int(maxWidth) - 2 * kPadX;

    const QFontMetrics body(sized(font, 14));
    const QFontMetrics small(sized(font, 11));
    const QFontMetrics name(sized(font, 12, QFont::DemiBold));

    double y = kPadY;
    double contentWidth = 0;
    if (draft || (!own && entry.startsRun)) {
        const QString who = draft ? QStringLiteral("Tutor  ·  Draft")
                                  : (m.isTutor() ? QStringLiteral("Tutor") : m.senderName.value_or(QString()));
        if (!who.isEmpty()) {
            layout.name = QRectF(kPadX, y, std::min(inner, name.horizontalAdvance(who)), name.height());
            contentWidth = std::max(contentWidth, layout.name.width());
            y += name.height() + 2;
        }
    }
    if (m.replyTo && !m.isDeleted()) {
        layout.quote = QRectF(kPadX, y, inner, small.height() * 2 + 8);
        contentWidth = std::max(contentWidth, double(inner) * 0.6);
        y += layout.quote.height() + 4;
    }
    if (draft) {
        const QRect r = body.boundingRect(QRect(0, 0, inner, 1 << 20), kTextFlags, m.content);
        layout.text = QRectF(kPadX, y, r.width(), r.height());
        contentWidth = std::max(contentWidth, double(r.width()));
        y += r.height() + 2;
    } else {
        const TextRuns runs = textRuns(m, context_->viewerId, own);
        if (!runs.text.isEmpty()) {
            QTextLayout local;
            QTextLayout &textLayout = textOut ? *textOut : local;
            const QSizeF used = layOut(textLayout, runs, sized(font, 14), inner);
            layout.text = QRectF(kPadX, y, used.width(), used.height());
            contentWidth = std::max(contentWidth, used.width());
            y += used.height() + 2;
        }
    }
    if (!m.isDeleted() && !m.attachments.isEmpty() && context_->media) {
        const QSizeF column = ChatAttachmentViews(context_->media).columnSize(m.attachments, width);
        layout.files = QRectF(kPadX, y, column.width(), column.height());
        contentWidth = std::max(contentWidth, column.width());
        y += column.height() + 4;
    } else if (!m.isDeleted() && !m.attachments.isEmpty()) {
        double filesWidth = 0;
        for (const MurvexAttachment &a : m.attachments) {
            filesWidth = std::max(filesWidth, double(std::min(inner, body.horizontalAdvance(fileLine(a)))));
        }
        layout.files = QRectF(kPadX, y, filesWidth, double(m.attachments.size()) * (body.height() + 4));
        contentWidth = std::max(contentWidth, filesWidth);
        y += layout.files.height();
    }
    const QString footer = footerText(m);
    const int footerWidth = small.horizontalAdvance(footer);
    layout.footer = QRectF(kPadX, y, footerWidth, small.height());
    contentWidth = std::max(contentWidth, double(footerWidth));
    y += small.height() + kPadY;

    const double bubbleWidth = std::clamp(contentWidth + 2 * kPadX, 56.0, maxWidth);
    const double top = (entry.startsRun || draft) ? 6 : 2;
    const double left = own && !draft ? width - inset - bubbleWidth : inset;
    layout.bubble = QRectF(left, top, bubbleWidth, y);
    // Contents relative to the bubble; footers sit at the bubble's end.
    layout.footer.moveRight(bubbleWidth - kPadX);
    layout.height = top + y + (entry.endsRun || draft ? 4 : 0);
    return layout;
}

std::optional<QString> ChatEntryDelegate::linkAt(const ChatEntry &entry, const QRect &row, QPointF pos) const
{
    if (entry.kind != ChatEntry::Kind::bubble) {
        return std::nullopt;
    }
    const RowPaint &paint = rowPaint(entry, row.width(), QFont());
    const BubbleLayout &layout = paint.layout;
    const QRectF bubble = layout.bubble.translated(row.topLeft());
    if (paint.links.isEmpty() || !paint.text) {
        return std::nullopt;
    }
    const auto runs = paint.links;
    const QTextLayout &textLayout = *paint.text;
    const QPointF local = pos - bubble.topLeft() - layout.text.topLeft();
    for (int i = 0; i < textLayout.lineCount(); ++i) {
        const QTextLine line = textLayout.lineAt(i);
        if (local.y() >= line.y() && local.y() < line.y() + line.height() && local.x() <= line.naturalTextWidth()) {
            const int at = line.xToCursor(local.x());
            for (const auto &link : runs) {
                if (at >= link.first.first && at < link.first.second) {
                    return link.second;
                }
            }
        }
    }
    return std::nullopt;
}

bool ChatEntryDelegate::attachmentAt(const ChatEntry &entry, const QRect &row, QPointF pos, int *index, int *part,
                                     double *fraction) const
{
    if (entry.kind != ChatEntry::Kind::bubble || !context_->media || entry.message.attachments.isEmpty()) {
        return false;
    }
    const BubbleLayout &layout = rowPaint(entry, row.width(), QFont()).layout;
    if (layout.files.isNull()) {
        return false;
    }
    const QRectF bubble = layout.bubble.translated(row.topLeft());
    const bool own = isOwn(entry.message, context_->viewerId);
    const auto hit = ChatAttachmentViews(context_->media)
                         .hitAt(pos - bubble.topLeft(), entry.message.attachments, row.width(), layout.files.topLeft(),
                                bubble.width() - 2 * kPadX, own);
    if (!hit) {
        return false;
    }
    *index = hit->index;
    *part = int(hit->part);
    *fraction = hit->fraction;
    return true;
}

QRectF ChatEntryDelegate::bubbleRect(const ChatEntry &entry, const QRect &row) const
{
    if (!entry.isMessage()) {
        return QRectF(row);
    }
    return rowPaint(entry, row.width(), QFont()).layout.bubble.translated(row.topLeft());
}

QString ChatEntryDelegate::rowKey(const ChatEntry &entry, int width) const
{
    const MurvexMessage &m = entry.message;
    return m.id + QLatin1Char('\x1f') + QString::number(width) + QLatin1Char('\x1f') + QString::number(qHash(m.content))
           + QLatin1Char(entry.kind == ChatEntry::Kind::draft ? 'D' : 'B') + QLatin1Char(entry.startsRun ? 's' : '-')
           + QLatin1Char(entry.endsRun ? 'e' : '-') + QLatin1Char(m.failed ? 'f' : '-') + QLatin1Char(m.pending ? 'p' : '-')
           + QLatin1Char(m.isDeleted() ? 'd' : '-') + QLatin1Char(m.editedAt ? 'x' : '-') + QLatin1Char(m.replyTo ? 'r' : '-')
           + QString::number(m.attachments.size()) + QLatin1Char('\x1f') + context_->viewerId.value_or(QString())
           + (context_->media && !m.attachments.isEmpty() ? QStringLiteral("\x1fm%1").arg(context_->mediaGeneration) : QString());
}

const ChatEntryDelegate::RowPaint &ChatEntryDelegate::rowPaint(const ChatEntry &entry, int width, const QFont &font) const
{
    const QString key = rowKey(entry, width);
    if (const RowPaint *found = layouts_.object(key)) {
        return *found;
    }
    auto *paint = new RowPaint;
    const bool draft = entry.kind == ChatEntry::Kind::draft;
    if (!draft) {
        paint->text = std::make_shared<QTextLayout>();
    }
    paint->layout = layoutBubble(entry, width, font, paint->text.get());
    if (!draft) {
        const bool own = isOwn(entry.message, context_->viewerId);
        paint->links = textRuns(entry.message, context_->viewerId, own).links;
    }
    heights_.insert(key, int(std::ceil(paint->layout.height)));
    layouts_.insert(key, paint);
    return *layouts_.object(key);
}

int ChatEntryDelegate::estimatedHeight(const ChatEntry &entry)
{
    switch (entry.kind) {
    case ChatEntry::Kind::day: return 12 + 20 + 12;
    case ChatEntry::Kind::unread: return 10 + 18 + 10;
    case ChatEntry::Kind::bubble:
    case ChatEntry::Kind::draft: break;
    }
    const MurvexMessage &m = entry.message;
    int height = (entry.startsRun ? 6 : 2) + 2 * kPadY + 20 + 14 + (entry.endsRun ? 4 : 0);
    if (entry.startsRun) {
        height += 18;
    }
    if (m.replyTo) {
        height += 40;
    }
    height += int(m.attachments.size()) * 22;
    // Roughly 50 characters a line.
    height += int(std::min<qsizetype>(m.content.size() / 50, 40)) * 18;
    return height;
}

std::optional<int> ChatEntryDelegate::knownHeight(const ChatEntry &entry, int width) const
{
    if (!entry.isMessage()) {
        return estimatedHeight(entry);
    }
    const auto found = heights_.constFind(rowKey(entry, width));
    if (found == heights_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

int ChatEntryDelegate::measuredHeight(const ChatEntry &entry, int width, const QFont &font) const
{
    if (!entry.isMessage()) {
        return estimatedHeight(entry);
    }
    if (const auto known = knownHeight(entry, width)) {
        return *known;
    }
    return int(std::ceil(rowPaint(entry, width, font).layout.height));
}

QSize ChatEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const ChatTranscriptModel *>(index.model());
    const ChatEntry &entry = model->entryAt(index.row());
    const int width = std::max(200, option.rect.width() > 0 ? option.rect.width()
                                                            : (option.widget ? option.widget->width() : 400));
    switch (entry.kind) {
    case ChatEntry::Kind::day: return QSize(width, 12 + 20 + 12);
    case ChatEntry::Kind::unread: return QSize(width, 10 + 18 + 10);
    case ChatEntry::Kind::bubble:
    case ChatEntry::Kind::draft: break;
    }
    return QSize(width, measuredHeight(entry, width, option.font));
}

void ChatEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const ChatTranscriptModel *>(index.model());
    const ChatEntry &entry = model->entryAt(index.row());
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont font = option.font;

    if (entry.kind == ChatEntry::Kind::day) {
        const QFont chipFont = sized(font, 11, QFont::Medium);
        const QFontMetrics fm(chipFont);
        const int w = fm.horizontalAdvance(entry.label) + 16;
        const QRectF chip(row.center().x() - w / 2.0, row.top() + 12, w, 20);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 153));
        painter->drawRoundedRect(chip, 10, 10);
        painter->setFont(chipFont);
        painter->setPen(AppColors::textMuted);
        painter->drawText(chip, Qt::AlignCenter, entry.label);
        painter->restore();
        return;
    }
    if (entry.kind == ChatEntry::Kind::unread) {
        const QFont labelFont = sized(font, 11, QFont::Bold);
        const QString label = QStringLiteral("Unread messages");
        const int w = QFontMetrics(labelFont).horizontalAdvance(label) + 16;
        const double inset = chatTranscriptInset(row.width());
        const double mid = row.top() + row.height() / 2.0;
        QColor line = AppColors::accent;
        line.setAlphaF(0.45);
        painter->setPen(QPen(line, 1));
        painter->drawLine(QPointF(row.left() + inset, mid), QPointF(row.center().x() - w / 2.0, mid));
        painter->drawLine(QPointF(row.center().x() + w / 2.0, mid), QPointF(row.right() - inset, mid));
        painter->setFont(labelFont);
        painter->setPen(AppColors::accent);
        painter->drawText(QRectF(row.center().x() - w / 2.0, row.top(), w, row.height()), Qt::AlignCenter, label);
        painter->restore();
        return;
    }

    const MurvexMessage &m = entry.message;
    const bool draft = entry.kind == ChatEntry::Kind::draft;
    const bool own = !draft && isOwn(m, context_->viewerId);
    const RowPaint &rowPainted = rowPaint(entry, row.width(), font);
    const BubbleLayout &layout = rowPainted.layout;
    if (context_->selectedIds.contains(m.id) || context_->highlightedId == m.id) {
        painter->fillRect(row, AppColors::accentSoft);
    }
    const QRectF bubble = layout.bubble.translated(row.topLeft());
    painter->translate(bubble.topLeft());
    const QColor fill = draft ? QColor(0xFFF7E8) : own ? AppColors::accent : AppColors::white;
    const QColor ink = own ? AppColors::white : AppColors::ink;
    const QColor faint = own ? QColor(255, 255, 255, 200) : AppColors::textMuted;
    if (entry.endsRun && !draft) {
        SpeechBubblePainter bubblePainter;
        bubblePainter.fill = fill;
        bubblePainter.outgoing = own;
        bubblePainter.shadowColor = AppColors::shadow;
        bubblePainter.paint(*painter, bubble.size());
    } else {
        painter->setPen(draft ? QPen(AppColors::borderStrong, 1) : Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(QPointF(0, 0), bubble.size()), 12, 12);
    }
    if (!layout.name.isNull()) {
        painter->setFont(sized(font, 12, QFont::DemiBold));
        painter->setPen(draft ? AppColors::ink : AppColors::accent);
        painter->drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter,
                          draft ? QStringLiteral("Tutor  ·  Draft")
                                : (m.isTutor() ? QStringLiteral("Tutor") : m.senderName.value_or(QString())));
    }
    if (!layout.quote.isNull() && m.replyTo) {
        QColor quoteFill = own ? QColor(255, 255, 255, 40) : AppColors::surfaceSoft;
        painter->setPen(Qt::NoPen);
        painter->setBrush(quoteFill);
        painter->drawRoundedRect(layout.quote, 6, 6);
        painter->fillRect(QRectF(layout.quote.left(), layout.quote.top(), 3, layout.quote.height()),
                          own ? AppColors::white : AppColors::accent);
        const QFont quoteFont = sized(font, 11);
        painter->setFont(sized(font, 11, QFont::DemiBold));
        painter->setPen(ink);
        const QRectF q = layout.quote.adjusted(8, 4, -6, -4);
        const QFontMetrics qfm(quoteFont);
        painter->drawText(QRectF(q.left(), q.top(), q.width(), qfm.height()), Qt::AlignLeft,
                          qfm.elidedText(quoteName(*m.replyTo), Qt::ElideRight, int(q.width())));
        painter->setFont(quoteFont);
        painter->setPen(faint);
        painter->drawText(QRectF(q.left(), q.top() + qfm.height(), q.width(), qfm.height()), Qt::AlignLeft,
                          qfm.elidedText(quoteText(*m.replyTo), Qt::ElideRight, int(q.width())));
    }
    if (!layout.text.isNull()) {
        painter->setFont(sized(font, 14));
        painter->setPen(m.isDeleted() ? faint : ink);
        if (draft) {
            QRectF textRect = layout.text;
            textRect.setWidth(std::max(textRect.width(), bubble.width() - 2 * kPadX));
            painter->drawText(textRect, kTextFlags, m.content);
        } else {
            // Laid out once at the bubble's widest; the lines are the same at the bubble's width.
            if (rowPainted.text) {
                rowPainted.text->draw(painter, layout.text.topLeft());
            }
        }
    }
    if (!layout.files.isNull() && context_->media) {
        ChatAttachmentViews(context_->media)
            .paint(painter, m.attachments, row.width(), layout.files.topLeft(), bubble.width() - 2 * kPadX, own);
    } else if (!layout.files.isNull()) {
        painter->setFont(sized(font, 14));
        painter->setPen(ink);
        const QFontMetrics fm(sized(font, 14));
        double y = layout.files.top();
        for (const MurvexAttachment &a : m.attachments) {
            painter->drawText(QRectF(layout.files.left(), y, bubble.width() - 2 * kPadX, fm.height()), Qt::AlignLeft,
                              fm.elidedText(fileLine(a), Qt::ElideMiddle, int(bubble.width()) - 2 * kPadX));
            y += fm.height() + 4;
        }
    }
    painter->setFont(sized(font, 11));
    painter->setPen(m.failed ? AppColors::danger : faint);
    painter->drawText(layout.footer, Qt::AlignRight | Qt::AlignVCenter, footerText(m));
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// ChatTranscriptView

ChatTranscriptView::ChatTranscriptView(QWidget *parent)
    : QAbstractItemView(parent), model_(new ChatTranscriptModel(this)), delegate_(new ChatEntryDelegate(&context_, this))
{
    setObjectName(QStringLiteral("chat-transcript"));
    setModel(model_);
    setItemDelegate(delegate_);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; }").arg(AppColors::surfaceSoft.name()));
    verticalScrollBar()->setSingleStep(24);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        measureVisibleRows();
        emit offsetChanged(offset(), maxExtent());
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { emit offsetChanged(offset(), maxExtent()); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        if (const auto link = delegate_->linkAt(model_->entryAt(index.row()), visualRect(index), at)) {
            emit linkActivated(*link);
            return;
        }
        const QString id = index.data(ChatTranscriptModel::MessageIdRole).toString();
        int attachment = -1;
        int part = 0;
        double fraction = 0;
        if (!id.isEmpty()
            && delegate_->attachmentAt(model_->entryAt(index.row()), visualRect(index), lastRelease_, &attachment, &part,
                                       &fraction)) {
            emit attachmentActivated(id, attachment, part, fraction);
            return;
        }
        if (!id.isEmpty()) {
            emit messageActivated(id, QCursor::pos());
        }
    });
}

int ChatTranscriptView::rowWidth() const
{
    return std::max(200, viewport()->width());
}

void ChatTranscriptView::rebuildHeights()
{
    const auto &entries = model_->entries();
    const int width = rowWidth();
    const qsizetype n = entries.size();
    heights_.assign(size_t(n), 0);
    measured_.assign(size_t(n), 0);
    tree_.assign(size_t(n) + 1, 0);
    measuredCount_ = 0;
    total_ = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ChatEntry &entry = entries.at(i);
        const std::optional<int> known = delegate_->knownHeight(entry, width);
        heights_[size_t(i)] = known.value_or(ChatEntryDelegate::estimatedHeight(entry));
        measured_[size_t(i)] = known ? 1 : 0;
        measuredCount_ += known ? 1 : 0;
        total_ += heights_[size_t(i)];
        tree_[size_t(i) + 1] += heights_[size_t(i)];
    }
    // Linear Fenwick build.
    for (size_t i = 1; i <= size_t(n); ++i) {
        const size_t parent = i + (i & (~i + 1));
        if (parent <= size_t(n)) {
            tree_[parent] += tree_[i];
        }
    }
}

void ChatTranscriptView::setRowHeight(int row, int height)
{
    const qint64 delta = qint64(height) - heights_[size_t(row)];
    heights_[size_t(row)] = height;
    if (delta == 0) {
        return;
    }
    total_ += delta;
    for (size_t i = size_t(row) + 1; i < tree_.size(); i += i & (~i + 1)) {
        tree_[i] += delta;
    }
}

qint64 ChatTranscriptView::rowTop(int row) const
{
    qint64 sum = 0;
    for (size_t i = size_t(std::clamp<qsizetype>(row, 0, qsizetype(heights_.size()))); i > 0; i -= i & (~i + 1)) {
        sum += tree_[i];
    }
    return sum;
}

int ChatTranscriptView::rowAtY(qint64 y) const
{
    // The last row whose top is at or above y (the row that holds y).
    if (heights_.empty() || y < 0 || y >= total_) {
        return -1;
    }
    size_t pos = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) {
        step *= 2;
    }
    qint64 rest = y;
    for (; step > 0; step /= 2) {
        if (pos + step < tree_.size() && tree_[pos + step] <= rest) {
            pos += step;
            rest -= tree_[pos];
        }
    }
    return int(pos);
}

qsizetype ChatTranscriptView::measuredRowCount() const
{
    return measuredCount_;
}

int ChatTranscriptView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void ChatTranscriptView::applyRange(double keptOffset)
{
    QScrollBar *bar = verticalScrollBar();
    const qint64 maximum = std::max<qint64>(0, total_ - viewport()->height());
    bar->setPageStep(viewport()->height());
    bar->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
    bar->setValue(bar->maximum() - int(std::lround(std::clamp(keptOffset, 0.0, double(bar->maximum())))));
}

void ChatTranscriptView::updateGeometries()
{
    QAbstractItemView::updateGeometries();
    if (!measuring_) {
        const QSignalBlocker blocker(verticalScrollBar());
        applyRange(offset());
    }
}

void ChatTranscriptView::measureVisibleRows()
{
    if (measuring_ || heights_.empty()) {
        return;
    }
    measuring_ = true;
    const int width = rowWidth();
    const QFont font = this->font();
    // Measuring changes heights above the newest visible row only in effect: the distance from the
    // newest end is kept, so rows grow upward and the rows already seen stay where they are.
    for (int pass = 0; pass < 8; ++pass) {
        const double kept = offset();
        const qint64 top = verticalScrollBar()->value();
        int row = std::max(0, rowAtY(top));
        bool changed = false;
        // One viewport up and down besides the visible rows, so the next frames find them laid out.
        const qint64 margin = viewport()->height();
        row = std::max(0, rowAtY(std::max<qint64>(0, top - margin)));
        for (; row < int(heights_.size()) && rowTop(row) < top + viewport()->height() + margin; ++row) {
            if (measured_[size_t(row)]) {
                continue;
            }
            measured_[size_t(row)] = 1;
            ++measuredCount_;
            const int height = delegate_->measuredHeight(model_->entryAt(row), width, font);
            if (height != heights_[size_t(row)]) {
                setRowHeight(row, height);
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
        const QSignalBlocker blocker(verticalScrollBar());
        applyRange(kept);
    }
    measuring_ = false;
    viewport()->update();
}

double ChatTranscriptView::maxExtent() const
{
    return verticalScrollBar()->maximum();
}

double ChatTranscriptView::offset() const
{
    return verticalScrollBar()->maximum() - verticalScrollBar()->value();
}

void ChatTranscriptView::setOffset(double offset)
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum() - int(std::lround(std::clamp(offset, 0.0, double(bar->maximum())))));
    measureVisibleRows();
}

void ChatTranscriptView::setEntries(QList<ChatEntry> entries)
{
    // The rows change at once: the reader sees one change, at the end, at the same distance from
    // the newest end.
    const double kept = offset();
    {
        const QSignalBlocker blocker(verticalScrollBar());
        model_->setEntries(std::move(entries));
        rebuildHeights();
        applyRange(kept);
    }
    measureVisibleRows();
    viewport()->update();
    emit offsetChanged(offset(), maxExtent());
}

QRect ChatTranscriptView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= int(heights_.size())) {
        return {};
    }
    const qint64 top = rowTop(index.row()) - verticalScrollBar()->value();
    return QRect(0, int(std::clamp<qint64>(top, -(1 << 30), 1 << 30)), viewport()->width(), heights_[size_t(index.row())]);
}

QModelIndex ChatTranscriptView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width()) {
        return {};
    }
    const int row = rowAtY(qint64(verticalScrollBar()->value()) + point.y());
    return row >= 0 ? model_->index(row, 0) : QModelIndex();
}

void ChatTranscriptView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= int(heights_.size())) {
        return;
    }
    const qint64 top = rowTop(index.row());
    const int height = heights_[size_t(index.row())];
    QScrollBar *bar = verticalScrollBar();
    const qint64 value = bar->value();
    qint64 wanted = value;
    switch (hint) {
    case PositionAtTop: wanted = top; break;
    case PositionAtBottom: wanted = top + height - viewport()->height(); break;
    case PositionAtCenter: wanted = top - (viewport()->height() - height) / 2; break;
    case EnsureVisible:
        if (top < value) {
            wanted = top;
        } else if (top + height > value + viewport()->height()) {
            wanted = top + height - viewport()->height();
        }
        break;
    }
    bar->setValue(int(std::clamp<qint64>(wanted, 0, bar->maximum())));
}

void ChatTranscriptView::scrollToRow(int row, double alignment)
{
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    scrollTo(index, QAbstractItemView::PositionAtTop);
    // The row itself and its neighbours are measured by now; place it again with its true height.
    scrollTo(index, QAbstractItemView::PositionAtTop);
    const QRect rect = visualRect(index);
    const int free = viewport()->height() - rect.height();
    if (free > 0) {
        // The space between the row and the newest (bottom) edge is `alignment` of the free space.
        const int wantedTop = int(free * (1.0 - alignment));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - wantedTop);
    }
}

void ChatTranscriptView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, AppColors::surfaceSoft);
    if (heights_.empty()) {
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const qint64 value = verticalScrollBar()->value();
    for (int row = std::max(0, rowAtY(value + area.top())); row < int(heights_.size()); ++row) {
        const QRect rect = visualRect(model_->index(row, 0));
        if (rect.top() > area.bottom()) {
            break;
        }
        option.rect = rect;
        delegate_->paint(&painter, option, model_->index(row, 0));
    }
}

void ChatTranscriptView::scrollContentsBy(int, int)
{
    viewport()->update();
}

QStringList ChatTranscriptView::visibleMessageIds() const
{
    QStringList ids;
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(1, 1));
    int row = first.isValid() ? first.row() : 0;
    for (; row < model_->rowCount(); ++row) {
        const QRect rect = visualRect(model_->index(row, 0));
        if (rect.top() >= area.bottom()) {
            break;
        }
        if (!(rect.bottom() > area.top() && rect.top() < area.bottom())) {
            continue;
        }
        const ChatEntry &entry = model_->entryAt(row);
        if (entry.kind == ChatEntry::Kind::bubble && !entry.message.id.isEmpty() && !entry.message.isLocal()) {
            ids << entry.message.id;
        } else if (entry.kind == ChatEntry::Kind::draft && !entry.message.id.isEmpty()) {
            ids << entry.message.id;
        }
    }
    return ids;
}

std::optional<QString> ChatTranscriptView::stickyDayLabel() const
{
    const QModelIndex first = indexAt(QPoint(1, 1));
    if (!first.isValid()) {
        return std::nullopt;
    }
    // The newest day chip at or above the top row, looking back from it.
    for (int row = first.row(); row >= 0; --row) {
        const ChatEntry &entry = model_->entryAt(row);
        if (entry.kind == ChatEntry::Kind::day) {
            const QRect rect = visualRect(model_->index(row, 0));
            if (rect.bottom() <= 0) {
                return entry.label;
            }
        }
    }
    return std::nullopt;
}

void ChatTranscriptView::mouseReleaseEvent(QMouseEvent *event)
{
    lastRelease_ = event->position().toPoint();
    QAbstractItemView::mouseReleaseEvent(event);
}

void ChatTranscriptView::mediaChanged()
{
    const double kept = offset();
    ++context_.mediaGeneration;
    {
        const QSignalBlocker blocker(verticalScrollBar());
        rebuildHeights();
        applyRange(kept);
    }
    measureVisibleRows();
    viewport()->update();
}

void ChatTranscriptView::resizeEvent(QResizeEvent *event)
{
    const double kept = offset();
    QAbstractItemView::resizeEvent(event);
    {
        const QSignalBlocker blocker(verticalScrollBar());
        if (viewport()->width() != lastWidth_) {
            lastWidth_ = viewport()->width();
            rebuildHeights();
        }
        applyRange(kept);
    }
    measureVisibleRows();
    emit offsetChanged(offset(), maxExtent());
}

void ChatTranscriptView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const QString id = index.data(ChatTranscriptModel::MessageIdRole).toString();
    if (!id.isEmpty()) {
        emit messageContextMenu(id, event->globalPos());
    }
}

} // namespace vardek::murvex
