#pragma once

// The search fields of the kit.
//
// AppSearchField: a one-line field with a search icon before the text; the regular form has the
// theme's field look with 16 px of padding (searchFieldDecoration), the compact form is 36 high
// with small text (the filter bar's). The text is the field's own (QLineEdit::text); every change
// emits textChanged. Debouncing is the caller's. Return emits returnPressed (the
// search action).
//
// searchFieldDecoration: gives any QLineEdit the regular search look and hint.
//
// AppLineSearch: the underlined search of the catalog heading ("Search courses…").

#include "core/widgets/fields/search_field_style.h"

#include <QLineEdit>

#include <functional>

namespace vardek {

// Gives `field` the regular search look: the hint, 16 px of padding, the 20 px search icon before
// the text, borders and colours of the theme's fields. Applied once; the look follows focus and
// enabled state from then on.
void searchFieldDecoration(QLineEdit *field, const QString &hint);

class AppSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit AppSearchField(const QString &hint = {}, bool compact = false, QWidget *parent = nullptr);

    QString hint() const { return placeholderText(); }
    void setHint(const QString &hint) { setPlaceholderText(hint); }
    bool isCompact() const { return compact_; }
    void setCompact(bool compact);

    // The look in the current state.
    SearchFieldLook look() const;

private:
    void applyLook();

    bool compact_;
};

class AppLineSearch : public QLineEdit {
    Q_OBJECT
public:
    explicit AppLineSearch(const QString &hint = {}, QWidget *parent = nullptr);

    LineSearchLook look() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace vardek
