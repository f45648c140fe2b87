#pragma once

// A white window at a known place on the offscreen screen, shown and active, for tests that move
// the pointer over kit widgets. Pointer moves without a button go through the window system (the
// offscreen cursor), so widgets get real enter, move and leave events; moves with a button held
// go to the pressed widget, as its mouse grab would have them.

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace vardek::test {

struct PointerStage {
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);

    PointerStage()
    {
        layout->setContentsMargins(40, 40, 40, 40);
        layout->setSpacing(20);
        window.setGeometry(100, 100, 520, 320);
    }

    template <typename W>
    W *add(W *widget)
    {
        layout->addWidget(widget);
        return widget;
    }

    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window);
    }

    // Moves the resting pointer (no button held) to a point of `widget`.
    static void pointerTo(QWidget *widget, QPoint local) { QTest::mouseMove(widget, local); }
    static void pointerTo(QWidget *widget) { pointerTo(widget, widget->rect().center()); }
    // Moves the pointer into a corner of the window, away from everything.
    void pointerAway() { QTest::mouseMove(&window, QPoint(4, 4)); }
};

} // namespace vardek::test
