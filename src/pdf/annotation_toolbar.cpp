/*
 * Builds the annotation bars of the PDF viewer: a full toolbar with tools, colours, page and zoom
 * fields, and a floating pill for fullscreen. Both get an AnnotationBarState through setState and
 * report clicks through the callbacks in AnnotationBarActions; a click does not change the state
 * here, the owner is expected to send a new one. Changes that affect the tools or colours throw
 * the widgets away and build them again through buildMarkupRow. shownState_ remembers what was
 * last built, so that new swatches can animate from the old selection. The navigation cluster
 * survives the toolbar's rebuilds, which keeps its fields intact.
 */
#include "pdf/annotation_toolbar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_scroll_behavior.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/pdf_annotations/presentation/widgets/annotation_toolbar_rules.h"
#include "pdf/viewer_glyphs.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QPointer>
#include <QTimer>
#include <QScrollBar>
#include <QVariantAnimation>

namespace vardek::pdf {

namespace toolbar = pdf_annotations::toolbar;

namespace {

const QColor kPrimary = AppColors::accent;
const QColor kOnPrimary = AppColors::white;
const QColor kOnSurface = AppColors::ink;
const QColor kOutline = AppColors::border;

// Tools without a case of their own, the none value among them, fall through to the eraser glyph,
// so a new tool needs its case here.
ViewerGlyph glyphOfTool(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::draw:
        return ViewerGlyph::draw;
    case AnnotationTool::highlight:
        return ViewerGlyph::highlight;
    case AnnotationTool::note:
        return ViewerGlyph::note;
    default:
        return ViewerGlyph::eraser;
    }
}

// The hover and press overlays of the bar buttons.
QColor toolbarOverlay(bool active, bool hovered, bool pressed)
{
    // The overlay is a translucent layer of the foreground colour: light on an active button, dark
    // on an idle one. The active values are higher because the layer lies on the filled face.
    QColor base = active ? kOnPrimary : kOnSurface;
    if (hovered) {
        base.setAlphaF(active ? 0.14 : 0.06);
    } else if (pressed) {
        base.setAlphaF(active ? 0.20 : 0.10);
    } else {
        // A transparent result has alpha 0, which paintButtonFace takes as a sign to skip the
        // second fill.
        return Qt::transparent;
    }
    return base;
}

void paintButtonFace(QPainter &painter, const QRectF &rect, bool active, bool hovered, bool pressed)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (active) {
        painter.setBrush(kPrimary);
        painter.drawRoundedRect(rect, 6, 6);
    }
    const QColor overlay = toolbarOverlay(active, hovered, pressed);
    if (overlay.alpha() > 0) {
        painter.setBrush(overlay);
        painter.drawRoundedRect(rect, 6, 6);
    }
}

// A rounded box in the surface colour with a 1 px outline around a row of controls.
class ToolGroup : public QWidget {
public:
    explicit ToolGroup(QWidget *parent = nullptr) : QWidget(parent)
    {
        row = new QHBoxLayout(this);
        // Margins of 3 around buttons of 32 give a group 38 high, which fits into the 44 that the
        // 52 px toolbar leaves between its own margins of 4.
        row->setContentsMargins(3, 3, 3, 3);
        row->setSpacing(2);
    }
    QHBoxLayout *row;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kOutline, 1));
        painter.setBrush(AppColors::white);
        // The half pixel inset puts the 1 px pen on pixel centres; on the bare rectangle the
        // outline would be blurred over two pixels and partly cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

QWidget *toolbarDivider()
{
    auto *line = new QWidget;
    line->setFixedSize(1, 18);
    // A plain QWidget paints no background by itself. Filling it from the palette's Window colour
    // turns the 1 px wide widget into the line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, kOutline);
    line->setPalette(palette);
    return line;
}

// Fixed spacer widgets are used where the layout spacing is 0, so that single distances can differ
// within one row.
QWidget *gap(int width)
{
    auto *spacer = new QWidget;
    spacer->setFixedSize(width, 1);
    return spacer;
}

class MenuFace : public QWidget {
public:
    explicit MenuFace(bool active) : active_(active) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (active_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kPrimary);
            painter.drawRoundedRect(rect(), 6, 6);
        }
        // The glyph of 20 is centred in the box of 32 by an inset of 6 on each side.
        paintViewerGlyph(painter, ViewerGlyph::moreHorizontal, QRectF(6, 6, 20, 20), active_ ? kOnPrimary : kOnSurface);
    }

private:
    bool active_;
};

