#pragma once

// AppTones: the eleven semantic colours that screens read instead of fixed colours (success,
// warning, danger, information and neutral text with their backgrounds).
//
// A subtree can carry its own tones: AppTonesContext::setTones(widget, tones). Widgets read the
// tones of their nearest ancestor (themselves included) that carries some, else the defaults:
//
//   const AppTones tones = AppTonesContext::tones(this);
//   painter.setPen(tones.success);

#include <QColor>
#include <QMetaType>

#include <array>

class QVariant;
class QWidget;

namespace vardek {

struct AppTones {
    QColor success;
    QColor successBackground;
    QColor warning;
    QColor warningBackground;
    QColor danger;
    QColor dangerBackground;
    QColor info;
    QColor infoStrong;
    QColor infoBackground;
    QColor neutral;
    QColor neutralBackground;

    // The built-in tones of the theme.
    static AppTones defaults();

    // Each of the eleven colours blended linearly with the same colour of `other` at t.
    AppTones lerp(const AppTones &other, qreal t) const;
    // As above when `other` holds AppTones; any other value gives this record unchanged.
    AppTones lerp(const QVariant &other, qreal t) const;

    // The eleven colours in the order of the fields.
    std::array<QColor, 11> colors() const;

    friend bool operator==(const AppTones &a, const AppTones &b) { return a.colors() == b.colors(); }
};

class AppTonesContext {
public:
    // The tones of the nearest widget from `widget` up its parent chain that carries an override;
    // the defaults when none does (or `widget` is null).
    static AppTones tones(const QWidget *widget);

    // Gives `widget` and everything below it these tones, and repaints that subtree.
    static void setTones(QWidget *widget, const AppTones &tones);
    static void clearTones(QWidget *widget);
};

} // namespace vardek

Q_DECLARE_METATYPE(vardek::AppTones)
