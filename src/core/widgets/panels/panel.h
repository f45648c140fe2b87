#pragma once

// The bordered boxes that pages are built from.
//
// AppPanel: a surface-coloured box with a 1 px outline-variant border and radius 12, clipping its
// content to that shape; an optional header above the child. It shrinks to its content, or with
// expand fills the space it is given.
//
// AppSettingsGroup: an optional title and a bordered box (radius 8) of rows with a divider between
// every two rows.
//
// SectionHeader: a section title of a long column ("Course content" in the course outline).

#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace vardek {

class PanelSurface;

class AppPanel : public QWidget {
    Q_OBJECT
public:
    explicit AppPanel(QWidget *child = nullptr, QWidget *parent = nullptr);

    // Replaces the child (the panel owns it; the previous one is deleted).
    void setChild(QWidget *child);
    QWidget *child() const { return child_; }
    // Replaces the header; null removes it.
    void setHeader(QWidget *header);
    QWidget *header() const { return header_; }
    // The padding around the child; nullopt gives the default (see appPanelChildPadding).
    void setPadding(std::optional<QMargins> padding);
    // The padding in effect.
    QMargins childPadding() const;
    void setExpand(bool expand);
    bool expands() const { return expand_; }

    PanelSurface *surface() const { return surface_; }

private:
    void rebuild();

    PanelSurface *surface_;
    QVBoxLayout *column_;
    QPointer<QWidget> header_;
    QPointer<QWidget> child_;
    std::optional<QMargins> padding_;
    bool expand_ = false;
};

class AppSettingsGroup : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsGroup(const QString &title = {}, const QList<QWidget *> &rows = {}, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // Appends a row (owned by the group), with a divider above it when it is not the first.
    void addRow(QWidget *row);
    QList<QWidget *> rows() const { return rows_; }

    PanelSurface *surface() const { return surface_; }
    QLabel *titleLabel() const { return title_; }

private:
    QLabel *title_;
    PanelSurface *surface_;
    QVBoxLayout *rowsLayout_;
    QList<QWidget *> rows_;
};

class SectionHeader : public QLabel {
    Q_OBJECT
public:
    explicit SectionHeader(const QString &title, QWidget *parent = nullptr);
};

} // namespace vardek