// The share menu ("Share or save": "Share...", "Save a copy...").
QWidget *buildShareMenu(const AnnotationBarActions &actions)
{
    auto *group = new ToolGroup;
    group->setObjectName(QStringLiteral("viewer-share-menu"));
    auto *button = new AppPopupMenuButton({}, {});
    QPointer<AppPopupMenuButton> guard(button);
    button->setItemBuilder([] {
        auto *share = new AppPopupMenuItem(QStringLiteral("share"), QStringLiteral("Share..."));
        share->setItemHeight(40);
        auto *save = new AppPopupMenuItem(QStringLiteral("save"), QStringLiteral("Save a copy..."));
        save->setItemHeight(40);
        return QList<AppMenuEntry *>{share, save};
    });
    auto onShare = actions.onShare;
    auto onSaveCopy = actions.onSaveCopy;
    QObject::connect(button, &AppPopupMenuButton::selected, button, [guard, onShare, onSaveCopy](const QVariant &value) {
        if (value.toString() == QLatin1String("share")) {
            // The button's rectangle in screen coordinates, passed on as the place the share
            // action starts from. It stays an empty QRect when the button is gone or has no size,
            // so the receiver must accept an empty one.
            QRect origin;
            if (guard && guard->width() > 0 && guard->height() > 0) {
                origin = QRect(guard->mapToGlobal(QPoint(0, 0)), guard->size());
            }
            onShare(origin);
        } else if (value.toString() == QLatin1String("save")) {
            onSaveCopy();
        }
    });
    button->setTooltip(QStringLiteral("Share or save"));
    QIcon icon;
    icon.addPixmap(viewerGlyphPixmap(ViewerGlyph::share, 18, kOnSurface, 2));
    button->setIcon(icon);
    // 7 + 18 + 7 makes the button 32 wide, in line with the icon buttons beside it.
    button->setPadding(QMargins(7, 7, 7, 7));
    group->row->addWidget(button);
    return group;
}

} // namespace

// --- Buttons

ViewerIconButton::ViewerIconButton(int glyph, QString tooltip, std::function<void()> action, bool active,
                                   QWidget *parent)
    : QWidget(parent), glyph_(glyph), action_(std::move(action)), active_(active)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
}

void ViewerIconButton::click()
{
    if (action_) {
        action_();
    }
}

void ViewerIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintButtonFace(painter, rect(), active_, hovered_, pressed_);
    paintViewerGlyph(painter, static_cast<ViewerGlyph>(glyph_), QRectF(7, 7, 18, 18), active_ ? kOnPrimary : kOnSurface);
}

void ViewerIconButton::enterEvent(QEnterEvent *)
{
    hovered_ = true;
    update();
}

void ViewerIconButton::leaveEvent(QEvent *)
{
    hovered_ = false;
    update();
}

// Handling the press here also keeps the event from going on to the parent, such as the scroll
// area around the tools.
void ViewerIconButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
}

void ViewerIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = pressed_;
    pressed_ = false;
    update();
    // The action runs for a press and release that both fall on the button. Dragging off before
    // letting go abandons the click, because pressed_ has been cleared and the position is
    // outside.
    if (was && rect().contains(event->position().toPoint())) {
        // The action may replace this button: call a copy.
        auto action = action_;
        if (action) {
            action();
        }
    }
}

ViewerToolButton::ViewerToolButton(int glyph, QString label, std::function<void()> action, bool active, QWidget *parent)
    : QWidget(parent), glyph_(glyph), label_(std::move(label)), action_(std::move(action)), active_(active)
{
    setToolTip(label_);
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPointSizeF(12.5 * 0.75);
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    setFont(f);
    // The font must be set before this, since sizeHint measures the label with it. The width is
    // then fixed and does not follow a later font change.
    setFixedSize(sizeHint());
}

QSize ViewerToolButton::sizeHint() const
{
    // Left margin 8, glyph 18, gap 6, the label, right margin 10: a label 50 px wide gives a
    // button of 92. paintEvent starts the text at 32, which is 8 + 18 + 6, so the two must be
    // changed together.
    return QSize(8 + 18 + 6 + fontMetrics().horizontalAdvance(label_) + 10, 32);
}

void ViewerToolButton::click()
{
    if (action_) {
        action_();
    }
}

void ViewerToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintButtonFace(painter, rect(), active_, hovered_, pressed_);
    const QColor fg = active_ ? kOnPrimary : kOnSurface;
    paintViewerGlyph(painter, static_cast<ViewerGlyph>(glyph_), QRectF(8, 7, 18, 18), fg);
    painter.setPen(fg);
    painter.drawText(QRect(32, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

void ViewerToolButton::enterEvent(QEnterEvent *)
{
    hovered_ = true;
    update();
}

void ViewerToolButton::leaveEvent(QEvent *)
{
    hovered_ = false;
    update();
}

void ViewerToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
}

void ViewerToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && rect().contains(event->position().toPoint())) {
        // Copied for the same reason as in ViewerIconButton: choosing a tool rebuilds the bar that
        // holds this button.
        auto action = action_;
        if (action) {
            action();
        }
    }
}

// focusBorder_ runs from 0, no ring, to 1, full ring. The animation writes it and paintEvent reads
// it as the strength of the accent outline.
ViewerWellField::ViewerWellField(QWidget *parent) : QLineEdit(parent), focusAnimation_(new QVariantAnimation(this))
{
    focusAnimation_->setDuration(kFocusMs);
    focusAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(focusAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        focusBorder_ = value.toReal();
        update();
    });
}

void ViewerWellField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    animateBorderTo(1);
}

void ViewerWellField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    animateBorderTo(0);
}

