/*
 * Builds the question editor page: a scrolling column of sections beside a live student preview,
 * over a controller that holds the draft. A field's signal writes to the controller, and the
 * controller's stateChanged leads to onStateChanged, which refreshes the page from the draft.
 * Answers, photos and feedback are rebuilt when a text signature of what they show has changed, so
 * ordinary typing keeps its field. Open feedback boxes, the explanation and the preview switch are
 * state of the screen itself and are refreshed by hand. Actions that continue after a wait first
 * check through a QPointer that the screen still exists.
 */
#include "features/administration/assessments/presentation/question_editor_screen.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/errors/snack_bar.h"
#include "core/images/cached_network_image.h"
#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/text_controller.h"
#include "core/widgets/html/app_html_editor.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/pages/page_padding.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/assessments/domain/assessment_rules.h"
#include "features/administration/assessments/domain/question_editor_texts.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/question_bank_dialogs.h"
#include "features/administration/assessments/presentation/question_editor_motion.h"
#include "features/administration/shared/presentation/fixed_tool_button.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "platform/file_picker.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::assessments {

namespace {

// The thumbnail size of a field's photo. localThumbnail decodes local files at about twice this
// size and the preview scales them down from there.
constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 72;
const QString kGreen = QStringLiteral("#2F6F4A");
const QString kRed = QStringLiteral("#B42318");
const QString kGrey = QStringLiteral("#6B6B6B");
const QString kBorder = QStringLiteral("#E7E5E2");

// Plain text keeps typed or stored markup visible as characters instead of letting QLabel guess
// that it is rich text. Wrapping is on by default; a caller that needs one line turns it off.
QLabel *textLabel(const QString &text, QWidget *parent, const QString &style = {}, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty()) {
        label->setStyleSheet(style);
    }
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

QString small(const QString &color)
{
    return QStringLiteral("color: %1; font-size: 12px;").arg(color);
}

QToolButton *iconButton(QWidget *parent, const QString &name, const QString &tooltip, KitGlyph glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(kitGlyph(glyph));
    button->setIconSize(QSize(20, 20));
    AppTheme::setButtonLook(button, ThemedButtonLook::icon);
    button->setToolTip(tooltip);
    // The button shows nothing but an icon, so the tooltip text is also its name for screen
    // readers.
    button->setAccessibleName(tooltip);
    return button;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once so that it does not linger beside its replacement, but deleted later:
            // a rebuild can be started by a click on one of these very widgets, which must survive
            // until its signal has returned.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *child = item->layout()) {
            clearLayout(child);
            delete child;
        }
        delete item;
    }
}

QString letterFor(int index)
{
    // The letters start again after Z, so index 26 is "A" once more. That is harmless for the
    // logic, since answers are addressed by index and the letter is just drawn.
    return QString(QChar(u'A' + (index % 26)));
}

// A section heading: the title bold at 15 px, an optional subtitle below it in small grey text
// and an optional trailing text on the right of the last line; 16 px of room follow.
class QuestionEditorSectionLabel final : public QWidget {
public:
    QuestionEditorSectionLabel(const QString &title, const QString &subtitle, const QString &trailing, QWidget *parent,
                               const QString &name = {})
        : QWidget(parent)
    {
        if (!name.isEmpty()) {
            setObjectName(name);
        }
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 16);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(title, this, QStringLiteral("font-weight: bold; font-size: 15px;")));
        if (!subtitle.isEmpty()) {
            texts->addWidget(textLabel(subtitle, this, small(kGrey)));
        }
        row->addLayout(texts, 1);
        if (!trailing.isEmpty()) {
            auto *end = textLabel(trailing, this, small(kGrey), QStringLiteral("section-trailing"));
            // The texts on the left take the stretch, so a wrapping label here could be squeezed
            // into several lines.
            end->setWordWrap(false);
            row->addWidget(end, 0, Qt::AlignBottom);
        }
    }
};

// The editor's white card: a 1 px neutral border and 12 px corners (8 px for the box inside an
// answer).
class QuestionEditorCard final : public QFrame {
public:
    QuestionEditorCard(QWidget *parent, const QString &name, int radius = 12) : QFrame(parent)
    {
        // The style sheet is tied to this object name. Without the "#name" selector the border and
        // background would also reach the widgets inside the card. The name therefore has to be
        // set, not empty and usable as a style sheet id.
        setObjectName(name);
        setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: %3px; }")
                          .arg(name, kBorder)
                          .arg(radius));
    }
};

// A photo field's chip: outlined, aligned left, the add icon (a 14 px ring while busy) and the
// label; it acts only while `enabled`.
class QuestionEditorPhotoButton final : public AppPressable {
public:
    QuestionEditorPhotoButton(QWidget *parent, const QString &name, const QString &label, const QString &tooltip,
                              bool busy, bool enabled)
        : AppPressable(new QFrame, {}, parent)
    {
        // The face gets its object name before the style sheet that selects it by that name. Busy
        // and enabled are fixed at construction: the photo rebuilds make a new chip instead of
        // changing this one.
        QWidget *face = content();
        face->setObjectName(name + QStringLiteral("-face"));
        face->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
                                .arg(face->objectName(), kBorder));
        auto *row = new QHBoxLayout(face);
        row->setContentsMargins(10, 5, 12, 5);
        row->setSpacing(6);
        if (busy) {
            row->addWidget(new EditorProgressRing(14, face));
        } else {
            auto *icon = new QLabel(face);
            icon->setPixmap(tintedPixmap(kitGlyph(KitGlyph::add), 14, QColor(0xFF3D3D3D), face->devicePixelRatioF()));
            row->addWidget(icon);
        }
        row->addWidget(new QLabel(label, face));
        setObjectName(name);
        setToolTip(tooltip);
        setAccessibleName(label);
        setTapEnabled(enabled);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
};

// A compact photo button: a picture icon once the field has a photo, an add icon before, and an
// 18 px ring while its field uploads.
class QuestionEditorPhotoIconButton final : public QToolButton {
public:
    QuestionEditorPhotoIconButton(QWidget *parent, const QString &name, const QString &tooltip, bool hasPhoto, bool busy)
        : QToolButton(parent)
    {
        setObjectName(name);
        setAutoRaise(true);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        // The ring's position below counts on this size: an 18 px ring in a 32 px button leaves
        // (32 - 18) / 2 = 7 px on each side.
        admin_shared::keepToolButtonSize(this, QSize(32, 32));
        if (busy) {
            auto *ring = new EditorProgressRing(18, this);
            ring->move(7, 7);
        } else if (hasPhoto) {
            setIcon(kitGlyph(KitGlyph::photo));
            setIconSize(QSize(18, 18));
        } else {
            setIcon(kitGlyph(KitGlyph::add));
            setIconSize(QSize(18, 18));
        }
    }
};

// One photo of a field: a 96 x 72 thumbnail with 6 px corners (the local file when there is one,
// else the picture at its address, else a placeholder) and "Remove photo".
class QuestionEditorPhotoPreview final : public QWidget {
public:
    // Picks the source of the picture in this order: the decoded local file, the address, the
    // placeholder. An entry with a local path whose file could not be decoded gets the placeholder
    // even if it also has an address, because the address is tried only without a local path.
    QuestionEditorPhotoPreview(const QuestionEditorMedia &entry, const QPixmap &local, std::function<void()> onRemove,
                               QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("photo-preview"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        QWidget *thumb = nullptr;
        if (!local.isNull()) {
            auto *label = new QLabel(this);
            label->setObjectName(QStringLiteral("photo-thumbnail"));
            // Cover fit, with 6 px corners.
            const QPixmap cover = local.scaled(QSize(kThumbWidth, kThumbHeight), Qt::KeepAspectRatioByExpanding,
                                               Qt::SmoothTransformation);
            // The scaled picture covers the box and its overhang is cut equally on both sides. A
            // 432 x 144 source becomes 216 x 72, and drawing starts (216 - 96) / 2 = 60 px into
            // it.
            QPixmap rounded(kThumbWidth, kThumbHeight);
            rounded.fill(Qt::transparent);
            {
                // The inner block ends the painter before the pixmap is handed to the label; a
                // pixmap should not be copied while it is still being painted on.
                QPainter painter(&rounded);
                painter.setRenderHint(QPainter::Antialiasing);
                QPainterPath clip;
                clip.addRoundedRect(QRectF(0, 0, kThumbWidth, kThumbHeight), 6, 6);
                painter.setClipPath(clip);
                painter.drawPixmap(0, 0, cover, (cover.width() - kThumbWidth) / 2, (cover.height() - kThumbHeight) / 2,
                                   kThumbWidth, kThumbHeight);
            }
            label->setPixmap(rounded);
            thumb = label;
        } else if (!entry.localPath && entry.url && !entry.url->isEmpty()) {
            auto *image = new CachedNetworkImage(this);
            image->setObjectName(QStringLiteral("photo-network"));
            image->setFit(ImageFit::cover);
            image->setCornerRadius(6);
            image->setUrl(QUrl(*entry.url));
            thumb = image;
        } else {
            auto *placeholder = new QLabel(this);
            placeholder->setObjectName(QStringLiteral("photo-placeholder"));
            placeholder->setPixmap(tintedPixmap(kitGlyph(KitGlyph::photo), 24, QColor(kGrey), devicePixelRatioF()));
            placeholder->setAlignment(Qt::AlignCenter);
            placeholder->setStyleSheet(QStringLiteral("background: #F3F2F0; border-radius: 6px;"));
            thumb = placeholder;
        }
        // One size for all three sources, so the row does not change height when a local picture
        // gives way to the network one.
        thumb->setFixedSize(kThumbWidth, kThumbHeight);
        layout->addWidget(thumb);
        auto *remove = new AppQuietLink(QStringLiteral("Remove photo"), {}, false, this);
        remove->setObjectName(QStringLiteral("photo-remove"));
        // The link is built with an empty callback; its action comes through the tapped signal, so
        // tapping is switched on explicitly.
        remove->setTapEnabled(true);
        QObject::connect(remove, &AppPressable::tapped, this, std::move(onRemove));
        layout->addWidget(remove);
        layout->addStretch(1);
    }
};

// "Add answer", "Add pair" or "Add item": full width, with a plus icon.
class QuestionAddAnswerButton final : public AppButton {
public:
    QuestionAddAnswerButton(const QString &label, const QString &name, std::function<void()> onPressed, QWidget *parent)
        : AppButton(label, AppButtonVariant::secondary, std::move(onPressed), parent)
    {
        setObjectName(name);
        setIcon(kitGlyph(KitGlyph::add));
        setExpand(true);
    }
};

// An inline field of the editor: no frame, its label above it in small grey text, the hint in the
// empty field and the error, when there is one, under it.
QVBoxLayout *questionEditorFieldDecoration(QLineEdit *field, const QString &error, const QString &hint,
                                           const QString &label)
{
    // The field must already have a parent, since the label and the error are created in that same
    // parent. The returned layout belongs to nobody until the caller adds it to another layout.
    auto *holder = new QVBoxLayout;
    QWidget *owner = field->parentWidget();
    holder->addWidget(textLabel(label, owner, small(kGrey)));
    field->setFrame(false);
    field->setPlaceholderText(hint);
    holder->addWidget(field);
    if (!error.isEmpty()) {
        holder->addWidget(textLabel(error, owner, small(kRed)));
    }
    return holder;
}

// A pressable heading: the title, a summary below it in small grey text while there is one, and a
// chevron that turns from right to down while expanded. Its parts are named after `name`.
class QuestionCollapsibleHeader final : public AppPressable {
public:
    // The header keeps no expanded state of its own. It reports taps, and rebuildAdvanced then
    // sets the summary's visibility and the chevron from the controller.
    QuestionCollapsibleHeader(const QString &title, const QString &name, std::function<void()> onTap, QWidget *parent)
        : AppPressable(new QWidget, std::move(onTap), parent)
    {
        setObjectName(name + QStringLiteral("-header"));
        auto *row = new QHBoxLayout(content());
        row->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->addWidget(textLabel(title, content(), QStringLiteral("font-weight: bold; font-size: 15px;")));
        summary_ = textLabel(QString(), content(), small(kGrey), name + QStringLiteral("-summary"));
        texts->addWidget(summary_);
        row->addLayout(texts, 1);
        chevron_ = new TurningChevron(content());
        chevron_->setObjectName(name + QStringLiteral("-chevron"));
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
    QLabel *summary() const { return summary_; }
    TurningChevron *chevron() const { return chevron_; }

private:
    QLabel *summary_;
    TurningChevron *chevron_;
};

// Rows one under another with a 1 px divider between them.
class QuestionSettingsList final : public QWidget {
public:
    explicit QuestionSettingsList(QWidget *parent = nullptr) : QWidget(parent)
    {
        rows_ = new QVBoxLayout(this);
        rows_->setContentsMargins(0, 8, 0, 0);
    }
    void addRow(QWidget *row)
    {
        // The first row finds an empty layout and gets no divider. Each later row adds two items,
        // the divider and itself, so no line ends up above the first row or below the last.
        if (rows_->count() > 0) {
            auto *divider = new QFrame(this);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(kBorder));
            rows_->addWidget(divider);
        }
        rows_->addWidget(row);
    }

private:
    QVBoxLayout *rows_;
};

// A settings row, 44 px high: the title semi-bold on the left, then the stepper when there is one,
// else the value text in grey, and a small chevron when asked for.
class QuestionSettingsRow final : public QWidget {
public:
    QuestionSettingsRow(const QString &title, QWidget *stepper, bool chevron, QWidget *parent, const QString &valueName = {})
        : QWidget(parent)
    {
        setMinimumHeight(44);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(textLabel(title, this, QStringLiteral("font-weight: 600;")), 1);
        // The row takes over the stepper as its child, so the caller may create it without a
        // parent. No value label is made in this case.
        if (stepper) {
            stepper->setParent(this);
            row->addWidget(stepper);
        } else {
            value_ = textLabel(QString(), this, QStringLiteral("color: %1;").arg(kGrey), valueName);
            row->addWidget(value_);
        }
        if (chevron) {
            auto *chevronIcon = new QLabel(this);
            chevronIcon->setObjectName(QStringLiteral("settings-row-chevron"));
            chevronIcon->setPixmap(tintedPixmap(kitGlyph(KitGlyph::chevronRight), 18, QColor(kGrey), devicePixelRatioF()));
            row->addWidget(chevronIcon);
        }
    }
    // Null for a row that was given a stepper.
    QLabel *value() const { return value_; }

private:
    QLabel *value_ = nullptr;
};

// "−", a 44 px numeric field with centred text, "+". The value is the typed whole number when it
// is at least the minimum, else the minimum; the steps never go below the minimum and have no
// upper limit. `onChanged` hears every typed text and every step.
class QuestionNumericStepper final : public QWidget {
public:
    QuestionNumericStepper(const QString &text, qint64 minimum, std::function<void(const QString &)> onChanged,
                           QWidget *parent = nullptr)
        : QWidget(parent), minimum_(minimum), onChanged_(std::move(onChanged))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto *minus = iconButton(this, QStringLiteral("question-points-minus"), QStringLiteral("Fewer points"),
                                 KitGlyph::remove);
        field_ = new QLineEdit(text, this);
        field_->setObjectName(QStringLiteral("question-points"));
        field_->setFixedWidth(44);
        field_->setAlignment(Qt::AlignCenter);
        // A hint for on-screen keyboards and no validation: letters can still arrive from a
        // hardware keyboard. They are passed on as typed, and the value rule is applied where the
        // text is read.
        field_->setInputMethodHints(Qt::ImhDigitsOnly);
        auto *plus = iconButton(this, QStringLiteral("question-points-plus"), QStringLiteral("More points"),
                                KitGlyph::add);
        // textEdited fires for the user's typing but not for setText, so writing the controller's
        // value back into the field does not echo to the controller. For the same reason step has
        // to call onChanged_ itself.
        QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString &typed) { onChanged_(typed); });
        QObject::connect(minus, &QToolButton::clicked, this, [this] { step(-1); });
        QObject::connect(plus, &QToolButton::clicked, this, [this] { step(1); });
        row->addWidget(minus);
        row->addWidget(field_);
        row->addWidget(plus);
        minus->setFixedSize(32, 32);
        plus->setFixedSize(32, 32);
    }
    QLineEdit *field() const { return field_; }

