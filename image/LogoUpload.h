#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "image/ImageState.h"
#include "image/LogoDownload.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/ReplyReceiver.h"
#include "link/SerialPort.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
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
///
/// "Get Logo" and the read-back of a check are operations: the handler sends the request and returns; the
/// operation then waits for the stream in one step and ends with finished(). The receiver's hand-over ends
/// it at once (the logo is converted and offered for saving, or handed to the check); a stream the
/// receiver gave up on, a port that closed or the operation's own time-out end it at the end of a 25 ms
/// tick (advance()). Nothing here runs the event loop, and a second upload is refused while one runs.
class LogoUpload : public QObject {
    Q_OBJECT
public:
    enum class SaveMode { None, OneBit, TrueColour };
    /// How the last offer to save an uploaded logo ended.
    enum class SaveEnd {
        NotOffered, // no logo came since the upload was requested
        Saved,
        NotChosen, // no file name was given
        Failed     // the file could not be written (the error frame says why)
    };
    /// How an upload of the menu, or a read-back, ended.
    enum class UploadEnd {
        NothingRequested, // nothing went out: a model without an upload, or the operator declined
        NoLogo,   // no stream was handed over: none came, it was too short, it was given up or dropped (the
                  // status line or the error frame says why)
        Received, // the stream was handed over: offered for saving (lastSave() tells how that went), or to
                  // the check (readBackData(), which may be empty or cut short; the check judges it)
    };

    /// The controls of the main window an upload shows its progress in, and "Negative" for saving.
    struct FormParts {
        Label& lblUpLoadStatus;
        ProgressBar& ProgressBar1;
        const CheckBox& NEGATE;
    };

    LogoUpload(SharedState& state, const DeviceModel& model, LinkSession& link, FormParts form,
               ErrorFrame& errors, Operator& ask, ImageState& images, CommandRequests& commands,
               ReplyReceiver& receiver, const LogoDownload& download, const SerialPort& port, Clock& clock);

    /// "Get Logo From RORU".
    void mnuUpLoadLogo_Click() { getLogo(); }
    /// The same for callers that follow its end: false when refused because a transfer or an upload runs
    /// (the status line says so; finished() is not emitted). Otherwise finished() tells how it ended,
    /// possibly before this returns (a model without an upload, a declined question).
    bool getLogo();
    /// Tick duty, last of the tick (before the checks that follow an upload): ends a running upload that
    /// can no longer be handed a stream.
    void advance();
    /// An upload of the menu or a read-back runs.
    bool busy() const { return m_running; }
    /// A complete standard upload stream (the receiver's standard-upload consumer).
    void ProcessQxUpload(const QByteArray& reply);
    /// A piece of the HD stream (the receiver's HD chunk consumer).
    void CollectHdChunk(const QByteArray& chunk);
    /// The HD stream has ended (the receiver's end-of-upload consumer): converts and offers to save.
    void Upload_YUV_2_RGB();
    /// Reads the current slot back for a check instead of saving it: no question, no file, and the
    /// progress left to the caller. It is a download's follow-up: the caller holds the download's place
    /// (LogoDownload::holdForFollowUp). False when the request cannot go out now (an upload runs, something
    /// holds the line, or the model has no upload); finished() then does not come.
    bool readBack();
    /// What the last read-back handed over, in the layout SentLogo keeps (an HD image's samples after the
    /// marker, a monochrome logo's two fields); empty when the stream held no logo.
    const QByteArray& readBackData() const { return m_readBackData; }
    /// The check no longer waits: the rest of the stream is taken in and dropped, nothing is saved, and
    /// the read-back ends (finished(NoLogo)) when the stream does.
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
    /// The longest an upload may take: the time its stream has to begin, twice the largest stream's time
    /// at 9600 baud, and a margin. The receiver ends every stream on its quiet time long before; this only
    /// guards against a link that can never end it.
    static constexpr std::int64_t kUploadLimitMs =
        std::int64_t(kUploadWaitTicks) * 25 + std::int64_t(kMaxSamples) * 2000 / 960 + 5000;

Q_SIGNALS:
    /// An upload of the menu, or a read-back, has ended.
    void finished(hdv::LogoUpload::UploadEnd end);

private:
    /// Sends the request for the stream of the model and starts the wait for it.
    void request();
    /// Ends a running upload that can no longer be handed a stream; a new one starts only after this.
    void settle();
    /// The running upload (if any) has ended.
    void finish(UploadEnd end);
    /// The running upload can no longer be handed a stream: it ends, and the line is free again.
    void giveUp(const QString& why);
    void resetHdCollection();
    int targetSlot() const;
    QString askFileName(int slot);
    void endSave();
    /// A read-back for a check has ended: keeps the data (or drops it) and ends the operation; false for a
    /// normal upload.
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
    const SerialPort& m_port;
    Clock& m_clock;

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
    QByteArray m_readBackData;
    /// An operation of this class waits for its stream, until this time at the latest.
    bool m_running = false;
    QDateTime m_deadline;
};

} // namespace hdv
