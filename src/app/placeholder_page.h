#pragma once

#include <QLabel>

namespace vardek::app {

// The page of a route whose screen is not built yet: the route's name, centred.
class PlaceholderPage : public QLabel {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &routeName, QWidget *parent = nullptr) : QLabel(routeName, parent)
    {
        setObjectName(QStringLiteral("PlaceholderPage"));
        setAlignment(Qt::AlignCenter);
    }
};

} // namespace vardek::app