private:
    void step(int by)
    {
        // With 1 in the field, minus gives 1 - 1 = 0, which is raised to the minimum 1. A text
        // that is no usable number counts as one here, so plus then gives 2.
        const QString next = QString::number(std::max<qint64>(minimum_, pointsOrOne(field_->text()) + by));
        field_->setText(next);
        onChanged_(next);
    }

    qint64 minimum_;
    std::function<void(const QString &)> onChanged_;
    QLineEdit *field_;
};

} // namespace

// =============================================================================================
// The editor's sections

// The "Question type" section: under its label, a card with the type's icon, label and
// description; with a chevron and pressable while the type may change.
class QuestionTypeSelector final : public QWidget {
public:
    // Whether the type may change is decided once, at construction: it controls both the expand
    // icon and whether the card reacts to taps. The texts stay empty until setType is called.
    QuestionTypeSelector(bool enabled, std::function<void()> onTap, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new QuestionEditorSectionLabel(QStringLiteral("Question type"), {}, {}, this));
        auto *typeBox = new QuestionEditorCard(this, QStringLiteral("question-type-box"));
        auto *typeRow = new QHBoxLayout(typeBox);
        typeRow->setContentsMargins(16, 12, 16, 12);
        icon_ = new QLabel(typeBox);
        icon_->setObjectName(QStringLiteral("question-type-icon"));
        icon_->setFixedSize(24, 24);
        typeRow->addWidget(icon_, 0, Qt::AlignVCenter);
        typeRow->addSpacing(4);
        auto *typeTexts = new QVBoxLayout;
        label_ = textLabel(QString(), typeBox, QStringLiteral("font-weight: bold;"), QStringLiteral("question-type-label"));
        description_ = textLabel(QString(), typeBox, small(kGrey));
        typeTexts->addWidget(label_);
        typeTexts->addWidget(description_);
        typeRow->addLayout(typeTexts, 1);
        if (enabled) {
            auto *more = new QLabel(typeBox);
            more->setPixmap(tintedPixmap(kitGlyph(KitGlyph::expandMore), 20, QColor(kGrey), typeBox->devicePixelRatioF()));
            typeRow->addWidget(more);
        }
        card_ = new AppPressable(typeBox, {}, this);
        card_->setObjectName(QStringLiteral("question-type-card"));
        card_->setTapEnabled(enabled);
        QObject::connect(card_, &AppPressable::tapped, this, std::move(onTap));
        column->addWidget(card_);
    }
    // The pressable card under the label.
    AppPressable *card() const { return card_; }
    // Runs on every state change, including each typed character. The texts are cheap to set
    // again, while the icon is tinted anew only for another type; iconType_ starts empty so that
    // the first call draws it.
    void setType(QuestionType type)
    {
        const QuestionTypeInfo &info = questionTypeInfo(type);
        label_->setText(info.label);
        if (iconType_ != info.type) {
            iconType_ = info.type;
            icon_->setPixmap(tintedPixmap(kitGlyph(AssessmentCardDelegate::typeGlyph(info.type)), 22, QColor(0xFF1C65B4),
                                          icon_->devicePixelRatioF()));
        }
        description_->setText(info.description);
    }

private:
    AppPressable *card_;
    QLabel *icon_;
    std::optional<QuestionType> iconType_;
    QLabel *label_;
    QLabel *description_;
};

// The question text: its label, the HTML editor over the stem text, the stem's error and, 8 px
// below, the stem photos (their button and previews, which the editor fills).
class QuestionStemField final : public QWidget {
public:
    QuestionStemField(state::Container &container, TextController *text, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new QuestionEditorSectionLabel(
            QStringLiteral("Question"), QStringLiteral("Visual or HTML \u2014 same content students will read"), {}, this));
        editor_ = new AppHtmlEditor(container, text,
                                    {.label = QStringLiteral("Question text"),
                                     .fieldKey = QStringLiteral("question-stem"),
                                     .validator = [](const QString &html) { return stemError(html); },
                                     .height = 200,
                                     .maxLength = kMaxStemLength},
                                    this);
        column->addWidget(editor_);
        // Holds no logic of its own: refreshChrome fills it from the controller and hides it while
        // there is no error.
        error_ = textLabel(QString(), this, small(kRed), QStringLiteral("question-stem-error"));
        column->addWidget(error_);
        column->addSpacing(8);
        photos_ = new QWidget(this);
        photos_->setObjectName(QStringLiteral("question-stem-photos"));
        new QVBoxLayout(photos_);
        photos_->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(photos_);
    }
    AppHtmlEditor *editor() const { return editor_; }
    QLabel *error() const { return error_; }
    QWidget *photos() const { return photos_; }

private:
    AppHtmlEditor *editor_;
    QLabel *error_;
    QWidget *photos_;
};

// The answers of one question type; a change of type builds a new view.
class QuestionAnswersView final : public QWidget {
public:
    QuestionAnswersView(QuestionType type, QWidget *parent) : QWidget(parent), type_(type)
    {
        // Just a named container that rebuildAnswers fills. A fresh one is made on each rebuild,
        // also when the type stays the same, so pointers into it must not be kept across a state
        // change.
        setObjectName(QStringLiteral("question-answers"));
    }
    QuestionType type() const { return type_; }

private:
    QuestionType type_;
};

// The answer feedback: its label, a tab per feedback slot of the type, the selected slot's editor
// and photos (which the editor fills). It remembers the selected slot.
class QuestionFeedbackPanel final : public QWidget {
public:
    explicit QuestionFeedbackPanel(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new QuestionEditorSectionLabel(QStringLiteral("Answer feedback"),
                                                         QStringLiteral("Optional explanations shown after answering"),
                                                         {}, this));
        tabs_ = new AppTabs(this);
        tabs_->setObjectName(QStringLiteral("question-feedback-tabs"));
        column->addWidget(tabs_);
        column->addSpacing(8);
        // The editor and the photos live in separate hosts so that a photo change can replace the
        // photo rows without destroying the editor and its cursor.
        editorHost_ = new QWidget(this);
        new QVBoxLayout(editorHost_);
        editorHost_->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(editorHost_);
        photos_ = new QWidget(this);
        photos_->setObjectName(QStringLiteral("question-feedback-photos"));
        new QVBoxLayout(photos_);
        photos_->layout()->setContentsMargins(0, 8, 0, 0);
        column->addWidget(photos_);
    }
    AppTabs *tabs() const { return tabs_; }
    QWidget *editorHost() const { return editorHost_; }
    QWidget *photos() const { return photos_; }
    QuestionFeedbackSlot selected() const { return selected_; }
    // Records the choice and redraws nothing; rebuildFeedback has to follow.
    void select(QuestionFeedbackSlot slot) { selected_ = slot; }

private:
    AppTabs *tabs_;
    QWidget *editorHost_;
    QWidget *photos_;
    QuestionFeedbackSlot selected_ = QuestionFeedbackSlot::correct;
};

// The points row: "Points" with a stepper over the typed points (at least 1), and the points'
// error under it.
class PointsSetting final : public QWidget {
public:
    PointsSetting(const QString &points, std::function<void(const QString &)> onChanged, QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Created without a parent because the settings row below adopts it.
        stepper_ = new QuestionNumericStepper(points, 1, std::move(onChanged));
        column->addWidget(new QuestionSettingsRow(QStringLiteral("Points"), stepper_, false, this));
        error_ = textLabel(QString(), this, small(kRed), QStringLiteral("question-points-error"));
        column->addWidget(error_);
    }
    QLineEdit *field() const { return stepper_->field(); }
    QLabel *error() const { return error_; }

private:
    QuestionNumericStepper *stepper_;
    QLabel *error_;
};

