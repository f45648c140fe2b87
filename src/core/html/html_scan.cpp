/*
 * Searches and rewrites HTML as plain UTF-16 text, without building a tree. The small character
 * tests at the top define white space, words and case for the hand-written scanners below, while
 * pattern() gives regular expressions the same idea of white space. The rewriting functions share
 * one scheme: they scan forward, append the untouched stretch since the last change, then the
 * replacement, and move a "copied" mark past the consumed source. Failed searches are remembered,
 * so that unclosed tags and quotes do not cause the rest of the text to be searched again and
 * again.
 */
#include "core/html/html_scan.h"

#include <vector>

namespace vardek::html_scan {

namespace {

// Written without brackets so that pattern() can also insert it into a character class that is
// already open. It must list the same characters as isSpace(), or the expressions and the scanners
// would disagree.
const QString kSpaceClassBody = QStringLiteral(
    "\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}"
    "\\x{3000}\\x{feff}");

// Folds A to Z only ('A' is 65 and becomes 97), so no other character, such as the Kelvin sign,
// can pass for a letter of a tag name.
char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// The first ">" at or after a position, for positions that never go back: a search that found
// nothing, or found a ">" beyond the next position asked, is not repeated.
class GreaterFinder {
public:
    explicit GreaterFinder(QStringView s) : s_(s) {}
    qsizetype next(qsizetype from)
    {
        // In "a>b>" next(0) finds 1, next(1) reuses it and next(2) searches again and finds 3. A
        // position before the last one asked also gets a fresh search, which is correct but loses
        // the saving.
        if (from >= askedFrom_ && askedFrom_ >= 0) {
            if (found_ < 0)
                return -1;
            if (from <= found_)
                return found_;
        }
        askedFrom_ = from;
        found_ = s_.indexOf(u'>', from);
        return found_;
    }

private:
    QStringView s_;
    qsizetype askedFrom_ = -1;
    qsizetype found_ = -1;
};

// The first "</name>" (ASCII letters without case) at or after `from`, or -1.
qsizetype findClosingTag(QStringView s, qsizetype from, QLatin1StringView lowerName)
{
    // The name plus "</" and ">": 5 characters for "td". Once a candidate has less room than this,
    // later ones have less still, so the loop ends. White space before the ">" is not accepted
    // here.
    const qsizetype need = lowerName.size() + 3;
    for (qsizetype i = s.indexOf(u"</", from); i >= 0 && i + need <= s.size(); i = s.indexOf(u"</", i + 1)) {
        if (startsWithCi(s, i + 2, lowerName) && s[i + 2 + lowerName.size()] == u'>')
            return i;
    }
    return -1;
}

} // namespace

// The white space of ECMAScript's \s, which is wider than ASCII: no-break space and U+FEFF count.
// Below U+00A0 only the space and U+0009 to U+000D do.
bool isSpace(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0xA0)
        return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
           || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isAsciiLetter(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isWordChar(QChar ch)
{
    const char16_t c = ch.unicode();
    return isAsciiLetter(ch) || (c >= u'0' && c <= u'9') || c == u'_';
}

// Only the text is folded, so the word must be given in lower case; an upper-case letter in it
// would match nothing. A position outside the text, or too near its end, gives false.
bool startsWithCi(QStringView s, qsizetype at, QLatin1StringView lowerWord)
{
    if (at < 0 || at + lowerWord.size() > s.size())
        return false;
    for (qsizetype k = 0; k < lowerWord.size(); ++k) {
        if (asciiLower(s[at + k].unicode()) != char16_t(uchar(lowerWord[k].toLatin1())))
            return false;
    }
    return true;
}

// Returns `from` itself when no word starts there, even at the end of the text; callers read that
// as an empty name.
qsizetype wordEnd(QStringView s, qsizetype from)
{
    while (from < s.size() && isWordChar(s[from]))
        ++from;
    return from;
}

qsizetype skipSpaces(QStringView s, qsizetype from, qsizetype end)
{
    while (from < end && isSpace(s[from]))
        ++from;
    return from;
}

QStringView trimmedEnd(QStringView s)
{
    qsizetype end = s.size();
    while (end > 0 && isSpace(s[end - 1]))
        --end;
    return s.first(end);
}

QString trimmed(QStringView s)
{
    // For text that is all white space begin equals the size, and slicing there gives an empty
    // view.
    const qsizetype begin = skipSpaces(s, 0, s.size());
    return trimmedEnd(s.sliced(begin)).toString();
}

// A run at either end also becomes one space and is not removed: " a \n b" gives " a b".
QString collapseSpaces(QStringView s)
{
    QString out;
    out.reserve(s.size());
    bool inRun = false;
    for (QChar c : s) {
        if (isSpace(c)) {
            if (!inRun)
                out += u' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

// Makes valid UTF-16 by putting U+FFFD in place of each surrogate without a partner. One unit
// replaces one unit, so the length and all positions stay the same. Text that is already valid is
// returned as it is, without a deep copy.
QString wellFormed(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // The first unpaired surrogate, if any.
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            break;
    }
    if (i == n)
        return text;
    QString out = text;
    // Everything before i is known to be valid, so the repair starts at the first unpaired
    // surrogate.
    for (; i < n; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// Qt's expressions take \s as ASCII white space by default, so it is spelled out as the ECMAScript
// set. Outside a class \s becomes a bracketed class; in "[^\s>]" only the characters are inserted,
// since nested brackets would change the meaning.
QRegularExpression pattern(const QString &ecmaPattern)
{
    QString out;
    out.reserve(ecmaPattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < ecmaPattern.size(); ++i) {
        const QChar c = ecmaPattern[i];
        // An escape is consumed as a pair. Thus "\[" does not open a class, and in "\\s" the
        // second backslash is not taken for the start of \s.
        if (c == u'\\' && i + 1 < ecmaPattern.size()) {
            const QChar n = ecmaPattern[i + 1];
            if (n == u's')
                out += inClass ? kSpaceClassBody : u'[' + kSpaceClassBody + u']';
            else
                out += c, out += n;
            ++i;
            continue;
        }
        if (c == u'[')
            inClass = true;
        else if (c == u']')
            inClass = false;
        out += c;
    }
    QRegularExpression re(out);
    // The check is an assertion, so a build without assertions returns the invalid expression to
    // the caller.
    Q_ASSERT_X(re.isValid(), "html_scan::pattern", qPrintable(re.errorString()));
    return re;
}

// Makes one word match without case while the rest of the pattern stays case-sensitive: "td"
// becomes "[tT][dD]". The result contains brackets, so it must be used outside a character class.
QString ci(QLatin1StringView lowerWord)
{
    QString out;
    for (QChar c : lowerWord) {
        if (isAsciiLetter(c))
            out += u'[' + c.toLower() + c.toUpper() + u']';
        else if (QStringLiteral(".^$|?*+()[]{}\\/").contains(c))
            out += u'\\', out += c;
        else
            out += c;
    }
    return out;
}

QString replaceMatches(const QString &text, const QRegularExpression &re,
                       const std::function<QString(const QRegularExpressionMatch &)> &replace)
{
    QString out;
    qsizetype copied = 0;
    // Matches are taken from the original text, so a replacement is not searched in turn. Text
    // without a match is returned unchanged.
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (out.isNull())
            out.reserve(text.size());
        out += QStringView(text).sliced(copied, m.capturedStart() - copied);
        out += replace(m);
        copied = m.capturedEnd();
    }
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

QString removeMatches(const QString &text, const QRegularExpression &re)
{
    return replaceMatches(text, re, [](const QRegularExpressionMatch &) { return QString(); });
}

QString rewriteOpenTags(const QString &html, std::initializer_list<QLatin1StringView> lowerNames,
                        const std::function<std::optional<QString>(const OpenTag &)> &rewrite)
{
    const QStringView s(html);
    GreaterFinder greater(s);
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    bool any = false;
    for (qsizetype i = s.indexOf(u'<', from); i >= 0; i = s.indexOf(u'<', from)) {
        // In a closing tag the "/" is no word character, so the name is empty and does not equal a
        // listed name.
        const qsizetype nameEnd = wordEnd(s, i + 1);
        bool listed = false;
        for (QLatin1StringView name : lowerNames) {
            if (nameEnd - (i + 1) == name.size() && startsWithCi(s, i + 1, name)) {
                listed = true;
                break;
            }
        }
        if (!listed) {
            // Moves on by one character only, so that a "<" inside this tag is still examined.
            from = i + 1;
            continue;
        }
        // The tag ends at the first ">" after its name, whether or not that stands in quotes. In
        // "<td x>" the name ends at 3, the ">" is at 5, and the attributes are " x".
        const qsizetype gt = greater.next(nameEnd);
        if (gt < 0)
            break; // no later tag of any name can close either
        // The tag's views point into html, so the callback must copy what it wants to keep after
        // the call.
        OpenTag tag;
        tag.start = i;
        tag.nameEnd = nameEnd;
        tag.end = gt + 1;
        tag.name = s.sliced(i + 1, nameEnd - i - 1);
        tag.attributes = s.sliced(nameEnd, gt - nameEnd);
        tag.whole = s.sliced(i, gt + 1 - i);
        // Without a replacement nothing is copied yet: the tag stays in the pending stretch and
        // goes out unchanged with it.
        if (const std::optional<QString> replacement = rewrite(tag)) {
            if (!any)
                out.reserve(s.size());
            out += s.sliced(copied, i - copied);
            out += *replacement;
            copied = tag.end;
            any = true;
        }
        from = tag.end;
    }
    if (!any)
        return html;
    out += s.sliced(copied);
    return out;
}

QString replaceElements(const QString &html, std::initializer_list<ElementRule> rules,
                        const QString &replacement)
{
    const QStringView s(html);
    // Per rule: the position from which a search for its closing tag already found none.
    std::vector<qsizetype> noClosingFrom(rules.size(), -1);
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    bool any = false;
    for (qsizetype i = s.indexOf(u'<', from); i >= 0; i = s.indexOf(u'<', from)) {
        from = i + 1;
        qsizetype index = 0;
        // Rules are tried in the given order, and the first whose name fits and whose closing tag
        // exists wins. When none does, the scan goes on right after this "<".
        for (const ElementRule &rule : rules) {
            const qsizetype slot = index++;
            const qsizetype nameEnd = i + 1 + rule.name.size();
            if (!startsWithCi(s, i + 1, rule.name))
                continue;
            // With wordBoundary a rule for "b" does not take "<body"; without it the name may be
            // just the beginning of a longer one.
            if (rule.wordBoundary && nameEnd < s.size() && isWordChar(s[nameEnd]))
                continue;
            if (noClosingFrom[slot] >= 0 && nameEnd >= noClosingFrom[slot])
                continue;
            // The element ends at the first closing tag of its name; nested elements of the same
            // name are not counted.
            const qsizetype close = findClosingTag(s, nameEnd, rule.name);
            if (close < 0) {
                noClosingFrom[slot] = nameEnd;
                continue;
            }
            out += s.sliced(copied, i - copied);
            out += replacement;
            // The 3 stands for "</" and ">". In "x<b>y</b>z" the closing tag is at 5, so copying
            // resumes at 5 + 1 + 3 = 9, the "z".
            copied = close + rule.name.size() + 3;
            from = copied;
            any = true;
            break;
        }
    }
    if (!any)
        return html;
    out += s.sliced(copied);
    return out;
}

// ---- declarations ---------------------------------------------------------------------------

namespace {

// The length of the property name (with its prefix) that `declaration` matches at `p`, or 0.
qsizetype declarationNameAt(QStringView s, qsizetype p, qsizetype end, Declaration declaration)
{
    // The word must end inside the region, so a name is not pieced together across a quote or a
    // tag.
    const auto at = [&](qsizetype pos, QLatin1StringView word) {
        return pos + word.size() <= end && startsWithCi(s, pos, word);
    };
    switch (declaration) {
    case Declaration::inlineFontSize:
        // The numbers returned in this switch are the lengths of the words tested, and region()
        // skips by them; a changed word needs its number changed too.
        return at(p, QLatin1StringView("font-size")) ? 9 : 0;
    case Declaration::inlineFontWeight:
        return at(p, QLatin1StringView("font-weight")) ? 11 : 0;
    case Declaration::inlineFontFamily:
        return at(p, QLatin1StringView("font-family")) ? 11 : 0;
    case Declaration::fontShorthand:
        // Keeps names that merely end in "font", such as "--font", from matching. Names that begin
        // with it, such as "font-size", do pass here and fail in region(), which wants a colon
        // next.
        if (p > 0 && (s[p - 1] == u'-' || isWordChar(s[p - 1])))
            return 0;
        return at(p, QLatin1StringView("font")) ? 4 : 0;
    case Declaration::unsupportedFontSettings: {
        const auto settingsAt = [&](qsizetype pos) -> qsizetype {
            if (at(pos, QLatin1StringView("font-feature-settings")))
                return 21;
            if (at(pos, QLatin1StringView("font-variation-settings")))
                return 23;
            return 0;
        };
        // The prefix counts towards the length, so it is removed with the name:
        // "-webkit-font-feature-settings" gives 8 + 21 = 29.
        for (QLatin1StringView prefix : {QLatin1StringView("-webkit-"), QLatin1StringView("-moz-")}) {
            if (at(p, prefix)) {
                if (const qsizetype n = settingsAt(p + prefix.size()))
                    return prefix.size() + n;
            }
        }
        return settingsAt(p);
    }
    }
    return 0;
}

class DeclarationRemover {
public:
    DeclarationRemover(QStringView s, Declaration d, QString &out) : s_(s), d_(d), out_(out) {}

    // Appends the region [begin, end) without the declarations it holds.
    void region(qsizetype begin, qsizetype end)
    {
        qsizetype copied = begin;
        // A search for a closing quote that failed holds for every later search in the region.
        qsizetype noSingleFrom = -1;
        qsizetype noDoubleFrom = -1;
        qsizetype p = begin;
        while (p < end) {
            const char16_t c = s_[p].unicode();
            // All the names start with "f" or with the "-" of a prefix, so other characters are
            // skipped without a comparison.
            if (c != u'f' && c != u'F' && c != u'-') {
                ++p;
                continue;
            }
            const qsizetype nameLength = declarationNameAt(s_, p, end, d_);
            if (nameLength == 0) {
                ++p;
                continue;
            }
            qsizetype i = skipSpaces(s_, p + nameLength, end);
            if (i >= end || s_[i] != u':') {
                ++p;
                continue;
            }
            // The value runs to a ";" or "}" outside quotes, or to the end of the region. From
            // "color:red;font-size:12px;margin:0" the part "font-size:12px;" is cut, leaving
            // "color:red;margin:0".
            const qsizetype valueStart = ++i;
            while (i < end) {
                const char16_t v = s_[i].unicode();
                if (v == u';' || v == u'}')
                    break;
                if (v == u'\'' || v == u'"') {
                    qsizetype &noneFrom = v == u'\'' ? noSingleFrom : noDoubleFrom;
                    qsizetype close = -1;
                    // A rejected name sends p on by one character only, so a later search may
                    // start before the one that failed; only starts at or after it are known to be
                    // hopeless.
                    if (noneFrom < 0 || i + 1 < noneFrom) {
                        // The slice starts at 0 so that the result is a position in s_ itself, and
                        // it stops at end so that a quote beyond the region does not count.
                        close = s_.sliced(0, end).indexOf(QChar(v), i + 1);
                        if (close < 0)
                            noneFrom = i + 1;
                    }
                    // A quote without a partner ends the value just before the quote.
                    if (close < 0)
                        break;
                    i = close + 1;
                    continue;
                }
                ++i;
            }
            // A declaration with nothing after the colon stays in the text; a single space already
            // counts as a value.
            if (i == valueStart) {
                ++p;
                continue;
            }
            // The semicolon goes with its declaration, while a "}" stays because it closes the
            // rule around it.
            if (i < end && s_[i] == u';')
                ++i;
            out_ += s_.sliced(copied, p - copied);
            copied = i;
            p = i;
        }
        out_ += s_.sliced(copied, end - copied);
    }

private:
    QStringView s_;
    Declaration d_;
    QString &out_;
};

// A "<" followed by anything else, as in "a < b", is ordinary text and does not split a region.
bool startsTag(QStringView s, qsizetype i)
{
    if (s[i] != u'<' || i + 1 >= s.size())
        return false;
    const QChar n = s[i + 1];
    return isAsciiLetter(n) || n == u'/' || n == u'!' || n == u'?';
}

} // namespace

QString removeDeclarations(const QString &html, Declaration declaration)
{
    const QStringView s(html);
    QString out;
    out.reserve(s.size());
    DeclarationRemover remover(s, declaration, out);
    const qsizetype n = s.size();
    qsizetype noSingleFrom = -1;
    qsizetype noDoubleFrom = -1;
    qsizetype textStart = 0;
    qsizetype i = 0;
    while (i < n) {
        if (!startsTag(s, i)) {
            ++i;
            continue;
        }
        // Text between tags is a region too, which covers the contents of style elements. Cutting
        // the input at tags and quotes keeps a value from running on into markup.
        remover.region(textStart, i);
        // Inside a tag: quoted attribute values and the stretches between them are regions.
        qsizetype segment = i;
        qsizetype j = i + 1;
        QChar lastNonSpace;
        while (j < n) {
            const QChar c = s[j];
            if (c == u'>')
                break;
            if (c == u'"' || c == u'\'') {
                qsizetype close = -1;
                qsizetype &noneFrom = c == u'\'' ? noSingleFrom : noDoubleFrom;
                // A quote opens an attribute value only right after "=", white space aside, and a
                // ">" inside that value does not end the tag. Any other quote is copied and just
                // separates two regions.
                if (lastNonSpace == u'=' && (noneFrom < 0 || j + 1 < noneFrom)) {
                    close = s.indexOf(c, j + 1);
                    if (close < 0)
                        noneFrom = j + 1;
                }
                remover.region(segment, j);
                out += c;
                if (close >= 0) {
                    // For <p style="font-size:12px;color:red"> this region is the text between the
                    // quotes and comes out as "color:red"; the quotes themselves are appended
                    // outside it.
                    remover.region(j + 1, close);
                    out += c;
                    j = close + 1;
                } else {
                    ++j;
                }
                segment = j;
                lastNonSpace = c;
                continue;
            }
            if (!isSpace(c))
                lastNonSpace = c;
            ++j;
        }
        remover.region(segment, j);
        // A tag still open at the end of the text gets no ">" added.
        if (j < n) {
            out += u'>';
            ++j;
        }
        textStart = j;
        i = j;
    }
    remover.region(textStart, n);
    return out;
}

// ---- single-cell tables ---------------------------------------------------------------------

namespace {

enum class Kind : unsigned char { Table, Tbody, Tr, Td, Th };

// One table-related tag as the half-open range [start, end), with end just past its ">".
struct Token {
    qsizetype start;
    qsizetype end;
    Kind kind;
    bool close;
};

std::optional<Kind> kindOf(QStringView name)
{
    static const std::pair<QLatin1StringView, Kind> kinds[] = {
        {QLatin1StringView("table"), Kind::Table}, {QLatin1StringView("tbody"), Kind::Tbody},
        {QLatin1StringView("tr"), Kind::Tr},       {QLatin1StringView("td"), Kind::Td},
        {QLatin1StringView("th"), Kind::Th}};
    // The shortest names have two letters and the longest five, so most other tags are rejected
    // here before any comparison.
    if (name.size() < 2 || name.size() > 5)
        return std::nullopt;
    for (const auto &[word, kind] : kinds) {
        if (name.size() == word.size() && startsWithCi(name, 0, word))
            return kind;
    }
    return std::nullopt;
}

void tableTokens(QStringView s, std::vector<Token> &tokens)
{
    tokens.clear();
    GreaterFinder greater(s);
    for (qsizetype i = s.indexOf(u'<'); i >= 0; i = s.indexOf(u'<', i + 1)) {
        const bool close = i + 1 < s.size() && s[i + 1] == u'/';
        const qsizetype nameStart = i + (close ? 2 : 1);
        const qsizetype nameEnd = wordEnd(s, nameStart);
        const std::optional<Kind> kind = kindOf(s.sliced(nameStart, nameEnd - nameStart));
        if (!kind)
            continue;
        if (close) {
            // A closing tag may hold only white space after its name; with anything else there it
            // yields no token.
            const qsizetype gt = skipSpaces(s, nameEnd, s.size());
            if (gt < s.size() && s[gt] == u'>') {
                tokens.push_back({i, gt + 1, *kind, true});
                i = gt;
            }
            continue;
        }
        const qsizetype gt = greater.next(nameEnd);
        // Closing tags need a ">" as well, so stopping here loses no token.
        if (gt < 0)
            break; // neither this nor any later opening tag closes
        tokens.push_back({i, gt + 1, *kind, false});
        i = gt;
    }
}

// The range [start, end) covers the whole table, and [contentStart, contentEnd) what lies between
// the cell's own tags.
struct SingleCell {
    qsizetype start;
    qsizetype contentStart;
    qsizetype contentEnd;
    qsizetype end;
};

// The buffers of one pass, kept for the next: every pass reads a text about as long as the last,
// so the passes after the first allocate nothing.
struct SingleCellWork {
    std::vector<Token> tokens;
    std::vector<qsizetype> cellClose;   // by token: an opened cell's closing tag, or -1
    std::vector<qsizetype> waitingLink; // by token: the cell of its kind that waited before it
    std::vector<qsizetype> waitingTd;   // by table depth: the last opened td still waiting, or -1
    std::vector<qsizetype> waitingTh;   // the same for th
    std::vector<SingleCell> cells;
};

// Each cell's own closing tag: the first closing tag of its kind at its table depth, unless its
// table closes first. The cells waiting at a depth are chained by kind, newest first, so a closing
// tag touches only the cells it closes and every cell is handled once. No depth holds waiting cells
// once its table closed, so the chains need no memory per depth beyond their heads.
void findCellCloses(SingleCellWork &work)
{
    const std::vector<Token> &tokens = work.tokens;
    const qsizetype count = qsizetype(tokens.size());
    // Refilled with -1 on each pass, because an unclosed cell is not written again. The links may
    // keep old values: a link is set when its cell opens, before the chain can reach it.
    work.cellClose.assign(tokens.size(), -1);
    work.waitingLink.resize(tokens.size());
    work.waitingTd.clear();
    work.waitingTh.clear();
    qsizetype depth = 0;
    for (qsizetype k = 0; k < count; ++k) {
        const Token &t = tokens[k];
        if (t.kind == Kind::Table) {
            if (!t.close) {
                ++depth;
            } else if (depth > 0) {
                // Cells still waiting when their table closes are forgotten, so a closing tag
                // further on cannot be paired with them. The lists may be shorter than the depth
                // if no cell was seen there. A closing table tag at depth 0 is ignored.
                if (qsizetype(work.waitingTd.size()) > depth) {
                    work.waitingTd[depth] = -1;
                    work.waitingTh[depth] = -1;
                }
                --depth;
            }
            continue;
        }
        if (t.kind != Kind::Td && t.kind != Kind::Th)
            continue;
        if (qsizetype(work.waitingTd.size()) <= depth) {
            work.waitingTd.resize(depth + 1, -1);
            work.waitingTh.resize(depth + 1, -1);
        }
        // Taken after the resize above, which may move the lists. Cells outside any table wait at
        // depth 0.
        qsizetype &head = (t.kind == Kind::Td ? work.waitingTd : work.waitingTh)[depth];
        if (!t.close) {
            work.waitingLink[k] = head;
            head = k;
            continue;
        }
        // Closes every waiting cell of the kind at once: in "<td><td></td>" both cells get the
        // same closing token.
        for (qsizetype open = head; open >= 0; open = work.waitingLink[open])
            work.cellClose[open] = k;
        head = -1;
    }
}

// One pass: the single-cell tables that hold no single-cell table, replaced by their trimmed
// content, written to `out` (whose memory is reused). Returns false when there is none (`out` then
// holds nothing of use).
bool unwrapInnermost(const QString &html, QString &out, SingleCellWork &work)
{
    const QStringView s(html);
    tableTokens(s, work.tokens);
    const std::vector<Token> &tokens = work.tokens;
    const qsizetype count = qsizetype(tokens.size());
    findCellCloses(work);

    const auto next = [&](qsizetype k, qsizetype at, Kind kind, bool close) {
        // Comparing the start with the first non-space position rejects any text or other tag in
        // between, because those produce no token.
        return k < count && tokens[k].start == skipSpaces(s, at, s.size()) && tokens[k].kind == kind
               && tokens[k].close == close;
    };

    // The single-cell table that opens with the table tag at token t: the table opening tag,
    // optionally a tbody opening tag, a tr opening tag, a td or th opening tag, the cell content,
    // the cell's own closing tag, "</tr>", optionally "</tbody>", and "</table>", with only white
    // space between the tags.
    const auto singleCellTable = [&](qsizetype t) -> std::optional<SingleCell> {
        if (tokens[t].kind != Kind::Table || tokens[t].close)
            return std::nullopt;
        qsizetype k = t + 1;
        if (next(k, tokens[k - 1].end, Kind::Tbody, false))
            ++k;
        if (!next(k, tokens[k - 1].end, Kind::Tr, false))
            return std::nullopt;
        ++k;
        if (!next(k, tokens[k - 1].end, Kind::Td, false) && !next(k, tokens[k - 1].end, Kind::Th, false))
            return std::nullopt;
        const qsizetype c = work.cellClose[k];
        if (c < 0)
            return std::nullopt;
        qsizetype e = c + 1;
        // Wanting "</tr>" right after the cell's closing tag is what rules out a second cell, and
        // wanting "</table>" further on rules out a second row.
        if (!next(e, tokens[c].end, Kind::Tr, true))
            return std::nullopt;
        ++e;
        if (next(e, tokens[e - 1].end, Kind::Tbody, true))
            ++e;
        if (!next(e, tokens[e - 1].end, Kind::Table, true))
            return std::nullopt;
        // For "<table><tr><td> x </td></tr></table>" the positions are 0, 15, 18 and 36, and the
        // table is replaced by "x".
        return SingleCell{tokens[t].start, tokens[k].end, tokens[c].start, tokens[e].end};
    };

    std::vector<SingleCell> &cells = work.cells;
    cells.clear();
    for (qsizetype t = 0; t < count; ++t) {
        if (const std::optional<SingleCell> cell = singleCellTable(t))
            cells.push_back(*cell);
    }
    if (cells.empty())
        return false;

    out.resize(0);
    out.reserve(s.size());
    qsizetype copied = 0;
    bool changed = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const SingleCell &cell = cells[i];
        // Cells are in order of their start and nest properly: one holds another exactly when
        // the next one starts inside its content.
        if (i + 1 < cells.size() && cells[i + 1].start < cell.contentEnd)
            continue;
        // Keeps the length passed to sliced() below from becoming negative.
        if (cell.start < copied)
            continue;
        out += s.sliced(copied, cell.start - copied);
        const QStringView content = s.sliced(cell.contentStart, cell.contentEnd - cell.contentStart);
        const qsizetype begin = skipSpaces(content, 0, content.size());
        // A cell with nothing but white space adds nothing, so its table disappears altogether.
        out += trimmedEnd(content.sliced(begin));
        copied = cell.end;
        changed = true;
    }
    out += s.sliced(copied);
    return changed;
}

} // namespace

// The pointer is written without a test, so it must not be null.
QString unwrapInnermostSingleCellTables(const QString &html, bool *changed)
{
    SingleCellWork work;
    QString out;
    *changed = unwrapInnermost(html, out, work);
    return *changed ? out : html;
}

// One pass takes off one level of nesting: of three nested single-cell tables, two passes leave
// the outermost. It stops early when a pass finds nothing, and a count of 0 or less returns the
// text unchanged.
QString unwrapSingleCellTables(const QString &html, int passes)
{
    SingleCellWork work;
    QString current = html;
    QString spare; // the text of the pass before last: its memory takes the next pass's result
    for (int pass = 0; pass < passes; ++pass) {
        if (!unwrapInnermost(current, spare, work))
            break;
        // After the first swap spare shares the caller's text; Qt detaches it on the next write,
        // so html itself is not altered.
        std::swap(current, spare);
    }
    return current;
}

} // namespace vardek::html_scan
