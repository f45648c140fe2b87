#pragma once

// What the update gate shows: the bar above the app that offers a newer build, and the screen
// that replaces the app when this build is no longer supported. Both lie outside the app's pages
// and carry their own look (left-to-right, English).

#include <QWidget>

class QLabel;
class QPushButton;

namespace vardek {

// "A newer version is available." with "Later" and, when there is a link, "Update".
class UpdateAvailableBar : public QWidget {
    Q_OBJECT
public:
    explicit UpdateAvailableBar(QWidget *parent = nullptr);

    void setUpdateShown(bool shown);
    QPushButton *laterButton() const { return later_; }
    QPushButton *updateButton() const { return update_; }

Q_SIGNALS:
    void laterClicked();
    void updateClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *later_;
    QPushButton *update_;
};

// "Update required", the explanation, and "Update" when there is a link. There is no way past
// it. Its object name is "app-update-required".
class UpdateRequiredScreen : public QWidget {
    Q_OBJECT
public:
    explicit UpdateRequiredScreen(QWidget *parent = nullptr);

    void setUpdateShown(bool shown);
    QPushButton *updateButton() const { return update_; }

Q_SIGNALS:
    void updateClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *update_;
};

} // namespace vardek
