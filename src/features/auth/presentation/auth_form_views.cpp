/*
 * Builds the form parts that the sign-in and password pages put together, using plain Qt widgets
 * dressed by AppTheme. Pages push values in through setters, and each setter updates the child
 * widgets at once, so the parts know nothing of requests or sessions. PasswordVisibility holds one
 * flag for a whole group of fields and rewrites every field from it after each change.
 * PasswordRules recomputes its four rows from the full password each time, and PasswordPageLayout
 * hands out an empty layout for the page to fill.
 */
#include "features/auth/presentation/auth_form_views.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"

#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace vardek::auth {

namespace {

QIcon visibilityIcon(bool hidden)
{
    const QIcon glyph(hidden ? QStringLiteral(":/features/auth/glyphs/visibility.svg")
                             : QStringLiteral(":/features/auth/glyphs/visibility_off.svg"));
    return QIcon(tintedPixmap(glyph, 20, AppTheme::colorScheme().onSurfaceVariant, 2.0));
}

// Drops white space from whatever is typed or pasted, keeping the cursor after the kept text.
class WhitespaceFilter final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        // Has to be counted before the input is replaced, since it needs the old text left of the
        // cursor. With "a b c" and the cursor at 5, the left part shrinks from 5 to 3 characters,
        // so 2 are removed and the cursor lands at 3.
        const int removedBeforeCursor = int(input.left(pos).size() - withoutWhitespace(input.left(pos)).size());
        input = withoutWhitespace(input);
        pos -= removedBeforeCursor;
        // Accepting everything, empty text included, matters for Enter: QLineEdit emits
        // returnPressed only while its validator finds the text acceptable.
        return Acceptable;
    }
};

QPixmap emptyCircle(int size, const QColor &color)
{
    // Twice the logical size with a pixel ratio of 2: a size of 14 gives 28 × 28 device pixels,
    // while the painter below still works in 14 × 14 units.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5));
    // The inset leaves room for half the pen width. At size 14 the outline is centred on an 11 ×
    // 11 box and reaches from 0.75 to 13.25, so the edge is not cut off.
    painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return pixmap;
}

} // namespace

// --- LabeledField

LabeledField::LabeledField(const QString &label, QWidget *parent)
    : QWidget(parent),
      label_(styledLabel(label, AppTheme::ui(14, 600), this)),
      edit_(new QLineEdit(this)),
      errorLabel_(styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().error), this)),
      labelRow_(new QWidget(this))
{
    auto *row = new QHBoxLayout(labelRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_, 1);
    label_->setBuddy(edit_);

    errorLabel_->setWordWrap(true);
    // A hidden widget takes no room in the layout, spacing included, so a field without a message
    // ends right under its edit.
    errorLabel_->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(labelRow_);
    layout->addWidget(edit_);
    layout->addWidget(errorLabel_);
    edit_->setAccessibleName(label);
}

