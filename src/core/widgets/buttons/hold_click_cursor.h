#pragma once

// HoldClickCursor: while enabled, its widget shows the click (pointing hand) cursor, and once a
// mouse button is pressed on it the click cursor stays, wherever the pointer goes, until the
// button is released (an application override cursor between press and release). Disabling it,
// hiding or destroying the widget while held gives the cursor back.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vardek {

class HoldClickCursor : public QObject {
    Q_OBJECT
public:
    // Attaches to `target` (and is owned by it).
    explicit HoldClickCursor(QWidget *target, bool enabled = true);
    ~HoldClickCursor() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Whether a press is being held (the override cursor is on).
    bool isHolding() const { return holding_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void holdClickCursor();
    void release();

    QPointer<QWidget> target_;
    bool enabled_ = false;
    bool holding_ = false;
};

} // namespace vardek
