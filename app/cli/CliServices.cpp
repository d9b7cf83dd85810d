#include "app/cli/CliServices.h"

#include "core/settings/SettingKeys.h"

#include <utility>

namespace hdv::cli {

bool CliOperator::askOkCancel(const QString&, const QString&) {
    return true;
}

void CliOperator::message(const QString& text, const QString& title) {
    if (onMessage)
        onMessage(title, text);
}

std::optional<QString> CliOperator::enterData(const QString&, const QString&) {
    // Once the preset answers run out, each further question reads as a cancelled entry.
    if (dataAnswers.isEmpty())
        return std::nullopt;
    return dataAnswers.takeFirst();
}

QString CliOperator::openFileName(const QString&, const QString&, const QString&) {
    return openAnswer;
}

QString CliOperator::saveFileName(const QString&, const QString&, const QString&) {
    // Counts every save question, even when an empty saveAnswer cancels it.
    ++saveQuestions;
    return saveAnswer;
}

bool CliOperator::openDocument(const QString&) {
    return false;
}

bool CliOperator::startProgram(const QString&, const QStringList&) {
    return false;
}

CountingPort::CountingPort(SerialPort& line, QObject* parent) : SerialPort(parent), m_line(line) {
    connect(&m_line, &SerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&m_line, &SerialPort::eventOccurred, this, [this](PortEvent event, const QString& description) {
        // std::exchange sets m_failed and yields its old value, so only the first ResourceLost or
        // WriteFailed description is kept; every event is still re-emitted to this port's
        // listeners.
        if ((event == PortEvent::ResourceLost || event == PortEvent::WriteFailed) &&
            !std::exchange(m_failed, true))
            m_failure = description;
        Q_EMIT eventOccurred(event, description);
    });
}

bool CountingPort::write(const QByteArray& bytes) {
    // Only bytes the line accepted are counted, so a written() that stays the same across a
    // request shows that nothing went out.
    const bool queued = m_line.write(bytes);
    if (queued)
        m_written += bytes.size();
    return queued;
}

PortOpenResult NoPort::open(int) {
    return {PortOpenError::InvalidPort, 8002, QStringLiteral("no device is used for this command")};
}

bool RunSettingsStore::isGiven(const SettingAddress& address) const {
    return address.application == QLatin1String(settings::kApplication) &&
           address.section == QLatin1String(settings::kSection) && m_given.contains(address.key);
}

bool RunSettingsStore::keptInRun(const SettingAddress& address) const {
    // After keepWritesInRun every address stays in the run, not only the listed keys of the
    // program's section.
    return m_readOnly ||
           (address.application == QLatin1String(settings::kApplication) &&
            address.section == QLatin1String(settings::kSection) && m_ownKeys.contains(address.key));
}

std::optional<QString> RunSettingsStore::read(const SettingAddress& address) {
    if (isGiven(address))
        return m_given.value(address.key);
    if (keptInRun(address)) {
        // A run-kept address never written in this run falls through to the stored value.
        if (const auto it = m_written.constFind(address.registryPath()); it != m_written.constEnd())
            return *it;
    }
    return m_stored.read(address);
}

bool RunSettingsStore::write(const SettingAddress& address, const QString& value) {
    if (keptInRun(address)) {
        m_written.insert(address.registryPath(), value);
        return true;
    }
    return m_stored.write(address, value);
}

bool RunSettingsStore::writeDefault(const SettingAddress& address, const QString& value) {
    // For a run-kept address the default goes into the run's writes like a plain write, replacing
    // any value already written in this run.
    return keptInRun(address) ? write(address, value) : m_stored.writeDefault(address, value);
}

} // namespace hdv::cli