// Starts from the present strength, not from 0 or 1, so a field that loses focus halfway through
// fading in turns back without a jump. With reduced motion the end value is set at once.
void ViewerWellField::animateBorderTo(qreal target)
{
    focusAnimation_->stop();
    if (shouldReduceMotion()) {
        focusBorder_ = target;
        update();
        return;
    }
    focusAnimation_->setStartValue(focusBorder_);
    focusAnimation_->setEndValue(target);
    focusAnimation_->start();
}

void ViewerWellField::paintEvent(QPaintEvent *event)
{
    // The field paints itself first and the ring goes on top. The style sheet given in
    // ViewerNavCluster keeps a transparent border of 1 px with the same radius, so the ring has
    // its place and the text does not shift.
    QLineEdit::paintEvent(event);
    if (focusBorder_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = kPrimary;
    border.setAlphaF(border.alphaF() * focusBorder_);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// Without a separate earlier selection the old and new states are equal, so the swatch appears in
// its final look with no animation.
ViewerColorSwatch::ViewerColorSwatch(QColor color, bool selected, std::function<void()> action, QWidget *parent)
    : ViewerColorSwatch(color, selected, selected, std::move(action), parent)
{
}

// A rebuild replaces the swatches, so a new one cannot know how its predecessor looked;
// wasSelected tells it. If that differs from selected, the swatch starts in the old look and moves
// to the new one.
ViewerColorSwatch::ViewerColorSwatch(QColor color, bool selected, bool wasSelected, std::function<void()> action,
                                     QWidget *parent)
    : QWidget(parent), color_(color), selected_(selected), selection_(selected ? 1.0 : 0.0), action_(std::move(action))
{
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(color.name(QColor::HexArgb));
    if (wasSelected != selected && !shouldReduceMotion()) {
        // Overrides the final value from the initialiser list, so that the first paint already
        // shows the old state.
        selection_ = wasSelected ? 1.0 : 0.0;
        auto *change = new QVariantAnimation(this);
        change->setDuration(kChangeMs);
        change->setEasingCurve(QEasingCurve::InOutCubic);
        change->setStartValue(selection_);
        change->setEndValue(selected ? 1.0 : 0.0);
        connect(change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            selection_ = value.toReal();
            update();
        });
        // The animation is a child of the swatch and also deletes itself when done, so it is
        // released whether the swatch is dropped during the change or stays.
        change->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void ViewerColorSwatch::click()
{
    if (action_) {
        action_();
    }
}

void ViewerColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // t is the progress from unselected (0) to selected (1), and shadow, border colour and border
    // width all follow it. At t = 0.5 the shadow has alpha 15 and the border is 1.75 wide.
    const qreal t = selection_;
    const qreal d = diameter();
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    if (t > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qRound(30 * t)));
        painter.drawEllipse(circle.translated(0, 1));
    }
    const QColor unselectedBorder(0xBD, 0xBD, 0xBD);
    const auto mix = [t](int from, int to) { return qRound(from + (to - from) * t); };
    const QColor border(mix(unselectedBorder.red(), kOnSurface.red()), mix(unselectedBorder.green(), kOnSurface.green()),
                        mix(unselectedBorder.blue(), kOnSurface.blue()));
    const qreal borderWidth = 1 + 1.5 * t;
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(color_);
    // A pen is centred on its path. Moving the circle in by half the pen's width keeps its outer
    // edge on the diameter, so a thicker border grows inwards.
    const qreal inset = borderWidth / 2;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
}

void ViewerColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        auto action = action_;
        if (action) {
            action();
        }
    }
}

// --- Markup row

