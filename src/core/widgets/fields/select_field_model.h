#pragma once

// What an `AppSelect` shows and which menu rows it offers, as plain data. The menu's values are
// row indexes: with a none row it is row 0 and option i is row i + 1, otherwise option i is
// row i.

#include "core/theme/app_states.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace vardek {

struct AppSelectOption {
    AppSelectOption(QVariant value, QString label, QString subtitle = {}, QIcon icon = {}, int depth = 0)
        : value(std::move(value)), label(std::move(label)), subtitle(std::move(subtitle)), icon(std::move(icon)),
          depth(depth)
    {
    }

    QVariant value;
    QString label;
    QString subtitle; // optional
    QIcon icon;       // optional
    int depth = 0;    // indentation level, 0 for flat lists
};

struct AppSelectRow {
    int value = 0;             // the row index reported by the menu
    std::optional<int> option; // index into the options; absent for the none row
    QString label;
    QString subtitle;
    QIcon icon;
    bool selected = false;
    bool muted = false;
    int depth = 0;
    bool showDivider = false;
    int itemHeight = 41;
};

struct AppSelectPresentation {
    std::optional<int> selectedOption; // the first option whose value equals the field's value
    QString text;                      // the text in the field
    bool textIsSelection = false;      // on-surface when true, the secondary text colour otherwise
    bool isEmpty = false;              // the label then sits inside the field as a placeholder
    std::optional<int> initialValue;   // the row the menu marks as current
    QList<AppSelectRow> rows;
};

inline constexpr int appSelectRowHeight = 41;
inline constexpr int appSelectRowHeightWithSubtitle = 58;

// `value` invalid means no value. `noneLabel`, when present, adds a first row for no value.
AppSelectPresentation presentAppSelect(const QList<AppSelectOption> &options, const QVariant &value,
                                       const std::optional<QString> &noneLabel, const QString &hint);

// The value a chosen row stands for: the option's value, or an invalid QVariant for the none row.
// An index that is not a row gives nothing.
std::optional<QVariant> appSelectValueForRow(const QList<AppSelectOption> &options,
                                             const AppSelectPresentation &presentation, int rowValue);

// The field's outline, as the theme's text fields draw it: 1 px in the border colour, 2 px accent
// when focused, 1 px danger with an error (2 px when focused), 1 px border colour when disabled.
AppBorder appSelectFieldBorder(bool error, bool focused, bool enabled);

} // namespace vardek
