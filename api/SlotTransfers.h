#pragma once

#include "api/ApiMessage.h"
#include "image/LogoDownload.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <optional>

namespace hdv {
class Vistrel;
}

namespace hdv::api {

/// Logos sent into the device's slots by the interface's clients: a PUT of a bitmap or picture is checked
/// and loaded as the window's "Open Logo File" loads it, the slot is selected on the device as the strip's
/// click selects it, and the download runs as the window's "Send Logo" runs it (with its read-back when
/// "Verify after download" is on). The request is answered at once with the transfer's id; the transfer is
/// then read (progress, outcome) and cancelled by that id. One transfer at a time: the line carries one.
class SlotTransfers : public QObject {
    Q_OBJECT
public:
    /// Ended transfers kept for their clients to read; older ones are forgotten.
    static constexpr int kKeptTransfers = 32;

    /// logoFolder: where received logos are kept (the slot's recorded file must outlive the request).
    SlotTransfers(Vistrel& program, QString logoFolder, QObject* parent = nullptr);
    ~SlotTransfers() override;

    /// PUT slots/{slot}: the body is the logo file.
    ApiReply put(const QString& slotText, const ApiRequest& request);
    /// GET transfers/{id}.
    ApiReply get(const QString& idText) const;
    /// DELETE transfers/{id}: CANCEL, as the window's button (between lines, or the read-back at once).
    ApiReply cancel(const QString& idText, const QString& client);

private:
    enum class State { Queued, Running, Sent, Stored, Failed, Cancelled };
    struct Transfer {
        qint64 id = 0;
        int slot = 0;
        QString client;
        QString file;
        qsizetype bytes = 0;
        QDateTime created;
        QDateTime ended;
        State state = State::Queued;
        bool cancelAsked = false;
        /// The device said it stored the image (only the HD model says so).
        bool confirmed = false;
        QString message;
        /// The read-back's outcome, when the download was verified.
        QJsonObject verify;
        quint64 messagesBefore = 0;
    };

    Transfer* find(const QString& idText);
    const Transfer* find(const QString& idText) const;
    Transfer* active();
    /// Writes the body into a file of its own, user-only; empty (with the reason) when it cannot.
    QString keep(int slot, qint64 id, const QByteArray& body, QString& error) const;
    /// Loads the file into the slot as "Open Logo File" does; empty when loaded, else the program's words.
    QString load(int slot, const QString& path, const QString& client);
    void run(qint64 id);
    /// The download run() started has ended (with its verification, when verifying).
    void downloadEnded(qint64 id, LogoDownload::DownloadEnd ended);
    void deviceAnswered(bool stored);
    void end(Transfer& transfer, State state, const QString& message = {});
    QJsonObject json(const Transfer& transfer) const;
    static QString StateName(State state);

    Vistrel& m_program;
    QString m_folder;
    std::deque<Transfer> m_transfers;
    qint64 m_nextId = 1;
    /// The transfer whose download runs; 0 when none.
    qint64 m_runningId = 0;
};

} // namespace hdv::api