QWidget *buildMarkupRow(const AnnotationBarState &state, const std::optional<AnnotationBarState> &shown,
                        const AnnotationBarActions &actions, bool compact, QPointer<AppPopupMenuButton> *menuOut)
{
    // Copied out of actions because the lambdas below run long after this call, when the reference
    // may no longer be valid.
    const auto onTool = actions.onToolSelected;
    const auto onDraw = actions.onDrawColorSelected;
    const auto onHighlight = actions.onHighlightColorSelected;
    const AnnotationTool tool = state.tool;
    const bool drawing = tool == AnnotationTool::draw;
    const QList<quint32> palette = toolbar::paletteFor(tool);
    // Tools other than draw share the highlight colour here and in chooseColor. This matters just
    // while the palette is not empty, since without a palette no swatches are made.
    const QColor current = drawing ? state.drawColor : state.highlightColor;
    const auto chooseColor = [onDraw, onHighlight, drawing](QColor color) {
        const auto &callback = drawing ? onDraw : onHighlight;
        if (callback) {
            callback(color);
        }
    };

    if (compact) {
        auto *group = new ToolGroup;
        group->setObjectName(QStringLiteral("viewer-markup-compact"));
        auto *menu = new AppPopupMenuButton({}, {});
        QPointer<AppPopupMenuButton> guard(menu);
        // The builder captures values, not references: its entries show the tool and colours of
        // the moment the bar was built. A later state reaches the menu through a rebuild, which
        // makes a new button.
        menu->setItemBuilder([tool, palette, current, chooseColor, guard]() {
            QList<AppMenuEntry *> entries;
            for (const auto &entry : toolbar::toolTable()) {
                auto *row = new AppPopupMenuCheckRow(QString::fromLatin1(entry.label));
                QIcon icon;
                icon.addPixmap(viewerGlyphPixmap(glyphOfTool(entry.tool), 20, kOnSurface, 2));
                row->setIcon(icon);
                row->setSelected(entry.tool == tool);
                // The tool's number is the item's value. The selected handler casts it back, and
                // setInitialValue below uses the same number to name the current tool.
                auto *item = AppPopupMenuCheckRow::item(QVariant::fromValue(static_cast<int>(entry.tool)), row);
                item->setItemHeight(40);
                entries.append(item);
            }
            if (!palette.isEmpty()) {
                // The swatch row: not an item; a tap changes the colour and closes the menu.
                auto *swatches = new AppMenuEntry;
                swatches->setObjectName(QStringLiteral("viewer-swatch-menu-row"));
                auto *row = new QHBoxLayout(swatches);
                row->setContentsMargins(14, 6, 14, 6);
                row->setSpacing(8);
                for (quint32 argb : palette) {
                    const QColor color = QColor::fromRgba(argb);
                    // A swatch reports its colour directly and so never passes through the
                    // selected signal, which carries tool numbers. The guard is tested after the
                    // colour callback because that callback can lead to a rebuild that removes the
                    // menu.
                    row->addWidget(new ViewerColorSwatch(color, toolbar::isSwatchSelected(argb, current),
                                                         [chooseColor, color, guard] {
                                                             chooseColor(color);
                                                             if (guard) {
                                                                 guard->closeMenu();
                                                             }
                                                         }));
                }
                row->addStretch();
                entries.append(swatches);
            }
            if (tool != AnnotationTool::none) {
                auto *clear = new AppPopupMenuCheckRow(QStringLiteral("Clear tool"));
                QIcon icon;
                icon.addPixmap(viewerGlyphPixmap(ViewerGlyph::close, 20, kOnSurface, 2));
                clear->setIcon(icon);
                // -1 stands for no tool. The handler turns a negative value into
                // AnnotationTool::none.
                auto *item = AppPopupMenuCheckRow::item(QVariant::fromValue(-1), clear);
                item->setItemHeight(40);
                entries.append(item);
            }
            return entries;
        });
        QObject::connect(menu, &AppPopupMenuButton::selected, menu, [onTool](const QVariant &value) {
            // Values that are not numbers are ignored, so that a failed conversion, which yields
            // 0, is not taken for a tool.
            bool ok = false;
            const int v = value.toInt(&ok);
            if (!ok || !onTool) {
                return;
            }
            onTool(v < 0 ? AnnotationTool::none : static_cast<AnnotationTool>(v));
        });
        menu->setTooltip(QStringLiteral("Annotation tools"));
        if (tool != AnnotationTool::none) {
            menu->setInitialValue(QVariant::fromValue(static_cast<int>(tool)));
        }
        // The face: three dots in a 32 × 32 rounded box, filled with the primary colour while a
        // tool is active.
        menu->setChild(new MenuFace(tool != AnnotationTool::none));
        menu->setBorderRadius(6);
        group->row->addWidget(menu);
        // Set in the compact form alone. The wide form leaves the caller's pointer as it was, so
        // the caller has to clear it beforehand.
        if (menuOut) {
            *menuOut = menu;
        }
        return group;
    }

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("viewer-markup-row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *tools = new ToolGroup;
    for (const auto &entry : toolbar::toolTable()) {
        const AnnotationTool t = entry.tool;
        tools->row->addWidget(new ViewerToolButton(static_cast<int>(glyphOfTool(t)), QString::fromLatin1(entry.label),
                                                   [onTool, t] {
                                                       if (onTool) {
                                                           onTool(t);
                                                       }
                                                   },
                                                   t == tool));
    }
    layout->addWidget(tools);
    if (!palette.isEmpty()) {
        layout->addWidget(gap(8));
        layout->addWidget(toolbarDivider());
        layout->addWidget(gap(4));
        for (quint32 argb : palette) {
            const QColor color = QColor::fromRgba(argb);
            const bool selected = toolbar::isSwatchSelected(argb, current);
            // Going from colour A to B within one tool, A gets wasSelected true and selected false
            // and shrinks, while B grows. After a tool change, or on the first build, both values
            // are equal and nothing moves.
            bool wasSelected = selected;
            if (shown && shown->tool == tool) {
                wasSelected = toolbar::isSwatchSelected(argb, drawing ? shown->drawColor : shown->highlightColor);
            }
            layout->addWidget(
                new ViewerColorSwatch(color, selected, wasSelected, [chooseColor, color] { chooseColor(color); }));
            layout->addWidget(gap(4));
        }
    }
    // Offered just while a tool is active, at the far end of the row, which is where fitLeading
    // scrolls to when space runs out.
    if (tool != AnnotationTool::none) {
        layout->addWidget(gap(4));
        auto *clear = new ViewerIconButton(static_cast<int>(ViewerGlyph::close),
                                           QStringLiteral("Clear tool · drag scrolls again"),
                                           [onTool] {
                                               if (onTool) {
                                                   onTool(AnnotationTool::none);
                                               }
                                           },
                                           false);
        clear->setObjectName(QStringLiteral("viewer-clear-tool"));
        layout->addWidget(clear);
    }
    return row;
}

// --- Navigation cluster

ViewerNavCluster::ViewerNavCluster(const AnnotationBarActions &actions, QWidget *parent)
    : QWidget(parent), actions_(actions)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *group = new ToolGroup;
    outer->addWidget(group);
    row_ = group->row;

    const auto makeField = [this](int width, const QString &tooltip, const QString &name) {
        auto *field = new ViewerWellField;
        field->setObjectName(name);
        field->setFixedSize(width, 30);
        field->setAlignment(Qt::AlignCenter);
        // Four characters hold a page number up to 9999, the validator's upper limit, or a zoom
        // such as 125%. A longer text would be cut off by the field.
        field->setMaxLength(4);
        field->setToolTip(tooltip);
        field->setAccessibleName(tooltip);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        QFont f = field->font();
        f.setPixelSize(12);
        f.setWeight(QFont::Bold);
        field->setFont(f);
        field->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid transparent;border-radius:6px;padding:0px;"
                                            "margin:0px;background:%1;}")
                                 .arg(AppColors::surfaceSoft.name()));
        // The filter watches focus and keys of both fields without a subclass for each; see
        // eventFilter.
        field->installEventFilter(this);
        return field;
    };
    // The validator accepts 0 and numbers past the last page while typing. commitPageField gets
    // the current page and the page count and settles the final text.
    pageController_ = makeField(40, QStringLiteral("Go to page"), QStringLiteral("viewer-page-field"));
    pageController_->setValidator(new QIntValidator(0, 9999, pageController_));
    zoomController_ = makeField(58, QStringLiteral("Zoom percent"), QStringLiteral("viewer-zoom-field"));
    // Digits, with the "%" suffix shown.
    pageCount_ = new QLabel;
    pageCount_->setObjectName(QStringLiteral("viewer-page-count"));
    // Return commits while the field keeps its focus; leaving the field commits as well, through
    // eventFilter.
    connect(pageController_, &QLineEdit::returnPressed, this, &ViewerNavCluster::commitPage);
    connect(zoomController_, &QLineEdit::returnPressed, this, &ViewerNavCluster::commitZoom);

    row_->addWidget(pageController_);
    row_->addWidget(pageCount_);
    row_->addWidget(toolbarDivider());
    row_->addWidget(new ViewerIconButton(static_cast<int>(ViewerGlyph::minus), QStringLiteral("Zoom out"), [this] {
        if (actions_.onZoomOut) {
            actions_.onZoomOut();
        }
    }, false));
    row_->addWidget(zoomController_);
    row_->addWidget(new ViewerIconButton(static_cast<int>(ViewerGlyph::plus), QStringLiteral("Zoom in"), [this] {
        if (actions_.onZoomIn) {
            actions_.onZoomIn();
        }
    }, false));
    row_->addWidget(toolbarDivider());
    // Fills the fields from the default state so that they are not blank before the first
    // setState.
    pageController_->setText(QString::number(state_.currentPage));
    zoomController_->setText(QStringLiteral("%1%").arg(state_.zoomPercent));
    pageCount_->setText(toolbar::pageCountText(state_.totalPages));
    rebuildToggle();
}

