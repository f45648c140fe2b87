/*
 * Shows one course to an administrator and runs the operations on it. The screen waits for the
 * course, then hands a copy to the body, which from there on draws from its own course_. The body
 * binds the section list and fills its column from each value, while the header is made anew from
 * course_ and busy_. User actions are coroutines: they ask or pick, call a repository, then
 * invalidate providers, so a changed section list comes back through the binding. The page may
 * close while they wait, so they test a QPointer before showing a result on it.
 */
#include "features/administration/courses/presentation/admin_course_detail_screen.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/router/app_routes.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/flow_layout.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_bar.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/status_pill.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/navigation/breadcrumb.h"
#include "core/widgets/panels/panel_illustration.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/shared/presentation/refresh_key.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/domain/course_builder_rules.h"
#include "features/administration/courses/presentation/admin_course_form.h"
#include "features/administration/courses/presentation/admin_course_list_model.h"
#include "features/administration/courses/presentation/admin_course_modules.h"
#include "features/administration/courses/presentation/admin_section_card.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"
#include "features/administration/courses/presentation/lesson_preview_pages.h"
#include "features/administration/enrollments/application/published_courses_provider.h"
#include "features/administration/enrollments/presentation/course_enrollments_screen.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "features/murvex/domain/murvex_message.h"
#include "platform/file_picker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

// The page's service calls: the course operations and the section operations.
std::shared_ptr<AdminCoursesRepository> coursesRepo(state::Container &container)
{
    // The repository comes back as a shared_ptr, so a coroutine that stores it in a local keeps it
    // alive across its suspensions, whatever becomes of the page.
    return container.read(adminCoursesRepositoryProvider);
}

std::shared_ptr<AdminCourseStructureRepository> structureRepo(state::Container &container)
{
    return container.read(adminCourseStructureRepositoryProvider);
}

// The published courses the enrolment dialogs offer are read again.
void invalidateEnrollmentCoursePicker(state::Container &container)
{
    container.invalidate(admin_enrollments::publishedCoursesForEnrollmentProvider);
}

// Empties a layout but leaves the layout object itself, so the caller can fill it again at once.
// takeAt(0) is repeated until it answers null, and nested layouts are emptied by recursion.
// Widgets that must survive have to be taken out beforehand, as renderSections does with its cards
// and arrange does with the page's lasting widgets.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Detaching takes the widget off the screen and out of its parent's children at once,
            // while deleteLater leaves the destruction to the event loop. A button whose own click
            // led to this rebuild is therefore still alive when its signal returns.
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // For a nested layout, item and inner are the same object, so this deletes the layout
        // after it was emptied. For a widget it frees only the layout's entry, not the widget, and
        // a spacer is gone with its item.
        delete item;
    }
}

QScrollArea *scrolling(QWidget *content)
{
    // setWidget passes ownership of the content to the area, so whatever still sits in the content
    // dies with the area. The resizable mode lets the content follow the viewport's width, which
    // the wrapped labels need in order to reflow.
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

QLabel *muted(const QString &text, AppTextRole role)
{
    auto *label = styledLabel(text, AppTheme::textStyle(role));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::colorScheme().onSurfaceVariant.name()));
    // Word wrap is also what gives a QLabel a height that depends on its width; HeaderFacts relies
    // on that when it measures the cover caption.
    label->setWordWrap(true);
    return label;
}

// What lies over the cover picture: without a cover a white outline with an add-photo mark and
// "Add cover"; while busy a dark veil with a white ring turning; otherwise a small dark badge with
// a camera at the bottom right. It takes no input: the cover under it is the click target.
class CoverOverlay final : public QWidget {
public:
    // Both flags are fixed for the overlay's life: a new cover or busy state comes with a whole
    // new CoverPreview from renderHeader. The ring is made only while busy, so ring_ is null
    // otherwise and has to be tested before use.
    CoverOverlay(bool hasCover, bool busy, QWidget *parent) : QWidget(parent), hasCover_(hasCover), busy_(busy)
    {
        setObjectName(QStringLiteral("builder-cover-overlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (busy_) {
            ring_ = new AppProgressRing(28, 2.5, this);
            ring_->setObjectName(QStringLiteral("builder-cover-busy"));
            ring_->setColor(QColor(Qt::white));
            ring_->setTrackColor(std::nullopt);
        }
    }

    bool showsBadge() const { return hasCover_ && !busy_; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The overlay gets its real size only after construction, from CoverPreview::setLarge, so
        // the ring is centred here and not where it is created.
        if (ring_) {
            ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        if (!hasCover_) {
            QColor outline(Qt::white);
            outline.setAlphaF(0.55);
            painter.setPen(QPen(outline, 1.5));
            painter.setBrush(Qt::NoBrush);
            // A 1.5 px pen paints half its width to each side of the path. The inset of 0.75 px
            // keeps the whole stroke inside the widget, where the outer half would otherwise be
            // clipped.
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
            const QFont font = AppTheme::ui(14, 700).font;
            const int lineHeight = QFontMetrics(font).height();
            // The 32 px mark, a 6 px gap and one text line are centred as a block. At a height of
            // 133 with a 17 px line that gives (133 - 55) / 2 = 39, and the text starts 38 px
            // further down, at 77.
            const int top = (height() - (32 + 6 + lineHeight)) / 2;
            painter.drawPixmap((width() - 32) / 2, top, tintedPixmap(kitGlyph(KitGlyph::addPhoto), 32, Qt::white, devicePixelRatioF()));
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, top + 38, width(), lineHeight), Qt::AlignCenter, QStringLiteral("Add cover"));
        }
        // This test stands apart from the one above, so a course that is uploading its first cover
        // gets the veil drawn over the outline and the text. The order matters too: the veil has
        // to be painted after them to darken them.
        if (busy_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.35)));
            painter.drawRoundedRect(box, 8, 8);
        } else if (hasCover_) {
            constexpr int badge = 28;
            // On a 200 x 133 cover the badge starts at (164, 97), which leaves 8 px to the right
            // and bottom edges. The 16 px camera inset by 6 px on each side fills the 28 px badge.
            const QRectF mark(width() - 8 - badge, height() - 8 - badge, badge, badge);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.55)));
            painter.drawRoundedRect(mark, 6, 6);
            painter.drawPixmap(mark.topLeft() + QPointF(6, 6), tintedPixmap(kitGlyph(KitGlyph::photoCamera), 16, Qt::white, devicePixelRatioF()));
        }
    }

