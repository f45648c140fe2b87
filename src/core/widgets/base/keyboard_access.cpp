/*
 * Gives a plain widget keyboard focus, a focus ring and an accessible press without subclassing
 * it. install() attaches a KeyboardAccess child that filters the target's events and stores its
 * own pointer in a dynamic property; of() reads it back, and the accessibility factory uses that
 * to choose KitAccessible. Space, Enter, Return and the assistive press all end in activate(). The
 * ring depends on active_, keyboardFocus_, the real focus and the enabled state, so code that
 * changes one of these has to update the ring too.
 */
#include "core/widgets/base/keyboard_access.h"

#include "core/theme/app_colors.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace vardek {

namespace {

constexpr char kAccessProperty[] = "vardekKeyboardAccess";
constexpr qreal kRingWidth = 2.0;

// What assistive technology sees of a widget with keyboard access.
class KitAccessible : public QAccessibleWidget {
public:
    // The role is read once, which is enough because options_ is set in the constructor of
    // KeyboardAccess and has no setter.
    KitAccessible(QWidget *widget, KeyboardAccess *access) : QAccessibleWidget(widget, access->role()), access_(access) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && access_) {
            return access_->name();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Replaces the base class's answer, so an inactive widget, or one whose access is gone, is
        // not announced as focusable.
        state.focusable = access_ && access_->isActive();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (access_ && access_->isActive()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && access_) {
            access_->activate();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The access can be destroyed before this interface, so every override tests the pointer
    // before using it.
    QPointer<KeyboardAccess> access_;
};

// A null result lets Qt go on looking, so widgets without a KeyboardAccess keep their usual
// interface.
QAccessibleInterface *kitAccessibleFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto *widget = static_cast<QWidget *>(object);
    if (KeyboardAccess *access = KeyboardAccess::of(widget)) {
        return new KitAccessible(widget, access);
    }
    return nullptr;
}

} // namespace

// The ring: a child drawn over the widget, transparent for the pointer.
class FocusRing : public QWidget {
public:
    FocusRing(QWidget *target, qreal radius, int inset) : QWidget(target), radius_(radius), inset_(inset)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // No layout manages the ring, so its geometry is copied from the target on showing and on
    // resizing; raise() puts it above children added since.
    void follow()
    {
        setGeometry(parentWidget()->rect());
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal half = kRingWidth / 2;
        // A pen is centred on its path, so half its width is added to the inset to keep the stroke
        // inside. A 100 × 40 widget with inset 0 gets a path from (1, 1) to (99, 39), and the 2 px
        // stroke touches the widget's edge without being cut off.
        const QRectF ring = QRectF(rect()).adjusted(inset_ + half, inset_ + half, -inset_ - half, -inset_ - half);
        painter.setPen(QPen(AppColors::accent, kRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, radius_, radius_);
    }

private:
    qreal radius_;
    int inset_;
};

KeyboardAccess *KeyboardAccess::install(QWidget *target, KeyboardAccessOptions options)
{
    // The static's initializer registers the factory once per process, however many widgets are
    // installed.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(kitAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    return new KeyboardAccess(target, options);
}

KeyboardAccess *KeyboardAccess::of(const QWidget *widget)
{
    return widget ? widget->property(kAccessProperty).value<KeyboardAccess *>() : nullptr;
}

KeyboardAccess::KeyboardAccess(QWidget *target, KeyboardAccessOptions options)
    : QObject(target), target_(target), options_(options)
{
    target_->setProperty(kAccessProperty, QVariant::fromValue(this));
    target_->setFocusPolicy(Qt::TabFocus);
    target_->installEventFilter(this);
}

KeyboardAccess::~KeyboardAccess() = default;

// Runs queued from FocusIn, so the focus may have moved on by now; in that case nothing is
// changed. With no suitable widget in the window, the focus is dropped altogether.
void KeyboardAccess::passInitialFocus()
{
    if (!target_->hasFocus()) {
        return;
    }
    // The first widget of the window's Tab chain that is not a kit widget with keyboard access.
    QWidget *window = target_->window();
    // The focus chain is a ring, so coming back to the window ends the search.
    for (QWidget *next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
        if (next != target_ && !KeyboardAccess::of(next) && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(window) && next->isEnabled()) {
            next->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    target_->clearFocus();
}

void KeyboardAccess::setActive(bool active)
{
    if (active == active_) {
        return;
    }
    active_ = active;
    target_->setFocusPolicy(active_ ? Qt::TabFocus : Qt::NoFocus);
    // Changing the policy does not take away a focus already held. clearFocus() sends FocusOut
    // through eventFilter, which also resets keyboardFocus_.
    if (!active_ && target_->hasFocus()) {
        target_->clearFocus();
    }
    setRingShown(showsFocusRing());
}

bool KeyboardAccess::showsFocusRing() const
{
    return active_ && keyboardFocus_ && target_->hasFocus() && target_->isEnabled();
}

QString KeyboardAccess::name() const
{
    if (!target_->accessibleName().isEmpty()) {
        return target_->accessibleName();
    }
    QStringList texts;
    // The search covers nested labels and skips empty ones: "Inbox", "" and "3" give "Inbox, 3".
    for (const QLabel *label : target_->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts.join(QStringLiteral(", "));
}

void KeyboardAccess::activate()
{
    if (active_ && target_->isEnabled()) {
        emit activated();
    }
}

void KeyboardAccess::setRingShown(bool shown)
{
    // The ring is created at its first showing, so widgets never focused from the keyboard carry
    // no extra child.
    if (shown && !ring_) {
        ring_ = new FocusRing(target_, options_.ringRadius, options_.ringInset);
    }
    if (ring_) {
        if (shown) {
            ring_->follow();
            ring_->show();
        } else {
            ring_->hide();
        }
    }
}

bool KeyboardAccess::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != target_) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (active_ && target_->isEnabled()) {
                // Using a key counts as keyboard focus, so the ring appears even if the focus was
                // set by code.
                keyboardFocus_ = true;
                setRingShown(showsFocusRing());
                // A held key activates once; its repeats are still consumed so that the widget
                // does not handle them.
                if (!key->isAutoRepeat()) {
                    activate();
                }
                return true;
            }
        }
        break;
    }
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason) {
            // A window that becomes active with nothing focused gives the focus to the first
            // widget Tab would reach. That stays a field or a button, as before these widgets
            // took the keyboard: they are reached with Tab, never handed the focus unasked.
            QMetaObject::invokeMethod(this, &KeyboardAccess::passInitialFocus, Qt::QueuedConnection);
            break;
        }
        // Other reasons, such as a focus set by code, show no ring until one of the activation
        // keys is pressed.
        keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::ShortcutFocusReason;
        setRingShown(showsFocusRing());
        break;
    }
    case QEvent::FocusOut:
        keyboardFocus_ = false;
        setRingShown(false);
        break;
    case QEvent::Resize:
        // A hidden ring may keep an old size, as setRingShown() calls follow() before showing it
        // again.
        if (ring_ && ring_->isVisible()) {
            ring_->follow();
        }
        break;
    case QEvent::EnabledChange:
        setRingShown(showsFocusRing());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vardek
