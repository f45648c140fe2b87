#pragma once

// Building blocks of the legacy-HTML clean-up: the one matching dialect (ECMAScript white space,
// ASCII-only case folding, ASCII word characters) and linear scanners for the rules that a
// pattern would make quadratic on long texts (an opening tag without a closing ">" or a closing
// tag would otherwise be searched to the end of the text from every opening).

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

namespace vardek::html_scan {

// ECMAScript white space and line terminators: \t \n \v \f \r, space, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
bool isSpace(QChar c);
// ASCII letter, digit or underscore.
bool isWordChar(QChar c);
bool isAsciiLetter(QChar c);
// Whether `s` at `at` reads `lowerWord` (ASCII lower case) with ASCII letters compared without case.
bool startsWithCi(QStringView s, qsizetype at, QLatin1StringView lowerWord);
// The end of the run of word characters that starts at `from`.
qsizetype wordEnd(QStringView s, qsizetype from);
qsizetype skipSpaces(QStringView s, qsizetype from, qsizetype end);
// Trimmed of the white space above at both ends / at the end only.
QString trimmed(QStringView s);
QStringView trimmedEnd(QStringView s);
// Every run of white space becomes one space.
QString collapseSpaces(QStringView s);

// The text with every unpaired surrogate replaced by U+FFFD (the same text when there is none).
// The pattern engine matches nothing at all in a text that is not well-formed UTF-16, so every
// rule would let such a text through; the routines that apply patterns start from this.
QString wellFormed(const QString &text);

// A pattern written in the clean-up's dialect: `\s` (also inside a class) stands for the white
// space above. Letters are matched as written; patterns spell both cases where they mean either.
QRegularExpression pattern(const QString &ecmaPattern);
// "[wW][iI][dD][tT][hH]" for "width": a word matched without case, ASCII letters only.
QString ci(QLatin1StringView lowerWord);

// Every non-overlapping match, left to right, replaced by what `replace` gives for it.
QString replaceMatches(const QString &text, const QRegularExpression &re,
                       const std::function<QString(const QRegularExpressionMatch &)> &replace);
QString removeMatches(const QString &text, const QRegularExpression &re);

// One opening tag "<name\b[^>]*>" of a listed name; positions index the scanned text.
struct OpenTag {
    qsizetype start = 0;   // the "<"
    qsizetype nameEnd = 0; // just past the name
    qsizetype end = 0;     // just past the ">"
    QStringView name;      // as written
    QStringView attributes; // between the name and the ">"
    QStringView whole;
};

// Rewrites, left to right, every opening tag whose name (compared without case) is one of
// `lowerNames`; `rewrite` gives the replacement or nothing to keep the tag as written. The tag
// ends at the first ">" after its name.
QString rewriteOpenTags(const QString &html, std::initializer_list<QLatin1StringView> lowerNames,
                        const std::function<std::optional<QString>(const OpenTag &)> &rewrite);

// Replaces, left to right, each element that opens with "<name" (followed by a non-word character
// when `wordBoundary`) and runs to the first following "</closeName>" (without case, nothing
// between the name and ">") by `replacement`. An opening without such a closing tag is left.
struct ElementRule {
    QLatin1StringView name;
    bool wordBoundary = true;
};
QString replaceElements(const QString &html, std::initializer_list<ElementRule> rules,
                        const QString &replacement);

// The CSS declarations of one property family, removed wherever the name occurs. The value runs
// to the first ";" or "}" outside a quoted string and never past the end of the attribute value
// (or, outside tags, the text before the next tag) that holds it; a ";" right after it goes too.
enum class Declaration { inlineFontSize, inlineFontWeight, inlineFontFamily, fontShorthand, unsupportedFontSettings };
QString removeDeclarations(const QString &html, Declaration declaration);

// Single-cell tables whose cell holds no single-cell table, replaced by their trimmed content.
// Gives the text unchanged (and `changed` false) when there is none.
QString unwrapInnermostSingleCellTables(const QString &html, bool *changed);

// unwrapInnermostSingleCellTables repeated until nothing changes, at most `passes` times.
QString unwrapSingleCellTables(const QString &html, int passes);

} // namespace vardek::html_scan
