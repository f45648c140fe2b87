#pragma once

// ContentScrollArea: a vertical scroll area for a page whose content column is centred with the
// page padding rules: the insets of pageScrollPadding for the area's width and its window's width
// (the column never wider than the stable content width, at most maxWidth), applied again when
// either width changes.

#include <QScrollArea>

namespace vardek {

class ContentScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ContentScrollArea(QWidget *content = nullptr, QWidget *parent = nullptr);

    // The page's content (owned); it is given the insets as its contents margins.
    void setContent(QWidget *content);
    QWidget *content() const { return widget(); }

    void setMaxWidth(double maxWidth);
    void setTop(double top);
    void setBottom(double bottom);

    // The insets in force.
    QMargins currentPadding() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyPadding();

    double maxWidth_ = 1440;
    double top_ = 12;
    double bottom_ = 32;
};

} // namespace vardek
