/*
 * Collects audit filters in one sheet and shows a single entry in another, each opened by a
 * coroutine that completes when its sheet closes. The filter sheet keeps the two days as its own
 * state and the texts in their fields, and gathers them only when "Apply" is pressed. Its result
 * travels through the modal route, where an empty filter set and no result mean different things.
 * The detail sheet is filled once in its constructor and does not change afterwards.
 */
#include "features/administration/audit/presentation/audit_sheets.h"

#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/date_picker_dialog.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/shared/presentation/admin_text_field.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vardek::admin_audit {

namespace {

// A field holding only spaces counts as no filter, so "  " gives none and " Course " gives
// "Course".
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Both bounds are stored as the start of the local day. Extending the end bound to cover its whole
// day is left to the query.
QDateTime localMidnight(QDate day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

} // namespace

// The route is kept by reference and used when a button is clicked, so it must outlive the sheet.
// The given bounds are copied first and shown by the last call, once both date buttons exist.
AuditFilterSheet::AuditFilterSheet(AppModalRoute &route, const AuditFilters &filters, QDate today, QWidget *parent)
    : QWidget(parent), route_(route), today_(today), from_(filters.from), to_(filters.to)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(14);
    auto *title = new QLabel(QStringLiteral("Filter audit log"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    actionController_ = new admin_shared::AdminTextField({.label = QStringLiteral("Action"),
                                                .hint = QStringLiteral("e.g. course.create (exact match)")},
                                               this);
    actionController_->setText(filters.action.value_or(QString()));
    column->addWidget(actionController_);
    entityTypeController_ = new admin_shared::AdminTextField({.label = QStringLiteral("Entity type"),
                                                    .hint = QStringLiteral("e.g. Course, Enrollment (exact match)")},
                                                   this);
    entityTypeController_->setText(filters.entityType.value_or(QString()));
    column->addWidget(entityTypeController_);

    auto *dates = new QHBoxLayout;
    dates->setSpacing(12);
    fromButton_ = new AppButton(QStringLiteral("From"), AppButtonVariant::secondary, {}, this);
    fromButton_->setActionEnabled(true);
    fromButton_->setIcon(kitGlyph(KitGlyph::calendar));
    fromButton_->setObjectName(QStringLiteral("audit-filter-from"));
    // The coroutine is started and not awaited; it guards itself against the sheet closing
    // meanwhile.
    connect(fromButton_, &AppButton::clicked, this, [this] { (void)pickDate(true); });
    toButton_ = new AppButton(QStringLiteral("To"), AppButtonVariant::secondary, {}, this);
    toButton_->setActionEnabled(true);
    toButton_->setIcon(kitGlyph(KitGlyph::event));
    toButton_->setObjectName(QStringLiteral("audit-filter-to"));
    connect(toButton_, &AppButton::clicked, this, [this] { (void)pickDate(false); });
    for (AppButton *button : {fromButton_, toButton_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        dates->addWidget(button, 1);
    }
    column->addLayout(dates);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    reset_ = new AppButton(QStringLiteral("Reset"), AppButtonVariant::secondary, {}, this);
    reset_->setActionEnabled(true);
    // Closes with an empty filter set rather than with nothing, so the caller applies it and drops
    // the old filters. It does not clear the fields for further editing.
    connect(reset_, &AppButton::clicked, this, [this] { route_.closeWith(QVariant::fromValue(AuditFilters{})); });
    apply_ = new AppButton(QStringLiteral("Apply"), AppButtonVariant::primary, {}, this);
    apply_->setActionEnabled(true);
    // The filters are read at the click, so they include the latest text and days. The variant
    // must hold AuditFilters, the type the sheet is opened for.
    connect(apply_, &AppButton::clicked, this, [this] { route_.closeWith(QVariant::fromValue(chosenFilters())); });
    for (AppButton *button : {reset_, apply_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button, 1);
    }
    column->addLayout(actions);
    showBounds();
}

void AuditFilterSheet::setFrom(QDate day)
{
    from_ = localMidnight(day);
    showBounds();
}

void AuditFilterSheet::setTo(QDate day)
{
    to_ = localMidnight(day);
    showBounds();
}

AuditFilters AuditFilterSheet::chosenFilters() const
{
    return AuditFilters{trimmedOrNone(actionController_->text()), trimmedOrNone(entityTypeController_->text()), from_, to_};
}

// The buttons double as the display of the bounds, so each change of a bound must end here;
// without a bound the button shows its plain name again.
void AuditFilterSheet::showBounds()
{
    fromButton_->setText(from_ ? AppDateFormat::date(*from_) : QStringLiteral("From"));
    toButton_->setText(to_ ? AppDateFormat::date(*to_) : QStringLiteral("To"));
}

QCoro::Task<> AuditFilterSheet::pickDate(bool from)
{
    QPointer<AuditFilterSheet> self(this);
    // Refers to a member of the sheet, so it is read only before the wait, while the sheet is
    // certain to exist.
    const std::optional<QDateTime> &bound = from ? from_ : to_;
    AppDatePickerOptions options;
    options.initialDate = bound ? bound->toLocalTime().date() : today_;
    // The range follows the current year: with a today in June 2025 it runs from 1 January 2020 to
    // 1 January 2026.
    options.firstDate = QDate(today_.year() - 5, 1, 1);
    options.lastDate = QDate(today_.year() + 1, 1, 1);
    options.helpText = from ? QStringLiteral("From date") : QStringLiteral("To date");
    const std::optional<QDate> day = co_await showAppDatePicker(this, options);
    // The sheet may have closed while the picker was open. A cancelled picker gives no day and
    // keeps the earlier bound.
    if (!self || !day) {
        co_return;
    }
    from ? setFrom(*day) : setTo(*day);
}

// The filters are taken by value, and the builder holds its own copy, so neither depends on the
// caller's object while the coroutine is suspended.
QCoro::Task<std::optional<AuditFilters>> showAuditFilterSheet(QWidget *context, AuditFilters filters, QDate today)
{
    auto build = [filters, today](AppModalRoute &route) -> QWidget * { return new AuditFilterSheet(route, filters, today); };
    co_return co_await showAppSheet<AuditFilters>(context, build);
}

// Puts everything in one scroll area, so long values and the metadata block remain reachable in a
// small window. Optional fields get a row only when the entry has them.
AuditDetailSheet::AuditDetailSheet(const AuditLogEntry &entry, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);
    title_ = new QLabel(entry.action, content);
    // The action is text from the server, and a label would otherwise detect and render markup in
    // it.
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("audit-detail-title"));
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    column->addWidget(title_);

    fields_ = new QWidget(content);
    auto *grid = new QGridLayout(fields_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(0, 120);
    grid->setColumnStretch(1, 1);
    const auto addField = [this, grid](const QString &label, const QString &value) {
        // The grid's row count grows with each added field, so rows appear in the order of the
        // calls below and a skipped field leaves no gap.
        const int row = grid->rowCount();
        auto *name = new QLabel(label, fields_);
        name->setTextFormat(Qt::PlainText);
        name->setFixedWidth(120);
        name->setStyleSheet(QStringLiteral("color: #6B6B6B;"));
        // What the client of a sign-in sent (its user agent) is shown as it is, never as markup.
        auto *text = new QLabel(value, fields_);
        text->setTextFormat(Qt::PlainText);
        // The label doubles as the object name by which the value is looked up later, so renaming
        // a label also changes its lookup key. The name label gets no object name and cannot be
        // found in its place.
        text->setObjectName(label);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(text, row, 1, Qt::AlignTop);
    };
    addField(QStringLiteral("Entity"), entry.entityType);
    if (entry.entityId) {
        addField(QStringLiteral("Entity id"), *entry.entityId);
    }
    // The actor row is always present: an entry without a user shows "system" instead of losing
    // the row.
    addField(QStringLiteral("Actor (user id)"), entry.userId.value_or(QStringLiteral("system")));
    addField(QStringLiteral("When"), AppDateFormat::fullPrecise(entry.createdAt));
    if (entry.ipAddress) {
        addField(QStringLiteral("IP address"), *entry.ipAddress);
    }
    if (entry.userAgent) {
        addField(QStringLiteral("User agent"), *entry.userAgent);
    }
    column->addWidget(fields_);

    auto *heading = new QLabel(QStringLiteral("Metadata"), content);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    column->addWidget(heading);
    // A plain-text view lays out only what is visible, so a large block stays responsive.
    metadata_ = new QPlainTextEdit(content);
    metadata_->setObjectName(QStringLiteral("audit-detail-metadata"));
    metadata_->setReadOnly(true);
    // Set after the read-only switch, which resets these flags; in the other order keyboard
    // selection would be lost.
    metadata_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without wrapping, the JSON keeps its indentation and long lines scroll sideways.
    metadata_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    metadata_->setFont(mono);
    metadata_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F3F2F0; border: none; border-radius: 8px; padding: 8px; }"));
    metadata_->setPlainText(auditMetadataText(entry.metadata));
    // Keeps the block usable when the fields above take much room; the outer area scrolls instead
    // of squeezing it.
    metadata_->setMinimumHeight(160);
    column->addWidget(metadata_, 1);
    // The content is handed over once its layout is in place, as QScrollArea requires for the
    // widget to be shown and sized properly.
    scroll->setWidget(content);
}

// Searches direct children by object name, so the text must match the label exactly, including
// case.
QLabel *AuditDetailSheet::fieldValue(const QString &label) const
{
    return fields_->findChild<QLabel *>(label, Qt::FindDirectChildrenOnly);
}

// The width comes from the layout and the height from the window: a window 1000 pixels high gives
// 850, however few fields there are.
QSize AuditDetailSheet::sizeHint() const
{
    // At most 85 % of the window's height.
    const int windowHeight = window() ? window()->height() : 800;
    return {QWidget::sizeHint().width(), int(windowHeight * 0.85)};
}

// The entry is taken by value and copied into the builder, so a list reload while the sheet is
// open cannot change or remove what it shows. The sheet's result is awaited only to learn that it
// closed.
QCoro::Task<> showAuditDetailSheet(QWidget *context, AuditLogEntry entry)
{
    auto build = [entry](AppModalRoute &) -> QWidget * { return new AuditDetailSheet(entry); };
    co_await showAppSheet<QVariant>(context, build);
}

} // namespace vardek::admin_audit
