#pragma once

#include <QObject>

#include <memory>
#include <vector>

namespace vardek::state {

class Subscription;

// Holds subscriptions for its parent QObject; destroyed (and so closing them) with it.
class SubscriptionHolder : public QObject {
    Q_OBJECT
public:
    explicit SubscriptionHolder(QObject *owner);
    ~SubscriptionHolder() override;

    void add(Subscription subscription);
    void closeAll();

    // The holder of owner, made on first use.
    static SubscriptionHolder &of(QObject *owner);

private:
    std::vector<std::unique_ptr<Subscription>> subscriptions_;
};

} // namespace vardek::state
