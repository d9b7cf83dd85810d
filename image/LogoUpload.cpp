/*
 * Reads the logo stored in the device back and either saves it as a bitmap or hands it to a check.
 * request() starts a wait; settle() ends it when the link drops the upload, the port closes or the
 * deadline passes. A monochrome reply goes through ProcessQxUpload, MergeFields and an inversion
 * into the slot's LogoStore, then a one-bit save. HD chunks gather in m_samples through
 * CollectHdChunk, and Upload_YUV_2_RGB turns them into m_rgb with ConvertSamples before a
 * true-colour save. m_purpose decides between saving and a read-back, and m_running makes finish()
 * emit finished() at most once per request.
 */
#include "image/LogoUpload.h"

#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"
#include "image/BitmapWriter.h"
#include "image/LogoLoader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace hdv {
namespace {

const QString kConversionTitle = QStringLiteral("Upload_YUV_2_RGB ");
const QString kSaveTitle = QStringLiteral("mnuSaveLogoDisk");
const QString kUploadTitle = QStringLiteral("mnuUpLoadLogo");
// The HD stream's samples start one byte after this marker.
const QByteArray kHdMarker("BGLOGO");

// At 32 bytes per row, each 1024-byte field holds 32 rows, and the two fields hold 64 rows in 2048
// bytes.
constexpr int kFieldBytes = 1024;
constexpr int kRowBytes = 32;
/// Received bytes below which a chunk may still hold the stream's start.
constexpr int kStreamStartBytes = 200;
// About kMaxSamples / 100, so the bar reaches 100 near the largest stream: 262100 samples show 50.
constexpr int kSamplesPerPercent = 5242;
// Progress is reported once every 4096 pixel pairs.
constexpr int kProgressGroups = 4096;

// Clamps, then truncates toward zero: 300.4 gives 255 and -5 gives 0.
std::uint8_t Clamp255(double value) {
    return std::uint8_t(std::clamp(value, 0.0, 255.0));
}

} // namespace

LogoUpload::LogoUpload(SharedState& state, const DeviceModel& model, LinkSession& link, FormParts form,
                       ErrorFrame& errors, Operator& ask, ImageState& images, CommandRequests& commands,
                       ReplyReceiver& receiver, const LogoDownload& download, const SerialPort& port,
                       Clock& clock)
    : m_state(state), m_model(model), m_link(link), m_form(form), m_errors(errors), m_ask(ask),
      m_images(images), m_commands(commands), m_receiver(receiver), m_download(download), m_port(port),
      m_clock(clock) {}

int LogoUpload::targetSlot() const {
    if (m_model.modelNumber() == 1)
        return 1;
    // SelectedLogo is clamped to 1..slotLimit, with the upper bound at least 1, so a SelectedLogo
    // of 0 gives slot 1.
    return std::clamp(m_state.SelectedLogo, 1, std::max(1, m_model.slotLimit()));
}

void LogoUpload::resetHdCollection() {
    m_samples.clear();
    m_markerFound = false;
    m_overflow = false;
}

void LogoUpload::prepareHdUpload() {
    m_purpose = Purpose::Save;
    resetHdCollection();
}

bool LogoUpload::readBack() {
    // An upload that has already ended but is not yet settled must not count as busy.
    settle();
    // The caller is the download's own verification, which holds the download's place meanwhile.
    if (busy() || m_model.modelNumber() <= 1 || m_link.transferring() || m_link.uploading() ||
        !m_commands.canSend())
        return false;
    // A Check purpose makes the hand-over go to endReadBack instead of the save path.
    m_purpose = Purpose::Check;
    m_readBackData.clear();
    request();
    return true;
}

void LogoUpload::dropReadBack() {
    // Only a read-back becomes Drop; an upload for saving is left as it is.
    if (m_purpose == Purpose::Check)
        m_purpose = Purpose::Drop;
    m_readBackData.clear();
}

bool LogoUpload::endReadBack(const QByteArray& data) {
    if (m_purpose == Purpose::Save)
        return false;
    // The purpose returns to Save for the next request. A Drop ends with NoLogo and leaves
    // m_readBackData empty, as dropReadBack cleared it.
    const Purpose purpose = std::exchange(m_purpose, Purpose::Save);
    if (purpose == Purpose::Check)
        m_readBackData = data;
    finish(purpose == Purpose::Check ? UploadEnd::Received : UploadEnd::NoLogo);
    return true;
}

