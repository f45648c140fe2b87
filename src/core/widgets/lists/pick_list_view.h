#pragma once

// AppPickListView: the pick list for long lists (people, courses): a list view in the pick
// list's bordered box, its rows drawn by a delegate exactly as AppPickListTile draws a tile.
//
// Each row of the model is one pick row: Qt::DisplayRole the title, SubtitleRole an optional
// subtitle, Qt::CheckStateRole whether it is selected (Qt::Checked), Qt::DecorationRole an
// optional leading picture (QIcon or QPixmap, drawn at leadingSize). While rows are tappable
// (setTapEnabled, off by default) a click on a row emits tapped() with its index; the caller
// changes the model's check state, and a check box then fills (or empties) over 140 ms. Tappable
// rows show the kit's press and hover looks and the click cursor.

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QListView;
class QVariantAnimation;

namespace vardek {

class PanelSurface;

class AppPickListView : public QWidget {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1 };

    AppPickListView(QAbstractItemModel *model = nullptr, bool multiple = true, int maxHeight = QWIDGETSIZE_MAX,
                    QWidget *parent = nullptr);
    ~AppPickListView() override;

    // The model is not owned.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    void setMultiple(bool multiple);
    bool isMultiple() const { return multiple_; }
    void setMaxHeight(int maxHeight);
    // A divider under every row but the last (default true).
    void setShowDividers(bool show);
    bool showsDividers() const { return showDividers_; }
    void setLeadingSize(QSize size);
    QSize leadingSize() const { return leadingSize_; }
    // Whether a click on a row is taken and reported (tapped); off by default.
    void setTapEnabled(bool enabled);
    bool isTapEnabled() const { return tapEnabled_; }

    // How far the check box of a row has filled (0 … 1).
    qreal markProgress(int row) const;
    int hoveredRow() const { return hoveredRow_; }
    int pressedRow() const { return pressedRow_; }
    QListView *listView() const { return list_; }
    PanelSurface *surface() const { return surface_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Delegate;
    friend class Delegate;

    void connectModel();
    void checkStatesChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void setHoveredRow(int row);
    void setPressedRow(int row);
    void updateRow(int row);
    bool isChecked(const QModelIndex &index) const;

    PanelSurface *surface_;
    QListView *list_;
    Delegate *delegate_;
    bool multiple_;
    int maxHeight_;
    bool showDividers_ = true;
    QSize leadingSize_{28, 28};
    bool tapEnabled_ = false;
    int hoveredRow_ = -1;
    int pressedRow_ = -1;
    // Rows whose check box is moving, and where it stands.
    QHash<QPersistentModelIndex, qreal> progress_;
    QHash<QPersistentModelIndex, QVariantAnimation *> animations_;
    QList<QMetaObject::Connection> modelConnections_;
};

} // namespace vardek
