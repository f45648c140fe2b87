#pragma once

// The PDF engine: QtPdf (PDFium inside) behind one worker thread. QtPdf takes a global lock and
// reads its QIODevice on the calling thread, so every QPdfDocument call of the application runs
// on this one thread, never on the GUI thread (which would deadlock while bytes are missing: the
// bytes are fetched by the main loop). A document's device answers the engine's reads from the
// ranged reader's block cache: its readData posts the read to the main loop and waits (mutex and
// condition variable) until the cache has delivered exactly the count asked, or −1.
//
// Callers on the main thread get QCoro tasks. Renders and page loads go before page-text jobs,
// which run in short slices so that pages keep rendering while text is extracted.
//
// No QtPdf header is included here.

#include "pdf/pdf_text_rules.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {
class PdfRangeBlockCache;
}

namespace vardek::pdf {

class PdfEngineDocument;

// The document could not be opened, or it was closed while a job waited.
class PdfEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PdfEngine {
public:
    // The process's engine (its thread starts on first use and ends with the application).
    static PdfEngine &instance();

    // Opens a document from a block cache. Only the first pages' information is loaded at open.
    // onDispose runs (on the main thread) once when the document is closed. Fails with
    // PdfEngineError when the engine cannot open it.
    QCoro::Task<std::shared_ptr<PdfEngineDocument>> open(std::shared_ptr<PdfRangeBlockCache> cache,
                                                         QString documentId, std::function<void()> onDispose);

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
    // The page's structured text (see pdf_text_rules.h), extracted once and cached on the engine
    // thread: per-character boxes come from the engine one character at a time.
    QCoro::Task<std::shared_ptr<const PdfStructuredText>> structuredText(int index);
    // The structured text when it has been extracted already, else null.
    std::shared_ptr<const PdfStructuredText> cachedStructuredText(int index) const;

    // Releases a read the engine waits for with −1, closes the document on the engine thread, then
    // runs the disposal hook. Idempotent.
    void close();

    // Internal: what the main thread and the engine thread share.
    struct State;

private:
    friend class PdfEngine;
    friend struct PdfEngine::Impl;
    PdfEngineDocument() = default;

    QString id_;
    int pageCount_ = 0;
    QList<QSizeF> sizes_;
    QList<bool> loaded_;
    QHash<int, std::shared_ptr<const PdfStructuredText>> texts_;
    std::shared_ptr<State> state_;
    std::function<void()> onDispose_;
    bool closed_ = false;
};

} // namespace vardek::pdf
