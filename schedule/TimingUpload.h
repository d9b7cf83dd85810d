#pragma once

#include "core/Operator.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/SerialPort.h"
#include "schedule/ScheduleTable.h"

#include <QByteArray>
#include <functional>

namespace hdv {

/// "Send Timing Schedule": the whole schedule table in one binary command, so the device can run it from its
/// own clock. The table is sent as it is in memory, including edits not yet saved.
class TimingUpload {
public:
    TimingUpload(const LinkSession& link, const ScheduleTable& table, const SerialPort& port,
                 ErrorFrame& errors, Operator& ask, std::function<void(const QByteArray&)> sendCom);

    void mnu_send_timing_schedule_Click();

    /// "     BGT", then for each field block b = 0..5 and each entry the block number before every value byte
    /// (times as two bytes, high first; Logo and day mask as one byte), then four 255 bytes and four spaces.
    static QByteArray BuildTimingCommand(const ScheduleTable& table);
    static constexpr int kCommandLength = 416;

private:
    const LinkSession& m_link;
    const ScheduleTable& m_table;
    const SerialPort& m_port;
    ErrorFrame& m_errors;
    Operator& m_ask;
    std::function<void(const QByteArray&)> m_sendCom;
};

} // namespace hdv