void LabeledField::setLabelTrailing(QWidget *trailing)
{
    trailing->setParent(labelRow_);
    // The cast relies on the constructor giving the label row a QHBoxLayout. The label has all the
    // stretch there, which pushes the trailing widget to the end.
    static_cast<QHBoxLayout *>(labelRow_->layout())->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void LabeledField::setError(const std::optional<QString> &message)
{
    // Presence decides, not content: an engaged but empty string still shows the label and the
    // error border, and only nullopt takes both away.
    error_ = message;
    setStyledText(errorLabel_, message.value_or(QString()), AppTheme::ui(12, 400, AppTheme::colorScheme().error));
    errorLabel_->setVisible(message.has_value());
    AppTheme::setFieldError(edit_, message.has_value());
}

// --- PasswordVisibility

PasswordVisibility::PasswordVisibility(QObject *parent) : QObject(parent) {}

// The field pointer is kept and written to on every later refresh, so the field has to stay alive
// for as long as this object is used.
void PasswordVisibility::addField(QLineEdit *field)
{
    auto *action = field->addAction(visibilityIcon(hidden_), QLineEdit::TrailingPosition);
    connect(action, &QAction::triggered, this, [this] { setHidden(!hidden_); });
    fields_.append({field, action});
    // Brings a field added late in line with the current flag, for example when the others are
    // already being shown.
    refresh();
}

void PasswordVisibility::setHidden(bool hidden)
{
    hidden_ = hidden;
    refresh();
}

// Touches just the eye actions. The echo mode stays as it is, and the fields themselves are
// enabled or disabled by the page.
void PasswordVisibility::setEnabled(bool enabled)
{
    for (const auto &[field, action] : std::as_const(fields_)) {
        action->setEnabled(enabled);
    }
}

QAction *PasswordVisibility::actionOf(const QLineEdit *field) const
{
    for (const auto &[f, action] : fields_) {
        if (f == field) {
            return action;
        }
    }
    // A field that was not added has no action, so callers must be ready for null.
    return nullptr;
}

void PasswordVisibility::refresh()
{
    for (const auto &[field, action] : std::as_const(fields_)) {
        field->setEchoMode(hidden_ ? QLineEdit::Password : QLineEdit::Normal);
        action->setIcon(visibilityIcon(hidden_));
        action->setToolTip(hidden_ ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
        action->setText(action->toolTip());
    }
}

// --- Helpers

void filterWhitespace(QLineEdit *field)
{
    // QLineEdit does not take ownership of a validator; making the field its parent ties the two
    // lifetimes together.
    field->setValidator(new WhitespaceFilter(field));
}

QPushButton *textButton(const QString &text, std::function<void()> onClick, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    AppTheme::setButtonLook(button, ThemedButtonLook::text);
    // Inside a dialog, an auto-default button could be pressed by Enter in place of the intended
    // one.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

// --- AuthErrorBanner

AuthErrorBanner::AuthErrorBanner(QWidget *parent)
    : QFrame(parent),
      icon_(new QLabel(this)),
      text_(styledLabel(QString(), AppTheme::ui(14, 500, AppTheme::colorScheme().onErrorContainer), this))
{
    const QColor foreground = AppTheme::colorScheme().onErrorContainer;
    icon_->setPixmap(tintedPixmap(kitGlyph(KitGlyph::errorOutline), 20, foreground, 2.0));
    icon_->setFixedSize(20, 20);
    icon_->setAccessibleName(QString());
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::NoTextInteraction);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
    setAccessibleName(QStringLiteral("Error"));
}

void AuthErrorBanner::setText(const QString &text)
{
    // Pages set the text again on every state change, such as each countdown step. Without this
    // check an unchanged message would be announced each time.
    if (text == this->text()) {
        return;
    }
    setStyledText(text_, text, AppTheme::ui(14, 500, AppTheme::colorScheme().onErrorContainer));
    setAccessibleDescription(text);
    // A live region: the new text is announced.
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

QString AuthErrorBanner::text() const
{
    return styledTextOf(text_);
}

void AuthErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::colorScheme().errorContainer);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

// --- PasswordRules

PasswordRules::PasswordRules(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    layout->addWidget(styledLabel(QStringLiteral("Password requirements"), AppTheme::ui(13, 600), this));
    const std::array<QString, 4> texts{QStringLiteral("At least 8 characters"), QStringLiteral("One uppercase letter"),
                                       QStringLiteral("One lowercase letter"), QStringLiteral("One number")};
    // The row order is shared with the array of results in setPassword and with rowText(), so a
    // new or moved rule has to change in all of these places.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        rows_[i].icon = new QLabel(this);
        rows_[i].icon->setFixedSize(14, 14);
        rows_[i].text = new QLabel(texts[i], this);
        row->addWidget(rows_[i].icon);
        row->addWidget(rows_[i].text, 1);
        layout->addLayout(row);
    }
    // Gives the rows their first icons and colours; until this runs the icon labels are blank.
    setPassword(QString());
}

void PasswordRules::setPassword(const QString &password)
{
    checklist_ = passwordChecklist(password);
    const std::array<bool, 4> met{checklist_.longEnough, checklist_.hasUppercase, checklist_.hasLowercase,
                                  checklist_.hasDigit};
    const AppColorScheme scheme = AppTheme::colorScheme();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QColor color = met[i] ? scheme.onSurface : scheme.onSurfaceVariant;
        rows_[i].icon->setPixmap(met[i] ? tintedPixmap(kitGlyph(KitGlyph::check), 14, scheme.primary, 2.0)
                                        : emptyCircle(14, color));
        // Puts the row's own text back with a new colour, so the wording is set once in the
        // constructor.
        setStyledText(rows_[i].text, rows_[i].text->text(), AppTheme::ui(13, 400, color));
        rows_[i].text->setAccessibleDescription(met[i] ? QStringLiteral("met") : QStringLiteral("not met"));
    }
}

// --- PasswordPageLayout

PasswordPageLayout::PasswordPageLayout(QWidget *parent)
    : QWidget(parent), appBar_(new AppPageAppBar(this)), header_(new AppPageHeader)
{
    appBar_->setTitleText(QString());
    header_->setInsets(QMargins(0, 8, 0, 24));

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(header_);
    // Joined to the column's layout before it is handed out, so widgets a page adds later get the
    // column as their parent.
    form_ = new QVBoxLayout;
    form_->setSpacing(16);
    columnLayout->addLayout(form_);
    // Takes up the spare height, keeping header and form at the top of a tall window.
    columnLayout->addStretch(1);

    auto *scroll = new ContentScrollArea(column, this);
    scroll->setMaxWidth(420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    layout->addWidget(scroll, 1);
    setAutoFillBackground(true);
}

} // namespace vardek::auth
