/*
 * Shows one module of a course as a page: title card, progress, collapsible sections and a pager
 * to the neighbouring modules. CourseModuleScreen listens to the course outline and hands each new
 * one to a single ModuleBody, or shows the not-found view if the module is missing. ModuleBody
 * rebuilds its widgets from the stored outline whenever the outline, the administrator state or
 * the edit mode changes. What must outlive a rebuild, such as the open section and the lesson
 * being marked, is therefore kept outside the section blocks and applied to the new ones.
 */
#include "features/course_content/presentation/screens/course_module_screen.h"

#include "core/widgets/lists/drawn_list_keys.h"

#include "core/errors/error_presenter.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/application/lesson_completion_toggle.h"
#include "features/course_content/domain/course_card_rules.h"
#include "features/course_content/domain/module_page_rules.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/course_content/presentation/widgets/course_card_marks.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"
#include "features/course_content/presentation/widgets/course_module_list.h"
#include "features/course_content/presentation/widgets/course_swipe.h"
#include "features/course_content/presentation/widgets/module_section_block.h"
#include "features/shell/application/all_courses_navigation.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vardek::course_content {

namespace {

constexpr int pagerMaxWidth = 420;

// The layout is installed on the owner, which must not have one yet, since a widget holds a single
// layout. The margins are cleared because Qt would otherwise take them from the style.
QVBoxLayout *column(QWidget *owner, int spacing = 0)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Gives -1 for a module that is not in the list. Callers have to handle that before they use the
// result as a position.
int indexOfModule(const QList<OutlineModule> &modules, const QString &moduleId)
{
    for (int i = 0; i < modules.size(); ++i) {
        if (modules.at(i).id == moduleId) {
            return i;
        }
    }
    return -1;
}

// The crumb's text: the title style on one plain line.
AppTextStyle crumbStyle()
{
    AppTextStyle style = AppTheme::textStyle(AppTextRole::titleMedium);
    style.lineHeight.reset();
    return style;
}

// The course title of the crumb: a link back to the course.
class CrumbLink : public QLabel {
public:
    explicit CrumbLink(std::function<void()> onTap) : onTap_(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Checking the release position lets the user cancel a click by dragging off the label.
        // The callback is called untested, so it must not be empty, and no member is used after it
        // because it navigates away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            onTap_();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onTap_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// ModulePagerButton

ModulePagerButton::ModulePagerButton(const QString &label, const std::optional<QString> &subtitle, bool endAligned,
                                     std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), label_(label), subtitle_(subtitle.value_or(QString())), endAligned_(endAligned),
      onTap_(std::move(onTap))
{
    setMaximumWidth(pagerMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    // An empty callback is what marks the button as disabled: it keeps the normal cursor, is
    // painted faintly, shows no hover fill and ignores clicks.
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
    }
}

QSize ModulePagerButton::sizeHint() const
{
    // As wide as a pager button may be: the row's cell gives it less when it has less.
    const double label = QFontMetricsF(CourseCardsStyle::pagerLabel(this).font).height();
    const double sub = QFontMetricsF(CourseCardsStyle::meta(this).font).height();
    return {pagerMaxWidth, int(std::ceil(label + 2 + sub)) + 20};
}

QString ModulePagerButton::shownSubtitle() const
{
    // Cut by the metrics the painter draws with: the style's font as resolved for this widget
    // (a cut measured with other metrics can leave the text wider than its place, and the
    // right-aligned subtitle then loses its first letter).
    const QFont drawn(CourseCardsStyle::meta(this).font.resolve(font()), this);
    // The 24 are the side paddings of 12 that paintEvent() leaves. The lower limit of 0 covers
    // widths smaller than the padding.
    return QFontMetrics(drawn).elidedText(subtitle_, Qt::ElideRight, std::max(0, width() - 24));
}

QSize ModulePagerButton::minimumSizeHint() const
{
    // Lets the row squeeze the button far below the 420 of its size hint, while the height stays
    // fixed.
    return {80, sizeHint().height()};
}

void ModulePagerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn so that it fades both text lines of a disabled button.
    painter.setOpacity(onTap_ ? 1.0 : 0.35);
    if (hovered_ && onTap_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(CourseCardsStyle::hoverFill(this));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    const AppTextStyle labelStyle = CourseCardsStyle::pagerLabel(this);
    const AppTextStyle subStyle = CourseCardsStyle::meta(this);
    const Qt::Alignment align = (endAligned_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QRect inner = rect().adjusted(12, 10, -12, -10);
    // Rounded up so that a fractional font height doesn't clip the label's line. The subtitle's
    // place below is measured from this value.
    const int labelH = int(std::ceil(QFontMetricsF(labelStyle.font).height()));
    painter.setFont(labelStyle.font);
    painter.setPen(labelStyle.color);
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), labelH), align, label_);
    painter.setFont(subStyle.font);
    painter.setPen(subStyle.color);
    painter.drawText(QRect(inner.left(), inner.top() + labelH + 2, inner.width(), inner.height() - labelH - 2),
                     align | Qt::TextSingleLine, shownSubtitle());
}

void ModulePagerButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void ModulePagerButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void ModulePagerButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A disabled button passes the release on to the base class instead of swallowing it.
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// ModuleBody

ModuleBody::ModuleBody(state::Container &container, QString courseId, const CourseOutline &outline,
                       const OutlineModule &module, std::optional<QString> requestedSectionId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), outline_(outline), module_(module),
      requested_(std::move(requestedSectionId)), completion_(new LessonCompletionToggle(container_, courseId_, this))
{
    // Decided once, before the first build() reads it. From then on only toggleSection() and
    // setOutline() change it, and no value means that every section is closed.
    openIndex_ = initialIndex(module_, requested_);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // Makes the column follow the width of the scroll area, which word wrapping and the centring
    // in updatePadding() rely on.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget;
    scroll_->setWidget(column_);

    // The neighbours are looked up when the gesture ends, not when it is set up, so a reloaded
    // outline counts. On the first module, and also when the module is no longer listed, a swipe
    // to the previous one leads back to the course.
    swipe_ = new ModulePagerSwipe(
        scroll_, [this] {
            const QList<OutlineModule> modules = outline_.displayModules();
            const int index = indexOfModule(modules, module_.id);
            if (index > 0) {
                openModule(modules.at(index - 1));
            } else {
                backToCourse();
            }
        },
        [this] {
            const QList<OutlineModule> modules = outline_.displayModules();
            const int index = indexOfModule(modules, module_.id);
            // Without the first test an unlisted module, with index -1, would open the module at
            // position 0.
            if (index >= 0 && index + 1 < modules.size()) {
                openModule(modules.at(index + 1));
            }
        });
    column(this)->addWidget(swipe_);

    connect(completion_, &LessonCompletionToggle::markingChanged, this, &ModuleBody::markingChanged);
    connect(completion_, &LessonCompletionToggle::failed, this,
            [this](std::exception_ptr error) { ErrorPresenter::showSnackBar(this, error); });
    state::bind(this, container_, admin_courses::isAdminViewerProvider, [this](bool administrator) {
        // Comparing with the stored value avoids a full rebuild, which would replace every section
        // block, when the provider reports the same state again.
        if (administrator != viewerIsAdministrator_) {
            viewerIsAdministrator_ = administrator;
            build();
        }
    });
    state::bind(this, container_, admin_courses::adminEditModeShownProvider, [this](bool editMode) {
        if (editMode != editMode_) {
            editMode_ = editMode;
            build();
        }
    });
    build();
    // Waits for the event loop because the widgets have no final positions inside the constructor.
    // With the body as context object, the call is dropped if the body is destroyed first.
    QTimer::singleShot(0, this, [this] { scrollToOpen(); });
}

void ModuleBody::setOutline(const CourseOutline &outline, const OutlineModule &module)
{
    outline_ = outline;
    module_ = module;
    // The open section is kept by its position and not chosen anew, so a reload doesn't reopen
    // what the user closed. If position 2 was open and only two sections remain, all are closed.
    if (openIndex_ && *openIndex_ >= module_.sections.size()) {
        openIndex_.reset();
    }
    // The keyboard stays on its lesson row across the rebuild (a completion change reloads).
    QString focusedSection;
    int focusedRow = -1;
    for (ModuleSectionBlock *block : blocks_) {
        // A block may have no rows, hence the test before asking for the focus. The section is
        // remembered by its id because the block itself is replaced by build().
        if (block->rows() && block->rows()->hasFocus()) {
            focusedSection = block->section().id;
            focusedRow = block->rows()->currentRow();
        }
    }
    build();
    // The lookup runs on the new blocks. If the section is gone or its new block has no rows, the
    // focus is not restored.
    if (ModuleSectionBlock *again = focusedSection.isEmpty() ? nullptr : block(focusedSection); again && again->rows()) {
        again->rows()->keyboard()->setCurrent(focusedRow);
        again->rows()->setFocus(Qt::TabFocusReason);
    }
}

ModuleSectionBlock *ModuleBody::block(const QString &sectionId) const
{
    for (ModuleSectionBlock *block : blocks_) {
        if (block->section().id == sectionId) {
            return block;
        }
    }
    return nullptr;
}

void ModuleBody::toggleSection(int index)
{
    // Choosing the open section closes it, and choosing another one moves the opening there: with
    // 1 open, 1 gives none and 2 gives 2. So at most one section is open. The existing blocks are
    // told directly, without a rebuild.
    openIndex_ = openIndex_ == index ? std::nullopt : std::optional<int>(index);
    for (int i = 0; i < blocks_.size(); ++i) {
        blocks_.at(i)->setOpen(openIndex_ == i);
    }
}

void ModuleBody::openModule(const OutlineModule &module)
{
    // Replaces the current route, unlike a lesson, which is pushed on top. Paging through modules
    // therefore doesn't stack up one page per module.
    container_.read(routerProvider)->replace(AppRoutes::courseModulePath(courseId_, module.id));
}

void ModuleBody::backToCourse()
{
    shell::popOrOpen(container_, AppRoutes::courseOutlinePath(courseId_));
}

void ModuleBody::build()
{
    // The old layout has to go at once, because the widget accepts a new one only when it has
    // none. Deleting a layout leaves its widgets alive, so they are removed separately below.
    delete column_->layout();
    for (QWidget *child : column_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Deletion is deferred because build() can be reached from a signal or callback of one of
        // these widgets. Hiding them keeps the old content from showing until then. Direct
        // children are enough, as each takes its own descendants along.
        child->deleteLater();
        child->hide();
    }
    // The pointers refer to widgets that are about to be deleted, so they must not be used by
    // block() or markingChanged() any more.
    blocks_.clear();
    auto *items = column(column_);

    const QList<OutlineModule> modules = outline_.displayModules();
    // A module that the display list lacks is treated as the first one, which keeps the position
    // usable for the heading and the pager. The heading counts from 1: position 2 of five modules
    // reads "MODULE 3 OF 5".
    const int position = std::max(0, indexOfModule(modules, module_.id));

    auto *headerContent = new QWidget;
    auto *headerColumn = column(headerContent);
    headerColumn->setContentsMargins(24, 22, 24, 22);
    kicker_ = styledLabel(QStringLiteral("MODULE %1 OF %2").arg(position + 1).arg(modules.size()), CourseCardsStyle::kicker(this));
    headerColumn->addWidget(kicker_);
    headerColumn->addSpacing(6);
    auto *title = styledLabel(module_.title, CourseCardsStyle::moduleTitle(this));
    title->setWordWrap(true);
    headerColumn->addWidget(title);
    headerColumn->addSpacing(8);
    meta_ = styledLabel(modulePageMeta(module_), CourseCardsStyle::meta(this));
    headerColumn->addWidget(meta_);
    header_ = new BorderedSurface(headerContent, CourseCardsStyle::moduleBackground(this, module_.backgroundColorKey, position),
                                  CourseCardsStyle::borderStrong(this), 16);
    header_->setObjectName(QStringLiteral("module-title-") + module_.id);
    items->addWidget(header_);
    items->addSpacing(18);
    // The bar gets a fraction, so 45 percent becomes 0.45. The divisor is a double because an
    // integer division would cut that to 0.
    items->addWidget(new CourseCardsProgressBar(module_.progressPercent() / 100.0));
    items->addSpacing(18);

    const bool administrator = viewerIsAdministrator_;
    for (int i = 0; i < module_.sections.size(); ++i) {
        if (i > 0) {
            items->addSpacing(12);
        }
        ModuleSectionBlock::Callbacks callbacks;
        // The index is captured by value and stays right because a changed section list leads to
        // new blocks with new callbacks.
        callbacks.toggle = [this, i] { toggleSection(i); };
        callbacks.openLesson = [this](const OutlineLesson &lesson) {
            container_.read(routerProvider)->push(AppRoutes::lessonViewerPath(courseId_, lesson.id));
        };
        // Administrators get neither completion callback. Since this branch is for other viewers
        // only, the offer test below can pass false and depends on the lesson's type alone.
        if (!administrator) {
            callbacks.toggleCompletion = [this](const OutlineLesson &lesson) {
                completion_->markLessonComplete(lesson, viewerIsAdministrator_);
            };
            callbacks.toggleOffered = [](const OutlineLesson &lesson) { return offersCompletionToggle(false, lesson.type); };
        }
        auto *block = new ModuleSectionBlock(container_, courseId_, module_.sections.at(i), openIndex_ == i, editMode_,
                                             callbacks);
        // A rebuild may happen while a lesson is still being marked. The new block doesn't know
        // about that, so the id is handed over again.
        block->setMarkingLessonId(completion_->markingLessonId());
        // Blocks are appended in section order, so a block's position equals its section's index.
        // toggleSection() and scrollToOpen() depend on this.
        blocks_.append(block);
        items->addWidget(block);
    }

    items->addSpacing(22);
    auto *pager = new QWidget;
    auto *pagerRow = new QHBoxLayout(pager);
    pagerRow->setContentsMargins(0, 0, 0, 0);
    pagerRow->setSpacing(0);
    // The neighbours are copied, and the callbacks below copy them once more, because the module
    // list is local to this function while a click comes later.
    const std::optional<OutlineModule> previous =
        position > 0 ? std::optional<OutlineModule>(modules.at(position - 1)) : std::nullopt;
    const std::optional<OutlineModule> next =
        position + 1 < modules.size() ? std::optional<OutlineModule>(modules.at(position + 1)) : std::nullopt;
    // Without a neighbour the callback stays empty, which disables the button but keeps its place
    // in the row.
    previous_ = new ModulePagerButton(QStringLiteral("Previous"),
                                      previous ? std::optional<QString>(previous->title) : std::nullopt, false,
                                      previous ? std::function<void()>([this, m = *previous] { openModule(m); })
                                               : std::function<void()>());
    previous_->setObjectName(QStringLiteral("module-prev"));
    next_ = new ModulePagerButton(QStringLiteral("Next"), next ? std::optional<QString>(next->title) : std::nullopt, true,
                                  next ? std::function<void()>([this, m = *next] { openModule(m); })
                                       : std::function<void()>());
    next_->setObjectName(QStringLiteral("module-next"));
    // Three cells of equal stretch, the middle one empty, hold the buttons in the outer thirds.
    // The stretch inside each cell pushes its button to the page's edge when the cell is wider
    // than the button.
    for (int part = 0; part < 3; ++part) {
        auto *cell = new QWidget;
        auto *cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, 0, 0, 0);
        if (part == 0) {
            cellRow->addWidget(previous_);
            cellRow->addStretch(1);
        } else if (part == 2) {
            cellRow->addStretch(1);
            cellRow->addWidget(next_);
        }
        pagerRow->addWidget(cell, 1);
    }
    items->addWidget(pager);
    // Takes up the spare height, so a short module stays at the top instead of being spread over
    // the page.
    items->addStretch(1);
    updatePadding();
}

