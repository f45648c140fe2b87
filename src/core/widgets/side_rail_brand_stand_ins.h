#pragma once

// Stand-ins for the brand images and the letter avatar until those widgets are available.

#include <QString>

class QWidget;

namespace vardek {

QWidget *createBrandMark(double size, QWidget *parent);
QWidget *createBrandLogo(double height, QWidget *parent);
QWidget *createUserAvatar(const QString &label, double size, QWidget *parent);

} // namespace vardek
