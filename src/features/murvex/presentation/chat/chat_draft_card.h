#pragma once

// The card that shows staff one of the Tutor's drafts awaiting approval: "Tutor" with a "Draft"
// pill, the quoted message, the names of its attachments, an editable field with the draft's text
// and the buttons "Send to group" and "Discard". It lives over the draft's row of the transcript
// (the row keeps its height free) and survives scrolling; the page hands it what sending and
// discarding do and presents their failures itself.

#include "features/murvex/domain/murvex_message.h"

#include <QFrame>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace vardek {
class AppButton;
}

namespace vardek::murvex {

class ChatDraftCard : public QFrame {
    Q_OBJECT
public:
    // approve: sends the given text to the group; discard: asks and removes the draft. Both
    // complete when done.
    using Approve = std::function<QCoro::Task<>(QString)>;
    using Discard = std::function<QCoro::Task<>()>;

    ChatDraftCard(MurvexMessage draft, Approve approve, Discard discard, QWidget *parent = nullptr);
    ~ChatDraftCard() override;

    // A newer form of the draft from the service: the field takes its text unless it was edited.
    void setMessage(const MurvexMessage &draft);
    const MurvexMessage &message() const { return draft_; }

    QPlainTextEdit *field() const { return field_; }
    AppButton *sendButton() const { return send_; }
    AppButton *discardButton() const { return discard_; }
    QString quoteLine() const;
    QString attachmentLine() const;
    bool busy() const { return busy_; }

    // What the buttons do.
    QCoro::Task<> sendToGroup();
    QCoro::Task<> discardDraft();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The card needs another height (the field grew or shrank).
    void heightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshButtons();
    void refreshLines();
    void place();
    int fieldHeight(int width) const;

    MurvexMessage draft_;
    Approve approve_;
    Discard discardAction_;
    QLabel *quote_;
    QLabel *attachments_;
    QPlainTextEdit *field_;
    AppButton *send_;
    AppButton *discard_;
    bool busy_ = false;
    int lastHeight_ = -1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vardek::murvex