// The explanation row: "General explanation" with its value ("Added" / "Not set") and a chevron;
// a tap opens or closes the explanation field below it (its height moving).
class ExplanationSetting final : public QWidget {
public:
    ExplanationSetting(const QString &explanation, std::function<void()> onToggle, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The row has no parent here since the pressable takes it as its content. Its value label
        // is kept because rebuildAdvanced writes "Added" or "Not set" into it and hides it while
        // the field is open.
        auto *row = new QuestionSettingsRow(QStringLiteral("General explanation"), nullptr, true, nullptr,
                                            QStringLiteral("question-explanation-value"));
        value_ = row->value();
        auto *press = new AppPressable(row, {}, this);
        press->setObjectName(QStringLiteral("question-explanation-row"));
        press->setTapEnabled(true);
        QObject::connect(press, &AppPressable::tapped, this, std::move(onToggle));
        column->addWidget(press);
        // No parent yet: the reveal further down adopts the box and positions it by hand.
        auto *box = new QWidget;
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 8);
        boxColumn->addWidget(
            textLabel(QStringLiteral("Explain the answer or concept shown after grading."), box, small(kGrey)));
        field_ = new QPlainTextEdit(explanation, box);
        field_->setObjectName(QStringLiteral("question-explanation"));
        field_->setPlaceholderText(QStringLiteral("Write an explanation..."));
        const int line = field_->fontMetrics().lineSpacing();
        // Between three and five lines of text plus 16 px: with a line spacing of 20 px that is 76
        // to 116 px. Longer explanations scroll inside the field.
        field_->setMinimumHeight(line * 3 + 16);
        field_->setMaximumHeight(line * 5 + 16);
        boxColumn->addWidget(field_);
        reveal_ = new HeightReveal(box, this);
        reveal_->setObjectName(QStringLiteral("question-explanation-reveal"));
        column->addWidget(reveal_);
    }
    QLabel *value() const { return value_; }
    QPlainTextEdit *field() const { return field_; }
    HeightReveal *reveal() const { return reveal_; }

private:
    QLabel *value_;
    QPlainTextEdit *field_;
    HeightReveal *reveal_;
};

// The advanced settings: a collapsible header ("Advanced settings", with a summary while
// collapsed) over the points and explanation rows, which open and close in height.
class QuestionAdvancedPanel final : public QWidget {
public:
    // What the panel reports to its owner. It changes nothing by itself on a tap; the owner
    // updates its state and then drives the reveals.
    struct Actions {
        std::function<void()> toggleExpanded;
        std::function<void(const QString &)> pointsChanged;
        std::function<void()> toggleExplanation;
    };
    QuestionAdvancedPanel(const QString &points, const QString &explanation, Actions actions, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("question-advanced"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        header_ = new QuestionCollapsibleHeader(QStringLiteral("Advanced settings"), QStringLiteral("question-advanced"),
                                                std::move(actions.toggleExpanded), this);
        column->addWidget(header_);
        auto *list = new QuestionSettingsList;
        list->setObjectName(QStringLiteral("question-advanced-body"));
        points_ = new PointsSetting(points, std::move(actions.pointsChanged), list);
        list->addRow(points_);
        explanation_ = new ExplanationSetting(explanation, std::move(actions.toggleExplanation), list);
        list->addRow(explanation_);
        // This reveal contains the explanation's own reveal. When the inner one changes height,
        // the list's layout asks for a new pass, the outer one sees that through its event filter
        // and follows, so both heights move together.
        reveal_ = new HeightReveal(list, this);
        reveal_->setObjectName(QStringLiteral("question-advanced-reveal"));
        column->addWidget(reveal_);
    }
    QuestionCollapsibleHeader *header() const { return header_; }
    PointsSetting *points() const { return points_; }
    ExplanationSetting *explanation() const { return explanation_; }
    HeightReveal *reveal() const { return reveal_; }

private:
    QuestionCollapsibleHeader *header_;
    PointsSetting *points_;
    ExplanationSetting *explanation_;
    HeightReveal *reveal_;
};

// =============================================================================================
// Live preview

QuestionStudioPreview::QuestionStudioPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("question-studio-preview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->addWidget(textLabel(QStringLiteral("Student preview"), header, QStringLiteral("font-weight: bold;")));
    headerColumn->addWidget(textLabel(QStringLiteral("How this looks in a quiz"), header, small(kGrey)));
    column->addWidget(header);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(kBorder));
    column->addWidget(line);
    holder_ = new QVBoxLayout;
    holder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(holder_, 1);
}

// Returns true when the preview needs no new page: the question is the one shown, or the page can
// take over the changed text itself. False leaves everything untouched and the caller builds a
// page through setQuestion.
bool QuestionStudioPreview::showInPlace(const quizzes::AttemptQuestion &question)
{
    if (shown_ && *shown_ == question) {
        return true;
    }
    // Typing the question text changes only the text: the page shows it in place.
    if (page_ && page_->showTextOf(question)) {
        shown_ = question;
        ++updates_;
        return true;
    }
    return false;
}

