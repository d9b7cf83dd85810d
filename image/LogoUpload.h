#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "image/ImageState.h"
#include "image/LogoDownload.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/ReplyReceiver.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace hdv {

/// Reads the logo stored in the device back and saves it as a bitmap file. A monochrome device answers
/// with its one-bit logo in two fields, which becomes the slot's logo bytes and a one-bit file; the HD
/// device streams its luma/chroma samples, which become a 24-bit file.
///
/// The receiver collects the streams; wire its consumers to ProcessQxUpload, CollectHdChunk and
/// Upload_YUV_2_RGB.
class LogoUpload {
public:
    enum class SaveMode { None, OneBit, TrueColour };
    /// How the last offer to save an uploaded logo ended.
    enum class SaveEnd {
        NotOffered, // no logo came since the upload was requested
        Saved,
        NotChosen, // no file name was given
        Failed     // the file could not be written (the error frame says why)
    };

    /// The controls of the main window an upload shows its progress in, and "Negative" for saving.
    struct FormParts {
        Label& lblUpLoadStatus;
        ProgressBar& ProgressBar1;
        const CheckBox& NEGATE;
    };

    LogoUpload(SharedState& state, const DeviceModel& model, LinkSession& link, FormParts form,
               ErrorFrame& errors, Operator& ask, ImageState& images, CommandRequests& commands,
               ReplyReceiver& receiver, const LogoDownload& download);

    /// "Get Logo From RORU".
    void mnuUpLoadLogo_Click();
    /// A complete standard upload stream (the receiver's standard-upload consumer).
    void ProcessQxUpload(const QByteArray& reply);
    /// A piece of the HD stream (the receiver's HD chunk consumer).
    void CollectHdChunk(const QByteArray& chunk);
    /// The HD stream has ended (the receiver's end-of-upload consumer): converts and offers to save.
    void Upload_YUV_2_RGB();
    /// Gets the read-back for a check: called once with the data in the layout SentLogo keeps (an HD
    /// image's samples after the marker, a monochrome logo's two fields), empty when no logo came.
    using ReadBackDone = std::function<void(const QByteArray& data)>;
    /// Reads the current slot back for a check instead of saving it: no question, no file, and the
    /// progress left to the caller. It is a download's follow-up: the caller holds the download's place
    /// (LogoDownload::holdForFollowUp). False when the request cannot go out now (something holds the line,
    /// or the model has no upload); done is then never called. When the stream never begins, the
    /// receiver ends the upload without calling done; watch LinkSession::uploading().
    bool readBack(ReadBackDone done);
    /// The check no longer waits: the rest of the stream is taken in and dropped, and nothing is saved.
    void dropReadBack();
    /// Readies the HD collection for an upload requested elsewhere (the diagnostics menu).
    void prepareHdUpload();
    /// Writes the bitmap of the current save mode; an empty name writes nothing.
    void mnuSaveLogoDisk(const QString& fileName);

    SaveMode saveMode() const { return m_saveMode; }
    SaveEnd lastSave() const { return m_lastSave; }
    const std::vector<std::uint8_t>& samples() const { return m_samples; }

    /// The two fields of a monochrome upload (odd image rows first) as a logo, bottom row first.
    static ImageState::LogoBytes MergeFields(QByteArrayView data,
                                             const std::function<void(int)>& progress = {});
    /// Turns luma/chroma samples (two per pixel, width - 1 and height - 1 in the first two words) into
    /// blue-green-red bytes, top row first, for width x height pixels. The samples must hold at least two
    /// per pixel. Pixels whose samples are 0 take the key colour (blue, green, red).
    static void ConvertSamples(std::span<const std::uint8_t> samples, int width, int height,
                               std::array<std::uint8_t, 3> keyBgr, std::vector<std::uint8_t>& rgb,
                               const std::function<void(int)>& progress = {});

    static constexpr int kMaxSamples = 524300;
    static constexpr int kMaxRgbBytes = 786432;
    static constexpr int kUploadWaitTicks = 500;

private:
    void resetHdCollection();
    int targetSlot() const;
    QString askFileName(int slot);
    void endSave();
    /// A read-back for a check has ended: hands the data over (or drops it); false for a normal upload.
    bool endReadBack(const QByteArray& data);

    SharedState& m_state;
    const DeviceModel& m_model;
    LinkSession& m_link;
    FormParts m_form;
    ErrorFrame& m_errors;
    Operator& m_ask;
    ImageState& m_images;
    CommandRequests& m_commands;
    ReplyReceiver& m_receiver;
    const LogoDownload& m_download;

    std::vector<std::uint8_t> m_samples;
    bool m_markerFound = false;
    bool m_overflow = false;
    std::vector<std::uint8_t> m_rgb;
    int m_width = 0;
    int m_height = 0;
    int m_slot = 1;
    SaveMode m_saveMode = SaveMode::None;
    SaveEnd m_lastSave = SaveEnd::NotOffered;
    /// What the running upload is for.
    enum class Purpose { Save, Check, Drop };
    Purpose m_purpose = Purpose::Save;
    ReadBackDone m_readBackDone;
};

} // namespace hdv
