#pragma once

// The circular letter avatar of the signed-in user and of people in lists: one character on a
// soft accent disc. No picture and no colour per person; callers pass a name or an initial.
// Sizes in use: 28 (rail footer), 38 (account menu button), 40 (account menu header), 48
// (account page).

#include <QString>
#include <QWidget>

namespace vardek {

// The first character of `label` once surrounding white space is removed, in upper case; "?"
// when nothing is left.
QString avatarLetter(const QString &label);

// The letter's font size for a disc of `size`: 0.38 × size.
double avatarLetterFontSize(double size);

class AppUserAvatar : public QWidget {
    Q_OBJECT

public:
    AppUserAvatar(const QString &label, double size, QWidget *parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString &label);
    QString letter() const { return avatarLetter(label_); }
    double avatarSize() const { return size_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    double size_;
};

} // namespace vardek
