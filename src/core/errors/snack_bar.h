#pragma once

// Snack bars: short messages floating at the bottom of a top-level window. Each window has one
// host, which shows one bar at a time: a new bar replaces the current one at once (bars never
// queue), and a bar goes away by itself after four seconds. The bar belongs to the window, not to
// the page that showed it, so it stays when that page is closed.

#include "core/async/clock.h"
#include "core/errors/snack_bar_style.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace vardek {

struct SnackBarContent {
    QString message;
    // No tone: the plain bar with the text alone; a tone adds its icon and colours.
    std::optional<FeedbackTone> tone{};
};

// One floating bar: an optional icon, then the message, which wraps.
class AppSnackBar : public QWidget {
    Q_OBJECT
public:
    // The tones give the success and error backgrounds.
    explicit AppSnackBar(SnackBarContent content, const AppTones &tones = AppTones::defaults(),
                         QWidget *parent = nullptr);

    const SnackBarContent &content() const { return content_; }
    const SnackBarColors &colors() const { return colors_; }
    const QString &text() const { return content_.message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SnackBarContent content_;
    SnackBarColors colors_;
};

class SnackBarHost : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDisplayDuration{4000};

    // The host of the context's top-level window, made on first use with the system clock.
    static SnackBarHost &of(QWidget &context);
    // Makes the host of the window with the given clock, or gives the one it already has.
    static SnackBarHost &install(QWidget &window, Clock &clock);

    // Hides the current bar and shows a new one, dismissed after kDisplayDuration. The tones are
    // those of the widget that asked for the bar.
    void show(SnackBarContent content, const AppTones &tones = AppTones::defaults());
    void hideCurrent();
    // The bar on screen, or null.
    AppSnackBar *current() const { return current_; }

Q_SIGNALS:
    void currentChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBarHost(QWidget &window, Clock &clock);
    void place();

    QWidget &window_;
    Clock &clock_;
    QPointer<AppSnackBar> current_;
    std::unique_ptr<TimerHandle> dismissTimer_;
};

} // namespace vardek
