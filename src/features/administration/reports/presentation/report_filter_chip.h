#pragma once

// The chip of the report filters: a 16 px icon, 8 px, the label (label-large, weight 600, one line
// with an ellipsis, at most 168 px) and for the course filter an expand-more icon after 4 px;
// padded 12 × 9 px, corners of 6 px, a 1 px border. A marked chip is drawn in the primary colour
// (border at 35 %, background at 8 %). It takes presses only while it has an action.

#include "features/administration/reports/presentation/report_glyphs.h"

#include <QAbstractButton>

namespace vardek::admin_reports {

class FilterChipButton : public QAbstractButton {
    Q_OBJECT
public:
    FilterChipButton(ReportGlyph icon, bool withArrow, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    void setActionEnabled(bool enabled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReportGlyph icon_;
    bool withArrow_;
    bool marked_ = false;
};

} // namespace vardek::admin_reports
