#pragma once

// AppDialogFrame: the surface every dialog draws itself in. A white rounded card with a header
// (an optional icon badge and the title), the content, and the action buttons at the bottom
// right, wrapping into further runs when they do not fit. Its size follows the dialog rules of
// dialog_rules.h for the window it is shown in (AppModalRoute asks sizeIn()).
//
//   return new AppDialogFrame(tr("Publish course?"), body, {cancel, publish});
//
// Content scrolling: a scrollable frame (the default) puts the content in a scroll area without
// scrollbars (8 px above the content unless dense); a frame that is not scrollable shows the
// content as it is and lets it decide.

#include <QIcon>
#include <QWidget>

#include <optional>

class QLabel;

namespace vardek {

class FitScrollArea;

class AppDialogFrame : public QWidget {
    Q_OBJECT
public:
    AppDialogFrame(const QString &title, QWidget *content, const QList<QWidget *> &actions = {},
                   QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }
    QWidget *content() const { return content_; }
    QList<QWidget *> actions() const { return actions_; }

    // An icon shown in a 40 × 40 badge left of the title, tinted with the primary colour.
    void setIcon(const QIcon &icon);
    bool hasIcon() const { return !icon_.isNull(); }

    // The caller's width limit (none: the window decides).
    void setMaxWidth(std::optional<int> maxWidth);
    std::optional<int> maxWidth() const { return maxWidth_; }

    // Share of the window height the dialog may take (default 0.85).
    void setHeightFactor(double factor);
    double heightFactor() const { return heightFactor_; }

    void setScrollable(bool scrollable);
    bool isScrollable() const { return scrollable_; }

    // Tighter paddings; the content scrolls without the 8 px top padding.
    void setDense(bool dense);
    bool isDense() const { return dense_; }

    // The scroll area around the content, or null when the frame is not scrollable.
    FitScrollArea *scrollArea() const { return scrollArea_; }

    // The size of the frame in a window of this size: the width limit, and the height the
    // frame wants at that width up to the height limit.
    QSize sizeIn(QSize window) const;

    // The geometry of the content (or its scroll area) and of the action row, for tests.
    QRect contentRect() const;
    QRect actionsRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Geometry {
        QRect badge;
        QRect title;
        QRect content;
        QRect actions;
        QList<QRect> actionRects;
        int preferredHeight = 0;
    };
    Geometry geometryFor(int width, int height) const;
    QWidget *contentHolder() const;
    void rebuildContentHolder();
    void relayout();

    QLabel *title_;
    QWidget *content_;
    QList<QWidget *> actions_;
    QWidget *badge_ = nullptr;
    FitScrollArea *scrollArea_ = nullptr;
    QIcon icon_;
    std::optional<int> maxWidth_;
    double heightFactor_;
    bool scrollable_ = true;
    bool dense_ = false;
};

} // namespace vardek
