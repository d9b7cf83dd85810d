/*
 * Checks that the JSON view of confirmed device state gives each reported value the time and age
 * of the last report that carried it, and leaves both out for values never reported. A link
 * session and a confirmed-state store run on a virtual clock. Three replies are parsed at known
 * times. The JSON is then compared value by value with the store's own readings and ages, and
 * three ages are checked as fixed numbers.
 */
#include "app/program/DeviceStateJson.h"

#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "core/time/VirtualTime.h"
#include "link/ConfirmedState.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

TEST(DeviceStateJsonTest, EachValueCarriesTheTimeAndAgeOfItsOwnReport) {
    SharedState shared;
    MainForm form = DesignMainForm();
    VirtualTime time;
    DeviceEvents events;
    LinkSession link{form.link, shared};
    ConfirmedState device{events, link, time};
    // The session is put through open and a first reply before any device text is parsed, so the
    // replies below reach a session that has already heard from the device.
    link.portOpened();
    link.replyArrived();

    // Three reports at three times; the last one, cut short, renews the slot and the
    // field after it only.
    events.ParseReply("Logo3,255,100,050,128,128,1,19,");
    time.advance(1500);
    events.ParseReply("DO001D FW 2.14\r");
    time.advance(61250);
    // This truncated reply arrives at 62.75 s of virtual time and is read at 65.35 s.
    events.ParseReply("Logo2,10,");
    time.advance(2600);

    const QJsonObject json = DeviceStateJson(device);
    for (int i = 0; i < kDeviceValueCount; ++i) {
        const DeviceValue value = DeviceValue(i);
        const DeviceReading& reading = device.reading(value);
        const QJsonObject o = json.value(ConfirmedState::Key(value)).toObject();
        SCOPED_TRACE(ConfirmedState::Key(value).toStdString());
        // A value with no report so far must have no confirmedAt key at all.
        if (!reading.everReported()) {
            EXPECT_FALSE(o.contains(QStringLiteral("confirmedAt")));
            continue;
        }
        // The timestamp must match the reading's own confirmedAt exactly, in ISO form with
        // milliseconds.
        EXPECT_EQ(o.value(QStringLiteral("confirmedAt")).toString(),
                  reading.confirmedAt.toString(Qt::ISODateWithMs));
        EXPECT_EQ(o.value(QStringLiteral("ageSeconds")).toInteger(), device.ageSeconds(value));
    }
    // Ages are whole seconds rounded down. The slot, renewed at 62.75 s, gives 2. The firmware,
    // from 1.5 s, gives 63. The take, set only by the first reply at 0 s, gives 65.
    EXPECT_EQ(json[QStringLiteral("slot")][QStringLiteral("ageSeconds")].toInteger(), 2);
    EXPECT_EQ(json[QStringLiteral("firmware")][QStringLiteral("ageSeconds")].toInteger(), 63);
    EXPECT_EQ(json[QStringLiteral("take")][QStringLiteral("ageSeconds")].toInteger(), 65);
}

} // namespace
