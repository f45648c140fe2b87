#pragma once

// A colour choice of authored content: a label, "No color" (when allowed) and one round swatch per
// key, named by the key with its first letter upper-cased, the current key marked. A choice
// reports the key (none for "No color"), also when it is the one already chosen.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace vardek::admin_courses {

class ContentColorPicker : public QWidget {
    Q_OBJECT
public:
    using ColorFor = std::function<std::optional<QColor>(const QString &key)>;

    ContentColorPicker(const QString &label, const QStringList &keys, std::optional<QString> value, ColorFor colorFor,
                       std::function<void(std::optional<QString>)> onChanged, bool allowNone = true,
                       QWidget *parent = nullptr);

    std::optional<QString> value() const { return value_; }
    void setValue(std::optional<QString> value);
    // Chooses as a click does.
    void choose(std::optional<QString> key);
    QList<QToolButton *> swatches() const { return swatches_; }

private:
    void refresh();

    QStringList keys_;
    std::optional<QString> value_;
    std::function<void(std::optional<QString>)> onChanged_;
    QList<QToolButton *> swatches_;
};

} // namespace vardek::admin_courses
