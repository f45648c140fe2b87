/*
 * Draws the brand mark, the logo and the user avatar with one and the same widget, a soft accent
 * pill with centred text, whose size and text the factory functions work out from their arguments.
 */
#include "core/widgets/side_rail_brand_stand_ins.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QWidget>

namespace vardek {

namespace {

class StandIn : public QWidget {
public:
    StandIn(QSize size, QString letter, QWidget *parent) : QWidget(parent), letter_(std::move(letter))
    {
        resize(size);
    }
    // Reports the current size, so a layout asks for the size the constructor set.
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::accentSoft);
        // Half the height as the radius rounds the ends fully: a square becomes a circle, a wider
        // widget a pill.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(AppColors::accentStrong);
        painter.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

} // namespace

QWidget *createBrandMark(double size, QWidget *parent)
{
    return new StandIn(QSize(int(size), int(size)), QStringLiteral("V"), parent);
}

QWidget *createBrandLogo(double height, QWidget *parent)
{
    // Multiplied before the cut to int: a height of 36 gives 220 by 36.
    return new StandIn(QSize(int(height * 2200 / 360), int(height)), QStringLiteral("Vardek"), parent);
}

QWidget *createUserAvatar(const QString &label, double size, QWidget *parent)
{
    // A label of nothing but spaces gives the question mark.
    const QString letter = label.trimmed().isEmpty() ? QStringLiteral("?") : label.trimmed().left(1).toUpper();
    return new StandIn(QSize(int(size), int(size)), letter, parent);
}

} // namespace vardek
