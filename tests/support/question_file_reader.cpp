/*
 * Turns the bytes of an uploaded question file into two lists: the questions it could read and the
 * entries it skipped, with a reason for each. The file name picks the format, then the bytes go to
 * that format's reader. GIFT is cut into blocks first, Moodle XML is streamed element by element,
 * and CSV and workbooks both become rows of cells for one shared row reader. The paths meet in the
 * same helpers for option lists and kinds, so a choice or matching question has the same shape
 * whatever file it came from. Nothing is remembered between calls.
 */
#include "support/question_file_reader.h"

#include "support/user_workbook.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace vardek::test {

namespace {

// These strings leave this file as ImportedQuestion::type and are stored unchanged as the record's
// type by the import route, so a changed spelling here also changes what the type filter of the
// question list has to match.
const QString kSingle = QStringLiteral("MCQ_SINGLE");
const QString kMultiple = QStringLiteral("MCQ_MULTIPLE");
const QString kTrueFalse = QStringLiteral("TRUE_FALSE");
const QString kMatching = QStringLiteral("MATCHING");
const QString kShortAnswer = QStringLiteral("SHORT_ANSWER");
const QString kEssay = QStringLiteral("ESSAY");

// Plain text as a paragraph of HTML (line breaks kept).
QString paragraph(const QString &plain)
{
    // Escaping comes before the line breaks are replaced; the other way round the inserted <br>
    // would itself be escaped and shown as text. "a<b" gives <p>a&lt;b</p>.
    QString escaped = plain.trimmed().toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p>") + escaped + QStringLiteral("</p>");
}

// The name a skipped line gives: the question's own, else the start of its text.
QString nameFor(const QString &name, const QString &text)
{
    if (!name.trimmed().isEmpty()) {
        return name.trimmed();
    }
    // Line breaks and runs of spaces collapse first, so the 40 characters are counted on a single
    // line. A text of exactly 40 characters stays whole; one of 41 is cut to 40 and gets the
    // ellipsis.
    const QString plain = text.simplified();
    return plain.size() > 40 ? plain.left(40) + QStringLiteral("\u2026") : plain;
}

// Options of a choice question with the texts marked correct; the kind by how many are.
std::optional<QString> choiceKind(const QList<ImportedOption> &options, bool single)
{
    int correct = 0;
    for (const ImportedOption &option : options) {
        correct += option.isCorrect ? 1 : 0;
    }
    // Fewer than two options or no correct one gives no kind, and the callers turn that into a
    // skipped line with their own message.
    if (options.size() < 2 || correct == 0) {
        return std::nullopt;
    }
    // The wish for a single answer holds only while exactly one option is correct. With single
    // set, one correct option gives MCQ_SINGLE and two give MCQ_MULTIPLE; without it, even one
    // correct option stays MCQ_MULTIPLE.
    return single && correct == 1 ? kSingle : kMultiple;
}

// True comes first whatever the file's order was, and exactly one of the two is correct because
// the second flag is the negation of the first.
QList<ImportedOption> trueFalseOptions(bool trueIsCorrect)
{
    return {ImportedOption{QStringLiteral("True"), trueIsCorrect}, ImportedOption{QStringLiteral("False"), !trueIsCorrect}};
}

// "cat -> feline" pairs as options: the prompt and the answer share a key.
QList<ImportedOption> pairOptions(const QList<std::pair<QString, QString>> &pairs)
{
    QList<ImportedOption> options;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        // The key comes from the place in the list, not from the text, so two prompts with the
        // same answer stay separate pairs. The first pair gives two neighbouring options with
        // "pair-1", prompt before answer. Neither is marked correct, since the shared key carries
        // the solution.
        const QString key = QStringLiteral("pair-%1").arg(i + 1);
        options.append(ImportedOption{pairs.at(i).first, false, key});
        options.append(ImportedOption{pairs.at(i).second, false, key});
    }
    return options;
}

std::optional<std::pair<QString, QString>> splitPair(const QString &text)
{
    // The split is at the first arrow, so "a -> b -> c" becomes the prompt "a" and the answer "b
    // -> c". A missing arrow or an empty side gives no pair, which callers drop without a message
    // of its own.
    const qsizetype arrow = text.indexOf(QStringLiteral("->"));
    if (arrow < 0) {
        return std::nullopt;
    }
    const QString prompt = text.left(arrow).trimmed();
    const QString answer = text.mid(arrow + 2).trimmed();
    if (prompt.isEmpty() || answer.isEmpty()) {
        return std::nullopt;
    }
    return std::pair{prompt, answer};
}

