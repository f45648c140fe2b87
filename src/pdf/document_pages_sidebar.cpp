/*
 * Builds the thumbnail column from a list model, a delegate that paints its rows as tiles, and a
 * widget that adds the heading and spinner. Painting drives loading: a tile without an image asks
 * the model for one, the engine's result is stored by row, and dataChanged has the tile painted
 * again. Rows count from 0 and pages from 1, so crossing between them shifts by 1. Two separate
 * animations run: the model fades the current-page mark, the delegate grows the press ripple.
 * Change documents through the sidebar, not its model, because the heading and spinner are
 * refreshed there.
 */
#include "pdf/document_pages_sidebar.h"

#include "core/widgets/base/motion.h"
#include "pdf/pdf_engine.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotask.h>

namespace vardek::pdf {

namespace {

constexpr QColor kSurface(0xF3, 0xF2, 0xF0);
constexpr QColor kBorder(0xE7, 0xE5, 0xE2);
constexpr QColor kHeading(0x17, 0x17, 0x17);
constexpr QColor kCurrentText(0x13, 0x45, 0x7A);
constexpr QColor kText(0x6B, 0x6B, 0x6B);
constexpr QColor kCurrentBorder(0x1C, 0x65, 0xB4);
constexpr QColor kCurrentFill(0xED, 0xF2, 0xF8);
constexpr double kMaxScale = 160.0 / 72.0;
// The tile's press colour.
constexpr QColor kRipple(0xF3, 0xF2, 0xF0);

// Blends channel by channel: t = 0 gives from, t = 1 gives to, and the result is opaque. Halfway
// from kBorder to kCurrentBorder, red goes from 231 to 28 and gives 130. Keep t within 0 to 1, or
// channels may leave the range QColor accepts.
QColor mixColors(const QColor &from, const QColor &to, qreal t)
{
    const auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// Tile geometry inside a row of the list (8 px after each tile).
struct TileGeometry {
    QRectF tile;
    QRectF box;
    QRectF label;
};

// Height follows from width and aspect alone; the row's own height is ignored, which lets
// sizeHint() pass 0. A 184 px row at aspect 0.72 gives a box 164 px wide and about 227.8 px high,
// in a tile about 273.8 px high. The aspect must be above 0.
TileGeometry tileGeometry(const QRect &row, double aspect)
{
    TileGeometry g;
    const double width = row.width();
    // The minimum of 1 keeps the box from vanishing or turning negative in a very narrow row.
    const double boxWidth = std::max(1.0, width - 2 * 8 - 4);
    const double boxHeight = boxWidth / aspect;
    // These terms must agree with the offsets below: 2 + 8 above the box is its 10 px offset, and
    // 8 + 18 is the gap and the label.
    g.tile = QRectF(row.left(), row.top(), width, 2 + 8 + boxHeight + 8 + 18 + 8 + 2);
    g.box = QRectF(row.left() + 10, row.top() + 10, boxWidth, boxHeight);
    g.label = QRectF(row.left(), g.box.bottom() + 8, width, 18);
    return g;
}



class Spinner : public QWidget {
public:
    Spinner()
    {
        setFixedSize(22, 22);
        setObjectName(QStringLiteral("pages-sidebar-spinner"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kCurrentBorder, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree and a negative span runs clockwise, so the
        // arc goes from the top round to the left and leaves the upper left quarter open. The 1 px
        // inset leaves room for half of the 2 px pen.
        painter.drawArc(QRectF(1, 1, 20, 20), 90 * 16, -270 * 16);
    }
};

} // namespace

// Holds the ripple state for one row at a time; everything about pages is read from the model
// through its roles.
class PageThumbnailDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRippleMs = 450;

    PageThumbnailDelegate(PageThumbnailModel *model, QAbstractItemView *view)
        : QStyledItemDelegate(view), model_(model), view_(view), ripple_(new QVariantAnimation(this))
    {
        ripple_->setDuration(kRippleMs);
        ripple_->setEasingCurve(QEasingCurve::OutCubic);
        ripple_->setStartValue(0.0);
        ripple_->setEndValue(1.0);
        connect(ripple_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            rippleProgress_ = value.toReal();
            repaintRippleRow();
        });
        connect(ripple_, &QVariantAnimation::finished, this, [this] {
            // The repaint comes before the row is cleared because repaintRippleRow() does nothing
            // for -1. It only schedules painting, so the tile is drawn afterwards without a
            // ripple.
            repaintRippleRow();
            rippleRow_ = -1;
        });
    }

    // Starts the ink ripple of a press at a point of the view's viewport.
    void startRipple(const QModelIndex &index, QPoint at)
    {
        if (!index.isValid() || shouldReduceMotion()) {
            return;
        }
        ripple_->stop();
        // An animation stopped midway does not emit finished, so the row of an interrupted ripple
        // must be repainted here, before the new row replaces it.
        repaintRippleRow();
        rippleRow_ = index.row();
        // Kept relative to the row's corner, not the viewport, so the ripple stays in place on its
        // tile if the list scrolls while it runs.
        rippleCentre_ = QPointF(at - view_->visualRect(index).topLeft());
        rippleProgress_ = 0;
        ripple_->start();
    }
    int rippleRow() const { return rippleRow_; }
    qreal rippleProgress() const { return rippleProgress_; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const double aspect = thumbnailAspectRatio(index.data(PageThumbnailModel::PageSizeRole).toSizeF());
        // Without a usable width from the view, assume the sidebar's width less the list's 8 px
        // margins on both sides, 184 px.
        const int width = option.rect.width() > 0 ? option.rect.width() : DocumentPagesSidebar::kWidth - 16;
        const TileGeometry g = tileGeometry(QRect(0, 0, width, 0), aspect);
        // Rounding up keeps a fractional tile from being cut off; the 8 is the gap to the next
        // tile. The 273.8 px tile of a 184 px row at aspect 0.72 gives 274 + 8 = 282.
        return QSize(width, static_cast<int>(std::ceil(g.tile.height())) + 8);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int page = index.data(PageThumbnailModel::PageNumberRole).toInt();
        const qreal blend = index.data(PageThumbnailModel::CurrentBlendRole).toReal();
        const QSizeF pageSize = index.data(PageThumbnailModel::PageSizeRole).toSizeF();
        const TileGeometry g = tileGeometry(option.rect, thumbnailAspectRatio(pageSize));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The border grows from 1 to 2 px with the blend. The rectangle is inset by half of it, so
        // the stroke stays inside the tile at every width.
        const double borderWidth = 1 + blend;
        painter->setPen(QPen(mixColors(kBorder, kCurrentBorder, blend), borderWidth));
        painter->setBrush(mixColors(QColor(Qt::white), kCurrentFill, blend));
        painter->drawRoundedRect(g.tile.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 6, 6);
        // Drawn after the tile's fill and before the page box and label, so the ink passes beneath
        // them.
        if (index.row() == rippleRow_) {
            paintRipple(painter, g.tile.translated(-QPointF(option.rect.topLeft())), QPointF(option.rect.topLeft()));
        }

        QPainterPath clip;
        clip.addRoundedRect(g.box, 8, 8);
        painter->setClipPath(clip);
        painter->fillRect(g.box, kSurface);
        // The page fitted into the box, on white.
        QSizeF fitted = pageSize.isEmpty() ? g.box.size() : pageSize.scaled(g.box.size(), Qt::KeepAspectRatio);
        // The box's aspect is limited, so a very narrow or wide page does not fill it and is
        // centred. A 100 × 400 page has aspect 0.25 but gets a box of 0.45, leaving kSurface at
        // both sides.
        const QRectF pageRect(g.box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter->fillRect(pageRect, Qt::white);
        const QImage image = index.data(PageThumbnailModel::ImageRole).value<QImage>();
        if (!image.isNull()) {
            painter->drawImage(pageRect, image);
        } else {
            const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            // Runs on every paint until the image arrives; the model drops repeated requests, so
            // this does not queue more renderings.
            model_->requestThumbnail(index.row(), thumbnailRenderSize(pageSize, g.box.size(), dpr));
        }
        // The label lies below the box and would be clipped away otherwise.
        painter->setClipping(false);

        QFont font = option.font;
        font.setPixelSize(14);
        font.setWeight(QFont::ExtraBold);
        painter->setFont(font);
        painter->setPen(mixColors(kText, kCurrentText, blend));
        painter->drawText(g.label, Qt::AlignCenter, QString::number(page));
        painter->restore();
    }

private:
    void repaintRippleRow() const
    {
        if (rippleRow_ >= 0) {
            view_->update(model_->index(rippleRow_));
        }
    }

    // An ink circle in the tile's press colour growing from the press point to the farthest
    // corner and fading as it grows, clipped to the tile's rounded corners.
    void paintRipple(QPainter *painter, const QRectF &tileInRow, QPointF rowOrigin) const
    {
        const QRectF tile = tileInRow.translated(rowOrigin);
        const QPointF centre = rippleCentre_ + rowOrigin;
        // The distance to the farthest corner is the final radius, so the circle covers the whole
        // tile at progress 1 wherever the press was.
        qreal reach = 0;
        for (const QPointF corner : {tile.topLeft(), tile.topRight(), tile.bottomLeft(), tile.bottomRight()}) {
            reach = std::max(reach, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
        }
        QPainterPath clip;
        clip.addRoundedRect(tile, 6, 6);
        // The inner save and restore keep the ripple's clip and opacity from affecting the box and
        // label that paint() draws next.
        painter->save();
        painter->setClipPath(clip);
        painter->setPen(Qt::NoPen);
        painter->setOpacity(1 - rippleProgress_);
        painter->setBrush(kRipple);
        const qreal radius = reach * rippleProgress_;
        painter->drawEllipse(centre, radius, radius);
        painter->restore();
    }

    PageThumbnailModel *model_;
    QAbstractItemView *view_;
    QVariantAnimation *ripple_;
    // -1 means no ripple; the progress keeps its last value after the end, so test the row first.
    int rippleRow_ = -1;
    QPointF rippleCentre_;
    qreal rippleProgress_ = 0;
};

double thumbnailAspectRatio(QSizeF pageSize)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative sides.
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0)) {
        return 0.72;
    }
    return std::clamp(pageSize.width() / pageSize.height(), 0.45, 1.6);
}

// Scales the page's own size rather than the box, so the image keeps the page's proportions. A 612
// × 792 page in a 164 × 212.2 box at ratio 2 has scale 0.536 and gives 328 × 424 pixels.
QSize thumbnailRenderSize(QSizeF pageSize, QSizeF boxSize, double devicePixelRatio)
{
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0)) {
        pageSize = QSizeF(612, 850);
    }
    const QSizeF fitted = pageSize.scaled(boxSize, Qt::KeepAspectRatio);
    double scale = fitted.width() / pageSize.width() * devicePixelRatio;
    // The limit applies after the device pixel ratio is multiplied in, so it bounds the final
    // pixels: a page 612 units wide never exceeds 1360.
    scale = std::min(scale, kMaxScale);
    return QSize(std::max(1, static_cast<int>(std::round(pageSize.width() * scale))),
                 std::max(1, static_cast<int>(std::round(pageSize.height() * scale))));
}

