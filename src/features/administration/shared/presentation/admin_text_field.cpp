#include "features/administration/shared/presentation/admin_text_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vardek::admin_shared {

AdminTextField::AdminTextField(Options options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)),
      label_(styledLabel(options_.label, AppTheme::ui(14, 600), this)),
      helper_(styledLabel(options_.helper, AppTheme::ui(12, 400, AppTheme::colorScheme().onSurfaceVariant), this)),
      errorLabel_(styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().error), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label_);
    if (options_.multiLine) {
        multi_ = new QPlainTextEdit(this);
        multi_->setPlaceholderText(options_.hint);
        multi_->setTabChangesFocus(true);
        const int lineHeight = multi_->fontMetrics().lineSpacing();
        multi_->setFixedHeight(lineHeight * options_.lines + 16);
        connect(multi_, &QPlainTextEdit::textChanged, this, &AdminTextField::onEdited);
        layout->addWidget(multi_);
        label_->setBuddy(multi_);
    } else {
        line_ = new QLineEdit(this);
        line_->setPlaceholderText(options_.hint);
        line_->setMinimumHeight(40);
        if (options_.maxLength > 0) {
            line_->setMaxLength(options_.maxLength);
        }
        connect(line_, &QLineEdit::textChanged, this, &AdminTextField::onEdited);
        layout->addWidget(line_);
        label_->setBuddy(line_);
    }
    auto *below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    below->addWidget(helper_, 1);
    helper_->setWordWrap(true);
    helper_->setVisible(!options_.helper.isEmpty());
    if (options_.showCounter) {
        counter_ = styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().onSurfaceVariant), this);
        counter_->setAlignment(Qt::AlignRight);
        below->addWidget(counter_);
    }
    layout->addLayout(below);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);
    onEdited();
}

QString AdminTextField::text() const
{
    return multi_ ? multi_->toPlainText() : line_->text();
}

void AdminTextField::setText(const QString &text)
{
    settingText_ = true;
    if (multi_) {
        multi_->setPlainText(text);
    } else {
        // A stored text beyond the limit is shown in full.
        line_->setMaxLength(std::max(options_.maxLength > 0 ? options_.maxLength : 32767, int(text.size())));
        line_->setText(text);
    }
    settingText_ = false;
    onEdited();
}

void AdminTextField::setReadOnly(bool readOnly)
{
    if (multi_) {
        multi_->setReadOnly(readOnly);
    } else {
        line_->setReadOnly(readOnly);
    }
}

bool AdminTextField::isReadOnly() const
{
    return multi_ ? multi_->isReadOnly() : line_->isReadOnly();
}

void AdminTextField::setHelper(const QString &helper)
{
    helper_->setText(helper);
    helper_->setVisible(!helper.isEmpty());
}

void AdminTextField::setError(const std::optional<QString> &message)
{
    error_ = message;
    errorLabel_->setText(message.value_or(QString()));
    errorLabel_->setVisible(message.has_value());
}

void AdminTextField::focusInput()
{
    if (multi_) {
        multi_->setFocus(Qt::OtherFocusReason);
    } else {
        line_->setFocus(Qt::OtherFocusReason);
    }
}

void AdminTextField::onEdited()
{
    // Typing stops at the limit; a text set in full is kept.
    if (multi_ && !settingText_ && options_.maxLength > 0 && multi_->toPlainText().size() > options_.maxLength) {
        QString cut = multi_->toPlainText().left(options_.maxLength);
        const QSignalBlocker blocker(multi_);
        multi_->setPlainText(cut);
        multi_->moveCursor(QTextCursor::End);
    }
    if (counter_) {
        counter_->setText(options_.maxLength > 0 ? QStringLiteral("%1/%2").arg(text().size()).arg(options_.maxLength)
                                                 : QString::number(text().size()));
    }
    emit textChanged(text());
}

} // namespace vardek::admin_shared
