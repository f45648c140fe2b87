#pragma once

// The rules of the HTML editor (AppHtmlEditor) that need no widget: which markup the visual tab
// can show, what an empty editing area reads as, the notices, the small script-writing helpers,
// and the split of a scroll step between the page and the enclosing scroll view.

#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

namespace vardek {

inline constexpr char kVisualMarkupNotice[] =
    "This document uses markup visual mode cannot represent. Edit in HTML.";
inline constexpr char kVisualUnavailableNotice[] = "Visual editing is unavailable here. Use the HTML tab.";

// Whether the visual tab may show the text: every tag outside the allow-list blocks it (closing
// tags, comments and a doctype never do). Tables count only when allowTables is set.
bool htmlSupportsVisualEditing(const QString &html, bool allowTables);

// What the visual page is given of the text: the text without scripts, frames, plug-in tags,
// event handlers and script links.
QString visualPageContent(const QString &html);

// The page's markup, or the empty text when the editing area is empty (an empty paragraph, a lone
// line break, an empty division).
QString normalizeVisualHtml(const QString &html);

// "<label> is limited to <limit> characters.", "This field" for a blank label.
QString visualLengthNotice(const QString &label, int limit);

// Decimal digits with "," between groups of three from the right, "-" first when negative.
QString formatThousands(qint64 value);

// The text as a single-quoted script string.
QString jsString(const QString &text);

// The toolbar's script for an editing command, with an optional value.
QString execCommandScript(const QString &command, const std::optional<QString> &value = std::nullopt);

// The script that reads the page's markup back.
inline constexpr char kReadVisualHtmlScript[] = "document.getElementById(\"ed\").innerHTML";

// The split of one scroll step (logical pixels; positive y scrolls down).
struct EditorScrollSplit {
    QPointF editorDelta; // what the page scrolls
    QPointF parentDelta; // what is left for the enclosing scroll view

    friend bool operator==(const EditorScrollSplit &, const EditorScrollSplit &) = default;
};

// Until the page has reported (known false) it takes everything. Otherwise it takes the vertical
// part up to the room it has left (room under 1 px counts as none) and every horizontal part.
EditorScrollSplit splitEditorScroll(QPointF delta, bool known, double max, double top);

// A number as script text: "0" for infinities and NaN, else its shortest decimal text.
QString jsNum(double value);

// "top,range" as the page answers it (quotes ignored) → (top, range not below 0), or nothing.
std::optional<std::pair<double, double>> parseEditorMetrics(const QString &answer);

// The scroll script: scrolls the page's body by delta (none: only reads) and answers
// "top,range", "0,0" without a body.
QString editorScrollScript(std::optional<QPointF> delta);

// What the editor knows of the page's scroll position: predicted at once for every step the page
// takes, corrected from the page's answers. Every step and every page load starts a new epoch;
// an answer counts only for the epoch it was asked in, and reports of the page that arrive while
// steps are pending change only the range.
class EditorScrollState {
public:
    // A scroll step for the page to run, answered under its epoch.
    struct Command {
        QPointF delta;
        int epoch = 0;
    };
    struct Step {
        QPointF leftover;               // for the enclosing scroll view
        std::optional<Command> command; // none when the page takes nothing
    };

    // Splits delta with what is known and predicts the page's new top.
    Step take(QPointF delta);
    // A report of the page; confirmEpoch is the epoch of the command it answers, if any.
    void noteEditorScroll(double top, double max, std::optional<int> confirmEpoch = std::nullopt);
    // A new page: nothing known, every command in flight outdated.
    void reset();
    bool isCurrent(int epoch) const { return epoch == scrollEpoch_; }

    double top() const { return top_; }
    double max() const { return scrollMax_; }
    bool known() const { return scrollKnown_; }

private:
    double top_ = 0;
    double scrollMax_ = 0;
    bool scrollKnown_ = false;
    int scrollEpoch_ = 0;
    int confirmedEpoch_ = 0;
};

} // namespace vardek
