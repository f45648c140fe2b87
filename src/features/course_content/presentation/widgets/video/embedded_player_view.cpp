/*
 * Plays one address in an embedded web view and steers the page by running scripts in it. The
 * constructor shows a spinner and waits for the bootstrap result, which onAvailability turns into
 * either a web view or a fallback card. loadPlayer numbers its loads so that a slow fetch cannot
 * overwrite a newer one, and onLoadFinished then injects the scripts, seeks and starts playback.
 * Media commands go through evaluate, which runs nothing without a web view or on a parked
 * address. The address, e-mail and corner radius shape the registered scripts, so a change to one
 * of them calls applyUserScripts.
 */
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"

#include "core/state/bind.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/webview/embedded_web_view.h"
#include "core/webview/web_engine_library.h"
#include "core/webview/web_view_providers.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/documents/content_email_watermark.h"
#include "core/widgets/feedback/progress_ring.h"
#include "features/auth/application/session_email.h"
#include "features/course_content/application/embed_document_cache.h"
#include "features/course_content/domain/player_page_scripts.h"
#include "platform/url_launcher.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vardek::course_content {

namespace {

// The view's stack; boxed, it asks for a height of 9/16 of its width (layouts ask a widget's own
// layout, not the widget, for its height for a width).
class PlayerStackLayout : public QStackedLayout {
public:
    PlayerStackLayout(QWidget *parent, bool boxed) : QStackedLayout(parent), boxed_(boxed) {}
    bool hasHeightForWidth() const override { return boxed_ || QStackedLayout::hasHeightForWidth(); }
    // Rounds to the nearest pixel: a width of 640 gives 360, and 1000 gives 562.5, so 563.
    int heightForWidth(int width) const override
    {
        return boxed_ ? qRound(width * 9.0 / 16.0) : QStackedLayout::heightForWidth(width);
    }

private:
    bool boxed_;
};

// The object name doubles as the style sheet's selector, so it must be a plain identifier. The
// caller sets the message later through *text.
QWidget *card(QWidget *parent, const QString &objectName, QLabel **text, QList<QWidget *> buttons)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(objectName);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QStringLiteral("#%1{background:#000;} QLabel{color:#fff;}").arg(objectName));
    auto *column = new QVBoxLayout(frame);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    auto *icon = new QLabel(frame);
    icon->setObjectName(objectName + QStringLiteral("-icon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(tintedPixmap(kitGlyph(KitGlyph::videocam), 40, Qt::white, frame->devicePixelRatioF()));
    column->addWidget(icon);
    *text = new QLabel(frame);
    (*text)->setObjectName(objectName + QStringLiteral("-message"));
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setWordWrap(true);
    (*text)->setMaximumWidth(420);
    column->addWidget(*text, 0, Qt::AlignHCenter);
    for (QWidget *button : buttons) {
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    return frame;
}

} // namespace

// The container and clock are kept by reference, so both must outlive the view. The widgets are
// built before the bindings because their callbacks use them.
EmbeddedPlayerView::EmbeddedPlayerView(state::Container &container, QString url, EmbeddedPlayerOptions options,
                                       QWidget *parent, Clock &clock, LegacySite site)
    : QWidget(parent), container_(container), clock_(clock), site_(std::move(site)), url_(std::move(url)),
      options_(std::move(options))
{
    setObjectName(QStringLiteral("embedded-player"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#embedded-player{background:#000;}"));
    if (!options_.fill) {
        QSizePolicy box(QSizePolicy::Expanding, QSizePolicy::Preferred);
        box.setHeightForWidth(true);
        setSizePolicy(box);
    }
    stack_ = new PlayerStackLayout(this, !options_.fill);
    stack_->setStackingMode(QStackedLayout::StackOne);
    progress_ = new QWidget(this);
    auto *progressColumn = new QVBoxLayout(progress_);
    progressColumn->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 0, progress_), 0, Qt::AlignCenter);
    // QStackedLayout makes its first page current, so the spinner stays until onAvailability
    // switches.
    stack_->addWidget(progress_);
    host_ = new QWidget(this);
    host_->setObjectName(QStringLiteral("embedded-player-host"));
    auto *hostLayout = new QVBoxLayout(host_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(host_);

    auto *retry = new AppButton(QStringLiteral("Retry"), AppButtonVariant::primary, [this] { reloadPlayer(); });
    openButton_ = new AppButton(QStringLiteral("Open in browser"), AppButtonVariant::tertiary, [this] { openInBrowser(); });
    // The card is a child of host_ but not in its layout, so it can cover the web view; its
    // geometry is therefore set by hand.
    errorCard_ = card(host_, QStringLiteral("player-error-card"), &errorText_, {retry, openButton_});
    errorCard_->hide();

    state::bind(this, container_, auth::authControllerProvider, [this](const state::AsyncValue<auth::AuthState> &session) {
        const QString email = auth::sessionStampEmail(session);
        if (email == email_) {
            return;
        }
        email_ = email;
        applyUserScripts();
    });
    state::bind(this, container_, webViewBootstrapProvider, [this](const state::AsyncValue<WebViewBootstrapResult> &result) {
        // Only the first settled result counts, since onAvailability would otherwise create a
        // second web view or fallback card.
        if (availabilityKnown_ || result.isLoading()) {
            return;
        }
        availabilityKnown_ = true;
        const WebViewBootstrapResult *value = result.valueOrNull();
        onAvailability(!result.hasError() && value && value->available);
    });

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) {
            publishPosition();
            pause();
        }
    });
    schedulePositionTimer();
}