// The whole trimmed word must match, in either case: " t " is true, while "true enough" is no
// truth value. The empty result lets callers tell "not a truth value" from false.
std::optional<bool> trueFalseWord(const QString &word)
{
    const QString upper = word.trimmed().toUpper();
    if (upper == QLatin1String("TRUE") || upper == QLatin1String("T")) {
        return true;
    }
    if (upper == QLatin1String("FALSE") || upper == QLatin1String("F")) {
        return false;
    }
    return std::nullopt;
}

// --- GIFT

bool isEscapedAt(const QString &text, qsizetype at)
{
    // Counts the backslashes directly before the position. An odd number means the last one
    // escapes this character; an even number means they escape each other. So '=' is escaped after
    // one backslash but is a real mark after two.
    qsizetype slashes = 0;
    for (qsizetype i = at - 1; i >= 0 && text.at(i) == QLatin1Char('\\'); --i) {
        ++slashes;
    }
    return slashes % 2 == 1;
}

// Works on text that still has its backslashes; once unescapeGift has run, an escaped brace can no
// longer be told from a real one. Gives -1 when there is no such character from the start position
// on.
qsizetype unescapedIndexOf(const QString &text, QChar c, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == c && !isEscapedAt(text, i)) {
            return i;
        }
    }
    return -1;
}

QString unescapeGift(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            // Steps past the backslash and takes the next character as it is, except that 'n'
            // becomes a line break. Going through in one pass matters: two backslashes followed by
            // 'n' give one backslash and the letter, not a line break. A lone backslash at the
            // very end is kept.
            ++i;
            out.append(text.at(i) == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : text.at(i));
        } else {
            out.append(text.at(i));
        }
    }
    return out;
}

// The blocks of the file: questions apart by blank lines (outside braces), comments left out.
QStringList giftBlocks(const QString &file)
{
    QStringList blocks;
    QStringList current;
    int depth = 0;
    // Closes the block gathered so far. An empty one is dropped, so several blank lines in a row
    // make no empty questions, and the brace depth starts again at 0 for the next block.
    const auto finish = [&] {
        const QString block = current.join(QLatin1Char('\n')).trimmed();
        if (!block.isEmpty()) {
            blocks.append(block);
        }
        current.clear();
        depth = 0;
    };
    QString text = file;
    // The pair goes first. If single carriage returns were replaced first, a Windows line end
    // would become two line breaks, and the blank line between them would end a block after each
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QStringLiteral("//"))) {
            continue;
        }
        // A blank line inside open braces belongs to the answers and is kept. A depth below zero,
        // from a '}' with no partner, counts as outside.
        if (line.trimmed().isEmpty() && depth <= 0) {
            finish();
            continue;
        }
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (isEscapedAt(line, i)) {
                continue;
            }
            // Escaped braces were passed over above, so a literal one in a question's text does
            // not shift the depth and swallow the blank line that ends the question.
            depth += line.at(i) == QLatin1Char('{') ? 1 : (line.at(i) == QLatin1Char('}') ? -1 : 0);
        }
        current.append(line);
    }
    // The last question usually has no blank line after it, so the end of the file has to close
    // the block as well.
    finish();
    return blocks;
}

// One answer from between the braces, with its mark, feedback and weight already taken off the
// text.
struct GiftAnswer {
    QChar mark; // '=' or '~'
    QString text;
    bool weighted = false; // "~%50%": a share of the points, so a correct answer
};