bool LogoUpload::getLogo() {
    Label& status = m_form.lblUpLoadStatus;
    status.caption.clear();
    m_lastSave = SaveEnd::NotOffered;
    // Models numbered 1 or lower have no upload: the request ends at once, with finished() emitted
    // before returning.
    if (m_model.modelNumber() <= 1) {
        m_errors.ShowError(QStringLiteral("The ZO-1 does not support this operation."),
                           QStringLiteral("ZO-1: No Can Do"));
        Q_EMIT finished(UploadEnd::NothingRequested);
        return true;
    }
    // The request would be refused while a transfer holds the line, and the receiver would then wait for
    // a stream that never comes.
    settle();
    if (busy() || m_download.busy() || m_link.transferring() || m_link.uploading()) {
        status.caption = QStringLiteral("A transfer is already running.");
        return false;
    }
    // Only the model name in the question depends on hdFlag.
    const QString model = m_model.hdFlag() ? QStringLiteral("RORU") : QStringLiteral("ZO4");
    if (!m_ask.askOkCancel(QStringLiteral("Recovered logos are subject to conversion losses.\r\n") + model +
                               QStringLiteral(" logo will be OFF during upload."),
                           QStringLiteral("Logo Upload"))) {
        Q_EMIT finished(UploadEnd::NothingRequested);
        return true;
    }
    status.caption = QStringLiteral("Waiting for Reply");
    m_purpose = Purpose::Save;
    request();
    return true;
}

void LogoUpload::request() {
    // The upload kind follows hdFlag, so the receiver sends the reply to ProcessQxUpload or to the
    // HD chunk consumers.
    m_link.beginUpload(m_model.hdFlag() ? LinkSession::Upload::Hd : LinkSession::Upload::Standard);
    resetHdCollection();
    m_running = true;
    // kUploadLimitMs = 500 * 25 + 524300 * 2000 / 960 + 5000 = 12500 + 1092291 + 5000 = 1109791
    // ms.
    m_deadline = m_clock.now().addMSecs(kUploadLimitMs);
    // Both streams get the same time to begin; the receiver ends an upload that never starts.
    m_receiver.ReplyCountdown = kUploadWaitTicks;
    m_commands.request(Operation::RetrieveLogo);
}

void LogoUpload::advance() {
    settle();
}

void LogoUpload::settle() {
    // Each check depends on the one before: a link that no longer uploads ends quietly with
    // NoLogo; only a link still uploading is given up on.
    if (!m_running)
        return;
    // The receiver ended the upload without handing a stream over: none came, or too little of it.
    if (!m_link.uploading()) {
        m_purpose = Purpose::Save;
        return finish(UploadEnd::NoLogo);
    }
    // The receiver ends a stream only while the port is open: without this the line would stay held.
    if (!m_port.isOpen())
        return giveUp(QStringLiteral("The port closed during the upload."));
    if (m_clock.now() >= m_deadline)
        giveUp(QStringLiteral("The upload did not end within %1 s.").arg(kUploadLimitMs / 1000));
}

void LogoUpload::giveUp(const QString& why) {
    // Releases the line first, so a stream that ends later is no longer delivered as an upload.
    m_link.endUploads();
    resetHdCollection();
    m_purpose = Purpose::Save;
    m_form.ProgressBar1.visible = false;
    m_form.lblUpLoadStatus.caption = why;
    finish(UploadEnd::NoLogo);
}

void LogoUpload::finish(UploadEnd end) {
    // exchange makes a second call, such as endReadBack after giveUp, emit nothing.
    if (!std::exchange(m_running, false))
        return;
    Q_EMIT finished(end);
}

// ---- Monochrome upload ---------------------------------------------------------------------------------

ImageState::LogoBytes LogoUpload::MergeFields(QByteArrayView data, const std::function<void(int)>& progress) {
    ImageState::LogoBytes image{};
    // Field 0 fills rows 62, 60, ..., 0 and field 1 fills rows 63, 61, ..., 1, so the result is
    // bottom row first.
    for (int field = 0; field < 2; ++field) {
        const int top = field == 0 ? 62 : 63;
        for (int k = 0; k < kFieldBytes; ++k) {
            // Example: field 0, k = 32 gives row 60 and index 1920; field 1, k = 1023 gives row 1
            // and index 63. Reads 2048 bytes of data; ProcessQxUpload checks kLogoBytes first.
            const int row = top - 2 * (k / kRowBytes);
            image[std::size_t(row * kRowBytes + k % kRowBytes)] = std::uint8_t(data[field * kFieldBytes + k]);
            // Once per row: field 0 reports 0..33, field 1 about 33..65, and the inversion then
            // continues from 66.
            if (progress && k % kRowBytes == 0)
                progress(rules::ToInt32((62 - row) * 33.0 / 62.0) + field * 33);
        }
    }
    return image;
}

