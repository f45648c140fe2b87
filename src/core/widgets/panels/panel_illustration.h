#pragma once

// SvgIllustration: an SVG picture at a fixed size, for empty states. `asset` is a path such as
// "assets/illustrations/empty_courses.svg" (shown at 160 × 120) or
// "assets/illustrations/empty_quiz.svg" (120 × 96); the pictures ship inside the program under
// the same paths. An absolute or ":/" path is read as it is.

#include <QWidget>

class QSvgRenderer;

namespace vardek {

class SvgIllustration : public QWidget {
    Q_OBJECT
public:
    SvgIllustration(const QString &asset, int width, int height, QWidget *parent = nullptr);

    QString asset() const { return asset_; }
    // Whether the picture could be read.
    bool isValid() const;

    // Where an asset path is read from.
    static QString resolveAsset(const QString &asset);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString asset_;
    QSize size_;
    QSvgRenderer *renderer_;
};

} // namespace vardek
