/*
 * Checks that restoring a stored window placement always leaves the window inside the primary
 * screen's available area. Each case writes a placement into an in-memory settings store and
 * builds a fresh widget with a WindowPlacement over it. It then reads back the geometry. A
 * rectangle that already fits must come back unchanged; any other only has to fit.
 */
#include "ui/WindowPlacement.h"
#include "core/settings/MemorySettingsStore.h"
#include "core/settings/Settings.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <limits>

namespace hdv::ui {
namespace {

/// A stored placement as the window writes it (QWidget::saveGeometry, version 3), with any rectangle.
QString StoredPlacement(const QRect& rect) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Fixing the stream version pins how the QRect and integer fields are encoded.
    stream.setVersion(QDataStream::Qt_4_0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The case's rectangle fills every rectangle field, so whichever one the restore reads, it
    // sees that value.
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << rect << rect << qint32(0) << quint8(0)
           << quint8(0) << qint32(screen.width()) << rect;
    return QString::fromLatin1(bytes.toBase64());
}

// A hand-edited or stale placement opened a 32767 x 32767 window (3.6 GB) or one off every screen. The
// window now stays within the screen's available area, whatever the stored rectangle.
TEST(WindowPlacementRestore, AStoredPlaceIsKeptWithinTheScreen) {
    // The available area, not the full screen geometry, is the bound the placement must respect.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        QRect stored;
    };
    const Case cases[] = {
        {"ordinary", QRect(room.topLeft() + QPoint(40, 30), QSize(400, 300))},
        {"larger than the screen", QRect(room.topLeft(), QSize(100000, 100000))},
        {"running off the right", QRect(room.right() - 50, room.top() + 10, 400, 300)},
        {"far off", QRect(kMax / 2, kMax / 2, 400, 300)},
        {"far off the other way", QRect(kMin / 2, kMin / 2, 400, 300)},
        {"at the ends of the numbers", QRect(QPoint(kMin, kMin), QPoint(kMax, kMax))},
        {"backwards", QRect(QPoint(kMax, kMax), QPoint(kMin, kMin))},
    };
    // Each case gets its own store, settings and window, so no case's placement leaks into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettingsStore store;
        Settings settings(store);
        settings.WriteSetting(QStringLiteral("HDVistrel"), QLatin1String(WindowPlacement::kSection),
                              QStringLiteral("Probe"), StoredPlacement(c.stored));
        QWidget window;
        // A starting size, so a rejected placement still leaves a real window to measure.
        window.resize(320, 200);
        // The placement is applied as it is constructed, and the geometry is read straight after.
        new WindowPlacement(&window, settings, QStringLiteral("Probe"));
        const QRect placed = window.geometry();
        EXPECT_TRUE(room.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        // Only a rectangle that fits must be kept exactly; "larger than the screen" and the
        // extreme cases are checked for containment alone.
        if (room.contains(c.stored)) {
            EXPECT_EQ(placed, c.stored);
        }
    }
}

} // namespace
} // namespace hdv::ui