// Tries the cheap way first even if the caller has already done so, because a deferred call can
// bring a newer question than the one that was tested. Otherwise it builds a new page and swaps it
// in for the old one.
void QuestionStudioPreview::setQuestion(const quizzes::AttemptQuestion &question)
{
    if (showInPlace(question)) {
        return;
    }
    shown_ = question;
    ++updates_;
    quizzes::QuizQuestionPage::Config config;
    config.question = question;
    // A display, not an attempt: answering is off and the answer callback does nothing.
    config.enabled = false;
    config.scrollable = true;
    config.padding = QMargins(16, 12, 16, 16);
    config.onAnswerChanged = [](const std::optional<quizzes::QuizAnswerInput> &) {};
    auto *page = new quizzes::QuizQuestionPage(config, this);
    page->setObjectName(QStringLiteral("question-studio-page"));
    // An edit of the answers (same type, same text) keeps the preview where it was scrolled to.
    const bool sameQuestion = page_ && page_->question().type == question.type && page_->question().text == question.text;
    const QScrollArea *oldArea = page_ ? page_->findChild<QScrollArea *>() : nullptr;
    const int scrolled = sameQuestion && oldArea ? oldArea->verticalScrollBar()->value() : 0;
    // A new page has no scroll range before its first layout, and a value set now would be clamped
    // to 0. The position is therefore set when the range changes. If the old page stood at 300 and
    // the new maximum is 200, it ends at 200.
    if (QScrollArea *area = page->findChild<QScrollArea *>(); area && scrolled > 0) {
        QScrollBar *bar = area->verticalScrollBar();
        // The receiver of a one-time connection: deleting it after the first usable range ends the
        // restoring, so later range changes leave the user's scrolling alone. As a child of the
        // bar it also goes away with the page.
        auto *once = new QObject(bar);
        connect(bar, &QScrollBar::rangeChanged, once, [bar, once, scrolled](int, int maximum) {
            bar->setValue(std::min(scrolled, maximum));
            if (maximum > 0) {
                once->deleteLater();
            }
        });
    }
    // Comes after the old page's type, text and scroll position have been read above. It is hidden
    // at once so that the two pages are not seen together.
    if (page_) {
        holder_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    page_ = page;
    holder_->addWidget(page_);
}

// =============================================================================================
// The editor

QuestionEditorScreen::QuestionEditorScreen(state::Container &container, QuestionEditorArgs args, QWidget *parent)
    : QWidget(parent), container_(container), controller_(new QuestionEditorController(container, std::move(args), this))
{
    setObjectName(QStringLiteral("question-editor"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // feedbackOpen_ runs parallel to the controller's options, one flag per index. An answer that
    // already has feedback starts with its box open.
    for (const QuestionEditorOption &option : controller_->options()) {
        feedbackOpen_.append(option.hasFeedback());
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildAppBar(column);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(buildPane(), 1);
    divider_ = new QFrame(this);
    divider_->setFixedWidth(1);
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(kBorder));
    body->addWidget(divider_);
    preview_ = new QuestionStudioPreview(this);
    body->addWidget(preview_);
    column->addLayout(body, 1);
    connect(controller_, &QuestionEditorController::stateChanged, this, [this] { onStateChanged(); });
    // Both calls need the bar, the pane and the preview to exist. The layout comes first because
    // it sets wide_, which schedulePreview reads at the end of onStateChanged.
    refreshLayout();
    onStateChanged();
}

QuestionEditorScreen::~QuestionEditorScreen() = default;

void QuestionEditorScreen::buildAppBar(QVBoxLayout *column)
{
    auto *bar = new AppPageAppBar(this);
    bar->setShowBottomDivider(true);
    auto *back = iconButton(bar, QStringLiteral("question-editor-close"), QStringLiteral("Close"), KitGlyph::close);
    connect(back, &QToolButton::clicked, this, [this] { handleBackRequest(); });
    bar->setLeading(back);
    auto *titles = new QWidget(bar);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    title_ = textLabel(QString(), titles, QStringLiteral("font-weight: bold; font-size: 16px;"),
                       QStringLiteral("question-editor-title"));
    subtitle_ = textLabel(QString(), titles, QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(kGrey),
                          QStringLiteral("question-editor-subtitle"));
    titleColumn->addWidget(title_);
    titleColumn->addWidget(subtitle_);
    bar->setTitle(titles);
    previewLink_ = new AppQuietLink(QStringLiteral("Preview"), {}, true, bar);
    previewLink_->setObjectName(QStringLiteral("question-editor-preview"));
    previewLink_->setTapEnabled(true);
    // The width is tested at the moment of the tap. A wide page shows or hides the side preview;
    // on a narrow one, where the side preview is hidden, the same link opens it as a dialog.
    connect(previewLink_, &AppPressable::tapped, this, [this] {
        if (wide_) {
            togglePreview();
        } else {
            openPreview();
        }
    });
    const QString label = questionEditorSaveLabel(controller_->openedForCreate());
    // There are two save buttons, this labelled one and an icon for narrow pages. refreshLayout
    // shows one of them, and both lead to submit and follow the same enabled state.
    save_ = new AppButton(label, AppButtonVariant::primary, [this] { submit(); }, bar);
    save_->setObjectName(QStringLiteral("question-editor-save"));
    save_->setMinHeight(44);
    saveIcon_ = iconButton(bar, QStringLiteral("question-editor-save-icon"), label, KitGlyph::check);
    saveIcon_->setFixedSize(40, 40);
    connect(saveIcon_, &QToolButton::clicked, this, [this] { submit(); });
    // A child of the icon button, so it disappears together with it on wide pages, where the
    // labelled button shows its own loading state.
    saveRing_ = new EditorProgressRing(20, saveIcon_);
    saveRing_->hide();
    bar->setActions({previewLink_, save_, saveIcon_});
    column->addWidget(bar);
}

QWidget *QuestionEditorScreen::typeCard() const
{
    return typeCard_->card();
}

QWidget *QuestionEditorScreen::buildPane()
{
    pane_ = new QScrollArea(this);
    pane_->setObjectName(QStringLiteral("question-editor-pane"));
    pane_->setWidgetResizable(true);
    pane_->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget(pane_);
    auto *centre = new QHBoxLayout(outer);
    auto *content = new QWidget(outer);
    // The same limit is passed to contentScrollPadding in placePaneContent; the two have to change
    // together.
    content->setMaximumWidth(680);
    centre->addWidget(content, 1);
    paneContent_ = outer;
    // The viewport is watched and not just the screen, because its width also changes when the
    // scroll bar comes or goes or the side preview opens, without the window being resized.
    pane_->viewport()->installEventFilter(this);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);

    // 1. The type.
    typeCard_ = new QuestionTypeSelector(controller_->openedForCreate(), [this] { pickType(); }, content);
    sections->addWidget(typeCard_);

    // 2. The quiz (only without a given quiz).
    if (!controller_->quizId()) {
        sections->addSpacing(16);
        // Stays unbuilt when the editor was opened for a given quiz, which is why refreshChrome
        // tests quizField_ before using it.
        quizField_ = new QuestionQuizTargetField(content);
        connect(quizField_, &QuestionQuizTargetField::chooseRequested, this, [this] { chooseQuiz(); });
        connect(quizField_, &QuestionQuizTargetField::clearRequested, this, [this] { controller_->clearQuiz(); });
        sections->addWidget(quizField_);
    }

    // 3. The question text.
    sections->addSpacing(24);
    // Filled with the draft's text before the signal is connected, so that opening the editor does
    // not count as an edit.
    textController_ = new TextController(controller_->text(), this);
    connect(textController_, &TextController::textChanged, this, [this](const QString &text) { controller_->setText(text); });
    stemField_ = new QuestionStemField(container_, textController_, content);
    stemEditor_ = stemField_->editor();
    stemError_ = stemField_->error();
    stemPhotos_ = stemField_->photos();
    sections->addWidget(stemField_);

    // 4. The answers.
    sections->addSpacing(24);
    // The permanent home of the answers view. The view inside is replaced on each rebuild, and
    // during a change of type the host holds both the old and the new one.
    answersHost_ = new QWidget(content);
    new QVBoxLayout(answersHost_);
    answersHost_->layout()->setContentsMargins(0, 0, 0, 0);
    sections->addWidget(answersHost_);

    // 5. The answer feedback.
    sections->addSpacing(32);
    feedbackPanel_ = new QuestionFeedbackPanel(content);
    feedbackTabs_ = feedbackPanel_->tabs();
    connect(feedbackTabs_, &AppTabs::tabSelected, this, [this](int index) {
        // The tab order is the order of feedbackSlotsFor, so the index is translated through the
        // same list for the current type. An index outside it is ignored.
        const QStringList slotNames = feedbackSlotsFor(controller_->type());
        if (index >= 0 && index < slotNames.size()) {
            selectFeedbackSlot(slotNames.at(index));
        }
    });
    // One text controller per slot, owned by the screen. The feedback editor is thrown away on
    // each change of tab, while these keep the texts, also for a slot that the current type does
    // not offer.
    correctFeedbackController_ = new TextController(controller_->correctFeedback(), this);
    incorrectFeedbackController_ = new TextController(controller_->incorrectFeedback(), this);
    partialFeedbackController_ = new TextController(controller_->partialFeedback(), this);
    for (const QuestionFeedbackSlot slot :
         {QuestionFeedbackSlot::correct, QuestionFeedbackSlot::incorrect, QuestionFeedbackSlot::partial}) {
        const QString name = feedbackSlotName(slot);
        // The slot name is captured by value because the loop variable is gone when the signal
        // arrives.
        connect(feedbackTextFor(slot), &TextController::textChanged, this,
                [this, name](const QString &text) { controller_->setFeedback(name, text); });
    }
    feedbackHost_ = feedbackPanel_->editorHost();
    feedbackBody_ = feedbackPanel_->photos();
    sections->addWidget(feedbackPanel_);

    // 6. The advanced settings.
    sections->addSpacing(32);
    auto *advanced = new QuestionAdvancedPanel(
        controller_->points(), controller_->explanation(),
        {.toggleExpanded = [this] { setAdvancedExpanded(!controller_->isAdvancedExpanded()); },
         .pointsChanged = [this](const QString &text) { controller_->setPoints(text); },
         .toggleExplanation = [this] { setExplanationOpen(!explanationOpen_); }},
        content);
    // These pointers are shortcuts to widgets that the panel owns. The panel is built once and
    // lives as long as the screen, so, unlike anything inside the answers view, they stay valid.
    advanced_ = advanced;
    advancedSummary_ = advanced->header()->summary();
    advancedChevron_ = advanced->header()->chevron();
    advancedReveal_ = advanced->reveal();
    pointsController_ = advanced->points()->field();
    pointsError_ = advanced->points()->error();
    explanationValue_ = advanced->explanation()->value();
    explanationController_ = advanced->explanation()->field();
    explanationReveal_ = advanced->explanation()->reveal();
    // QPlainTextEdit reports changes made by code as well as typing. There is no loop, since
    // rebuildAdvanced reads the explanation but does not write it back into this field.
    connect(explanationController_, &QPlainTextEdit::textChanged, this,
            [this] { controller_->setExplanation(explanationController_->toPlainText()); });
    sections->addWidget(advanced_);
    sections->addStretch(1);
    pane_->setWidget(outer);
    // Gives the content its first margins; later ones follow from the viewport's resize events. It
    // needs paneContent_, set above.
    placePaneContent();
    return pane_;
}

// ---------------------------------------------------------------------------------------------
// Following the state

void QuestionEditorScreen::onStateChanged()
{
    // Runs after every change of the draft and once at the end of construction. The bar and the
    // advanced settings are updated in place each time, whereas the parts below that would lose
    // focus or flicker are compared first.
    refreshChrome();
    const QString answers = answersSignature();
    if (answers != answersSignature_) {
        // Stored before the rebuild, so that a state change arriving during it compares against
        // the new signature.
        answersSignature_ = answers;
        rebuildAnswers();
    }
    QString stem;
    // Object keys and local paths tell the photos apart, and the uploading slot covers the busy
    // ring. With no photos and no upload the text is empty and can equal the stored one, so an
    // empty layout forces the first build.
    const EditorPhotos &stemPhotos = controller_->photos(QStringLiteral("stem"));
    for (const QuestionEditorMedia &photo : stemPhotos) {
        stem += photo.objectKey.value_or(QString()) + photo.localPath.value_or(QString()) + QLatin1Char('|');
    }
    stem += controller_->uploadingSlot().value_or(QString());
    if (stem != stemPhotosSignature_ || !stemPhotos_->layout()->count()) {
        stemPhotosSignature_ = stem;
        rebuildStemPhotos();
    }
    // Compares its own signature and usually returns early.
    rebuildFeedback();
    rebuildAdvanced();
    schedulePreview();
}

void QuestionEditorScreen::refreshChrome()
{
    // Both have to hold for the subtitle to speak of a new question; the title and the save label
    // depend on how the editor was opened alone.
    const bool create = controller_->isCreateMode() && controller_->openedForCreate();
    title_->setText(questionEditorTitle(controller_->openedForCreate()));
    subtitle_->setText(questionEditorSubtitle(controller_->type(), create, controller_->isChanged()));
    // Saving also waits for an upload in progress. It does not depend on the draft being valid: a
    // save attempt is what makes the missing fields show.
    const bool canSave = !controller_->isSaving() && !controller_->isUploading();
    save_->setLoading(controller_->isSaving());
    // Set on a real change only, as this code runs for each typed character.
    if (save_->hasAction() != canSave) {
        save_->setActionEnabled(canSave);
    }
    if (saveIcon_->isEnabled() != canSave) {
        saveIcon_->setEnabled(canSave);
    }
    // While saving the ring stands where the check mark was.
    saveIcon_->setIcon(controller_->isSaving() ? QIcon() : kitGlyph(KitGlyph::check));
    saveRing_->setVisible(controller_->isSaving());
    // Centred over the check mark's place: a 20 px ring in a 40 px button goes to (10, 10).
    saveRing_->move((saveIcon_->width() - saveRing_->width()) / 2, (saveIcon_->height() - saveRing_->height()) / 2);
    typeCard_->setType(controller_->type());
    if (quizField_) {
        quizField_->setTitle(controller_->chosenQuizTitle());
    }
    stemError_->setVisible(controller_->stemErrorText().has_value());
    stemError_->setText(controller_->stemErrorText().value_or(QString()));
}

// Decides by the page's width which save button shows and whether the preview stands at the side.
// It is called on each resize and when the preview is toggled, so it has to give the same result
// when repeated.
void QuestionEditorScreen::refreshLayout()
{
    const bool wide = width() >= kEditorPreviewBreakpoint;
    const bool labelled = width() >= kEditorLabelledSaveBreakpoint;
    wide_ = wide;
    labelledSave_ = labelled;
    save_->setVisible(labelled);
    saveIcon_->setVisible(!labelled);
    const bool side = wide && previewShown_;
    divider_->setVisible(side);
    preview_->setVisible(side);
    if (side) {
        preview_->setFixedWidth(sidePreviewWidth(width()));
        // While the side preview was hidden, schedulePreview skipped all edits. It is brought up
        // to date here when it becomes visible.
        schedulePreview();
    }
}

void QuestionEditorScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshLayout();
}

bool QuestionEditorScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pane_->viewport() && event->type() == QEvent::Resize) {
        placePaneContent();
    }
    return QWidget::eventFilter(watched, event);
}

void QuestionEditorScreen::placePaneContent()
{
    // The sections in a column at most 680 px wide, centred, 16 px below the bar and 32 px of
    // room under the last section.
    const QMarginsF padding = contentScrollPadding(
        pane_->viewport()->width(), ContentScrollPaddingOptions().withMaxWidth(680).withTop(16).withBottom(32));
    const QMargins margins = padding.toMargins();
    // New margins cause a new layout, which can show or hide the scroll bar and so resize the
    // viewport and lead back here. Skipping equal margins ends that chain.
    if (paneContent_->layout()->contentsMargins() != margins) {
        paneContent_->layout()->setContentsMargins(margins);
    }
}

void QuestionEditorScreen::schedulePreview()
{
    // Nothing is built for a preview that is not on screen. While a build is pending further edits
    // can be skipped too, because the pending one reads the draft when it runs, not now.
    if (!wide_ || !previewShown_ || previewPending_) {
        return;
    }
    // A new question text shows at once; a new page waits for the end of this turn, so that a
    // burst of changes builds one.
    if (preview_->showInPlace(controller_->draftQuestion())) {
        return;
    }
    previewPending_ = true;
    const QPointer<QuestionEditorScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        // Cleared before building, so that a change from now on can schedule the next page. The
        // width and the switch are tested again since the layout may have changed in the meantime.
        self->previewPending_ = false;
        if (self->wide_ && self->previewShown_) {
            self->preview_->setQuestion(self->controller_->draftQuestion());
        }
    });
}

// Describes as text everything whose change requires new answer widgets. Typed answers, pair texts
// and feedback texts are left out on purpose: the fields already show them, and including them
// would replace the field under the cursor on each key. Anything new that optionTile or pairCard
// draws from the state has to be added here, or it will not appear until something else changes.
QString QuestionEditorScreen::answersSignature() const
{
    const QuestionEditorController &c = *controller_;
    QString signature = QString::number(int(c.type())) + QLatin1Char(c.isSubmitted() ? 'S' : 's')
                        + c.answerError().value_or(QString()) + QLatin1Char('#') + c.uploadingSlot().value_or(QString());
    for (int i = 0; i < c.options().size(); ++i) {
        const QuestionEditorOption &option = c.options().at(i);
        // A correct answer with text, one photo and no feedback photo gives "|oc-1/0", followed by
        // its photo's key and "F" or "f" for its feedback box. The "m" appears after a save
        // attempt, so filling a missing answer then causes one rebuild that removes the red
        // border.
        signature += QStringLiteral("|o%1%2%3/%4").arg(option.isCorrect ? 'c' : '-')
                         .arg(c.isSubmitted() && option.text.trimmed().isEmpty() && !option.hasPhoto() ? 'm' : '-')
                         .arg(option.photos.size())
                         .arg(option.feedbackPhotos.size());
        for (const QuestionEditorMedia &photo : option.photos) {
            signature += photo.objectKey.value_or(QString());
        }
        for (const QuestionEditorMedia &photo : option.feedbackPhotos) {
            signature += photo.objectKey.value_or(QString());
        }
        signature += QLatin1Char(i < feedbackOpen_.size() && feedbackOpen_.at(i) ? 'F' : 'f');
    }
    // Before a save attempt pairs contribute just their number. Afterwards capital letters mark
    // blank sides, so the error under a field comes and goes as the field is emptied and filled.
    for (const QuestionEditorPair &pair : c.pairs()) {
        signature += QStringLiteral("|p");
        if (c.isSubmitted()) {
            signature += QLatin1Char(pair.left.trimmed().isEmpty() ? 'L' : 'l');
            signature += QLatin1Char(pair.right.trimmed().isEmpty() ? 'R' : 'r');
        }
    }
    return signature;
}

