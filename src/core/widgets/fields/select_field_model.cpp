/*
 * Works out what a select field shows and which rows its menu offers, without touching a widget,
 * and maps a chosen row back to a value. The row number ties both directions together: the none
 * row, if there is one, is 0 and moves the options up by one.
 */
#include "core/widgets/fields/select_field_model.h"

namespace vardek {

AppSelectPresentation presentAppSelect(const QList<AppSelectOption> &options, const QVariant &value,
                                       const std::optional<QString> &noneLabel, const QString &hint)
{
    AppSelectPresentation p;
    const bool hasValue = value.isValid();
    // An invalid value matches nothing, not even an option whose own value is invalid.
    auto matches = [&](const AppSelectOption &option) { return hasValue && option.value == value; };
    for (int i = 0; i < options.size(); ++i) {
        if (matches(options[i])) {
            // With duplicate values the first match gives the text and the initial row, though
            // each matching row is marked selected below.
            p.selectedOption = i;
            break;
        }
    }

    if (p.selectedOption) {
        p.text = options[*p.selectedOption].label;
        p.textIsSelection = true;
    } else if (noneLabel) {
        p.text = *noneLabel;
    } else {
        p.text = hint;
    }
    p.isEmpty = !p.selectedOption && !noneLabel && hint.isEmpty();

    // With a none label option 2 becomes row 3; without one it stays row 2.
    const int shift = noneLabel ? 1 : 0;
    if (p.selectedOption) {
        p.initialValue = *p.selectedOption + shift;
    } else if (noneLabel) {
        p.initialValue = 0;
    }

    if (noneLabel) {
        AppSelectRow none;
        none.value = 0;
        none.label = *noneLabel;
        none.muted = true;
        none.selected = !p.selectedOption;
        none.showDivider = !options.isEmpty();
        none.itemHeight = appSelectRowHeight;
        p.rows.append(none);
    }
    for (int i = 0; i < options.size(); ++i) {
        const AppSelectOption &option = options[i];
        AppSelectRow row;
        row.value = i + shift;
        row.option = i;
        row.label = option.label;
        row.subtitle = option.subtitle;
        row.icon = option.icon;
        row.selected = matches(option);
        row.depth = option.depth;
        row.showDivider = i < options.size() - 1;
        row.itemHeight = option.subtitle.isEmpty() ? appSelectRowHeight : appSelectRowHeightWithSubtitle;
        p.rows.append(row);
    }
    return p;
}

std::optional<QVariant> appSelectValueForRow(const QList<AppSelectOption> &options,
                                             const AppSelectPresentation &presentation, int rowValue)
{
    for (const AppSelectRow &row : presentation.rows) {
        if (row.value == rowValue) {
            // The none row has no option and yields an invalid QVariant, which is a real choice;
            // nullopt below means that no row has this number.
            return row.option ? options[*row.option].value : QVariant();
        }
    }
    return std::nullopt;
}

AppBorder appSelectFieldBorder(bool error, bool focused, bool enabled)
{
    // Checked first, so a disabled field shows no error colour. Otherwise the error decides the
    // colour and focus the width: a focused error is 2 px danger.
    if (!enabled) {
        return {AppColors::border, 1};
    }
    const QColor color = error ? AppColors::danger : focused ? AppColors::accent : AppColors::border;
    return {color, focused ? 2.0 : 1.0};
}

} // namespace vardek
