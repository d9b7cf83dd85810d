#include "ui/WindowPlacement.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace hdv::ui {

namespace {
constexpr int kSettleMs = 500;

QString application() {
    return QString::fromLatin1(settings::kApplication);
}
} // namespace

namespace {
Settings* g_placementSettings = nullptr;
}

void setPlacementSettings(Settings* settings) {
    g_placementSettings = settings;
}

void rememberPlacement(QWidget* window, const QString& name) {
    if (g_placementSettings)
        new WindowPlacement(window, *g_placementSettings, name);
}

QSize screenRoom(const QWidget* window) {
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(640, 480);
    // The window system adds a frame and a title bar outside the window's own size.
    return available - kWindowFrameAllowance;
}

WindowPlacement::WindowPlacement(QWidget* window, Settings& settings, const QString& name)
    : QObject(window), m_window(window), m_settings(settings), m_name(name), m_settle(new QTimer(this)) {
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &WindowPlacement::save);
    const QString stored = m_settings.ReadSetting(application(), QLatin1String(kSection), m_name, QString());
    if (!stored.isEmpty()) {
        m_restoring = true;
        const QRect initial = m_window->geometry();
        if (m_window->restoreGeometry(QByteArray::fromBase64(stored.toLatin1())))
            keepOnScreen(initial);
        m_restoring = false;
    }
    m_window->installEventFilter(this);
}

void WindowPlacement::keepOnScreen(const QRect& initial) {
    // The stored place is only a wish: a size beyond the screen would take gigabytes of window buffer, and
    // a place on no screen (a screen since unplugged, or a hand-edited value) would hide the window.
    const QRect placed = m_window->geometry();
    const QScreen* screen = nullptr;
    for (const QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->availableGeometry().intersects(placed)) {
            screen = candidate;
            break;
        }
    }
    if (!screen) {
        m_window->setWindowState(Qt::WindowNoState);
        m_window->setGeometry(initial);
        m_window->setAttribute(Qt::WA_Moved, false);
        return;
    }
    const QRect room = screen->availableGeometry();
    // A stored rectangle can span the whole int range: its extent is taken in 64 bits, where QRect's own
    // width() would overflow; a backwards or empty one keeps the window's own size.
    const QSize bound = screenRoom(m_window);
    const auto extent = [](int first, int last, int most, int own) {
        const qint64 span = qint64(last) - qint64(first) + 1;
        return int(std::min<qint64>(span > 0 ? span : own, most));
    };
    const QSize size = QSize(extent(placed.left(), placed.right(), bound.width(), initial.width()),
                             extent(placed.top(), placed.bottom(), bound.height(), initial.height()))
                           .expandedTo(m_window->minimumSize());
    const int x = std::clamp(placed.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    const int y = std::clamp(placed.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    const QRect kept(QPoint(x, y), size);
    if (kept != placed)
        m_window->setGeometry(kept);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && !m_restoring) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                m_settle->start();
            break;
        case QEvent::Hide:
            if (m_settle->isActive()) {
                m_settle->stop();
                save();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::save() {
    const QString text = QString::fromLatin1(m_window->saveGeometry().toBase64());
    if (m_settings.ReadSetting(application(), QLatin1String(kSection), m_name, QString()) != text)
        m_settings.WriteSetting(application(), QLatin1String(kSection), m_name, text);
}

} // namespace hdv::ui
