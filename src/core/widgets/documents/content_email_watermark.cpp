/*
 * Covers content with faint, slanted repeats of an email address, on a widget, on a page drawn by
 * a QPainter, or in a web page through a script. Both painter routes lay the address out as static
 * text, move the origin to the centre of the area, rotate by 45 degrees and let paintEmailTiles()
 * stamp it at the points from EmailTileGeometry. The widget route does the layout on each paint,
 * while PageEmailWatermark does it once and keeps it. The script computes its own grid in the
 * browser and shares no geometry with the painters.
 */
#include "core/widgets/documents/content_email_watermark.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vardek {

// Half the diagonal would reach the corners from the centre at any angle; the full diagonal plus
// one column leaves room for text that starts outside the area and runs into it. An area of 300 by
// 400 gives 500 plus the pitch.
double EmailTileGeometry::reach(QSizeF area, double columnPitch)
{
    return std::sqrt(area.width() * area.width() + area.height() * area.height()) + columnPitch;
}

// Points are relative to the centre of the area, in the rotated coordinates of the painter. Both
// pitches must be positive, or the loops would not end.
QList<QPointF> EmailTileGeometry::tileOrigins(QSizeF area, double textWidth)
{
    QList<QPointF> origins;
    if (area.width() <= 0 || area.height() <= 0) {
        return origins;
    }
    const double c = columnPitch(textWidth);
    const double r = reach(area, c);
    int row = 0;
    for (double y = -r; y < r; y += kRowPitch, ++row) {
        // Odd rows shift by half a column so that the addresses do not line up: with a pitch of
        // 200 and a reach of 700, row 0 starts at -700 and row 1 at -600.
        for (double x = -r + (row % 2 == 1 ? c / 2 : 0); x < r; x += c) {
            origins.append(QPointF(x, y));
        }
    }
    return origins;
}

StampStyle stampStyle(bool darkScheme)
{
    QFont font;
    // The size is in pixels, not points, so the tiles do not depend on the screen's DPI.
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    QColor color = darkScheme ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x17, 0x17, 0x17);
    color.setAlphaF(darkScheme ? 0.10f : 0.09f);
    return StampStyle{font, color};
}

bool isDarkScheme(const QWidget &widget)
{
    // Lightness runs from 0 to 255, so the scheme counts as dark when the window colour lies in
    // the lower half.
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

void paintEmailTiles(QPainter &painter, QSizeF area, const QStaticText &stamp, double textWidth)
{
    // Tiles wholly outside the clip are not drawn (a page at a high zoom shows a few of them).
    const std::optional<QRectF> clip =
        painter.hasClipping() ? std::optional<QRectF>(painter.clipBoundingRect()) : std::nullopt;
    const QSizeF size(std::max(stamp.size().width(), textWidth), stamp.size().height());
    for (const QPointF &origin : EmailTileGeometry::tileOrigins(area, textWidth)) {
        // The clip's bounding rectangle comes in the painter's current coordinates, so it can be
        // compared with the origins even after rotation. It encloses the whole clip, so no visible
        // tile is lost; the margin of 4 allows for glyphs that overhang their box.
        if (clip && !clip->intersects(QRectF(origin, size).adjusted(-4, -4, 4, 4))) {
            continue;
        }
        painter.drawStaticText(origin, stamp);
    }
}

namespace {

QStaticText layOut(const QString &email, const StampStyle &style, double *width)
{
    QStaticText text(email);
    // Plain text keeps characters such as < from being read as markup, and the width of -1
    // prevents wrapping. The layout is prepared for this font, so callers set the same font on
    // their painter; with another one Qt would lay the text out again.
    text.setTextFormat(Qt::PlainText);
    text.setTextWidth(-1);
    text.prepare(QTransform(), style.font);
    *width = QFontMetricsF(style.font).horizontalAdvance(email);
    return text;
}

} // namespace

RepeatingEmailWatermarkPainter::RepeatingEmailWatermarkPainter(QString email, StampStyle style)
    : email_(std::move(email)), style_(std::move(style))
{
}

void RepeatingEmailWatermarkPainter::paint(QPainter &painter, QSizeF size) const
{
    if (size.width() <= 0 || size.height() <= 0 || email_.isEmpty()) {
        return;
    }
    double width = 0;
    const QStaticText stamp = layOut(email_, style_, &width);
    painter.save();
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    // The order matters: moving to the centre first makes it the pivot of the rotation. For 300 by
    // 400 the pivot is (150, 200).
    painter.translate(size.width() / 2, size.height() / 2);
    painter.rotate(45);
    paintEmailTiles(painter, size, stamp, width);
    painter.restore();
}

ContentEmailWatermark::ContentEmailWatermark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("content-email-watermark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    // Stays hidden, even when the parent is shown, until setEmail() receives an address that is
    // not blank.
    hide();
}

void ContentEmailWatermark::setEmail(const QString &email)
{
    const QString trimmed = email.trimmed();
    // Compared after trimming, so a change in surrounding spaces alone causes no repaint.
    if (trimmed == email_) {
        return;
    }
    email_ = trimmed;
    setVisible(!email_.isEmpty());
    update();
}

bool ContentEmailWatermark::event(QEvent *event)
{
    // Decoration only: never a hover, tooltip or accessibility target.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis) {
        return true;
    }
    return QWidget::event(event);
}

