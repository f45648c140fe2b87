#pragma once

// AppTabs: the underlined tab strip used inside pages and dialogs. A row of tab buttons that
// scrolls sideways when it does not fit (wheel or trackpad), over a 1 px line along the bottom of
// the whole strip. The selected tab's label is stronger and underlined in the primary colour,
// exactly as wide as the label. The owner keeps the selection:
//
//   tabs->setTabs({{"Visual"}, {"HTML"}});
//   tabs->setSelectedIndex(0);
//   connect(tabs, &AppTabs::tabSelected, editor, &Editor::showMode);

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

class QScrollArea;

namespace vardek {

struct AppTab {
    QString label;

    bool operator==(const AppTab &) const = default;
};

// One tab: its label centred in a 38 px box with the 2 px underline below, inset 12 px left and
// right. The click cursor shows over it and is held while the button is pressed.
class AppTabButton : public QWidget {
    Q_OBJECT
public:
    AppTabButton(int index, const QString &label, QWidget *parent = nullptr);

    int index() const { return index_; }
    QString label() const { return label_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The label's width in its present style; the underline is exactly this wide.
    double labelWidth() const;
    QRectF underlineRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int index_;
    QString label_;
    bool selected_ = false;
    bool pressInside_ = false;
};

class AppTabs : public QWidget {
    Q_OBJECT
public:
    explicit AppTabs(QWidget *parent = nullptr);

    void setTabs(const QList<AppTab> &tabs);
    const QList<AppTab> &tabs() const { return tabs_; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return selectedIndex_; }
    // Outer spacing of the scrolling strip.
    void setInsets(const QMargins &insets);
    QMargins insets() const { return insets_; }

    QList<AppTabButton *> buttons() const { return buttons_; }
    QScrollArea *scrollArea() const { return area_; }

signals:
    void tabSelected(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void updateHeight();

    QList<AppTab> tabs_;
    int selectedIndex_ = 0;
    QMargins insets_;
    QScrollArea *area_;
    QWidget *strip_;
    QList<AppTabButton *> buttons_;
};

} // namespace vardek
