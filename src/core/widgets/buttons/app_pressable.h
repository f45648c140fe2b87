#pragma once

// AppPressable: wraps any content (a card, a row, a chip, a tile) in the kit's hover, press and
// cursor rules. It is active when enabled and its taps are switched on (setTapEnabled, off by
// default); then the whole area (transparent parts included) takes the pointer, a press dims the
// content to 88 % (hover to 94 %, over 120 ms), a click emits tapped(), and the cursor is the click
// cursor (kept while held). The content itself never takes pointer events. While active it is also a button
// for the keyboard (core/widgets/base/keyboard_access.h): Tab reaches it, Space and Enter tap it.

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace vardek {

class HoldClickCursor;
class KeyboardAccess;
class HoverReset;

class AppPressable : public QWidget {
    Q_OBJECT
public:
    // A non-empty onTap is connected to tapped() (the pressable as context) and switches taps on.
    explicit AppPressable(QWidget *content, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    ~AppPressable() override;

    QWidget *content() const { return content_; }

    // Whether taps are taken and reported (tapped); off by default. The content is never greyed out.
    void setTapEnabled(bool enabled);
    bool isTapEnabled() const { return tapEnabled_; }
    // Enabled and taking taps.
    bool isActive() const;


    qreal targetOpacity() const;
    qreal currentOpacity() const { return opacity_; }

    // The hover and press looks (see HoverReset); setting them shows a state without a pointer.
    HoverReset &hoverReset() { return *hover_; }
    const HoverReset &hoverReset() const { return *hover_; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateActive();
    void tap();
    void refreshOpacity();
    void applyOpacity(qreal opacity);

    QWidget *content_;
    bool tapEnabled_ = false;
    bool pressInside_ = false;

    HoverReset *hover_;
    HoldClickCursor *cursor_;
    qreal opacity_ = 1.0;
    QGraphicsOpacityEffect *effect_ = nullptr;
    QVariantAnimation *animation_;
    KeyboardAccess *access_;
};

} // namespace vardek
