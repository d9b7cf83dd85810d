/*
 * Records in the slot inventory what each download and erase does to a device slot, keyed by the
 * model number and by the port read at the moment of each call. transferStarting builds the logo's
 * record from the shared state and the logo file, keeps it as pending and writes the slot as
 * Unknown at once. The pending record is written when the device's stored event arrives, or, on
 * monochrome models, when transferEnded reports every byte sent. A refusal or an incomplete send
 * drops it, so the slot stays Unknown. While no port is open nothing is recorded, and each write
 * bumps the revision and calls the changed callback.
 */
#include "image/SlotRecorder.h"

#include "image/BitmapFile.h"
#include "image/OnAirPicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>

namespace hdv {
namespace {

/// The strip's thumbnails are about this size; a record keeps one of at most these pixels.
const QSize kThumbnail(96, 48);

// The scale keeps the aspect ratio, so a 192x48 logo becomes 96x24 (factor min(96/192, 48/48) =
// 0.5).
QByteArray thumbnailOf(const BitmapImage& image) {
    const QImage small =
        SourceColours(image).scaled(kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return png;
}

} // namespace

SlotRecorder::SlotRecorder(SlotInventory& inventory, Sources sources, DeviceEvents& events,
                           std::function<ActionSource()> source)
    : m_inventory(inventory), m_sources(std::move(sources)), m_source(std::move(source)) {
    // m_subscriber is the connection's context, so the lambda is no longer called once the
    // recorder and its subscriber are destroyed.
    QObject::connect(&events, &DeviceEvents::received, &m_subscriber, [this](const DeviceEvent& event) {
        if (std::holds_alternative<ImageStored>(event))
            deviceStored();
        else if (std::holds_alternative<TransferFailed>(event))
            deviceRefused();
        else if (const Identity* identity = std::get_if<Identity>(&event)) {
            // Trimmed so that padding around the reported bytes does not count as other firmware.
            const QString firmware = QString::fromLatin1(identity->firmware).trimmed();
            // noteFirmware returns true only when something changed, so the strip is redrawn only
            // then; with no port the identity is ignored.
            if (!port().isEmpty() &&
                m_inventory.noteFirmware(m_sources.model.modelNumber(), port(), firmware))
                touched();
        }
    });
}

// Only slot, content, UTC time and the acting source are set; every other field keeps its default
// (no file, width 0, not confirmed).
SlotRecord SlotRecorder::stamped(int slot, SlotRecord::Content content) const {
    SlotRecord record;
    record.slot = slot;
    record.content = content;
    record.time = m_sources.clock.now().toUTC();
    record.source = m_source();
    return record;
}

// The revision is raised before the callback, so the callback already sees the new count.
void SlotRecorder::touched() {
    ++m_revision;
    if (m_changed)
        m_changed();
}

// touched runs whether or not the file write succeeded; a failed write leaves its reason in the
// inventory's lastError.
void SlotRecorder::put(const SlotRecord& record) {
    if (port().isEmpty())
        return;
    m_inventory.put(m_sources.model.modelNumber(), port(), record);
    touched();
}

void SlotRecorder::transferStarting(int slot) {
    const SharedState& state = m_sources.state;
    SlotRecord logo = stamped(slot, SlotRecord::Content::Logo);
    // A slot beyond the list of bitmap paths gets an empty path.
    const QString path = slot >= 0 && slot < int(state.LogoBitmapPath.size())
                             ? state.LogoBitmapPath[std::size_t(slot)]
                             : QString();
    logo.filePath = QFileInfo(path).absoluteFilePath();
    logo.fileName = QFileInfo(path).fileName();
    logo.width = m_sources.images.ImageWidth;
    logo.height = m_sources.images.ImageHeight;
    // Entries 1 to 3 of ColourKey, joined by commas, e.g. 0, 255 and 0 give "0,255,0".
    logo.colourKey =
        QStringLiteral("%1,%2,%3").arg(state.ColourKey[1]).arg(state.ColourKey[2]).arg(state.ColourKey[3]);
    // Models without the HD flag are 1-bit; HD models are RGB when the conversion's format is Rgb,
    // otherwise YCbCr.
    logo.dataType = !m_sources.model.hdFlag()                           ? QStringLiteral("1-bit")
                    : m_sources.conversion.format() == PixelFormat::Rgb ? QStringLiteral("RGB")
                                                                        : QStringLiteral("YCbCr");
    logo.negative = m_sources.NEGATE.value != 0;
    // The file as it is now: the conversion has just read it.
    const LogoFileRead read = ReadLogoFile(path);
    // A file that cannot be read, probed or decoded still leaves a pending record, just without
    // its hash or thumbnail.
    if (read.status == LogoFileRead::Status::Read) {
        logo.sha256 = QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256).toHex();
        const LogoProbe probe = ProbeLogo(read.bytes, path);
        BitmapImage image;
        QString error;
        if (probe.refusal.isEmpty() &&
            DecodeLogo(read.bytes, probe, {state.ColourKey[1], state.ColourKey[2], state.ColourKey[3]}, image,
                       error))
            logo.thumbnail = thumbnailOf(image);
    }
    // A newer transfer replaces any logo still pending.
    m_pending = logo;
    // Until the device says otherwise, nobody knows what the slot holds.
    put(stamped(slot, SlotRecord::Content::Unknown));
}

void SlotRecorder::transferEnded(int slot, bool everythingSent) {
    // Ends for another slot, or after the device's stored event already recorded the logo, change
    // nothing.
    if (!m_pending || m_pending->slot != slot)
        return;
    if (!everythingSent) {
        // Dropping the pending logo leaves the Unknown written at the start.
        m_pending.reset();
        return;
    }
    // The monochrome models store the two fields without a word back: the record says so.
    if (!m_sources.model.hdFlag()) {
        SlotRecord logo = *m_pending;
        m_pending.reset();
        // Stamped at the end of the send; confirmed stays false because the device gave no word.
        logo.time = m_sources.clock.now().toUTC();
        put(logo);
    }
}

// Takes whatever logo is pending, whichever slot it went to.
void SlotRecorder::deviceStored() {
    if (!m_pending)
        return;
    SlotRecord logo = *m_pending;
    m_pending.reset();
    logo.confirmed = true;
    logo.time = m_sources.clock.now().toUTC();
    put(logo);
}

// The slot keeps the Unknown written when the transfer started.
void SlotRecorder::deviceRefused() {
    if (!m_pending)
        return;
    m_pending.reset();
}

void SlotRecorder::eraseEnded(int slot, bool confirmed) {
    // An erase the device did not confirm leaves the slot Unknown, not Empty.
    put(stamped(slot, confirmed ? SlotRecord::Content::Empty : SlotRecord::Content::Unknown));
}

void SlotRecorder::verified(int slot) {
    if (port().isEmpty())
        return;
    // The result of markVerified is not checked; touched runs in either case.
    m_inventory.markVerified(m_sources.model.modelNumber(), port(), slot, m_sources.clock.now().toUTC());
    touched();
}

std::optional<SlotRecord> SlotRecorder::current(int slot) {
    if (port().isEmpty())
        return std::nullopt;
    // The inventory reads its file on first use, so the first call may touch the disk.
    return m_inventory.record(m_sources.model.modelNumber(), port(), slot);
}

} // namespace hdv
