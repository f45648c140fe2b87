/*
 * Prepares chat text for display by choosing its form, rewriting line breaks as Markdown hard
 * breaks and picking out emoji. chatTextForm tests for an emoji-only text first, and then for a
 * mention when Markdown is allowed. Markdown text goes through chatMarkdownSource, which answers
 * from a program-wide cache or runs prepare and stores the result. That cache has no lock, so its
 * callers have to stay on one thread.
 */
#include "features/murvex/domain/chat_markdown_rules.h"

#include "features/murvex/domain/chat_text_spans.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <deque>

namespace vardek::murvex {

namespace {

// Calls `visit` with each grapheme cluster of the text; stops when it answers false.
template <typename Visit>
void forEachCluster(const QString &text, Visit visit)
{
    // The clusters passed to `visit` are views into `text`, so a visitor that keeps one has to
    // copy it, as chatEmojiClusters does with toString.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder answers -1 when it has no further boundary. Taking the rest of the text then
        // keeps `start` moving forward, so the loop ends.
        if (end <= start) {
            end = text.size();
        }
        if (!visit(QStringView(text).mid(start, end - start))) {
            return;
        }
        start = end;
    }
}

bool structuralMarkdownLine(const QString &line)
{
    // White space after the marker is required: "- milk" and "2. milk" are list items, while "-5
    // degrees" and "2.5 km" are ordinary lines.
    static const QRegularExpression listItem(QStringLiteral("^([-*+]|\\d+\\.)\\s"));
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace()) {
        ++i;
    }
    const QStringView rest = QStringView(line).mid(i);
    if (rest.isEmpty()) {
        return true;
    }
    if (rest.startsWith(u'#') || rest.startsWith(u'>') || rest.startsWith(u"```") || rest.startsWith(u"~~~")) {
        return true;
    }
    return listItem.match(rest).hasMatch();
}

bool fenceLine(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace()) {
        ++i;
    }
    const QStringView rest = QStringView(line).mid(i);
    return rest.startsWith(u"```") || rest.startsWith(u"~~~");
}

bool hasContent(const QString &line)
{
    return !line.trimmed().isEmpty();
}

struct SourceCache {
    QHash<QString, QString> sources;
    std::deque<QString> order;
};

SourceCache &preparedMarkdown()
{
    static SourceCache c;
    return c;
}

QString prepare(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString out;
    out.reserve(text.size() + lines.size() * 2);
    bool inFence = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (i > 0) {
            const QString &previous = lines.at(i - 1);
            // A newline becomes hard only between two ordinary lines outside a fence: "a\nb" turns
            // into "a  \nb", while "a\n- b" keeps its plain newline. Two trailing spaces inside a
            // fence would alter the code shown there.
            const bool hard = !inFence && hasContent(previous) && hasContent(line) && !structuralMarkdownLine(previous)
                              && !structuralMarkdownLine(line);
            out += hard ? QStringLiteral("  \n") : QStringLiteral("\n");
        }
        out += line;
        // The state flips after the line is joined, so it takes effect from the newline that
        // follows the fence line.
        if (fenceLine(line)) {
            inFence = !inFence;
        }
    }
    return out;
}

} // namespace

bool chatTextIsEmojiOnly(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    bool sawEmoji = false;
    bool other = false;
    // White space between emoji is skipped, and the first cluster of any other kind ends the walk.
    forEachCluster(trimmed, [&](QStringView cluster) {
        if (cluster.trimmed().isEmpty()) {
            return true;
        }
        if (!chatClusterIsEmoji(cluster)) {
            other = true;
            return false;
        }
        sawEmoji = true;
        return true;
    });
    return sawEmoji && !other;
}

QStringList chatEmojiClusters(const QString &text)
{
    QStringList out;
    forEachCluster(text, [&](QStringView cluster) {
        if (chatClusterIsEmoji(cluster)) {
            out << cluster.toString();
        }
        return true;
    });
    return out;
}

QString chatMarkdownSource(const QString &text)
{
    SourceCache &c = preparedMarkdown();
    // A hit doesn't move the text in `order`, so entries leave by age of insertion and not by last
    // use.
    if (const auto found = c.sources.constFind(text); found != c.sources.constEnd()) {
        return *found;
    }
    const QString source = prepare(text);
    // Evicting before inserting holds the cache at kChatMarkdownCacheLimit. The map and the queue
    // must change together: each text sits once in both, and the front of the queue names the map
    // entry to drop.
    if (qsizetype(c.order.size()) >= kChatMarkdownCacheLimit) {
        c.sources.remove(c.order.front());
        c.order.pop_front();
    }
    c.sources.insert(text, source);
    c.order.push_back(text);
    return source;
}

qsizetype chatMarkdownCacheSize()
{
    return qsizetype(preparedMarkdown().order.size());
}

bool chatMarkdownCacheHolds(const QString &text)
{
    return preparedMarkdown().sources.contains(text);
}

QString chatMarkdownImageText(const QString &alt, const QString &title)
{
    // An alt text of white space alone counts as missing, so alt "  " with title " Map " gives
    // "Map".
    QString text = alt.trimmed().isEmpty() ? title : alt;
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("Image") : text;
}

} // namespace vardek::murvex

#include "features/murvex/domain/chat_mentions.h"

namespace vardek::murvex {

ChatTextForm chatTextForm(const QString &text, bool markdown)
{
    // Emoji win whatever `markdown` says. A text with a mention stays plain because a mention
    // token contains Markdown link syntax, which a Markdown renderer would take as a link.
    if (chatTextIsEmojiOnly(text)) {
        return ChatTextForm::emojiLine;
    }
    return markdown && !hasChatMention(text) ? ChatTextForm::markdown : ChatTextForm::plain;
}

} // namespace vardek::murvex