PageThumbnailModel::PageThumbnailModel(QObject *parent)
    : QAbstractListModel(parent), currentChange_(new QVariantAnimation(this))
{
    currentChange_->setDuration(kCurrentChangeMs);
    currentChange_->setEasingCurve(QEasingCurve::InOutCubic);
    currentChange_->setStartValue(0.0);
    currentChange_->setEndValue(1.0);
    connect(currentChange_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setBlend(value.toReal()); });
}

// Tells the view about both tiles that are fading, the one gaining the mark and the one losing it.
// The range check skips previous_ = 0, which means no page, and a current page beyond the
// document.
void PageThumbnailModel::setBlend(qreal blend)
{
    blend_ = blend;
    for (int p : {previous_, current_}) {
        if (p >= 1 && p <= rowCount()) {
            emit dataChanged(index(p - 1), index(p - 1), {CurrentBlendRole});
        }
    }
}

void PageThumbnailModel::setDocument(std::shared_ptr<PdfEngineDocument> document)
{
    if (document == document_) {
        // rowCount() reads the document live, so for the same document the two differ only once it
        // is closed but still reports pages. The reset then makes the view drop its rows.
        if (document_ && rowCount() != document_->pageCount()) {
            beginResetModel();
            endResetModel();
        }
        return;
    }
    beginResetModel();
    document_ = std::move(document);
    // Renderings still under way carry the old number and are discarded on arrival; otherwise an
    // old document's image could land on the same row of the new one.
    ++generation_;
    currentChange_->stop();
    // No fade carries over to the new document: the current page, which is kept, shows fully
    // marked at once.
    previous_ = 0;
    blend_ = 1;
    images_.clear();
    requested_.clear();
    endResetModel();
}

