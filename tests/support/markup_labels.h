#pragma once

// Finds the labels under a widget that would draw a text's markup instead of showing it: those
// whose text holds `markup` as it is and that read it as rich text (rich text, or automatic with
// a text that looks like markup). A label that shows outside text as plain text, or escapes it
// inside rich text of its own, is never listed.

#include <QLabel>
#include <QList>
#include <QString>
#include <QTextDocument>
#include <QWidget>

namespace vardek::test {

inline QList<QLabel *> labelsRenderingMarkup(const QWidget *root, const QString &markup)
{
    QList<QLabel *> found;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->text().contains(markup)) {
            continue;
        }
        const Qt::TextFormat format = label->textFormat();
        if (format == Qt::RichText || format == Qt::MarkdownText
            || (format == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            found.append(label);
        }
    }
    return found;
}

// Whether some label under `root` shows `text` as it is (as plain text).
inline bool showsPlainText(const QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->textFormat() == Qt::PlainText && label->text().contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace vardek::test
