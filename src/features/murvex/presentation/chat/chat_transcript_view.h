#pragma once

// The chat page's transcript: the rows of course_chat_timeline (day chips, the unread divider,
// bubbles and assistant drafts) in a list model, painted by one delegate, in a view of our own whose
// scroll position is kept as the distance from the newest end (offset 0 = newest), so that older
// pages arriving above never move what the reader sees. Rows start at an estimated height and are
// measured when they first come into view (the newest end first); a row measured taller or shorter
// grows away from the newest end, so what the reader sees stays put.

#include "features/murvex/domain/chat_reactions.h"
#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/presentation/chat/chat_chrome.h"

#include <QAbstractListModel>
#include <QHash>
#include <QAbstractItemView>
#include <QCache>
#include <QImage>
#include <QPointer>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QTextLayout;
class QTextDocument;
class QVariantAnimation;
class QWheelEvent;

namespace vardek::murvex {
struct ChatTextPicture;
}
#include <optional>

namespace vardek::murvex {

class ChatDraftCard;
class ChatMediaLibrary;

// The width of a draft's card in a transcript of this width.
double draftWidth(double width);

class ChatTranscriptModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryKindRole = Qt::UserRole + 1, MessageIdRole, DayKeyRole };

    explicit ChatTranscriptModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setEntries(QList<ChatEntry> entries);
    const QList<ChatEntry> &entries() const { return entries_; }
    const ChatEntry &entryAt(int row) const { return entries_.at(row); }
    // The row of the bubble or draft of this message id, or -1.
    int rowOfMessage(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ChatEntry> entries_;
    QHash<QString, int> rowById_;
};

// What a bubble shows that the entry does not hold.
struct ChatPaintContext {
    std::optional<QString> viewerId;
    std::optional<QString> highlightedId;
    QSet<QString> selectedIds;
    // Draws attachments as media views when set (else as lines of text).
    ChatMediaLibrary *media = nullptr;
    // Bumped when a media view's size may have changed (a photo or poster arrived).
    int mediaGeneration = 0;
    // A selection is in progress: every row shows its mark and a click toggles it.
    bool selecting = false;
    // The bubble under the mouse (its hover tint), the photo under it (its own chevron) and a
    // failed message's status line under it (its retry highlight).
    std::optional<QString> hoveredId;
    int hoveredPhoto = -1;
    bool hoveredRetry = false;
    bool hoveredQuote = false;
    // The colour shown now for a key (a bubble's fill, a chevron's alpha) that fades from its
    // resting colour to `target`; and whether a message's fill has left its rest at some time.
    std::function<std::optional<QColor>(const QString &key, const QColor &resting, const QColor &target)> fadedFill;
    std::function<bool(const QString &)> hasFade;
    // The reaction summary of each message (empty: no chips).
    QHash<QString, QList<ChatReactionBadge>> reactions;
    // The first photo of the message each reply quotes, when that message is loaded (by the
    // replying message's id): the quote's thumbnail.
    QHash<QString, MurvexAttachment> replyPhotos;
    bool use24Hour = true;
    // The height of a draft's card at a width, when the transcript shows live draft cards (else
    // the draft is painted as a plain card); bumped when a card's height changes.
    std::function<int(const MurvexMessage &, int)> draftCardHeight;
    int draftGeneration = 0;
};

// The status line of a bubble: its label (time and state), where the label's text and the state's
// icon lie (the spinner and the error icon before the text, the tick after it) and its font.
struct ChatFooterParts {
    QString label;
    QFont font;
    QRectF labelBox;
    QRectF text;
    QRectF icon;
    bool tick = false;
};
ChatFooterParts chatFooterParts(const MurvexMessage &m, bool own, const QRectF &box, bool onMedia, bool compact,
                                const QFont &font, bool use24Hour);