void PageThumbnailModel::setCurrentPage(int page)
{
    if (page == current_) {
        return;
    }
    const int old = current_;
    currentChange_->stop();
    previous_ = old;
    current_ = page;
    // With reduced motion the blend starts at its end value, and the animation below is not
    // started.
    blend_ = shouldReduceMotion() ? 1.0 : 0.0;
    for (int p : {old, page}) {
        if (p >= 1 && p <= rowCount()) {
            emit dataChanged(index(p - 1), index(p - 1), {CurrentRole, CurrentBlendRole});
        }
    }
    if (blend_ < 1) {
        currentChange_->start();
    }
}

int PageThumbnailModel::rowCount(const QModelIndex &parent) const
{
    // A closed document counts as having no rows, which also keeps data() from querying it.
    return parent.isValid() || !document_ || document_->isClosed() ? 0 : document_->pageCount();
}

QVariant PageThumbnailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int page = index.row() + 1;
    switch (role) {
    case PageNumberRole:
    case Qt::DisplayRole:
        return page;
    case CurrentRole:
        return page == current_;
    case CurrentBlendRole:
        // The two blends sum to 1. Going from page 3 to page 5, at blend 0.25 page 5 returns 0.25,
        // page 3 returns 0.75 and the others 0.
        return page == current_ ? blend_ : page == previous_ ? 1 - blend_ : 0.0;
    case ImageRole:
        return images_.value(index.row());
    case PageSizeRole:
        // An unloaded page returns an invalid size, which the thumbnail functions answer with
        // their fallback proportions.
        return document_->isPageLoaded(index.row()) ? document_->pageSize(index.row()) : QSizeF();
    case Qt::AccessibleTextRole:
        return QStringLiteral("Page %1").arg(page);
    default:
        return {};
    }
}