void LogoUpload::ProcessQxUpload(const QByteArray& reply) {
    // A failure is told with the step it happened in: its number, two digits, before the reason.
    enum class Step { Reading = 1, Merging = 2, Saving = 7 };
    Step step = Step::Reading;
    // A reply without a logo ends a check with nothing to compare, and an upload of the menu without one.
    auto noLogo = [this] {
        if (!endReadBack({}))
            finish(UploadEnd::NoLogo);
    };
    try {
        // The line is released before the reply is judged, so every return path below leaves it
        // free.
        m_link.endUploads();
        const int slot = targetSlot();
        if (reply.size() < ReplyReceiver::kStandardUploadLength)
            return noLogo();
        // The logo bytes follow the first "SD" in the reply.
        const qsizetype marker = reply.indexOf("SD");
        if (marker < 0)
            return noLogo();
        const QByteArrayView data = QByteArrayView(reply).sliced(marker + 2);
        if (data.size() < ImageState::kLogoBytes)
            return noLogo();
        // A read-back takes the raw fields, neither merged nor inverted, and skips the save.
        if (endReadBack(data.first(ImageState::kLogoBytes).toByteArray()))
            return;

        step = Step::Merging;
        Label& status = m_form.lblUpLoadStatus;
        ProgressBar& progress = m_form.ProgressBar1;
        status.caption = QStringLiteral("Merging Image");
        const ImageState::LogoBytes image =
            MergeFields(data, [&progress](int percent) { progress.value = std::clamp(percent, 0, 100); });
        status.caption = QStringLiteral("Inverting Image");
        ImageState::LogoBytes& store = m_images.LogoStore[std::size_t(slot)];
        for (int i = 0; i < ImageState::kLogoBytes; ++i) {
            // XOR with 0xFF flips all eight pixels of the byte. Progress runs from 66 at i = 0 up
            // to 100 near i = 2047.
            store[std::size_t(i)] = image[std::size_t(i)] ^ 0xFF;
            if (i % 16 == 0)
                progress.value = rules::ToInt32(i * 34.0 / 2047.0 + 66.0);
        }

        // From here on the logo is already in LogoStore, so a failure still ends with Received.
        step = Step::Saving;
        m_slot = slot;
        const QString name = askFileName(slot);
        status.caption = QStringLiteral("Saving Image");
        // mnuSaveLogoDisk builds the one-bit file from LogoStore[m_slot], which is set above.
        m_saveMode = SaveMode::OneBit;
        mnuSaveLogoDisk(name);
        finish(UploadEnd::Received);
    } catch (const std::exception& failure) {
        const QString marker = QString::fromLatin1(decimalDigits(int(step)));
        m_errors.ShowError(marker + QLatin1Char(' ') + QString::fromLocal8Bit(failure.what()), kUploadTitle);
        finish(step == Step::Saving ? UploadEnd::Received : UploadEnd::NoLogo);
    }
}

// ---- HD upload -----------------------------------------------------------------------------------------

void LogoUpload::CollectHdChunk(const QByteArray& chunk) {
    // After an overflow, the rest of the stream is ignored until the collection is reset.
    if (m_overflow)
        return;
    qsizetype from = 0;
    // Until the stream's marker has been seen, each early chunk starts the collection again: whatever
    // came before the marker is not part of the logo.
    if (!m_markerFound && m_link.hdUploadBytes() < kStreamStartBytes) {
        m_samples.clear();
        if (const qsizetype at = chunk.indexOf(kHdMarker); at >= 0) {
            m_markerFound = true;
            from = at + kHdMarker.size() + 1;
        }
    }
    // from may pass the chunk's end, so count is kept at zero or more.
    const qsizetype count = std::max<qsizetype>(0, chunk.size() - from);
    if (qsizetype(m_samples.size()) + count > kMaxSamples) {
        m_overflow = true;
        m_samples.clear();
        // Releases the buffer as well, and the error is shown only once per stream.
        m_samples.shrink_to_fit();
        m_errors.ShowError(
            QStringLiteral("The logo stream is longer than the largest image the device stores "
                           "(%1 samples); the upload was stopped and nothing is written.")
                .arg(kMaxSamples),
            kConversionTitle);
        return;
    }
    // Reserves the largest stream once per buffer, so appends never reallocate. After an overflow,
    // shrink_to_fit leaves capacity 0, so the next stream reserves again.
    if (m_samples.capacity() == 0)
        m_samples.reserve(kMaxSamples);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.constData());
    m_samples.insert(m_samples.end(), bytes + from, bytes + from + count);
    // A read-back for a check shows its own progress.
    if (m_purpose != Purpose::Save)
        return;
    // Example: 262100 samples give 50%.
    const int percent = rules::ToInt32(double(m_samples.size()) / kSamplesPerPercent);
    m_form.ProgressBar1.value = std::min(100, percent);
}

