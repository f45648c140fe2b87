#pragma once

#include <QLabel>

namespace vardek {

// The page of a route or tab whose screen is not built yet: its name, centred.
class PlaceholderPage : public QLabel {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &routeName, QWidget *parent = nullptr) : QLabel(routeName, parent)
    {
        setObjectName(QStringLiteral("PlaceholderPage"));
        setAlignment(Qt::AlignCenter);
    }
};

} // namespace vardek
