#pragma once

#include "emulator/DeviceEmulator.h"
#include "emulator/LogoGenerator.h"
#include "support/ProgramFixture.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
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
    /// A 24-bit bitmap of one colour in the scratch folder; its path.
    QString bitmap(const QString& name, int width, int height, std::uint8_t blue = 40,
                   std::uint8_t green = 200, std::uint8_t red = 90) const;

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

/// The tool in this process against the emulated logo generator on a pseudo-terminal, with a settings file
/// that the window's start-up has already filled once.
class ToolAgainstDevice : public ::testing::Test {
protected:
    void SetUp() override;

    /// One command of the tool next to the same operation in the window: the same bytes on the line and the
    /// same stored settings changed.
    struct Case {
        QStringList command;
        std::function<void(ProgramFixture&)> window;
    };
    void expectSameAsWindow(const Case& c);

    StoredValues initial{{QStringLiteral("QX_Model"), QStringLiteral("5")},
                         {QStringLiteral("LogoSelect"), QStringLiteral("1")},
                         {QStringLiteral("NTSC_PAL"), QStringLiteral("0")}};
    CliBench bench{5};
};

} // namespace hdv::test
