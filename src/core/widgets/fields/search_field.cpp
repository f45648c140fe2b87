/*
 * Turns a QLineEdit into a boxed or an underlined search field. The edit itself draws its fill,
 * text and cursor through a style sheet, margins and palette, while a transparent child laid over
 * it paints the border or underline and the search icon. The overlay asks for the look at each
 * paint, so a focus change needs only a repaint of it. searchFieldDecoration() and AppSearchField
 * share the boxed path, and AppLineSearch sets up its own.
 */
#include "core/widgets/fields/search_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/fields/select_field_glyphs.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>

namespace vardek {

namespace {

// The painted parts of a search field, drawn over it: the border (or underline) and the icon.
// It takes no pointer input and follows the field's size, focus and enabled state.
class SearchFieldOverlay : public QWidget {
public:
    using Painter = std::function<void(QPainter &, const QLineEdit &)>;

    SearchFieldOverlay(QLineEdit *field, Painter painter) : QWidget(field), field_(field), painter_(std::move(painter))
    {
        setObjectName(QStringLiteral("searchFieldOverlay"));
        // Clicks go through to the field, so they still place the cursor and select text.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The field may already have its size and be visible, so the first geometry and show()
        // cannot wait for an event.
        setGeometry(field->rect());
        field->installEventFilter(this);
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == field_) {
            switch (event->type()) {
            case QEvent::Resize:
                setGeometry(field_->rect());
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::EnabledChange:
                // These changes alter the look without changing the size, so the overlay must ask
                // for its own repaint.
                update();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter_(painter, *field_);
    }

private:
    QLineEdit *field_;
    Painter painter_;
};

// Sets a field's own style sheet so that the field itself draws only its fill, text and cursor.
void styleFieldBox(QLineEdit *field, const QColor &fill, qreal radius, const QMargins &padding, const AppTextStyle &text,
                   const QColor &placeholder)
{
    // Each arg() call fills the lowest numbers left, so the order matters; the last call fills %3,
    // used twice, and %4.
    field->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: none; border-radius: %2px; "
                                        "padding: 0; color: %3; selection-background-color: %4; "
                                        "selection-color: %3; }")
                             .arg(AppColorMath::css(fill))
                             .arg(radius)
                             .arg(AppColorMath::css(text.color),
                                  AppColorMath::css(AppColorMath::alphaBlend(
                                      AppColorMath::withOpacity(AppColors::accent, 0.4), AppColors::white))));
    // Space for the icon comes from these margins, since the sheet sets the padding to 0.
    field->setTextMargins(padding);
    field->setFont(text.font);
    QPalette palette = field->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    field->setPalette(palette);
}

void paintBoxedSearch(QPainter &painter, const QLineEdit &field, bool compact)
{
    const SearchFieldLook look = searchFieldLook(compact, field.hasFocus(), field.isEnabled());
    if (!look.border.isNone()) {
        // The pen is centred on its path: a 2 px border moved in by 1 stays inside the field, and
        // the radius is cut by the same amount to keep the outer corner at look.radius.
        const qreal half = look.border.width / 2;
        painter.setPen(QPen(look.border.color, look.border.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(field.rect()).adjusted(half, half, -half, -half), look.radius - half,
                                look.radius - half);
    }
    const QRectF iconBox(0, 0, look.iconBoxWidth, field.height());
    paintFieldGlyph(painter, FieldGlyph::search,
                    QRectF(iconBox.center().x() - look.iconSize / 2.0, iconBox.center().y() - look.iconSize / 2.0,
                           look.iconSize, look.iconSize),
                    look.iconColor);
}

void applyBoxedLook(QLineEdit *field, bool compact)
{
    // The style sheet is built for the unfocused, enabled state; changes of focus and enabling are
    // shown by the overlay, which asks for the look again.
    const SearchFieldLook look = searchFieldLook(compact, false, true);
    // The icon box replaces the left padding.
    const QMargins text(look.iconBoxWidth, look.padding.top(), look.padding.right(), look.padding.bottom());
    styleFieldBox(field, look.fill, look.radius, text, look.textStyle, AppColors::textFaint);
    const int natural = text.top() + QFontMetrics(look.textStyle.font).height() + text.bottom();
    // With no fixed height in the look, margins of 10 and text 20 high give 40.
    field->setFixedHeight(look.fixedHeight > 0 ? look.fixedHeight : natural);
    // Found by name because the class has no Q_OBJECT, so by type it would match any child widget.
    // Without the removal a second call would stack two overlays, the older one still painting
    // with the old compact value.
    auto *overlay = field->findChild<SearchFieldOverlay *>(QStringLiteral("searchFieldOverlay"),
                                                           Qt::FindDirectChildrenOnly);
    delete overlay;
    new SearchFieldOverlay(field,
                           [compact](QPainter &painter, const QLineEdit &f) { paintBoxedSearch(painter, f, compact); });
}

// A 2 px text cursor for one widget, on top of the application's style.
class WideCursorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TextCursorWidth) {
            return lineSearchLook(false).cursorWidth;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

void searchFieldDecoration(QLineEdit *field, const QString &hint)
{
    field->setPlaceholderText(hint);
    applyBoxedLook(field, false);
}

AppSearchField::AppSearchField(const QString &hint, bool compact, QWidget *parent) : QLineEdit(parent), compact_(compact)
{
    setPlaceholderText(hint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyLook();
}

void AppSearchField::setCompact(bool compact)
{
    // Applying the look again would rebuild the overlay and replace a fixed height set by the
    // owner, so an unchanged mode does nothing.
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    applyLook();
}

SearchFieldLook AppSearchField::look() const
{
    return searchFieldLook(compact_, hasFocus(), isEnabled());
}

void AppSearchField::applyLook()
{
    applyBoxedLook(this, compact_);
}

AppLineSearch::AppLineSearch(const QString &hint, QWidget *parent) : QLineEdit(parent)
{
    const LineSearchLook look = lineSearchLook(false);
    setPlaceholderText(hint);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleFieldBox(this, AppColors::transparent, 0,
                  QMargins(look.iconBoxWidth, look.padding.top(), look.padding.right(), look.padding.bottom()),
                  look.textStyle, look.hintColor);
    auto *cursorStyle = new WideCursorStyle;
    // setStyle() does not take ownership, so the field becomes the parent that deletes the style.
    cursorStyle->setParent(this);
    setStyle(cursorStyle);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, look.cursorColor);
    setPalette(palette);

    new SearchFieldOverlay(this, [](QPainter &painter, const QLineEdit &field) {
        const LineSearchLook current = lineSearchLook(field.hasFocus());
        const qreal width = current.underlineWidth;
        // Along the bottom edge: a 2 px line in a field 40 high starts at y = 38.
        painter.fillRect(QRectF(0, field.height() - width, field.width(), width), current.underline);
        const QRectF iconBox(0, 0, current.iconBoxWidth, field.height());
        paintFieldGlyph(painter, FieldGlyph::search,
                        QRectF(iconBox.center().x() - current.iconSize / 2.0,
                               iconBox.center().y() - current.iconSize / 2.0, current.iconSize, current.iconSize),
                        current.iconColor);
    });
}

LineSearchLook AppLineSearch::look() const
{
    return lineSearchLook(hasFocus());
}

QSize AppLineSearch::sizeHint() const
{
    const LineSearchLook current = look();
    const int text = current.padding.top() + QFontMetrics(current.textStyle.font).height() + current.padding.bottom();
    // The vertical policy is Fixed, so this height is the one a layout gives the field: text 20
    // high with margins of 8 gives 36, or minHeight if that is larger.
    return {QLineEdit::sizeHint().width(), std::max(current.minHeight, text)};
}

QSize AppLineSearch::minimumSizeHint() const
{
    // Beyond the icon column, 40 px stay for the text and its right margin.
    return {look().iconBoxWidth + 40, sizeHint().height()};
}

} // namespace vardek
