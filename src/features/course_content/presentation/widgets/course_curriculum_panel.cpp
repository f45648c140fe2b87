/*
 * Builds the lesson player's lesson queue from a list model, a delegate that paints its rows, and
 * a panel that puts both under a header with a context line. The constructor creates the widgets
 * once from the given Params; afterwards setCurrentLesson() refreshes the mark and the header line
 * without rebuilding the list. Taps leave through the onSelect and onToggle callbacks. The scroll
 * position travels through the session object read for the course, and the restored_ flag decides
 * from when on scroll changes may be written there.
 */
#include "features/course_content/presentation/widgets/course_curriculum_panel.h"

#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/domain/lesson_player_rules.h"
#include "features/course_content/presentation/widgets/lesson_type_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::course_content {

namespace {

const QColor kBorder(0xD9, 0xD6, 0xD2);
const QColor kCurrentRow(0xE5, 0xE5, 0xE5);

// Paints a row from the model's roles alone, with no state of its own. The fixed height of 62 less
// 10 px above and below leaves 42 px for up to two title lines and the type label.
class QueueRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // No width of its own: the list gives every row its whole width, so a row never makes the
    // list wider than its viewport (a width taken before the vertical scroll bar appeared left a
    // sideways scroll bar under the rows).
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, 62}; }

    // The columns run from the left: a 22 px number, an 8 px gap, a 36 px icon, a 10 px gap, then
    // the text. In a row that starts at 0 the number begins at 12, the icon at 42 and the text at
    // 88.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const bool current = index.data(CurriculumQueueModel::CurrentRole).toBool();
        // The current row keeps its own fill under the mouse; hover is tested only for the others.
        if (current) {
            painter->fillRect(r, kCurrentRow);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(r, QColor(0, 0, 0, 10));
        }
        const QRect inner = r.adjusted(12, 10, -12, -10);
        const QColor muted = AppTheme::colorScheme().onSurfaceVariant;
        AppTextStyle number = AppTheme::textStyle(AppTextRole::labelSmall).withWeight(600);
        painter->setFont(number.font);
        painter->setPen(muted);
        painter->drawText(QRect(inner.left(), inner.top(), 22, inner.height()), Qt::AlignCenter,
                          QString::number(index.row() + 1));
        // The model hands the type over as an int, so the cast here must mirror the LessonTypeRole
        // case in data().
        const auto type = LessonType(static_cast<LessonType::Value>(index.data(CurriculumQueueModel::LessonTypeRole).toInt()));
        // The + 1 makes up for QRect::center() rounding down: in a row at 0 the inner rectangle
        // spans 10 to 51, its centre is 30, and the icon runs from 13 to 49, leaving 13 px on both
        // sides.
        const QRectF icon(inner.left() + 22 + 8, inner.center().y() - 18 + 1, 36, 36);
        paintLessonTypeIcon(*painter, icon, type, 18);
        const int textLeft = int(icon.right()) + 10;
        const QRect textRect(textLeft, inner.top(), inner.right() - textLeft, inner.height());
        AppTextStyle title = AppTheme::textStyle(AppTextRole::bodyMedium).withWeight(current ? 700 : 600);
        painter->setFont(title.font);
        painter->setPen(AppTheme::colorScheme().onSurface);
        // Measured with the weight that is drawn, since the bolder title of the current lesson
        // takes more room.
        const QFontMetrics fm(title.font);
        // The text is cut to about two lines before wrapping. The 20 px held back allow for the
        // space that word wrap leaves at a line's end: a 200 px column gets 380 px of text.
        const QString text = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width() * 2 - 20);
        QRect titleRect = fm.boundingRect(textRect, Qt::TextWordWrap, text);
        // Wrapping may still need a third line, and the cap keeps that from pushing the type label
        // out of the row. A one-line title keeps its smaller height, so the label moves up beneath
        // it.
        titleRect.setHeight(std::min(titleRect.height(), fm.lineSpacing() * 2));
        painter->drawText(QRect(textRect.left(), textRect.top(), textRect.width(), titleRect.height()),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        AppTextStyle small = AppTheme::textStyle(AppTextRole::bodySmall);
        painter->setFont(small.font);
        painter->setPen(muted);
        painter->drawText(QRect(textRect.left(), textRect.top() + titleRect.height() + 2, textRect.width(), 18),
                          Qt::AlignLeft | Qt::AlignTop, curriculumTypeLabel(type));
        painter->restore();
    }
};

