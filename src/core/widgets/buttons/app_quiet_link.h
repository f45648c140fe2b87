#pragma once

// AppQuietLink: a low-emphasis text link. The label is in the label-large style at weight 600,
// in the accent colour (accent true) or ink, padded 2 px horizontally and 6 px vertically, inside
// an AppPressable: active when it has an action.

#include "core/widgets/buttons/app_pressable.h"

class QLabel;

namespace vardek {

class AppQuietLink : public AppPressable {
    Q_OBJECT
public:
    explicit AppQuietLink(const QString &label, std::function<void()> onTap = {}, bool accent = false,
                          QWidget *parent = nullptr);

    QString label() const;
    void setLabel(const QString &label);
    bool isAccent() const { return accent_; }
    void setAccent(bool accent);
    QColor labelColor() const;

private:
    void applyStyle();

    QLabel *label_;
    bool accent_;
};

} // namespace vardek
