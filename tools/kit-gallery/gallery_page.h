#pragma once

// A page of the kit gallery. Each pages/*.cpp registers its pages with a static Registration:
//
//   static const vardek::gallery::Registration buttons{
//       "Buttons", 10, [] { return new ButtonsPage; }};
//
// Pages are shown in ascending order, then by title. A page that shows something only after work
// of its own (a document loading) sets the property "galleryReady" to false and to true when it
// is ready: screenshots wait for it.

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace vardek::gallery {

struct PageEntry {
    QString title;
    int order = 100;
    std::function<QWidget *()> create;
    // Sizes of the page's pictures ("kit-<title>-WxH.png" each); none: one picture at the size
    // the screenshots are asked for ("kit-<title>.png").
    std::vector<QSize> pictureSizes;
};

std::vector<PageEntry> &pages();

struct Registration {
    Registration(const char *title, int order, std::function<QWidget *()> create)
    {
        pages().push_back(PageEntry{QString::fromUtf8(title), order, std::move(create), {}});
    }
    Registration(const char *title, int order, std::function<QWidget *()> create, std::vector<QSize> pictureSizes)
    {
        pages().push_back(PageEntry{QString::fromUtf8(title), order, std::move(create), std::move(pictureSizes)});
    }
};

} // namespace vardek::gallery