void ViewerNavCluster::rebuildToggle()
{
    // Glyph, tooltip and active look are fixed at construction, so the button is replaced instead
    // of changed. Deleting it also takes it out of the layout. It is the last item in the row, so
    // adding the new one at the end keeps its place.
    delete fullscreenToggle_;
    fullscreenToggle_ = new ViewerIconButton(
        static_cast<int>(state_.fullscreen ? ViewerGlyph::fullscreenExit : ViewerGlyph::fullscreen),
        state_.fullscreen ? QStringLiteral("Exit fullscreen") : QStringLiteral("Fullscreen"),
        [this] {
            if (actions_.onToggleFullscreen) {
                actions_.onToggleFullscreen();
            }
        },
        state_.fullscreen);
    fullscreenToggle_->setObjectName(QStringLiteral("viewer-fullscreen-toggle"));
    row_->addWidget(fullscreenToggle_);
}

// A field that has the focus is not overwritten, or scrolling and zooming would wipe out what the
// user is typing. Its text catches up when it is committed on leaving.
void ViewerNavCluster::setState(const AnnotationBarState &state)
{
    // Must be worked out before state_ is replaced on the next line.
    const bool toggleChanged = state.fullscreen != state_.fullscreen;
    state_ = state;
    if (!pageController_->hasFocus()) {
        pageController_->setText(QString::number(state.currentPage));
    }
    if (!zoomController_->hasFocus()) {
        zoomController_->setText(QStringLiteral("%1%").arg(state.zoomPercent));
    }
    pageCount_->setText(toolbar::pageCountText(state.totalPages));
    if (toggleChanged) {
        rebuildToggle();
    }
}

