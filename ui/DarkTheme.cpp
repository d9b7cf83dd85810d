/*
 * Switches the whole application between the Fusion style with a fixed dark palette and the style
 * and palette it had before. It stores the choice in the settings and offers it as a checkable
 * action. The starting look is captured once in a function-local static. The constructor takes it
 * before it may apply the dark theme, so the look restored later is never the dark one. set is the
 * one path for a change: it stores the choice, updates the action, applies the look and signals.
 */
#include "ui/DarkTheme.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace hdv::ui {

namespace {

/// The program's own look, taken the first time a theme is made, before any is applied.
struct StartingLook {
    // These initialisers run on the first call of startingLook, reading whatever style and palette
    // the application has at that moment.
    QString style = QApplication::style()->name();
    QPalette palette = QApplication::palette();
};

const StartingLook& startingLook() {
    static const StartingLook look;
    return look;
}

} // namespace

DarkTheme::DarkTheme(Settings& settings, QObject* parent) : QObject(parent), m_settings(settings) {
    // Called only to capture the starting look now, before apply can change it.
    startingLook();
    m_action = new QAction(QStringLiteral("&Dark theme"), this);
    m_action->setObjectName(QStringLiteral("mnuDarkTheme"));
    m_action->setCheckable(true);
    m_action->setToolTip(QStringLiteral("Light text on dark backgrounds, for a dark control room"));
    m_on = m_settings.readTrueTest(settings::DarkTheme);
    // The action is checked before toggled is connected, so restoring the stored state neither
    // writes it back nor applies it a second time.
    m_action->setChecked(m_on);
    // set also checks the action itself, which fires toggled again; set then finds no change and
    // returns, ending the loop.
    connect(m_action, &QAction::toggled, this, [this](bool on) { set(on); });
    if (m_on)
        apply();
}

void DarkTheme::set(bool on) {
    if (m_on == on)
        return;
    m_on = on;
    // The choice is stored before it is applied, so the window starts in it next time.
    m_settings.writeBool(settings::DarkTheme, on);
    m_action->setChecked(on);
    apply();
    Q_EMIT changed(on);
}

void DarkTheme::apply() {
    if (m_on) {
        // Fusion draws every control from the palette, so the whole window follows it; the platform's own
        // style may paint parts in its fixed light colours.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(Palette());
    } else {
        // A fresh style is created by the saved name, since setStyle takes ownership of the style
        // it is given.
        QApplication::setStyle(QStyleFactory::create(startingLook().style));
        QApplication::setPalette(startingLook().palette);
    }
}

QPalette DarkTheme::Palette() {
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor muted(0x8c, 0x8c, 0x8c);
    const QColor highlight(0x2f, 0x6f, 0xc4);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x5c, 0x5c));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
    p.setColor(QPalette::Mid, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, QColor(0x0c, 0x0c, 0x0c));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xf0));
    p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xf0));
    // Disabled text in windows, fields and buttons gets the muted grey so it stays legible yet
    // distinct.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    // A disabled input field takes the window colour, so it no longer looks like a place to type.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

} // namespace hdv::ui
