#pragma once

// The window width that the navigation chrome reads for its breakpoints (rail or bottom bar at
// 900 px, reduced breadcrumb and stacked page-header action at 600 px, stable content width).
//
// It is the width of the widget's top-level window. A container can stand in for a window of
// another width with setWindowWidthOverride: every widget inside it then reads that width (the
// kit gallery shows narrow and wide variants side by side this way).

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace vardek {

// The width of the window `widget` is shown in, or the override of its nearest overriding
// ancestor. 0 for no widget.
double windowWidthOf(const QWidget *widget);

// Makes every widget inside `root` (root included) read `width` as its window width; nullopt
// removes the override. Watchers inside `root` are told at once.
void setWindowWidthOverride(QWidget *root, std::optional<double> width);

// Calls `onChange` with the new width whenever the window width of `widget` changes: the window
// is resized, the widget moves to another window, or an override around it changes. Owned by
// `widget`.
class WindowWidthWatcher : public QObject {
    Q_OBJECT
public:
    WindowWidthWatcher(QWidget *widget, std::function<void(double)> onChange);
    ~WindowWidthWatcher() override;

    double width() const { return width_; }
    // Reads the width again and reports it when it changed.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();

    QPointer<QWidget> widget_;
    QPointer<QWidget> window_;
    std::function<void(double)> onChange_;
    double width_ = 0;
};

} // namespace vardek
