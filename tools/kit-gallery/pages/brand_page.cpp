/*
 * Shows the brand widgets on one gallery page: logos and marks in several sizes, splash screens at
 * three widths, letter avatars, and a small stack that moves between splash and sign-in. The page
 * function stacks titled sections in a column, each built by its own helper. The helpers return
 * widgets without a parent, and adding them to a layout hands them to Qt's parent ownership. Only
 * the last section keeps behaviour of its own after it is built, in button lambdas that share the
 * stack's pages and its switcher.
 */
#include "gallery_page.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/brand/brand_images.h"
#include "core/widgets/brand/page_transitions.h"
#include "core/widgets/brand/splash_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using namespace vardek;

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    const AppTextStyle style = AppTheme::textStyle(AppTextRole::bodySmall);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorMath::css(style.color)));
    return label;
}

QLabel *section(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(AppTheme::textStyle(AppTextRole::titleMedium).font);
    return label;
}

// A bordered box of a fixed size around `content`.
QFrame *framed(QWidget *content, QSize size)
{
    auto *frame = new QFrame;
    frame->setFixedSize(size);
    // The selector names this one object because QLabel is itself a QFrame: a plain QFrame rule
    // would also draw a border around the labels inside the content.
    frame->setStyleSheet(QStringLiteral("QFrame#brandFrame { border: 1px solid %1; }")
                             .arg(AppColorMath::css(AppColors::border)));
    frame->setObjectName(QStringLiteral("brandFrame"));
    auto *layout = new QVBoxLayout(frame);
    // One pixel on each side keeps the content off the border, so a frame must be 2 px larger than
    // the room its content should get.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
    return frame;
}

QWidget *labelled(QWidget *view, const QString &text)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps the view at its own size instead of stretching it over the cell, and
    // sets it at the bottom, just above its caption.
    layout->addWidget(view, 0, Qt::AlignLeft | Qt::AlignBottom);
    layout->addWidget(caption(text));
    return box;
}

QWidget *logos()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    for (double height : {24.0, 30.0, 40.0}) {
        layout->addWidget(labelled(new AppBrandLogo(height), QStringLiteral("Logo, height %1").arg(height)));
    }
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(new AppBrandLogo(30));
    // The frame is 122 by 34, and its 1 px margins leave 120 by 32. The logo asks for height 30
    // but has only 120 px of width.
    layout->addWidget(labelled(framed(column, QSize(122, 34)), QStringLiteral("Height 30 in 120 px: scaled down")));
    for (double size : {28.0, 32.0, 48.0}) {
        layout->addWidget(labelled(new AppBrandMark(size), QStringLiteral("Mark %1").arg(size)));
    }
    layout->addStretch();
    return row;
}

QWidget *splashes()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    for (int width : {340, 400, 700}) {
        // The 2 px added make up for the frame's margins: a 342 px frame leaves the splash exactly
        // 340 px, the width for which the caption works out the logo size.
        layout->addWidget(labelled(framed(new SplashScreen, QSize(width + 2, 160)),
                                   QStringLiteral("Splash page %1 px wide: logo %2 px")
                                       .arg(width)
                                       .arg(splashLogoWidth(width))));
    }
    layout->addStretch();
    return row;
}

QWidget *avatars()
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(28);
    const QStringList labels{QStringLiteral("ada lovelace"), QStringLiteral("  émile "), QStringLiteral("Zoë"),
                             QStringLiteral("4th cohort"), QString(), QStringLiteral("   ")};
    // Runs parallel to the labels above, entry by entry, because an empty or blank name could not
    // be read as its own caption. A sample added to one list needs its partner at the same place
    // in the other.
    const QStringList shown{QStringLiteral("\"ada lovelace\""), QStringLiteral("\"  émile \""),
                            QStringLiteral("\"Zoë\""), QStringLiteral("\"4th cohort\""), QStringLiteral("empty"),
                            QStringLiteral("spaces only")};
    int row = 0;
    for (double size : {28.0, 38.0, 40.0, 48.0}) {
        layout->addWidget(caption(QStringLiteral("%1 px").arg(size)), row, 0);
        for (int column = 0; column < labels.size(); ++column) {
            layout->addWidget(new AppUserAvatar(labels[column], size), row, column + 1, Qt::AlignCenter);
        }
        ++row;
    }
    // After the four sizes row is 4, so these captions form the line below the avatars. Column 0
    // holds the sizes, which is why each sample sits at column + 1.
    for (int column = 0; column < shown.size(); ++column) {
        layout->addWidget(caption(shown[column]), row, column + 1, Qt::AlignCenter);
    }
    return grid;
}

// A small navigator: the splash page and a stand-in sign-in page that share the logo.
QWidget *transitions()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *stack = new QStackedWidget;
    auto *splash = new SplashScreen;
    auto *signIn = new QWidget;
    // A plain QWidget paints no background of its own, so without this, whatever lies behind the
    // page would show through it.
    signIn->setAutoFillBackground(true);
    auto *signInLayout = new QVBoxLayout(signIn);
    signInLayout->setContentsMargins(32, 28, 32, 28);
    signInLayout->addWidget(new BrandLogoHero(40), 0, Qt::AlignLeft);
    signInLayout->addSpacing(24);
    auto *title = new QLabel(QStringLiteral("Sign in"));
    title->setFont(AppTheme::textStyle(AppTextRole::headlineSmall).font);
    signInLayout->addWidget(title);
    signInLayout->addStretch();
    // Only the splash goes into the stack here; the sign-in page is handed to the switcher when
    // one of the push buttons is clicked.
    stack->addWidget(splash);

    auto *switcher = new PageSwitcher(stack);
    auto *buttons = new QHBoxLayout;
    const auto button = [&buttons](const QString &text, auto action) {
        auto *pushButton = new QPushButton(text);
        QObject::connect(pushButton, &QPushButton::clicked, pushButton, action);
        buttons->addWidget(pushButton);
    };
    // The two push buttons differ only in the last argument of brandLogoFlightPage. The lambdas
    // capture by value, since they run long after these local pointers have gone out of scope.
    button(QStringLiteral("To sign-in (logo flies)"),
           [=] { switcher->push(signIn, brandLogoFlightPage(QStringLiteral("/login"), signIn, false).transition); });
    button(QStringLiteral("To sign-in (instant)"),
           [=] { switcher->push(signIn, brandLogoFlightPage(QStringLiteral("/login"), signIn, true).transition); });
    button(QStringLiteral("Back to splash"), [=] {
        // Without this test a click while the splash is already showing would pop a page that was
        // not pushed.
        if (stack->currentWidget() == signIn) {
            switcher->pop(splash, PageTransition::brandLogoFlight(false));
        }
    });
    buttons->addStretch();

    layout->addWidget(framed(stack, QSize(642, 220)));
    layout->addLayout(buttons);
    return box;
}

QWidget *createBrandPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addWidget(section(QStringLiteral("Logo and mark")));
    layout->addWidget(logos());
    layout->addWidget(section(QStringLiteral("Splash")));
    layout->addWidget(splashes());
    layout->addWidget(section(QStringLiteral("Letter avatars")));
    layout->addWidget(avatars());
    layout->addWidget(section(QStringLiteral("Splash to sign-in")));
    layout->addWidget(transitions());
    layout->addStretch();
    return page;
}

// Constructed with the program's other namespace-scope objects, so it passes the function and not
// a finished widget, which would need a QApplication first.
const vardek::gallery::Registration brand{"Brand, splash and avatars", 30, createBrandPage};

} // namespace
