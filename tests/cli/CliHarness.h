#pragma once

#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "support/ProgramFixture.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace hdv::test {

/// What one run of the tool left behind.
struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

/// The program's section of a settings file, key by key.
using StoredValues = QMap<QString, QString>;

/// Keys whose value differs between two snapshots (added keys included), with their new values.
StoredValues ChangedValues(const StoredValues& before, const StoredValues& after);

/// An emulated logo generator on a pseudo-terminal and a settings file in a scratch folder, shared by the
/// tool and by the window's core that the tests compare it with.
class CliBench {
public:
    explicit CliBench(int deviceModel = 5);

    /// False (with the reason) when no pseudo-terminal can be had here.
    bool open(QString& reason);
    QString devicePath() const { return device.slavePath(); }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("HDVistrel.ini")); }
    QString scratch(const QString& name) const { return m_dir.filePath(name); }

    /// Values of the program's section written before the first run.
    void store(const QString& key, const QString& value);
    StoredValues stored() const;
    /// Lets the window's start-up write its defaults into the file once, as a first run of the program does.
    void startWindowOnce();

    /// Runs the tool in this process with --settings and --port given, then lets the line settle.
    ToolRun run(const QStringList& arguments, bool withPort = true);
    /// Runs the built tool as its own process, with the same options.
    ToolRun runProcess(const QStringList& arguments, bool withPort = true, int timeoutMs = 60000);

    /// Lets the line's events run until the condition holds or the time is up.
    bool settle(const std::function<bool()>& condition, int milliseconds = 2000);

    emu::DeviceEmulator device;
    emu::LogoGenerator generator;

private:
    QStringList withOptions(const QStringList& arguments, bool withPort) const;
    QTemporaryDir m_dir;
};

/// The window's core on a fake port and an in-memory store, as the operator's window would run one
/// operation: stored values as given, link ready, then the operation.
struct WindowRun {
    QByteArray sent;
    StoredValues changed;
};
WindowRun RunInWindow(const StoredValues& initial, const std::function<void(ProgramFixture&)>& operation);

} // namespace hdv::test