void ContentEmailWatermark::paintEvent(QPaintEvent *)
{
    if (email_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Setting a clip also lets paintEmailTiles() skip the tiles outside the widget; without one it
    // draws them all.
    painter.setClipRect(rect());
    // The style is chosen on each paint, so a changed palette takes effect with the next repaint.
    RepeatingEmailWatermarkPainter(email_, stampStyle(isDarkScheme(*this))).paint(painter, size());
}

PageEmailWatermark::PageEmailWatermark(QString email, StampStyle style)
    : email_(std::move(email)), style_(std::move(style))
{
    stamp_ = layOut(email_, style_, &textWidth_);
}

void PageEmailWatermark::paintPageBox(QPainter &painter, const QRectF &pageRect, QSizeF pageSize) const
{
    // An empty or inverted rectangle draws nothing, and the check on the page width also guards
    // the division below.
    if (pageRect.left() >= pageRect.right() || pageRect.top() >= pageRect.bottom() || pageSize.width() <= 0
        || pageSize.height() <= 0 || email_.isEmpty()) {
        return;
    }
    painter.save();
    // Set before the transforms, because pageRect is in the caller's coordinates; intersecting
    // keeps any clip the caller already has.
    painter.setClipRect(pageRect, Qt::IntersectClip);
    painter.translate(pageRect.center());
    // The tiles are laid out in page units and scaled afterwards, so they keep their place on the
    // page at every zoom. A page 600 wide drawn 1200 wide gives 2, and the text doubles too. The
    // factor comes from the width alone, so pageRect should have the page's proportions.
    const double k = pageRect.width() / pageSize.width();
    painter.scale(k, k);
    painter.rotate(45);
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    paintEmailTiles(painter, pageSize, stamp_, textWidth_);
    painter.restore();
}

namespace {

// A JSON string literal that is also safe inside an HTML script element.
QString scriptStringLiteral(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        default:
            if (c < 0x20 || c == u'<' || c == u'>' || c == u'&' || c == 0x2028 || c == 0x2029) {
                out += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
            } else {
                out += ch;
            }
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Any box with the same id is removed first, so running the script again replaces the watermark.
// Each text turns about its own origin, unlike the painters' grid, which turns as a whole, so the
// grid here starts from the top-left corner and overshoots all sides by the reach. The text width
// is estimated from the length: 20 characters give 20 * 14 * 0.58 + 112 = 274.4, times the stride
// about 475. Every tile is drawn in a dark and a light fill, so one of them shows on either kind
// of background.
const char *const kScript = R"js((function () {
  var email = %1;
  var angle = 45;
  var id = "vardek-email-watermark";
  var old = document.getElementById(id);
  if (old && old.parentNode) { old.parentNode.removeChild(old); }
  var box = document.createElement("div");
  box.id = id;
  box.setAttribute("aria-hidden", "true");
  box.setAttribute("style", "position:fixed;inset:0;pointer-events:none;z-index:2147483647;overflow:hidden;user-select:none");
  var ns = "http://www.w3.org/2000/svg";
  var svg = document.createElementNS(ns, "svg");
  svg.setAttribute("width", "100%");
  svg.setAttribute("height", "100%");
  svg.setAttribute("pointer-events", "none");
  svg.setAttribute("style", "display:block;width:100%;height:100%;pointer-events:none");
  var group = document.createElementNS(ns, "g");
  group.setAttribute("pointer-events", "none");
  svg.appendChild(group);
  box.appendChild(svg);
  (document.body || document.documentElement).appendChild(box);
  function layout() {
    var w = box.clientWidth || window.innerWidth || 1280;
    var h = box.clientHeight || window.innerHeight || 720;
    svg.setAttribute("viewBox", "0 0 " + w + " " + h);
    while (group.firstChild) { group.removeChild(group.firstChild); }
    var fontSize = 14;
    var stride = 1.73205080757;
    var col = Math.max(email.length * fontSize * 0.58 + fontSize * 8, 140) * stride;
    var row = 96 * stride;
    var reach = Math.sqrt(w * w + h * h) + col;
    var fills = ["rgba(23,23,23,0.10)", "rgba(255,255,255,0.12)"];
    var i = 0;
    for (var y = -reach; y < h + reach; y += row, i++) {
      for (var x = -reach + (i % 2 === 1 ? col / 2 : 0); x < w + reach; x += col) {
        for (var f = 0; f < fills.length; f++) {
          var t = document.createElementNS(ns, "text");
          t.setAttribute("x", String(x));
          t.setAttribute("y", String(y));
          t.setAttribute("fill", fills[f]);
          t.setAttribute("font-size", String(fontSize));
          t.setAttribute("font-weight", "500");
          t.setAttribute("font-family", "Helvetica,Arial,sans-serif");
          t.setAttribute("pointer-events", "none");
          t.setAttribute("transform", "rotate(" + angle + " " + x + " " + y + ")");
          t.textContent = email;
          group.appendChild(t);
        }
      }
    }
  }
  layout();
  window.addEventListener("resize", layout);
})();)js";

} // namespace

QString contentEmailWatermarkScript(const QString &email)
{
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    // The literal brings its own quotes, so %1 stands bare in the script. The other percent signs
    // there have no digit directly after them, so arg() leaves them alone.
    return QString::fromUtf8(kScript).arg(scriptStringLiteral(trimmed));
}

} // namespace vardek
