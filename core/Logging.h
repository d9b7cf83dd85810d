#pragma once

#include <QLoggingCategory>

namespace hdv {

// One category per folder. All of them are quiet below warnings until QT_LOGGING_RULES switches them on,
// e.g. QT_LOGGING_RULES="hdv.link.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcImage)
Q_DECLARE_LOGGING_CATEGORY(lcControl)
Q_DECLARE_LOGGING_CATEGORY(lcSchedule)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcEmulator)

/// Every byte written to and read from the port, at debug level, as visible byte text:
/// QT_LOGGING_RULES="hdv.link.traffic.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTraffic)

} // namespace hdv
