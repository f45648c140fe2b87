#pragma once

// A part of the platform that the app reaches through a library of its own (the web engine, the
// PDF engine, the database, ...). The registry records it so that the app can ask whether it can
// be used and, when not, why; recording it loads nothing.

#include <QString>

namespace vardek {

class PlatformComponent {
public:
    virtual ~PlatformComponent() = default;

    virtual bool isAvailable() const = 0;
    // Why it cannot be used, in a sentence; empty while it is available.
    virtual QString unavailableReason() const = 0;
};

// A component whose availability is known when the program is built.
class FixedComponent final : public PlatformComponent {
public:
    static FixedComponent available() { return FixedComponent({}); }
    static FixedComponent unavailable(QString reason) { return FixedComponent(std::move(reason)); }

    bool isAvailable() const override { return reason_.isEmpty(); }
    QString unavailableReason() const override { return reason_; }

private:
    explicit FixedComponent(QString reason) : reason_(std::move(reason)) {}

    QString reason_;
};

} // namespace vardek
