#pragma once

// The surface of a bottom sheet: white, top corners rounded (12), a drag handle (32 × 4, the
// secondary text colour at 40 %) centred in a 48 px band above the page.

#include <QWidget>

namespace vardek {

class AppSheetSurface : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `page`.
    explicit AppSheetSurface(QWidget *page, QWidget *parent = nullptr);

    QWidget *page() const { return page_; }
    // The handle band plus the height the page wants at this width.
    int preferredHeight(int width) const;
    QRect handleRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return preferredHeight(width); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *page_;
};

} // namespace vardek