// ---------------------------------------------------------------------------------------------
// Answers

void QuestionEditorScreen::rebuildAnswers()
{
    // Keep the keyboard where it was: the same field of the same answer after the rebuild.
    QString focusName;
    // The cursor is kept with the name, since a rebuild after a save attempt can happen while the
    // user is typing in the middle of a field.
    int cursor = 0;
    if (auto *focused = qobject_cast<QLineEdit *>(window()->focusWidget()); focused && answers_
                                                                                && answers_->isAncestorOf(focused)) {
        focusName = focused->objectName();
        cursor = focused->cursorPosition();
    }
    const QuestionEditorController &c = *controller_;
    // A rebuilt answer card moves on from how its predecessor was drawn; another type's answers
    // cross-fade instead.
    const bool sameType = answersType_ && *answersType_ == c.type();
    // Read from the old view before it is replaced, in the middle of an animation if one is
    // running. On the first build there is no earlier type and the list is empty.
    QList<ShownOptionLook> shown = sameType ? shownOptionLooks() : QList<ShownOptionLook>();
    // Lines the old looks up with the new indices. With four answers and index 1 removed, the
    // looks 0, 1, 2, 3 become 0, 2, 3, so the answer that moved up to index 1 starts from its own
    // border and not from the removed one's.
    if (removedOption_ && *removedOption_ < shown.size()) {
        shown.removeAt(*removedOption_);
    }
    // Used once: a later rebuild without a removal must not drop a look.
    removedOption_.reset();
    QWidget *old = answers_;
    if (old) {
        // Taken out of the layout but kept alive. It may still fade out, and the signal that
        // caused this rebuild may come from a widget inside it.
        answersHost_->layout()->removeWidget(old);
    }
    // Brings the flags to the number of answers, with new answers closed. It adds and drops at the
    // end only, so code that removes an answer in the middle has to remove its flag first.
    while (feedbackOpen_.size() < c.options().size()) {
        feedbackOpen_.append(false);
    }
    while (feedbackOpen_.size() > c.options().size()) {
        feedbackOpen_.removeLast();
    }
    const QuestionType type = c.type();
    // From here one of three bodies is built: a note for free text, the pair cards for matching
    // types, or the option tiles.
    answers_ = new QuestionAnswersView(type, answersHost_);
    auto *column = new QVBoxLayout(answers_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const bool freeText = type == QuestionType::shortAnswer || type == QuestionType::essay;
    const bool matching = type == QuestionType::matching || type == QuestionType::dragDropMatching;
    if (freeText) {
        const bool essay = type == QuestionType::essay;
        column->addWidget(new QuestionEditorSectionLabel(essay ? QStringLiteral("Essay") : QStringLiteral("Short answer"),
                                       essay ? QStringLiteral("Students write a longer response")
                                             : QStringLiteral("Students type a short response"),
                                       {}, answers_));
        auto *note = new QuestionEditorCard(answers_, QStringLiteral("free-text-note"));
        auto *noteColumn = new QVBoxLayout(note);
        noteColumn->setContentsMargins(16, 16, 16, 16);
        noteColumn->addWidget(textLabel(
            essay ? QStringLiteral("There is no answer key. You grade each response after the attempt.")
                  : QStringLiteral("There is no answer key to auto-mark. You grade each response after the attempt."),
            note, QStringLiteral("color: %1;").arg(kGrey)));
        column->addWidget(note);
    } else if (matching) {
        const bool dnd = type == QuestionType::dragDropMatching;
        column->addWidget(new QuestionEditorSectionLabel(dnd ? QStringLiteral("Drag & drop") : QStringLiteral("Matching pairs"),
                                       dnd ? QStringLiteral("Students drag each item onto its match")
                                           : QStringLiteral("Students pair each term with a definition"),
                                       {}, answers_));
        if (c.answerError()) {
            column->addWidget(textLabel(*c.answerError(), answers_, small(kRed), QStringLiteral("question-answer-error")));
        }
        for (int i = 0; i < c.pairs().size(); ++i) {
            column->addWidget(pairCard(i, answers_));
        }
        auto *add = new QuestionAddAnswerButton(dnd ? QStringLiteral("Add item") : QStringLiteral("Add pair"),
                                                QStringLiteral("question-add-pair"), [this] {
                                      controller_->addPair();
                                      // After the next frame the new pair's left field takes the keyboard.
                                      const int last = int(controller_->pairs().size()) - 1;
                                      const QPointer<QuestionEditorScreen> self(this);
                                      // Waits for the event loop because the new fields need to be
                                      // built and laid out before one can be scrolled into view.
                                      // The field is looked up in whichever view is current by
                                      // then, as a rebuild may have come in between.
                                      QTimer::singleShot(0, this, [self, last] {
                                          if (!self || !self->answers_) {
                                              return;
                                          }
                                          if (auto *field = self->answers_->findChild<QLineEdit *>(
                                                  QStringLiteral("pair-left-%1").arg(last))) {
                                              field->setFocus();
                                              // The margin keeps the field away from the edges: in
                                              // a 600 px viewport it gets 210 px of room above and
                                              // below.
                                              self->pane_->ensureWidgetVisible(field, 0,
                                                                               self->pane_->viewport()->height() * 35 / 100);
                                          }
                                      });
                                  }, answers_);
        column->addWidget(add);
    } else {
        const bool single = hasSingleCorrect(type);
        // The count goes into the section's trailing text. Marking an answer changes the
        // signature, so it is counted again by the rebuild.
        int marked = 0;
        for (const QuestionEditorOption &option : c.options()) {
            marked += option.isCorrect ? 1 : 0;
        }
        column->addWidget(new QuestionEditorSectionLabel(QStringLiteral("Answers"),
                                       single ? QStringLiteral("Tap a letter to mark the correct answer")
                                              : QStringLiteral("Tap letters to mark every correct answer"),
                                       answersMarkedText(type, marked), answers_, QStringLiteral("question-answers-label")));
        if (c.answerError()) {
            column->addWidget(textLabel(*c.answerError(), answers_, small(kRed), QStringLiteral("question-answer-error")));
        }
        for (int i = 0; i < c.options().size(); ++i) {
            // An answer beyond the old looks is new: it has no predecessor and appears in its
            // final look without moving.
            column->addWidget(optionTile(i, answers_, i < shown.size() ? &shown.at(i) : nullptr));
        }
        // Types with two fixed answers have no button to add one, and optionTile gives them no
        // remove button either.
        if (!hasFixedTwoOptions(type)) {
            auto *add = new QuestionAddAnswerButton(QStringLiteral("Add answer"), QStringLiteral("question-add-answer"), [this] {
                controller_->addOption();
                feedbackOpen_.append(false);
                const int last = int(controller_->options().size()) - 1;
                const QPointer<QuestionEditorScreen> self(this);
                // The same wait as for a new pair: the field exists in the rebuilt view and is
                // looked up there.
                QTimer::singleShot(0, this, [self, last] {
                    if (!self || !self->answers_) {
                        return;
                    }
                    if (auto *field = self->answers_->findChild<QLineEdit *>(QStringLiteral("option-text-%1").arg(last))) {
                        field->setFocus();
                        self->pane_->ensureWidgetVisible(field, 0, self->pane_->viewport()->height() * 35 / 100);
                    }
                });
            }, answers_);
            column->addWidget(add);
        }
    }
    answersHost_->layout()->addWidget(answers_);
    answers_->show();
    // Another type fades over when motion is on. In all other cases the old view goes at once, the
    // option tiles carrying on its motion themselves, and it is deleted later because one of its
    // buttons may be the sender.
    if (old && !sameType && questionEditorAnim() > 0) {
        startAnswersSwitch(old);
    } else if (old) {
        old->hide();
        old->deleteLater();
    }
    if (answersSwitch_ && answersSwitch_->isRunning()) {
        // Edits during the cross-fade: the new view goes on from the fade's point.
        applyAnswersSwitch();
    }
    // Set after the comparison at the top, so that the next rebuild compares with the type now
    // shown.
    answersType_ = type;
    if (!focusName.isEmpty()) {
        // The lookup can fail, for example after a change of type or when the last answer was
        // removed; the focus is then left alone. QLineEdit clamps a cursor position beyond the
        // text.
        if (auto *field = answers_->findChild<QLineEdit *>(focusName)) {
            field->setFocus();
            field->setCursorPosition(cursor);
        }
    }
}

// Walks the tiles by their numbered names, starting at 0, until one is missing, so the names must
// have no gaps. Free text and matching views have no such tiles and give an empty list.
QList<QuestionEditorScreen::ShownOptionLook> QuestionEditorScreen::shownOptionLooks() const
{
    QList<ShownOptionLook> looks;
    if (!answers_) {
        return looks;
    }
    for (int i = 0;; ++i) {
        auto *tile = answers_->findChild<QuestionOptionTile *>(QStringLiteral("option-tile-%1").arg(i));
        auto *mark = answers_->findChild<CorrectMark *>(QStringLiteral("correct-mark-%1").arg(i));
        if (!tile || !mark) {
            return looks;
        }
        // The values drawn at this moment, not the targets. A rebuild in the middle of an
        // animation therefore carries on from what the user sees.
        const QuestionOptionTile::Look border = tile->currentLook();
        looks.append({border.color, border.width, mark->progress()});
    }
}

// Takes over the old view, already out of its layout, and owns it until the fade ends.
// rebuildAnswers calls it after the new view has been added, as the old one is placed below it.
void QuestionEditorScreen::startAnswersSwitch(QWidget *old)
{
    // Only one view fades out: a change during a change drops the oldest at once.
    if (outgoing_) {
        outgoing_->hide();
        outgoing_->deleteLater();
    }
    outgoing_ = old;
    // The old view stays where it was, under the new one, and takes no input.
    if (QWidget *focused = QApplication::focusWidget(); focused && old->isAncestorOf(focused)) {
        focused->clearFocus();
    }
    old->setAttribute(Qt::WA_TransparentForMouseEvents);
    old->setFocusPolicy(Qt::NoFocus);
    // A focus policy is not inherited, so each child gets its own; otherwise Tab could still enter
    // the fading fields.
    for (QWidget *child : old->findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
    // No layout sizes the view any more, so it gets the host's width and keeps its last height.
    old->setGeometry(0, 0, answersHost_->width(), old->height());
    old->lower();
    old->setGraphicsEffect(new QGraphicsOpacityEffect(old));
    // While both show, the answers take the taller of the two.
    answersHost_->setMinimumHeight(old->height());
    // One tween serves all changes of type. It is created at its end value, and its two
    // connections are made once.
    if (!answersSwitch_) {
        answersSwitch_ = new EditorTween(QEasingCurve::Linear, 1, this);
        connect(answersSwitch_, &EditorTween::valueChanged, this, [this] { applyAnswersSwitch(); });
        connect(answersSwitch_, &EditorTween::settled, this, [this] { finishAnswersSwitch(); });
    }
    // The jump stops a running fade without settled, so the view that was fading then is not
    // cleaned up by finishAnswersSwitch; the test at the top of this method does it.
    answersSwitch_->jumpTo(0);
    // Called directly since the jump reports nothing when the tween already stands at 0, and the
    // new view would flash at full opacity.
    applyAnswersSwitch();
    answersSwitch_->animateTo(1);
}

// Both views are visible for most of the change: at t = 0.5 the old one has 1 - 0.125 = 0.875 and
// the new one 0.875 as well. One comes up quickly while the other leaves late, so the background
// hardly shows through.
void QuestionEditorScreen::applyAnswersSwitch()
{
    const qreal t = answersSwitch_ ? answersSwitch_->value() : 1.0;
    const auto opacityOf = [](QWidget *view) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
        // A view built during the fade has no effect yet and gets one here.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(view);
            view->setGraphicsEffect(effect);
        }
        return effect;
    };
    if (outgoing_) {
        opacityOf(outgoing_)->setOpacity(1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(t));
    }
    if (answers_) {
        opacityOf(answers_)->setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    }
}

