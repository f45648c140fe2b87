/*
 * Builds the strip of attachments waiting in a chat composer and the bar shown while a voice note
 * is recorded. setAttachments is the strip's input: it discards the old tiles and sorts the
 * attachments into a photo, a voice and a file row, keeping only the decoded previews from one
 * call to the next. The tiles change nothing themselves; their buttons lead back to the strip,
 * which emits a signal with the attachment, and the tile stays until the owner calls
 * setAttachments again. The recording bar likewise shows the seconds and levels it is given, and
 * only the dot of its clock moves by itself.
 */
#include "features/murvex/presentation/chat/pending_attachment_strip.h"

#include "features/murvex/presentation/chat/chat_chrome.h"

#include "core/theme/app_colors.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/chat_upload_rules.h"
#include "features/murvex/domain/course_chat_timeline.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::murvex {

namespace {

// One fixed scheme, built at compile time, so the colours here do not follow a theme change at run
// time.
constexpr AppColorScheme kScheme = appColorScheme();

// On a photo the button brings its own background, because the picture beneath can have any
// colour; elsewhere a plain glyph is enough. The caller places it, and setAttachments connects its
// click.
ChatIconButton *removeButton(const QString &label, bool onImage, QWidget *parent)
{
    auto *button = new ChatIconButton(KitGlyph::close, label, parent);
    button->setObjectName(QStringLiteral("pending-remove"));
    button->setFixedSize(22, 22);
    button->setGlyphSize(14);
    if (onImage) {
        // A dark round badge over the photo.
        QColor background = kScheme.inverseSurface;
        background.setAlphaF(0.8f);
        button->setBackgroundColor(background);
        button->setGlyphColor(kScheme.onInverseSurface);
        button->setHoverColor(AppColorMath::withOpacity(AppColors::white, 0.16));
    } else {
        button->setGlyphColor(kScheme.onSurfaceVariant);
    }
    return button;
}

// The button of an upload that failed: it uploads the file again.
QToolButton *retryButton(const MurvexAttachment &attachment, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("pending-retry"));
    button->setText(QStringLiteral("Retry"));
    button->setToolTip(QStringLiteral("Upload ") + attachment.name + QStringLiteral(" again"));
    // The visible text is the same on all failed tiles, so the accessible name carries the file's
    // name to tell them apart.
    button->setAccessibleName(button->toolTip());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:white;border:none;border-radius:11px;"
                                         "padding:3px 10px;font-size:12px;font-weight:600;}"
                                         "QToolButton:hover{background:%2;}")
                              .arg(AppColors::danger.name(), AppColors::danger.darker(115).name()));
    return button;
}

QProgressBar *progressBar(std::optional<double> progress, int height, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("pending-progress"));
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    QColor track = kScheme.primary;
    track.setAlphaF(0.16f);
    // The track is translucent, so its colour is written with HexArgb; plain name() would drop the
    // alpha and give a solid track.
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:1px;background:%1;}"
                                      "QProgressBar::chunk{border-radius:1px;background:%2;}")
                           .arg(track.name(QColor::HexArgb), kScheme.primary.name()));
    // Zero counts as unknown too, so an upload that has not moved yet shows activity instead of an
    // empty bar.
    if (!progress || *progress <= 0) {
        bar->setRange(0, 0); // activity without a fraction
    } else {
        bar->setRange(0, 1000);
        // The bar holds whole numbers, so the fraction is kept in thousandths and cut off: 0.375
        // gives 375, and 0.9996 gives 999, not yet full.
        bar->setValue(int(*progress * 1000));
    }
    return bar;
}

