#pragma once

// The administrators' previews of lesson content, each a full page pushed over the window of
// whatever opens it and closed with its back button: the video preview (the embedded player, or
// for an address on the older site's PDF host that PDF with the page e-mail watermark), the text
// preview (the HTML text view under the copy lock and the e-mail watermark) and the PDF preview
// (the lesson's stored document in the annotated reader, or the older site's PDF it names).

#include "features/administration/courses/domain/lesson_editor_rules.h"

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;

namespace vardek {
class AppPageAppBar;
class PageEmailWatermark;
class SecureDocumentView;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::admin_courses {

// Shows the older site's PDF at `fileUrl` with that site's headers, 180 s time-out, page
// indicator and selection, and the signed-in user's e-mail stamped on every page; the stamp
// follows the e-mail without reading the document again.
class PageWatermarkedPdf : public QWidget {
    Q_OBJECT
public:
    PageWatermarkedPdf(state::Container &container, QString fileUrl, QWidget *parent = nullptr);
    ~PageWatermarkedPdf() override;

    const QString &fileUrl() const { return fileUrl_; }
    // The e-mail the pages are stamped with now (empty: no stamp).
    QString watermarkEmail() const;
    SecureDocumentView *viewer() const { return viewer_; }

private:
    void sync(const QString &email);

    QString fileUrl_;
    SecureDocumentView *viewer_ = nullptr;
    std::shared_ptr<PageEmailWatermark> watermark_;
    QString watermarkEmail_;
    QColor stampColor_;
};

class AdminVideoPreviewScreen : public QWidget {
    Q_OBJECT
public:
    AdminVideoPreviewScreen(state::Container &container, QString playerUrl, std::optional<QString> title,
                            QWidget *parent = nullptr);
    QString title() const { return title_; }
    // The body: the player column, the watermarked PDF or the missing-file view.
    QWidget *body() const { return body_; }

private:
    QString title_;
    QWidget *body_ = nullptr;
};

class AdminHtmlPreviewScreen : public QWidget {
    Q_OBJECT
public:
    AdminHtmlPreviewScreen(state::Container &container, QString bodyHtml, std::optional<QString> title,
                           QWidget *parent = nullptr);
    QString title() const { return title_; }
    QWidget *watermark() const { return watermark_; }

private:
    QString title_;
    QWidget *watermark_ = nullptr;
};

class AdminPdfPreviewScreen : public QWidget {
    Q_OBJECT
public:
    AdminPdfPreviewScreen(state::Container &container, QString courseId, QString lessonId, QString title,
                          QWidget *parent = nullptr);
    bool isFullscreen() const { return fullscreen_; }
    AppPageAppBar *appBar() const { return appBar_; }
    QWidget *body() const { return body_; }
    // Where the reader was pointed, once the lesson is read.
    std::optional<PdfPreviewSource> source() const { return source_; }
    void onFullscreenChanged(bool fullscreen);

private:
    QCoro::Task<> load();
    void setBody(QWidget *body);

    state::Container &container_;
    QString courseId_;
    QString lessonId_;
    QString title_;
    bool fullscreen_ = false;
    quint64 generation_ = 0;
    std::optional<PdfPreviewSource> source_;
    AppPageAppBar *appBar_ = nullptr;
    QWidget *body_ = nullptr;
};

// Push the pages; each completes when its page closes.
QCoro::Task<> openVideoPreview(QWidget *context, state::Container &container, QString playerUrl,
                               std::optional<QString> title);
QCoro::Task<> openHtmlPreview(QWidget *context, state::Container &container, QString bodyHtml,
                              std::optional<QString> title);
QCoro::Task<> openPdfPreview(QWidget *context, state::Container &container, QString courseId, QString lessonId,
                             QString title);

} // namespace vardek::admin_courses