// The hook the media views fill: the box an attachment takes in a bubble and how it is drawn.
// Without one, every attachment is a sized placeholder with its name.
class ChatAttachmentPainter {
public:
    virtual ~ChatAttachmentPainter() = default;
    virtual QSizeF attachmentSize(const MurvexAttachment &attachment, double maxWidth) const;
    virtual void paintAttachment(QPainter &painter, const QRectF &box, const MurvexAttachment &attachment,
                                 bool mine) const;
};

class ChatEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ChatEntryDelegate(const ChatPaintContext *context, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), context_(context)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The address of the tappable link under `pos` (viewport coordinates) in the row, if any.
    std::optional<QString> linkAt(const ChatEntry &entry, const QRect &row, QPointF pos) const;
    // The attachment view under `pos` (viewport coordinates): its index, the part pressed
    // (ChatAttachments::Part) and the fraction across a voice note's waveform.
    bool attachmentAt(const ChatEntry &entry, const QRect &row, QPointF pos, int *index, int *part, double *fraction) const;
    // The share across the waveform of attachment `index` at `pos`'s x (viewport coordinates),
    // clamped to 0..1; none when that attachment has no waveform.
    std::optional<double> waveformFraction(const ChatEntry &entry, const QRect &row, int index, QPointF pos) const;
    // The reaction chip's emoji under `pos`, if any.
    std::optional<QString> reactionAt(const ChatEntry &entry, const QRect &row, QPointF pos) const;
    // The box of the message's attachment `index` in the row (for the media views' live widgets).
    QRectF attachmentRect(const ChatEntry &entry, const QRect &row, int index) const;
    void setAttachmentPainter(std::shared_ptr<const ChatAttachmentPainter> painter);
    // The bubble's rectangle within a row of this width (for hit tests).
    QRectF bubbleRect(const ChatEntry &entry, const QRect &row) const;
    // The media view of attachment `index` (viewport coordinates), empty when it has none.
    QRectF attachmentViewRect(const ChatEntry &entry, const QRect &row, int index) const;
    // The quote of the message a bubble answers (viewport coordinates), empty without one.
    QRectF quoteRect(const ChatEntry &entry, const QRect &row) const;
    // The hover chevron in the bubble's top-right corner, when the bubble offers one.
    QRectF chevronRect(const ChatEntry &entry, const QRect &row) const;
    // The white chevron of a photo's own menu (viewport coordinates), on the photo's top right.
    QRectF photoChevronRect(const ChatEntry &entry, const QRect &row, int attachment) const;
    // The status line of a failed message that retries on a tap (viewport coordinates).
    QRectF retryRect(const ChatEntry &entry, const QRect &row) const;
    // The bubble's status line as it is drawn (viewport coordinates); an empty label without one.
    ChatFooterParts statusLine(const ChatEntry &entry, const QRect &row) const;
    // The font every row is measured and drawn with (the view's).
    void setBaseFont(const QFont &font);
    const QFont &baseFont() const { return font_; }
    void clearCache()
    {
        heights_.clear();
        layouts_.clear();
        rowImages_.clear();
    }

    // The row's exact height at this width (laid out once, then kept).
    int measuredHeight(const ChatEntry &entry, int width, const QFont &font) const;
    // The height already measured for this row at this width, if any (no layout work).
    std::optional<int> knownHeight(const ChatEntry &entry, int width) const;
    // A cheap guess from the row's parts, for rows not yet laid out.
    static int estimatedHeight(const ChatEntry &entry);

