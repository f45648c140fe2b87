#pragma once

// AppSideRail: the main navigation of the role shells in windows of 900 px or more. A pane on the
// left, collapsed to 64 px (icons) or expanded to 200 px (icons and labels), animating between the
// two; right of it the shell's page stack. Top to bottom the pane shows the brand, the
// destinations in a scrolling list, the last destination pinned under a divider, and an optional
// footer. A round collapse tab sits on the pane's right border.
//
// The rail owns no data: the shell keeps the selection, the expanded preference and the page
// stack, passes them in with the setters and changes them when the rail reports a tap:
//
//   auto *rail = new AppSideRail;
//   rail->setDestinations({{RailIconKind::home, "Home"}, {RailIconKind::person, "Account"}});
//   rail->setExpanded(preference);
//   rail->setBody(pages);
//   connect(rail, &AppSideRail::destinationSelected, shell, &Shell::select);
//   connect(rail, &AppSideRail::toggleExpandedRequested, shell, &Shell::toggleRail);

#include "core/widgets/navigation/side_rail_item.h"

#include <QList>
#include <QSet>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace vardek {

// The identity shown at the bottom of the administrators' rail: the avatar, and when there is
// room (80 px or more) the name above the subtitle, each on one line with an ellipsis.
class AppRailIdentityFooter : public QWidget {
    Q_OBJECT
public:
    AppRailIdentityFooter(const QString &name, const QString &subtitle, const QString &avatarLabel,
                          QWidget *parent = nullptr);

    // The initial the shells pass for a user: the first character of the first name, else of the
    // e-mail, else "?".
    static QString avatarLabelFor(const QString &firstName, const QString &email);

    QString name() const { return name_; }
    QString subtitle() const { return subtitle_; }
    QWidget *avatar() const { return avatar_; }
    // Whether name and subtitle are shown at the present width.
    bool showsDetails() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int avatarSize = 28;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF textColumn() const;

    QString name_;
    QString subtitle_;
    QWidget *avatar_;
};

// The surface-coloured pane that holds the rail's body (the shell's page stack).
class RailBodyPane : public QWidget {
    Q_OBJECT
public:
    explicit RailBodyPane(QWidget *parent = nullptr);

    // The page stack (owned); replaces and deletes the previous one.
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content_ = nullptr;
};

class AppSideRail : public QWidget {
    Q_OBJECT
public:
    explicit AppSideRail(QWidget *parent = nullptr);

    // In display order; the last one is pinned at the bottom. At least one.
    void setDestinations(const QList<AppSideRailDestination> &destinations);
    const QList<AppSideRailDestination> &destinations() const { return destinations_; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return selectedIndex_; }
    // Expanded (200 px) or collapsed (64 px). A change animates over 260 ms on an ease-in-out
    // cubic curve from where the rail stands; it is immediate under reduced motion and before the
    // rail is first shown (no entrance animation).
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    // Indices of list destinations that begin a new group (16 px of extra space above them). The
    // pinned last destination is not in the list; its index changes nothing.
    void setGroupStarts(const QSet<int> &groupStarts);
    const QSet<int> &groupStarts() const { return groupStarts_; }
    // The shell's page stack, right of the pane (owned; replaces and deletes the previous one).
    void setBody(QWidget *body);
    QWidget *body() const;
    // Shown below the pinned destination (owned; replaces and deletes the previous one); null for
    // none.
    void setFooter(QWidget *footer);
    QWidget *footer() const { return footer_; }

    // The animated expand progress t (0 collapsed, 1 expanded) and what follows from it.
    double expandProgress() const { return t_; }
    double labelOpacity() const;
    int paneWidth() const;
    bool isAnimating() const;

    // The items in destination order (the last is the pinned one).
    QList<RailItem *> items() const { return items_; }
    RailBrandHeader *brandHeader() const { return brandHeader_; }
    EdgeCollapseTab *collapseTab() const { return collapseTab_; }

signals:
    // A destination was tapped (also the selected one).
    void destinationSelected(int index);
    // The collapse tab was tapped; the owner flips its preference and calls setExpanded.
    void toggleExpandedRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildItems();
    void updateItems();
    void applyProgress(double t);

    QList<AppSideRailDestination> destinations_;
    int selectedIndex_ = 0;
    bool expanded_ = true;
    bool everShown_ = false;
    double t_ = 1;
    QSet<int> groupStarts_;

    QWidget *pane_;
    RailBrandHeader *brandHeader_;
    QScrollArea *listArea_;
    QWidget *listContent_;
    QVBoxLayout *listLayout_;
    QWidget *divider_;
    QWidget *pinnedHolder_;
    QWidget *footerHolder_;
    QWidget *footer_ = nullptr;
    RailBodyPane *workspace_;
    EdgeCollapseTab *collapseTab_;
    QList<RailItem *> items_;
    QVariantAnimation *toggleAnimation_;
};

} // namespace vardek
