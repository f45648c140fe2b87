#pragma once

// A layout that places its items in rows from left to right and starts a new row when the next
// item does not fit: the toolbar's filter chips. Items keep their size hints (narrowed to the
// width when one alone is wider); within a row they are centred vertically.

#include <QLayout>
#include <QList>

namespace vardek::admin_reports {

class WrapLayout final : public QLayout {
public:
    WrapLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    ~WrapLayout() override;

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

    // The number of rows at this width (items hidden or not shown count for nothing).
    int rowsAt(int width) const;

private:
    // Lays the items out in `rect` (only measures when apply is false); answers the height used.
    int arrange(const QRect &rect, bool apply, int *rows = nullptr) const;

    QList<QLayoutItem *> items_;
    int spacing_;
    int runSpacing_;
};

} // namespace vardek::admin_reports