private:
    bool hasCover_;
    bool busy_;
    AppProgressRing *ring_ = nullptr;
};

// The cover frame: the course thumbnail (3:2, 280 px wide when large, else 200) under its overlay.
class CoverPreview final : public AppButton {
public:
    CoverPreview(const AdminCourse &course, bool busy, std::function<void()> onTap)
        : AppButton(QString(), AppButtonVariant::tertiary)
    {
        setObjectName(QStringLiteral("builder-cover"));
        setBorderRadius(8);
        thumbnail_ = new CourseThumbnail(course.id, course.coverImageUrl.value_or(QString()), this);
        thumbnail_->setBorderRadius(8);
        // The thumbnail covers the whole button, so it must let the mouse through, as the overlay
        // does; otherwise presses would land on the picture and the button would not be clicked.
        thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay_ = new CoverOverlay(courseHasCover(course), busy, this);
        setActionEnabled(!busy);
        QObject::connect(this, &AppButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
        // This comes last because setLarge sizes the thumbnail and the overlay, so both must exist
        // by now. The small size is only a start: HeaderFacts picks the real one once it knows its
        // own width.
        setLarge(false);
    }

    void setLarge(bool large)
    {
        const int width = large ? 280 : 200;
        // large_ stays empty until the first call, so the constructor's call always lays the
        // children out, whatever width the new widget reports. Later calls with the same size end
        // here and cause no further layout work.
        if (this->width() == width && large_.has_value()) {
            return;
        }
        large_ = large;
        // Integer division gives 133 for a width of 200 and 186 for 280. HeaderFacts::arrange
        // computes the cover's height with the same expression; if the two drifted apart, the
        // caption would overlap the cover or stand too far below it.
        setFixedSize(width, width * 2 / 3);
        thumbnail_->setThumbnailSize(width, width * 2 / 3);
        thumbnail_->setGeometry(rect());
        overlay_->setGeometry(rect());
        overlay_->raise();
    }

private:
    CourseThumbnail *thumbnail_;
    CoverOverlay *overlay_;
    std::optional<bool> large_;
};

// The facts block of the header: the cover with its caption, and the course's facts. It measures
// its own width: under 600 px the cover stands above the facts, otherwise at their left (16 px
// between either way); the cover is large from 840 px.
class HeaderFacts final : public QWidget {
public:
    // Takes the three widgets over as children and places them by hand, without a QLayout. The
    // height-for-width policy is therefore needed: through it the surrounding layout learns how
    // tall the block becomes when its texts wrap.
    HeaderFacts(CoverPreview *cover, QLabel *caption, QWidget *facts) : cover_(cover), caption_(caption), facts_(facts)
    {
        setObjectName(QStringLiteral("builder-facts"));
        for (QWidget *child : {static_cast<QWidget *>(cover_), static_cast<QWidget *>(caption_), facts_}) {
            child->setParent(this);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    static bool sideBySideAt(int width) { return width >= builderFactsSideBySideWidth; }
    static bool largeAt(int width) { return width >= builderTwoColumnWidth; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // The hints use the small cover, so the block asks for no more than 200 px of width and can
    // shrink to that. The minimum height is 0 because the height really needed comes from
    // heightForWidth.
    QSize sizeHint() const override { return QSize(coverWidth(false), heightForWidth(coverWidth(false))); }
    QSize minimumSizeHint() const override { return QSize(coverWidth(false), 0); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const bool large = largeAt(width());
        // The cover is resized before arrange runs, because arrange only moves it. Its fixed size
        // has to match the height under which arrange places the caption for the same width.
        cover_->setLarge(large);
        arrange(width(), true);
        // The outer layout is asked to measure again only when the cover changes size. wasLarge_
        // starts as false to match the small size in which CoverPreview builds itself.
        if (large != wasLarge_) {
            wasLarge_ = large;
            updateGeometry();
        }
    }

    bool event(QEvent *event) override
    {
        // A fact's size changed (a longer description, a new meta line).
        if (event->type() == QEvent::LayoutRequest) {
            // With no QLayout on this widget nothing else would answer the request. The children
            // are placed again at the current width, and updateGeometry passes the possibly
            // changed height on to the layout outside.
            arrange(width(), true);
            updateGeometry();
            return true;
        }
        return QWidget::event(event);
    }

private:
    static int coverWidth(bool large) { return large ? 280 : 200; }

    // Places the children for `width` (or only measures); answers the height.
    int arrange(int width, bool apply) const
    {
        // Measuring and placing share this one calculation, so the height promised by
        // heightForWidth is the height the children then take. With apply false nothing is moved,
        // which is why heightForWidth can call it at any time.
        const bool large = largeAt(width);
        const int coverW = coverWidth(large);
        const int coverH = coverW * 2 / 3;
        const int captionH = caption_->heightForWidth(coverW);
        const int coverColumn = coverH + 6 + captionH;
        if (sideBySideAt(width)) {
            // At 900 px with the large cover the facts get 900 - 280 - 16 = 604 px and start at x
            // = 296. The lower bound of 0 keeps a very narrow width from giving a negative one.
            // The block is as tall as the taller of its two columns.
            const int factsW = std::max(0, width - coverW - 16);
            const int factsH = facts_->heightForWidth(factsW);
            if (apply) {
                cover_->move(0, 0);
                caption_->setGeometry(0, coverH + 6, coverW, captionH);
                facts_->setGeometry(coverW + 16, 0, factsW, factsH);
            }
            return std::max(coverColumn, factsH);
        }
        // Stacked, the heights add up instead: a 133 px cover, the 6 px gap, a 16 px caption, the
        // 16 px gap and 120 px of facts make 291.
        const int factsH = facts_->heightForWidth(width);
        if (apply) {
            cover_->move(0, 0);
            caption_->setGeometry(0, coverH + 6, coverW, captionH);
            facts_->setGeometry(0, coverColumn + 16, width, factsH);
        }
        return coverColumn + 16 + factsH;
    }

    CoverPreview *cover_;
    QLabel *caption_;
    QWidget *facts_;
    bool wasLarge_ = false;
};

// The chosen picture in a 3:2 frame; a picture that cannot be read leaves the frame empty.
QWidget *chosenCoverFrame(const QString &filePath)
{
    auto *frame = new QLabel;
    frame->setObjectName(QStringLiteral("cover-preview-image"));
    frame->setFixedSize(432, 288);
    frame->setAlignment(Qt::AlignCenter);
    frame->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::colorScheme().surfaceContainerHighest.name()));
    QImageReader reader(filePath);
    // Applies the orientation stored in the picture's metadata, so a photo taken with the camera
    // turned is previewed upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull()) {
        // The expanding mode scales until both sides reach the frame, and the copy cuts off the
        // rest. A 1000 x 1000 picture becomes 432 x 432, of which the top 288 rows are kept, since
        // the cut starts at the top left corner.
        frame->setPixmap(QPixmap::fromImage(
            image.scaled(frame->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                .copy(QRect(QPoint(0, 0), frame->size()))));
    }
    return frame;
}

} // namespace

// --- the route page

AdminCourseDetailScreen::AdminCourseDetailScreen(state::Container &container, QString courseId, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId))
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Everything shown before the course arrives hangs under this one widget, with an app bar of
    // its own because the body brings its own too. The whole of it is then exchanged for the body
    // in one step.
    waiting_ = new QWidget(this);
    auto *column = new QVBoxLayout(waiting_);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppPageAppBar(waiting_);
    bar->setTitleText(QStringLiteral("Course builder"));
    bar->setShowBottomDivider(true);
    column->addWidget(bar);
    auto *state = new QWidget(waiting_);
    auto *stateLayout = new QVBoxLayout(state);
    column->addWidget(state, 1);
    layout_->addWidget(waiting_);

    state::bind(this, container_, adminCourseByIdProvider(courseId_),
                [this, stateLayout](const state::AsyncValue<AdminCourse> &value) {
                    // This test also protects stateLayout: it belongs to waiting_, which is
                    // deleted once the body exists, so later values must leave before they reach
                    // clearLayout below.
                    if (body_) {
                        return; // once the course has arrived the body keeps its own copy
                    }
                    // The course is looked for before the error, so a value that holds a course
                    // opens the page and the waiting view is done with for good.
                    if (const AdminCourse *course = value.valueOrNull()) {
                        body_ = new AdminCourseDetailBody(container_, *course, this);
                        layout_->addWidget(body_);
                        waiting_->hide();
                        waiting_->deleteLater();
                        return;
                    }
                    // Each value without a course replaces the former view, so a retry goes from
                    // the error to the ring and, if it fails again, back to a new error. The retry
                    // only invalidates the provider; the result arrives through this same
                    // callback.
                    clearLayout(stateLayout);
                    if (value.isError()) {
                        auto *error = new ErrorView(ErrorPresenter::messageFor(value.error()));
                        error->setRetryEnabled(true);
                        connect(error, &ErrorView::retryRequested, this,
                                [this] { container_.invalidate(adminCourseByIdProvider(courseId_)); });
                        stateLayout->addWidget(error);
                    } else {
                        stateLayout->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 24));
                    }
                });
}

