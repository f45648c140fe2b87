#pragma once

// How a chat message's text is cut into runs for the plain-text view: person mentions, the
// everyone mention and web or mail links are marked (in that order, a later match never inside an
// earlier one), and the rest is split by grapheme clusters into plain runs and emoji runs.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace vardek::murvex {

struct ChatTextRun {
    enum class Kind { plain, emoji, person, everyone, link };
    Kind kind = Kind::plain;
    QString text;
    // person and everyone: the mention is addressed to the viewer (drawn emphasised).
    bool addressedToViewer = false;
    // link: the address may be opened.
    bool tappable = false;

    friend bool operator==(const ChatTextRun &, const ChatTextRun &) = default;
};

// (https?://[^\s<]+|mailto:[^\s<]+), case-insensitive.
const QRegularExpression &chatLink();
// \p{Extended_Pictographic}.
const QRegularExpression &chatPictographic();
// ^[#*0-9]\x{FE0F}?\x{20E3}$
const QRegularExpression &chatKeycap();

QList<ChatTextRun> chatContentSpans(const QString &text, const std::optional<QString> &viewerId);
// Appends the plain and emoji runs of unmarked text.
void addTextSpans(QList<ChatTextRun> &runs, const QString &text);
// A grapheme cluster that shows as emoji.
bool chatClusterIsEmoji(QStringView cluster);
// The scheme, lower-cased, is http, https or mailto.
bool chatLinkAllowed(const QUrl &address);
// The notice for a link that cannot be opened.
QString chatLinkFailureText();

} // namespace vardek::murvex
