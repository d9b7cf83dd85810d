#include "emulator/LogoGenerator.h"

#include "core/Logging.h"
#include "core/text/ByteText.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/UploadAnswers.h"

#include <algorithm>

namespace hdv::emu {

namespace {

class EmulatorLine final : public ReplyLine {
public:
    explicit EmulatorLine(DeviceEmulator& device) : m_device(device) {}
    void send(const QByteArray& bytes) override { m_device.send(bytes); }
    void hangUp() override { m_device.close(); }

private:
    DeviceEmulator& m_device;
};

/// One answer line with its CR LF, padded so that the program, which ignores replies shorter than 11
/// bytes, always takes notice of it.
QByteArray replyLine(QByteArray text) {
    constexpr qsizetype kTextLength = LogoGenerator::kMinimumReplyLength - 2;
    if (text.size() < kTextLength)
        text += QByteArray(kTextLength - text.size(), ' ');
    return text + "\r\n";
}

int unsignedByte(const QByteArray& bytes, qsizetype at) {
    return static_cast<unsigned char>(bytes.at(at));
}

int twoDigits(const QByteArray& bytes, qsizetype at) {
    return (bytes.at(at) - '0') * 10 + (bytes.at(at + 1) - '0');
}

/// Frames or fields per second of the video the device is locked to.
int videoRate(const DeviceState& state) {
    const bool ntsc = state.standard == VideoStandard::Ntsc;
    if (state.isHd())
        return ntsc ? 30 : 25;
    return ntsc ? 60 : 50;
}

void storeTimingTable(DeviceState& state, const QByteArray& table) {
    auto word = [&](int block, int entry) {
        const qsizetype at = block * 80 + entry * 4;
        return static_cast<qint16>(unsignedByte(table, at + 1) << 8 | unsignedByte(table, at + 3));
    };
    auto byte = [&](int block, int entry) {
        return unsignedByte(table, 320 + (block - 4) * 40 + entry * 2 + 1);
    };
    for (int i = 0; i < static_cast<int>(state.timing.size()); ++i) {
        state.timing[i] = TimingEntry{word(0, i), word(1, i), word(2, i), word(3, i), byte(4, i), byte(5, i)};
    }
}

/// A monochrome logo arrives as two interlaced fields, odd image rows first; it is kept top row first.
QByteArray monochromeFromFields(const QByteArray& fields) {
    constexpr qsizetype kRow = 32;
    constexpr int kRows = 64;
    QByteArray image(kRow * kRows, '\0');
    for (int k = 0; k < kRows; ++k) {
        const int row = k < kRows / 2 ? 2 * k + 1 : 2 * (k - kRows / 2);
        image.replace(row * kRow, kRow, fields.mid(k * kRow, kRow));
    }
    return image;
}

/// An HD image is its pixel words, the first two of which carry width - 1 and height - 1; anything
/// else (a download cut short by the operator, say) is not an image.
bool isCompleteHdImage(const QByteArray& data) {
    if (data.size() < 4)
        return false;
    const qint64 width = unsignedByte(data, 0) + unsignedByte(data, 1) * 256 + 1;
    const qint64 height = unsignedByte(data, 2) + unsignedByte(data, 3) * 256 + 1;
    return data.size() == 2 * width * height;
}

/// Changes the pixel at the centre of a stored image so that it shows: a visible HD pixel gets another
/// luma, a keyed one becomes visible; a monochrome pixel is inverted.
QByteArray withCentrePixelChanged(QByteArray image, bool hd) {
    if (!hd) {
        image[image.size() / 2] = char(image.at(image.size() / 2) ^ 0x80);
        return image;
    }
    // The centre pixel of a word image (the first two words carry the size and are left alone).
    const qsizetype at = (image.size() / 4) * 2;
    const bool visible = image.at(at) != 0 && image.at(at + 1) != 0;
    if (visible) {
        const char luma = char(image.at(at + 1) ^ 0x40);
        image[at + 1] = luma != 0 ? luma : char(0x10);
    } else {
        image[at] = char(0x80);
        image[at + 1] = char(0x80);
    }
    return image;
}

/// The current slot's image; an empty slot reads as nothing stored, without adding it to the slots.
QByteArray storedImage(const DeviceState& state) {
    const auto it = state.images.find(state.slot);
    return it != state.images.end() ? it->second : QByteArray();
}

} // namespace

LogoGenerator::LogoGenerator(int model)
    : m_state(DeviceState::factory(model)), m_clock([] { return QDateTime::currentDateTime(); }) {}

void LogoGenerator::onBytes(const QByteArray& chunk, DeviceEmulator& line) {
    EmulatorLine emulatorLine(line);
    receive(chunk, emulatorLine);
}

void LogoGenerator::receive(const QByteArray& chunk, ReplyLine& line) {
    if (m_vanished)
        return;
    QByteArray bytes = chunk;
    bool vanishNow = false;
    if (m_vanishAfter >= 0) {
        if (bytes.size() >= m_vanishAfter) {
            bytes.truncate(m_vanishAfter);
            vanishNow = true;
            m_vanishAfter = -1;
        } else {
            m_vanishAfter -= bytes.size();
        }
    }
    m_line = &line;
    for (const Command& command : m_parser.feed(bytes))
        apply(command);
    m_line = nullptr;
    if (vanishNow) {
        m_vanished = true;
        line.hangUp();
    }
}

QDateTime LogoGenerator::deviceTime() const {
    return m_clock().addMSecs(m_state.clockOffsetMs);
}

QByteArray LogoGenerator::identity() const {
    // The program shows the identity line from "DO001D" on, less its last character; the space is
    // there to be dropped.
    if (m_state.isHd())
        return "DO001D emulated firmware 1.00 ";
    const QByteArray family = m_state.model == 1 ? "ZO-" : "QX-";
    return family + QByteArray::number(m_state.model) + " Inserter v2.3";
}

QByteArray LogoGenerator::banner() const {
    return replyLine("(C) HDVistrel emulated logo generator") + replyLine(identity());
}

void LogoGenerator::answer(QByteArray reply) {
    if (m_line == nullptr)
        return;
    switch (m_misbehaviour) {
    case Misbehaviour::None:
        break;
    case Misbehaviour::Silent:
        return;
    case Misbehaviour::Garbage: {
        QByteArray noise(std::max(reply.size(), kMinimumReplyLength), '\0');
        for (char& byte : noise)
            byte = static_cast<char>(m_random.bounded(256));
        reply = noise;
        break;
    }
    case Misbehaviour::ShortReplies:
        reply.truncate(kShortReplyLength);
        break;
    }
    m_line->send(reply);
}

void LogoGenerator::resetSettings() {
    const DeviceState fresh = DeviceState::factory(m_state.model);
    m_state.slot = fresh.slot;
    m_state.onAir = fresh.onAir;
    m_state.intensity = fresh.intensity;
    m_state.fade = fresh.fade;
    m_state.mix = fresh.mix;
    m_state.horizontal = fresh.horizontal;
    m_state.vertical = fresh.vertical;
    m_state.standard = fresh.standard;
    m_state.videoMode = fresh.videoMode;
    m_state.timeOn = fresh.timeOn;
    m_state.timeOff = fresh.timeOff;
}

void LogoGenerator::apply(const Command& command) {
    const QByteArray& name = command.mnemonic;
    const QByteArray& p = command.parameter;
    DeviceState& s = m_state;
    qCDebug(lcEmulator).noquote() << "command" << VisibleBytes(name) << VisibleBytes(p);
    // A sleeping node on the shared line listens only for its wake-up call.
    if (s.asleep && name != "WK")
        return;
    const bool hd = s.isHd();

    if (name == "AT0") {
        s.onAir = false;
    } else if (name == "AT1") {
        s.onAir = true;
    } else if (name == "ATT") {
        s.onAir = !s.onAir;
    } else if (name == "AFR") {
        s.fade = fadeFromByte(unsignedByte(p, 0));
    } else if (name == "AFL") {
        s.mix = mixFromByte(unsignedByte(p, 0));
    } else if (name == "AIR") {
        s.intensity = intensityFromByte(unsignedByte(p, 0));
    } else if (name == "AHP") {
        s.horizontal = p.toInt(nullptr, 16);
    } else if (name == "AVP") {
        s.vertical = p.toInt(nullptr, 16);
    } else if (name == "AJ") {
        const int slot = p.toInt();
        if (slot >= 1 && slot <= s.slotLimit())
            s.slot = slot;
    } else if (name == "ATN" || name == "ATP") {
        s.standard = name == "ATN" ? VideoStandard::Ntsc : VideoStandard::Pal;
        s.videoMode = DeviceState::videoModeFor(s.model, s.standard);
    } else if (name == "APA") {
        s.timeOn = unsignedByte(p, 0);
    } else if (name == "API") {
        s.timeOff = unsignedByte(p, 0);
    } else if (name == "ACT") {
        // The model code is a setting of the monochrome family only; an HD unit is what it is.
        const int model = p.toInt();
        if (!hd && model != DeviceState::kHdModel && DeviceState::isModelCode(model)) {
            s.model = model;
            s.slot = std::min(s.slot, s.slotLimit());
        }
    } else if (name == "ANI") {
        s.nodeId = p.toInt(nullptr, 16);
    } else if (name == "WK") {
        const int node = p.toInt(nullptr, 16);
        if (node == 0 || node == s.nodeId)
            s.asleep = false;
    } else if (name == "SP") {
        // Sleep serves multi-drop lines of monochrome units; the HD unit is alone on its line.
        if (!hd)
            s.asleep = true;
    } else if (name == "ACM") {
        resetSettings();
    } else if (name == "ARS") {
        answer(settingsReply(s));
    } else if (name == "ART") {
        const QDateTime now = deviceTime();
        const int rate = videoRate(s);
        const int field = now.time().msec() * rate / 1000;
        answer(replyLine("Time=" + now.toString(QStringLiteral("HH:mm:ss")).toLatin1() + " FOT " +
                         QByteArray::number(field) + " PPS " + QByteArray::number(rate)));
    } else if (name == (hd ? "BGS" : "ARC")) {
        // The banner request names both families; each unit answers its own.
        answer(banner());
    } else if (name == "ALD") {
        if (!hd)
            s.images[s.slot] = m_corruptPixel ? withCentrePixelChanged(monochromeFromFields(p), false)
                                              : monochromeFromFields(p);
    } else if (name == "ARM") {
        if (!hd)
            answer(monochromeUploadAnswer(storedImage(s)));
    } else if (!hd) {
        // The remaining commands (ASS, ASI, ACI, AGP, ASC, BG...) leave a monochrome unit as it is.
        return;
    } else if (name == "BGU") {
        answer(hdUploadAnswer(storedImage(s)));
    } else if (name == "BGE") {
        s.images.erase(s.slot);
        answer(replyLine("BGERA image " + QByteArray::number(s.slot) + " erased"));
    } else if (name == "BGW") {
        if (isCompleteHdImage(p)) {
            s.images[s.slot] = m_corruptPixel ? withCentrePixelChanged(p, true) : p;
            answer(replyLine("BGPGM image " + QByteArray::number(s.slot) + " stored"));
        } else {
            answer(replyLine("BGERR image transfer incomplete"));
        }
    } else if (name == "BGT") {
        storeTimingTable(s, p);
        answer(replyLine("BGTIM timing table stored"));
    } else if (name == "BGC") {
        const QDate date(2000 + twoDigits(p, 10), twoDigits(p, 8), twoDigits(p, 6));
        const QTime time(twoDigits(p, 4), twoDigits(p, 2), twoDigits(p, 0));
        if (date.isValid() && time.isValid()) {
            s.clockOffsetMs = m_clock().msecsTo(QDateTime(date, time));
            answer(replyLine("BGCLK clock set"));
        } else {
            answer(replyLine("BGERR clock setting refused"));
        }
    } else if (name == "ASO") {
        // "Sooner" moves the device's events earlier: its clock goes ahead.
        s.clockOffsetMs += p == "+" ? 1000 : -1000;
    } else if (name == "ASC") {
        s.daylightSaving = p;
    } else if (name == "AGP") {
        const QList<QByteArray> fields = p.split(',');
        bool modeOk = false;
        bool typeOk = false;
        const int mode = fields.value(0).trimmed().toInt(&modeOk);
        const int type = fields.value(1).trimmed().toInt(&typeOk);
        if (modeOk && typeOk) {
            s.gpiMode = mode;
            s.gpiType = type;
        }
    }
    // ASS, ASI and ACI change nothing the device reports.
}

} // namespace hdv::emu
