#pragma once

// The numeric badge that the side rail and the bottom bar put on a destination's icon: a pill in
// the accent colour with the count in white. A count of 0 shows no badge.

#include <QWidget>

namespace vardek {

// "1" … "999", then "999+"; empty for 0 or less (no badge).
QString countBadgeText(int count);

class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(QWidget *parent = nullptr);

    int count() const { return count_; }
    // Shows the badge for a count of 1 or more and hides it otherwise; resizes to the text.
    void setCount(int count);
    QString text() const { return countBadgeText(count_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int count_ = 0;
};

} // namespace vardek