// --- the body

AdminCourseDetailBody::AdminCourseDetailBody(state::Container &container, AdminCourse course, QWidget *parent)
    : QWidget(parent), container_(container), course_(std::move(course))
{
    setObjectName(QStringLiteral("course-builder"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    appBar_ = new AppPageAppBar(this);
    appBar_->setShowBottomDivider(true);
    appBar_->setBreadcrumbs({AppBreadcrumbItem{QStringLiteral("Courses"),
                                               [this] {
                                                   // Goes back only when the router has a page to
                                                   // return to; with no router or nothing beneath, the
                                                   // click does nothing. The second crumb names the
                                                   // current page and has no action.
                                                   auto router = container_.read(routerProvider);
                                                   if (router && router->canPop()) {
                                                       router->pop();
                                                   }
                                               }},
                             AppBreadcrumbItem{QStringLiteral("Builder"), {}}});
    // The function reads course_.status when it is called, so its entries fit the status of that
    // moment. Each entry carries its action as an int, which the selected handler below casts back
    // to CourseAction; both sides must go on using the same enum.
    more_ = new AppPopupMenuButton([this] {
        QList<AppMenuEntry *> items;
        for (CourseAction action : courseMenuActions(course_.status)) {
            items.append(new AppPopupMenuItem(int(action), courseActionLabel(action)));
        }
        return items;
    });
    more_->setTooltip(QStringLiteral("More actions"));
    connect(more_, &AppPopupMenuButton::selected, this, [this](const QVariant &value) {
        switch (CourseAction(value.toInt())) {
        case CourseAction::edit:
            edit();
            break;
        case CourseAction::publish:
            publish();
            break;
        case CourseAction::archive:
            archive();
            break;
        case CourseAction::remove:
            remove();
            break;
        }
    });
    appBar_->setActions({more_});
    page->addWidget(appBar_);
    content_ = new QWidget(this);
    new QHBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    page->addWidget(content_, 1);

    // The title, the progress bar, the content heading, the header, the modules and the sections
    // column are made once and live as long as the body. They have no place yet: arrange() at the
    // end of the constructor puts them on the page and moves them again whenever the column count
    // changes.
    title_ = styledLabel(course_.title, AppTheme::textStyle(AppTextRole::headlineSmall));
    title_->setObjectName(QStringLiteral("builder-title"));
    title_->setWordWrap(true);
    progress_ = new AppProgressBar(0, 2);
    progress_->setObjectName(QStringLiteral("builder-busy"));
    progress_->setIndeterminate(true);
    progress_->hide();
    contentHeading_ = styledLabel(QStringLiteral("Course content"), AppTheme::textStyle(AppTextRole::titleMedium));
    header_ = new QWidget;
    headerLayout_ = new QVBoxLayout(header_);
    headerLayout_->setContentsMargins(0, 0, 0, 0);
    modules_ = new AdminCourseModules(container_, course_.id);
    sectionsColumn_ = new QWidget;
    sectionsLayout_ = new QVBoxLayout(sectionsColumn_);
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    sectionsLayout_->setSpacing(12);

    // The header is drawn before the sections are bound because renderHeader creates meta_, the
    // label whose text the callback sets. arrange() draws it again once the columns stand.
    renderHeader();
    state::bind(this, container_, courseSectionsProvider(course_.id),
                [this](const state::AsyncValue<QList<CourseSection>> &value) {
                    // Loading is recorded apart from the list. If a reload still carries the
                    // former sections, their cards stay on the page while metaLine() leaves the
                    // count out until the new list is in.
                    sectionsLoading_ = value.isLoading();
                    sectionsError_.reset();
                    if (value.isError()) {
                        sectionsError_ = ErrorPresenter::messageFor(value.error());
                    }
                    const QList<CourseSection> *list = value.valueOrNull();
                    // An error counts as having no list, even if the value still holds one.
                    // renderSections then shows the error view with its retry instead of the
                    // former cards.
                    sections_ = list && !value.isError() ? std::optional<QList<CourseSection>>(*list) : std::nullopt;
                    if (meta_) {
                        meta_->setText(metaLine());
                    }
                    renderSections();
                    Q_EMIT sectionsChanged();
                });
    // F5 reads the sections again (the header's "… sections" until they are back).
    admin_shared::RefreshKey::install(this, [this] { refresh(); });
    arrange();
}

void AdminCourseDetailBody::refresh()
{
    invalidateSections();
}

AppButton *AdminCourseDetailBody::headerButton(const QString &label) const
{
    // Matches the visible label, so a button that the course's status leaves out, such as Publish,
    // gives null. The pointer holds only until the next renderHeader, which replaces every button
    // in the list.
    for (AppButton *button : headerButtons_) {
        if (button->label() == label) {
            return button;
        }
    }
    return nullptr;
}

QString AdminCourseDetailBody::metaLine() const
{
    // A missing count is passed on as nullopt and not as 0, so courseMetaLine can tell a list
    // still being read from a course that has no sections.
    const bool plain = sections_ && !sectionsLoading_;
    return courseMetaLine(plain ? std::optional<qsizetype>(sections_->size()) : std::nullopt, course_);
}

QString AdminCourseDetailBody::coverCaptionText() const
{
    return coverCaption(courseHasCover(course_));
}

void AdminCourseDetailBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The columns are rebuilt only when the width crosses the threshold. A rebuild makes new
    // scroll areas, which start at the top, so doing it at every resize would keep throwing the
    // reader back.
    if ((width() >= builderTwoColumnWidth) != twoColumn_) {
        arrange();
    }
}

// Puts the lasting widgets into one column or two. The scroll areas, the rule and the inner
// columns are thrown away and made anew each time, while the lasting widgets only change parents
// and so keep their state.
void AdminCourseDetailBody::arrange()
{
    twoColumn_ = width() >= builderTwoColumnWidth;
    for (QWidget *widget : {static_cast<QWidget *>(title_), static_cast<QWidget *>(progress_), static_cast<QWidget *>(contentHeading_),
                            header_, static_cast<QWidget *>(modules_), sectionsColumn_}) {
        // This has to come before clearLayout. The widgets are children of the old scroll areas'
        // content and would be destroyed along with it.
        widget->setParent(nullptr);
    }
    clearLayout(content_->layout());
    // The cast holds because the constructor gives content_ a QHBoxLayout, and clearLayout empties
    // that layout without replacing it.
    auto *row = static_cast<QHBoxLayout *>(content_->layout());
    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(24, 16, 24, 24);
    leftColumn->setSpacing(0);
    if (twoColumn_) {
        leftColumn->addWidget(title_);
        leftColumn->addSpacing(12);
        leftColumn->addWidget(progress_);
        leftColumn->addSpacing(16);
        // It is placed even though it stays hidden in this arrangement, so that it has a parent
        // and is owned by the page like the others.
        leftColumn->addWidget(contentHeading_); // hidden here
        leftColumn->addWidget(modules_);
        leftColumn->addSpacing(16);
        leftColumn->addWidget(sectionsColumn_);
        leftColumn->addStretch(1);
        auto *right = new QWidget;
        auto *rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(24, 16, 24, 24);
        rightColumn->addWidget(header_);
        rightColumn->addStretch(1);
        auto *rule = new QFrame;
        rule->setFixedWidth(1);
        rule->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::colorScheme().outlineVariant.name()));
        // The stretch factors share the width about 5 to 4 after the 1 px rule: of 900 px the left
        // side gets about 499 and the right about 400. Each side scrolls by itself.
        row->addWidget(scrolling(left), 5);
        row->addWidget(rule);
        row->addWidget(scrolling(right), 4);
        title_->show();
        contentHeading_->hide();
    } else {
        leftColumn->addWidget(title_); // hidden here: the header names the course
        leftColumn->addWidget(header_);
        leftColumn->addSpacing(12);
        leftColumn->addWidget(progress_);
        leftColumn->addSpacing(16);
        leftColumn->addWidget(contentHeading_);
        leftColumn->addSpacing(8);
        leftColumn->addWidget(modules_);
        leftColumn->addSpacing(16);
        leftColumn->addWidget(sectionsColumn_);
        leftColumn->addStretch(1);
        row->addWidget(scrolling(left), 1);
        title_->hide();
        contentHeading_->show();
    }
    // setParent hides a widget, so each one that was moved needs an explicit show() or it would
    // stay invisible in its new place.
    header_->show();
    modules_->show();
    sectionsColumn_->show();
    // The bar follows busy_ and is not simply hidden, because the window can be resized across the
    // threshold while a call is still running.
    progress_->setVisible(busy_);
    renderHeader();
}

