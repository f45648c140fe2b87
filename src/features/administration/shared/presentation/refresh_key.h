#pragma once

// F5 (the platform's refresh keys) on an administration page. A page of the router or a shell
// tab takes it as a window shortcut, as the other screens do. A page pushed over the window (a
// grading list, a quiz's questions, a roster page) takes it before the window's shortcuts, so
// that the page under it (the course outline, the builder) neither answers it instead nor makes
// the key ambiguous; it then answers only while it is the page on top.

#include <QObject>
#include <QPointer>

#include <functional>

class QShortcut;
class QWidget;

namespace vardek::admin_shared {

class RefreshKey final : public QObject {
    Q_OBJECT
public:
    // Owned by the page; `refresh` runs on the key.
    static RefreshKey *install(QWidget *page, std::function<void()> refresh);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RefreshKey(QWidget *page, std::function<void()> refresh);
    void attach();

    QWidget *page_;
    std::function<void()> refresh_;
    QPointer<QWidget> route_;
    QShortcut *shortcut_ = nullptr;
};

} // namespace vardek::admin_shared