void ViewerNavCluster::commitPage()
{
    // The returned text is written back in any case, so input that leads nowhere is replaced too.
    // The page is reported just when report holds a value. The same pattern serves the zoom field.
    const toolbar::FieldCommit commit = toolbar::commitPageField(pageController_->text(), state_.currentPage, state_.totalPages);
    pageController_->setText(commit.text);
    if (commit.report && actions_.onGoToPage) {
        actions_.onGoToPage(*commit.report);
    }
}

void ViewerNavCluster::commitZoom()
{
    const toolbar::FieldCommit commit = toolbar::commitZoomField(zoomController_->text(), state_.zoomPercent);
    // The suffix was taken off for editing when the field got the focus and is put back here, so
    // 125 becomes 125% again.
    zoomController_->setText(commit.text + QLatin1Char('%'));
    if (commit.report && actions_.onZoomPercentEntered) {
        actions_.onZoomPercentEntered(*commit.report);
    }
}

bool ViewerNavCluster::eventFilter(QObject *watched, QEvent *event)
{
    // Focus events are acted on but not consumed: they go on to the field, which needs them for
    // its text cursor and its focus ring.
    if (event->type() == QEvent::FocusOut) {
        if (watched == pageController_) {
            commitPage();
        } else if (watched == zoomController_) {
            commitZoom();
        }
    } else if (event->type() == QEvent::FocusIn && watched == zoomController_) {
        // Edited without the suffix.
        QString text = zoomController_->text();
        text.remove(QLatin1Char('%'));
        zoomController_->setText(text);
    } else if (event->type() == QEvent::KeyPress && (watched == pageController_ || watched == zoomController_)) {
        // Digits only (and editing keys).
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Swallows typed characters that print but are no digits. A letter is stopped and 7
        // passes. Backspace and Return carry control characters and arrow keys carry no text, so
        // they pass as well. The zoom field has no validator and depends on this for typing.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit()) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Toolbar

AnnotationToolbar::AnnotationToolbar(AnnotationBarActions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("annotation-toolbar"));
    setFixedHeight(52);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 4, 8, 4);
    row_->setSpacing(0);
    // Made once and moved between layouts by rebuild, so it has to exist before the first rebuild
    // below.
    nav_ = new ViewerNavCluster(actions_, this);
    // The width before the first layout is provisional; resizeEvent corrects both flags and
    // rebuilds if the real width asks for another form.
    compact_ = toolbar::isCompact(width());
    split_ = toolbar::splitsTrailingItems(width());
    rebuild();
}

void AnnotationToolbar::setState(const AnnotationBarState &state)
{
    if (built_ && state == state_) {
        return;
    }
    const AnnotationBarState old = state_;
    state_ = state;
    // Page, zoom and fullscreen go to the cluster alone. They change often while reading, and
    // rebuilding the bar for them would close an open menu and restart the swatches.
    nav_->setState(state);
    if (!built_ || old.tool != state.tool || old.drawColor != state.drawColor
        || old.highlightColor != state.highlightColor || old.pagesOpen != state.pagesOpen
        || old.curriculumOpen != state.curriculumOpen) {
        rebuild();
    }
}

void AnnotationToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = toolbar::isCompact(width());
    const bool split = toolbar::splitsTrailingItems(width());
    // A rebuild is needed just when a width limit is crossed. Within one form the same widgets
    // stay and only the room for the tools is worked out again.
    if (compact != compact_ || split != split_) {
        compact_ = compact;
        split_ = split;
        rebuild();
    } else {
        fitLeading();
    }
}

void AnnotationToolbar::fitLeading()
{
    if (!leading_) {
        return;
    }
    // In the compact form the cluster and the trailing items lie inside the scrolling part, so no
    // others compete for room and it may shrink freely.
    if (compact_) {
        leading_->setMinimumWidth(0);
        return;
    }
    // The tools and the open tool's colours take the room they need, as far as the bar has it
    // besides the page and zoom cluster and the trailing items: the cluster gives up its centre
    // before the colours are cut off under it.
    const auto *scroll = static_cast<QScrollArea *>(leading_);
    const int wanted = scroll->widget() ? scroll->widget()->sizeHint().width() : 0;
    // Sums what the rest of the bar needs. The largest of the three sizes is taken because fixed
    // size widgets such as the gaps state their width as a minimum and have no useful size hint.
    int others = row_->contentsMargins().left() + row_->contentsMargins().right();
    for (int i = 0; i < row_->count(); ++i) {
        QWidget *w = row_->itemAt(i)->widget();
        if (!w || w == leading_) {
            continue;
        }
        others += std::max({w->sizeHint().width(), w->minimumSize().width(), w->minimumSizeHint().width()});
    }
    // With a bar of 900 and others of 416 there is room for 484. Tools that want 400 get a minimum
    // of 400; tools that want 520 get 484 and scroll. The lower bound of 0 covers a bar narrower
    // than its other items.
    leading_->setMinimumWidth(std::clamp(width() - others, 0, wanted));
    // Where even that is too little, the part scrolls to its end, which holds the open tool's
    // colours and its clear button (the tools before them scroll back by wheel or drag).
    if (state_.tool != AnnotationTool::none && wanted > width() - others) {
        QPointer<QScrollArea> area(static_cast<QScrollArea *>(leading_));
        // Waits for the next turn of the event loop, because the scroll bar's maximum is updated
        // by the layout pass that follows the new minimum width. The bar may be rebuilt in
        // between, hence the guarded pointer.
        QTimer::singleShot(0, area, [area] {
            if (area) {
                area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
            }
        });
    }
}

void AnnotationToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), kOutline);
}

// Replaces everything except the navigation cluster. The order matters: the cluster is rescued
// first, the old widgets are dropped, then the leading part, cluster and trailing items are put
// together for the current form, and fitLeading runs last because it measures the finished row.
void AnnotationToolbar::rebuild()
{
    built_ = true;
    // Take the navigation cluster out, then drop the rest.
    row_->removeWidget(nav_);
    // In the compact form the cluster sits inside the scrolling part, which goes now.
    nav_->setParent(this);
    // The old widgets vanish at once but are deleted later, since one of them may be the button
    // whose click led to this rebuild and is still handling its event. Deleting the layout item
    // does not delete its widget.
    while (QLayoutItem *item = row_->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    // Cleared here because buildMarkupRow fills it in the compact form alone.
    toolsMenu_ = nullptr;

    auto *pages = new ToolGroup;
    auto *pagesToggle = new ViewerIconButton(
        static_cast<int>(state_.pagesOpen ? ViewerGlyph::sidebarOpen : ViewerGlyph::sidebarClosed),
        state_.pagesOpen ? QStringLiteral("Hide pages") : QStringLiteral("Show pages"),
        [this] {
            if (actions_.onTogglePages) {
                actions_.onTogglePages();
            }
        },
        state_.pagesOpen);
    pagesToggle->setObjectName(QStringLiteral("viewer-pages-toggle"));
    pages->row->addWidget(pagesToggle);
    QWidget *markup = buildMarkupRow(state_, shownState_, actions_, compact_, &toolsMenu_);
    // Recorded after the row was built with the old value; done earlier, each swatch would see
    // equal states and none would animate.
    shownState_ = state_;

    // Trailing items: share menu, curriculum toggle.
    QList<QWidget *> trailing;
    if (actions_.offersShare()) {
        trailing << gap(8) << buildShareMenu(actions_);
    }
    // An empty curriculumOpen means there is no curriculum to show and hides the button; a value
    // of false shows it inactive. The callback is checked here, so the lambda calls it directly.
    if (state_.curriculumOpen.has_value() && actions_.onToggleCurriculum) {
        auto *group = new ToolGroup;
        auto *toggle = new ViewerIconButton(static_cast<int>(ViewerGlyph::list), QStringLiteral("Curriculum"),
                                            [this] { actions_.onToggleCurriculum(); }, *state_.curriculumOpen);
        toggle->setObjectName(QStringLiteral("viewer-curriculum-toggle"));
        group->row->addWidget(toggle);
        trailing << gap(8) << group;
    }

    auto *leading = new QWidget;
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(0);
    leadingRow->addWidget(pages);
    leadingRow->addWidget(gap(8));
    leadingRow->addWidget(markup);
    if (compact_) {
        leadingRow->addWidget(gap(8));
        leadingRow->addWidget(nav_);
        for (QWidget *w : trailing) {
            leadingRow->addWidget(w);
        }
    }
    // The content is stretched to the visible width by setWidgetResizable; this stretch takes the
    // surplus and keeps the tools on the left.
    leadingRow->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(leading);
    scroll->setWidgetResizable(true);
    // It scrolls by wheel and drag of its content; no scroll bar under the tools.
    AppScrollBehavior::setManaged(scroll, false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    // The bar's own surface under the scrolling part.
    QPalette surface = scroll->viewport()->palette();
    surface.setColor(QPalette::Window, AppColors::white);
    scroll->viewport()->setPalette(surface);
    scroll->viewport()->setAutoFillBackground(true);
    // Has to follow setWidget, which switches the background filling of its widget on. With it
    // off, the viewport's white shows through.
    leading->setAutoFillBackground(false);
    scroll->setMinimumWidth(0);
    leading_ = scroll;
    // The scrolling part and, in the split form, the right part have the same stretch factor. They
    // share the spare width equally, which centres the cluster while both have enough room.
    row_->addWidget(scroll, 1);
    if (!compact_) {
        row_->addWidget(nav_);
        if (split_) {
            auto *right = new QWidget;
            auto *rightRow = new QHBoxLayout(right);
            rightRow->setContentsMargins(0, 0, 0, 0);
            rightRow->setSpacing(0);
            rightRow->addStretch();
            for (QWidget *w : trailing) {
                rightRow->addWidget(w);
            }
            row_->addWidget(right, 1);
            trailing_ = right;
        } else {
            // Without the split the trailing items follow the cluster directly and take no spare
            // width, so all of it goes to the scrolling part.
            for (QWidget *w : trailing) {
                row_->addWidget(w);
            }
        }
    }
    fitLeading();
    // Widgets added to a shown bar would only appear on the next turn of the event loop.
    for (int i = 0; i < row_->count(); ++i) {
        if (QWidget *w = row_->itemAt(i)->widget()) {
            w->show();
        }
    }
}

// --- Floating bar

FloatingAnnotationBar::FloatingAnnotationBar(AnnotationBarActions actions, Clock &clock, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)), clock_(clock)
{
    setObjectName(QStringLiteral("floating-annotation-bar"));
    setAttribute(Qt::WA_Hover);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(10, 6, 10, 6);
    row_->setSpacing(4);
    // The whole bar, children included, fades.
    effect_ = new QGraphicsOpacityEffect(this);
    // The effect is set up before the fade and the first rebuild, so the bar starts at the stored
    // opacity. The widget owns the effect once it is set.
    effect_->setOpacity(opacity_);
    setGraphicsEffect(effect_);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(150);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        opacity_ = v.toDouble();
        effect_->setOpacity(opacity_);
    });
    rebuild();
}