QList<GiftAnswer> giftAnswers(const QString &inside)
{
    QList<GiftAnswer> answers;
    // -1 means that no mark has been seen yet. Text before the first mark belongs to no answer,
    // and close drops it.
    qsizetype start = -1;
    QChar mark;
    const auto close = [&](qsizetype end) {
        if (start < 0) {
            return;
        }
        QString raw = inside.mid(start, end - start);
        // Feedback is cut before the weight is read and before unescaping, so an escaped '#' stays
        // part of the answer: "=Rhine#Well done" leaves "Rhine".
        const qsizetype feedback = unescapedIndexOf(raw, QLatin1Char('#'));
        if (feedback >= 0) {
            raw = raw.left(feedback);
        }
        GiftAnswer answer{mark, raw.trimmed()};
        if (answer.text.startsWith(QLatin1Char('%'))) {
            const qsizetype end = answer.text.indexOf(QLatin1Char('%'), 1);
            if (end > 0) {
                bool ok = false;
                const double weight = answer.text.mid(1, end - 1).toDouble(&ok);
                // "%50%Rhine" gives the weight 50 and the text "Rhine". A negative or unreadable
                // weight loses its percent part too, but does not count as correct.
                answer.weighted = ok && weight > 0;
                answer.text = answer.text.mid(end + 1).trimmed();
            }
        }
        // Unescaping comes last because the search for marks, feedback and weight relies on the
        // backslashes still being there.
        answer.text = unescapeGift(answer.text);
        answers.append(answer);
    };
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside.at(i);
        if ((c == QLatin1Char('=') || c == QLatin1Char('~')) && !isEscapedAt(inside, i)) {
            // "=cat -> feline": the arrow's '-' is no mark, and '=' only opens an answer.
            close(i);
            start = i + 1;
            mark = c;
        }
    }
    // The last answer has no mark after it, so the end of the text closes it.
    close(inside.size());
    return answers;
}

// Adds at most one question or one skipped line to the result. The checks run from special to
// general, and their order decides the kind: numerical, essay, true/false, matching, short answer,
// then choice. Braces are located on the raw text and unescaping follows, so an escaped brace is
// never taken for the start of the answers.
void readGiftBlock(const QString &block, QuestionFileRead &read)
{
    if (block.startsWith(QLatin1Char('$'))) {
        return; // "$CATEGORY:" and other instructions
    }
    QString rest = block;
    QString name;
    if (rest.startsWith(QStringLiteral("::"))) {
        // The search starts behind the opening colons; from 0 it would find those again. Without
        // closing colons the block stays whole and the question has no name.
        const qsizetype end = rest.indexOf(QStringLiteral("::"), 2);
        if (end > 0) {
            name = unescapeGift(rest.mid(2, end - 2)).trimmed();
            rest = rest.mid(end + 2);
        }
    }
    const qsizetype open = unescapedIndexOf(rest, QLatin1Char('{'));
    if (open < 0) {
        read.skipped.append({nameFor(name, rest), QStringLiteral("A text without answers in braces is no question.")});
        return;
    }
    const qsizetype close = unescapedIndexOf(rest, QLatin1Char('}'), open + 1);
    if (close < 0) {
        read.skipped.append({nameFor(name, rest), QStringLiteral("The answers are not closed with }.")});
        return;
    }
    QString stem = rest.left(open).trimmed();
    for (const char *format : {"[html]", "[moodle]", "[plain]", "[markdown]"}) {
        if (stem.startsWith(QLatin1String(format))) {
            stem = stem.mid(qsizetype(qstrlen(format))).trimmed();
        }
    }
    const QString after = rest.mid(close + 1).trimmed();
    // Text behind the braces makes a gap question. "The {=Rhine ~Oder} is long" gets the text "The
    // _____ is long".
    if (!after.isEmpty()) {
        stem += QStringLiteral(" _____ ") + after;
    }
    stem = unescapeGift(stem);
    if (stem.trimmed().isEmpty()) {
        read.skipped.append({nameFor(name, rest), QStringLiteral("The question has no text.")});
        return;
    }
    const QString inside = rest.mid(open + 1, close - open - 1).trimmed();
    ImportedQuestion question{name, QString(), paragraph(stem)};
    // Has to come before the feedback search below, which would otherwise cut a numerical answer
    // down to nothing at its leading '#'.
    if (inside.startsWith(QLatin1Char('#'))) {
        read.skipped.append({nameFor(name, stem), QStringLiteral("Numerical questions are skipped.")});
        return;
    }
    if (inside.isEmpty()) {
        question.type = kEssay;
        read.questions.append(question);
        return;
    }
    const qsizetype feedback = unescapedIndexOf(inside, QLatin1Char('#'));
    // Tried before giftAnswers because a bare TRUE has no mark and would give an empty answer
    // list. Feedback is cut first, so "T#Well done" is still true.
    if (const auto truth = trueFalseWord(feedback >= 0 ? inside.left(feedback) : inside)) {
        question.type = kTrueFalse;
        question.options = trueFalseOptions(*truth);
        read.questions.append(question);
        return;
    }
    const QList<GiftAnswer> answers = giftAnswers(inside);
    QList<std::pair<QString, QString>> pairs;
    bool wrong = false;
    for (const GiftAnswer &answer : answers) {
        if (answer.mark == QLatin1Char('=')) {
            // One "=" answer with an arrow is enough to make the block a matching question;
            // answers without an arrow are then left out of the pairs.
            if (const auto pair = splitPair(answer.text)) {
                pairs.append(*pair);
            }
        } else {
            wrong = true;
        }
    }
    if (!pairs.isEmpty()) {
        question.type = kMatching;
        question.options = pairOptions(pairs);
        read.questions.append(question);
        return;
    }
    if (answers.isEmpty()) {
        read.skipped.append({nameFor(name, stem), QStringLiteral("No answer could be read.")});
        return;
    }
    if (!wrong) {
        // Only correct answers: what a student may type.
        question.type = kShortAnswer;
        read.questions.append(question);
        return;
    }
    for (const GiftAnswer &answer : answers) {
        // A weighted "~" counts as correct, so "{~%50%a ~%50%b ~c}" has two correct options and
        // choiceKind makes it MCQ_MULTIPLE, although a single answer is asked for below.
        question.options.append(ImportedOption{answer.text, answer.mark == QLatin1Char('=') || answer.weighted});
    }
    const std::optional<QString> kind = choiceKind(question.options, true);
    if (!kind) {
        read.skipped.append({nameFor(name, stem), QStringLiteral("Mark at least one answer correct with =.")});
        return;
    }
    question.type = *kind;
    read.questions.append(question);
}

