#pragma once

// The PDF engine: QtPdf (PDFium inside) behind one worker thread. QtPdf takes a global lock and
// reads its QIODevice on the calling thread, so every QPdfDocument call of the application runs
// on this one thread, never on the GUI thread (which would deadlock while bytes are missing: the
// bytes are fetched by the main loop). A document's device answers the engine's reads from the
// ranged reader's block cache: its readData posts the read to the main loop and waits (mutex and
// condition variable) until the cache has delivered exactly the count asked, or −1.
//
// Callers on the main thread get QCoro tasks. Jobs of an interaction (the word, line or character
// under the pointer, boxes of characters) go first, then renders and page loads.
//
// Page text: each QtPdf text call loads the page and its text again, which takes tens of
// milliseconds on a dense page, so per-character boxes of a whole page would take seconds. The
// engine therefore asks only for what an answer needs: the page's text and runs once (one call),
// its own hit test for the character under a point, one call per candidate word, a few per line
// (binary search over run rectangles), and single character boxes only when asked; everything
// learnt is cached per page on the engine thread.
//
// No QtPdf header is included here.

#include "core/async/shared_future.h"
#include "pdf/pdf_text_rules.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace vardek {
class PdfRangeBlockCache;
}

namespace vardek::pdf {

class PdfEngineDocument;

// The order in which engine jobs run: interaction before page, page before background.
enum class PdfJobPriority { interaction, page, background };

// The document could not be opened, or it was closed while a job waited.
class PdfEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes that a job needed could not be read (a block's fetch failed): the job's answer would be
// made of missing bytes, so there is none. PdfEngineDocument::retryFailedReads() lets the bytes be
// asked for again.
class PdfEngineReadError : public PdfEngineError {
public:
    using PdfEngineError::PdfEngineError;
};

class PdfEngine {
public:
    // The process's engine (its thread starts on first use and ends with the application).
    static PdfEngine &instance();

    // The pixel size the first page's image is wanted at, from the page count and the first
    // page's size in points (an empty size: none). Called on the engine thread.
    using OpeningImageSize = std::function<QSize(int pageCount, QSizeF firstPage)>;

    // Opens a document from a block cache. Only the first pages' information is loaded at open.
    // onDispose runs (on the main thread) once when the document is closed. Fails with
    // PdfEngineError when the engine cannot open it. With openingImage, the engine goes on from
    // the open to the first page's image at that size, while the caller builds its view: the
    // document's first render of page 0 at that size is served by it.
    QCoro::Task<std::shared_ptr<PdfEngineDocument>> open(std::shared_ptr<PdfRangeBlockCache> cache,
                                                         QString documentId, std::function<void()> onDispose,
                                                         OpeningImageSize openingImage = {});

    // Engine work queued or running (for tests and benchmarks).
    int pendingJobs() const;

    struct Impl;

private:
    friend class PdfEngineDocument;
    PdfEngine();
    ~PdfEngine();
    std::unique_ptr<Impl> impl_;
};

// A document open on the engine thread. Used from the main thread only.
class PdfEngineDocument : public std::enable_shared_from_this<PdfEngineDocument> {
public:
    ~PdfEngineDocument();

    const QString &id() const { return id_; }
    int pageCount() const { return pageCount_; }
    // The size of a loaded page (index from 0) in points, as displayed; the first page's size
    // stands in for pages not loaded yet.
    QSizeF pageSize(int index) const;
    bool isPageLoaded(int index) const;
    int loadedPageCount() const;
    bool isClosed() const;

    // Loads the information of page `index` (its size) and gives it.
    QCoro::Task<QSizeF> loadPage(int index);
    // Renders a page into an image of the given pixel size (white paper; no annotations or form
    // fields of the PDF).
    QCoro::Task<QImage> render(int index, QSize pixelSize);
    // The page's text and run rectangles (one engine call, cached).
    QCoro::Task<std::shared_ptr<const PdfPageText>> pageText(int index);
    // The page text when it has been asked already, else null.
    std::shared_ptr<const PdfPageText> cachedPageText(int index) const;
    // The boxes of characters [first, end) of a page (page space; degenerate for characters
    // without one), one per character: each box is asked of the engine once and cached, so a
    // caller pays only for the characters it asks.
    QCoro::Task<QList<PdfRect>> characterBoxes(int index, int first, int end);
    // The run rectangles covering characters [first, end) (one engine call): what a selection
    // paints.
    QCoro::Task<QList<PdfRect>> rangeRectangles(int index, int first, int end);
    // The character under or nearest to a page-space point (see nearestCharacter in
    // pdf_text_rules.h): the engine's own hit test within 16 points, else the character hit inside
    // the nearest run; none on a page without text.
    QCoro::Task<std::optional<int>> characterNear(int index, QPointF point);
    // The word (first, last inclusive) and the visual line at a page-space point, by the rules of
    // wordRangeAt and lineRangeAt (pdf_text_rules.h) applied to the fragments around the engine's
    // hit.
    QCoro::Task<std::optional<std::pair<int, int>>> wordAt(int index, QPointF point);
    QCoro::Task<std::optional<std::pair<int, int>>> lineAt(int index, QPointF point);
    // QtPdf text calls made so far for this document (for tests and benchmarks: each one loads
    // the page and its text).
    int engineTextCalls() const;
    // Page images the engine has rendered so far for this document (for tests and benchmarks).
    int engineRenders() const;

    // Whether a read has failed since the last retry (its blocks are not asked for again until
    // retryFailedReads()).
    bool hasFailedReads() const;
    // Lets the blocks whose fetch failed be fetched again, and, when the engine was handed missing
    // bytes, opens the document anew on the engine thread from the bytes the cache holds (nothing
    // read already is fetched again): what the engine made of the missing bytes is forgotten.
    // Completes once the engine has done so; jobs asked for afterwards read afresh.
    QCoro::Task<> retryFailedReads();
    // Reads answered without their bytes so far (for tests and benchmarks).
    int failedReadCount() const;

    // Releases a read the engine waits for with −1, closes the document on the engine thread, then
    // runs the disposal hook. Idempotent.
    void close();

    // Internal: what the main thread and the engine thread share.
    struct State;

private:
    friend class PdfEngine;
    friend struct PdfEngine::Impl;
    PdfEngineDocument() = default;
    template <typename T>
    QCoro::Task<T> askEngine(int index, std::function<T(State &)> job);

    QString id_;
    int pageCount_ = 0;
    QList<QSizeF> sizes_;
    QList<bool> loaded_;
    QHash<int, std::shared_ptr<const PdfPageText>> texts_;
    // The first page's image the engine renders right after the open, and its pixel size, until
    // a render of page 0 asks for it (or for another size, which drops it).
    QSize openingPixels_;
    SharedFuture<QImage> openingImage_;
    std::shared_ptr<State> state_;
    std::function<void()> onDispose_;
    bool closed_ = false;
};

} // namespace vardek::pdf
