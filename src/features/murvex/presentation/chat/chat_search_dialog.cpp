#include "features/murvex/presentation/chat/chat_search_dialog.h"

#include "core/errors/error_presenter.h"
#include "core/theme/app_colors.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/murvex/domain/chat_mentions.h"
#include "features/murvex/domain/chat_message_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vardek::murvex {

ChatSearchPanel::ChatSearchPanel(Search search, QWidget *parent) : QWidget(parent), search_(std::move(search))
{
    setFixedSize(420, 360);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Search"));
    connect(field_, &QLineEdit::returnPressed, this, [this] { runSearch(); });
    column->addWidget(field_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setMaximumHeight(4);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    error_ = new QLabel(this);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger.name()));
    column->addWidget(error_);
    nothing_ = new QLabel(QStringLiteral("No messages found."), this);
    column->addWidget(nothing_);
    results_ = new QListWidget(this);
    results_->setWordWrap(true);
    connect(results_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { emit chosen(item->data(Qt::UserRole).toString()); });
    column->addWidget(results_, 1);
    refresh();
}

ChatSearchPanel::~ChatSearchPanel()
{
    *alive_ = false;
}

QString ChatSearchPanel::resultTitle(const MurvexMessage &message)
{
    const QString text = renderChatMentions(visibleChatText(message));
    return text.isEmpty() ? QStringLiteral("Attachment") : text;
}

QString ChatSearchPanel::resultSubtitle(const MurvexMessage &message)
{
    return message.isTutor() ? QStringLiteral("Tutor") : message.senderName.value_or(QString());
}

QString ChatSearchPanel::errorText() const
{
    return error_->isVisibleTo(this) ? error_->text() : QString();
}

bool ChatSearchPanel::showsNothingFound() const
{
    return nothing_->isVisibleTo(this);
}

void ChatSearchPanel::refresh()
{
    progress_->setVisible(searching_);
    error_->setVisible(!error_->text().isEmpty());
    nothing_->setVisible(searched_ && error_->text().isEmpty() && results_->count() == 0);
    if (searchButton_) {
        searchButton_->setEnabled(!searching_);
    }
}

QCoro::Task<> ChatSearchPanel::runSearch()
{
    const QString query = field_->text().trimmed();
    if (query.isEmpty() || searching_) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    searching_ = true;
    error_->clear();
    refresh();
    QList<MurvexMessage> found;
    QString error;
    try {
        found = co_await search_(query);
    } catch (...) {
        error = ErrorPresenter::messageFor(std::current_exception());
    }
    if (!*alive) {
        co_return;
    }
    results_->clear();
    for (const MurvexMessage &m : found) {
        auto *item = new QListWidgetItem(resultTitle(m) + QLatin1Char('\n') + resultSubtitle(m), results_);
        item->setData(Qt::UserRole, m.id);
    }
    error_->setText(error);
    searched_ = true;
    searching_ = false;
    refresh();
}

QCoro::Task<std::optional<QString>> showChatSearchDialog(QWidget *context, ChatSearchPanel::Search search)
{
    const AppModalBuilder builder = [search](AppModalRoute &route) -> QWidget * {
        auto *panel = new ChatSearchPanel(search);
        QObject::connect(panel, &ChatSearchPanel::chosen, panel, [&route](const QString &id) { route.closeWith(id); });
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *run = new AppButton(QStringLiteral("Search"), AppButtonVariant::primary, [panel] { panel->runSearch(); });
        auto *frame = new AppDialogFrame(QStringLiteral("Search messages"), panel, {cancel, run});
        frame->setScrollable(false);
        return frame;
    };
    co_return co_await showAppDialog<QString>(context, builder);
}

} // namespace vardek::murvex