QuestionFileRead readGift(const QByteArray &bytes)
{
    QuestionFileRead read;
    for (const QString &block : giftBlocks(QString::fromUtf8(bytes))) {
        readGiftBlock(block, read);
    }
    return read;
}

// --- Moodle XML

// The text of the element's <text> child (the element is the current one); the reader ends on
// the element's end.
QString textChild(QXmlStreamReader &xml, QString *format = nullptr)
{
    // The attributes belong to the start element the reader stands on, so they are read before the
    // loop moves it further.
    if (format) {
        *format = xml.attributes().value(QStringLiteral("format")).toString();
    }
    QString text;
    // The loop ends on the element's own end tag. Children other than <text> are skipped whole;
    // for an <answer> this keeps the text nested in its <feedback> from replacing the answer's
    // text.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("text")) {
            text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            xml.skipCurrentElement();
        }
    }
    return text;
}

QString xmlHtml(const QString &text, const QString &format)
{
    // Text that contains '<' is taken as markup even when the format does not say html; the rest
    // is escaped and wrapped as a paragraph.
    if (format == QLatin1String("html") || text.contains(QLatin1Char('<'))) {
        return text.trimmed();
    }
    return paragraph(text);
}

// The reader must stand on the start of a <question> and has consumed that element on return. The
// children are gathered first and judged afterwards, so their order in the file does not matter
// and an early return cannot leave the reader inside the element.
void readXmlQuestion(QXmlStreamReader &xml, QuestionFileRead &read)
{
    const QString type = xml.attributes().value(QStringLiteral("type")).toString();
    QString name;
    QString text;
    QString textFormat;
    QString explanation;
    std::optional<bool> single;
    int points = 1;
    QList<std::pair<double, QString>> answers;
    QList<std::pair<QString, QString>> pairs;
    while (xml.readNextStartElement()) {
        const QStringView element = xml.name();
        if (element == QLatin1String("name")) {
            name = textChild(xml).trimmed();
        } else if (element == QLatin1String("questiontext")) {
            text = textChild(xml, &textFormat);
        } else if (element == QLatin1String("generalfeedback")) {
            QString format;
            const QString feedback = textChild(xml, &format);
            explanation = feedback.trimmed().isEmpty() ? QString() : xmlHtml(feedback, format);
        } else if (element == QLatin1String("single")) {
            const QString value = xml.readElementText().trimmed().toLower();
            single = value == QLatin1String("true") || value == QLatin1String("1");
        } else if (element == QLatin1String("defaultgrade")) {
            bool ok = false;
            const double grade = xml.readElementText().trimmed().toDouble(&ok);
            // Points are whole and at least 1: a grade of 2.5 becomes 2, while 0.5 or an
            // unreadable grade becomes 1.
            points = ok && grade >= 1 ? int(grade) : 1;
        } else if (element == QLatin1String("answer")) {
            bool ok = false;
            const double fraction = xml.attributes().value(QStringLiteral("fraction")).toDouble(&ok);
            // The fraction was taken from the start tag above, before textChild moves the reader
            // away from it. A missing or unreadable one counts as 0, which means wrong.
            answers.append({ok ? fraction : 0.0, textChild(xml).trimmed()});
        } else if (element == QLatin1String("subquestion")) {
            QString prompt;
            QString answer;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("text")) {
                    prompt = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                } else if (xml.name() == QLatin1String("answer")) {
                    answer = textChild(xml).trimmed();
                } else {
                    xml.skipCurrentElement();
                }
            }
            // A subquestion without a prompt is an extra wrong answer.
            if (!prompt.isEmpty() && !answer.isEmpty()) {
                pairs.append({prompt, answer});
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // Checked after the loop, when the element has been read to its end. It leaves no skipped
    // line, since a category is not a question that was lost.
    if (type == QLatin1String("category")) {
        return;
    }
    const QString shownName = nameFor(name, text);
    if (text.trimmed().isEmpty()) {
        read.skipped.append({shownName, QStringLiteral("The question has no text.")});
        return;
    }
    ImportedQuestion question{name, QString(), xmlHtml(text, textFormat), {}, points, explanation};
    if (type == QLatin1String("multichoice")) {
        for (const auto &[fraction, answer] : answers) {
            question.options.append(ImportedOption{answer, fraction > 0});
        }
        // A question without <single> is treated as asking for one answer; choiceKind still makes
        // it multiple when several fractions are above 0.
        const std::optional<QString> kind = choiceKind(question.options, single.value_or(true));
        if (!kind) {
            read.skipped.append({shownName, QStringLiteral("Give two answers or more, one with a fraction above 0.")});
            return;
        }
        question.type = *kind;
    } else if (type == QLatin1String("truefalse")) {
        std::optional<bool> trueIsCorrect;
        for (const auto &[fraction, answer] : answers) {
            const std::optional<bool> word = trueFalseWord(answer);
            // The truth comes from the word of the answer that has a fraction above 0. With "true"
            // at 0 and "false" at 100 the result is false, whichever stands first.
            if (word && fraction > 0) {
                trueIsCorrect = *word;
            }
        }
        if (!trueIsCorrect) {
            read.skipped.append({shownName, QStringLiteral("Neither true nor false is marked correct.")});
            return;
        }
        question.type = kTrueFalse;
        question.options = trueFalseOptions(*trueIsCorrect);
    } else if (type == QLatin1String("matching")) {
        if (pairs.isEmpty()) {
            read.skipped.append({shownName, QStringLiteral("A matching question needs at least one pair.")});
            return;
        }
        question.type = kMatching;
        question.options = pairOptions(pairs);
    } else if (type == QLatin1String("shortanswer")) {
        question.type = kShortAnswer;
    } else if (type == QLatin1String("essay")) {
        question.type = kEssay;
    } else {
        read.skipped.append({shownName, QStringLiteral("Questions of the type \u201c%1\u201d are skipped.").arg(type)});
        return;
    }
    read.questions.append(question);
}

QuestionFileRead readMoodleXml(const QByteArray &bytes)
{
    QuestionFileRead read;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // Looks for <question> at whatever depth the reader has reached. Since readXmlQuestion
        // consumes the whole element, the next step goes on behind it.
        if (xml.isStartElement() && xml.name() == QLatin1String("question")) {
            readXmlQuestion(xml, read);
        }
    }
    // atEnd is also true after a parse error, so the loop stops there and the error is reported
    // once. The line has no name because it concerns the file and not one question.
    if (xml.hasError()) {
        read.skipped.append({QString(), QStringLiteral("The file is not well-formed XML (line %1): %2")
                                            .arg(xml.lineNumber())
                                            .arg(xml.errorString())});
    }
    return read;
}

