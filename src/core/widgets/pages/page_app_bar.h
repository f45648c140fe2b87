#pragma once

// AppPageAppBar: the top bar of every page, 52 px high (53 with the line under it). From start to
// end: a leading view, the title (or a breadcrumb in its place) and the actions.
//
// What leads: the owner's leading view when given; on the shells' own tab pages
// (automaticallyImplyLeading false) the brand mark in windows narrower than 900 px, where no side
// rail shows it; on pushed pages a back button when the page can be popped.
//
// Pushed pages live in a page navigator: a QStackedWidget marked with markAsPageNavigator. A page
// above the navigator's first page can be popped; the back button pops it, through the
// navigator's invokable pop() when it has one, otherwise by removing and deleting the page.

#include "core/widgets/navigation/breadcrumb.h"
#include "core/widgets/pages/page_app_bar_style.h"

#include <QList>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QToolButton;

namespace vardek {

void markAsPageNavigator(QStackedWidget *stack, bool navigator = true);
// Whether the page that holds `widget` sits above the first page of its navigator.
bool canPopPage(const QWidget *widget);
// Pops the page that holds `widget` off its navigator; false when it cannot be popped.
bool popPage(QWidget *widget);
// The page that holds `widget` in its navigator; its window when it sits in none. Work that a
// control starts and that outlives the control (a dialog, a request) checks this widget to know
// whether its screen is still shown.
QWidget *pageHolding(QWidget *widget);

class AppPageAppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppPageAppBar(QWidget *parent = nullptr);

    // The title view (owned; replaces and deletes the previous one), shown when there are no
    // breadcrumbs.
    void setTitle(QWidget *title);
    // A title text in the bar's title style, on one line with an ellipsis.
    void setTitleText(const QString &text);
    QWidget *title() const { return title_; }
    // When not empty, an AppBreadcrumb of these items stands in the title's place.
    void setBreadcrumbs(const QList<AppBreadcrumbItem> &items);
    AppBreadcrumb *breadcrumb() const { return breadcrumb_; }
    // At the bar's end, in order (owned; replace and delete the previous ones).
    void setActions(const QList<QWidget *> &actions);
    QList<QWidget *> actions() const { return actions_; }
    // Replaces the back button or the brand mark (owned; null for none).
    void setLeading(QWidget *leading);
    // The room at the start for the leading view; 56 when none is given.
    void setLeadingWidth(std::optional<int> width);
    // True on pages pushed over others (a back button when the page can be popped); false on the
    // shells' own tab pages. Default true.
    void setAutomaticallyImplyLeading(bool imply);
    bool automaticallyImplyLeading() const { return automaticallyImplyLeading_; }
    // Space before the title (and after it, before the actions); 24 when none is given.
    void setTitleSpacing(std::optional<double> spacing);
    // A 1 px outline-variant line under the bar.
    void setShowBottomDivider(bool show);
    bool showsBottomDivider() const { return showBottomDivider_; }

    // What stands at the start now, and its widget (null for none).
    AppBarLeading leadingKind() const { return leadingKind_; }
    QWidget *leadingWidget() const;
    // The view in the title's place: the breadcrumb when there is one, else the title.
    QWidget *shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateLeading();
    void placeChildren();
    double titleSpacing() const;

    QWidget *title_ = nullptr;
    AppBreadcrumb *breadcrumb_ = nullptr;
    QList<QWidget *> actions_;
    QWidget *leading_ = nullptr;
    QWidget *brandMark_;
    QToolButton *backButton_;
    bool automaticallyImplyLeading_ = true;
    std::optional<double> titleSpacing_;
    std::optional<int> leadingWidth_;
    bool showBottomDivider_ = false;
    AppBarLeading leadingKind_ = AppBarLeading::none;
};

} // namespace vardek