void PageThumbnailModel::requestThumbnail(int row, QSize pixels)
{
    // The key is the row alone, so a later request with another pixel size also returns here until
    // a new document clears the set.
    if (!document_ || requested_.contains(row) || document_->isClosed()) {
        return;
    }
    requested_.insert(row);
    QPointer<PageThumbnailModel> guard(this);
    const int generation = generation_;
    // The coroutine takes parameters instead of captures: they are copied into its frame, while
    // captures would die with the temporary lambda at the first suspension. The shared pointer
    // keeps the document alive until the rendering ends.
    [](QPointer<PageThumbnailModel> guard, std::shared_ptr<PdfEngineDocument> document, int row, QSize pixels,
       int generation) -> QCoro::Task<> {
        QImage image;
        try {
            image = co_await document->render(row, pixels);
        } catch (...) {
            // The row stays in requested_, so a failed rendering is not tried again for this
            // document and the tile keeps its blank page.
            co_return;
        }
        // The model may have been destroyed or given another document during the wait, so the
        // guard must be tested before any member is used.
        if (!guard || guard->generation_ != generation || image.isNull()) {
            co_return;
        }
        guard->images_.insert(row, image);
        const QModelIndex at = guard->index(row);
        emit guard->dataChanged(at, at, {ImageRole});
    }(guard, document_, row, pixels, generation);
}