// --- spreadsheets

QList<QStringList> csvRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Tells a row with content from a blank line even when the current field is empty: a lone
    // comma or a pair of quotes begins a row, while a blank line gives none.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one, so "a ""b""" is read as a "b".
                // Commas and line breaks are plain text until the closing quote.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            if (any || !field.isEmpty()) {
                row.append(field);
                rows.append(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field.append(c);
            any = true;
        }
    }
    // A last row without a line break at its end is still waiting here.
    if (any || !field.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

std::optional<QString> spreadsheetKind(const QString &word)
{
    // Keys must be lower case with single spaces, because the cell is brought to that form before
    // the lookup: "  Multiple   Choice " finds "multiple choice".
    static const QHash<QString, QString> kinds{
        {QStringLiteral("multiple choice"), kSingle}, {QStringLiteral("multichoice"), kSingle},
        {QStringLiteral("mcq"), kSingle},             {QStringLiteral("single choice"), kSingle},
        {QStringLiteral("select all"), kMultiple},    {QStringLiteral("select all that apply"), kMultiple},
        {QStringLiteral("multiple select"), kMultiple}, {QStringLiteral("true/false"), kTrueFalse},
        {QStringLiteral("true false"), kTrueFalse},   {QStringLiteral("truefalse"), kTrueFalse},
        {QStringLiteral("matching"), kMatching},      {QStringLiteral("short answer"), kShortAnswer},
        {QStringLiteral("shortanswer"), kShortAnswer}, {QStringLiteral("essay"), kEssay},
    };
    const auto found = kinds.constFind(word.simplified().toLower());
    return found == kinds.cend() ? std::nullopt : std::optional<QString>(*found);
}

QStringList pipeList(const QString &cell)
{
    QStringList items;
    for (const QString &item : cell.split(QLatin1Char('|'))) {
        if (!item.trimmed().isEmpty()) {
            items.append(item.trimmed());
        }
    }
    return items;
}

QuestionFileRead readSpreadsheetRows(const QList<QStringList> &rows)
{
    QuestionFileRead read;
    if (rows.isEmpty()) {
        return read;
    }
    // Maps the lower-case header to its place, so columns may come in any order. When a header
    // occurs twice, the later column wins.
    QHash<QString, qsizetype> columns;
    for (qsizetype i = 0; i < rows.first().size(); ++i) {
        columns.insert(rows.first().at(i).trimmed().toLower(), i);
    }
    if (!columns.contains(QStringLiteral("type")) || !columns.contains(QStringLiteral("text"))) {
        read.skipped.append({QString(), QStringLiteral("The first row must name the columns type and text.")});
        return read;
    }
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        const auto cell = [&](const QString &column) {
            const qsizetype at = columns.value(column, -1);
            // Rows may be shorter than the header, and optional columns may be absent; both read
            // as an empty cell.
            return at >= 0 && at < row.size() ? row.at(at).trimmed() : QString();
        };
        if (std::all_of(row.cbegin(), row.cend(), [](const QString &value) { return value.trimmed().isEmpty(); })) {
            continue;
        }
        const QString name = cell(QStringLiteral("name"));
        const QString text = cell(QStringLiteral("text"));
        // Without name and text the row number identifies the line. r starts at 1 behind the
        // header, so the first question is "Row 2".
        const QString shownName = nameFor(name, text.isEmpty() ? QStringLiteral("Row %1").arg(r + 1) : text);
        const std::optional<QString> kind = spreadsheetKind(cell(QStringLiteral("type")));
        if (!kind) {
            read.skipped.append({shownName, QStringLiteral("Questions of the type \u201c%1\u201d are skipped.")
                                                .arg(cell(QStringLiteral("type")))});
            continue;
        }
        if (text.isEmpty()) {
            read.skipped.append({shownName, QStringLiteral("The question has no text.")});
            continue;
        }
        ImportedQuestion question{name, *kind, paragraph(text)};
        bool ok = false;
        const int points = cell(QStringLiteral("points")).toInt(&ok);
        question.points = ok && points >= 1 ? points : 1;
        const QString explanation = cell(QStringLiteral("explanation"));
        question.explanation = explanation.isEmpty() ? QString() : paragraph(explanation);
        if (*kind == kSingle || *kind == kMultiple) {
            QStringList options = pipeList(cell(QStringLiteral("options")));
            // The numbered columns are followed from option1 up to the first number missing from
            // the header; with option1 and option3 alone, only option1 is read. An empty cell is
            // passed over without ending the count. These options follow those of the "options"
            // cell.
            for (int n = 1; columns.contains(QStringLiteral("option%1").arg(n)); ++n) {
                const QString option = cell(QStringLiteral("option%1").arg(n));
                if (!option.isEmpty()) {
                    options.append(option);
                }
            }
            QStringList correct;
            for (const QString &answer : pipeList(cell(QStringLiteral("correct")))) {
                correct.append(answer.toLower());
            }
            for (const QString &option : options) {
                // Correct answers are named by their text, not by number or letter, and compared
                // without regard to case.
                question.options.append(ImportedOption{option, correct.contains(option.toLower())});
            }
            const std::optional<QString> choice = choiceKind(question.options, *kind == kSingle);
            if (!choice) {
                read.skipped.append({shownName, QStringLiteral("Give two options or more and name the correct ones.")});
                continue;
            }
            // May differ from the kind the row asked for: "multiple choice" with two correct
            // answers ends up as MCQ_MULTIPLE.
            question.type = *choice;
        } else if (*kind == kTrueFalse) {
            const std::optional<bool> truth = trueFalseWord(cell(QStringLiteral("correct")));
            if (!truth) {
                read.skipped.append({shownName, QStringLiteral("Give TRUE or FALSE as the correct answer.")});
                continue;
            }
            question.options = trueFalseOptions(*truth);
        } else if (*kind == kMatching) {
            QList<std::pair<QString, QString>> pairs;
            for (const QString &item : pipeList(cell(QStringLiteral("pairs")))) {
                if (const auto pair = splitPair(item)) {
                    pairs.append(*pair);
                }
            }
            if (pairs.isEmpty()) {
                read.skipped.append({shownName, QStringLiteral("Give at least one pair as prompt -> answer.")});
                continue;
            }
            question.options = pairOptions(pairs);
        }
        read.questions.append(question);
    }
    return read;
}