FloatingAnnotationBar::~FloatingAnnotationBar() = default;

void FloatingAnnotationBar::setState(const AnnotationBarState &state)
{
    // Page, zoom and the other fields are not shown in this bar. They are stored without a
    // rebuild, which would replace the buttons under the pointer while the user scrolls.
    if (state.tool == state_.tool && state.drawColor == state_.drawColor && state.highlightColor == state_.highlightColor) {
        state_ = state;
        return;
    }
    state_ = state;
    rebuild();
}

// The bar is sized to its content, so its own width says nothing about the space around it. The
// owner passes that space in, and a rebuild follows just when it crosses the compact limit.
void FloatingAnnotationBar::setAvailableWidth(int width)
{
    const bool wasCompact = toolbar::isCompact(availableWidth_);
    availableWidth_ = width;
    if (wasCompact != toolbar::isCompact(width)) {
        rebuild();
    }
}

// Same scheme as the toolbar, with no cluster to rescue: old widgets are hidden now and deleted
// later, the row is built from the current state, and shownState_ is updated after buildMarkupRow
// has read it.
void FloatingAnnotationBar::rebuild()
{
    while (QLayoutItem *item = row_->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    row_->addWidget(buildMarkupRow(state_, shownState_, actions_, toolbar::isCompact(availableWidth_)));
    shownState_ = state_;
    row_->addWidget(toolbarDivider());
    if (actions_.offersShare()) {
        row_->addWidget(buildShareMenu(actions_));
    }
    auto *exit = new ViewerIconButton(static_cast<int>(ViewerGlyph::fullscreenExit), QStringLiteral("Exit fullscreen"),
                                      [this] {
                                          if (actions_.onExitFullscreen) {
                                              actions_.onExitFullscreen();
                                          }
                                      },
                                      false);
    exit->setObjectName(QStringLiteral("viewer-exit-fullscreen"));
    row_->addWidget(exit);
    for (int i = 0; i < row_->count(); ++i) {
        if (QWidget *w = row_->itemAt(i)->widget()) {
            w->show();
        }
    }
    // The new content may be wider or narrower, and as the bar sizes itself it must be fitted
    // again after the children are shown.
    adjustSize();
}

void FloatingAnnotationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pill leaves more room below than above for its shadow. In a bar 50 high it runs from 1
    // to 46, with a corner radius of 22.5, and the shadow, moved down by 2, ends at 48, inside the
    // widget.
    const QRectF pill = QRectF(rect()).adjusted(2, 1, -2, -4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(pill.translated(0, 2), pill.height() / 2, pill.height() / 2);
    QColor surface = AppColors::white;
    surface.setAlphaF(0.92);
    painter.setBrush(surface);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

void FloatingAnnotationBar::enterEvent(QEnterEvent *)
{
    hovered_ = true;
    animateOpacity();
}

void FloatingAnnotationBar::leaveEvent(QEvent *)
{
    hovered_ = false;
    animateOpacity();
}

bool FloatingAnnotationBar::event(QEvent *event)
{
    // Touch and pen may bring no hover, so their press is what makes the bar react. The event
    // still goes on to the base class.
    if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TabletPress) {
        onPointerDown();
    }
    return QWidget::event(event);
}

// Marks the bar as touched for kTouchHold and then lets it fade back. touchTimer_ keeps the handle
// of the latest touch alone. The callback may run after the bar is gone, so it goes through a
// guarded pointer.
void FloatingAnnotationBar::onPointerDown()
{
    touchTimer_.reset();
    touchActive_ = true;
    animateOpacity();
    QPointer<FloatingAnnotationBar> guard(this);
    touchTimer_ = clock_.schedule(kTouchHold, [guard] {
        if (guard) {
            guard->touchActive_ = false;
            guard->animateOpacity();
        }
    });
}

// Hover and touch both end here after setting their flag. The fade starts from the opacity reached
// so far, so a change of direction halfway does not flicker.
void FloatingAnnotationBar::animateOpacity()
{
    fade_->stop();
    fade_->setStartValue(opacity_);
    fade_->setEndValue(targetOpacity());
    fade_->start();
}

} // namespace vardek::pdf