void QuestionEditorScreen::finishAnswersSwitch()
{
    if (outgoing_) {
        outgoing_->hide();
        outgoing_->deleteLater();
        outgoing_ = nullptr;
    }
    if (answers_) {
        // Removing the effect also deletes it. The view is then painted directly again, without
        // going through an offscreen picture.
        answers_->setGraphicsEffect(nullptr);
    }
    // The host had been held at the old view's height; now it may shrink to the new answers.
    answersHost_->setMinimumHeight(0);
}

// Builds one answer's card with its handlers bound to the index. The index is right for as long as
// the card lives, because adding or removing an answer changes the signature and replaces all the
// cards. With `shown` the card starts from its predecessor's border and mark.
QWidget *QuestionEditorScreen::optionTile(int index, QWidget *parent, const ShownOptionLook *shown)
{
    const QuestionEditorController &c = *controller_;
    const QuestionEditorOption &option = c.options().at(index);
    const QuestionType type = c.type();
    const bool single = hasSingleCorrect(type);
    const bool fixed = hasFixedTwoOptions(type);
    // Two answers are the least a question may have: with three each can be removed, with two the
    // button is gone.
    const bool removable = !fixed && c.options().size() > 2;
    // A photo alone is enough for an answer; the text may then stay empty.
    const bool missing = option.text.trimmed().isEmpty() && !option.hasPhoto();
    const bool showMissing = c.isSubmitted() && missing;
    const bool uploading = c.isUploading();
    // Green 1.6 px when correct, else red 1 px when missing after a save attempt, else neutral;
    // a rebuilt card moves from the border its predecessor showed (ease-out cubic).
    const QuestionOptionTile::Look look{QColor(option.isCorrect ? kGreen : showMissing ? kRed : kBorder),
                                     option.isCorrect ? 1.6 : 1.0};
    auto *tile = new QuestionOptionTile(shown ? QuestionOptionTile::Look{shown->border, shown->borderWidth} : look, parent);
    tile->setObjectName(QStringLiteral("option-tile-%1").arg(index));
    // Without a predecessor the tile already has this look and nothing moves. With one it goes
    // from the old border to this one.
    tile->setLook(look);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(4);
    auto *rowBox = new QWidget(tile);
    rowBox->setFixedHeight(48);
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    auto *mark = new CorrectMark(letterFor(index), single, option.isCorrect, tile);
    mark->setObjectName(QStringLiteral("correct-mark-%1").arg(index));
    // The mark was built in its final state, so it is put back to the drawn progress first: an
    // answer just marked starts near 0 and fills, and the one that lost its mark empties.
    if (shown) {
        mark->startFrom(shown->mark);
    }
    mark->setToolTip(option.isCorrect ? (single ? QStringLiteral("Correct answer") : QStringLiteral("Correct \u2014 tap to unmark"))
                                      : (single ? QStringLiteral("Mark as the correct answer")
                                                : QStringLiteral("Mark as a correct answer")));
    mark->setAccessibleName(mark->toolTip());
    const bool current = option.isCorrect;
    // With a single correct answer a tap on the marked one marks it again and so cannot leave the
    // question without an answer. With several it toggles. The captured mark is current, as
    // marking rebuilds the card.
    connect(mark, &QToolButton::clicked, this, [this, index, single, current] {
        controller_->selectCorrect(index, single ? true : !current);
    });
    row->addWidget(mark);
    if (fixed) {
        // The answers of a fixed type are labels, so their text cannot be changed here.
        row->addWidget(textLabel(option.text, tile, {}, QStringLiteral("option-fixed-%1").arg(index)), 1);
    } else {
        auto *textController = new QLineEdit(option.text, tile);
        textController->setObjectName(QStringLiteral("option-text-%1").arg(index));
        textController->setFrame(false);
        textController->setPlaceholderText(QStringLiteral("Option %1").arg(index + 1));
        connect(textController, &QLineEdit::textEdited, this, [this, index](const QString &text) {
            controller_->setOptionText(index, text);
        });
        row->addWidget(textController, 1);
    }
    const bool open = index < feedbackOpen_.size() && feedbackOpen_.at(index);
    auto *feedback = iconButton(tile, QStringLiteral("option-feedback-toggle-%1").arg(index),
                                open ? QStringLiteral("Hide feedback") : QStringLiteral("Add feedback"),
                                open ? KitGlyph::chatBubbleOutline : KitGlyph::rateReview);
    connect(feedback, &QToolButton::clicked, this, [this, index] {
        // Whether a box is open is the screen's own state, which the controller does not report.
        // The signature is therefore cleared and the refresh called by hand.
        if (index < feedbackOpen_.size()) {
            feedbackOpen_[index] = !feedbackOpen_.at(index);
            answersSignature_.clear();
            onStateChanged();
        }
    });
    row->addWidget(feedback);
    // The slot name ties this answer to its photos in the controller: "opt-0" for the first
    // answer's photos and, further down, "optfb-0" for its feedback photos. Upload, preview and
    // removal all use the same name.
    const QString photoSlot = QStringLiteral("opt-%1").arg(index);
    // At the limit the button is left out altogether. Removing a photo changes the signature and
    // brings it back.
    if (option.photos.size() < kMaxPhotosPerField) {
        const bool busy = c.uploadingSlot() == photoSlot;
        auto *photo = new QuestionEditorPhotoIconButton(tile, QStringLiteral("option-photo-%1").arg(index),
                                      option.hasPhoto() ? QStringLiteral("Add another photo") : QStringLiteral("Add photo choice"),
                                      option.hasPhoto(), busy);
        // One upload at a time for the whole editor: while any field uploads all photo buttons are
        // disabled, and the ring shows in the field concerned.
        photo->setEnabled(!uploading);
        connect(photo, &QToolButton::clicked, this, [this, photoSlot] { addPhotosTo(photoSlot); });
        row->addWidget(photo);
    }
    if (removable) {
        auto *remove = iconButton(tile, QStringLiteral("option-remove-%1").arg(index), QStringLiteral("Remove answer"),
                                  KitGlyph::deleteOutline);
        connect(remove, &QToolButton::clicked, this, [this, index] {
            // The flag and removedOption_ are set before the controller is told, because the
            // rebuild that follows the removal reads both. Reversed, the feedback box of the next
            // answer would open or close and the borders would start from the wrong card.
            if (index < feedbackOpen_.size()) {
                feedbackOpen_.removeAt(index);
            }
            removedOption_ = index;
            controller_->removeOption(index);
        });
        row->addWidget(remove);
    }
    column->addWidget(rowBox);
    if (showMissing) {
        column->addWidget(textLabel(QStringLiteral("Please enter an answer."), tile, small(kRed),
                                    QStringLiteral("option-missing-%1").arg(index)));
    }
    // Entries without a picture are skipped, but p still counts them, so "Remove photo" addresses
    // the right entry in the controller's list.
    for (int p = 0; p < option.photos.size(); ++p) {
        if (option.photos.at(p).hasPhoto()) {
            column->addWidget(photoPreview(photoSlot, p, tile));
        }
    }
    if (open) {
        auto *box = new QuestionEditorCard(tile, QStringLiteral("option-feedback-box-%1").arg(index), 8);
        auto *boxColumn = new QVBoxLayout(box);
        auto *boxRow = new QHBoxLayout;
        // The text is set at construction and later edits go one way, to the controller, so
        // feedback typed here is still there when the box is closed and opened again.
        auto *feedbackController = new QLineEdit(option.feedback, box);
        feedbackController->setObjectName(QStringLiteral("option-feedback-%1").arg(index));
        feedbackController->setFrame(false);
        feedbackController->setPlaceholderText(QStringLiteral("Feedback for option %1 (optional)").arg(index + 1));
        connect(feedbackController, &QLineEdit::textEdited, this, [this, index](const QString &value) {
            controller_->setOptionFeedback(index, value);
        });
        boxRow->addWidget(feedbackController, 1);
        const QString feedbackSlot = QStringLiteral("optfb-%1").arg(index);
        if (option.feedbackPhotos.size() < kMaxPhotosPerField) {
            const bool busy = c.uploadingSlot() == feedbackSlot;
            const bool has = listedPhotoCount(option.feedbackPhotos) > 0;
            auto *photo = new QuestionEditorPhotoIconButton(box, QStringLiteral("option-feedback-photo-%1").arg(index),
                                          has ? QStringLiteral("Add another feedback photo")
                                              : QStringLiteral("Add option %1 feedback photo").arg(index + 1),
                                          has, busy);
            photo->setEnabled(!uploading);
            connect(photo, &QToolButton::clicked, this, [this, feedbackSlot] { addPhotosTo(feedbackSlot); });
            boxRow->addWidget(photo);
        }
        boxColumn->addLayout(boxRow);
        for (int p = 0; p < option.feedbackPhotos.size(); ++p) {
            if (option.feedbackPhotos.at(p).hasPhoto()) {
                boxColumn->addWidget(photoPreview(feedbackSlot, p, box));
            }
        }
        column->addWidget(box);
    }
    // Anything below the 48 px row, such as an error, a photo or the feedback box, gets 10 px of
    // room at the bottom. A card with the row alone stays exactly as high as the row.
    if (column->count() > 1) {
        column->setContentsMargins(10, 0, 10, 10);
    }
    return tile;
}

// Builds the two sides of one pair through the same lambda, with the wording for matching or for
// drag and drop. As with the option tiles, the handlers hold the index and are valid because a
// change in the number of pairs rebuilds all cards.
QWidget *QuestionEditorScreen::pairCard(int index, QWidget *parent)
{
    const QuestionEditorController &c = *controller_;
    const QuestionEditorPair &pair = c.pairs().at(index);
    const bool dnd = c.type() == QuestionType::dragDropMatching;
    auto *box = new QuestionEditorCard(parent, QStringLiteral("pair-card-%1").arg(index));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    auto *row = new QHBoxLayout;
    auto *leftController = new QLineEdit(pair.left, box);
    auto *rightController = new QLineEdit(pair.right, box);
    // Captures by reference since it runs only within this method; the handler it connects copies
    // what it needs.
    const auto side = [&](QLineEdit *field, bool left) {
        const QString label = left ? (dnd ? QStringLiteral("Item %1") : QStringLiteral("Term %1"))
                                   : (dnd ? QStringLiteral("Target %1") : QStringLiteral("Match %1"));
        const QString hint = left ? (dnd ? QStringLiteral("Item") : QStringLiteral("Term"))
                                  : (dnd ? QStringLiteral("Drop target") : QStringLiteral("Definition"));
        const bool missing = c.isSubmitted() && field->text().trimmed().isEmpty();
        // Gives "pair-left-0" and so on. The focus after "Add pair" and the focus kept across a
        // rebuild both depend on these names.
        field->setObjectName(QStringLiteral("pair-%1-%2").arg(left ? "left" : "right").arg(index));
        connect(field, &QLineEdit::textEdited, this, [this, index, left](const QString &text) {
            controller_->setPairText(index, left, text);
        });
        row->addLayout(questionEditorFieldDecoration(field, missing ? QStringLiteral("Please enter a value.") : QString(),
                                                     hint, label.arg(index + 1)),
                       1);
    };
    side(leftController, true);
    // From the prompt to its answer (drag-and-drop pairs: the item dropped on its target).
    auto *arrow = new QLabel(box);
    arrow->setPixmap(tintedPixmap(kitGlyph(dnd ? KitGlyph::arrowDownward : KitGlyph::arrowForward), 18, QColor(kGrey),
                                  box->devicePixelRatioF()));
    row->addWidget(arrow);
    side(rightController, false);
    // The last pair cannot be removed.
    if (c.pairs().size() > 1) {
        auto *remove = iconButton(box, QStringLiteral("pair-remove-%1").arg(index), QStringLiteral("Remove pair"),
                                  KitGlyph::deleteOutline);
        connect(remove, &QToolButton::clicked, this, [this, index] { controller_->removePair(index); });
        row->addWidget(remove);
    }
    column->addLayout(row);
    if (dnd) {
        column->addWidget(textLabel(QStringLiteral("Students drag the item onto this target"), box, small(kGrey)));
    }
    return box;
}

