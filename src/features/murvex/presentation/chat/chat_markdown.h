#pragma once

// A chat message's text as a text document: a line of large emoji, the assistant's Markdown, or
// plain text with highlighted mentions, underlined links and slightly larger emoji. The Markdown
// is read without HTML and nothing it names is ever loaded: images show their alternative text,
// deep quotes and lists are held to a few levels of indent. Links keep their target; opening one
// is the chat page's (only http, https and mailto open).

#include "features/murvex/domain/chat_markdown_rules.h"

#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <QWidget>

#include <memory>
#include <optional>

namespace vardek::murvex {

// Loads nothing: every resource a document asks for is missing.
class ChatTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

inline constexpr int kChatQuoteIndentLevels = 4;
inline constexpr int kChatListIndentLevels = 6;

// The document of `text` in `form` (base size 15, `color`), laid out `width` wide when above 0.
std::unique_ptr<ChatTextDocument> chatTextDocument(const QString &text, ChatTextForm form, const QColor &color,
                                                   const QColor &accent, const QFont &base,
                                                   const std::optional<QString> &viewerId, double width = -1);
// The link target under `pos` (document coordinates), if any.
std::optional<QString> chatDocumentLinkAt(const QTextDocument &document, QPointF pos);
// Draws the document with the quote bars of its block quotes.
void paintChatDocument(QPainter &painter, const QTextDocument &document, const QColor &color);

// `ChatMarkdown`: the message text of a bubble as a view.
class ChatMarkdown : public QWidget {
    Q_OBJECT
public:
    ChatMarkdown(QString text, QColor color, bool markdown, QWidget *parent = nullptr);

    ChatTextForm form() const { return form_; }
    const QTextDocument &document() const { return *document_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void linkActivated(const QString &target);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString text_;
    QColor color_;
    ChatTextForm form_;
    std::unique_ptr<ChatTextDocument> document_;
};

} // namespace vardek::murvex