QuestionFileRead readCsv(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in the text would become part of the first header, and a first column
    // "type" would then not be found.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return readSpreadsheetRows(csvRows(text));
}

QuestionFileRead readXlsx(const QByteArray &bytes)
{
    try {
        const WorkbookSheet sheet = readWorkbook(bytes, 8LL * 1024 * 1024);
        QList<QStringList> rows;
        for (const WorkbookRow &row : sheet.rows) {
            rows.append(row.cells);
        }
        return readSpreadsheetRows(rows);
    } catch (const WorkbookError &error) {
        QuestionFileRead read;
        read.skipped.append({QString(), error.message()});
        return read;
    }
}

} // namespace

// Only the ending of the name counts, not the content: "Quiz.XML" is Moodle XML, and a .txt file
// is read as GIFT.
std::optional<QuestionFileKind> questionFileKindOf(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QStringLiteral(".gift")) || lower.endsWith(QStringLiteral(".txt"))) {
        return QuestionFileKind::gift;
    }
    if (lower.endsWith(QStringLiteral(".xml"))) {
        return QuestionFileKind::moodleXml;
    }
    if (lower.endsWith(QStringLiteral(".csv"))) {
        return QuestionFileKind::csv;
    }
    if (lower.endsWith(QStringLiteral(".xlsx"))) {
        return QuestionFileKind::xlsx;
    }
    return std::nullopt;
}

QuestionFileRead readQuestionFile(QuestionFileKind kind, const QByteArray &bytes)
{
    // There is no default branch, so a compiler can warn when a new kind is added without a
    // reader. The empty result below covers values outside the enumeration.
    switch (kind) {
    case QuestionFileKind::gift:
        return readGift(bytes);
    case QuestionFileKind::moodleXml:
        return readMoodleXml(bytes);
    case QuestionFileKind::csv:
        return readCsv(bytes);
    case QuestionFileKind::xlsx:
        return readXlsx(bytes);
    }
    return {};
}

} // namespace vardek::test
