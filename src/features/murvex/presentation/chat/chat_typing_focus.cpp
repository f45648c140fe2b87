#include "features/murvex/presentation/chat/chat_typing_focus.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace vardek::murvex {

namespace {

constexpr char kFocusHome[] = "vardekChatFocusHome";

void dropFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused) {
        return;
    }
    QWidget *home = focused;
    while (home && !home->property(kFocusHome).toBool()) {
        home = home->parentWidget();
    }
    if (home == focused) {
        return;
    }
    if (home) {
        home->setFocus(Qt::OtherFocusReason);
    } else {
        focused->clearFocus();
    }
}

} // namespace

void releaseChatTypingFocus(bool afterFrame)
{
    dropFocus();
    if (afterFrame && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { dropFocus(); });
    }
}

void markChatFocusHome(QWidget *page)
{
    page->setProperty(kFocusHome, true);
}

} // namespace vardek::murvex
