#pragma once

// Page transitions for a navigator built on a QStackedWidget. A page carries its transition,
// which it uses both when it is pushed (shown over the current page) and when it is popped
// (removed to show the page below again):
//
//   fadeSlidePage    280 ms in on an ease-out cubic curve, 220 ms out on an ease-in cubic curve
//                    (the splash page "/splash");
//   brandLogoFlightPage  760 ms in, hidden for the first 12 % and then fading in on an ease-in-out
//                    cubic curve; 420 ms out on an ease-in cubic curve; nothing when `instant`
//                    (the sign-in page "/login"). A brand logo shown on both pages flies from
//                    the old page's place to the new one's over the whole transition.
//
// Under reduced motion pages are shown and removed at once. Pages are opaque and keep their
// state while covered.
//
//   auto *switcher = new PageSwitcher(stack);
//   const TransitionPage login = brandLogoFlightPage("/login", loginScreen, skipEntrance);
//   switcher->push(login.child, login.transition);
//   …
//   switcher->pop(splash, login.transition);

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

class QStackedWidget;
class QVariantAnimation;
class QWidget;

namespace vardek {

class BrandLogoHero;

enum class PageDirection { push, pop };

class PageTransition {
public:
    static PageTransition fade();
    static PageTransition brandLogoFlight(bool instant);

    // The length in milliseconds (the page's own; reduced motion is applied by PageSwitcher).
    int durationMs(PageDirection direction) const;
    // The page's opacity after `elapsed` (0..1) of the transition: a pushed page fades in, a
    // popped page fades out.
    double opacity(PageDirection direction, double elapsed) const;
    // Whether a brand logo on both pages flies between them.
    bool fliesBrandLogo() const { return fliesLogo_; }

private:
    int pushMs_ = 0;
    int popMs_ = 0;
    bool fades_ = true;
    double fadeInStart_ = 0.0; // the share of a push that passes before the page starts to show
    QEasingCurve::Type fadeInCurve_ = QEasingCurve::OutCubic;
    bool fliesLogo_ = false;
};

// A page of the navigator: its key (the location), its view and how it comes and goes.
struct TransitionPage {
    QString key;
    QWidget *child = nullptr;
    PageTransition transition;
};

TransitionPage fadeSlidePage(const QString &key, QWidget *child);
TransitionPage brandLogoFlightPage(const QString &key, QWidget *child, bool instant);

// The flying logo after `elapsed` (0..1) of a flight: its rectangle moves on a straight line and
// its height changes linearly.
QRectF brandLogoFlightRect(const QRectF &from, const QRectF &to, double elapsed);
double brandLogoFlightHeight(double fromHeight, double toHeight, double elapsed);

// Switches the pages of a stacked widget with page transitions. During a transition the page
// underneath is shown as a picture taken at its start, so the owner may remove a page as soon
// as it has been covered or popped.
class PageSwitcher : public QObject {
    Q_OBJECT

public:
    explicit PageSwitcher(QStackedWidget *stack);
    ~PageSwitcher() override;

    // Shows `page` (added to the stack when it is not in it yet) over the current page; it
    // comes in with `transition`. While it fades in it carries the switcher's graphics effect.
    void push(QWidget *page, const PageTransition &transition);
    // Shows `below` (a page of the stack) again; the current page leaves with `transition`, its
    // own.
    void pop(QWidget *below, const PageTransition &transition);

    bool isRunning() const;
    // Jumps a running transition to its end.
    void finish();

    // While running: the opacity of the page that comes or goes, and where the flying logo is
    // drawn (an empty rectangle when no logo flies).
    double pageOpacity() const { return pageOpacity_; }
    QRectF flyingLogoRect() const;

signals:
    // After a transition has ended (at once when there was nothing to animate).
    void finished();

private:
    class PageFade;
    class Snapshot;
    class LogoFlight;

    void start(QWidget *from, QWidget *to, PageDirection direction, const PageTransition &transition);
    void step(double elapsed);
    void cleanUp();

    QStackedWidget *stack_;
    QVariantAnimation *animation_;
    PageDirection direction_ = PageDirection::push;
    PageTransition transition_;
    QPointer<QWidget> entering_;   // a pushed page, fading in
    QPointer<PageFade> fade_;
    QPointer<Snapshot> snapshot_;  // push: the covered page below; pop: the leaving page on top
    QPointer<LogoFlight> flight_;
    QPointer<BrandLogoHero> fromLogo_;
    QPointer<BrandLogoHero> toLogo_;
    QRectF fromLogoRect_;
    double fromLogoHeight_ = 0.0;
    double pageOpacity_ = 1.0;
};

} // namespace vardek
