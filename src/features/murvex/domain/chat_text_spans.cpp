#include "features/murvex/domain/chat_text_spans.h"

#include "features/murvex/domain/chat_mentions.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vardek::murvex {

namespace {

struct Mark {
    ChatTextRun::Kind kind;
    qsizetype start;
    qsizetype end;
    // Where a person's name and user id are in the text (the other kinds show their matched text).
    qsizetype nameAt = 0;
    qsizetype nameLength = 0;
    qsizetype userAt = 0;
    qsizetype userLength = 0;
};

// Adds the matches of one pattern that fall outside every mark kept so far. `marks` is ordered by
// start and its marks do not overlap; the matches come in order too, so one walk over both keeps
// the work linear in their number.
void collect(QList<Mark> &marks, const QRegularExpression &pattern, ChatTextRun::Kind kind, const QString &text)
{
    QList<Mark> merged;
    merged.reserve(marks.size());
    qsizetype next = 0; // the first kept mark that may still end after a match's start
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        if (end <= start) {
            continue;
        }
        while (next < marks.size() && marks.at(next).end <= start) {
            merged.append(marks.at(next++));
        }
        if (next < marks.size() && marks.at(next).start < end) {
            continue; // inside, or across, an earlier mark
        }
        Mark mark{kind, start, end};
        if (kind == ChatTextRun::Kind::person) {
            mark.nameAt = match.capturedStart(1);
            mark.nameLength = match.capturedLength(1);
            mark.userAt = match.capturedStart(2);
            mark.userLength = match.capturedLength(2);
        }
        merged.append(mark);
    }
    while (next < marks.size()) {
        merged.append(marks.at(next++));
    }
    marks = std::move(merged);
}

} // namespace

const QRegularExpression &chatLink()
{
    static const QRegularExpression pattern(QStringLiteral(R"((https?:\/\/[^\s<]+|mailto:[^\s<]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &chatPictographic()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\p{Extended_Pictographic})"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &chatKeycap()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[#*0-9]\x{FE0F}?\x{20E3}$)"));
    return pattern;
}

bool chatClusterIsEmoji(QStringView cluster)
{
    // One character below U+00A9 (the first pictographic one, ©) is never an emoji: most text
    // is decided here, without a pattern.
    if (cluster.size() == 1 && cluster.front().unicode() < 0xA9) {
        return false;
    }
    if (cluster.trimmed().isEmpty()) {
        return false;
    }
    return chatPictographic().match(cluster.toString()).hasMatch() || chatKeycap().match(cluster.toString()).hasMatch();
}

void addTextSpans(QList<ChatTextRun> &runs, const QString &text)
{
    if (text.isEmpty()) {
        return;
    }
    QString plain;
    QString emoji;
    auto flush = [&runs](QString &pending, ChatTextRun::Kind kind) {
        if (!pending.isEmpty()) {
            runs.append(ChatTextRun{kind, pending, false, false});
            pending.clear();
        }
    };
    // Text without any character from U+00A9 on holds no emoji: one plain run, no segmentation.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0xA9; })) {
        runs.append(ChatTextRun{ChatTextRun::Kind::plain, text, false, false});
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start) {
            // No further boundary found (a broken text): the rest is one unit.
            end = text.size();
        }
        const QStringView cluster = QStringView(text).mid(start, end - start);
        if (chatClusterIsEmoji(cluster)) {
            flush(plain, ChatTextRun::Kind::plain);
            emoji += cluster;
        } else {
            flush(emoji, ChatTextRun::Kind::emoji);
            plain += cluster;
        }
        start = end;
    }
    flush(plain, ChatTextRun::Kind::plain);
    flush(emoji, ChatTextRun::Kind::emoji);
}

QList<ChatTextRun> chatContentSpans(const QString &text, const std::optional<QString> &viewerId)
{
    QList<Mark> marks;
    collect(marks, chatMentionToken(), ChatTextRun::Kind::person, text);
    collect(marks, chatMentionAll(), ChatTextRun::Kind::everyone, text);
    collect(marks, chatLink(), ChatTextRun::Kind::link, text);

    QList<ChatTextRun> runs;
    qsizetype p = 0;
    for (const Mark &mark : marks) {
        if (mark.start < p) {
            continue;
        }
        addTextSpans(runs, text.mid(p, mark.start - p));
        ChatTextRun run;
        run.kind = mark.kind;
        switch (mark.kind) {
        case ChatTextRun::Kind::person: {
            run.text = QLatin1Char('@') + QStringView(text).mid(mark.nameAt, mark.nameLength).trimmed().toString();
            const QStringView userId = QStringView(text).mid(mark.userAt, mark.userLength).trimmed();
            run.addressedToViewer = viewerId && !viewerId->isEmpty() && userId == *viewerId;
            break;
        }
        case ChatTextRun::Kind::everyone:
            run.text = QStringLiteral("@all");
            run.addressedToViewer = true;
            break;
        case ChatTextRun::Kind::link: {
            run.text = text.mid(mark.start, mark.end - mark.start);
            const QUrl address(run.text, QUrl::StrictMode);
            run.tappable = address.isValid() && chatLinkAllowed(address);
            break;
        }
        case ChatTextRun::Kind::plain:
        case ChatTextRun::Kind::emoji: break;
        }
        runs.append(run);
        p = mark.end;
    }
    addTextSpans(runs, text.mid(p));
    return runs;
}

bool chatLinkAllowed(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

QString chatLinkFailureText()
{
    return QStringLiteral("Couldn\u2019t open that link.");
}

} // namespace vardek::murvex
