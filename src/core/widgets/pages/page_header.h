#pragma once

// AppPageHeader: the large title block at the top of a page's content, with an optional subtitle
// below the title and an optional trailing action (in practice an AppButton). When the width
// available is under 600 px the action goes under the texts, 12 px below them, left-aligned;
// otherwise it stands at the end of the row, aligned with the title's top.

#include <QMargins>
#include <QString>
#include <QWidget>

namespace vardek {

class PageHeaderText;

class AppPageHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppPageHeader(const QString &title = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Empty for none.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    // Owned; replaces and deletes the previous one; null for none.
    void setTrailing(QWidget *trailing);
    QWidget *trailing() const { return trailing_; }
    // A 30 px title instead of 40 px.
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }
    // Outer spacing (pages use 8 px above and 24 px below, or none).
    void setInsets(const QMargins &insets);
    QMargins insets() const { return insets_; }

    // Whether the trailing view stands under the texts at the present width.
    bool trailingBelow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placement {
        QRect title;
        QRect subtitle;
        QRect trailing;
        int height = 0;
    };
    Placement place(int width) const;
    QSize preferredTrailingSize() const;
    void relayout();

    PageHeaderText *title_;
    PageHeaderText *subtitle_;
    QWidget *trailing_ = nullptr;
    bool compact_ = false;
    QMargins insets_;
};

} // namespace vardek
