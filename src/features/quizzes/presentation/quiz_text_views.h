#pragma once

// The small views the quiz pages share: QuizHtmlText (quiz HTML in the quiz's text style, with
// copying disabled), QuizStemPhotos (a column of photos) and QuizCountdownBanner (the remaining
// time as a pill that turns red and pulses in the last minute), with their sizes and style.

#include "core/images/cached_network_image.h"
#include "core/theme/app_text_style.h"
#include "core/widgets/html/app_html_text.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace vardek::quizzes {

// Half the height of the widget's window, in logical pixels: every quiz photo is at most this
// tall, inline HTML images included.
int quizPhotoMaxHeight(const QWidget *context);

namespace QuizTypography {
// The large body style at 18 px, weight 500, line height 1.45, in the on-surface colour.
AppTextStyle question();
} // namespace QuizTypography

// Stored HTML as tall as its content at its width (it never scrolls itself): its height follows
// the document's whenever the width or the content changes.
class FittedHtmlText : public AppHtmlText {
    Q_OBJECT
public:
    explicit FittedHtmlText(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fit();
};

// Quiz HTML (stems, option texts, feedback): the legacy typography flattened, not in e-mail mode,
// images no taller than quizPhotoMaxHeight, inside the copy lock.
class QuizHtmlText : public QWidget {
    Q_OBJECT
public:
    explicit QuizHtmlText(const QString &html = {}, QWidget *parent = nullptr);
    void setHtml(const QString &html);
    QString html() const;
    // The style (default QuizTypography::question()).
    void setTextStyle(const AppTextStyle &style);
    FittedHtmlText *view() const { return view_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    FittedHtmlText *view_;
};

// A label whose lines are centred and wrap at its width (the alignment is set before the styled
// text, which carries it in a text style with a line height).
QLabel *centredWrappedLabel(const QString &text, const AppTextStyle &style, QWidget *parent = nullptr);

// One photo fitted inside its box (never enlarged), centred, at most the maximum height tall,
// with 6 px corners.
class QuizPhoto : public CachedNetworkImage {
    Q_OBJECT
public:
    explicit QuizPhoto(const QString &url, QWidget *parent = nullptr);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
};

// A photo column: for every address, a 12 px gap and the photo. An empty list shows nothing and
// takes no space.
class QuizStemPhotos : public QWidget {
    Q_OBJECT
public:
    explicit QuizStemPhotos(const QStringList &urls = {}, QWidget *parent = nullptr);
    void setUrls(const QStringList &urls);
    QStringList urls() const { return urls_; }
    QList<QuizPhoto *> photos() const { return photos_; }

private:
    QStringList urls_;
    QVBoxLayout *column_;
    QList<QuizPhoto *> photos_;
};

// The remaining time of a timed attempt as a pill: "MM:SS" beside a timer icon, red on pale red
// under 60 s (and then fading out and in continuously, 700 ms each way, unless motion is
// reduced), dark accent on pale accent otherwise; tooltip "Time remaining " and the time.
class QuizCountdownBanner : public QWidget {
    Q_OBJECT
public:
    explicit QuizCountdownBanner(int remainingSeconds = 0, QWidget *parent = nullptr);
    ~QuizCountdownBanner() override;

    void setRemainingSeconds(int seconds);
    int remainingSeconds() const { return seconds_; }
    QString timeText() const;
    bool isUrgent() const;
    bool isPulsing() const;
    QColor textColor() const;
    QColor backgroundColor() const;
    qreal pulseOpacity() const { return opacity_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updatePulse();
    QFont timeFont() const;

    int seconds_;
    qreal opacity_ = 1.0;
    QVariantAnimation *pulse_;
};

} // namespace vardek::quizzes
