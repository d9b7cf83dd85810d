/*
 * Builds the binary timing-schedule command from the table and sends it through the callback given
 * at construction. The menu handler sends only once the port is open, the operator has confirmed
 * and the link is ready. BuildTimingCommand is static and reads only the table passed to it.
 */
#include "schedule/TimingUpload.h"

#include "core/text/ByteEncoding.h"

namespace hdv {

TimingUpload::TimingUpload(const LinkSession& link, const ScheduleTable& table, const SerialPort& port,
                           ErrorFrame& errors, Operator& ask, std::function<void(const QByteArray&)> sendCom)
    : m_link(link), m_table(table), m_port(port), m_errors(errors), m_ask(ask),
      m_sendCom(std::move(sendCom)) {}

QByteArray TimingUpload::BuildTimingCommand(const ScheduleTable& table) {
    QByteArray command("     BGT");
    // The reservation fits twenty entries: 8 header bytes, 16 bytes of times and 4 of logo and
    // days per entry, then 8 closing bytes, so 8 + 20 × 20 + 8 = 416.
    command.reserve(kCommandLength);
    std::int32_t ScheduleEntry::*const times[] = {&ScheduleEntry::Start, &ScheduleEntry::End,
                                                  &ScheduleEntry::TOn, &ScheduleEntry::Repeat};
    // Blocks 0..3 walk the times in the order Start, End, TOn, Repeat, and each value takes four
    // bytes: block, high byte, block, low byte.
    for (char block = 0; block < 4; ++block) {
        for (const ScheduleEntry& entry : table.entries()) {
            // The low 16 bits as a two's-complement number: Off (-1) goes out as 255 255.
            const std::int32_t value = entry.*times[std::size_t(block)];
            command.append(block).append(byteWrapped(value >> 8)).append(block).append(byteWrapped(value));
        }
    }
    for (const ScheduleEntry& entry : table.entries())
        command.append(char(4)).append(byteWrapped(entry.Logo));
    for (const ScheduleEntry& entry : table.entries())
        command.append(char(5)).append(byteWrapped(entry.dayMask()));
    command.append(4, char(0xFF)).append("    ");
    return command;
}

void TimingUpload::mnu_send_timing_schedule_Click() {
    if (!m_port.isOpen()) {
        m_ask.beep();
        m_errors.ShowError(QStringLiteral("No Valid COM Port Selected"),
                           QStringLiteral("Communication Error!"));
        return;
    }
    const bool confirmed =
        m_ask.askOkCancel(QStringLiteral("Are you sure you want to update the timing schedule"),
                          QStringLiteral("Are You Sure?"));
    // An open port whose start-up wait has not ended takes nothing, and says nothing.
    if (!confirmed || !m_link.ready())
        return;
    m_sendCom(BuildTimingCommand(m_table));
}

} // namespace hdv
