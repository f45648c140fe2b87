#pragma once

// StatusPill: a small rounded label in one of six tones, optionally with a coloured dot before
// the label. A label too long for its space ends in an ellipsis; the dot always stays.

#include "core/widgets/feedback/status_pill_style.h"

#include <QWidget>

namespace vardek {

class StatusPill : public QWidget {
    Q_OBJECT
public:
    explicit StatusPill(QString label = {}, PillTone tone = PillTone::neutral, bool dot = false,
                        QWidget *parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString &label);
    PillTone tone() const { return tone_; }
    void setTone(PillTone tone);
    bool hasDot() const { return dot_; }
    void setDot(bool dot);

    // The colours of the tone under the current tones of this widget's subtree.
    PillColors colors() const;
    // The label as drawn at the current width (elided when it does not fit).
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    int labelWidthAvailable() const;

    QString label_;
    PillTone tone_;
    bool dot_;
};

} // namespace vardek
