/*
 * Applies a text style to a QLabel and remembers the plain text in a dynamic property. QLabel has
 * no line height of its own, so styles with one go through an HTML wrapper, and styledTextOf()
 * reads the property instead of that markup.
 */
#include "core/widgets/base/kit_label.h"

namespace vardek {

namespace {
const char *const plainTextProperty = "vardekPlainText";
} // namespace

void setStyledText(QLabel *label, const QString &text, const AppTextStyle &style)
{
    label->setProperty(plainTextProperty, text);
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label->setPalette(palette);
    if (style.lineHeight) {
        // The alignment is copied into the markup, so set it on the label before calling this.
        label->setTextFormat(Qt::RichText);
        // Alignment inside rich text follows the label's own alignment.
        const Qt::Alignment horizontal = label->alignment() & Qt::AlignHorizontal_Mask;
        const QString align = horizontal & Qt::AlignHCenter ? QStringLiteral("center")
                              : horizontal & Qt::AlignRight ? QStringLiteral("right")
                                                            : QStringLiteral("left");
        // Escaping comes first; otherwise the <br> tags would be escaped too and show as text.
        QString escaped = text.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // The factor becomes a whole percentage: 1.4 gives 140%.
        label->setText(QStringLiteral("<div style=\"line-height:%1%; text-align:%2\">%3</div>")
                           .arg(qRound(*style.lineHeight * 100))
                           .arg(align, escaped));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
}

QString styledTextOf(const QLabel *label)
{
    const QVariant plain = label->property(plainTextProperty);
    // Labels styled elsewhere lack the property and give their own text.
    return plain.isValid() ? plain.toString() : label->text();
}

QLabel *styledLabel(const QString &text, const AppTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setStyledText(label, text, style);
    return label;
}

} // namespace vardek
