/*
 * Places a page's title, optional subtitle and trailing view by hand, without a QLayout. place()
 * works out every rectangle and the total height for a given width without touching any widget;
 * relayout() applies the result at the present width, while heightForWidth() and sizeHint() take
 * only the height, so the room asked of the parent layout agrees with the placement. Changes of
 * text, style, insets or trailing view must end in relayout(). The texts are broken into lines by
 * the same routine for measuring and for painting.
 */
#include "core/widgets/pages/page_header.h"

#include "core/widgets/pages/page_header_style.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vardek {

// Wrapped text in a style whose line height is a multiple of its size: each line's box is that
// high, with the glyphs centred in it.
class PageHeaderText : public QWidget {
public:
    explicit PageHeaderText(QWidget *parent) : QWidget(parent) {}

    // Only repaints. The new text may need another height, so the header has to run relayout()
    // afterwards.
    void setText(const QString &text)
    {
        text_ = text;
        update();
    }
    QString text() const { return text_; }

    void setStyle(const AppTextStyle &style)
    {
        style_ = style;
        update();
    }

    int heightFor(int width) const
    {
        // Rounded up so that the last line is not cut: three lines of 31.5 px make 94.5, so 95.
        // Empty text is handled apart because lines() still returns one line for it.
        return text_.isEmpty() ? 0 : int(std::ceil(lines(width).size() * lineHeight()));
    }

    // The natural width of the longest line when nothing wraps.
    int naturalWidth() const
    {
        int widest = 0;
        for (const QString &line : text_.split(QLatin1Char('\n'))) {
            QTextLayout layout(line, style_.font);
            layout.beginLayout();
            const QTextLine textLine = layout.createLine();
            // The line was given no width, so endLayout() lays it out unbounded; its natural width
            // can be read only after that.
            layout.endLayout();
            widest = std::max(widest, int(std::ceil(textLine.isValid() ? textLine.naturalTextWidth() : 0)));
        }
        return widest;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(style_.color);
        const double lh = lineHeight();
        double top = 0;
        painter.setFont(style_.font);
        for (const Line &line : lines(width())) {
            const double glyphs = line.ascent + line.descent;
            // drawText() takes the baseline, so half the spare height goes above the ascent: a 42
            // px box with 38 px of glyphs, 30 of them ascent, puts the baseline at 2 + 30 = 32.
            // Glyphs taller than the box make the offset negative and overlap both edges evenly.
            painter.drawText(QPointF(0, top + (lh - glyphs) / 2 + line.ascent), line.text);
            top += lh;
        }
    }

private:
    struct Line {
        QString text;
        double ascent = 0;
        double descent = 0;
    };

    double lineHeight() const { return style_.lineHeightPx(); }

    QList<Line> lines(int width) const
    {
        QList<Line> result;
        // Each newline starts a new paragraph, and a blank paragraph still yields one line, so
        // empty lines keep their height.
        for (const QString &paragraph : text_.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, style_.font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // place() can pass a column 0 px wide, hence the lower limit. The width must be
                // set before the next createLine(), which goes on from where this line ends.
                line.setLineWidth(std::max(1, width));
                result.append(Line{paragraph.mid(line.textStart(), line.textLength()).trimmed(), line.ascent(),
                                   line.descent()});
            }
            layout.endLayout();
        }
        return result;
    }

    QString text_;
    AppTextStyle style_;
};

