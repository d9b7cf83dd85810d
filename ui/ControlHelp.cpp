/*
 * Gives the main window's controls accessible names and tooltips from a fixed table keyed by
 * object name, and adds keyboard handling to sliders and option buttons. An object name ending in
 * "_" and digits is split into a stem, which picks the table row, and an index, which fills "%1"
 * in that row's texts. The same split groups option buttons. ArrowChoice, installed as an event
 * filter, moves among the direct siblings that share the option's stem and clicks the one it lands
 * on, so the click reaches whatever is connected to the button's clicked signal.
 */
#include "ui/ControlHelp.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWidget>

namespace hdv::ui {

namespace {

// One row of the table. DescribeControls stops at the first row whose name equals a widget's stem,
// so a later row with the same name is never used.
struct Description {
    const char* name;    // object name, or its stem before "_" for indexed controls
    const char* access;  // accessible name; %1 is the index
    const char* tooltip; // %1 is the index
};

// clang-format off
const Description kDescriptions[] = {
    {"optLOGO", "Logo %1", "Select logo slot %1 on the device"},
    {"thumbnail", "Logo %1 preview", "The logo stored for slot %1"},
    {"picPicture1", "Large logo preview", "The logo at full size (Zoom)"},
    {"picPicture2", "Logo position preview", "Drag the logo to move it on the picture"},
    {"optTAKE", "TAKE", "Take the logo on or off air (green: on air)"},
    {"NTSC_PAL", "Video standard", "The video standard; chooses the position scales"},
    {"hscrIntensity", "Intensity", "Logo intensity, 0 to 99 %"},
    {"hscrMix", "Mix", "Mix ratio of logo and picture, 0 to 99"},
    {"hscrFade", "Fade", "Fade rate: 1 slowest (5 s) to 100 fastest"},
    {"hscrTimeOn", "On time", "The device's blink cycle: time on, in 15 s steps"},
    {"hscrTimeInt", "Cycle time", "The device's blink cycle: time off between on times, in 15 s steps"},
    {"txtHPOS", "Horizontal position %", "Horizontal logo position, 0 to 100 %"},
    {"txtVPOS", "Vertical position %", "Vertical logo position, 0 to 100 %"},
    {"NEGATE", "Negative", "Send the monochrome logo inverted"},
    {"optRGB", "Data type", "How an HD logo is converted: RGB colour codes or YCbCr words"},
    {"txtCom", "Port number", "The serial port in use. Red while a command waits for the device's reply (a moment in "
                              "every exchange) or while the port is closed; green once the device has replied; cyan "
                              "when the port has just opened or the device has not replied for 20 s. The status bar "
                              "says which"},
    {"btn_download", "Cancel download", "Stop the transfer after the current line"},
    {"ProgressBar1", "Transfer progress", "How much of the transfer is done"},
    {"cmdErrOK", "Dismiss message", "Hide the message; it stays in the message log"},
};
// clang-format on

QString stemOf(const QString& objectName, QString& index) {
    // The greedy first group takes everything up to the last underscore followed only by digits.
    // "optLOGO_3" gives stem "optLOGO" and index "3", and "a_b_12" gives "a_b" and "12".
    // "NTSC_PAL" has no trailing number, so it comes back whole.
    static const QRegularExpression indexed(QStringLiteral("^(.*)_(\\d+)$"));
    const QRegularExpressionMatch m = indexed.match(objectName);
    // Without a match the caller's index is left as it was; DescribeControls passes a fresh empty
    // one for each widget.
    if (!m.hasMatch())
        return objectName;
    index = m.captured(2);
    return m.captured(1);
}

/// Arrow keys among sibling options; lives as the option's child.
class ArrowChoice : public QObject {
public:
    // The filter is a child of the option, so it is deleted with the option and needs no other
    // owner.
    explicit ArrowChoice(QRadioButton* option) : QObject(option), m_option(option) {
        option->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        int step = 0;
        // Left and Up step back, Right and Down step forward; any other key returns false and
        // reaches the button untouched.
        if (key == Qt::Key_Left || key == Qt::Key_Up)
            step = -1;
        else if (key == Qt::Key_Right || key == Qt::Key_Down)
            step = 1;
        if (step == 0)
            return false;
        // The group is rebuilt on every arrow key, so options shown, hidden, enabled or disabled
        // since the last key count as they are now. The option must have a parent widget.
        QList<QRadioButton*> group;
        const QString stem = stemOf(m_option->objectName(), m_index);
        for (QRadioButton* sibling :
             m_option->parentWidget()->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            QString ignored;
            if (stemOf(sibling->objectName(), ignored) == stem && sibling->isVisible() &&
                sibling->isEnabled())
                group.append(sibling);
        }
        const qsizetype at = group.indexOf(m_option);
        // An option that is itself hidden or disabled is not in the group, giving -1. In that
        // case, or when no other option qualifies, the arrow key is still consumed and nothing
        // moves.
        if (at < 0 || group.size() < 2)
            return true;
        // Adding the size before the modulo keeps the index non-negative. At 0 with step -1 in a
        // group of 3, (0 - 1 + 3) % 3 = 2 wraps to the last option; at 2 with step 1 it wraps to
        // 0.
        QRadioButton* next = group[(at + step + group.size()) % group.size()];
        // Focus moves before the click so the next arrow key goes to the newly chosen option.
        next->setFocus(Qt::TabFocusReason);
        next->click();
        return true;
    }

private:
    QRadioButton* m_option;
    QString m_index;
};

} // namespace

void DescribeControls(QWidget* window) {
    // findChildren searches all descendants, hidden ones included, so controls shown later are
    // described too.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QString index;
        const QString stem = stemOf(w->objectName(), index);
        for (const Description& d : kDescriptions) {
            if (stem != QLatin1String(d.name))
                continue;
            QString access = QString::fromUtf8(d.access);
            QString tip = QString::fromUtf8(d.tooltip);
            // A row with %1 used on a widget whose name has no trailing number gets an empty
            // string in its place.
            if (access.contains(QLatin1String("%1")))
                access = access.arg(index);
            if (tip.contains(QLatin1String("%1")))
                tip = tip.arg(index);
            // An option's own caption names it best ("NTSC", "RGB"), even where the caption is set later;
            // the group's name goes into its description.
            if (qobject_cast<QAbstractButton*>(w) &&
                (stem == QLatin1String("NTSC_PAL") || stem == QLatin1String("optRGB"))) {
                w->setAccessibleDescription(access);
                access.clear();
            }
            if (!access.isEmpty())
                w->setAccessibleName(access);
            w->setToolTip(tip);
            // Only the first matching row is applied to a widget.
            break;
        }
    }
}

void Describe(QWidget* control, const QString& accessibleName, const QString& toolTip) {
    control->setAccessibleName(accessibleName);
    control->setToolTip(toolTip);
}

void MakeKeyboardSlider(QScrollBar* bar) {
    // StrongFocus lets both Tab and a click give the bar the keyboard.
    bar->setFocusPolicy(Qt::StrongFocus);
    // A horizontal scroll bar's arrow keys run backwards by default; a slider's left arrow lowers the value.
    // A vertical one's already move the thumb the way they point (Up lowers, as the top is the minimum).
    if (bar->orientation() == Qt::Horizontal)
        bar->setInvertedControls(false);
}

void MakeArrowKeysChoose(QRadioButton* option) {
    // The filter is owned by the option through its QObject parent, so the pointer from new need
    // not be kept.
    new ArrowChoice(option);
}

} // namespace hdv::ui
