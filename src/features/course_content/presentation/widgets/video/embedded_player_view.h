#pragma once

// A video lesson's player page in the embedded web view: inline playback, automatic start, one
// resume seek per address, the position every 15 s (and when the app is hidden or the view goes),
// the page's keys and full-screen requests handed on as shortcut names, the e-mail stamp, rounded
// corners, an error card with "Retry", and a fallback card without a web view. The page is
// opaque on black (a translucent web page is not composited on X11 windows). Embeds of the older
// site's video host are fetched by the app with that site's headers and loaded as a document.
// The web engine is loaded when the first player is shown, never before.

#include "core/async/clock.h"
#include "core/webview/embedded_web_view.h"
#include "features/course_content/domain/embed_player_policy.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;

namespace vardek {
class AppButton;
class TimerHandle;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::course_content {

struct EmbeddedPlayerOptions {
    // True: fill the parent; false: a 16:9 box.
    bool fill = true;
    bool autoplay = true;
    double cornerRadius = 0;
    bool captureFullscreen = false;
    bool ipadClose = false;
    std::optional<qint64> resumeSeconds;
    std::function<void(qint64)> onPosition;
    std::function<void(QString)> onShortcut;
};

inline constexpr char kPlayerParkedUrl[] = "about:blank";

class EmbeddedPlayerView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPositionInterval{15};

    EmbeddedPlayerView(state::Container &container, QString url, EmbeddedPlayerOptions options, QWidget *parent = nullptr,
                       Clock &clock = Clock::system(), LegacySite site = LegacySite::configured());
    ~EmbeddedPlayerView() override;

    const QString &url() const { return url_; }
    // A new address: the position and resume memory are cleared, the player paused, the error
    // cleared and the new address loaded. The same address changes nothing.
    void setUrl(const QString &url);
    void setResumeSeconds(std::optional<qint64> seconds) { options_.resumeSeconds = seconds; }
    void setCornerRadius(double radius);

    // Operations of the lesson player; none throws, and none does anything while parked or before
    // the web view exists.
    void pause();
    void positionSeconds(std::function<void(std::optional<qint64>)> done);
    void seekToSeconds(qint64 seconds);
    void setIpadCloseVisible(bool visible);
    void dispatchMediaKey(const QString &name);

    // None: no error; 0: the page could not be loaded; else the HTTP status.
    std::optional<int> errorStatus() const { return errorStatus_; }
    // The text of the error card for a status.
    static QString errorMessage(int status);
    // The web view, once created (tests).
    EmbeddedWebView *webView() const { return web_; }
    bool showsFallback() const;
    // Without `fill` the view keeps a 16:9 box: its height follows its width.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // Runs the 15 s report now (tests and the app's pause).
    void publishPosition();

signals:
    // The main frame finished loading and the scripts are in (tests, the benchmark).
    void pageReady(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The web view's rounded corners (its mask) while the corner radius is above 0.
    void updateCornerMask();
    bool parked() const;
    bool documentMode() const;
    QString playbackUrl() const;
    // The web view's first request: "about:blank" in document mode (the embed document comes as
    // HTML), else the playback address, with no extra headers.
    QUrl playerRequest() const;
    QString playerAddress() const;
    void onAvailability(bool available);
    void createWebView();
    // The player, watermark and frame scripts (an empty frame script without a corner radius).
    QString shortcutSource() const;
    QString watermarkScript() const;
    QString frameSource() const;
    // The user scripts the web view gets, in order; none when no script applies.
    QList<EmbeddedUserScript> userScripts() const;
    void applyUserScripts();
    // The steps after each finished load of the main page (evaluate() skips them when parked).
    void injectShortcutScript();
    void injectWatermarkScript();
    void injectInlinePlayback();
    void seekResume();
    void beginPlayback();
    void loadPlayer();
    void reloadPlayer();
    void evaluate(const QString &script, std::function<void(std::optional<QVariant>)> done = {});
    void onLoadFinished(const QUrl &url);
    void showError(int status);
    void clearError();
    void schedulePositionTimer();
    void openInBrowser();
    static QCoro::Task<> loadEmbedDocument(QPointer<EmbeddedPlayerView> self, int generation);

    state::Container &container_;
    Clock &clock_;
    LegacySite site_;
    QString url_;
    EmbeddedPlayerOptions options_;
    QString email_;
    bool availabilityKnown_ = false;

    QStackedLayout *stack_ = nullptr;
    QWidget *progress_ = nullptr;
    QWidget *fallback_ = nullptr;
    QWidget *host_ = nullptr;
    QWidget *errorCard_ = nullptr;
    QLabel *errorText_ = nullptr;
    AppButton *openButton_ = nullptr;
    QPointer<EmbeddedWebView> web_;

    std::optional<int> errorStatus_;
    int loadGeneration_ = 0;
    std::unique_ptr<TimerHandle> positionTimer_;
    std::optional<qint64> lastPosition_;
    std::optional<QString> resumedUrl_;
};

} // namespace vardek::course_content