// Makes the cover, the facts and the buttons anew from course_ and busy_. Code that changes either
// has to get here for the change to show: setBusy does so itself, and edit() calls it directly.
// caption_ and meta_ are pointed at the new labels, since the old ones are already on their way to
// deletion.
void AdminCourseDetailBody::renderHeader()
{
    clearLayout(headerLayout_);
    // Emptied together with the layout, so headerButton() cannot hand out a button that is about
    // to be deleted.
    headerButtons_.clear();
    title_->setText(course_.title);
    auto *cover = new CoverPreview(course_, busy_, [this] { uploadCover(); });
    caption_ = muted(coverCaptionText(), AppTextRole::labelSmall);
    caption_->setObjectName(QStringLiteral("builder-cover-caption"));
    auto *facts = new QWidget;
    auto *text = new QVBoxLayout(facts);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    const CourseStatusChip look = courseStatusChip(course_.status);
    auto *chip = new StatusPill(look.label, PillTone(look.tone));
    chip->setObjectName(QStringLiteral("builder-status"));
    text->addWidget(chip, 0, Qt::AlignLeft);
    text->addSpacing(8);
    auto *headline = styledLabel(course_.title, AppTheme::textStyle(AppTextRole::headlineSmall));
    headline->setWordWrap(true);
    text->addWidget(headline);
    // A description of only spaces is treated like a missing one, so it leaves no empty gap
    // between the title and the meta line.
    if (course_.description && !course_.description->trimmed().isEmpty()) {
        text->addSpacing(6);
        auto *description = muted(*course_.description, AppTextRole::bodyMedium);
        description->setObjectName(QStringLiteral("builder-description"));
        // Limits the text to about three lines: with a line spacing of 20 px the label gets at
        // most 62 px, and what goes beyond that is cut off.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 3 + 2);
        text->addWidget(description);
    }
    text->addSpacing(12);
    meta_ = muted(metaLine(), AppTextRole::labelMedium);
    meta_->setObjectName(QStringLiteral("builder-meta"));
    text->addWidget(meta_);
    headerLayout_->addWidget(new HeaderFacts(cover, caption_, facts));
    headerLayout_->addSpacing(16);

    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("builder-actions"));
    auto *buttonRow = new FlowLayout(buttons, 8, 8);
    // The enabled state is set once, at creation. That is enough because setBusy redraws the
    // header, so the buttons of a running call are different widgets from those before and after
    // it.
    const auto addButton = [this, buttonRow](const QString &label, AppButtonVariant variant, KitGlyph glyph, auto action) {
        auto *button = new AppButton(label, variant);
        button->setIcon(kitGlyph(glyph));
        button->setActionEnabled(!busy_);
        connect(button, &AppButton::clicked, this, action);
        buttonRow->addWidget(button);
        headerButtons_.append(button);
    };
    if (showsPublishButton(course_.status)) {
        addButton(QStringLiteral("Publish"), AppButtonVariant::primary, KitGlyph::rocketLaunch, [this] { publish(); });
    }
    addButton(QStringLiteral("Enrollments"), AppButtonVariant::secondary, KitGlyph::group, [this] { openEnrollments(); });
    if (murvex::hasCourseChat(course_)) {
        addButton(QStringLiteral("Chat"), AppButtonVariant::secondary, KitGlyph::chatBubbleOutline, [this] { openChat(); });
    }
    addButton(QStringLiteral("Edit details"), AppButtonVariant::tertiary, KitGlyph::edit, [this] { edit(); });
    headerLayout_->addWidget(buttons);
    // The menu button sits in the app bar and outlives this rebuild, so it is switched here rather
    // than made again. That keeps it in step with the header's own buttons.
    more_->setMenuEnabled(!busy_);
}

