#pragma once

// PanelSurface: a rounded box filled with a colour and bordered 1 px, whose content is clipped
// to the rounded shape, so that rows reaching the edges (and their press looks) stay inside the
// corners. Put the content in contentArea() (give it a layout). The border is drawn over the
// content, anti-aliased.

#include <QColor>
#include <QWidget>

namespace vardek {

class PanelSurface : public QWidget {
    Q_OBJECT
public:
    PanelSurface(qreal radius, QColor fill, QColor border, QWidget *parent = nullptr);
    ~PanelSurface() override;

    // The clipped area inside the border.
    QWidget *contentArea() const { return content_; }

    qreal radius() const { return radius_; }
    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class BorderOverlay;

    qreal radius_;
    QColor fill_;
    QColor border_;
    QWidget *content_ = nullptr;
    BorderOverlay *overlay_ = nullptr;
};

} // namespace vardek
