#pragma once

// "Search messages": a field, the progress while a search runs, the error or "No messages found.",
// and the results; a chosen result closes the dialog with its message id. The field has the
// focus when the dialog opens; the dialog's "Search" button is disabled while a search runs.

#include "core/widgets/buttons/app_button.h"
#include "features/murvex/domain/murvex_message.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;


namespace vardek::murvex {

class ChatSearchPanel : public QWidget {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<MurvexMessage>>(QString)>;

    explicit ChatSearchPanel(Search search, QWidget *parent = nullptr);
    ~ChatSearchPanel() override;

    QLineEdit *field() const { return field_; }
    QListWidget *results() const { return results_; }
    QString errorText() const;
    bool showsNothingFound() const;
    bool isSearching() const { return searching_; }
    AppButton *searchButton() const { return searchButton_.data(); }
    // The button that runs the search (the dialog's "Search"): disabled while one runs.
    void setSearchButton(AppButton *button);

    QCoro::Task<> runSearch();

    // The title and subtitle of a result row.
    static QString resultTitle(const MurvexMessage &message);
    static QString resultSubtitle(const MurvexMessage &message);

signals:
    void chosen(const QString &messageId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    Search search_;
    QLineEdit *field_;
    QProgressBar *progress_;
    QLabel *error_;
    QLabel *nothing_;
    QListWidget *results_;
    QPointer<AppButton> searchButton_;
    bool searching_ = false;
    bool searched_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the dialog; completes with the chosen message id, or none.
QCoro::Task<std::optional<QString>> showChatSearchDialog(QWidget *context, ChatSearchPanel::Search search);

} // namespace vardek::murvex
