#pragma once

#include "link/DeviceEvent.h"

#include <QObject>

namespace hdv {

/// The one publisher of what the device said. The receiver hands it every reply line (ParseReply); it logs
/// the line, recognises it and announces the event: first through the event's own signal, then through
/// received(). Subscribers never see the line's text unless they ask for lineReceived().
class DeviceEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// One reply line, in order of arrival.
    void ParseReply(const QByteArray& line);
    /// Announces an event as if the device had sent it.
    void publish(const DeviceEvent& event);

Q_SIGNALS:
    /// Every reply line, recognised or not (the terminal's traffic log).
    void lineReceived(const QByteArray& line);

    void hdModelNamed();
    void identified(const hdv::Identity& identity);
    void clockReported(const hdv::ClockReport& report);
    void syncReported();
    void erased();
    void transferFailed();
    void imageStored();
    void timingStored();
    void clockSet();
    void settingsReported(const hdv::SettingsReport& report);

    /// Every recognised event, after its own signal.
    void received(const hdv::DeviceEvent& event);
};

} // namespace hdv
