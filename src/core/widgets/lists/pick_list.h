#pragma once

// AppPickList: a bordered box (radius 10) of pick rows that scrolls when taller than maxHeight.
// AppPickListTile: one row: a pick mark (a check box when `multiple`, a radio mark otherwise),
// an optional leading view, the title (up to 4 lines, 2 with a subtitle) and an optional
// one-line subtitle, on the primary container colour when selected; an optional divider under
// it. The check box fills over 140 ms when selected (at once under reduced motion).

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace vardek {

class AppPressable;
class PanelSurface;

class AppPickList : public QWidget {
    Q_OBJECT
public:
    explicit AppPickList(QWidget *child = nullptr, int maxHeight = QWIDGETSIZE_MAX, QWidget *parent = nullptr);

    // The rows (owned; replaces the previous child).
    void setChild(QWidget *child);
    QWidget *child() const { return child_; }
    void setMaxHeight(int maxHeight);
    int maxHeight() const { return maxHeight_; }

    // A column to put tiles in, for callers that have no child of their own: the child becomes a
    // plain column and each call appends a tile.
    void addTile(QWidget *tile);

    QScrollArea *scrollArea() const { return scroll_; }
    PanelSurface *surface() const { return surface_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    PanelSurface *surface_;
    QScrollArea *scroll_;
    QPointer<QWidget> child_;
    QVBoxLayout *column_ = nullptr;
    int maxHeight_;
};

class AppPickListTile : public QWidget {
    Q_OBJECT
public:
    // A non-empty onTap is connected to tapped() and switches taps on.
    AppPickListTile(const QString &title, bool selected, bool multiple, std::function<void()> onTap = {},
                    QWidget *parent = nullptr);
    ~AppPickListTile() override;

    QString title() const { return title_; }
    void setTitle(const QString &title);
    QString subtitle() const { return subtitle_; }
    void setSubtitle(const QString &subtitle);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isMultiple() const { return multiple_; }
    void setMultiple(bool multiple);
    // A view between the mark and the title (owned; null removes it).
    void setLeading(QWidget *leading);
    QWidget *leading() const { return leading_; }
    void setShowDivider(bool show);
    bool showsDivider() const { return showDivider_; }
    // Whether a click, Space or Enter is taken and reported (tapped); off by default.
    void setTapEnabled(bool enabled);
    bool isTapEnabled() const;

    // How far the check box has filled (0 … 1).
    qreal markProgress() const { return markProgress_; }
    // The title as drawn at the current width.
    QStringList titleLines() const;
    AppPressable *pressable() const { return pressable_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Body;
    void changed();
    void placeDivider();

    QString title_;
    QString subtitle_;
    bool selected_;
    bool multiple_;
    bool showDivider_ = false;
    QPointer<QWidget> leading_;
    qreal markProgress_;
    Body *body_;
    AppPressable *pressable_;
    QVBoxLayout *layout_ = nullptr;
    QVariantAnimation *markAnimation_;
};

} // namespace vardek
