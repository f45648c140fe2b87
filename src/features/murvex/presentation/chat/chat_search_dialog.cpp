/*
 * Runs a message search on request and lists the hits in a dialog that completes with the id of
 * the clicked one. The panel keeps its state in searching_, searched_, the error text and the
 * result list, and refresh turns these into what is visible and enabled, so a change to them must
 * be followed by refresh. runSearch awaits the search function it was given and afterwards asks a
 * shared flag whether the panel still exists. showChatSearchDialog joins the panel to its buttons
 * and to the dialog's route.
 */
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
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace vardek::murvex {

namespace {

// Each item holds its title under the display role, the message id under Qt::UserRole and the
// subtitle here.
constexpr int kSubtitleRole = Qt::UserRole + 1;

// A result row: the message's text on at most two lines, cut with an ellipsis, over the sender.
class ResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Integer arithmetic from left to right: with the 14 px title, 2 * 14 * 4 / 3 is 37, so a
        // row is 10 + 37 + 18 + 10 = 75 px high, even when the title needs one line.
        return QSize(option.rect.width(), 10 + 2 * titleFont(option.font).pixelSize() * 4 / 3 + 18 + 10);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(option.rect, AppColorMath::withOpacity(AppColors::ink, 0.05));
        }
        const QRect box = option.rect.adjusted(12, 8, -12, -8);
        const QFont title = titleFont(option.font);
        const QFontMetrics fm(title);
        // Two lines at most: the first as far as it goes, the rest elided.
        QTextLayout layout(index.data(Qt::DisplayRole).toString().simplified(), title);
        layout.beginLayout();
        QStringList lines;
        int start = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // The width decides how many characters the line takes, so it must be set before
            // textLength is read and before the next line is created.
            line.setLineWidth(box.width());
            start = line.textStart();
            // The second entry takes all the remaining text, not just its own line, so that
            // eliding sees the overflow and adds the ellipsis. If "one two three four five" breaks
            // after "two ", the entries are "one two " and "three four five".
            lines << layout.text().mid(start, i == 0 ? line.textLength() : -1);
        }
        layout.endLayout();
        painter->setFont(title);
        painter->setPen(AppColors::ink);
        for (int i = 0; i < lines.size(); ++i) {
            const QString text = i == 1 ? fm.elidedText(lines.at(i), Qt::ElideRight, box.width()) : lines.at(i).trimmed();
            painter->drawText(QRect(box.left(), box.top() + i * fm.lineSpacing(), box.width(), fm.lineSpacing()),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        QFont small = option.font;
        small.setPixelSize(12);
        painter->setFont(small);
        painter->setPen(AppColors::textMuted);
        // The sender follows the lines actually drawn; an empty title still keeps the room of one
        // line.
        painter->drawText(QRect(box.left(), box.top() + std::max<int>(1, lines.size()) * fm.lineSpacing() + 2, box.width(), 16),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(index.data(kSubtitleRole).toString(), Qt::ElideRight, box.width()));
        painter->restore();
    }

private:
    static QFont titleFont(QFont font)
    {
        font.setPixelSize(14);
        return font;
    }
};

} // namespace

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
    // An empty range makes the bar a busy indicator without a percentage.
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
    // The view does not take ownership of a delegate, so the list is made its parent.
    results_->setItemDelegate(new ResultDelegate(results_));
    results_->setMouseTracking(true);
    results_->setFrameShape(QFrame::NoFrame);
    connect(results_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { emit chosen(item->data(Qt::UserRole).toString()); });
    column->addWidget(results_, 1);
    // Hides the progress bar and both notices until there is something to show.
    refresh();
}

// A suspended runSearch holds its own reference to this flag, so the flag outlives the panel and
// can still be read.
ChatSearchPanel::~ChatSearchPanel()
{
    *alive_ = false;
}

void ChatSearchPanel::setSearchButton(AppButton *button)
{
    searchButton_ = button;
    // Brings a button that is set during a search into the right state at once.
    refresh();
}

void ChatSearchPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing starts in the field, not on the dialog's first button.
    field_->setFocus(Qt::OtherFocusReason);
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
    // isVisibleTo ignores whether the panel itself is on screen, so the answer follows refresh
    // even before the dialog is shown.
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
    // Needs a finished search, so the notice does not appear when the dialog opens, and an error
    // takes its place.
    nothing_->setVisible(searched_ && error_->text().isEmpty() && results_->count() == 0);
    if (searchButton_) {
        searchButton_->setEnabled(!searching_);
    }
}

// The callers drop the returned task; the coroutine goes on by itself and may resume after the
// panel has been deleted.
QCoro::Task<> ChatSearchPanel::runSearch()
{
    const QString query = field_->text().trimmed();
    // Return in the field comes here even while the button is disabled. Allowing one search at a
    // time also keeps a slower, older answer from replacing a newer one.
    if (query.isEmpty() || searching_) {
        co_return;
    }
    // Copied into the coroutine before it suspends, since alive_ is a member and cannot be read
    // once the panel is gone.
    const std::shared_ptr<bool> alive = alive_;
    searching_ = true;
    error_->clear();
    refresh();
    QList<MurvexMessage> found;
    QString error;
    try {
        found = co_await search_(query);
    } catch (...) {
        // Kept in a local, as the panel's widgets may be touched only after the check below.
        error = ErrorPresenter::messageFor(std::current_exception());
    }
    // Nothing suspends after this point, so the members can be used until the end.
    if (!*alive) {
        co_return;
    }
    // After a failure found is empty, so the earlier results go as well.
    results_->clear();
    for (const MurvexMessage &m : found) {
        // Passing the list as the parent both appends the item and hands over its ownership.
        auto *item = new QListWidgetItem(resultTitle(m), results_);
        item->setData(Qt::UserRole, m.id);
        item->setData(kSubtitleRole, resultSubtitle(m));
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
        // The lambdas hold the route by reference, so it must outlive the panel and the buttons.
        QObject::connect(panel, &ChatSearchPanel::chosen, panel, [&route](const QString &id) { route.closeWith(id); });
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *run = new AppButton(QStringLiteral("Search"), AppButtonVariant::primary, [panel] { panel->runSearch(); });
        panel->setSearchButton(run);
        auto *frame = new AppDialogFrame(QStringLiteral("Search messages"), panel, {cancel, run});
        // The panel has a fixed size and its result list scrolls by itself.
        frame->setScrollable(false);
        return frame;
    };
    co_return co_await showAppDialog<QString>(context, builder);
}

} // namespace vardek::murvex