DocumentPagesSidebar::DocumentPagesSidebar(std::function<void(int)> onPageChosen, QWidget *parent)
    : QWidget(parent), onPageChosen_(std::move(onPageChosen))
{
    setObjectName(QStringLiteral("document-pages-sidebar"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    // The 1 px on the right stays free for the border line drawn in paintEvent().
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("pages-sidebar-heading"));
    QFont font = heading_->font();
    font.setPixelSize(14);
    font.setWeight(QFont::ExtraBold);
    heading_->setFont(font);
    QPalette palette = heading_->palette();
    palette.setColor(QPalette::WindowText, kHeading);
    heading_->setPalette(palette);
    heading_->setContentsMargins(12, 12, 12, 8);
    column->addWidget(heading_);

    spinner_ = new QWidget;
    auto *spinnerBox = new QVBoxLayout(spinner_);
    spinnerBox->addWidget(new Spinner, 0, Qt::AlignCenter);
    column->addWidget(spinner_, 1);

    model_ = new PageThumbnailModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("pages-sidebar-list"));
    list_->setModel(model_);
    delegate_ = new PageThumbnailDelegate(model_, list_);
    list_->setItemDelegate(delegate_);
    // Mouse presses are delivered to the list's viewport, not to the list, so the filter has to
    // sit there.
    list_->viewport()->installEventFilter(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Row heights depend on each page's proportions, so the view must not reuse one row's size for
    // all.
    list_->setUniformItemSizes(false);
    list_->setMouseTracking(true);
    list_->viewport()->setCursor(Qt::PointingHandCursor);
    list_->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    list_->viewport()->setAutoFillBackground(false);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) { choosePage(index.row() + 1); });
    auto *listBox = new QVBoxLayout;
    listBox->setContentsMargins(8, 0, 8, 12);
    listBox->addWidget(list_);
    column->addLayout(listBox, 1);
    refresh();
}

void DocumentPagesSidebar::setDocument(std::shared_ptr<PdfEngineDocument> document)
{
    model_->setDocument(std::move(document));
    refresh();
}

void DocumentPagesSidebar::setCurrentPage(int page)
{
    model_->setCurrentPage(page);
}

QString DocumentPagesSidebar::headingText() const
{
    const int n = model_->rowCount();
    return n < 1 ? QStringLiteral("Pages") : QStringLiteral("Pages · %1").arg(n);
}

bool DocumentPagesSidebar::showsSpinner() const
{
    return model_->rowCount() == 0;
}

void DocumentPagesSidebar::choosePage(int page)
{
    if (onPageChosen_) {
        onPageChosen_(page);
    }
}

int DocumentPagesSidebar::rippleRow() const
{
    return delegate_->rippleRow();
}

qreal DocumentPagesSidebar::rippleProgress() const
{
    return delegate_->rippleProgress();
}

bool DocumentPagesSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            const QPoint at = press->position().toPoint();
            delegate_->startRipple(list_->indexAt(at), at);
        }
    }
    // The press is not consumed, so the list still handles it and can emit clicked.
    return QWidget::eventFilter(watched, event);
}

// Nothing here listens to the model's resets, so call this after any change that can alter the row
// count.
void DocumentPagesSidebar::refresh()
{
    heading_->setText(headingText());
    spinner_->setVisible(showsSpinner());
    list_->setVisible(!showsSpinner());
}

void DocumentPagesSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kSurface);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), kBorder);
}

} // namespace vardek::pdf