void AdminCourseDetailBody::renderSections()
{
    // The cards stay by their link (while it names the same library section), so each keeps its
    // own state when the order changes; the rest of the column is made again.
    QHash<QString, AdminSectionCard *> kept;
    // The cards leave the layout before clearLayout runs, which would otherwise mark them for
    // deletion. The map is keyed by the link's id, not the section's.
    for (AdminSectionCard *card : std::as_const(cards_)) {
        sectionsLayout_->removeWidget(card);
        kept.insert(card->courseSection().id, card);
    }
    clearLayout(sectionsLayout_);
    cards_.clear();
    // The error and loading views below return without making a new add button. Clearing the
    // pointer keeps setBusy, which tests it for null, from reaching the old one.
    addSection_ = nullptr;
    // Gets rid of the cards that found no place in the new content. The error, loading and empty
    // views drop all of them; the list drops only those whose link is gone. Each path has to call
    // it, because the cards are no longer in any layout that would clear them.
    const auto dropKept = [&kept] {
        for (AdminSectionCard *card : std::as_const(kept)) {
            card->setParent(nullptr);
            card->deleteLater();
        }
        kept.clear();
    };
    if (sectionsError_ && !sections_) {
        auto *error = new ErrorView(*sectionsError_);
        error->setRetryEnabled(true);
        connect(error, &ErrorView::retryRequested, this, [this] { invalidateSections(); });
        sectionsLayout_->addWidget(error);
        dropKept();
        return;
    }
    if (!sections_) {
        auto *loading = new AppLoadingIndicator(AppProgressRing::Size::centred, 24);
        loading->setObjectName(QStringLiteral("builder-sections-loading"));
        sectionsLayout_->addWidget(loading);
        dropKept();
        return;
    }
    if (sections_->isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("builder-empty"));
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 24, 0, 24);
        column->setSpacing(0);
        column->addWidget(new SvgIllustration(QStringLiteral("assets/illustrations/empty_courses.svg"), 160, 120), 0,
                          Qt::AlignHCenter);
        column->addSpacing(12);
        // Centred: the alignment is set before the text, which carries it in its line-height markup.
        const auto centred = [](const QString &text, const AppTextStyle &style, const QString &name) {
            auto *label = new QLabel;
            label->setObjectName(name);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            setStyledText(label, text, style);
            return label;
        };
        column->addWidget(centred(QStringLiteral("Build your course outline"), AppTheme::textStyle(AppTextRole::titleMedium),
                                  QStringLiteral("builder-empty-title")));
        column->addSpacing(6);
        // Lessons are added to a section with its "Add lesson" (they are not dragged there).
        column->addWidget(centred(QStringLiteral("Add a section, then add lessons to it — video, PDF, quizzes, and more."),
                                  AppTheme::textStyle(AppTextRole::bodyMedium).withColor(AppTheme::colorScheme().onSurfaceVariant),
                                  QStringLiteral("builder-empty-hint")));
        column->addSpacing(16);
        addSection_ = new AppButton(QStringLiteral("Add first section"), AppButtonVariant::primary);
        addSection_->setIcon(kitGlyph(KitGlyph::add));
        column->addWidget(addSection_, 0, Qt::AlignHCenter);
        sectionsLayout_->addWidget(empty);
        dropKept();
    } else {
        // The loop works on its own copy, so the link references stay valid even if sections_ is
        // replaced in the meantime. QList shares its data, so the copy costs next to nothing.
        const QList<CourseSection> list = *sections_;
        for (int i = 0; i < list.size(); ++i) {
            const CourseSection &link = list.at(i);
            const bool isFirst = i == 0;
            const bool isLast = i == list.size() - 1;
            // take also removes the card from the map, so the cards left after the loop are those
            // without a link. For a link that is new it gives null, and a card is made below.
            AdminSectionCard *card = kept.take(link.id);
            // Links A, B, C that come back as C, A, B reuse all three cards and only set their new
            // placement. A link that now names another library section gets a new card, because
            // the old card's state belongs to the former section.
            if (card && card->courseSection().section.id == link.section.id) {
                card->setPlacement(link, i, isFirst, isLast);
            } else {
                if (card) {
                    card->setParent(nullptr);
                    card->deleteLater();
                }
                card = new AdminSectionCard(container_, course_.id, link, i, isFirst, isLast);
                // The handlers ask the card for its link and index at the moment of the click.
                // setPlacement may have changed both since the connection was made, so a captured
                // link or i could name an old position.
                connect(card, &AdminSectionCard::editRequested, this, [this, card] { editSection(card->courseSection()); });
                connect(card, &AdminSectionCard::moveUpRequested, this, [this, card] { moveSection(card->index(), -1); });
                connect(card, &AdminSectionCard::moveDownRequested, this, [this, card] { moveSection(card->index(), 1); });
                connect(card, &AdminSectionCard::removeRequested, this,
                        [this, card] { detachSection(card->courseSection()); });
            }
            sectionsLayout_->addWidget(card);
            cards_.append(card);
        }
        dropKept();
        addSection_ = new AppButton(QStringLiteral("Add section"), AppButtonVariant::tertiary);
        addSection_->setIcon(kitGlyph(KitGlyph::add));
        sectionsLayout_->addWidget(addSection_, 0, Qt::AlignLeft);
    }
    // Only the empty view and the filled list get this far, and both have just set addSection_, so
    // it is not null here.
    addSection_->setObjectName(QStringLiteral("builder-add-section"));
    addSection_->setActionEnabled(!busy_);
    connect(addSection_, &AppButton::clicked, this, [this] { addSection(); });
}