private:
    struct BubbleLayout {
        QRectF bubble;
        QRectF name;
        QRectF quote;
        QRectF text;
        QList<QRectF> files;
        // The column of media views (when the transcript has a media library).
        QRectF mediaColumn;
        QRectF footer;
        // The status line lies on the media as a badge (photos or videos alone).
        bool footerOnMedia = false;
        // Photos or videos make the body: the media one under the other at one width, then a
        // caption block with the text, the other attachments and the status line.
        bool mediaBody = false;
        bool videoBody = false;
        // The strip behind the name and the quote of a bubble without a fill.
        QRectF header;
        QRectF caption;
        // Each attachment's view (its index in the message, its box in the bubble).
        QList<std::pair<int, QRectF>> views;
        // The cards of a message of several documents.
        QList<QRectF> cards;
        // The last photo takes the bubble's outline with its tail.
        bool photoTail = false;
        QRectF avatar;
        QRectF mark;
        QList<std::pair<QRectF, QString>> chips;
        double height = 0;
    };
    // A bubble laid out at one width: its boxes and its text, ready to draw.
    struct RowPaint {
        BubbleLayout layout;
        std::shared_ptr<QTextLayout> text;
        std::shared_ptr<ChatTextPicture> picture;
        std::shared_ptr<QTextDocument> document;
        QList<std::pair<QPair<int, int>, QString>> links;
    };
    BubbleLayout layoutBubble(const ChatEntry &entry, int width, const QFont &font, QTextLayout *textOut = nullptr) const;
    QString rowKey(const ChatEntry &entry, int width) const;
    void paintMessageRow(QPainter *painter, const QStyleOptionViewItem &option, const ChatEntry &entry,
                         const RowPaint &rowPainted, const QColor &fill) const;
    void paintQuote(QPainter *painter, const MurvexMessage &m, const QRectF &box) const;
    void paintText(QPainter *painter, const MurvexMessage &m, const RowPaint &rowPainted, bool draft) const;
    // The bubble's fill (kind, jump highlight, hover tint), before any fade.
    QColor bubbleFill(const ChatEntry &entry, bool hovered, bool highlighted) const;
    const RowPaint &rowPaint(const ChatEntry &entry, int width, const QFont &font) const;

    void layoutMediaBody(BubbleLayout &layout, const ChatEntry &entry, int width, bool own, double maxWidth,
                         QTextLayout *textOut) const;
    void paintMediaBody(QPainter *painter, const ChatEntry &entry, const RowPaint &rowPainted, bool own, const QColor &fill,
                        bool highlighted) const;

    const ChatPaintContext *context_;
    QFont font_;
    // How far the chevrons of the row being painted have faded in (0..1): the bubble's and each
    // photo's, by attachment index.
    struct RowMotion {
        double chevron = 0;
        QHash<int, double> photos;
    };
    mutable RowMotion motion_;
    std::shared_ptr<const ChatAttachmentPainter> attachments_;
    mutable QHash<QString, int> heights_;
    mutable QCache<QString, RowPaint> layouts_{600};
    // Drawn rows, by their look; the cost is in KiB (at most 48 MiB).
    mutable QCache<QString, QImage> rowImages_{48 * 1024};
};

class ChatTranscriptList : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ChatTranscriptList(QWidget *parent = nullptr);

    ChatTranscriptModel *transcriptModel() const { return model_; }
    ChatEntryDelegate *entryDelegate() const { return delegate_; }
    ChatPaintContext &paintContext() { return context_; }

    // Distance from the newest end, and from the newest to the oldest end.
    double offset() const;
    double maxExtent() const;
    void setOffset(double offset);
    // Replaces the rows, keeping the distance from the newest end.
    void setEntries(QList<ChatEntry> entries);
    // Brings the row into view with `alignment` of the free space between it and the newest edge;
    // `milliseconds` above 0 glides there (ease-out), unless motion is reduced.
    void scrollToRow(int row, double alignment = 0.3, int milliseconds = 0);
    // Glides to the distance `offset` from the newest end over `milliseconds` with an ease-out
    // curve (at once under reduced motion); a wheel turn or a new glide stops it.
    void animateToOffset(double offset, int milliseconds);
    bool isGliding() const;
    // The confirmed message ids whose rows overlap the viewport, oldest first.
    QStringList visibleMessageIds() const;
    // The label of the last day chip whose bottom edge is at or above the viewport's top.
    std::optional<QString> stickyDayLabel() const;
    // The day chips of the rows on screen (viewport coordinates).
    QList<QRectF> visibleDayChipRects() const;

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // A media view's content or size changed: rows with attachments are measured again.
    void mediaChanged();
    // Rows measured so far (the rest hold an estimate).
    qsizetype measuredRowCount() const;
    // Live cards over the assistant drafts' rows, made by `factory` (staff only see drafts).
    using DraftCardFactory = std::function<ChatDraftCard *(const MurvexMessage &)>;
    void setDraftCardFactory(DraftCardFactory factory);
    ChatDraftCard *draftCard(const QString &messageId) const;