// A photo: the preview fills the square (decoded at 240 px), or an image icon.
class PhotoPreview : public QWidget {
public:
    PhotoPreview(const MurvexAttachment &attachment, QImage image, std::optional<double> progress, bool failed,
                 QWidget *parent)
        : QWidget(parent), image_(std::move(image)), failed_(failed)
    {
        setObjectName(QStringLiteral("pending-photo"));
        setFixedSize(120, 120);
        auto *remove = removeButton(QStringLiteral("Remove ") + attachment.name, true, this);
        // No layout is used here, so children are placed by hand: 120 - 4 - 22 puts the button at
        // x = 94, 4 pixels from the top and right edges.
        remove->move(width() - 4 - remove->width(), 4);
        // Failure wins over progress: a failed photo offers its retry and shows no bar, even if a
        // fraction is still known for it.
        if (failed) {
            retry_ = retryButton(attachment, this);
            // Sized first, because the centring below needs the button's real width and height and
            // no layout will set them.
            retry_->adjustSize();
            retry_->move((width() - retry_->width()) / 2, height() - 8 - retry_->height());
        } else if (progress && *progress < 1) {
            // The fraction only decides whether there is a bar; the bar itself just shows
            // activity. It is gone once the fraction reaches 1.
            auto *bar = progressBar(std::nullopt, 3, this);
            bar->setGeometry(0, height() - 3, width(), 3);
        }
        remove_ = remove;
    }
    ChatIconButton *remove_ = nullptr;
    // Null unless the upload failed, which setAttachments tests before connecting it.
    QToolButton *retry_ = nullptr;
    bool hasImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 12, 12);
        p.setClipPath(clip);
        // Reached when there is no preview yet or it could not be decoded. The veil is skipped as
        // well, so here the retry button alone marks a failed upload.
        if (image_.isNull()) {
            p.fillRect(rect(), kScheme.surfaceContainerHighest);
            paintChatGlyph(p, KitGlyph::photo, QRectF(rect()), 28, kScheme.onSurfaceVariant);
            return;
        }
        // Expanding makes the shorter side fill the square and lets the longer one overflow. A
        // 240×160 preview becomes 180×120 and is drawn from x = -30, so the clip cuts 30 pixels
        // off either side.
        const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, image_);
        if (failed_) {
            // A photo that did not upload is veiled, its retry over it.
            p.fillRect(rect(), AppColorMath::withOpacity(kScheme.inverseSurface, 0.45));
        }
    }

private:
    QImage image_;
    bool failed_ = false;
};

// A preview decoded at a width of 240 pixels (within the reader's allocation limit).
QImage decodePreview(const QByteArray &preview)
{
    // Empty bytes give a null image, as does a failed read below; PhotoPreview then draws its
    // icon.
    if (preview.isEmpty()) {
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(preview);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The stored orientation is applied after decoding, while size() and the scaled size refer to
    // the picture as stored. A portrait kept sideways as 4000×3000 is therefore read at 240×180
    // and turned to 180×240.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 240) {
        // The product is taken in 64 bits so a tall picture cannot overflow it. The minimum of 1
        // keeps very flat pictures readable: 10000×20 would otherwise round down to a height of 0.
        // Narrower pictures, and those whose size is unknown in advance, are read at their own
        // size.
        reader.setScaledSize(QSize(240, std::max(1, int(qint64(size.height()) * 240 / size.width()))));
    }
    return reader.read();
}

