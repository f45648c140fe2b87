#include "core/widgets/html/html_editor_rules.h"

#include "core/html/html_text.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vardek {

namespace {

// The tag names the visual tab can show, as ASCII lower case.
bool isAllowedTagName(QStringView name, bool allowTables)
{
    static const char *const base[] = {"p",  "br", "b",   "strong", "i",  "em", "u",  "ul",
                                       "ol", "li", "a",   "img",    "span", "div", "h1", "h2",
                                       "h3", "h4", "h5",  "h6",     "blockquote", "hr"};
    static const char *const tables[] = {"table", "thead", "tbody",   "tfoot",    "tr",
                                         "th",    "td",    "caption", "colgroup", "col"};
    const auto equals = [&](const char *word) {
        const QLatin1StringView lower(word);
        if (lower.size() != name.size()) {
            return false;
        }
        for (qsizetype k = 0; k < name.size(); ++k) {
            char16_t c = name[k].unicode();
            // Letters compare without case as the check always has: ASCII letters, and the long s
            // and the Kelvin sign, which Unicode folds to "s" and "k".
            if (c >= u'A' && c <= u'Z') {
                c = char16_t(c + 32);
            } else if (c == 0x017F) {
                c = u's';
            } else if (c == 0x212A) {
                c = u'k';
            }
            if (c != char16_t(uchar(lower[k].toLatin1()))) {
                return false;
            }
        }
        return true;
    };
    for (const char *word : base) {
        if (equals(word)) {
            return true;
        }
    }
    if (allowTables) {
        for (const char *word : tables) {
            if (equals(word)) {
                return true;
            }
        }
    }
    return false;
}

// White space after a tag name: tab, line feed, vertical tab, form feed, carriage return, space.
bool isTagSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D);
}

constexpr qsizetype kLongestAllowedName = 10; // "blockquote"

} // namespace

// One left-to-right scan. An allowed tag is "<", an optional "/", an allowed name, and either ">"
// or white space and everything up to the first ">". The allowed tags are taken out, and the
// text blocks visual editing when what is left holds "<" followed by an ASCII letter (taking a
// tag out joins what stood around it). The first ">" at or after a position is looked up again
// only once the scan has passed the one found, so a text full of "<p " without any ">" costs one
// pass, not one pass per opening.
bool htmlSupportsVisualEditing(const QString &html, bool allowTables)
{
    const QStringView s(html);
    const qsizetype n = s.size();
    qsizetype greater = -2; // the first ">" at or after the last position asked; -1: none left
    const auto firstGreaterFrom = [&](qsizetype from) {
        if (greater == -2 || (greater >= 0 && greater < from)) {
            greater = s.indexOf(u'>', from);
        }
        return greater;
    };
    // The end of the allowed tag that starts at `at`, or -1.
    const auto allowedTagEnd = [&](qsizetype at) -> qsizetype {
        qsizetype nameStart = at + 1;
        if (nameStart < n && s[nameStart] == u'/') {
            ++nameStart;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && nameEnd - nameStart <= kLongestAllowedName && s[nameEnd] != u'>'
               && !isTagSpace(s[nameEnd])) {
            ++nameEnd;
        }
        if (nameEnd >= n || nameEnd == nameStart
            || !isAllowedTagName(s.sliced(nameStart, nameEnd - nameStart), allowTables)) {
            return -1;
        }
        if (s[nameEnd] == u'>') {
            return nameEnd + 1;
        }
        const qsizetype close = firstGreaterFrom(nameEnd + 1);
        return close < 0 ? -1 : close + 1;
    };

    bool afterLess = false; // the last character left in place was "<"
    qsizetype i = 0;
    while (i < n) {
        if (s[i] == u'<') {
            if (const qsizetype end = allowedTagEnd(i); end >= 0) {
                i = end;
                continue;
            }
        }
        const QChar c = s[i];
        if (afterLess && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            return false;
        }
        afterLess = c == u'<';
        ++i;
    }
    return true;
}

QString visualPageContent(const QString &html)
{
    return stripUnsafeMoodleMarkup(html);
}

QString normalizeVisualHtml(const QString &html)
{
    // The empty forms the visual page leaves behind, compared without white space and case.
    static const QStringList empties = {
        QString(),
        QStringLiteral("<br>"),
        QStringLiteral("<br/>"),
        QStringLiteral("<p></p>"),
        QStringLiteral("<p><br></p>"),
        QStringLiteral("<p><br/></p>"),
        QStringLiteral("<div><br></div>"),
        QStringLiteral("<div><br/></div>"),
    };
    constexpr qsizetype longestEmpty = 15;
    // One scan that stops as soon as the text is longer than every empty form: white space is
    // the ASCII kind a "\s" pattern matches, and letters of another script never fold into the
    // forms' ASCII letters.
    QString compact;
    compact.reserve(longestEmpty);
    for (const QChar c : html) {
        const char16_t code = c.unicode();
        if (code == u' ' || (code >= u'\t' && code <= u'\r')) {
            continue;
        }
        if (compact.size() == longestEmpty) {
            return html;
        }
        compact += (code >= u'A' && code <= u'Z') ? QChar(code + (u'a' - u'A')) : c;
    }
    return empties.contains(compact) ? QString() : html;
}

