#pragma once

// AppButton: the kit's push button in four variants (primary, secondary, tertiary, danger).
//
//   auto *save = new AppButton(tr("Save"), AppButtonVariant::primary);
//   connect(save, &AppButton::clicked, this, [this] { save(); });
//   save->setActionEnabled(true);
//   save->setLoading(true);   // the progress ring alone, no clicks
//   save->setBusy(true);      // the ring before the label ("Saving…"), no clicks
//
// Presses are taken only while the action is enabled (setActionEnabled; off by default): without
// it, or while loading, the button is disabled. The rule is explicit, never read from the
// connections of clicked() (a QSignalSpy is a connection too). It shows hover and press looks under the HoverReset rules, scales to 0.985 while
// pressed and animates its background over 200 ms (neither under reduced motion), shows the click
// cursor while enabled (kept while held), draws a 2 px accent ring under keyboard focus, and
// activates on Space, Enter and Return.

#include "core/widgets/buttons/app_button_style.h"

#include <QAbstractButton>
#include <QIcon>

#include <functional>

class QVariantAnimation;

namespace vardek {

class HoldClickCursor;
class HoverReset;

class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    // A non-empty onPressed is connected to clicked() (the button as context) and enables the
    // action.
    AppButton(const QString &label, AppButtonVariant variant, std::function<void()> onPressed = {},
              QWidget *parent = nullptr);
    ~AppButton() override;

    QString label() const { return text(); }
    void setLabel(const QString &label);

    // Whether presses are taken (and clicked() emitted); off by default. Off or loading: disabled.
    void setActionEnabled(bool enabled);
    bool hasAction() const { return actionEnabled_; }


    AppButtonVariant variant() const { return variant_; }
    void setVariant(AppButtonVariant variant);

    // A 16 px icon before the label, tinted with the foreground colour.
    void setIcon(const QIcon &icon);

    // The kit's progress ring (16 px, stroke 2, in the foreground colour) in place of icon and
    // label; the button is disabled meanwhile.
    bool isLoading() const { return loading_; }
    void setLoading(bool loading);
    // The ring in place of the icon, before the label; disabled meanwhile.
    bool isBusy() const { return busy_; }
    void setBusy(bool busy);
    // The ring shows (loading or busy) and turns (not under reduced motion).
    bool showsProgressRing() const { return loading_ || busy_; }
    bool isProgressRingTurning() const;

    // Take the full available width (the content row centred in it).
    bool expands() const { return expand_; }
    void setExpand(bool expand);

    int minHeight() const { return minHeight_; }
    void setMinHeight(int minHeight);

    qreal borderRadius() const { return radius_; }
    void setBorderRadius(qreal radius);

    // The state and colours the button is drawn towards now (the background animates to it).
    AppButtonState visualState() const;
    AppButtonColors targetColors() const;
    // The background painted at this moment and the current scale.
    QColor currentBackground() const { return background_; }
    qreal currentScale() const { return scale_; }

    // The hover and press looks (see HoverReset); setting them shows a state without a pointer.
    HoverReset &hoverReset() { return *hover_; }
    const HoverReset &hoverReset() const { return *hover_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateEnabled();
    void refreshLooks();
    bool showsFocusRing() const;
    QFont labelFont() const;
    void paintContent(QPainter &painter, const QRectF &content, const QColor &foreground);
    void paintSpinner(QPainter &painter, const QRectF &box, const QColor &foreground);
    void updateSpinner();

    AppButtonVariant variant_;
    bool actionEnabled_ = false;
    bool loading_ = false;
    bool busy_ = false;
    bool expand_ = false;
    int minHeight_ = AppButtonMetrics::defaultMinHeight;
    qreal radius_ = AppButtonMetrics::defaultRadius;
    bool keyboardFocus_ = false;

    HoverReset *hover_;
    HoldClickCursor *cursor_;
    // The painted background animates from backgroundFrom_ to backgroundTo_; the scale likewise.
    QColor background_;
    QColor backgroundFrom_;
    QColor backgroundTo_;
    qreal scale_ = 1.0;
    qreal scaleFrom_ = 1.0;
    qreal scaleTo_ = 1.0;
    qreal spinnerPhase_ = 0;
    QVariantAnimation *backgroundAnimation_;
    QVariantAnimation *scaleAnimation_;
    QVariantAnimation *spinnerAnimation_;
};

} // namespace vardek
