#pragma once

// A vertical scroll area that is as tall as its content wants to be: its preferred height for a
// width is the content's (plus the area's own margins), so a layout gives it exactly that height
// when there is room and less, with scrolling, when there is not. It shows no scrollbars (dialogs,
// menus and sheets scroll by wheel and keys only) and draws no frame or background. When the content
// asks for another size later, the area asks its parent to lay it out again.

#include <QScrollArea>

namespace vardek {

class FitScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FitScrollArea(QWidget *content, QWidget *parent = nullptr);

    // Space above the content, inside the scrolled area.
    void setTopPadding(int pixels);
    int topPadding() const { return topPadding_; }

    QWidget *content() const { return content_; }

    // The height the content wants at this width, the top padding included.
    int contentHeightFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // The content's size wish changed (it grew or shrank while shown): so did the area's, which
    // the widget around it (a dialog frame, a menu) hears of.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *content_;
    int topPadding_ = 0;
};

} // namespace vardek
