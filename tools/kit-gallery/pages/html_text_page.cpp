/*
 * Shows what AppHtmlText makes of four inputs, stacked on one page: an old lesson body with
 * default options, the same body with flattened typography, an e-mail template, and a string
 * without tags. The samples are constants; section() gives one of them a title and a view, and
 * createHtmlTextPage() chooses the options and heights. The global at the end hands the page
 * builder over during static initialization, so no widget is made until the builder is called.
 */
#include "gallery_page.h"

#include "core/theme/app_theme.h"
#include "core/widgets/html/app_html_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// A lesson body as the older course site wrote it: a layout table, font tags, fixed sizes, a
// script and an in-page link.
const char *const kLessonHtml = R"html(
<TABLE width="640" style="width:640px"><TR><TD>
<h2 style="font-size: 24px">Week 3: Contract law basics</h2>
<p><font face="Verdana" size="4">Read the case before the session.</font>
<a href="#terms">Jump to the terms</a> or <a href="https://example.org/reading">open the reading list</a>.</p>
<script>document.write('tracking')</script>
<ul><li>Offer and acceptance</li><li><b>Consideration</b> and <i>intention</i></li></ul>
<p>Diagram: <img src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAEUlEQVR4nGOQSd2CFTFQTwIAeQ0moaFsJegAAAAASUVORK5CYII=" width="8" height="4"></p>
<h5>A smaller heading keeps its own style</h5>
<p style="font-weight: bold; font-family: 'Comic Sans MS'">Bold in a family that flattening removes.</p>
<p><a name="terms"></a><b>Terms</b></p>
<table border="1"><tr><th>Term</th><th>Meaning</th></tr><tr><td>Offer</td><td>A clear proposal</td></tr></table>
</TD></TR></TABLE>)html";

// Nothing here fills in {{firstName}}, so the preview receives the placeholder as written.
const char *const kEmailHtml = R"html(
<p>Hello {{firstName}},</p>
<p>Your course starts on Monday.</p>
<table><tr><td>Course: Contract law basics<br>Start: Monday 09:00</td></tr></table>
<p><a href="https://example.org/courses/12">Open the course</a></p>)html";

// `height` is a minimum, so the view may grow beyond it. Only the font is taken from the text
// style; the title keeps the label's default colour.
QWidget *section(const QString &title, const QString &html, vardek::AppHtmlText::Options options,
                 int height)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title);
    label->setFont(vardek::AppTheme::textStyle(vardek::AppTextRole::titleSmall).font);
    layout->addWidget(label);
    auto *view = new vardek::AppHtmlText;
    view->setContent(html, options);
    view->setMinimumHeight(height);
    layout->addWidget(view);
    return box;
}

// Both lesson sections get the same string, so a difference between them comes from
// `flattenTypography` alone. There is no stretch at the end: spare height is shared among the
// sections.
QWidget *createHtmlTextPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    const QString lesson = QString::fromUtf8(kLessonHtml);
    layout->addWidget(section(QStringLiteral("Lesson body (legacy markup cleaned)"), lesson, {}, 260));
    layout->addWidget(section(QStringLiteral("The same with flattened typography"), lesson,
                              {.flattenTypography = true}, 120));
    layout->addWidget(section(QStringLiteral("E-mail template preview"), QString::fromUtf8(kEmailHtml),
                              {.email = true}, 200));
    // The bare `<` matters: it must not be mistaken for the start of a tag when the text has none.
    layout->addWidget(section(QStringLiteral("Plain text (no tags)"),
                              QStringLiteral("Answers are due Friday; 3 < 4 stays as written."), {}, 40));
    return page;
}

const vardek::gallery::Registration htmlText{"HTML text", 110, createHtmlTextPage};

} // namespace
