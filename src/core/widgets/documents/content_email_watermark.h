#pragma once

// The e-mail watermark: protected course material is stamped with the signed-in user's e-mail at
// 45 degrees. Four tools share one look and one tiling rule:
// - ContentEmailWatermark: an overlay widget laid over a protected screen (ignores the pointer,
//   hidden from accessibility, paints in logical pixels);
// - PageEmailWatermark: a page painter of the document viewer (paints in PDF units, so the stamp
//   scrolls and zooms with the page);
// - contentEmailWatermarkScript: a script that a web view injects to draw the same stamp;
// - stampStyle: the text style of the painted stamps.
// The e-mail comes from the caller (features/auth/application/session_email.h binds it to the
// session): trimmed, and nothing is stamped when it is empty.

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <QWidget>

class QPainter;

namespace vardek {

struct StampStyle {
    QFont font;
    QColor color;
    friend bool operator==(const StampStyle &a, const StampStyle &b)
    {
        return a.font == b.font && a.color == b.color;
    }
};

// Tile geometry shared by the overlay and the page stamp.
struct EmailTileGeometry {
    static constexpr double kStrideScale = 1.73205080757;
    static constexpr double kRowPitch = 166.27687752672; // 96 × the stride scale
    static constexpr double kColumnGap = 112;

    // (text width + 112) × the stride scale.
    static double columnPitch(double textWidth) { return (textWidth + kColumnGap) * kStrideScale; }
    // √(w² + h²) + the column pitch.
    static double reach(QSizeF area, double columnPitch);
    // The top-left corners of the stamps, in the area's rotated frame (origin at the centre):
    // rows from −R while y < R, each from −R (plus half a pitch on odd rows) while x < R.
    static QList<QPointF> tileOrigins(QSizeF area, double textWidth);
};

// 14 px, weight 500, letter spacing 0.2; white at 10 % on a dark scheme, 0xFF171717 at 9 %
// otherwise.
StampStyle stampStyle(bool darkScheme);
// The scheme of a widget's palette (its window colour is dark).
bool isDarkScheme(const QWidget &widget);

// Draws the tile grid into a painter whose origin is already at the area's centre and rotated.
void paintEmailTiles(QPainter &painter, QSizeF area, const QStaticText &stamp, double textWidth);

// The overlay painter: a fresh layout at each paint.
class RepeatingEmailWatermarkPainter {
public:
    RepeatingEmailWatermarkPainter(QString email, StampStyle style);
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const RepeatingEmailWatermarkPainter &old) const
    {
        return email_ != old.email_ || !(style_ == old.style_);
    }

private:
    QString email_;
    StampStyle style_;
};

// The overlay. Transparent for the mouse, hidden from accessibility; a zero-size, hidden widget
// while the e-mail is empty. Its owner keeps it over the protected content, filling it.
class ContentEmailWatermark : public QWidget {
    Q_OBJECT
public:
    explicit ContentEmailWatermark(QWidget *parent = nullptr);
    void setEmail(const QString &email);
    QString email() const { return email_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString email_;
};

// A stamp painted into every PDF page, laid out once.
class PageEmailWatermark {
public:
    PageEmailWatermark(QString email, StampStyle style);

    const QString &email() const { return email_; }
    const StampStyle &style() const { return style_; }
    // pageRect: the page on screen; pageSize: its width and height in PDF units.
    void paintPageBox(QPainter &painter, const QRectF &pageRect, QSizeF pageSize) const;

private:
    QString email_;
    StampStyle style_;
    QStaticText stamp_;
    double textWidth_ = 0;
};

// The web-page stamp script for an e-mail; "" when the trimmed e-mail is empty. The e-mail goes
// into the script as a JSON string literal with "<", ">", "&" and the line separators escaped too,
// so no text closes the script element or changes the code.
QString contentEmailWatermarkScript(const QString &email);

} // namespace vardek
