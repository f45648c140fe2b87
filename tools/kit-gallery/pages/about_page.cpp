/*
 * Builds a gallery page with one word-wrapped paragraph, held at the top by a stretch, and
 * registers its factory function through a namespace-scope object.
 */
#include "gallery_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget *createAboutPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *text = new QLabel(QStringLiteral(
        "The pieces of the Halvora Vardek interface kit, one page each, with the states they can be in."));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

const vardek::gallery::Registration about{"About the kit", 0, createAboutPage};

} // namespace
