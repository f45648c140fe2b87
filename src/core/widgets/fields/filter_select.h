#pragma once

// AppFilterSelect: the compact filter menu of the lists. The anchor is a small bordered box with
// the current option's label (the select's own label when no option matches) and a chevron; its
// menu lists the all-values row (allLabel) and then the options. Choosing the first row reports an
// invalid QVariant (all values), choosing an option reports its value; either becomes the
// current value. Dismissing the menu reports nothing.

#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>

namespace vardek {

class AppPopupMenuButton;

struct AppFilterOption {
    QVariant value;
    QString label;
};

// The text a filter select shows: the label of the first option whose value equals `value`, when
// `value` is set and matches; otherwise `label`.
QString appFilterSelectText(const QString &label, const QVariant &value, const QList<AppFilterOption> &options);

class AppFilterSelect : public QWidget {
    Q_OBJECT
public:
    AppFilterSelect(const QString &label, QList<AppFilterOption> options, const QString &allLabel,
                    QWidget *parent = nullptr);

    void setValue(const QVariant &value);
    QVariant value() const { return value_; }
    void setOptions(QList<AppFilterOption> options);

    QString shownText() const;
    AppPopupMenuButton *menuButton() const { return button_; }
    void open();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selected(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Anchor;

    QString label_;
    QList<AppFilterOption> options_;
    QString allLabel_;
    QVariant value_;
    AppPopupMenuButton *button_;
    Anchor *anchor_;
};

namespace AppFilterSelectMetrics {
inline constexpr int radius = 6;
inline constexpr int paddingHorizontal = 12;
inline constexpr int paddingVertical = 8;
inline constexpr int chevronGap = 6;
inline constexpr int chevronSize = 16;
inline constexpr int itemHeight = 40;
inline constexpr int menuOffset = 8;
} // namespace AppFilterSelectMetrics

} // namespace vardek