AppPageHeader::AppPageHeader(const QString &title, QWidget *parent)
    : QWidget(parent), title_(new PageHeaderText(this)), subtitle_(new PageHeaderText(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    title_->setStyle(pageHeaderTitleStyle(false));
    subtitle_->setStyle(pageHeaderSubtitleStyle());
    subtitle_->hide();
    // Comes last because it runs relayout(), which measures with the styles set above.
    setTitle(title);
}

void AppPageHeader::setTitle(const QString &title)
{
    title_->setText(title);
    relayout();
}

QString AppPageHeader::title() const
{
    return title_->text();
}

void AppPageHeader::setSubtitle(const QString &subtitle)
{
    subtitle_->setText(subtitle);
    // place() goes by the text and not by visibility, so both must use the same test for
    // emptiness.
    subtitle_->setVisible(!subtitle.isEmpty());
    relayout();
}

QString AppPageHeader::subtitle() const
{
    return subtitle_->text();
}

void AppPageHeader::setTrailing(QWidget *trailing)
{
    // Without this check, setting the present view again would delete it and then go on using it.
    if (trailing == trailing_) {
        return;
    }
    delete trailing_;
    trailing_ = trailing;
    if (trailing_) {
        trailing_->setParent(this);
        // setParent() hides the widget, so it has to be shown again.
        trailing_->show();
    }
    relayout();
}

void AppPageHeader::setCompact(bool compact)
{
    compact_ = compact;
    title_->setStyle(pageHeaderTitleStyle(compact));
    relayout();
}

void AppPageHeader::setInsets(const QMargins &insets)
{
    insets_ = insets;
    relayout();
}

bool AppPageHeader::trailingBelow() const
{
    // Unlike in place(), the width is not held at 0 here; a negative one is under the limit just
    // the same, so both agree.
    return pageHeaderTrailingBelow(width() - insets_.left() - insets_.right(), trailing_ != nullptr);
}

AppPageHeader::Placement AppPageHeader::place(int width) const
{
    Placement placement;
    const int available = std::max(0, width - insets_.left() - insets_.right());
    const bool below = pageHeaderTrailingBelow(available, trailing_ != nullptr);
    const QSize trailingSize = preferredTrailingSize().boundedTo(QSize(available, QWIDGETSIZE_MAX));

    // Beside the texts, the trailing view takes its width off the column: 800 available and a 120
    // px view leave 680 for the texts. Below them, the column keeps the full width.
    const int columnWidth = below || !trailing_ ? available : std::max(0, available - trailingSize.width());
    const int left = insets_.left();
    int y = insets_.top();
    placement.title = QRect(left, y, columnWidth, title_->heightFor(columnWidth));
    y += placement.title.height();
    if (!subtitle_->text().isEmpty()) {
        y += AppPageHeaderMetrics::subtitleGap;
        placement.subtitle = QRect(left, y, columnWidth, subtitle_->heightFor(columnWidth));
        y += placement.subtitle.height();
    }
    int bottom = y;
    if (trailing_) {
        if (below) {
            placement.trailing = QRect(QPoint(left, y + AppPageHeaderMetrics::trailingGapBelow), trailingSize);
        } else {
            placement.trailing = QRect(QPoint(left + available - trailingSize.width(), insets_.top()), trailingSize);
        }
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: top 12 and height
        // 40 give 51, so the edge is 52. The maximum keeps a view taller than the texts within the
        // header.
        bottom = std::max(bottom, placement.trailing.bottom() + 1);
    }
    placement.height = bottom + insets_.bottom();
    return placement;
}

void AppPageHeader::relayout()
{
    const Placement placement = place(width());
    title_->setGeometry(placement.title);
    subtitle_->setGeometry(placement.subtitle);
    if (trailing_) {
        trailing_->setGeometry(placement.trailing);
    }
    updateGeometry();
}

QSize AppPageHeader::preferredTrailingSize() const
{
    // Within the view's own limits: a fixed-size widget without a layout has no size hint.
    return trailing_ ? trailing_->sizeHint().expandedTo(trailing_->minimumSize()).boundedTo(trailing_->maximumSize())
                     : QSize();
}

int AppPageHeader::heightForWidth(int width) const
{
    return place(width).height;
}

QSize AppPageHeader::sizeHint() const
{
    int width = std::max(title_->naturalWidth(), subtitle_->naturalWidth());
    if (trailing_) {
        width += preferredTrailingSize().width();
    }
    width += insets_.left() + insets_.right();
    // The width assumes unwrapped texts with the view beside them, but the height follows the
    // usual rule: a 300 px title and a 120 px view ask for 420, which is under 600, so the height
    // counts the view below.
    return {width, heightForWidth(width)};
}

QSize AppPageHeader::minimumSizeHint() const
{
    // Lets a layout squeeze the header below its natural width; the texts then wrap.
    return {insets_.left() + insets_.right(), 0};
}

void AppPageHeader::resizeEvent(QResizeEvent *)
{
    relayout();
}

} // namespace vardek