// One line of text cut with an ellipsis at the label's own width, whenever that width changes
// (the panel's first layout, a resize), so the line is cut only where it does not fit.
class ElidedLine final : public QLabel {
public:
    using QLabel::QLabel;

    // The whole text is kept apart from the label's own text, which holds the cut version, so a
    // wider label can show more again. The tool tip gives the whole line.
    void setFullText(const QString &text)
    {
        full_ = text;
        setToolTip(text);
        elide();
    }

    // A zero minimum width lets the layout make the label narrower than the text it shows at the
    // moment.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
        // setText() can ask for a new layout, which may resize the label and lead back here; an
        // unchanged result ends that round.
        if (shown != text()) {
            setText(shown);
        }
    }

    QString full_;
};

} // namespace

// The lessons and the current id change inside one model reset, so a view does not see new rows
// with the old mark.
void CurriculumQueueModel::setLessons(QList<OutlineLesson> lessons, QString currentId)
{
    beginResetModel();
    lessons_ = std::move(lessons);
    currentId_ = std::move(currentId);
    endResetModel();
}

// Announces a change of CurrentRole for the whole list instead of a reset, which leaves the view's
// scroll position alone. The model does not store which row was marked before, so the range covers
// both the old and the new one. An empty list has no valid range to announce.
void CurriculumQueueModel::setCurrent(QString currentId)
{
    currentId_ = std::move(currentId);
    if (!lessons_.isEmpty()) {
        emit dataChanged(index(0), index(int(lessons_.size()) - 1), {CurrentRole});
    }
}

int CurriculumQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lessons_.size());
}

QVariant CurriculumQueueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lessons_.size()) {
        return {};
    }
    const OutlineLesson &lesson = lessons_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return lesson.title;
    case LessonTypeRole:
        return int(LessonType::Value(lesson.type));
    case CurrentRole: {
        // Only the first lesson with the current id is marked.
        for (int i = 0; i < lessons_.size(); ++i) {
            if (lessons_.at(i).id == currentId_) {
                // With the ids a, b, b and the current id b, the scan stops at row 1 for both
                // rows: row 1 answers true, row 2 answers false.
                return i == index.row();
            }
        }
        // The current id is not in this queue, so no row is marked.
        return false;
    }
    case PositionRole:
        return index.row() + 1;
    case LessonIdRole:
        return lesson.id;
    default:
        return {};
    }
}