void LogoUpload::ConvertSamples(std::span<const std::uint8_t> s, int width, int height,
                                std::array<std::uint8_t, 3> keyBgr, std::vector<std::uint8_t>& rgb,
                                const std::function<void(int)>& progress) {
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // Three bytes per pixel, zero-filled.
    rgb.assign(pixels * 3, 0);
    const std::size_t size = s.size();
    // Indices past the span read as 0, which makes those pixels take the key colour instead of
    // reading past the end.
    auto at = [&](std::size_t i) { return i < size ? int(s[i]) : 0; };
    std::uint8_t* out = rgb.data();
    auto put = [&out](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out += 3;
    };
    std::size_t group = 0;
    // Each pass reads four samples (cb, y0, cr, y1) and writes two pixels.
    for (std::size_t n = 0; n < pixels; n += 2, ++group) {
        if (progress && group % kProgressGroups == 0)
            progress(int(n * 100 / pixels));
        const std::size_t p = group * 4;
        const int cb = at(p), y0 = at(p + 1), cr = at(p + 2), y1 = at(p + 3);
        // A zero sample marks a keyed pixel; its partner is then taken as neutral for the arithmetic.
        int cbw = cb, y0w = y0, crw = cr, y1w = y1;
        if (cb == 0 || y0 == 0)
            cbw = y0w = 128;
        if (cr == 0 || y1 == 0)
            crw = y1w = 128;
        // Luma/chroma to RGB, then a gain of 1.16. Example: cb = cr = 128 and y0 = 100 give r = g
        // = b = 100, written as 116.
        const double r = std::nearbyint(y0w + 1.370705 * (crw - 128));
        const double g = std::nearbyint(y0w - 0.698001 * (crw - 128) - 0.337633 * (cbw - 128));
        const double b = std::nearbyint(y0w + 1.732446 * (cbw - 128));
        if (cb != 0 && y0 != 0)
            put(Clamp255(std::nearbyint(b * 1.16)), Clamp255(std::nearbyint(g * 1.16)),
                Clamp255(std::nearbyint(r * 1.16)));
        else
            put(keyBgr[0], keyBgr[1], keyBgr[2]);
        // With an odd pixel count, the last pass writes one pixel only, which keeps the writes
        // inside rgb.
        if (n + 1 >= pixels)
            break;
        // The second pixel scales the first pixel's values by y1w / y0w, and y0w is never 0
        // because a zero y0 was replaced by 128. With y1 = 120, the example above gives 139.
        if (cr != 0 && y1 != 0)
            put(Clamp255(std::nearbyint(b * 1.16 * y1w / y0w)),
                Clamp255(std::nearbyint(g * 1.16 * y1w / y0w)),
                Clamp255(std::nearbyint(r * 1.16 * y1w / y0w)));
        else
            put(keyBgr[0], keyBgr[1], keyBgr[2]);
    }
}

