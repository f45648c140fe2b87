#pragma once

// Gives the keyboard back to the HTML editor's web view. The editor's page reports that it took
// focus, but the view holding it may not have the keyboard; the library then calls "reclaim" on
// the channel "vardek/visual_editor_keyboard".
//
// To know which view to focus, an application-wide event filter watches every left mouse press:
// from the widget under the pointer it walks up to the nearest web view, remembers it (another
// press elsewhere does not forget it) and focuses it once the press has been handled. "reclaim"
// focuses the remembered view at once when it is still in a shown window, then answers empty; any
// other method is answered not implemented.
//
// Web views are recognised by class name, so this works without linking the web engine.

#include "core/system/channel_names.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vardek {

class MethodChannelRegistry;

class VisualEditorKeyboard final : public QObject {
    Q_OBJECT
public:
    explicit VisualEditorKeyboard(QByteArray webViewClass = QByteArrayLiteral("QWebEngineView"),
                                  QObject *parent = nullptr);

    // The first call installs the event filter on the application; every call sets up the
    // channel's handler (again).
    void install(MethodChannelRegistry &channels);

    // The web view the left button last went down in; null before any such press or when it
    // has been destroyed.
    QWidget *lastWebView() const { return lastWebView_; }

    // Focuses the remembered web view when it is still in a shown window.
    void reclaim();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void captureWebView(QWidget *receiver, const QPoint &globalPosition);
    QWidget *enclosingWebView(QWidget *widget) const;

    QByteArray webViewClass_;
    QPointer<QWidget> lastWebView_;
    bool filterInstalled_ = false;
};

} // namespace vardek
