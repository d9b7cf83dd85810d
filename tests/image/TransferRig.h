#pragma once

#include "TestBitmaps.h"
#include "core/time/VirtualTime.h"
#include "image/LogoDownload.h"
#include "image/PixelConversion.h"
#include "link/SerialPort.h"
#include "support/BoundedPump.h"
#include "support/RunToEnd.h"
#include "support/ScriptedOperator.h"

#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace hdv::test {

/// A port whose output drains at a line's pace in virtual time, so that pacing, time-outs and progress
/// can be watched; a rate of 0 is a stalled line. As with a real port, the driver below it takes the
/// first bytes at once: only what exceeds the driver's buffer counts as still queued.
class PacedPort final : public SerialPort {
public:
    explicit PacedPort(VirtualTime& time) : m_time(time) {}

    PortOpenResult open(int) override {
        m_open = true;
        return {};
    }
    void close() override {
        m_open = false;
        m_queue = 0;
    }
    bool isOpen() const override { return m_open; }
    void setDtr(bool on) override { m_dtr = on; }
    bool dtr() const override { return m_dtr; }
    void setRts(bool on) override { m_rts = on; }
    bool rts() const override { return m_rts; }
    bool write(const QByteArray& bytes) override {
        if (!m_open)
            return false;
        writes.append({bytes, bytesToWrite(), m_time.elapsedMilliseconds()});
        m_queue += double(bytes.size());
        return true;
    }
    qint64 bytesToWrite() const override {
        drain();
        return m_open ? std::max<qint64>(0, qint64(std::ceil(m_queue)) - driverBuffer) : 0;
    }
    qint64 bytesAvailable() const override { return m_input.size(); }
    QByteArray readAll() override { return std::exchange(m_input, {}); }
    void purge() override {
        ++purges;
        m_input.clear();
        m_queue = 0;
    }
    void feed(const QByteArray& bytes) {
        m_input += bytes;
        Q_EMIT readyRead();
    }
    /// Everything written, in order.
    QByteArray written() const {
        QByteArray all;
        for (const Write& w : writes)
            all += w.bytes;
        return all;
    }

    struct Write {
        QByteArray bytes;
        qint64 queuedBefore = 0; // bytes still waiting when this write was made
        qint64 atMs = 0;
    };
    QList<Write> writes;
    double bytesPerSecond = 960.0;
    qint64 driverBuffer = 4096;
    int purges = 0;
    /// Bytes written that have not gone down the line yet.
    double pending() const {
        drain();
        return m_queue;
    }

private:
    void drain() const {
        const qint64 now = m_time.elapsedMilliseconds();
        m_queue = std::max(0.0, m_queue - double(now - m_drainedAt) * bytesPerSecond / 1000.0);
        m_drainedAt = now;
    }

    VirtualTime& m_time;
    bool m_open = false;
    bool m_dtr = true;
    bool m_rts = false;
    QByteArray m_input;
    mutable double m_queue = 0;
    mutable qint64 m_drainedAt = 0;
};

/// The download with everything it touches, on virtual time. The 25 ms tick counts the transfer
/// countdown down, runs onTick, where a test plays the device or the operator, and then lets the download
/// move on, as the window's tick does.
struct TransferRig {
    TransferRig() {
        session.setReady(true);
        model.setHdFlag(true);
        model.setModelNumber(5);
        port.open(1);
        tick->setHandler([this] {
            ++ticks;
            download.waitTick();
            if (onTick)
                onTick();
            download.advance();
        });
        tick->setEnabled(true);
    }

    /// Writes a bitmap, records it as slot's image and selects the slot on the strip.
    QString useBitmap(int slot, const BitmapLayout& layout,
                      const QString& name = QStringLiteral("logo.bmp")) {
        const QString path = dir.filePath(name);
        WriteBytes(path, MakeBitmap(layout));
        images.LogoName[std::size_t(slot)] = path;
        state.LogoBitmapPath[std::size_t(slot)] = path;
        for (int i = 1; i <= 4; ++i)
            form.strip.optLOGO[i].value = i == slot;
        return path;
    }
    /// Starts an operation of the download and runs the ticks until it has ended.
    std::optional<LogoDownload::DownloadEnd> run(const std::function<void()>& start) {
        return RunToEnd(pump, download, start);
    }
    /// "Send Logo to RORU" to its end.
    LogoDownload::DownloadEnd sendLogo() {
        return run([this] { download.sendLogo(); }).value_or(LogoDownload::DownloadEnd::NothingSent);
    }
    /// The texts handed to the transmitter, one per command.
    int count(const QByteArray& command) const { return int(std::count(sent.begin(), sent.end(), command)); }
    QString errorText() const { return form.error.lblErrMsg.caption; }
    QString errorTitle() const { return form.error.frameError.caption; }

    QTemporaryDir dir;
    VirtualTime time;
    BoundedPump pump{time};
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    ScriptedOperator ask;
    ImageState images;
    std::vector<std::int32_t> pixels;
    PixelConversion conversion{state, model, form.transfer, errors, images};
    PacedPort port{time};
    QList<QByteArray> sent;
    QList<int> sentTicks; // the tick count at each send
    int linesDelivered = 0;
    DeviceEvents events;
    LinkSession session{form.link, state};
    LogoDownload download{
        state,
        model,
        session,
        LogoDownload::FormParts{form.link, form.transfer, form.window, form.strip, form.panel},
        errors,
        events,
        ask,
        images,
        pixels,
        conversion,
        port,
        [this](const QByteArray& text) {
            sent << text;
            sentTicks << ticks;
            port.write(text);
        },
        time,
        DownloadHooks{[this] { ++linesDelivered; }, {}, {}, {}, {}}};
    std::unique_ptr<Timer> tick = time.createTimer(QStringLiteral("tmr_Delay"), 25);
    std::function<void()> onTick;
    int ticks = 0;
};

} // namespace hdv::test
