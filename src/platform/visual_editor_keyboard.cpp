#include "platform/visual_editor_keyboard.h"

#include "core/system/method_channel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

namespace vardek {

namespace {

QCoro::Task<MethodResult> answer(QPointer<VisualEditorKeyboard> keyboard, QString method)
{
    if (method != QLatin1String(kReclaimMethod)) {
        co_return MethodResult::notImplemented();
    }
    if (keyboard) {
        keyboard->reclaim();
    }
    co_return MethodResult::success();
}

} // namespace

VisualEditorKeyboard::VisualEditorKeyboard(QByteArray webViewClass, QObject *parent)
    : QObject(parent), webViewClass_(std::move(webViewClass))
{
}

void VisualEditorKeyboard::install(MethodChannelRegistry &channels)
{
    if (!filterInstalled_) {
        qApp->installEventFilter(this);
        filterInstalled_ = true;
    }
    channels.channel(QString::fromLatin1(kVisualEditorKeyboardChannel))
        .setHandler([keyboard = QPointer<VisualEditorKeyboard>(this)](QString method, QVariant) {
            return answer(keyboard, std::move(method));
        });
}

void VisualEditorKeyboard::reclaim()
{
    QWidget *view = lastWebView_;
    if (view && view->window()->isVisible()) {
        view->setFocus(Qt::OtherFocusReason);
    }
}

bool VisualEditorKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            captureWebView(static_cast<QWidget *>(watched), press->globalPosition().toPoint());
        }
    }
    return false;
}

void VisualEditorKeyboard::captureWebView(QWidget *receiver, const QPoint &globalPosition)
{
    // The press may reach several widgets on its way up (each parent gets it when the child
    // ignores it); starting from the widget under the pointer gives the same answer every time.
    QWidget *window = receiver->window();
    QWidget *hit = window->childAt(window->mapFromGlobal(globalPosition));
    QWidget *view = enclosingWebView(hit ? hit : window);
    if (!view) {
        return;
    }
    lastWebView_ = view;
    // After the press has been handled, so that the view keeps the focus whatever the press did.
    QTimer::singleShot(0, view, [view] { view->setFocus(Qt::MouseFocusReason); });
}

QWidget *VisualEditorKeyboard::enclosingWebView(QWidget *widget) const
{
    for (QWidget *candidate = widget; candidate; candidate = candidate->parentWidget()) {
        if (candidate->inherits(webViewClass_.constData())) {
            return candidate;
        }
        if (candidate->isWindow()) {
            break;
        }
    }
    return nullptr;
}

} // namespace vardek
