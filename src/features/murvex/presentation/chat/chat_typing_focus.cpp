#include "features/murvex/presentation/chat/chat_typing_focus.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace vardek::murvex {

namespace {

void dropFocus()
{
    if (QWidget *focused = QApplication::focusWidget()) {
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

} // namespace vardek::murvex
