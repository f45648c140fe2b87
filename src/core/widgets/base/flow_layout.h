#pragma once

// A layout that places its items in rows from left to right and starts a new row when the next
// item does not fit (chips, button rows). Items keep their size hints, narrowed to the width when
// one alone is wider; hidden items count for nothing. The height follows the width.

#include <QLayout>
#include <QList>

namespace vardek {

class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8, int runSpacing = 8);
    ~FlowLayout() override;

    // Items lower than their row are centred in it (by default they sit at its top).
    void setRowsCentred(bool centred) { rowsCentred_ = centred; }
    // The size hint is every item in one row (by default the widest item, as the minimum size).
    void setOneRowSizeHint(bool oneRow) { oneRowSizeHint_ = oneRow; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The number of rows at this width.
    int rowsAt(int width) const;

private:
    // Lays the items out in `rect` (only measures when apply is false); answers the height used.
    int arrange(const QRect &rect, bool apply, int *rows = nullptr) const;

    QList<QLayoutItem *> items_;
    int spacing_;
    int runSpacing_;
    bool rowsCentred_ = false;
    bool oneRowSizeHint_ = false;
};

} // namespace vardek
