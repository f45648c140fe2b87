#pragma once

// AppSelect: the single-choice field of the forms. It shows the chosen option's label in an
// outlined field with a drop-down arrow and opens a popup menu of check rows under the field, at
// least as wide as the field, with the current row marked. An optional none row ("noneLabel")
// stands for no value.
//
// Choosing a row sets the field's value and reports it (changed(); the none row
// reports an invalid QVariant). Dismissing the menu reports nothing. setValue() reports nothing.
//
//   auto *type = new AppSelect({{u"video"_s, tr("Video")}, {u"pdf"_s, tr("PDF document")}});
//   type->setLabel(tr("Lesson type"));
//   connect(type, &AppSelect::changed, this, [this](const QVariant &value) { setType(value.toString()); });

#include "core/widgets/fields/select_field_model.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vardek {

class AppPopupMenuButton;

class AppSelect : public QWidget {
    Q_OBJECT
public:
    explicit AppSelect(QList<AppSelectOption> options = {}, QWidget *parent = nullptr);
    ~AppSelect() override;

    void setOptions(QList<AppSelectOption> options);
    QList<AppSelectOption> options() const { return options_; }
    // An invalid QVariant means no value.
    void setValue(const QVariant &value);
    QVariant value() const { return value_; }
    void setNoneLabel(std::optional<QString> noneLabel);
    void setHint(const QString &hint);
    void setMenuMaxHeight(std::optional<int> height);
    // The field's decoration, as a form sets it: the label floats on the border while the field
    // shows a text and sits inside it otherwise; the helper text or, instead, the error text
    // (with danger borders) shows under the field.
    void setLabel(const QString &label);
    QString label() const { return label_; }
    void setHelperText(const QString &text);
    void setErrorText(const QString &text);
    QString errorText() const { return errorText_; }

    // What the field shows and which rows its menu offers now.
    AppSelectPresentation presentation() const;
    // The menu anchor (the field box); open() opens the menu as a click does.
    AppPopupMenuButton *menuButton() const { return button_; }
    void open();

    // The field box's geometry and looks, for layouts and tests.
    QRect fieldRect() const;
    bool showsKeyboardFocus() const { return keyboardFocus_; }
    // The label floats on the border while the field shows a text.
    bool showsFloatingLabel() const;

signals:
    void changed(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Box;
    void refresh();
    void choose(const QVariant &rowValue);

    QList<AppSelectOption> options_;
    QVariant value_;
    std::optional<QString> noneLabel_;
    QString hint_;
    std::optional<int> menuMaxHeight_;
    QString label_;
    QString helperText_;
    QString errorText_;
    bool keyboardFocus_ = false;

    AppPopupMenuButton *button_;
    Box *box_;
    QLabel *supporting_;
};

} // namespace vardek
