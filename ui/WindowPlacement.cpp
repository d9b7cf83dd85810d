#include "ui/WindowPlacement.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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
    return available - QSize(16, 40);
}

WindowPlacement::WindowPlacement(QWidget* window, Settings& settings, const QString& name)
    : QObject(window), m_window(window), m_settings(settings), m_name(name), m_settle(new QTimer(this)) {
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &WindowPlacement::save);
    const QString stored = m_settings.ReadSetting(application(), QLatin1String(kSection), m_name, QString());
    if (!stored.isEmpty()) {
        m_restoring = true;
        m_window->restoreGeometry(QByteArray::fromBase64(stored.toLatin1()));
        m_restoring = false;
    }
    m_window->installEventFilter(this);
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
