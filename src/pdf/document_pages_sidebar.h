#pragma once

// DocumentPagesSidebar: a 200 px column of page thumbnails for jumping to a page, the current page
// marked. The heading reads "Pages · N" ("Pages" and a spinner while no document is loaded); the
// thumbnails are a list view whose delegate paints each tile, and a tile's image is rendered by
// the PDF engine (on its thread) the first time the tile is painted, at no more than 160 dpi. The
// list does not scroll by itself to the current page. Tapping a tile calls the page-chosen
// callback with its page, the current page included. A change of the current page moves the
// marked border and surface over 160 ms; a press shows an ink ripple clipped to the tile.

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListView;
class QVariantAnimation;

namespace vardek::pdf {

class PdfEngineDocument;
class PageThumbnailDelegate;

// The aspect ratio (width ÷ height) of a page's thumbnail box: 0.72 when either side is 0,
// limited to 0.45 … 1.6.
double thumbnailAspectRatio(QSizeF pageSize);
// The pixel size of a page's rendering for a box of boxSize logical pixels: the page fitted into
// the box, at most 160 ÷ 72 pixels per PDF unit (before the device pixel ratio).
QSize thumbnailRenderSize(QSizeF pageSize, QSizeF boxSize, double devicePixelRatio);

class PageThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    // CurrentBlendRole: how far the tile is drawn towards its current look (0 … 1); it moves over
    // 160 ms when the current page changes.
    enum Role { PageNumberRole = Qt::UserRole + 1, CurrentRole, ImageRole, PageSizeRole, CurrentBlendRole };
    static constexpr int kCurrentChangeMs = 160;

    explicit PageThumbnailModel(QObject *parent = nullptr);
    void setDocument(std::shared_ptr<PdfEngineDocument> document);
    std::shared_ptr<PdfEngineDocument> document() const { return document_; }
    void setCurrentPage(int page);
    int currentPage() const { return current_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Asks the engine for the page's thumbnail (once per size) and stores it when it arrives.
    void requestThumbnail(int row, QSize pixels);
    int renderedCount() const { return static_cast<int>(images_.size()); }

private:
    void setBlend(qreal blend);

    std::shared_ptr<PdfEngineDocument> document_;
    int current_ = 1;
    int previous_ = 0;
    qreal blend_ = 1;
    QVariantAnimation *currentChange_;
    int generation_ = 0;
    QHash<int, QImage> images_;
    QSet<int> requested_;
};

class DocumentPagesSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;

    explicit DocumentPagesSidebar(std::function<void(int)> onPageChosen, QWidget *parent = nullptr);
    void setDocument(std::shared_ptr<PdfEngineDocument> document);
    void setCurrentPage(int page);

    QString headingText() const;
    bool showsSpinner() const;
    QListView *list() const { return list_; }
    PageThumbnailModel *model() const { return model_; }
    // A tap on the tile of a page, as a click does.
    void choosePage(int page);
    // The ink ripple of the last press: its row (-1 when none shows) and progress (0 … 1).
    int rippleRow() const;
    qreal rippleProgress() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::function<void(int)> onPageChosen_;
    PageThumbnailModel *model_ = nullptr;
    QLabel *heading_ = nullptr;
    QWidget *spinner_ = nullptr;
    QListView *list_ = nullptr;
    PageThumbnailDelegate *delegate_ = nullptr;
};

} // namespace vardek::pdf
