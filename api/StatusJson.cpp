/*
 * Builds the JSON that the interface's status resource reports, read from the program's current
 * state on each call with nothing cached. StatusJson puts the parts together: the confirmed device
 * state, the link, the running transfer, the scheduler's next take, the model and the two locks.
 * LinkJson, ProgressJson and TransferJson also serve on their own. Some keys appear only when they
 * carry a value, so clients must allow for their absence.
 */
#include "api/StatusJson.h"

#include "api/ResourceJson.h"
#include "app/program/DeviceStateJson.h"
#include "app/program/TransferProgress.h"
#include "app/program/Vistrel.h"
#include "core/settings/SettingKeys.h"
#include "image/LogoDownload.h"
#include "link/LinkSession.h"
#include "schedule/ScheduleForecast.h"

#include <QJsonValue>
#include <QTimeZone>

namespace hdv::api {

QJsonObject LinkJson(const Vistrel& program) {
    const LinkSession& link = program.link();
    QJsonObject o;
    o.insert(QStringLiteral("state"), LinkStateName(link.state()));
    o.insert(QStringLiteral("ready"), link.ready());
    o.insert(QStringLiteral("transferring"), link.transferring());
    o.insert(QStringLiteral("port"), program.state().ComPortNumber);
    // portError and silentSeconds are added only when set. A client should read their absence as
    // no port error and zero silent seconds.
    if (!link.reason().portError.isEmpty())
        o.insert(QStringLiteral("portError"), link.reason().portError);
    if (link.reason().silentSeconds > 0)
        o.insert(QStringLiteral("silentSeconds"), link.reason().silentSeconds);
    return o;
}

QJsonObject ProgressJson(Vistrel& program) {
    const ProgressBar& bar = program.form().transfer.ProgressBar1;
    // When ProgressOf has no value, a default TransferProgress supplies percent, caption and
    // remaining. The byte counts still come straight from the progress bar.
    const TransferProgress progress = ProgressOf(program.form()).value_or(TransferProgress{});
    QJsonObject o;
    o.insert(QStringLiteral("percent"), progress.percent);
    o.insert(QStringLiteral("bytesDone"), bar.bytesDone);
    o.insert(QStringLiteral("bytesTotal"), bar.bytesTotal);
    // The progress row's words, so that a client can say it as the window does.
    o.insert(QStringLiteral("caption"), progress.caption);
    o.insert(QStringLiteral("remaining"), progress.remaining);
    return o;
}

QJsonValue TransferJson(Vistrel& program) {
    // The value is null whenever no download is busy, not just when one failed. Otherwise it holds
    // the progress fields plus kind, slot and cancelRequested.
    if (!program.download().busy())
        return QJsonValue::Null;
    QJsonObject o = ProgressJson(program);
    o.insert(QStringLiteral("kind"), QStringLiteral("download"));
    // The slot is the program's selected logo, not a value read from the download itself.
    o.insert(QStringLiteral("slot"), program.state().SelectedLogo);
    o.insert(QStringLiteral("cancelRequested"), program.download().cancelRequested());
    return o;
}

namespace {

QJsonObject schedulerJson(Vistrel& program) {
    QJsonObject o;
    o.insert(QStringLiteral("running"), program.state().SchedulerRunning);
    const QDateTime now = program.pcClock().now();
    // The forecast uses the PC clock, the sync adjustment and the system time zone. Only the first
    // take returned is reported, and "next" is null when there is none.
    const std::vector<ScheduledTake> next = NextScheduledTakes(program.schedule(), program.state().SyncAdjust,
                                                               QTimeZone::systemTimeZone(), now, 1);
    if (next.empty()) {
        o.insert(QStringLiteral("next"), QJsonValue::Null);
        return o;
    }
    o.insert(QStringLiteral("next"), TakeJson(next.front()));
    return o;
}

} // namespace

QJsonObject StatusJson(Vistrel& program) {
    const DeviceModel& model = program.deviceModel();
    QJsonObject o;
    o.insert(QStringLiteral("device"), DeviceStateJson(program.deviceState()));
    o.insert(QStringLiteral("link"), LinkJson(program));
    o.insert(QStringLiteral("transfer"), TransferJson(program));
    o.insert(QStringLiteral("scheduler"), schedulerJson(program));
    QJsonObject m;
    m.insert(QStringLiteral("code"), model.modelNumber());
    m.insert(QStringLiteral("name"), model.modelName());
    m.insert(QStringLiteral("hd"), model.hdFlag());
    m.insert(QStringLiteral("slots"), model.slotLimit());
    o.insert(QStringLiteral("model"), m);
    o.insert(QStringLiteral("selectedSlot"), program.state().SelectedLogo);
    // The two locks come from different places: operatorLock is a stored setting, and panelLock is
    // program state.
    o.insert(QStringLiteral("operatorLock"), program.settings().readTrueTest(settings::AirControlsLocked));
    o.insert(QStringLiteral("panelLock"), program.state().PanelLocked);
    return o;
}

} // namespace hdv::api
