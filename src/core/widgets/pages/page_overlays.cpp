#include "core/widgets/pages/page_overlays.h"

#include "core/state/subscription_holder.h"
#include "core/system/page_overlay_port.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace vardek {

namespace {

// Lives as a child of its overlay, so it goes when the overlay goes.
class OverlayRecord : public QObject {
public:
    OverlayRecord(QWidget *overlay, QWidget *owner, std::function<void()> close)
        : QObject(overlay), overlay(overlay), owner(owner), close(std::move(close))
    {
    }

    QPointer<QWidget> overlay;
    QPointer<QWidget> owner;
    std::function<void()> close;
    bool closed = false;
};

std::vector<QPointer<OverlayRecord>> &records()
{
    static std::vector<QPointer<OverlayRecord>> all;
    return all;
}

// The windows that lower layers open for a page's widgets (the desktop's file dialogs) are
// recorded here too, from the moment the library is loaded.
[[maybe_unused]] const bool g_servesThePort = [] {
    setPageOverlayRecorder([](QObject *overlay, QObject *owner, std::function<void()> close) {
        registerPageOverlay(qobject_cast<QWidget *>(overlay), qobject_cast<QWidget *>(owner), std::move(close));
    });
    return true;
}();

bool within(const QWidget *widget, const QList<QPointer<QWidget>> &roots)
{
    for (const QPointer<QWidget> &root : roots) {
        if (root && (root == widget || root->isAncestorOf(widget))) {
            return true;
        }
    }
    return false;
}

} // namespace

void registerPageOverlay(QWidget *overlay, QWidget *owner, std::function<void()> close)
{
    if (!overlay || !owner) {
        return;
    }
    auto &all = records();
    std::erase_if(all, [](const QPointer<OverlayRecord> &record) { return record.isNull(); });
    all.push_back(new OverlayRecord(overlay, owner, std::move(close)));
}

void closeOverlaysOf(QWidget *page)
{
    if (!page) {
        return;
    }
    QList<QPointer<QWidget>> roots{page};
    // An overlay closed here may own others: go round until a pass closes nothing.
    for (bool closedAny = true; closedAny;) {
        closedAny = false;
        const auto snapshot = records();
        for (const QPointer<OverlayRecord> &record : snapshot) {
            if (!record || record->closed || !record->overlay || !record->owner || !within(record->owner, roots)) {
                continue;
            }
            record->closed = true;
            closedAny = true;
            const QPointer<QWidget> overlay = record->overlay;
            closeSubscriptionsWithin(overlay);
            if (record->close) {
                record->close();
            }
            if (overlay) {
                roots.append(overlay);
            }
        }
    }
}

void closeSubscriptionsWithin(QObject *root)
{
    if (!root) {
        return;
    }
    for (state::SubscriptionHolder *holder : root->findChildren<state::SubscriptionHolder *>()) {
        holder->closeAll();
    }
}

} // namespace vardek
