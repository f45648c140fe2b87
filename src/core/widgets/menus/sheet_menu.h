#pragma once

// AppSheetMenu: a titled list of rows with icons, shown in a bottom sheet (showAppSheet in
// dialog_route.h). The sheet never closes itself: each row's action closes the route with the
// value it wants returned.
//
//   const std::optional<int> tab = co_await showAppSheet<int>(this, [&](AppModalRoute &route) {
//       return new AppSheetMenu(tr("More"), {
//           AppSheetMenuItem{tr("Reports"), {}, reportsIcon, [&route] { route.closeWith(4); }},
//           AppSheetMenuItem{tr("Audit log"), tr("Who changed what"), auditIcon, [&route] { route.closeWith(5); }}});
//   });
//
// Rows are operated by mouse (click) and keyboard (Tab or Up/Down to move, Enter, Return or
// Space to run).

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace vardek {

class FitScrollArea;

struct AppSheetMenuItem {
    QString title;
    QString subtitle;
    QIcon icon;
    std::function<void()> onTap;
};

// One row of a sheet menu: 14 px above and below, the icon (20, secondary text colour), 14 px,
// the title (title small) and the optional subtitle (body small, secondary text colour).
class AppSheetMenuRow : public QWidget {
    Q_OBJECT
public:
    explicit AppSheetMenuRow(const AppSheetMenuItem &item, QWidget *parent = nullptr);

    const AppSheetMenuItem &item() const { return item_; }

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void run();

    AppSheetMenuItem item_;
    bool pressed_ = false;
    bool keyboardFocus_ = false;
};

// Padded 20 left and right, 4 above and 16 below, in a scroll area: the title (title medium),
// 12 px, then the rows with a divider before every row but the first.
class AppSheetMenu : public QWidget {
    Q_OBJECT
public:
    AppSheetMenu(const QString &title, const QList<AppSheetMenuItem> &items, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }
    QList<AppSheetMenuRow *> rows() const { return rows_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *title_;
    QList<AppSheetMenuRow *> rows_;
    FitScrollArea *scroll_;
};

} // namespace vardek
