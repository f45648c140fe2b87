#include "core/widgets/html/html_editor_rules.h"

#include "core/html/html_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vardek {

namespace {

const QRegularExpression &allowedTags(bool allowTables)
{
    static const QString base = QStringLiteral("</?(p|br|b|strong|i|em|u|ul|ol|li|a|img|span|div|h[1-6]|blockquote|hr");
    static const QString tables = QStringLiteral("|table|thead|tbody|tfoot|tr|th|td|caption|colgroup|col");
    static const QString tail = QStringLiteral(")(\\s[^>]*)?>");
    static const QRegularExpression withTables(base + tables + tail, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression withoutTables(base + tail, QRegularExpression::CaseInsensitiveOption);
    return allowTables ? withTables : withoutTables;
}

} // namespace

bool htmlSupportsVisualEditing(const QString &html, bool allowTables)
{
    static const QRegularExpression openTag(QStringLiteral("<[a-zA-Z]"));
    QString rest = html;
    rest.remove(allowedTags(allowTables));
    return !rest.contains(openTag);
}

QString visualPageContent(const QString &html)
{
    return stripUnsafeMoodleMarkup(html);
}

QString normalizeVisualHtml(const QString &html)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    QString compact = html;
    compact.remove(space);
    compact = compact.toLower();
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
    const EditorScrollSplit split = splitEditorScroll(delta, known_, max_, top_);
    if (split.editorDelta.isNull()) {
        return {split.parentDelta, std::nullopt};
    }
    top_ = std::clamp(top_ + split.editorDelta.y(), 0.0, std::max(0.0, max_));
    ++epoch_;
    return {split.parentDelta, Command{split.editorDelta, epoch_}};
}

void EditorScrollState::note(double top, double max, std::optional<int> confirmEpoch)
{
    max_ = std::max(0.0, max);
    const bool confirms = confirmEpoch && *confirmEpoch == epoch_;
    if (epoch_ == confirmedEpoch_ || confirms) {
        top_ = std::clamp(top, 0.0, max_);
        if (confirms) {
            confirmedEpoch_ = *confirmEpoch;
        }
    } else {
        top_ = std::clamp(top_, 0.0, max_);
    }
    known_ = true;
}

void EditorScrollState::reset()
{
    top_ = 0;
    max_ = 0;
    known_ = false;
    ++epoch_;
    confirmedEpoch_ = epoch_;
}

} // namespace vardek
