#pragma once

// Keyboard access for the kit's clickable widgets that are not QAbstractButtons (AppPressable,
// AppTabButton, BottomNavItem, RailItem): they take the focus with Tab (never with a click, so a
// tap does not take the focus from a field), show a 2 px ring in the accent colour while the focus
// came from the keyboard, and emit activated() on Space, Enter and Return, which the widget treats
// as a tap. Assistive technology sees them with a role (a button, a page tab) and a name (the
// widget's accessibleName, else the texts of its labels) and can press them.
//
//   auto *access = KeyboardAccess::install(this, {.role = QAccessible::PageTab, .ringRadius = 8});
//   connect(access, &KeyboardAccess::activated, this, [this] { emit tapped(index_); });

#include <QAccessible>
#include <QObject>
#include <QPointer>

class QWidget;

namespace vardek {

class FocusRing;

struct KeyboardAccessOptions {
    QAccessible::Role role = QAccessible::Button;
    // The ring's corner radius and how far inside the widget's edge it runs.
    qreal ringRadius = 8;
    int ringInset = 0;
};

class KeyboardAccess : public QObject {
    Q_OBJECT
public:
    // Owned by target.
    static KeyboardAccess *install(QWidget *target, KeyboardAccessOptions options = {});
    // The access installed on widget, or null.
    static KeyboardAccess *of(const QWidget *widget);
    ~KeyboardAccess() override;

    // Whether the widget takes part (the focus and the keys); a widget that cannot be tapped now
    // (no action, disabled for taps) leaves the Tab chain.
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Whether the ring shows now: focused from the keyboard.
    bool showsFocusRing() const;
    QAccessible::Role role() const { return options_.role; }
    // The accessible name: the widget's accessibleName, else the texts of its labels.
    QString name() const;
    // What Space, Enter, Return and an assistive "press" do: emits activated() while active.
    void activate();

signals:
    void activated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardAccess(QWidget *target, KeyboardAccessOptions options);
    void setRingShown(bool shown);
    void passInitialFocus();

    QWidget *target_;
    KeyboardAccessOptions options_;
    bool active_ = true;
    bool keyboardFocus_ = false;
    QPointer<FocusRing> ring_;
};

} // namespace vardek