signals:
    void offsetChanged(double offset, double maxExtent);
    void messageActivated(const QString &messageId, QPoint globalPos);
    void linkActivated(const QString &address);
    // A right click (or the menu key) on a message; `attachment` is the photo under it, or -1.
    void messageContextMenu(const QString &messageId, QPoint globalPos, int attachment);
    void attachmentActivated(const QString &messageId, int index, int part, double fraction);
    // A voice note, an audio file or a video was pressed: it may play once the press ends.
    void playableMediaPressed();
    // A drag along a voice note's waveform: the share it has reached, and its end (the click that
    // ends a drag activates nothing).
    void waveformScrubbed(const QString &messageId, int index, double fraction);
    void waveformScrubEnded(const QString &messageId, int index);
    // The quote in a bubble was clicked: the quoted message's id.
    void quoteActivated(const QString &quotedId);
    // A reaction chip was clicked.
    void reactionClicked(const QString &messageId, const QString &emoji);
    // A click on a row while a selection is in progress.
    void selectionToggled(const QString &messageId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return currentIndex(); }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }

private:
    // Heights of all rows with prefix sums (a Fenwick tree): row tops in O(log n), a row measured in
    // O(log n), never a pass over every row while scrolling.
    void rebuildHeights();
    void setRowHeight(int row, int height);
    qint64 rowTop(int row) const;
    int rowAtY(qint64 y) const;
    qint64 contentHeight() const { return total_; }
    int rowWidth() const;
    // Measures the rows that overlap the viewport, keeping the distance from the newest end.
    void measureVisibleRows();
    void applyRange(double keptOffset);
    void syncDraftCards();
    void placeDraftCards();
    void relayoutRows();

    std::vector<int> heights_;
    std::vector<char> measured_;
    std::vector<qint64> tree_;
    qint64 total_ = 0;
    qsizetype measuredCount_ = 0;
    bool measuring_ = false;
    ChatTranscriptModel *model_;
    ChatEntryDelegate *delegate_;
    ChatPaintContext context_;
    int lastWidth_ = -1;
    // Where the last click ended (viewport coordinates), for the parts of a row it pressed.
    QPoint lastRelease_;
    // A press on a voice note's waveform, which a drag turns into scrubbing.
    struct Scrub {
        QString messageId;
        int index = -1;
        QPoint pressedAt;
        bool dragging = false;
    };
    std::optional<Scrub> scrub_;
    // The click that ended a drag activates nothing.
    bool swallowClick_ = false;
    DraftCardFactory draftFactory_;
    QHash<QString, QPointer<ChatDraftCard>> draftCards_;
    // The bubbles' fills as they fade, and the frames that repaint while one runs.
    std::optional<QColor> fadedFill(const QString &key, const QColor &resting, const QColor &target);
    QHash<QString, ChatColorFade> fades_;
    QSet<QString> fading_;
    QElapsedTimer fadeClock_;
    QTimer fadeFrames_;
    void updateHover(QPointF position);
    void wheelEvent(QWheelEvent *event) override;
    QVariantAnimation *glide_ = nullptr;
    std::function<void()> afterGlide_;
};

} // namespace vardek::murvex