// ---------------------------------------------------------------------------------------------
// Photos

QPixmap QuestionEditorScreen::localThumbnail(const QString &path)
{
    // Rebuilds ask for the same picture again and again, so the result is kept by path. An
    // unreadable file is remembered too, as a null pixmap, and is not decoded again for each
    // rebuild.
    if (const auto found = thumbnails_.constFind(path); found != thumbnails_.cend()) {
        return *found;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QPixmap pixmap;
    // The size comes from the file's header, without decoding the picture. If the format does not
    // tell it, the file is not read at all and the preview falls back to its placeholder.
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0 && full.height() > 0) {
        // Decoded at thumbnail size (cover): a huge picture never lands in memory whole.
        const QSize scaled = full.scaled(QSize(kThumbWidth, kThumbHeight) * 2, Qt::KeepAspectRatioByExpanding);
        // The box is doubled to 192 x 144 so that the picture stays sharp on dense displays: 4000
        // x 3000 is decoded at 192 x 144 and 3000 x 1000 at 432 x 144. The preview crops the
        // overhang.
        reader.setScaledSize(scaled);
        const QImage image = reader.read();
        if (!image.isNull()) {
            pixmap = QPixmap::fromImage(image);
        }
    }
    thumbnails_.insert(path, pixmap);
    return pixmap;
}

QWidget *QuestionEditorScreen::photoPreview(const QString &slot, int index, QWidget *parent)
{
    // The index must be within the slot's list. It is also what the removal uses later, so a
    // preview must not outlive a change of that list; the photo signatures see to that.
    const QuestionEditorMedia entry = controller_->photos(slot).at(index);
    const QPixmap local = entry.localPath ? localThumbnail(*entry.localPath) : QPixmap();
    return new QuestionEditorPhotoPreview(
        entry, local, [this, slot, index] { controller_->removePhoto(slot, index); }, parent);
}

void QuestionEditorScreen::rebuildStemPhotos()
{
    // Everything is built anew, the chip first and the previews under it. The caller compares the
    // signature beforehand.
    clearLayout(stemPhotos_->layout());
    const EditorPhotos &photos = controller_->photos(QStringLiteral("stem"));
    const bool busy = controller_->uploadingSlot() == QStringLiteral("stem");
    if (photos.size() < kMaxPhotosPerField) {
        const QString label = photos.isEmpty() ? QStringLiteral("Add question photo") : QStringLiteral("Add another photo");
        AppPressable *chip = new QuestionEditorPhotoButton(stemPhotos_, QStringLiteral("stem-photo-button"), label, {}, busy,
                                       !controller_->isUploading());
        connect(chip, &AppPressable::tapped, this, [this] { addPhotosTo(QStringLiteral("stem")); });
        stemPhotos_->layout()->addWidget(chip);
        // The cast holds because QuestionStemField gives this widget a QVBoxLayout. Without the
        // alignment the chip would be placed across the full width.
        static_cast<QVBoxLayout *>(stemPhotos_->layout())->setAlignment(chip, Qt::AlignLeft);
    }
    for (int i = 0; i < photos.size(); ++i) {
        if (photos.at(i).hasPhoto()) {
            stemPhotos_->layout()->addWidget(photoPreview(QStringLiteral("stem"), i, stemPhotos_));
        }
    }
}

// The slot is taken by value: the coroutine outlives the click handler that called it, and a
// reference would dangle after the first wait.
QCoro::Task<> QuestionEditorScreen::addPhotosTo(QString slot)
{
    // The buttons are disabled or missing in these cases, but a second click can arrive before the
    // rebuild has reached them.
    if (controller_->isUploading() || controller_->roomFor(slot) <= 0) {
        co_return;
    }
    const QPointer<QuestionEditorScreen> self(this);
    const std::shared_ptr<FilePicker> picker = platformServices().get<ServiceRole::imageFileSelector>();
    FilePicker::OpenOptions options;
    options.owner = this;
    options.title = QStringLiteral("Choose photos");
    options.nameFilters = QStringList{FilePicker::imageNameFilter()};
    options.multiple = true;
    const QStringList files = co_await picker->pickFiles(options);
    // The page may have been closed while the file dialog was open. An empty list means that
    // nothing was chosen, and no message is shown.
    if (!self || files.isEmpty()) {
        co_return;
    }
    const PhotoUploadOutcome outcome = co_await controller_->addPhotos(slot, files);
    if (!self || !outcome.error) {
        co_return;
    }
    // The stored exception is thrown again to find its type. A problem with a chosen file has a
    // message of its own to show; all other errors go through the general presenter.
    try {
        std::rethrow_exception(outcome.error);
    } catch (const QuestionFileProblem &problem) {
        SnackBarHost::of(*self).show(SnackBarContent{.message = problem.message()});
    } catch (...) {
        ErrorPresenter::showSnackBar(self, outcome.error);
    }
}

// ---------------------------------------------------------------------------------------------
// Feedback and advanced settings

void QuestionEditorScreen::selectFeedbackSlot(const QString &slot)
{
    // An unknown name is ignored. Choosing the slot already shown does nothing, which also ends
    // any loop if setting the tab index in rebuildFeedback reports back here.
    const std::optional<QuestionFeedbackSlot> chosen = feedbackSlotNamed(slot);
    if (!chosen || *chosen == feedbackPanel_->selected()) {
        return;
    }
    feedbackPanel_->select(*chosen);
    // An empty signature has no matching prefix, so rebuildFeedback takes this as a new slot and
    // builds its editor.
    feedbackSignature_.clear();
    rebuildFeedback();
}

QString QuestionEditorScreen::selectedFeedbackSlot() const
{
    return feedbackSlotName(feedbackPanel_->selected());
}

TextController *QuestionEditorScreen::feedbackTextFor(QuestionFeedbackSlot slot) const
{
    switch (slot) {
    case QuestionFeedbackSlot::correct:
        return correctFeedbackController_;
    case QuestionFeedbackSlot::incorrect:
        return incorrectFeedbackController_;
    case QuestionFeedbackSlot::partial:
        return partialFeedbackController_;
    }
    return correctFeedbackController_;
}

void QuestionEditorScreen::rebuildFeedback()
{
    // Picks the slots of the type, makes sure the selected one is among them and then rebuilds as
    // little as the signature allows.
    const QStringList slotNames = feedbackSlotsFor(controller_->type());
    // A change of type can take the selected slot away, for instance "partial". The panel then
    // falls back to the correct-answer slot; the text of the lost slot stays in its text
    // controller.
    if (!slotNames.contains(feedbackSlotName(feedbackPanel_->selected()))) {
        feedbackPanel_->select(QuestionFeedbackSlot::correct);
    }
    const QString feedbackSlot = feedbackSlotName(feedbackPanel_->selected());
    const EditorPhotos &photos = controller_->photos(feedbackSlot);
    // The part before "#" names the slots and the selected one, such as
    // "correct,incorrect>correct". The upload and the photo keys follow it. This split is what
    // allows the editor and the photos to be replaced separately.
    QString signature = slotNames.join(QLatin1Char(',')) + QLatin1Char('>') + feedbackSlot + QLatin1Char('#')
                        + controller_->uploadingSlot().value_or(QString());
    for (const QuestionEditorMedia &photo : photos) {
        signature += photo.objectKey.value_or(QString()) + QLatin1Char('|');
    }
    if (signature == feedbackSignature_) {
        return;
    }
    const QString editorKey = slotNames.join(QLatin1Char(',')) + feedbackSlot;
    // The editor is replaced when the part up to "#" differs. A photo added or an upload started
    // changes just the rest, and the editor keeps its cursor. The old signature has to be read
    // before it is overwritten below.
    const bool newEditor = !feedbackSignature_.startsWith(slotNames.join(QLatin1Char(',')) + QLatin1Char('>') + feedbackSlot
                                                          + QLatin1Char('#'));
    feedbackSignature_ = signature;
    QList<AppTab> tabs;
    for (const QString &slot : slotNames) {
        tabs.append({slot == QStringLiteral("correct")     ? QStringLiteral("Correct")
                     : slot == QStringLiteral("incorrect") ? QStringLiteral("Incorrect")
                                                           : QStringLiteral("Partial")});
    }
    if (feedbackTabs_->tabs() != tabs) {
        feedbackTabs_->setTabs(tabs);
    }
    feedbackTabs_->setSelectedIndex(int(slotNames.indexOf(feedbackSlot)));
    Q_UNUSED(editorKey);
    if (newEditor) {
        // The old editor can go without losing text, since the new one opens over the slot's own
        // text controller.
        clearLayout(feedbackHost_->layout());
        const QString label = feedbackSlot == QStringLiteral("correct")     ? QStringLiteral("Correct feedback")
                              : feedbackSlot == QStringLiteral("incorrect") ? QStringLiteral("Incorrect feedback")
                                                                             : QStringLiteral("Partial feedback");
        auto *editor = new AppHtmlEditor(container_, feedbackTextFor(feedbackPanel_->selected()),
                                         {.label = label,
                                          .fieldKey = QStringLiteral("question-feedback-") + feedbackSlot,
                                          .height = 200},
                                         feedbackHost_);
        editor->setObjectName(QStringLiteral("question-feedback-editor"));
        feedbackHost_->layout()->addWidget(editor);
    }
    // Reached on any change of the signature, so the chip's busy ring and the previews are always
    // drawn anew together.
    clearLayout(feedbackBody_->layout());
    const bool busy = controller_->uploadingSlot() == feedbackSlot;
    if (photos.size() < kMaxPhotosPerField) {
        AppPressable *chip = new QuestionEditorPhotoButton(feedbackBody_, QStringLiteral("feedback-photo-button"),
                                       photos.isEmpty() ? QStringLiteral("Add image") : QStringLiteral("Add another photo"),
                                       photos.isEmpty() ? QStringLiteral("Add %1-feedback photo").arg(feedbackSlot)
                                                        : QStringLiteral("Add another photo"),
                                       busy, !controller_->isUploading());
        const QString slot = feedbackSlot;
        connect(chip, &AppPressable::tapped, this, [this, slot] { addPhotosTo(slot); });
        feedbackBody_->layout()->addWidget(chip);
        static_cast<QVBoxLayout *>(feedbackBody_->layout())->setAlignment(chip, Qt::AlignLeft);
    }
    for (int i = 0; i < photos.size(); ++i) {
        if (photos.at(i).hasPhoto()) {
            feedbackBody_->layout()->addWidget(photoPreview(feedbackSlot, i, feedbackBody_));
        }
    }
}

void QuestionEditorScreen::setAdvancedExpanded(bool expanded)
{
    // Collapsing the settings closes the explanation as well, so that it is closed when they are
    // opened again. This is set before the controller is told, because the refresh that follows
    // reads it.
    if (!expanded) {
        explanationOpen_ = false;
    }
    controller_->setAdvancedExpanded(expanded);
}

void QuestionEditorScreen::setExplanationOpen(bool open)
{
    explanationOpen_ = open;
    // The controller knows nothing of this flag and sends no signal for it, so the panel is
    // refreshed directly.
    rebuildAdvanced();
}

