#pragma once

#include "api/ApiConfig.h"
#include "api/ApiService.h"
#include "support/EmulatedDeviceFixture.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace hdv::test {

/// What curl brought back: the HTTP status, the headers and the JSON body.
struct CurlReply {
    int status = 0;
    QByteArray headers;
    QJsonObject json;
    QByteArray body;
};

/// A request run by the real curl, started now and read once it ends; meanwhile the test keeps the program
/// going (virtual ticks or only the line), so the interface answers on the event loop as in the program.
class Curl {
public:
    /// False when curl is not installed.
    static bool available();
    explicit Curl(const QStringList& arguments);
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    CurlReply reply();

private:
    QProcess m_process;
};

/// The program on the emulated device with the automation interface listening on a free port of
/// 127.0.0.1 (or as the test configures before startApi()), its timers in virtual time.
class ApiFixture : public ::testing::Test, protected EmulatedDeviceFixture {
protected:
    void SetUp() override;
    /// Starts the interface with `config` (its port 0 takes a free one).
    void startApi();
    QString url(const QString& path) const;
    /// Runs curl with these arguments against the URL of `path` and keeps the line moving (virtual time
    /// stands still) until it ends.
    CurlReply call(const QString& path, const QStringList& arguments = {});
    /// As call(), with virtual time running, for answers that wait for the device.
    CurlReply callTicking(const QString& path, const QStringList& arguments = {}, int maxTicks = 800);
    /// A JSON POST.
    static QStringList post(const QByteArray& json);

    QTemporaryDir folder;
    api::ApiConfig config;
    std::unique_ptr<api::ApiService> service;
};

} // namespace hdv::test
