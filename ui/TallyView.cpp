/*
 * Shows the on-air tally as a coloured frame. It holds a bold headline and a detail line, an
 * optional LOCKED badge, and a thumbnail of the logo on air. show maps an OnAirTally and the
 * confirmed slot's file to the texts, the palette and the thumbnail, and touches each widget only
 * when its value changes. setLocked toggles the badge. Both show and setLocked end in describe,
 * which puts the spoken line, plus the lock, into the tooltip and the accessible description.
 */
#include "ui/TallyView.h"

#include "ui/ControlWidgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace hdv::ui {
namespace {

// Stylesheet-style colour names for the frame's Window and WindowText palette roles.
struct Look {
    const char* background;
    const char* text;
};

Look lookOf(OnAirTally::State state) {
    switch (state) {
    case OnAirTally::State::OnAir:
        return {"#c00000", "#ffffff"};
    case OnAirTally::State::OffAir:
        return {"#2e5e2e", "#ffffff"};
    case OnAirTally::State::Pending:
        return {"#d08000", "#000000"};
    case OnAirTally::State::Unknown:
        return {"#808080", "#ffffff"};
    }
    // Reached only for a state value outside the listed enumerators.
    return {"#808080", "#ffffff"};
}

} // namespace

TallyView::TallyView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("onAirTally"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("lblTally"));
    QFont big = m_headline->font();
    big.setBold(true);
    // pixelSize() is -1 when the font was set in points, which gives 16 px; a 12 px font gives 18
    // px.
    big.setPixelSize(big.pixelSize() > 0 ? big.pixelSize() * 3 / 2 : 16);
    m_headline->setFont(big);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("lblTallyDetail"));
    // A long logo name must not widen the window: the detail takes the room it is given (the whole text is
    // in the tooltip).
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_locked = new QLabel(QStringLiteral("LOCKED"), this);
    m_locked->setObjectName(QStringLiteral("lblTallyLocked"));
    m_locked->setFont(big);
    m_locked->setStyleSheet(
        QStringLiteral("QLabel { color: #000000; background: #ffd000; padding: 0 4px; }"));
    m_locked->setAlignment(Qt::AlignCenter);
    m_locked->setVisible(false);
    m_thumbnail = new PictureView(this);
    m_thumbnail->setObjectName(QStringLiteral("picTally"));
    m_thumbnail->setKeepAspect(true);
    m_thumbnail->setFixedSize(64, 32);
    // Retaining size when hidden keeps the row's layout steady when the thumbnail appears or goes.
    QSizePolicy keepRoom = m_thumbnail->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_thumbnail->setSizePolicy(keepRoom);
    m_thumbnail->setVisible(false);
    // Room for the longest of the fixed texts from the start: the window is sized once, when it opens.
    int headlineRoom = 0;
    // The widest of these headlines in the big font becomes the minimum width of both labels.
    for (const char* text : {"ON AIR", "OFF AIR", "TAKE sent\u2026", "UNKNOWN: no link"})
        headlineRoom = std::max(headlineRoom, QFontMetrics(big).horizontalAdvance(QString::fromUtf8(text)));
    m_headline->setMinimumWidth(headlineRoom);
    m_detail->setMinimumWidth(headlineRoom);
    auto* words = new QVBoxLayout;
    words->setContentsMargins(0, 0, 0, 0);
    words->addWidget(m_headline);
    words->addWidget(m_detail);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addLayout(words, 1);
    row->addWidget(m_locked, 0, Qt::AlignVCenter);
    row->addWidget(m_thumbnail);
    // A screen reader reads the tally as one status line.
    setAccessibleName(QStringLiteral("On-air tally"));
    // m_state is still empty here, so this first call always sets the palette.
    show(OnAirTally{}, {});
}

QString TallyView::headline() const {
    return m_headline->text();
}

void TallyView::show(const OnAirTally& tally, const QString& logoPath) {
    QString detail;
    switch (tally.state) {
    case OnAirTally::State::OnAir:
        detail =
            tally.slot ? QStringLiteral("Logo %1").arg(*tally.slot) : QStringLiteral("Logo not reported");
        if (tally.slot && !logoPath.isEmpty())
            detail += QStringLiteral(" \u00b7 ") + QFileInfo(logoPath).fileName();
        break;
    case OnAirTally::State::OffAir:
        detail = QStringLiteral("confirmed by the device");
        break;
    case OnAirTally::State::Pending:
        detail = QStringLiteral("waiting for the device");
        break;
    case OnAirTally::State::Unknown:
        // Only the bare headline "UNKNOWN" means nothing was reported; any longer Unknown
        // headline, such as one with a reason, reads as not confirmed.
        detail = tally.headline == QLatin1String("UNKNOWN") ? QStringLiteral("not reported yet")
                                                            : QStringLiteral("not confirmed by the device");
        break;
    }
    if (m_headline->text() != tally.headline)
        m_headline->setText(tally.headline);
    // Eliding in the middle keeps the slot number and the file's extension. Before layout the
    // width can be below the minimum, so the larger of the two is used.
    const QString shown = m_detail->fontMetrics().elidedText(
        detail, Qt::ElideMiddle, std::max(m_detail->width(), m_detail->minimumWidth()));
    if (m_detail->text() != shown)
        m_detail->setText(shown);
    // The palette is rebuilt only when the state changes.
    if (m_state != tally.state) {
        m_state = tally.state;
        const Look look = lookOf(tally.state);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(QLatin1String(look.background)));
        colours.setColor(QPalette::WindowText, QColor(QLatin1String(look.text)));
        setPalette(colours);
    }
    // The thumbnail needs all three: on air, a reported slot, and a file path.
    const bool thumbnail = tally.state == OnAirTally::State::OnAir && tally.slot && !logoPath.isEmpty();
    const QString shownPath = thumbnail ? logoPath : QString();
    // An empty path is loaded when the thumbnail goes, so a later return to the same file reloads
    // it.
    if (m_logoPath != shownPath) {
        m_logoPath = shownPath;
        m_thumbnail->loadImage(shownPath);
    }
    // Visibility is checked relative to this frame, so the thumbnail's own flag is compared even
    // while the tally itself is hidden.
    if (m_thumbnail->isVisibleTo(this) != thumbnail)
        m_thumbnail->setVisible(thumbnail);
    // The spoken line keeps the full detail, not the elided text on screen.
    m_spoken = tally.headline + QStringLiteral(", ") + detail;
    describe();
}

void TallyView::setLocked(bool locked) {
    if (m_locked->isVisibleTo(this) != locked)
        m_locked->setVisible(locked);
    describe();
}

bool TallyView::lockedShown() const {
    return m_locked->isVisibleTo(this);
}

void TallyView::describe() {
    // The lock is appended after the tally state, so a screen reader hears the state first.
    const QString spoken = lockedShown() ? m_spoken + QStringLiteral("; air controls LOCKED") : m_spoken;
    if (accessibleDescription() != spoken)
        setAccessibleDescription(spoken);
    if (toolTip() != spoken)
        setToolTip(spoken);
}

} // namespace hdv::ui
