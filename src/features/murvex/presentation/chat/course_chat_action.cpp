#include "features/murvex/presentation/chat/course_chat_action.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_colors.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/murvex/application/course_chat_providers.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vardek::murvex {

CourseChatButton::CourseChatButton(state::Container &container, QString courseId, QString keyPrefix, bool replaced,
                                   QWidget *parent)
    : QAbstractButton(parent), container_(container), courseId_(std::move(courseId)), replaced_(replaced)
{
    setObjectName(keyPrefix + courseId_);
    setToolTip(QStringLiteral("Open course chat"));
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("Chat"));
    connect(this, &QAbstractButton::clicked, this, [this] { openCourseChat(); });
    state::listenWhileAlive(
        this, container_, catalog::courseDetailProvider(courseId_),
        [this](const auto *, const auto &value) {
            const auto *course = value.valueOrNull();
            hasChat_ = course && !value.isLoading() && !value.isError() && hasCourseChat(*course);
            refresh();
        },
        true);
    state::listenWhileAlive(
        this, container_, courseChatUnreadProvider(courseId_),
        [this](const auto *, const auto &value) {
            const CourseChatUnread *summary = value.valueOrNull();
            unread_ = summary && !value.isError() ? *summary : CourseChatUnread::zero();
            refresh();
        },
        true);
}

void CourseChatButton::setReplaced(bool replaced)
{
    if (replaced != replaced_) {
        replaced_ = replaced;
        refresh();
    }
}

void CourseChatButton::refresh()
{
    setVisible(offered());
    setAccessibleName(chatButtonSemantics(unread_));
    updateGeometry();
    update();
}

void CourseChatButton::openCourseChat()
{
    auto router = container_.read(routerProvider);
    const QString chat = AppRoutes::courseChatPath(courseId_);
    router->push(chat);
    // Waits for the chat page to be popped, then one turn of the event loop, then reads again.
    QPointer<CourseChatButton> self(this);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(router.get(), &Router::pagesChanged, this, [self, router, chat, connection] {
        if (router->currentLocation().path == chat) {
            return;
        }
        QObject::disconnect(*connection);
        QTimer::singleShot(0, self, [self] {
            if (self && self->isVisible()) {
                self->container_.invalidate(courseChatUnreadProvider(self->courseId_));
            }
        });
    });
}

void CourseChatButton::cornerBadge(QPainter &p, const QRectF &icon, const QColor &ink, const QColor &fill,
                                  const QColor &badgeInk) const
{
    p.setPen(QPen(ink, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(icon.adjusted(1, 1, -1, -5), 5, 5);
    p.drawLine(QPointF(icon.left() + 6, icon.bottom() - 4), QPointF(icon.left() + 4, icon.bottom()));
    const ChatCornerBadge b = badge();
    if (!b.shown) {
        return;
    }
    // At the icon's top end, shifted by (6, -6).
    const QPointF corner(icon.right() + 6 - 8, icon.top() - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (b.label.isEmpty()) {
        p.drawEllipse(QRectF(corner.x(), corner.y() + 4, 8, 8));
        return;
    }
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    const double w = std::max(16.0, QFontMetrics(f).horizontalAdvance(b.label) + 8.0);
    const QRectF pill(corner.x(), corner.y(), w, 16);
    p.drawRoundedRect(pill, 8, 8);
    p.setFont(f);
    p.setPen(badgeInk);
    p.drawText(pill, Qt::AlignCenter, b.label);
}

// ---------------------------------------------------------------------------------------------
// CourseChatAction

CourseChatAction::CourseChatAction(state::Container &container, QString courseId, bool replaced, QWidget *parent)
    : CourseChatButton(container, std::move(courseId), QStringLiteral("course-chat-open-"), replaced, parent)
{
}

bool CourseChatAction::labelled() const
{
    return window()->width() >= kChatActionLabelledMinWidth;
}

QSize CourseChatAction::sizeHint() const
{
    if (!labelled()) {
        return QSize(40 + 10, 40 + 8);
    }
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    return QSize(12 + 24 + 10 + 8 + QFontMetrics(f).horizontalAdvance(text()) + 12, 40);
}

void CourseChatAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool wide = labelled();
    if (wide) {
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() ? AppColors::accentSoft.darker(104) : AppColors::accentSoft);
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 20, 20);
    }
    const QRectF icon(wide ? 12 : 8, (height() - 20) / 2.0 + (wide ? 0 : 2), 22, 20);
    // The tonal button's badge is on-primary with primary ink; the icon button keeps the badge colours.
    cornerBadge(p, icon, AppColors::accentStrong, wide ? AppColors::white : AppColors::danger,
                wide ? AppColors::accent : AppColors::white);
    if (wide) {
        QFont f = font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(AppColors::accentStrong);
        p.drawText(QRectF(icon.right() + 18, 0, width() - icon.right() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

// ---------------------------------------------------------------------------------------------
// CourseChatFab

CourseChatFab::CourseChatFab(state::Container &container, QString courseId, QWidget *parent)
    : CourseChatButton(container, std::move(courseId), QStringLiteral("course-chat-fab-"), false, parent)
{
}

QSize CourseChatFab::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    return QSize(16 + 24 + 12 + QFontMetrics(f).horizontalAdvance(text()) + 20, 56);
}

void CourseChatFab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(2, 1, -2, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColorMath::withOpacity(AppColors::ink, 0.14));
    p.drawRoundedRect(body.translated(0, 2), 16, 16);
    p.setBrush(underMouse() ? AppColors::accentSoft.darker(104) : AppColors::accentSoft);
    p.drawRoundedRect(body, 16, 16);
    const QRectF icon(body.left() + 16, body.center().y() - 9, 22, 20);
    cornerBadge(p, icon, AppColors::accentStrong, AppColors::white, AppColors::accent);
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(AppColors::accentStrong);
    p.drawText(QRectF(icon.right() + 12, body.top(), body.right() - icon.right() - 12, body.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vardek::murvex