void LogoUpload::Upload_YUV_2_RGB() {
    if (m_purpose != Purpose::Save) {
        // A read-back gets the samples only when the marker was seen and nothing overflowed;
        // otherwise it gets an empty array.
        const bool usable = m_markerFound && !m_overflow;
        const QByteArray data =
            usable ? QByteArray(reinterpret_cast<const char*>(m_samples.data()), qsizetype(m_samples.size()))
                   : QByteArray();
        resetHdCollection();
        endReadBack(data);
        return;
    }
    try {
        Label& status = m_form.lblUpLoadStatus;
        status.caption = QStringLiteral("Saving Image");
        m_saveMode = SaveMode::TrueColour;
        const bool overflow = m_overflow;
        const bool marker = m_markerFound;
        // The samples are moved out and the collection is reset, so the next stream starts empty
        // on every path below.
        const std::vector<std::uint8_t> samples = std::move(m_samples);
        resetHdCollection();
        m_rgb.clear();
        auto refuse = [&](const QString& why) {
            m_errors.ShowError(why, kConversionTitle);
            status.caption.clear();
            m_saveMode = SaveMode::None;
            finish(UploadEnd::NoLogo);
        };
        if (overflow) {
            m_saveMode = SaveMode::None;
            finish(UploadEnd::NoLogo);
            return; // already reported when the stream outgrew the buffer
        }
        if (!marker || samples.size() < 4) {
            refuse(QStringLiteral("The device sent no logo."));
            return;
        }
        // Little-endian words plus one. Bytes 63, 1, 239, 0 give 320 x 240 = 76800 pixels, which
        // needs 153600 samples and 230400 RGB bytes.
        const int width = samples[1] * 256 + samples[0] + 1;
        const int height = samples[3] * 256 + samples[2] + 1;
        const qint64 pixels = qint64(width) * height;
        // 786432 bytes is 262144 pixels at three bytes each.
        if (pixels * 3 > kMaxRgbBytes) {
            refuse(QStringLiteral(
                       "The logo's size (%1 x %2) is larger than any image the device stores; nothing "
                       "is written.")
                       .arg(width)
                       .arg(height));
            return;
        }
        if (qint64(samples.size()) < pixels * 2) {
            refuse(QStringLiteral("The logo stream ended after %1 of %2 samples; nothing is written.")
                       .arg(samples.size())
                       .arg(pixels * 2));
            return;
        }
        ProgressBar& progress = m_form.ProgressBar1;
        // ColourKey entries 3, 2 and 1 become blue, green and red, each clamped to 0..255.
        const std::array<std::uint8_t, 3> key{std::uint8_t(std::clamp(m_state.ColourKey[3], 0, 255)),
                                              std::uint8_t(std::clamp(m_state.ColourKey[2], 0, 255)),
                                              std::uint8_t(std::clamp(m_state.ColourKey[1], 0, 255))};
        ConvertSamples(samples, width, height, key, m_rgb,
                       [&progress](int percent) { progress.value = percent; });
        m_width = width;
        m_height = height;
        m_slot = targetSlot();
        mnuSaveLogoDisk(askFileName(m_slot));
        finish(UploadEnd::Received);
    } catch (const std::exception& failure) {
        m_errors.ShowError(QString::fromLocal8Bit(failure.what()), kConversionTitle);
        // endSave drops any partial RGB image.
        endSave();
        finish(UploadEnd::NoLogo);
    }
}

// ---- Saving --------------------------------------------------------------------------------------------

QString LogoUpload::askFileName(int slot) {
    // The dialog starts from the path recorded for the slot when the index is in range; otherwise
    // it starts empty.
    const QString preset =
        slot >= 0 && slot < int(m_state.LogoBitmapPath.size()) ? m_state.LogoBitmapPath[slot] : QString();
    return m_ask.saveFileName(QStringLiteral("Save Logo File"), preset,
                              LogoLoader::QtFileFilter(QString::fromLatin1(LogoLoader::kBitmapFilter)));
}

void LogoUpload::mnuSaveLogoDisk(const QString& fileName) {
    Label& status = m_form.lblUpLoadStatus;
    try {
        // A name made only of spaces counts as no choice.
        if (fileName.trimmed().isEmpty()) {
            status.caption = QStringLiteral("no file selected");
            m_lastSave = SaveEnd::NotChosen;
            endSave();
            return;
        }
        ProgressBar& progress = m_form.ProgressBar1;
        status.caption = QStringLiteral("Saving");
        QByteArray bytes;
        if (m_saveMode == SaveMode::OneBit) {
            // The slot is clamped so the LogoStore index stays inside its bounds.
            const int slot = std::clamp(m_slot, 0, ImageState::kSlots - 1);
            bytes = OneBitLogoBitmap(m_images.LogoStore[std::size_t(slot)], m_form.NEGATE.value != 0,
                                     [&progress](int percent) { progress.value = percent; });
        } else if (m_saveMode == SaveMode::TrueColour && !m_rgb.empty()) {
            bytes = TrueColourBitmap(m_width, m_height, m_rgb);
        } else {
            status.caption.clear();
            endSave();
            return;
        }
        QString error;
        if (SaveWholeFile(fileName, bytes, error)) {
            status.caption = QStringLiteral("Done");
            m_lastSave = SaveEnd::Saved;
        } else {
            m_errors.ShowError(error, kSaveTitle);
            m_lastSave = SaveEnd::Failed;
            status.caption.clear();
        }
    } catch (const std::exception& failure) {
        m_errors.ShowError(QString::fromLocal8Bit(failure.what()), kSaveTitle);
        m_lastSave = SaveEnd::Failed;
    }
    // Every path reaches endSave, including after an exception; the early returns call it
    // themselves.
    endSave();
}

void LogoUpload::endSave() {
    m_saveMode = SaveMode::None;
    m_form.ProgressBar1.visible = false;
    // The RGB image is only kept until it has been saved.
    m_rgb.clear();
    // Returns the RGB buffer's memory, up to 786432 bytes, instead of keeping it reserved.
    m_rgb.shrink_to_fit();
}

} // namespace hdv
