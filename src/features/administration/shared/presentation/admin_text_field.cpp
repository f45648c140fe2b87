/*
 * Lays out a label, an input, a row with helper and counter, and an error line around a single
 * editor: multi_ for several lines or line_ for one. The other pointer stays null, and the methods
 * choose their branch by that. An edit in either editor arrives in onEdited(), which holds the
 * text to the limit, refreshes the counter and the message, and then emits textChanged. setText()
 * passes through the same path with settingText_ raised, so that a value set in full is not cut.
 */
#include "features/administration/shared/presentation/admin_text_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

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
        fitLines();
        // Without room to grow, the height set by the call above is final, so the layout's size is
        // not followed.
        if (options_.maxLines > options_.lines) {
            connect(multi_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                    [this] { fitLines(); });
        }
        // The document emits contentsChange before the editor emits textChanged, so keepToLimit()
        // already finds the end and length of the insertion it may have to trim.
        connect(multi_->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
            lastEditEnd_ = position + added;
            lastEditAdded_ = added;
        });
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
    // Fills the counter and the message for the empty field; nothing can be connected to the
    // emitted signal yet.
    onEdited();
}

void AdminTextField::fitLines()
{
    // The document of a plain text field measures its height in lines, wrapped ones included.
    int lines = options_.lines;
    if (options_.maxLines > options_.lines) {
        const int used = qCeil(multi_->document()->documentLayout()->documentSize().height());
        lines = std::clamp(used, options_.lines, options_.maxLines);
    }
    // A size change need not change the number of lines shown, and then the height is left alone.
    // shownLines_ starts at 0, so the first call with a positive count sets it.
    if (lines == shownLines_) {
        return;
    }
    shownLines_ = lines;
    multi_->setFixedHeight(multi_->fontMetrics().lineSpacing() * lines + 16);
}

QString AdminTextField::text() const
{
    return multi_ ? multi_->toPlainText() : line_->text();
}

void AdminTextField::setText(const QString &text)
{
    // The assignment below makes the editor emit textChanged, which runs onEdited() at once.
    // Without the flag, keepToLimit() would measure the new text against the old accepted_ and
    // trim it.
    settingText_ = true;
    if (multi_) {
        multi_->setPlainText(text);
    } else {
        // A stored text beyond the limit is shown in full.
        line_->setMaxLength(std::max(options_.maxLength > 0 ? options_.maxLength : 32767, int(text.size())));
        // QLineEdit cuts a text to its maximum length, so the maximum has to be raised before this
        // call.
        line_->setText(text);
    }
    // Must precede onEdited(), because keepToLimit() takes the room from its size: with a limit of
    // 10 and a stored text of 14, the room is 14.
    accepted_ = text;
    settingText_ = false;
    onEdited();
}

// Counts UTF-16 units, as QString::size() does, so most emoji count as two. A text exactly at the
// limit is not over it.
bool AdminTextField::isOverLimit() const
{
    return options_.maxLength > 0 && text().size() > options_.maxLength;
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

// Clearing the form's message with nullopt can bring up the one about the limit in its place.
void AdminTextField::setError(const std::optional<QString> &message)
{
    error_ = message;
    showMessage();
}

void AdminTextField::showMessage()
{
    // The form's message first; else a text beyond the limit says so.
    std::optional<QString> message = error_;
    if (!message && isOverLimit()) {
        message = QStringLiteral("Must be at most ") + QString::number(options_.maxLength) + QStringLiteral(" characters");
    }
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

void AdminTextField::keepToLimit()
{
    if (settingText_ || options_.maxLength <= 0) {
        return;
    }
    if (line_) {
        // A stored text beyond the limit may only get shorter: the room shrinks with it.
        if (line_->maxLength() > options_.maxLength && line_->maxLength() > line_->text().size()) {
            // With a limit of 10, a stored text of 14 cut to 13 gives a maximum of 13; once it is
            // down to 8, the maximum is 10 again and this branch no longer runs.
            line_->setMaxLength(std::max(options_.maxLength, int(line_->text().size())));
        }
        return;
    }
    // An edit may not make the text longer than the limit, or than a longer stored text was.
    const int room = std::max(options_.maxLength, int(accepted_.size()));
    const int excess = int(multi_->toPlainText().size()) - room;
    if (excess > 0) {
        // Keeps the correction from re-entering onEdited() through textChanged. The document's own
        // signals still fire, so the removal overwrites lastEditEnd_; both cursor positions are
        // read before it.
        const QSignalBlocker blocker(multi_);
        if (lastEditAdded_ >= excess) {
            // Drop what does not fit from the end of what the edit inserted, as a line does.
            QTextCursor cursor(multi_->document());
            // With a limit of 10 and 8 characters, pasting 5 at position 2 ends the edit at 7 with
            // an excess of 3: positions 4 to 7 are removed and the first two pasted characters
            // stay.
            cursor.setPosition(lastEditEnd_ - excess);
            cursor.setPosition(lastEditEnd_, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else {
            // The recorded insertion is too short to absorb the excess, so the last accepted text
            // comes back whole. The cursor returns to its place, or to the end if that text is
            // shorter.
            const int position = multi_->textCursor().position();
            multi_->setPlainText(accepted_);
            QTextCursor cursor = multi_->textCursor();
            cursor.setPosition(std::min(position, int(accepted_.size())));
            multi_->setTextCursor(cursor);
        }
    }
    // Makes the room shrink with the text: after a stored 14 is cut to 12 under a limit of 10, the
    // next edit may not exceed 12.
    accepted_ = multi_->toPlainText();
}

// Trimming comes first, so that the counter, the message and the listeners all see the text that
// is kept.
void AdminTextField::onEdited()
{
    keepToLimit();
    if (counter_) {
        const auto &scheme = AppTheme::colorScheme();
        setStyledText(counter_,
                      options_.maxLength > 0 ? QStringLiteral("%1/%2").arg(text().size()).arg(options_.maxLength)
                                             : QString::number(text().size()),
                      AppTheme::ui(12, 400, isOverLimit() ? scheme.error : scheme.onSurfaceVariant));
    }
    showMessage();
    emit textChanged(text());
}

} // namespace vardek::admin_shared
