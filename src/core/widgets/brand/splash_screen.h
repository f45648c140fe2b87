#pragma once

// The start page shown while the signed-in state is being restored: the logo alone on the
// surface colour, fading and growing in once. It has no text, progress or timer; its owner
// decides when to leave it.

#include <QWidget>

class QVariantAnimation;

namespace vardek {

class BrandLogoHero;

inline constexpr int splashEntranceMs = 520;
inline constexpr int splashSideInset = 40;

// The logo's width on a splash page `pageWidth` wide: 70 % of it, at least 260 and at most 480.
double splashLogoWidth(double pageWidth);

// The logo's look at a point of its entrance (`progress` 0..1 of the 520 ms run): opacity from 0
// to 1 and scale from 0.96 to 1, both on an ease-out cubic curve.
struct SplashLogoPose {
    double opacity = 1.0;
    double scale = 1.0;
};
SplashLogoPose splashLogoPose(double progress);

class SplashScreen : public QWidget {
    Q_OBJECT

public:
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    // The shared logo, centred, inset 40 px left and right.
    BrandLogoHero *logo() const { return logo_; }
    // The entrance: its progress, and whether it has started (or was skipped to its end).
    double entranceProgress() const { return progress_; }
    bool entranceStarted() const { return started_; }
    SplashLogoPose logoPose() const { return splashLogoPose(progress_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class LogoEffect;

    void placeLogo();
    // On first show and whenever the surroundings change: under reduced motion jump to the end;
    // otherwise start the entrance if it never started. A started entrance is never replayed.
    void syncEntrance();
    void setProgress(double progress);

    BrandLogoHero *logo_;
    LogoEffect *effect_;
    QVariantAnimation *entrance_;
    double progress_ = 0.0;
    bool started_ = false;
};

} // namespace vardek
