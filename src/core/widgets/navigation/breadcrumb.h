#pragma once

// AppBreadcrumb: the path of links that a page app bar can show as its title. In windows of
// 600 px or more it shows every item in a row, with a chevron between two items; the last item
// stands in the bar's title style, the others in a quieter grey, as compact links when they have
// an action. In narrower windows, or with a single item, only the last item's label shows, as
// plain text in the title style. Items shrink with an ellipsis when the row is too narrow.

#include "core/theme/app_text_style.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace vardek {

struct AppBreadcrumbItem {
    QString label;
    // None: plain text. The last item is never a link.
    std::function<void()> onTap;
};

// One item of a breadcrumb: its label on one line with an ellipsis; as a link, a compact text
// button (4 px inset left and right, no larger than its text) that runs the action.
class BreadcrumbCrumb : public QWidget {
    Q_OBJECT
public:
    BreadcrumbCrumb(const QString &label, const AppTextStyle &style, std::function<void()> onTap,
                    QWidget *parent = nullptr);

    QString label() const { return label_; }
    bool isLink() const { return bool(onTap_); }
    AppTextStyle textStyle() const { return style_; }
    // The label as drawn at the present width.
    QString shownText() const;
    bool isPressed() const { return pressed_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int inset() const;

    QString label_;
    AppTextStyle style_;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

class AppBreadcrumb : public QWidget {
    Q_OBJECT
public:
    explicit AppBreadcrumb(const QList<AppBreadcrumbItem> &items = {}, QWidget *parent = nullptr);

    // At least one item.
    void setItems(const QList<AppBreadcrumbItem> &items);
    const QList<AppBreadcrumbItem> &items() const { return items_; }

    // Whether the whole trail shows (else only the last label).
    bool showsTrail() const;
    // The shown items, in order: all of them, or the last one alone.
    QList<BreadcrumbCrumb *> crumbs() const { return crumbs_; }
    // The boxes of the chevrons between the shown items.
    QList<QRectF> chevronBoxes() const { return chevrons_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeCrumbs();

    QList<AppBreadcrumbItem> items_;
    QList<BreadcrumbCrumb *> crumbs_;
    QList<QRectF> chevrons_;
    bool trail_ = false;
};

} // namespace vardek
