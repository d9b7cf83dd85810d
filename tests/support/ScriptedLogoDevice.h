#pragma once

#include "app/program/Vistrel.h"
#include "image/LogoDownload.h"
#include "support/ProgramFixture.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <utility>

namespace hdv::test {

/// An HD logo generator scripted on the fixture's fake line: it confirms the erase and the end of an image,
/// and answers the logo request with what was downloaded, each on the next tick, as a device answers once
/// the command has arrived. Tests change its answers to make it refuse, fall silent or alter the logo.
struct ScriptedLogoDevice {
    explicit ScriptedLogoDevice(ProgramFixture& fixture)
        : timer(fixture.time.createTimer(QStringLiteral("scripted device"), 25)) {
        fixture.port.onWrite = [this, &fixture](const QByteArray& bytes) {
            if (bytes.contains("BGE    "))
                pending += "BGERA image 1 erased\r\n";
            else if (bytes.contains("end of transfer"))
                pending += storeWord;
            else if (bytes.contains("BGU"))
                pending += readBack(fixture.vistrel().download().lastSent().bytes);
        };
        timer->setHandler([this, &fixture] {
            if (!pending.isEmpty())
                fixture.port.feed(std::exchange(pending, {}));
        });
        timer->setEnabled(true);
    }

    /// The device's read-back stream of the words it stored.
    static QByteArray Stream(const QByteArray& stored) { return QByteArray("BGLOGO:") + stored + char(0xFF); }

    QByteArray storeWord = "BGPGM image 1 stored\r\n";
    std::function<QByteArray(const QByteArray& stored)> readBack = Stream;
    QByteArray pending;
    std::unique_ptr<Timer> timer;
};

} // namespace hdv::test
