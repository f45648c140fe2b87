#pragma once

// Plain views of the shells' workspace: the page stack, section labels, label/value pairs,
// position numbers and row dividers.

#include <QStackedWidget>
#include <QWidget>

class QLabel;

namespace vardek {

// The shell's page stack, on the surface colour.
class AppWorkspacePane : public QStackedWidget {
    Q_OBJECT
public:
    explicit AppWorkspacePane(QWidget *parent = nullptr);
};

// A row with the title (title medium) filling the width and an optional trailing widget after
// it; 10 px below.
class AppSectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit AppSectionLabel(const QString &title, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }

private:
    QLabel *title_;
};

// The label (label medium, secondary text colour), 4 px, the value (body large, on-surface);
// 10 px above and below.
class AppMetaPair : public QWidget {
    Q_OBJECT
public:
    AppMetaPair(const QString &label, const QString &value, QWidget *parent = nullptr);

    QLabel *labelLabel() const { return label_; }
    QLabel *valueLabel() const { return value_; }

private:
    QLabel *label_;
    QLabel *value_;
};

// A position number (counted from 1) written with at least two digits ("07", "10", "123") in a
// box 28 px wide.
QString appIndexText(int position);

class AppIndex : public QWidget {
    Q_OBJECT
public:
    explicit AppIndex(int position, QWidget *parent = nullptr);

    QString text() const { return appIndexText(position_); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int position_;
};

// A divider 1 px high in the outline-variant colour.
class AppRowDivider : public QWidget {
    Q_OBJECT
public:
    explicit AppRowDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vardek