// Reports the last known position instead of asking the page, whose answer comes by callback and
// could arrive after the view is gone. What onPosition captures must still be alive here.
EmbeddedPlayerView::~EmbeddedPlayerView()
{
    positionTimer_.reset();
    if (lastPosition_ && options_.onPosition) {
        options_.onPosition(*lastPosition_);
    }
    pause();
}

bool EmbeddedPlayerView::parked() const
{
    return isParkedPlayerUrl(url_);
}

bool EmbeddedPlayerView::documentMode() const
{
    return loadsHotlinkedEmbedAsDocument(url_, site_);
}

QString EmbeddedPlayerView::playbackUrl() const
{
    return options_.autoplay ? playerUrlWithAutoplay(url_) : url_;
}

QUrl EmbeddedPlayerView::playerRequest() const
{
    return documentMode() ? QUrl(QStringLiteral("about:blank")) : QUrl(playbackUrl());
}

// Load errors are matched against this address. In document mode the HTML is loaded under url_
// itself, without the autoplay change.
QString EmbeddedPlayerView::playerAddress() const
{
    return documentMode() ? url_ : playbackUrl();
}

bool EmbeddedPlayerView::hasHeightForWidth() const
{
    return !options_.fill;
}

int EmbeddedPlayerView::heightForWidth(int width) const
{
    return options_.fill ? QWidget::heightForWidth(width) : qRound(width * 9.0 / 16.0);
}

bool EmbeddedPlayerView::showsFallback() const
{
    return fallback_ && stack_->currentWidget() == fallback_;
}

void EmbeddedPlayerView::onAvailability(bool available)
{
    EmbeddedWebViewFactory *factory = nullptr;
    if (available) {
        const WebEngineLibrary library = container_.read(webEngineLibraryProvider);
        factory = library.webViewFactory;
        if (!factory) {
            qInfo("The video player has no web view: %s", qPrintable(library.reason));
        }
    }
    if (!factory) {
        QLabel *text = nullptr;
        const bool hotlinked = playerUrlNeedsMoodleReferrer(url_, site_);
        QList<QWidget *> buttons;
        // A hotlinked video plays only in the app, so it gets a hint instead of a browser button.
        if (!hotlinked) {
            buttons << new AppButton(QStringLiteral("Open in browser"), AppButtonVariant::primary,
                                     [this] { openInBrowser(); });
        }
        fallback_ = card(this, QStringLiteral("player-fallback-card"), &text, buttons);
        text->setText(hotlinked ? QStringLiteral("This video can only play in-app. Install the WebView2 runtime, then "
                                                 "reopen the lesson.")
                                : QStringLiteral("This video can't be played in-app on this device."));
        stack_->addWidget(fallback_);
        stack_->setCurrentWidget(fallback_);
        // web_ stays null from here on, so later address changes and media commands reach no page.
        return;
    }
    web_ = factory->createWebView(host_);
    // The layout sizes the web view, so the corner mask follows the web view's own resize events.
    web_->installEventFilter(this);
    host_->layout()->addWidget(web_);
    stack_->setCurrentWidget(host_);
    // The web view was created after the card and would lie above it.
    errorCard_->raise();
    createWebView();
}

