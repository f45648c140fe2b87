#pragma once

// Overlays (dialogs, sheets, the bell's panel, popup menus) open over a window on behalf of a
// widget of one page. When that page leaves the navigator they go with it, at once: nothing of a
// page that is gone stays on screen or keeps its providers alive. So a session that ends takes the
// signed-in shell's panel, sheets and dialogs with it, and the providers that only they watched
// send nothing more.

#include <functional>

class QObject;
class QWidget;

namespace vardek {

// Records that `overlay` was opened on behalf of `owner` (a widget of a page, or of another
// overlay); `close` closes it (it may play an exit and delete the overlay later). Recorded until
// the overlay is destroyed. A null owner records nothing.
void registerPageOverlay(QWidget *overlay, QWidget *owner, std::function<void()> close);

// Closes every overlay opened on behalf of `page` or a widget inside it, and those opened on
// behalf of the overlays closed so, and ends the provider subscriptions of everything inside them.
void closeOverlaysOf(QWidget *page);

// Ends the provider subscriptions (state::bind, state::listenWhileAlive) of `root` and of every
// object inside it: a widget that is leaving hears of no value again, and the providers that only
// it watched are no longer listened to.
void closeSubscriptionsWithin(QObject *root);

} // namespace vardek
