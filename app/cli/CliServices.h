#pragma once

#include "core/Operator.h"
#include "core/settings/SettingsStore.h"
#include "link/SerialPort.h"

#include <QMap>
#include <QStringList>
#include <functional>

namespace hdv::cli {

/// The operator as the command line stands for it: the command itself is the operator's OK, typed entries
/// and file names come from its arguments, and nothing is ever shown or started.
class CliOperator final : public Operator, public Shell {
public:
    bool askOkCancel(const QString& text, const QString& title) override;
    void message(const QString& text, const QString& title) override;
    std::optional<QString> enterData(const QString& question, const QString& initialText = {}) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& filter) override;
    void beep() override {}
    void showSplash() override {}
    bool openDocument(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

    /// Entries typed into the data-entry dialog, in order; a question beyond them is cancelled.
    QStringList dataAnswers;
    /// The file the open and save dialogs choose; empty cancels them.
    QString openAnswer;
    QString saveAnswer;

    int saveQuestions = 0;
    /// Plain messages the program shows in a box rather than in the error frame.
    std::function<void(const QString& title, const QString& text)> onMessage;
};

/// The program's port with a count of what went onto the line, so that a request the program declined
/// (it sends nothing) is told apart from one that went out.
class CountingPort final : public SerialPort {
    Q_OBJECT
public:
    explicit CountingPort(SerialPort& line, QObject* parent = nullptr);

    PortOpenResult open(int portNumber) override { return m_line.open(portNumber); }
    void close() override { m_line.close(); }
    bool isOpen() const override { return m_line.isOpen(); }
    void setDtr(bool on) override { m_line.setDtr(on); }
    bool dtr() const override { return m_line.dtr(); }
    void setRts(bool on) override { m_line.setRts(on); }
    bool rts() const override { return m_line.rts(); }
    bool write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return m_line.bytesToWrite(); }
    qint64 bytesAvailable() const override { return m_line.bytesAvailable(); }
    QByteArray readAll() override { return m_line.readAll(); }
    void purge() override { m_line.purge(); }

    /// Bytes accepted for writing since the start.
    qint64 written() const { return m_written; }
    /// The line reported that the device vanished or writing failed.
    bool failed() const { return m_failed; }
    /// What the line said when it failed first.
    const QString& failure() const { return m_failure; }

private:
    SerialPort& m_line;
    qint64 m_written = 0;
    bool m_failed = false;
    QString m_failure;
};

/// No device at all: every port number is absent. For work that must not touch any port.
class NoPort final : public SerialPort {
    Q_OBJECT
public:
    using SerialPort::SerialPort;
    PortOpenResult open(int portNumber) override;
    void close() override {}
    bool isOpen() const override { return false; }
    void setDtr(bool on) override { m_dtr = on; }
    bool dtr() const override { return m_dtr; }
    void setRts(bool on) override { m_rts = on; }
    bool rts() const override { return m_rts; }
    bool write(const QByteArray&) override { return false; }
    qint64 bytesToWrite() const override { return 0; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return {}; }
    void purge() override {}

private:
    bool m_dtr = false;
    bool m_rts = false;
};

/// The program's store as one run of the tool sees it. A value of the program's section can be given for
/// the run (read in place of the stored one, never written); and the whole store can be made read-only for
/// the run, so that what the program writes lives only until the run ends.
class RunSettingsStore final : public SettingsStore {
public:
    explicit RunSettingsStore(SettingsStore& stored) : m_stored(stored) {}

    std::optional<QString> read(const SettingAddress& address) override;
    bool write(const SettingAddress& address, const QString& value) override;
    bool writeDefault(const SettingAddress& address, const QString& value) override;

    void giveForRun(const QString& key, const QString& value) { m_given.insert(key, value); }
    void keepWritesInRun() { m_readOnly = true; }
    /// Writes of these keys of the program's section live only until the run ends, read back by this run.
    void keepInRun(const QStringList& keys) { m_ownKeys = keys; }

private:
    bool isGiven(const SettingAddress& address) const;
    bool keptInRun(const SettingAddress& address) const;

    SettingsStore& m_stored;
    QMap<QString, QString> m_given;
    QMap<QString, QString> m_written;
    QStringList m_ownKeys;
    bool m_readOnly = false;
};

} // namespace hdv::cli
