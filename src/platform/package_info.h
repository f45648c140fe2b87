#pragma once

// What this build of the app is: its build number (which the update gate compares with the
// service's) and its version.

#include <QString>

namespace vardek {

class PackageInfo {
public:
    PackageInfo(int buildNumber, QString version) : buildNumber_(buildNumber), version_(std::move(version)) {}

    // The numbers this program was built with.
    static PackageInfo thisBuild();

    int buildNumber() const { return buildNumber_; }
    const QString &version() const { return version_; }

private:
    int buildNumber_;
    QString version_;
};

} // namespace vardek