// Settings, scripts and signal handlers are all in place before loadPlayer, so that the first page
// gets its scripts and an early failure is heard.
void EmbeddedPlayerView::createWebView()
{
    // An opaque page on the player's own black: the web engine composites a translucent page on
    // no X11 window (the view then shows nothing at all, only the black behind it). The rounded
    // corners are the view's mask (updateCornerMask) and the page's frame style.
    web_->configure(EmbeddedWebViewSettings{.transparentBackground = false,
                                            .playbackWithoutGesture = true,
                                            .framesMayGoFullScreen = !options_.captureFullscreen});
    updateCornerMask();
    applyUserScripts();
    if (options_.onShortcut) {
        web_->setScriptHandlers({QString::fromLatin1(kPlayerShortcutHandler)});
    }
    connect(web_, &EmbeddedWebView::handlerCalled, this, [this](const QString &name, const QVariantList &arguments) {
        // The page chooses the name and arguments, so anything but a non-empty string for this
        // handler is dropped.
        if (name != QLatin1String(kPlayerShortcutHandler) || !options_.onShortcut || arguments.isEmpty()
            || arguments.first().typeId() != QMetaType::QString) {
            return;
        }
        const QString shortcut = arguments.first().toString();
        if (!shortcut.isEmpty()) {
            options_.onShortcut(shortcut);
        }
    });
    connect(web_, &EmbeddedWebView::loadFinished, this, [this](const QUrl &url, bool) { onLoadFinished(url); });
    connect(web_, &EmbeddedWebView::loadFailed, this,
            [this](const QString &description, WebResourceErrorKind kind, bool mainFrame, const QUrl &url) {
                if (shouldSurfaceLoadError(isCancelledWebResourceError(description, kind), mainFrame, playerAddress(),
                                              url.toString())) {
                    showError(0);
                }
            });
    connect(web_, &EmbeddedWebView::httpError, this, [this](int status, bool mainFrame, const QUrl &url) {
        // Statuses up to 399, such as a redirect, are not errors; 404 is passed on.
        if (status > 399 && shouldSurfaceLoadError(false, mainFrame, playerAddress(), url.toString())) {
            showError(status);
        }
    });
    loadPlayer();
}

QString EmbeddedPlayerView::shortcutSource() const
{
    return playerScriptSource(options_.captureFullscreen, options_.ipadClose, options_.autoplay);
}

QString EmbeddedPlayerView::watermarkScript() const
{
    return contentEmailWatermarkScript(email_);
}

QString EmbeddedPlayerView::frameSource() const
{
    return options_.cornerRadius > 0 ? frameStyleSource(options_.cornerRadius) : QString();
}

QList<EmbeddedUserScript> EmbeddedPlayerView::userScripts() const
{
    QList<EmbeddedUserScript> scripts;
    using At = EmbeddedUserScript::At;
    // Autoplay needs this script even when nobody listens for shortcuts. It runs at document
    // creation, before the page's own scripts.
    if (options_.onShortcut || options_.autoplay) {
        scripts.append({QStringLiteral("vardek-player"), shortcutSource(), At::documentCreation, true});
    }
    if (!parked()) {
        scripts.append({QStringLiteral("vardek-inline"), inlinePlaybackScriptSource(), At::documentReady, true});
    }
    if (!email_.isEmpty()) {
        scripts.append({QStringLiteral("vardek-watermark"), watermarkScript(), At::documentReady, false});
    }
    if (options_.cornerRadius > 0) {
        scripts.append({QStringLiteral("vardek-frame"), frameSource(), At::documentReady, false});
    }
    return scripts;
}

void EmbeddedPlayerView::applyUserScripts()
{
    if (!web_) {
        return;
    }
    web_->setUserScripts(userScripts());
}

void EmbeddedPlayerView::loadPlayer()
{
    // The number rises even when nothing can be loaded, which puts any waiting fetch out of date.
    // With load 1 waiting, a retry makes it 2, and the answer to 1 is dropped.
    const int generation = ++loadGeneration_;
    if (!web_) {
        return;
    }
    web_->stop();
    // If stop() leads to another loadPlayer call before it returns, that newer call does the
    // loading.
    if (loadGeneration_ != generation) {
        return;
    }
    if (documentMode()) {
        // The task runs on by itself once started, so it gets a guarded pointer rather than this.
        loadEmbedDocument(QPointer<EmbeddedPlayerView>(this), generation);
        return;
    }
    const QUrl request = playerRequest();
    // The parked address is exempt because about:blank is not an http(s) address.
    if (!parked() && !isAllowedContentAddress(request, site_)) {
        // Only http(s) addresses are loaded (plain http only to loopback and the older site).
        showError(0);
        return;
    }
    web_->load(request);
}