QString formatThousands(qint64 value)
{
    const bool negative = value < 0;
    // Through the unsigned magnitude, so the smallest value has a positive form too.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += QLatin1Char(',');
        }
        out += digits.at(i);
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString visualLengthNotice(const QString &label, int limit)
{
    const QString subject = label.trimmed().isEmpty() ? QStringLiteral("This field") : label.trimmed();
    return subject + QStringLiteral(" is limited to ") + formatThousands(limit) + QStringLiteral(" characters.");
}

QString jsString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString execCommandScript(const QString &command, const std::optional<QString> &value)
{
    QString script = QStringLiteral("document.execCommand(") + jsString(command);
    if (value) {
        script += QStringLiteral(", ") + jsString(*value);
    }
    return script + QStringLiteral(");");
}

EditorScrollSplit splitEditorScroll(QPointF delta, bool known, double max, double top)
{
    if (!known) {
        return {delta, QPointF(0, 0)};
    }
    const double range = std::max(0.0, max);
    const double clampedTop = std::clamp(top, 0.0, range);
    double below = range - clampedTop;
    double above = clampedTop;
    if (below < 1) {
        below = 0;
    }
    if (above < 1) {
        above = 0;
    }
    const double dy = delta.y();
    double taken = 0;
    if (dy > 0) {
        taken = std::min(dy, below);
    } else if (dy < 0) {
        taken = -std::min(-dy, above);
    }
    return {QPointF(delta.x(), taken), QPointF(0, dy - taken)};
}

QString jsNum(double value)
{
    if (!std::isfinite(value)) {
        return QStringLiteral("0");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<std::pair<double, double>> parseEditorMetrics(const QString &answer)
{
    if (answer.isNull()) {
        return std::nullopt;
    }
    QString text = answer;
    text.remove(QLatin1Char('"'));
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool okTop = false;
    bool okRange = false;
    const double top = parts.at(0).trimmed().toDouble(&okTop);
    const double range = parts.at(1).trimmed().toDouble(&okRange);
    if (!okTop || !okRange || !std::isfinite(top) || !std::isfinite(range)) {
        return std::nullopt;
    }
    return std::pair{top, std::max(0.0, range)};
}

QString editorScrollScript(std::optional<QPointF> delta)
{
    const QString scroll =
        delta ? QStringLiteral("b.scrollBy(%1, %2);").arg(jsNum(delta->x()), jsNum(delta->y())) : QString();
    return QStringLiteral("(function(){var b=document.body;if(!b){return '0,0';}%1"
                          "return String(b.scrollTop)+','+String(Math.max(0,b.scrollHeight-b.clientHeight));})()")
        .arg(scroll);
}

EditorScrollState::Step EditorScrollState::take(QPointF delta)
{
    if (delta.isNull()) {
        return {delta, std::nullopt};
    }
    const EditorScrollSplit split = splitEditorScroll(delta, scrollKnown_, scrollMax_, top_);
    if (split.editorDelta.isNull()) {
        return {split.parentDelta, std::nullopt};
    }
    top_ = std::clamp(top_ + split.editorDelta.y(), 0.0, std::max(0.0, scrollMax_));
    ++scrollEpoch_;
    return {split.parentDelta, Command{split.editorDelta, scrollEpoch_}};
}

void EditorScrollState::noteEditorScroll(double top, double max, std::optional<int> confirmEpoch)
{
    scrollMax_ = std::max(0.0, max);
    const bool confirms = confirmEpoch && *confirmEpoch == scrollEpoch_;
    if (scrollEpoch_ == confirmedEpoch_ || confirms) {
        top_ = std::clamp(top, 0.0, scrollMax_);
        if (confirms) {
            confirmedEpoch_ = *confirmEpoch;
        }
    } else {
        top_ = std::clamp(top_, 0.0, scrollMax_);
    }
    scrollKnown_ = true;
}

void EditorScrollState::reset()
{
    top_ = 0;
    scrollMax_ = 0;
    scrollKnown_ = false;
    ++scrollEpoch_;
    confirmedEpoch_ = scrollEpoch_;
}

} // namespace vardek