// Params are moved into params_ first, and the body reads only from there. A collapsed panel
// leaves model_ and list_ null, which list() passes on to its callers.
CourseCurriculumPanel::CourseCurriculumPanel(state::Container &container, Params params, QWidget *parent)
    : QWidget(parent), params_(std::move(params))
{
    setObjectName(QStringLiteral("course-curriculum-panel"));
    session_ = container.read(outlineViewSessionProvider(params_.courseId));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2); // inside the 1.5 px border
    column->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("curriculum-header"));
    auto *headerRow = new QHBoxLayout(header_);
    // The toggle has 8 px of its own around the 20 px icon in its 36 px button, so a smaller right
    // margin is enough with it.
    headerRow->setContentsMargins(16, 14, params_.onToggle ? 6 : 12, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = styledLabel(QStringLiteral("COURSE CONTENT"),
                              AppTheme::textStyle(AppTextRole::titleMedium).withWeight(700), header_);
    title->setWordWrap(true);
    subtitle_ = new ElidedLine(header_);
    setStyledText(subtitle_, QString(),
                  AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppTheme::colorScheme().onSurfaceVariant));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setObjectName(QStringLiteral("curriculum-context"));
    // The header's width decides the line's width, not the length of the text.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    texts->addWidget(subtitle_);
    headerRow->addLayout(texts, 1);
    if (params_.onToggle) {
        toggle_ = new QToolButton(header_);
        toggle_->setObjectName(QStringLiteral("curriculum-toggle"));
        toggle_->setAutoRaise(true);
        toggle_->setIconSize(QSize(20, 20));
        toggle_->setFixedSize(36, 36);
        toggle_->setIcon(QIcon(tintedPixmap(kitGlyph(params_.collapsed ? KitGlyph::expandMore : KitGlyph::close), 20,
                                            AppTheme::colorScheme().onSurfaceVariant, toggle_->devicePixelRatioF())));
        toggle_->setToolTip(params_.collapsed ? QStringLiteral("Open sidebar") : QStringLiteral("Close sidebar"));
        toggle_->setAccessibleName(toggle_->toolTip());
        connect(toggle_, &QToolButton::clicked, this, [this] { params_.onToggle(); });
        headerRow->addWidget(toggle_, 0, Qt::AlignTop);
    }
    column->addWidget(header_);

    if (!params_.collapsed) {
        model_ = new CurriculumQueueModel(this);
        model_->setLessons(params_.outline.allLessons(), params_.currentLessonId);
        list_ = new QListView(this);
        list_->setObjectName(QStringLiteral("curriculum-list"));
        list_->setModel(model_);
        list_->setItemDelegate(new QueueRowDelegate(list_));
        list_->setFrameShape(QFrame::NoFrame);
        list_->setMouseTracking(true);
        list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Holds because the delegate gives the same size for each row.
        list_->setUniformItemSizes(true);
        list_->setSpacing(0);
        list_->setContentsMargins(0, 0, 0, 8);
        list_->setStyleSheet(QStringLiteral("QListView{background:#fff;}"));
        column->addWidget(list_, 1);
        connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
            if (params_.onSelect) {
                params_.onSelect(index.data(CurriculumQueueModel::LessonIdRole).toString());
            }
        });
        // Brings the keyboard's Enter key to the same callback as a click.
        connect(list_, &QListView::activated, this, [this](const QModelIndex &index) {
            if (params_.onSelect) {
                params_.onSelect(index.data(CurriculumQueueModel::LessonIdRole).toString());
            }
        });
        // The list starts at the course's stored offset once its rows make it long enough; until
        // then the range grows with the layout and a clamped value must not overwrite the offset.
        // A list that never gets that long (another module's shorter queue) starts storing with
        // the user's first scroll.
        QScrollBar *bar = list_->verticalScrollBar();
        const double start = session_ ? session_->curriculumScrollOffset : 0;
        connect(bar, &QScrollBar::rangeChanged, this, [bar, start, this](int, int max) {
            // With a stored offset of 300, a range ending at 120 is passed over and one ending at
            // 450 restores. The flag is set before setValue(), so storeOffset() accepts the change
            // that follows, and later range changes no longer move the list.
            if (!restored_ && max >= start) {
                restored_ = true;
                bar->setValue(int(start));
            }
        });
        // Qt emits this signal before valueChanged, so the scroll that sets the flag is itself
        // stored already.
        connect(bar, &QScrollBar::actionTriggered, this, [this] { restored_ = true; });
        connect(bar, &QScrollBar::valueChanged, this, &CourseCurriculumPanel::storeOffset);
        if (params_.footer) {
            params_.footer->setParent(this);
            column->addWidget(params_.footer);
        }
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        // The panel has taken over the footer, and a collapsed one has no place for it, so it is
        // deleted here and the pointer cleared.
        if (params_.footer) {
            params_.footer->deleteLater();
            params_.footer = nullptr;
        }
    }
    updateHeader();
}

// params_ is updated first because headerLine() works from it. A collapsed panel has no model, and
// there only the header changes.
void CourseCurriculumPanel::setCurrentLesson(const QString &lessonId)
{
    params_.currentLessonId = lessonId;
    if (model_) {
        model_->setCurrent(lessonId);
    }
    updateHeader();
}

QString CourseCurriculumPanel::headerLine() const
{
    return curriculumHeaderLine(params_.outline, params_.currentLessonId, params_.contextTitle);
}

void CourseCurriculumPanel::storeOffset(int offset)
{
    if (restored_ && session_) {
        session_->curriculumScrollOffset = offset;
    }
}

// The cast relies on the constructor, which is the one place that sets subtitle_ and makes it an
// ElidedLine.
void CourseCurriculumPanel::updateHeader()
{
    // One line, cut with an ellipsis at the line's own width.
    static_cast<ElidedLine *>(subtitle_)->setFullText(headerLine());
}

// While collapsed, the whole header acts as the toggle. The header's geometry and the event
// position are both in the panel's coordinates, so they compare directly.
void CourseCurriculumPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (params_.collapsed && params_.onToggle && header_->geometry().contains(event->position().toPoint())) {
        params_.onToggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CourseCurriculumPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame keeps to the contents rectangle: the player gives an overlay pane 16 px of space
    // on its right and 8 px below as margins.
    QPainterPath path;
    // The inset is half the 1.5 px pen, so the stroke stays inside: for contents 300 px wide the
    // path runs from 0.75 to 299.25 and the line covers 0 to 300.
    path.addRoundedRect(QRectF(contentsRect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(kBorder, 1.5));
    painter.drawPath(path);
}

} // namespace vardek::course_content
