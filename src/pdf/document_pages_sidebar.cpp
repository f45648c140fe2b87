#include "pdf/document_pages_sidebar.h"

#include "pdf/pdf_engine.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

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

// Tile geometry inside a row of the list (8 px after each tile).
struct TileGeometry {
    QRectF tile;
    QRectF box;
    QRectF label;
};

TileGeometry tileGeometry(const QRect &row, double aspect)
{
    TileGeometry g;
    const double width = row.width();
    const double boxWidth = std::max(1.0, width - 2 * 8 - 4);
    const double boxHeight = boxWidth / aspect;
    g.tile = QRectF(row.left(), row.top(), width, 2 + 8 + boxHeight + 8 + 18 + 8 + 2);
    g.box = QRectF(row.left() + 10, row.top() + 10, boxWidth, boxHeight);
    g.label = QRectF(row.left(), g.box.bottom() + 8, width, 18);
    return g;
}

class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(PageThumbnailModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const double aspect = thumbnailAspectRatio(index.data(PageThumbnailModel::PageSizeRole).toSizeF());
        const int width = option.rect.width() > 0 ? option.rect.width() : DocumentPagesSidebar::kWidth - 16;
        const TileGeometry g = tileGeometry(QRect(0, 0, width, 0), aspect);
        return QSize(width, static_cast<int>(std::ceil(g.tile.height())) + 8);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int page = index.data(PageThumbnailModel::PageNumberRole).toInt();
        const bool current = index.data(PageThumbnailModel::CurrentRole).toBool();
        const QSizeF pageSize = index.data(PageThumbnailModel::PageSizeRole).toSizeF();
        const TileGeometry g = tileGeometry(option.rect, thumbnailAspectRatio(pageSize));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const double borderWidth = current ? 2 : 1;
        painter->setPen(QPen(current ? kCurrentBorder : kBorder, borderWidth));
        painter->setBrush(current ? kCurrentFill : QColor(Qt::white));
        painter->drawRoundedRect(g.tile.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 6, 6);

        QPainterPath clip;
        clip.addRoundedRect(g.box, 8, 8);
        painter->setClipPath(clip);
        painter->fillRect(g.box, kSurface);
        // The page fitted into the box, on white.
        QSizeF fitted = pageSize.isEmpty() ? g.box.size() : pageSize.scaled(g.box.size(), Qt::KeepAspectRatio);
        const QRectF pageRect(g.box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter->fillRect(pageRect, Qt::white);
        const QImage image = index.data(PageThumbnailModel::ImageRole).value<QImage>();
        if (!image.isNull()) {
            painter->drawImage(pageRect, image);
        } else {
            const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            model_->requestThumbnail(index.row(), thumbnailRenderSize(pageSize, g.box.size(), dpr));
        }
        painter->setClipping(false);

        QFont font = option.font;
        font.setPixelSize(14);
        font.setWeight(QFont::ExtraBold);
        painter->setFont(font);
        painter->setPen(current ? kCurrentText : kText);
        painter->drawText(g.label, Qt::AlignCenter, QString::number(page));
        painter->restore();
    }

private:
    PageThumbnailModel *model_;
};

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
        painter.drawArc(QRectF(1, 1, 20, 20), 90 * 16, -270 * 16);
    }
};

} // namespace

double thumbnailAspectRatio(QSizeF pageSize)
{
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0)) {
        return 0.72;
    }
    return std::clamp(pageSize.width() / pageSize.height(), 0.45, 1.6);
}

QSize thumbnailRenderSize(QSizeF pageSize, QSizeF boxSize, double devicePixelRatio)
{
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0)) {
        pageSize = QSizeF(612, 850);
    }
    const QSizeF fitted = pageSize.scaled(boxSize, Qt::KeepAspectRatio);
    double scale = fitted.width() / pageSize.width() * devicePixelRatio;
    scale = std::min(scale, kMaxScale);
    return QSize(std::max(1, static_cast<int>(std::round(pageSize.width() * scale))),
                 std::max(1, static_cast<int>(std::round(pageSize.height() * scale))));
}

PageThumbnailModel::PageThumbnailModel(QObject *parent) : QAbstractListModel(parent) {}

void PageThumbnailModel::setDocument(std::shared_ptr<PdfEngineDocument> document)
{
    if (document == document_) {
        if (document_ && rowCount() != document_->pageCount()) {
            beginResetModel();
            endResetModel();
        }
        return;
    }
    beginResetModel();
    document_ = std::move(document);
    ++generation_;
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
    current_ = page;
    for (int p : {old, page}) {
        if (p >= 1 && p <= rowCount()) {
            emit dataChanged(index(p - 1), index(p - 1), {CurrentRole});
        }
    }
}

int PageThumbnailModel::rowCount(const QModelIndex &parent) const
{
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
    case ImageRole:
        return images_.value(index.row());
    case PageSizeRole:
        return document_->isPageLoaded(index.row()) ? document_->pageSize(index.row()) : QSizeF();
    case Qt::AccessibleTextRole:
        return QStringLiteral("Page %1").arg(page);
    default:
        return {};
    }
}

void PageThumbnailModel::requestThumbnail(int row, QSize pixels)
{
    if (!document_ || requested_.contains(row) || document_->isClosed()) {
        return;
    }
    requested_.insert(row);
    QPointer<PageThumbnailModel> guard(this);
    const int generation = generation_;
    [](QPointer<PageThumbnailModel> guard, std::shared_ptr<PdfEngineDocument> document, int row, QSize pixels,
       int generation) -> QCoro::Task<> {
        QImage image;
        try {
            image = co_await document->render(row, pixels);
        } catch (...) {
            co_return;
        }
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
    list_->setItemDelegate(new ThumbnailDelegate(model_, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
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
