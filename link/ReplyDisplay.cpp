/*
 * Connects each device event to what the window shows. Task replies go through show() as messages
 * in the error frame, and the clock report's time text goes into the diagnostics label. Every
 * received event that isCounted accepts bumps the session's reply counter. The image number in a
 * message comes from the selected-slot callback at the moment the reply arrives, not when the
 * display was built.
 */
#include "link/ReplyDisplay.h"

namespace hdv {

ReplyDisplay::ReplyDisplay(DeviceEvents& events, ErrorFrame& errors, LinkStatusForm& link,
                           LinkSession& session, std::function<int()> selectedSlot)
    : m_errors(errors), m_link(link), m_session(session), m_selectedSlot(std::move(selectedSlot)) {
    const QString done = QStringLiteral("Task Done");
    constexpr MessageKind kDone = MessageKind::TaskDone;
    // A clock report without time text (its line had no "FOT") leaves the label as it was.
    connect(&events, &DeviceEvents::clockReported, this, [this](const ClockReport& report) {
        if (report.timeText)
            m_link.lblDiag.caption = QString::fromLatin1(*report.timeText);
    });
    connect(&events, &DeviceEvents::erased, this,
            [this, done] { show(image() + QStringLiteral(" is now erased."), done, kDone); });
    connect(&events, &DeviceEvents::transferFailed, this, [this] {
        show(QStringLiteral("A file transfer error has occured."), QStringLiteral("Task incomplete"),
             MessageKind::Error);
    });
    connect(&events, &DeviceEvents::imageStored, this,
            [this, done] { show(image() + QStringLiteral(" has been downloaded and saved."), done, kDone); });
    connect(&events, &DeviceEvents::timingStored, this, [this, done] {
        show(QStringLiteral("Timing table has been downloaded and saved."), done, kDone);
    });
    connect(&events, &DeviceEvents::clockSet, this,
            [this, done] { show(QStringLiteral("RORU Time Has Been Set."), done, kDone); });
    // received fires for every event; isCounted drops the model and identity lines and settings
    // reports that are not complete.
    connect(&events, &DeviceEvents::received, this, [this](const DeviceEvent& event) {
        if (isCounted(event))
            m_session.countReply();
    });
}

QString ReplyDisplay::image() const {
    // Without a slot callback the messages speak of "Image 0".
    return QStringLiteral("Image ") + QString::number(m_selectedSlot ? m_selectedSlot() : 0);
}

void ReplyDisplay::show(const QString& message, const QString& title, MessageKind kind) {
    m_errors.ShowError(message, title, kind);
}

} // namespace hdv
