/*
 * Draws a table of the navigation icons, one row per kind, with static samples on the left and an
 * animated one on the right. icon() creates the samples, and createNavIconsPage() places them
 * under matching headings. The animated icons share a single animation that feeds them its value
 * as progress, so the "Play" button starts them together and they stay in step.
 */
#include "gallery_page.h"

#include "core/theme/app_colors.h"
#include "core/widgets/navigation/nav_icon.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

using vardek::AnimatedRailPieceIcon;
using vardek::RailIconKind;

// Selection also decides the colour: accent when selected, muted text otherwise. `progress` is the
// fixed pose from 0 to 1; live icons start at 0 and are moved later.
AnimatedRailPieceIcon *icon(RailIconKind kind, double size, bool selected, double progress)
{
    auto *view = new AnimatedRailPieceIcon(kind, size);
    view->setSelected(selected);
    view->setColor(selected ? vardek::AppColors::accent : vardek::AppColors::textMuted);
    view->setProgress(progress);
    return view;
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *createNavIconsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral(
        "The fifteen navigation icons, outlined and selected, at rail size (20) and bar size (22), and their "
        "poses along a run (selected, 40 px). \"Play\" runs every icon once (780 ms).")));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    // The order has to match the cells added per row below: the name, four still icons, four
    // poses, then the live icon, which makes ten columns, 0 to 9.
    const QStringList columns{QStringLiteral("Icon"),  QStringLiteral("20"),   QStringLiteral("20 selected"),
                              QStringLiteral("22"),    QStringLiteral("22 selected"), QStringLiteral("p 0.25"),
                              QStringLiteral("p 0.5"), QStringLiteral("p 0.75"), QStringLiteral("p 1"),
                              QStringLiteral("Live")};
    for (int column = 0; column < columns.size(); ++column) {
        grid->addWidget(heading(columns[column]), 0, column);
    }

    // Owned by the page and reused for every run. The double end points make it deliver doubles
    // from 0.0 to 1.0.
    auto *run = new QVariantAnimation(page);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(780);

    int row = 1;
    for (RailIconKind kind : vardek::allRailIconKinds) {
        grid->addWidget(new QLabel(vardek::railIconKindName(kind)), row, 0);
        grid->addWidget(icon(kind, 20, false, 0), row, 1, Qt::AlignCenter);
        grid->addWidget(icon(kind, 20, true, 0), row, 2, Qt::AlignCenter);
        grid->addWidget(icon(kind, 22, false, 0), row, 3, Qt::AlignCenter);
        grid->addWidget(icon(kind, 22, true, 0), row, 4, Qt::AlignCenter);
        // The poses fill columns 5 to 8, which leaves `column` at 9 for the live icon.
        int column = 5;
        for (double progress : {0.25, 0.5, 0.75, 1.0}) {
            grid->addWidget(icon(kind, 40, true, progress), row, column++, Qt::AlignCenter);
        }
        AnimatedRailPieceIcon *live = icon(kind, 40, true, 0);
        // The icon is the context object, so its connection goes away when it is destroyed.
        QObject::connect(run, &QVariantAnimation::valueChanged, live,
                         [live](const QVariant &value) { live->setProgress(value.toDouble()); });
        grid->addWidget(live, row, column, Qt::AlignCenter);
        ++row;
    }
    layout->addLayout(grid);

    auto *play = new QPushButton(QStringLiteral("Play"));
    // start() does nothing while a run is in progress, so repeated clicks do not restart it. After
    // a run the icons rest at progress 1, and the next click begins again from 0.
    QObject::connect(play, &QPushButton::clicked, run, [run] { run->start(); });
    layout->addWidget(play, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

const vardek::gallery::Registration navIcons{"Navigation icons", 40, createNavIconsPage};

} // namespace