// Turns the page's busy state on or off. The header is redrawn so that its buttons and the cover
// take the new state, while the sections column is left alone: its cards are kept and only the add
// button is switched.
void AdminCourseDetailBody::setBusy(bool busy)
{
    busy_ = busy;
    progress_->setVisible(busy);
    renderHeader();
    if (addSection_) {
        addSection_->setActionEnabled(!busy);
    }
}

void AdminCourseDetailBody::invalidateSections()
{
    // The section coroutines below call the same helper directly with their own container
    // reference and course id, so that they can still renew the view after this page has closed.
    invalidateAdminCourseView(container_, course_.id);
}

QCoro::Task<> AdminCourseDetailBody::refreshList()
{
    co_await state::notifierOf(container_, adminCourseListControllerProvider).reload();
}

// The common path of publishing, archiving and sending a cover: busy on, the call, the renewal of
// what other pages read, the new course, busy off. The call and the message are taken by value, so
// they stay in the coroutine's frame while it is suspended. If something throws, course_ stays as
// it was.
QCoro::Task<> AdminCourseDetailBody::runCourseMutation(Call call, QString success)
{
    const QPointer<AdminCourseDetailBody> self(this);
    state::Container &container = container_;
    const QString courseId = course_.id;
    setBusy(true);
    try {
        const AdminCourse updated = co_await call();
        // The open page holds its own copy: a page opened later reads the course again.
        container.invalidate(adminCourseByIdProvider(courseId));
        co_await refreshList();
        invalidateEnrollmentCoursePicker(container);
        if (self) {
            // The returned course has to be stored before setBusy(false) below, because that call
            // redraws the header from course_. The other way round, the old status or cover would
            // stay on the page.
            self->course_ = updated;
            AppFeedback::showSuccess(self, success);
            Q_EMIT self->courseChanged();
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    // Placed after the handler so that success and failure both end the busy state.
    if (self) {
        self->setBusy(false);
    }
}

QCoro::Task<> AdminCourseDetailBody::publish()
{
    const QPointer<AdminCourseDetailBody> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Publish course?"), QStringLiteral("“%1” will be available for enrollment.").arg(course_.title),
        QStringLiteral("Publish"));
    // Both tests are needed: the answer may be no, and the page may have gone while the question
    // was open.
    if (!confirmed || !self) {
        co_return;
    }
    auto repository = coursesRepo(container_);
    const QString id = course_.id;
    // The closure holds a share of the repository and its own copy of the id, so the request does
    // not read the page's members when it runs. archive() and sendCover() build theirs in the same
    // way.
    const Call call = [repository, id] { return repository->publish(id); };
    co_await self->runCourseMutation(call, QStringLiteral("Course published."));
}

QCoro::Task<> AdminCourseDetailBody::archive()
{
    const QPointer<AdminCourseDetailBody> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Archive course?"), QStringLiteral("“%1” will be hidden from new enrollment.").arg(course_.title),
        QStringLiteral("Archive"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    auto repository = coursesRepo(container_);
    const QString id = course_.id;
    const Call call = [repository, id] { return repository->archive(id); };
    // The returned course brings its new status with it, and the redraw then chooses the chip, the
    // Publish button and the menu entries by that status.
    co_await self->runCourseMutation(call, QStringLiteral("Course archived."));
}

// Does not use runCourseMutation, which expects an updated course to show. After a deletion there
// is nothing left to draw, so the page renews the lists and then leaves.
QCoro::Task<> AdminCourseDetailBody::remove()
{
    const QPointer<AdminCourseDetailBody> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Delete course?"),
        QStringLiteral("This deletes \"%1\". This cannot be undone from the app.").arg(course_.title), QStringLiteral("Delete"),
        QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    state::Container &container = container_;
    const QString id = course_.id;
    auto repository = coursesRepo(container);
    setBusy(true);
    try {
        co_await repository->remove(id);
        container.invalidate(adminCourseByIdProvider(id));
        co_await refreshList();
        invalidateEnrollmentCoursePicker(container);
    } catch (...) {
        if (self) {
            // The busy state is lifted only on failure, where the page is used further. After a
            // success its buttons stay disabled while the page is being left.
            self->setBusy(false);
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    AppFeedback::showSuccess(self, QStringLiteral("Course deleted."));
    auto router = container.read(routerProvider);
    if (router && router->canPop()) {
        router->pop();
    }
}

QCoro::Task<> AdminCourseDetailBody::edit()
{
    const QPointer<AdminCourseDetailBody> self(this);
    state::Container &container = container_;
    // A copy is taken because the id is needed after the dialog, when course_ may no longer be
    // there to ask.
    const AdminCourse course = course_;
    // The dialog's outcome is not looked at: the course is read again after a cancel too, which
    // then merely shows the current state of the course.
    co_await showAdminCourseFormDialog(this, container, course);
    auto repository = coursesRepo(container);
    try {
        const AdminCourse fresh = co_await repository->getById(course.id);
        container.invalidate(adminCourseByIdProvider(course.id));
        if (self) {
            // This path never sets the busy state, so no redraw would follow by itself, and the
            // header has to be rendered explicitly after the new course is stored.
            self->course_ = fresh;
            self->renderHeader();
            Q_EMIT self->courseChanged();
        }
    } catch (...) {
        // The page keeps the course it has.
    }
}

QCoro::Task<> AdminCourseDetailBody::uploadCover()
{
    // The cover button is already disabled while busy, but the method checks again and so does not
    // depend on how it was called. Without platform services there is no picker to open.
    if (busy_ || !hasPlatformServices()) {
        co_return;
    }
    const QPointer<AdminCourseDetailBody> self(this);
    std::shared_ptr<FilePicker> picker;
    try {
        // If fetching the picker throws, the click ends without a message and the page stays as it
        // was.
        picker = platformServices().get<ServiceRole::filePicker>();
    } catch (...) {
        co_return;
    }
    FilePicker::OpenOptions options;
    options.owner = this;
    options.title = QStringLiteral("Choose a cover image");
    options.nameFilters = QStringList{FilePicker::imageNameFilter()};
    const QStringList paths = co_await picker->pickFiles(options);
    // An empty list and an empty first path both end the action without a message. If several
    // files come back, only the first is used.
    if (!self || paths.isEmpty() || paths.first().isEmpty()) {
        co_return;
    }
    const QString path = paths.first();
    // The path is copied into the builder and the route is taken by reference. The buttons'
    // handlers are tied to content, so they are disconnected when the dialog's content is
    // destroyed.
    const AppModalBuilder builder = [path](AppModalRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(chosenCoverFrame(path), 0, Qt::AlignHCenter);
        column->addWidget(muted(QStringLiteral("Recommended aspect ratio 3:2. Images are cropped to fill the cover."),
                                AppTextRole::bodySmall));
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary);
        auto *upload = new AppButton(QStringLiteral("Upload cover"), AppButtonVariant::primary);
        cancel->setActionEnabled(true);
        upload->setActionEnabled(true);
        QObject::connect(cancel, &AppButton::clicked, content, [&route] { route.closeWith(false); });
        QObject::connect(upload, &AppButton::clicked, content, [&route] { route.closeWith(true); });
        auto *frame = new AppDialogFrame(QStringLiteral("Cover preview"), content, {cancel, upload});
        frame->setMaxWidth(480);
        frame->setHeightFactor(0.85);
        frame->setScrollable(true);
        return frame;
    };
    // There are three outcomes: true from "Upload cover", false from "Cancel", and an empty
    // optional when the dialog gives no answer. value_or(false) treats the last two alike, so only
    // an explicit confirmation sends the file.
    const std::optional<bool> upload = co_await showAppDialog<bool>(self, builder);
    if (!self || !upload.value_or(false)) {
        co_return;
    }
    co_await self->sendCover(path);
}

// Sends a file that has already been chosen, without asking anything. The course that comes back
// replaces course_, so the redraw shows its cover, the matching caption and the camera badge in
// place of the outline.
QCoro::Task<> AdminCourseDetailBody::sendCover(QString filePath)
{
    auto repository = coursesRepo(container_);
    const QString id = course_.id;
    const Call call = [repository, id, filePath] { return repository->uploadCoverImage(id, filePath); };
    co_await runCourseMutation(call, QStringLiteral("Cover image updated."));
}

void AdminCourseDetailBody::openEnrollments()
{
    openPlainPage(this, new admin_enrollments::CourseEnrollmentsScreen(container_, course_.id, course_.title, false));
}

void AdminCourseDetailBody::openChat()
{
    // Without a router nothing happens. The button that leads here is made only for courses that
    // hasCourseChat accepts, and that test is not repeated.
    if (auto router = container_.read(routerProvider)) {
        router->push(AppRoutes::courseChatPath(course_.id));
    }
}

// --- sections

QCoro::Task<> AdminCourseDetailBody::addSection()
{
    const QPointer<AdminCourseDetailBody> self(this);
    const AppModalBuilder builder = [](AppModalRoute &route) -> QWidget * {
        return new AppSheetMenu(QStringLiteral("Add section"),
                                {AppSheetMenuItem{QStringLiteral("Create new section"), QString(), kitGlyph(KitGlyph::add),
                                                  [&route] { route.closeWith(QStringLiteral("create")); }},
                                 AppSheetMenuItem{QStringLiteral("Reuse from library"),
                                                  QStringLiteral("Attach existing shared sections"), kitGlyph(KitGlyph::libraryAdd),
                                                  [&route] { route.closeWith(QStringLiteral("library")); }}});
    };
    const std::optional<QString> choice = co_await showAppSheet<QString>(this, builder);
    // Dismissing the sheet without a choice gives an empty optional and ends here. Otherwise the
    // answer is one of the two words set above; "library" is compared and the other one falls to
    // the else branch, so a third entry would need a branch of its own.
    if (!choice || !self) {
        co_return;
    }
    if (*choice == QStringLiteral("library")) {
        co_await self->reuseSections();
    } else {
        co_await self->createSection();
    }
}

QCoro::Task<> AdminCourseDetailBody::reuseSections()
{
    const QPointer<AdminCourseDetailBody> self(this);
    auto dialogs = container_.read(courseAuthoringDialogsProvider);
    const std::optional<QList<AdminSection>> chosen = co_await dialogs->showAttachSectionDialog(this);
    // An empty choice stops here as well; otherwise attachSections would send nothing and still
    // report success with no titles.
    if (!self || !chosen || chosen->isEmpty()) {
        co_return;
    }
    co_await self->attachSections(*chosen);
}

// Attaches the sections one after another, each request waiting for the one before, so they are
// sent in the order of the list. The list is taken by value, which keeps the loop's references
// valid across the suspensions.
QCoro::Task<> AdminCourseDetailBody::attachSections(QList<AdminSection> chosen)
{
    const QPointer<AdminCourseDetailBody> self(this);
    state::Container &container = container_;
    const QString courseId = course_.id;
    auto repository = structureRepo(container);
    QStringList titles;
    try {
        for (const AdminSection &section : chosen) {
            co_await repository->attachExistingSection(courseId, section.id);
            titles.append(section.title);
        }
    } catch (...) {
        // Sections attached before the failure stay attached: if the third of four fails, two are
        // in the course and the fourth is not tried. The view is therefore renewed on this path
        // too, so the page shows those two next to the error.
        invalidateAdminCourseView(container, courseId);
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    invalidateAdminCourseView(container, courseId);
    if (self) {
        AppFeedback::showSuccess(self, attachedMessage(titles, QStringLiteral("sections")));
    }
}

QCoro::Task<> AdminCourseDetailBody::createSection()
{
    const QPointer<AdminCourseDetailBody> self(this);
    state::Container &container = container_;
    const QString courseId = course_.id;
    auto dialogs = container.read(courseAuthoringDialogsProvider);
    const std::function<void()> noRestore;
    const std::optional<SectionFormResult> result = co_await dialogs->showSectionFormDialog(this, std::nullopt, noRestore);
    // Only the result is tested here, not the page. A completed form is still sent after the page
    // has closed, using the locals taken above; just the message at the end needs the page.
    if (!result) {
        co_return;
    }
    auto repository = structureRepo(container);
    try {
        co_await repository->createSection(courseId, result->title, result->description, result->backgroundColorKey,
                                           result->badgeColorKey);
        invalidateAdminCourseView(container, courseId);
        if (self) {
            AppFeedback::showSuccess(self, QStringLiteral("Section added."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
}

// The link is taken by value, because the card it came from may be replaced by a new section list
// while the dialog is open.
QCoro::Task<> AdminCourseDetailBody::editSection(CourseSection link)
{
    const QPointer<AdminCourseDetailBody> self(this);
    state::Container &container = container_;
    const QString courseId = course_.id;
    auto dialogs = container.read(courseAuthoringDialogsProvider);
    // Captures the container and the course id instead of this, so the callback does not touch the
    // page when the dialog calls it.
    const std::function<void()> onRestored = [&container, courseId] {
        invalidateAdminCourseView(container, courseId);
    };
    const std::optional<SectionFormResult> result = co_await dialogs->showSectionFormDialog(this, link, onRestored);
    if (!result) {
        co_return;
    }
    auto repository = structureRepo(container);
    try {
        // The update is addressed to the link within this course and carries the chosen strategy.
        // If the link names a different section afterwards, renderSections notices the changed
        // section id and makes a new card.
        co_await repository->updateCourseSection(courseId, link.id, result->title, result->description,
                                                 result->backgroundColorKey, result->badgeColorKey, result->strategy);
        invalidateAdminCourseView(container, courseId);
        if (self) {
            AppFeedback::showSuccess(self, QStringLiteral("Section updated."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
}

QCoro::Task<> AdminCourseDetailBody::moveSection(int index, int delta)
{
    if (!sections_) {
        co_return;
    }
    // Works out the new order from the list last received; delta is -1 for up and 1 for down. No
    // list back means there is no such move, and no request is sent.
    const std::optional<QList<CourseSection>> moved = movedList(*sections_, index, delta);
    if (!moved) {
        co_return;
    }
    const QPointer<AdminCourseDetailBody> self(this);
    state::Container &container = container_;
    const QString courseId = course_.id;
    auto repository = structureRepo(container);
    try {
        // Sends the entries made from the reordered list but does not touch sections_ or the
        // cards. They move when the invalidation below brings the new list through the binding, so
        // after a failure the page still shows the order it had.
        co_await repository->reorderSections(courseId, sectionReorderEntries(*moved));
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    invalidateAdminCourseView(container, courseId);
}

QCoro::Task<> AdminCourseDetailBody::detachSection(CourseSection link)
{
    const QPointer<AdminCourseDetailBody> self(this);
    const QString message = QStringLiteral("This removes \"%1\" from this course. The section itself is not deleted and "
                                           "stays available to other courses.")
                                .arg(link.section.title);
    const bool confirmed = co_await showAppConfirmDialog(this, QStringLiteral("Remove section?"), message,
                                                         QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    state::Container &container = container_;
    const QString courseId = course_.id;
    auto repository = structureRepo(container);
    try {
        // It is the link's id that is passed, not the section's: the request removes the tie to
        // this course, as the question above has told the user. The card goes when the renewed
        // list comes back without that link.
        co_await repository->detachSection(courseId, link.id);
        invalidateAdminCourseView(container, courseId);
        if (self) {
            AppFeedback::showSuccess(self, QStringLiteral("Section removed."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
}

} // namespace vardek::admin_courses
