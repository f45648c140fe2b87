#pragma once

// AppSwitch: an on/off switch, 40 × 24: a rounded track (the accent colour when on, the outline
// colour when off) with a white 18 px thumb at the end of its state, dimmed while disabled. A
// click, Space or Enter does not flip it: it emits changeRequested with the other position, and
// the owner decides (a confirmation may come first, a request may fail) and sets the position
// with setOn. paintSwitch draws the same look into any rectangle, for views that paint rows.

#include <QAbstractButton>

class QPainter;

namespace vardek {

class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int switchWidth = 40;
    static constexpr int switchHeight = 24;

    explicit AppSwitch(bool on = false, QWidget *parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);

    // Draws the switch centred in `rect`.
    static void paintSwitch(QPainter &painter, const QRect &rect, bool on, bool enabled = true);
    // The switch's area when centred in `rect`.
    static QRect switchRect(const QRect &rect);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The position a press asks for (the other one).
    void changeRequested(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool on_;
};

} // namespace vardek
