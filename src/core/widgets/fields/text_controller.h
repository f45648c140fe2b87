#pragma once

// An editable text that its owner keeps and views edit: the owner holds the controller, views
// show its text and write into it, and everyone hears of each change.

#include <QObject>
#include <QString>

namespace vardek {

class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString text = {}, QObject *parent = nullptr) : QObject(parent), text_(std::move(text)) {}

    const QString &text() const { return text_; }
    // Emits textChanged when the text differs.
    void setText(const QString &text)
    {
        if (text == text_) {
            return;
        }
        text_ = text;
        emit textChanged(text_);
    }

signals:
    void textChanged(const QString &text);

private:
    QString text_;
};

} // namespace vardek