void EmbeddedPlayerView::reloadPlayer()
{
    // Clearing comes first because loadPlayer can show a new error before it returns.
    clearError();
    loadPlayer();
}

// Static, because the view can be destroyed during the wait: after co_await, self must be tested
// before use. It is read freely only before that point.
QCoro::Task<> EmbeddedPlayerView::loadEmbedDocument(QPointer<EmbeddedPlayerView> self, int generation)
{
    const QUrl address(self->url_);
    const QPointer<EmbeddedWebView> web = self->web_;
    std::optional<WebResourceResponse> response;
    try {
        response = co_await fetchHotlinkedEmbedDocument(address);
    } catch (...) {
        // A failure of an outdated fetch must not put an error over the newer page.
        if (self && self->loadGeneration_ == generation) {
            self->showError(0);
        }
        co_return;
    }
    // Two null pointers compare equal, so the last test is needed to catch a web view that was
    // deleted meanwhile.
    if (!self || self->loadGeneration_ != generation || self->web_ != web || !web) {
        co_return;
    }
    // No response becomes status 0, the generic load error; a 404 keeps its number and gets its
    // own text.
    const int status = response ? response->statusCode : 0;
    if (response && status < 400 && !response->body.isEmpty()) {
        web->loadHtml(QString::fromUtf8(response->body), address);
    } else {
        self->showError(status);
    }
}

void EmbeddedPlayerView::evaluate(const QString &script, std::function<void(std::optional<QVariant>)> done)
{
    // done is called at once with no value here, so callers get an answer even without a page.
    if (!web_ || parked()) {
        if (done) {
            done(std::nullopt);
        }
        return;
    }
    web_->evaluate(script, [done = std::move(done)](std::optional<QVariant> answer) {
        if (done) {
            done(std::move(answer));
        }
    });
}

void EmbeddedPlayerView::injectShortcutScript()
{
    if (options_.onShortcut || options_.autoplay) {
        evaluate(shortcutSource());
    }
}

void EmbeddedPlayerView::injectWatermarkScript()
{
    if (!email_.isEmpty()) {
        evaluate(watermarkScript());
    }
}

void EmbeddedPlayerView::injectInlinePlayback()
{
    evaluate(inlinePlaybackScriptSource());
}

void EmbeddedPlayerView::seekResume()
{
    // Seeks once per address. With 90 s to resume, the first load seeks to 90 and notes the
    // address; a retry finds it noted and does not jump back. A missing or zero value notes
    // nothing, so a later load can still seek.
    if (options_.resumeSeconds.value_or(0) > 0 && resumedUrl_ != url_) {
        resumedUrl_ = url_;
        seekToSeconds(*options_.resumeSeconds);
    }
}

void EmbeddedPlayerView::beginPlayback()
{
    // Seeking before playing makes the video start at the resume point.
    seekResume();
    if (options_.autoplay) {
        evaluate(playMediaScript());
    }
}

void EmbeddedPlayerView::onLoadFinished(const QUrl &url)
{
    if (!web_ || parked()) {
        return;
    }
    injectShortcutScript();
    injectWatermarkScript();
    if (options_.cornerRadius > 0) {
        evaluate(frameSource());
    }
    injectInlinePlayback();
    beginPlayback();
    QPointer<EmbeddedPlayerView> self(this);
    // Asked last, so its answer comes after the scripts above and pageReady means they are in. The
    // answer itself is ignored.
    evaluate(QStringLiteral("true"), [self, url](std::optional<QVariant>) {
        if (self) {
            emit self->pageReady(url);
        }
    });
}

void EmbeddedPlayerView::showError(int status)
{
    errorStatus_ = status;
    if (parked()) {
        return;
    }
    errorText_->setText(errorMessage(status));
    const QUrl address(url_);
    openButton_->setVisible(!isHotlinkedMoodleEmbed(address, site_) && isAllowedContentAddress(address, site_));
    errorCard_->setGeometry(host_->rect());
    errorCard_->show();
    errorCard_->raise();
}

void EmbeddedPlayerView::clearError()
{
    errorStatus_.reset();
    errorCard_->hide();
}

