#pragma once

// AppHtmlEditor: edits an HTML text that its owner keeps in a TextController, in two tabs.
// "Visual" shows the text in an editable web page with a small toolbar (bold, italic, bulleted
// and numbered list, link); "HTML" shows the raw text in a multi-line field. Both write into the
// same controller: the visual tab after every accepted edit in the page, after every toolbar
// command and when the user leaves it (the page is read back first), the HTML tab as the user
// types.
//
// The visual tab is offered only for markup it can represent (htmlSupportsVisualEditing), and the
// editor falls back to the HTML tab with a notice whenever the page cannot be used: no web engine,
// the engine's library missing, or a main-frame load error. A visual edit that would pass
// maxLength is refused with a notice and the page is put back.
//
// The web page comes from the lazily loaded web-engine library (core/webview/web_engine_library.h);
// wheel and trackpad input over it is split between the page and the enclosing scroll area
// (splitEditorScroll), and a press in the page gives the keyboard back to it through the host's
// channel "vardek/visual_editor_keyboard". A press on the toolbar leaves the keyboard with the
// page, so the text typed after a command goes on there.
//
//   auto *body = new AppHtmlEditor(container, controller,
//       {.label = "Email body", .fieldKey = "course-email-body", .height = 280,
//        .allowTables = true, .maxLength = 20000});

#include "core/webview/visual_editor_page.h"
#include "core/widgets/html/html_editor_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;
class QWheelEvent;

namespace vardek::state {
class Container;
}

namespace vardek {

class AppTabs;
class TextController;

struct AppHtmlEditorOptions {
    QString label = {};
    // The HTML field's object name, for the owner's form.
    QString fieldKey = {};
    // The HTML field's validator: an error text or nothing.
    std::function<std::optional<QString>(const QString &)> validator = {};
    int height = 200;
    bool allowTables = false;
    bool matchInputBorder = false;
    std::optional<int> maxLength = std::nullopt;
};

// Asks the host to give keyboard focus back to the web view; every failure is ignored.
void reclaimVisualEditorKeyboard();

class AppHtmlEditor : public QWidget {
    Q_OBJECT
public:
    enum Tab { visualTab = 0, htmlTab = 1 };
    enum class Tool { bold, italic, bulletedList, numberedList, link };

    AppHtmlEditor(state::Container &container, TextController *controller, AppHtmlEditorOptions options,
                  QWidget *parent = nullptr);
    ~AppHtmlEditor() override;

    // Another controller from the owner: the editor follows it, and a shown page loads its text.
    void setController(TextController *controller);
    TextController *controller() const { return controller_; }

    int selectedTab() const { return tab_; }
    // As a click on the tab strip.
    void selectTab(int index);
    QString notice() const { return notice_; }
    bool isVisualFailed() const { return visualFailed_; }
    // Runs a toolbar command (as its button does).
    void runTool(Tool tool);

    // The HTML field's validation; nothing while the visual tab is shown (the field does not
    // exist for the form then) or when the text is acceptable.
    std::optional<QString> validate() const;

    // The page view once it is created, else null; the HTML field.
    VisualEditorPageView *pageView() const { return webController_; }
    QPlainTextEdit *htmlField() const { return field_; }
    AppTabs *tabs() const { return tabs_; }
    QLabel *noticeLabel() const { return noticeLabel_; }
    QLabel *visualCounter() const { return visualCounter_; }

    // What the editor knows of the page's scroll position.
    const EditorScrollState &scrollState() const { return scroll_; }
    // One wheel or trackpad step over the page (positive y scrolls down): the page takes what it
    // can, the rest is returned for the enclosing scroll area.
    QPointF scrollVisual(QPointF delta);

signals:
    // The editor changed what it shows (tab, notice, page); for tests and owners that resize.
    void presentationChanged();

private:
    bool canEditVisually(const QString &html) const;
    void onControllerChanged();
    void loadVisualHtml(const QString &html);
    void onTab(int index);
    void leaveVisual(int index);
    void rebuild();
    void visualSurface();
    void ensureWebView();
    void bindWebView(VisualEditorPageView *view);
    void applyVisualHtml(const QString &html);
    void syncFromVisual(std::function<void()> then);
    void exec(const QString &command, const std::optional<QString> &value);
    void failVisual();
    void onEditorFocus();
    void reclaimWebViewKeyboard();
    bool claimWheel(QWheelEvent *event);
    void chainWheel(QPointF leftover);
    void refreshEditorScroll();
    // One scroll step for the bound page, answered under its epoch.
    void runEditorScroll(QPointF delta, int epoch);
    void onFieldEdited();
    void updateCounters();
    QString lengthNotice() const;

    state::Container &container_;
    QPointer<TextController> controller_;
    AppHtmlEditorOptions options_;

    int tab_ = visualTab;
    QString notice_;
    bool visualFailed_ = false;
    bool applyingVisual_ = false;
    QString loadedVisualHtml_;
    bool visualReady_ = false;
    bool bootstrapBound_ = false;
    EditorScrollState scroll_;

    QLabel *titleLabel_;
    AppTabs *tabs_;
    QLabel *noticeLabel_;
    QStackedLayout *stack_;
    QWidget *visualPane_;
    QWidget *visualFrame_;
    QWidget *toolbar_ = nullptr;
    QStackedLayout *webStack_;
    QWidget *webPlaceholder_;
    QWidget *webProgress_;
    QLabel *visualCounter_;
    QWidget *htmlPane_;
    QPlainTextEdit *field_;
    QLabel *fieldError_;
    QLabel *fieldCounter_;
    QPointer<VisualEditorPageView> webController_;
};

} // namespace vardek