void QuestionEditorScreen::rebuildAdvanced()
{
    // Updates the existing widgets and needs no signature: setExpanded and setOpen return at once
    // when nothing changed, so repeated calls do not restart an animation.
    const bool expanded = controller_->isAdvancedExpanded();
    const QString summary = advancedSummary(controller_->points(), controller_->explanation());
    // The chevron turns from right to down while the settings open in height.
    advancedChevron_->setExpanded(expanded);
    advancedSummary_->setVisible(!expanded);
    advancedSummary_->setText(summary);
    advancedReveal_->setOpen(expanded);
    // While the user types, the field and the controller already agree. Setting the text
    // regardless would throw the cursor to the end on each key.
    if (pointsController_->text() != controller_->points()) {
        pointsController_->setText(controller_->points());
    }
    pointsError_->setVisible(controller_->pointsErrorText().has_value());
    pointsError_->setText(controller_->pointsErrorText().value_or(QString()));
    // Whether there is an explanation is read from the end of the summary, which keeps the row and
    // the summary in agreement. It ties this line to the wording of advancedSummary: if the
    // summary no longer ended in "Added", the row would say "Not set".
    const bool added = summary.endsWith(QStringLiteral("Added"));
    explanationValue_->setText(added ? QStringLiteral("Added") : QStringLiteral("Not set"));
    // With the field open below it, the short value would say nothing more.
    explanationValue_->setVisible(!explanationOpen_);
    explanationReveal_->setOpen(explanationOpen_);
}

// ---------------------------------------------------------------------------------------------
// Actions

QCoro::Task<> QuestionEditorScreen::pickType()
{
    // The type of an existing question is fixed. The card is not pressable then, and this keeps
    // the rule for other callers too.
    if (!controller_->openedForCreate()) {
        co_return;
    }
    const QPointer<QuestionEditorScreen> self(this);
    const std::optional<QuestionType> type = co_await showQuestionTypePicker(this, controller_->type());
    if (!self || !type || *type == controller_->type()) {
        co_return;
    }
    // Another type can bring other answers, so the open flags are derived from them afresh
    // afterwards. Clearing the signature makes sure the answers are built with these flags even if
    // the controller's signal has already led to a build with the old ones.
    controller_->setType(*type);
    feedbackOpen_.clear();
    for (const QuestionEditorOption &option : controller_->options()) {
        feedbackOpen_.append(option.hasFeedback());
    }
    answersSignature_.clear();
    onStateChanged();
}

QCoro::Task<> QuestionEditorScreen::chooseQuiz()
{
    const QPointer<QuestionEditorScreen> self(this);
    // The shared pointer stays in the coroutine while the picker is open, so the dialogs object
    // cannot disappear during the wait.
    const std::shared_ptr<QuestionBankDialogs> dialogs = container_.read(questionBankDialogsProvider);
    const std::optional<QuizLessonChoice> choice = co_await dialogs->pickQuizLesson(this);
    if (self && choice) {
        controller_->chooseQuiz(choice->lessonId, choice->title);
    }
}

// The choice is remembered in previewShown_: narrowing the page hides the preview regardless, and
// widening it brings back what was chosen.
void QuestionEditorScreen::togglePreview()
{
    previewShown_ = !previewShown_;
    refreshLayout();
}

QCoro::Task<> QuestionEditorScreen::openPreview()
{
    // The dialog gets a copy of the draft as it is now.
    co_await showQuestionStudioPreviewSheet(this, controller_->draftQuestion());
}

// The controller checks and saves; this method just turns the outcome into messages and closes the
// page after a success. Both save buttons call it without waiting for the result.
QCoro::Task<> QuestionEditorScreen::submit()
{
    const QPointer<QuestionEditorScreen> self(this);
    const QuestionSaveOutcome outcome = co_await controller_->submit();
    if (!self) {
        co_return;
    }
    switch (outcome.kind) {
    case QuestionSaveOutcome::Kind::saved: {
        // Messages go to the window and not to this page, which is about to close and would take
        // them with it.
        QWidget *host = window();
        if (outcome.successMessage) {
            AppFeedback::showSuccess(host, *outcome.successMessage);
        }
        if (outcome.infoMessage) {
            AppFeedback::showInfo(host, *outcome.infoMessage);
        }
        // A saved question can still come with an error, so the error is shown in addition to the
        // messages and the page closes all the same.
        if (outcome.error) {
            ErrorPresenter::showSnackBar(host, outcome.error);
        }
        close();
        break;
    }
    // The page stays open with the draft unchanged, so the user can try again.
    case QuestionSaveOutcome::Kind::failed:
        ErrorPresenter::showSnackBar(self, outcome.error);
        break;
    // Nothing to announce: an invalid draft shows its errors at the fields through the state, and
    // a busy controller is already at work.
    case QuestionSaveOutcome::Kind::invalid:
    case QuestionSaveOutcome::Kind::busy:
        break;
    }
}

void QuestionEditorScreen::handleBackRequest()
{
    // The result does not matter here, as onPopAttempt closes the page itself.
    onPopAttempt();
}

// Completes with true once the page has been told to close and with false when the user stays. An
// unchanged draft closes without a question.
QCoro::Task<bool> QuestionEditorScreen::onPopAttempt()
{
    if (!controller_->isChanged()) {
        close();
        co_return true;
    }
    const QPointer<QuestionEditorScreen> self(this);
    const bool discard = co_await showAppConfirmDialog(this, QStringLiteral("Discard question?"),
                                                       QStringLiteral("Your changes will be lost."),
                                                       QStringLiteral("Discard"), QStringLiteral("Cancel"), true);
    // The screen is checked as well as the answer, since the page may have been removed while the
    // dialog was open; the controller must not be touched then.
    if (!discard || !self) {
        co_return false;
    }
    controller_->discardChanges();
    close();
    co_return true;
}

// Pops the route that carries the page instead of closing a window. It hides QWidget::close, which
// is not virtual, so a call through a QWidget pointer does not come here. Outside such a route it
// does nothing.
void QuestionEditorScreen::close()
{
    if (quizzes::QuizPageRoute *route = quizzes::QuizPageRoute::of(this)) {
        route->pop();
    }
}

// =============================================================================================
// Opening, the type chooser and the preview dialog

QCoro::Task<> showQuestionEditorDialog(QWidget *context, state::Container &container, QuestionEditorArgs args)
{
    // Created without a parent; the route it is pushed on shows it. The task completes when the
    // push does.
    auto *page = new QuestionEditorScreen(container, std::move(args));
    const quizzes::QuizPageRoute::Options options{.fullscreenDialog = true};
    co_await quizzes::QuizPageRoute::push(context, page, options);
}

namespace {

// The eight question types, one row each with its icon, label and description; the current one is
// marked. A click on a row reports its type.
class QuestionTypePickerList final : public QListWidget {
public:
    // Fills the rows from questionTypeCatalog in its order. The type travels in the item's user
    // data and not in the row number, so the order can change without affecting the result.
    QuestionTypePickerList(QuestionType current, std::function<void(QuestionType)> onSelected, QWidget *parent = nullptr)
        : QListWidget(parent)
    {
        setObjectName(QStringLiteral("question-type-list"));
        setFrameShape(QFrame::NoFrame);
        setWordWrap(true);
        for (const QuestionTypeInfo &info : questionTypeCatalog()) {
            auto *item = new QListWidgetItem(info.label + QLatin1Char('\n') + info.description, this);
            item->setIcon(QIcon(tintedPixmap(kitGlyph(AssessmentCardDelegate::typeGlyph(info.type)), 22,
                                             info.type == current ? QColor(0xFF1C65B4) : QColor(0xFF3D3D3D))));
            item->setData(Qt::UserRole, int(info.type));
            // The visible text has a line break between label and description; a screen reader
            // gets one sentence instead, and "selected" as a word where sighted users see colour
            // and bold type.
            item->setData(Qt::AccessibleTextRole, info.label + QStringLiteral(". ") + info.description);
            if (info.type == current) {
                item->setBackground(QColor(0xFFEDF2F8));
                item->setForeground(QColor(0xFF1C65B4));
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setData(Qt::AccessibleTextRole, info.label + QStringLiteral(", selected. ") + info.description);
            }
        }
        // Room for eight rows of 52 px, 416 px in all; this is a minimum and the list can still
        // scroll.
        setMinimumHeight(8 * 52);
        QObject::connect(this, &QListWidget::itemClicked, this, [onSelected = std::move(onSelected)](QListWidgetItem *item) {
            onSelected(static_cast<QuestionType>(item->data(Qt::UserRole).toInt()));
        });
    }
};

} // namespace

// Shows the same list in a dialog on wide windows and in a sheet on narrow ones, and gives back
// the chosen type, or none when it was dismissed.
QCoro::Task<std::optional<QuestionType>> showQuestionTypePicker(QWidget *context, QuestionType current)
{
    // The window's width counts, not the widget's, and it is read once: a resize while the chooser
    // is open does not change its form. No context counts as narrow.
    const bool wide = context && context->window()->width() >= kEditorLabelledSaveBreakpoint;
    // One builder serves both forms. It copies the type and the width, because it may run after
    // this point of the coroutine.
    const AppModalBuilder builder = [current, wide](AppModalRoute &route) -> QWidget * {
        auto *list = new QuestionTypePickerList(
            current, [route = &route](QuestionType type) { route->closeWith(QVariant(int(type))); });
        if (!wide) {
            auto *sheet = new QWidget;
            auto *column = new QVBoxLayout(sheet);
            column->addWidget(textLabel(QStringLiteral("Choose question type"), sheet, QStringLiteral("font-weight: bold;")));
            column->addWidget(list);
            sheet->setObjectName(QStringLiteral("question-type-sheet"));
            return sheet;
        }
        auto *frame = new AppDialogFrame(QStringLiteral("Choose question type"), list);
        frame->setObjectName(QStringLiteral("question-type-dialog"));
        frame->setMaxWidth(440);
        frame->setHeightFactor(0.85);
        return frame;
    };
    std::optional<int> chosen;
    if (wide) {
        chosen = co_await showAppDialog<int>(context, builder);
    } else {
        chosen = co_await showAppSheet<int>(context, builder);
    }
    // Kept apart from the conversion because a dismissed chooser is not the same as the first
    // type, whose number may be 0.
    if (!chosen) {
        co_return std::nullopt;
    }
    co_return static_cast<QuestionType>(*chosen);
}

QCoro::Task<> showQuestionStudioPreviewSheet(QWidget *context, quizzes::AttemptQuestion question)
{
    // The question is captured by value, so the preview does not depend on the editor's draft
    // after it has opened.
    const AppModalBuilder builder = [question](AppModalRoute &route) -> QWidget * {
        quizzes::QuizQuestionPage::Config config;
        config.question = question;
        config.enabled = false;
        // The frame below does the scrolling. A scrollable page inside it would give two scroll
        // areas, one in the other.
        config.scrollable = false;
        config.padding = QMargins();
        config.onAnswerChanged = [](const std::optional<quizzes::QuizAnswerInput> &) {};
        auto *page = new quizzes::QuizQuestionPage(config);
        auto *close = new AppButton(QStringLiteral("Close"), AppButtonVariant::tertiary, [route = &route] {
            route->closeWith();
        });
        auto *frame = new AppDialogFrame(QStringLiteral("Student preview"), page, {close});
        frame->setObjectName(QStringLiteral("question-studio-preview-dialog"));
        frame->setMaxWidth(520);
        frame->setHeightFactor(0.85);
        frame->setScrollable(true);
        frame->setDense(true);
        return frame;
    };
    // The future completes when the modal closes, whichever way that happens; its value is not
    // needed, as the preview returns nothing.
    const SharedFuture<std::optional<QVariant>> closed = openAppModal(context, builder, AppModalRoute::Options{});
    co_await closed;
}

} // namespace vardek::assessments