// Returns the chip and hands its button back through `remove`, which must not be null. It takes
// neither progress nor failure, so a voice note shows no bar and no retry.
QWidget *voiceChip(const MurvexAttachment &attachment, QWidget *parent, ChatIconButton **remove)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("pending-voice"));
    chip->setFixedHeight(52);
    // The rule names the object because QLabel is a QFrame too: a bare QFrame selector would also
    // draw this border around the labels inside.
    chip->setStyleSheet(QStringLiteral("QFrame#pending-voice{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(kScheme.surfaceContainerLow.name(), kScheme.outlineVariant.name()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 4, 4);
    row->setSpacing(0);
    auto *mic = new QLabel(chip);
    mic->setPixmap(chatGlyph(KitGlyph::mic, 20, kScheme.primary, chip->devicePixelRatioF()));
    row->addWidget(mic);
    // Without a usable duration the chip holds just the microphone and the button.
    if (const std::optional<QString> clock = voiceChipClock(attachment.durationSec)) {
        row->addSpacing(8);
        auto *text = new QLabel(*clock, chip);
        text->setObjectName(QStringLiteral("pending-voice-clock"));
        text->setStyleSheet(QStringLiteral("font-weight:600;color:%1;").arg(kScheme.onSurface.name()));
        row->addWidget(text);
    }
    row->addSpacing(4);
    *remove = removeButton(QStringLiteral("Remove"), false, chip);
    row->addWidget(*remove);
    return chip;
}

// A file: badge, title, kind name and size, remove button, progress along the bottom.
class FileCard : public QFrame {
public:
    FileCard(const MurvexAttachment &attachment, std::optional<qint64> size, std::optional<double> progress,
             bool failed, QWidget *parent, int windowWidth)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("pending-file"));
        // The card is 24 pixels narrower than the widest bubble but at least 160, and in windows
        // from 600 pixels up at most 360. A bubble limit of 500 gives 476, cut to 360 in a wide
        // window; a limit of 150 gives 126, raised to 160.
        double width = std::max(160.0, chatBubbleMaxWidth(windowWidth) - 24);
        if (windowWidth >= 600) {
            width = std::min(width, 360.0);
        }
        setFixedWidth(int(width));
        QColor border = kScheme.outlineVariant;
        border.setAlphaF(0.8);
        setStyleSheet(QStringLiteral("QFrame#pending-file{background:%1;border:1px solid %2;border-radius:14px;}")
                          .arg(kScheme.surface.name(), border.name(QColor::HexArgb)));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 4, 8);
        column->setSpacing(0);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        const QString title = chatFileTitle(attachment);
        auto *badge = new QLabel(chatFileBadgeText(attachment.mimeType, title), this);
        badge->setObjectName(QStringLiteral("pending-file-badge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(42, 42);
        badge->setStyleSheet(QStringLiteral("background:%1;color:white;font-size:11px;font-weight:800;border-radius:10px;")
                                 .arg(QColor::fromRgba(chatFileBadgeColor(attachment.mimeType, title)).name()));
        row->addWidget(badge);
        row->addSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = new QLabel(this);
        // Plain text, since QLabel would otherwise take a file name that contains tags for rich
        // text and format it.
        name->setTextFormat(Qt::PlainText);
        // Elided once, which is enough because the card's width is fixed. All but 110 pixels go to
        // the title, so a 360 pixel card gives it 250.
        name->setText(fontMetrics().elidedText(title, Qt::ElideRight, int(width) - 110));
        name->setStyleSheet(QStringLiteral("font-size:14.5px;font-weight:600;color:%1;").arg(kScheme.onSurface.name()));
        QString subtitle = chatFileKindName(attachment.mimeType, title);
        // A failure replaces the kind and the size. Otherwise the size is added only if it is
        // known and at least one byte, so an empty or unmeasured file shows its kind alone.
        if (failed) {
            subtitle = QStringLiteral("Not uploaded");
        } else if (size && *size >= 1) {
            subtitle += QStringLiteral(" · ") + formatFileSize(*size);
        }
        auto *sub = new QLabel(subtitle, this);
        sub->setObjectName(QStringLiteral("pending-file-subtitle"));
        sub->setTextFormat(Qt::PlainText);
        sub->setStyleSheet(QStringLiteral("font-size:12px;color:%1;")
                               .arg(failed ? AppColors::danger.name() : kScheme.onSurfaceVariant.name()));
        texts->addWidget(name);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        if (failed) {
            retry_ = retryButton(attachment, this);
            row->addWidget(retry_, 0, Qt::AlignVCenter);
            row->addSpacing(4);
        }
        remove_ = removeButton(QStringLiteral("Remove ") + attachment.name, false, this);
        row->addWidget(remove_);
        column->addLayout(row);
        // Unlike the photo tile, the card passes the fraction on, so its bar really fills. No
        // entry means no bar, whereas a fraction of 0 shows a busy one.
        if (!failed && progress && *progress < 1) {
            column->addSpacing(2);
            column->addWidget(progressBar(progress, 2, this));
        }
    }
    ChatIconButton *remove_ = nullptr;
    QToolButton *retry_ = nullptr;
};

// Returns the scroll area and hands back the layout of the widget inside it. Tiles go into that
// layout, and its parentWidget() is the parent they are created with.
QWidget *scrollingRow(QWidget *parent, int height, QHBoxLayout **layout)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content grows to the area's width, so the stretch after the tiles has room to work, yet
    // it does not shrink below what the tiles need, and then the row scrolls.
    area->setWidgetResizable(true);
    area->setFixedHeight(height);
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"));
    auto *content = new QWidget(area);
    content->setAutoFillBackground(false);
    *layout = new QHBoxLayout(content);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(8);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace

