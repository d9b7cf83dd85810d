/*
 * Tells in widgets' tooltips how current a device value is, and greys values that can no longer be
 * relied on. ConfirmationLine turns a DeviceReading into one sentence. For each group, MarkStale
 * decides whether the value is stale and passes that and the sentence to mark for each widget.
 * mark adds or removes an opacity effect. It stores the widget's tooltip in a property the first
 * time, and rebuilds the tooltip from that stored text plus the current line.
 */
#include "ui/StaleMarks.h"

#include <QGraphicsOpacityEffect>
#include <QVariant>
#include <QWidget>

namespace hdv::ui {
namespace {

/// Where a widget keeps the tooltip it had before a confirmation line was added to it.
constexpr char kOwnToolTip[] = "hdvOwnToolTip";
// Stale widgets are drawn at 40% opacity, but they still take input.
constexpr qreal kStaleOpacity = 0.4;

void mark(QWidget* widget, bool stale, const QString& line) {
    if (!widget)
        return;
    // The opacity effect itself records the greyed state, so repeated calls add no second effect.
    const bool greyed = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()) != nullptr;
    if (stale && !greyed) {
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(kStaleOpacity);
        widget->setGraphicsEffect(effect);
    } else if (!stale && greyed) {
        // Qt deletes the effect it replaces.
        widget->setGraphicsEffect(nullptr);
    }
    // The own tooltip is stored only once. Rereading toolTip() later would pick up the earlier
    // line and stack lines: own "Gain" with line L gives "Gain\nL" on every call.
    QVariant own = widget->property(kOwnToolTip);
    if (!own.isValid()) {
        own = widget->toolTip();
        widget->setProperty(kOwnToolTip, own);
    }
    const QString ownText = own.toString();
    const QString tip = ownText.isEmpty() ? line : ownText + QLatin1Char('\n') + line;
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

} // namespace

QString ConfirmationLine(const DeviceReading& reading, const QDateTime& now) {
    const QString at = reading.confirmedAt.toString(QStringLiteral("HH:mm:ss"));
    switch (reading.confirmation) {
    case Confirmation::Confirmed:
        return QStringLiteral("Confirmed by the device at %1.").arg(at);
    case Confirmation::Pending:
        return QStringLiteral("Sent at %1; waiting for the device to report it.")
            .arg(reading.requestedAt.toString(QStringLiteral("HH:mm:ss")));
    case Confirmation::Unknown:
        if (!reading.everReported())
            return QStringLiteral("Not reported by the device yet.");
        // A confirmedAt after now clamps to 0 s. Confirmed 14:02:31 with now 14:03:11 gives "40 s
        // ago".
        return QStringLiteral("Not current: last confirmed %1, %2 s ago.")
            .arg(at)
            .arg(std::max<qint64>(0, reading.confirmedAt.secsTo(now)));
    }
    return {};
}

void MarkStale(const ConfirmedState& device, const QDateTime& now,
               std::initializer_list<DeviceValueWidgets> groups) {
    for (const DeviceValueWidgets& group : groups) {
        const DeviceReading& reading = device.reading(group.value);
        // Pending values, and values never reported, keep full opacity: only a once-reported value
        // that went Unknown is greyed.
        const bool stale = reading.confirmation == Confirmation::Unknown && reading.everReported();
        const QString line = ConfirmationLine(reading, now);
        for (QWidget* widget : group.widgets)
            mark(widget, stale, line);
    }
}

} // namespace hdv::ui
