// The HTML editor: an e-mail body on the visual tab (the web engine loads when this page is
// first built), a question text whose markup the visual tab cannot show, and a feedback text
// with the length counter.

#include "gallery_page.h"

#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "core/widgets/html/app_html_editor.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/fields/text_controller.h"

#include <QVBoxLayout>

#include <memory>

namespace {

using namespace vardek;

class HtmlEditorPage : public QWidget {
public:
    HtmlEditorPage()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
        layout->addWidget(styledLabel(QStringLiteral("HTML editor"), AppTheme::textStyle(AppTextRole::titleLarge)));

        auto *body = new TextController(
            QStringLiteral("<p>Dear student,</p><p>Your course <b>Negotiation</b> starts on Monday.</p>"
                           "<ul><li>Bring your notes</li><li>Read <a href=\"https://example.com\">the brief</a></li></ul>"),
            this);
        layout->addWidget(new AppHtmlEditor(container_, body,
                                            {.label = QStringLiteral("Email body"),
                                             .fieldKey = QStringLiteral("course-email-body"),
                                             .height = 280,
                                             .allowTables = true,
                                             .maxLength = 20000}));

        auto *question = new TextController(
            QStringLiteral("<p>Which row is right?</p><table><tr><td>a</td><td>b</td></tr></table>"), this);
        layout->addWidget(new AppHtmlEditor(container_, question,
                                            {.label = QStringLiteral("Question text"),
                                             .height = 200,
                                             .matchInputBorder = true,
                                             .maxLength = 2000}));
        layout->addStretch(1);
    }

    // The editors hold subscriptions in the container: they go first.
    ~HtmlEditorPage() override { qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)); }

private:
    state::Container container_;
};

const vardek::gallery::Registration htmlEditor{"HTML editor", 90, [] { return new HtmlEditorPage; }};

} // namespace