void ModuleBody::markingChanged()
{
    // Only the mark changes here, so the blocks are updated in place and keep their focus.
    for (ModuleSectionBlock *block : blocks_) {
        block->setMarkingLessonId(completion_->markingLessonId());
    }
}

void ModuleBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updatePadding();
}

void ModuleBody::updatePadding()
{
    // A column of at most 1240, centred (the scroll area fills the body).
    const int viewport = width();
    // At a width of 1500 each side gets (1500 - 1240) / 2 = 130 on top of the page padding for
    // 1240. Below 1240 the difference is negative and the limit of 0 leaves just the padding.
    const int centring = std::max(0, (viewport - courseContentMaxWidth) / 2);
    column_->setContentsMargins(CourseCardsStyle::pagePadding(std::min(viewport, courseContentMaxWidth)) +
                                QMargins(centring, 0, centring, 0));
}

void ModuleBody::scrollToOpen()
{
    // Scrolling happens once, and only if the page was opened for a particular section. If that
    // section doesn't exist, the one that initialIndex() chose instead is scrolled to.
    if (!requested_ || !openIndex_ || scrolled_ || *openIndex_ >= blocks_.size()) {
        return;
    }
    scrolled_ = true;
    // Carries out any pending layout now. Otherwise the position read below could still be the one
    // from before the layout.
    column_->layout()->activate();
    ModuleSectionBlock *block = blocks_.at(*openIndex_);
    QScrollBar *bar = scroll_->verticalScrollBar();
    // Limited to the scroll range: a section at 900 in a range that ends at 600 gives 600, so the
    // animation doesn't run on against the end.
    const int target = std::clamp(block->mapTo(scroll_->widget(), QPoint(0, 0)).y(), 0, bar->maximum());
    if (shouldReduceMotion()) {
        bar->setValue(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(200);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // With the scroll bar as context the connection ends along with it. The animation belongs to
    // the body and deletes itself once it stops.
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------------------------------------
// CourseModuleScreen

CourseModuleScreen::CourseModuleScreen(state::Container &container, QString courseId, QString moduleId,
                                       std::optional<QString> sectionId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), moduleId_(std::move(moduleId)),
      sectionId_(std::move(sectionId))
{
    auto *layout = column(this);
    appBar_ = new AppPageAppBar;
    appBar_->setShowBottomDivider(true);
    back_ = new AppButton(QStringLiteral("\u2190 Course"), AppButtonVariant::tertiary, [this] {
        shell::popOrOpen(container_, AppRoutes::courseOutlinePath(courseId_));
    });
    back_->setObjectName(QStringLiteral("module-back-to-course"));
    appBar_->setLeading(back_);
    appBar_->setLeadingWidth(back_->sizeHint().width() + 16);

    auto *crumb = new QWidget;
    auto *crumbRow = new QHBoxLayout(crumb);
    crumbRow->setContentsMargins(0, 0, 0, 0);
    crumbRow->setSpacing(0);
    crumbCourse_ = new CrumbLink([this] { shell::popOrOpen(container_, AppRoutes::courseOutlinePath(courseId_)); });
    crumbCourse_->setObjectName(QStringLiteral("module-crumb-course"));
    crumbModule_ = new QLabel;
    crumbRow->addWidget(crumbCourse_);
    crumbRow->addWidget(styledLabel(QStringLiteral("\u00A0\u00A0/\u00A0\u00A0"), crumbStyle().withColor(CourseCardsStyle::muted(this))));
    crumbRow->addWidget(crumbModule_, 1);
    appBar_->setTitle(crumb);
    allCourses_ = new AppButton(QStringLiteral("All courses"), AppButtonVariant::tertiary,
                                [this] { shell::returnToAllCourses(container_); });
    allCourses_->setObjectName(QStringLiteral("all-courses"));
    appBar_->setActions({allCourses_, new AdminOutlineAppBarActions(container_, courseId_)});
    layout->addWidget(appBar_);

    auto *host = new QWidget;
    // The stack holds just the not-found view and, once an outline has arrived, the module body.
    // Loading and retry are left to the asynchronous view around it.
    pages_ = new QStackedLayout(host);
    notFound_ = new EmptyStateView(QStringLiteral("Card not found"), QStringLiteral("This card is not part of the course."));
    notFound_->setIcon(kitGlyph(KitGlyph::inbox));
    notFound_->setIllustration(QStringLiteral("assets/illustrations/empty_courses.svg"));
    pages_->addWidget(notFound_);
    auto *view = new AsyncValueView<CourseOutline>(host, [this](const CourseOutline &outline) { showOutline(outline); });
    view->setLoadingView(new SkeletonPage);
    view->setRetryEnabled(true);
    // Invalidating the provider discards the failed result, so the outline is requested again.
    connect(view, &AsyncValueViewBase::retryRequested, this, [this] { container_.invalidate(courseOutlineProvider(courseId_)); });
    async_ = view;
    edge_ = new CourseEdgeBack(view, [this] { shell::popOrOpen(container_, AppRoutes::courseOutlinePath(courseId_)); });
    layout->addWidget(edge_, 1);

    // Bound only after the crumb labels, the page stack and the not-found view exist, because
    // showOutline() uses all of them and a value may already be available.
    view->bindTo(container_, courseOutlineProvider(courseId_));
    state::bind(this, container_, catalog::courseDetailProvider(courseId_),
                [this](const state::AsyncValue<catalog::Course> &value) {
                    // While there is no course record, the stored title is cleared and
                    // courseTitle() falls back to its other sources.
                    courseRecordTitle_ = value.valueOrNull() ? std::optional<QString>(value.valueOrNull()->title)
                                                             : std::nullopt;
                    refreshTitle();
                });
    state::bind(this, container_, admin_courses::isAdminViewerProvider, [this](bool administrator) {
        administrator_ = administrator;
        refreshTitle();
    });
    refreshTitle();
}

QString CourseModuleScreen::courseTitle() const
{
    // The course record's title wins over the administrators' one, and a neutral text stands in
    // when neither is known, so the crumb is never left without a text.
    if (courseRecordTitle_) {
        return *courseRecordTitle_;
    }
    if (administrator_ && adminTitle_) {
        return *adminTitle_;
    }
    return QStringLiteral("Your course");
}

void CourseModuleScreen::refreshTitle()
{
    // The administrators' course is asked for only when it is needed: for an administrator, and
    // while the course record gives no title. The flag is set before binding because the callback
    // calls this method again, and without it each call would bind once more. With the flag set,
    // that second call goes on to the labels.
    if (administrator_ && !courseRecordTitle_ && !adminTitleBound_) {
        adminTitleBound_ = true;
        state::bind(this, container_, admin_courses::adminCourseByIdProvider(courseId_),
                    [this](const state::AsyncValue<admin_courses::AdminCourse> &value) {
                        adminTitle_ = value.valueOrNull() ? std::optional<QString>(value.valueOrNull()->title)
                                                          : std::nullopt;
                        refreshTitle();
                    });
        return;
    }
    setStyledText(crumbCourse_, courseTitle(), crumbStyle().withColor(CourseCardsStyle::brand(this)));
    setStyledText(crumbModule_, moduleTitle_.value_or(QStringLiteral("Card")), crumbStyle());
}

void CourseModuleScreen::showOutline(const CourseOutline &outline)
{
    const std::optional<OutlineModule> module = outline.moduleById(moduleId_);
    // Set before refreshTitle() because the crumb reads it. A missing module clears it, and the
    // crumb then says "Card".
    moduleTitle_ = module ? std::optional<QString>(module->title) : std::nullopt;
    refreshTitle();
    if (!module) {
        pages_->setCurrentWidget(notFound_);
        return;
    }
    // The body is created once and afterwards only given new data, so the section the user opened
    // survives a reload. The requested section counts at creation only. A body that was hidden by
    // the not-found view is used again when its module returns.
    if (!moduleBody_) {
        moduleBody_ = new ModuleBody(container_, courseId_, outline, *module, sectionId_);
        pages_->addWidget(moduleBody_);
    } else {
        moduleBody_->setOutline(outline, *module);
    }
    pages_->setCurrentWidget(moduleBody_);
}

} // namespace vardek::course_content
