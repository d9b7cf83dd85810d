/*
 * Defines the logging categories the header declares, each enabled from warnings up. lcTraffic's
 * name extends hdv.link's, so a rule written for hdv.link* covers both.
 */
#include "core/Logging.h"

namespace hdv {

Q_LOGGING_CATEGORY(lcCore, "hdv.core", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLink, "hdv.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcImage, "hdv.image", QtWarningMsg)
Q_LOGGING_CATEGORY(lcControl, "hdv.control", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSchedule, "hdv.schedule", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "hdv.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "hdv.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEmulator, "hdv.emulator", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTraffic, "hdv.link.traffic", QtWarningMsg)

} // namespace hdv
