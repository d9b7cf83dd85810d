#pragma once

#include "link/ConfirmedState.h"

#include <QDateTime>
#include <initializer_list>
#include <vector>

class QWidget;

namespace hdv::ui {

/// The widgets that show one value of the device.
struct DeviceValueWidgets {
    DeviceValue value;
    std::vector<QWidget*> widgets;
};

/// Greys the widgets of a value the device reported but can no longer be trusted (the link closed or fell
/// silent), and says in their tooltips when the device last confirmed it: "last confirmed 14:02:31, 40 s
/// ago". The widgets stay usable; their own tooltips come first.
void MarkStale(const ConfirmedState& device, const QDateTime& now,
               std::initializer_list<DeviceValueWidgets> groups);

/// The tooltip line for a value: "confirmed by the device at 14:02:31", "last confirmed 14:02:31, 40 s ago",
/// "sent, waiting for the device", "not reported by the device yet".
QString ConfirmationLine(const DeviceReading& reading, const QDateTime& now);

} // namespace hdv::ui
