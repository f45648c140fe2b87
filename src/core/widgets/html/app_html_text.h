#pragma once

// Stored HTML (a lesson body, a question stem or feedback, an e-mail template preview) shown as
// native rich text. The text goes through the legacy-HTML clean-up (the e-mail clean-up in e-mail
// mode) once per distinct text and mode; a text that holds no tag afterwards is shown as plain
// text in the base style. Tags take the app's styles (base size, colour and line height; headings
// h1-h4 keep the base size and weight; e-mail tables and links get their own look).
//
// Images with an http(s) address (not .svg) load through the image cache installed on the view or
// an ancestor (setImageCacheFor), decoded no wider than the screen, fill the available width with
// their data-aspect ratio (0.1 to 10) or their own, and are at most imageMaxHeight high when set.
// Images without a source take no space. A link to "#id" scrolls this view to that element;
// other links do nothing (the text is shown, not browsed).

#include "core/theme/app_text_style.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QTextBrowser>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {

class AppHtmlText : public QTextBrowser {
    Q_OBJECT
public:
    struct Options {
        bool flattenTypography = false;
        bool email = false;
        std::optional<int> imageMaxHeight;
    };

    explicit AppHtmlText(QWidget *parent = nullptr);

    // Cleans the text again only when the text, email or flattenTypography changed.
    void setContent(const QString &html, Options options);
    void setContent(const QString &html) { setContent(html, options_); }
    // The base style; none uses the theme's body style. Restyles without cleaning again.
    void setBaseStyle(std::optional<AppTextStyle> style);
    void setImageMaxHeight(std::optional<int> height);

    QString html() const { return html_; }
    // The cleaned text that is shown.
    QString prepared() const { return prepared_; }
    bool showsPlainText() const { return plain_; }
    // How many times a text was cleaned (a restyle does not clean).
    int preparations() const { return preparations_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // An image arrived from the cache and is shown.
    void imageLoaded(const QUrl &url);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void openLink(const QUrl &url);
    void sizeImages();
    AppTextStyle baseStyle() const;
    QString tagStyleSheet() const;
    QCoro::Task<> fetchImage(QUrl url, int decodeWidth);

    Options options_;
    std::optional<AppTextStyle> style_;
    QString html_;
    QString prepared_;
    bool preparedOnce_ = false;
    bool plain_ = false;
    int preparations_ = 0;
    // Per image address: the data-aspect ratio written by the clean-up.
    QHash<QString, double> aspects_;
    QHash<QUrl, QImage> images_;
    // Images asked for before a cache could be found, with their decode width.
    QList<std::pair<QUrl, int>> waitingForCache_;
    // Bumped with each new text; image answers for an older text are dropped.
    quint64 generation_ = 0;
};

} // namespace vardek