QString EmbeddedPlayerView::errorMessage(int status)
{
    // 0 stands for a load without an HTTP status; others, such as 410 or 500, share the last text.
    switch (status) {
    case 404:
        return QStringLiteral("This video is no longer available on the original host.");
    case 403:
        return QStringLiteral("The video host blocked this player. Check your connection and retry.");
    case 0:
        return QStringLiteral("This video couldn't be loaded.");
    default:
        return QStringLiteral("Video not found.");
    }
}

void EmbeddedPlayerView::openInBrowser()
{
    const QUrl address(url_);
    // Checked again because the fallback card shows its button without testing the address.
    if (!isAllowedContentAddress(address, site_)) {
        return;
    }
    if (auto launcher = platformServices().get<ServiceRole::urlLauncher>()) {
        launcher->open(address);
    }
}

void EmbeddedPlayerView::setUrl(const QString &url)
{
    if (url == url_) {
        return;
    }
    // Otherwise the destructor could report the old video's position for the new one.
    lastPosition_.reset();
    resumedUrl_.reset();
    // Must come before url_ changes: evaluate tests url_, so with a parked new address the pause
    // would be skipped.
    pause();
    url_ = url;
    clearError();
    applyUserScripts();
    loadPlayer();
}

void EmbeddedPlayerView::setCornerRadius(double radius)
{
    if (radius == options_.cornerRadius) {
        return;
    }
    options_.cornerRadius = radius;
    updateCornerMask();
    applyUserScripts();
    if (radius > 0) {
        evaluate(frameStyleSource(radius));
    } else {
        // The open page keeps an added style until it is removed by its id.
        evaluate(QStringLiteral("(function(){var s=document.getElementById('vardek-player-frame');if(s){s.remove();}})();"));
    }
}

void EmbeddedPlayerView::pause()
{
    evaluate(pauseMediaScript());
}

void EmbeddedPlayerView::positionSeconds(std::function<void(std::optional<qint64>)> done)
{
    evaluate(mediaPositionScript(), [done = std::move(done)](std::optional<QVariant> answer) {
        // Negative stands for no usable position; 0 is passed on. done is called unchecked, so it
        // must not be empty.
        const qint64 seconds = answer ? positionFromScriptAnswer(*answer) : -1;
        done(seconds >= 0 ? std::optional<qint64>(seconds) : std::nullopt);
    });
}

void EmbeddedPlayerView::seekToSeconds(qint64 seconds)
{
    if (seconds > 0) {
        evaluate(seekMediaScript(seconds));
    }
}

void EmbeddedPlayerView::setIpadCloseVisible(bool visible)
{
    evaluate(showVideoCloseScript(visible));
}

void EmbeddedPlayerView::dispatchMediaKey(const QString &name)
{
    if (name == QLatin1String("space") || name == QLatin1String("seekBack") || name == QLatin1String("seekForward")) {
        evaluate(mediaActionScript(name));
    }
}

void EmbeddedPlayerView::publishPosition()
{
    QPointer<EmbeddedPlayerView> self(this);
    positionSeconds([self](std::optional<qint64> seconds) {
        // A position of 0 is dropped, so a video that has not started does not overwrite an
        // earlier report.
        if (!self || !seconds || *seconds <= 0) {
            return;
        }
        self->lastPosition_ = seconds;
        if (self->options_.onPosition) {
            self->options_.onPosition(*seconds);
        }
    });
}

void EmbeddedPlayerView::schedulePositionTimer()
{
    // Each tick arms the next one. The callback holds a bare this, so the handle must be dropped
    // with the view.
    positionTimer_ = clock_.schedule(kPositionInterval, [this] {
        publishPosition();
        schedulePositionTimer();
    });
}

void EmbeddedPlayerView::updateCornerMask()
{
    if (!web_) {
        return;
    }
    // Without a size there is nothing to round yet; the next resize, seen by eventFilter, builds
    // the mask.
    if (options_.cornerRadius <= 0 || web_->width() <= 0 || web_->height() <= 0) {
        web_->clearMask();
        return;
    }
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(web_->rect()), options_.cornerRadius, options_.cornerRadius);
    web_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

bool EmbeddedPlayerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == web_ && event->type() == QEvent::Resize) {
        updateCornerMask();
    }
    return QWidget::eventFilter(watched, event);
}

void EmbeddedPlayerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (errorCard_->isVisible()) {
        errorCard_->setGeometry(host_->rect());
    }
}

} // namespace vardek::course_content