PendingAttachmentStrip::PendingAttachmentStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pending-strip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    // The file cards' row also holds their progress bar.
    const int heights[3] = {120, 52, 64};
    // The index means the same in all the arrays and in setAttachments' `group`: 0 photos, 1 voice
    // notes, 2 files.
    for (int i = 0; i < 3; ++i) {
        rows_[i] = scrollingRow(this, heights[i], &rowLayouts_[i]);
        column->addWidget(rows_[i]);
        rows_[i]->hide();
    }
}

// Previews, sizes, progress and failures are looked up by storage key, and a missing entry means
// not known. Tiles are rebuilt from scratch on every call, so pointers to them must not be kept
// across calls.
void PendingAttachmentStrip::setAttachments(const QList<MurvexAttachment> &attachments,
                                            const QHash<QString, QByteArray> &previews,
                                            const QHash<QString, qint64> &sizes, const QHash<QString, double> &progress,
                                            const QSet<QString> &failed)
{
    for (QHBoxLayout *layout : rowLayouts_) {
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                // Deleted later, not now: this call may come from a click on the tile's own
                // button, through removeRequested or retryRequested, and that button is then still
                // emitting its signal.
                w->deleteLater();
            }
            // takeAt gives the item to the caller, and deleting it leaves the widget alone. The
            // stretch from the previous call is such an item too, without a widget.
            delete item;
        }
    }
    // Taken at the time of the call, so cards keep their width when the window is resized, until
    // the next call.
    const int windowWidth = window() ? window()->width() : 1280;
    bool any[3] = {false, false, false};
    QSet<QString> keys;
    for (const MurvexAttachment &attachment : attachments) {
        keys.insert(attachment.storageKey);
        const QString &key = attachment.storageKey;
        const std::optional<double> fraction =
            progress.contains(key) ? std::optional<double>(progress.value(key)) : std::nullopt;
        ChatIconButton *remove = nullptr;
        QToolButton *retry = nullptr;
        const bool didFail = failed.contains(key);
        // A file unless one of the tests below says otherwise. The image test comes first, so an
        // attachment of that kind is never taken for a voice note by its name.
        int group = 2;
        if (attachment.kind == QLatin1String("image")) {
            group = 0;
            // Decoded once per key, since a call that merely brings new progress would otherwise
            // decode all the photos again. A preview that arrives later is picked up then, but one
            // that failed to decode is stored as a null image and not tried again.
            if (!decoded_.contains(key) && previews.contains(key)) {
                decoded_.insert(key, decodePreview(previews.value(key)));
            }
            auto *tile = new PhotoPreview(attachment, decoded_.value(key), fraction, didFail, rowLayouts_[0]->parentWidget());
            remove = tile->remove_;
            retry = tile->retry_;
            rowLayouts_[0]->addWidget(tile);
        } else if (isRecordedVoiceName(attachment.name)) {
            group = 1;
            rowLayouts_[1]->addWidget(voiceChip(attachment, rowLayouts_[1]->parentWidget(), &remove));
        } else {
            const std::optional<qint64> size = sizes.contains(key) ? std::optional<qint64>(sizes.value(key)) : std::nullopt;
            auto *card = new FileCard(attachment, size, fraction, didFail, rowLayouts_[2]->parentWidget(), windowWidth);
            remove = card->remove_;
            retry = card->retry_;
            rowLayouts_[2]->addWidget(card);
        }
        any[group] = true;
        // The lambda keeps its own copy of the attachment, because the list passed in may be gone
        // by the time of the click. The connection ends when the button is deleted with its tile.
        connect(remove, &QAbstractButton::clicked, this, [this, attachment] { emit removeRequested(attachment); });
        if (retry) {
            connect(retry, &QAbstractButton::clicked, this, [this, attachment] { emit retryRequested(attachment); });
        }
    }
    // Drops the pictures of attachments no longer listed, so the cache does not outgrow the strip.
    // erase() returns the next entry, which is why the loop header does not advance.
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        it = keys.contains(it.key()) ? std::next(it) : decoded_.erase(it);
    }
    for (int i = 0; i < 3; ++i) {
        // The clearing above also removed the stretch, so it is added again after the tiles to
        // keep them to the left.
        rowLayouts_[i]->addStretch(1);
        rows_[i]->setVisible(any[i]);
    }
}

// ---------------------------------------------------------------------------------------------

