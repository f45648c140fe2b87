#pragma once

// AppFilterBar: the search and filter row of the administrators' lists. On top the search (44
// high, at most 520 wide unless compact, left-aligned); 8 px below it, when there is anything
// to show: the filters in a row that scrolls sideways, the sort menu and a summary (such as a
// count). From 600 px of width these share one row (filters filling the free width, then 12 px
// and the sort menu, then 12 px and the summary); narrower, the sort menu and the summary go on a
// row of their own 8 px under the filters.

#include "core/widgets/fields/filter_bar_layout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vardek {

class AppSearchField;

class AppFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit AppFilterBar(const QString &hint = {}, QWidget *parent = nullptr);

    // The search field: its text is the bar's search text (the callers' controller).
    AppSearchField *searchField() const { return search_; }
    void setHint(const QString &hint);

    // The filters, usually AppChoiceChip (owned by the bar; replaces the previous ones, keeping
    // those passed again).
    void setFilters(const QList<QWidget *> &filters);
    QList<QWidget *> filters() const;
    // The sort menu (owned; null removes it).
    void setSortMenu(QWidget *sortMenu);
    QWidget *sortMenu() const { return sortMenu_; }
    // An empty text hides the summary.
    void setSummary(const QString &summary);
    QString summary() const { return summaryText_; }
    QLabel *summaryLabel() const { return summary_; }
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    // The arrangement for the current width.
    FilterBarLayout currentLayout() const { return layout_; }
    // The sideways-scrolling row that holds the filters.
    QScrollArea *filterRow() const { return filterScroll_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;


signals:
    // The search text on every change (debouncing is the caller's).
    void searchChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange(int width);
    int heightFor(const FilterBarLayout &layout) const;
    FilterBarLayout layoutFor(int width) const;

    AppSearchField *search_;
    QScrollArea *filterScroll_;
    QWidget *filterStrip_;
    QHBoxLayout *filterStripLayout_;
    QList<QPointer<QWidget>> filters_;
    QPointer<QWidget> sortMenu_;
    QLabel *summary_;
    QString summaryText_;
    bool compact_ = false;
    FilterBarLayout layout_;
};

} // namespace vardek