RecordingWave::RecordingWave(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recording-wave"));
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RecordingWave::setLevels(const QList<double> &levels)
{
    levels_ = levels;
    update();
}

// Follows the current width, so a wider bar draws more levels without a new call to setLevels.
int RecordingWave::barCount() const
{
    return recordingWaveBarCount(width());
}

void RecordingWave::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour = kScheme.onSurfaceVariant;
    colour.setAlphaF(0.9);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The bars are worked out anew at each paint from the levels and the present size, so a resize
    // needs no handling of its own.
    for (const QRectF &bar : recordingWaveRects(levels_, barCount(), width(), height())) {
        p.drawRoundedRect(bar, 2, 2);
    }
}

// The pulsing dot and the recorded time. The time comes only from setSeconds; the timer drives
// nothing but the dot, so a stalled recording does not appear to run on.
class CourseChatRecordingBar::RecordingClock : public QWidget {
public:
    explicit RecordingClock(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("recording-clock"));
        // Started here as well as on show, so that elapsed() has a valid start even if a paint
        // comes first.
        shown_.start();
        pulse_.setInterval(50);
        // Twenty times a second only the leftmost 10 pixels are repainted. They hold the 8 pixel
        // dot, and the text beginning at 14 is left alone.
        QObject::connect(&pulse_, &QTimer::timeout, this, [this] { update(QRect(0, 0, 10, height())); });
    }
    void setSeconds(int seconds)
    {
        text_ = recordingClockText(seconds);
        // The size hint depends on the text, so the layout has to hear of a longer time or it
        // would be cut off.
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }
    QSize sizeHint() const override
    {
        QFont f = font();
        f.setPixelSize(15);
        // 8 for the dot, 6 for the gap, the text and 2 spare. The first two add up to the 14 where
        // paintEvent starts the text, so change them together.
        return {8 + 6 + QFontMetrics(f).horizontalAdvance(text_) + 2, 22};
    }

protected:
    void showEvent(QShowEvent *) override
    {
        // Starts the pulse from its beginning each time the bar appears; hiding stops the timer,
        // so an unseen clock costs no repaints.
        shown_.restart();
        pulse_.start();
    }
    void hideEvent(QHideEvent *) override { pulse_.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor dot = AppColors::danger;
        // The opacity comes from the elapsed time and not from a count of ticks, so late or missed
        // ticks do not slow the pulse.
        dot.setAlphaF(recordingDotOpacity(shown_.elapsed()));
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(0, height() / 2.0 - 4, 8, 8));
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        p.setPen(kScheme.onSurface);
        p.drawText(QRect(14, 0, width() - 14, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QString text_ = recordingClockText(0);
    QElapsedTimer shown_;
    QTimer pulse_;
};

CourseChatRecordingBar::CourseChatRecordingBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recording-bar"));
    setFixedHeight(48);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(0);
    clock_ = new RecordingClock(this);
    row->addWidget(clock_);
    row->addSpacing(12);
    wave_ = new RecordingWave(this);
    // The wave alone stretches: it takes the width the clock and the button leave, and gives way
    // when the time grows longer.
    row->addWidget(wave_, 1);
    row->addSpacing(8);
    cancel_ = new QToolButton(this);
    cancel_->setObjectName(QStringLiteral("recording-cancel"));
    cancel_->setToolTip(QStringLiteral("Cancel"));
    // The button shows just an icon, so its name has to be given for screen readers.
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    cancel_->setIcon(chatGlyphIcon(KitGlyph::deleteOutline, 20, kScheme.onSurfaceVariant));
    cancel_->setIconSize(QSize(20, 20));
    cancel_->setFixedSize(36, 36);
    cancel_->setAutoRaise(true);
    cancel_->setCursor(Qt::PointingHandCursor);
    // The click is only passed on; the bar neither stops the recording nor hides itself.
    connect(cancel_, &QToolButton::clicked, this, &CourseChatRecordingBar::cancelRequested);
    row->addWidget(cancel_);
}

void CourseChatRecordingBar::setSeconds(int seconds)
{
    clock_->setSeconds(seconds);
}

void CourseChatRecordingBar::setLevels(const QList<double> &levels)
{
    wave_->setLevels(levels);
}

QString CourseChatRecordingBar::clockText() const
{
    return clock_->text();
}

} // namespace vardek::murvex
