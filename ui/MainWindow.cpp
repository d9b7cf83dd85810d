#include "ui/MainWindow.h"

#include "app/program/Vistrel.h"
#include "control/ControlPanel.h"
#include "control/ModelSelection.h"
#include "control/OnAirTally.h"
#include "core/Logging.h"
#include "core/messages/MessageLog.h"
#include "image/ColourSettings.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "image/PixelConversion.h"
#include "image/PreviewCommands.h"
#include "image/VerifiedDownload.h"
#include "link/ConfirmedState.h"
#include "schedule/ClockDrift.h"
#include "schedule/DeviceClock.h"
#include "schedule/DstSetup.h"
#include "schedule/GpiSetup.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/TakeScheduler.h"
#include "schedule/TimingUpload.h"
#include "ui/AboutWindow.h"
#include "ui/AccessibleOptions.h"
#include "ui/AirLock.h"
#include "ui/ClockWindowDialog.h"
#include "ui/ControlHelp.h"
#include "ui/ControlWidgets.h"
#include "ui/DarkTheme.h"
#include "ui/FocusMarkedScrollBar.h"
#include "ui/FormBinder.h"
#include "ui/GpiWindowDialog.h"
#include "ui/MainStatusBar.h"
#include "ui/MenuBinder.h"
#include "ui/MessageLogWindow.h"
#include "ui/OnAirView.h"
#include "ui/PreviewPane.h"
#include "ui/ScheduleEditorWindow.h"
#include "ui/ScheduleHelpWindow.h"
#include "ui/SlotHoldingView.h"
#include "ui/SlotHoldings.h"
#include "ui/StaleMarks.h"
#include "ui/TallyView.h"
#include "ui/TerminalWindow.h"
#include "ui/Twips.h"
#include "ui/VerifyResultWindow.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hdv::ui {

namespace {

// The form's labels were measured for an 8-point dialog font, which is 11 pixels high at 96 dpi.
constexpr int kFormFontPixels = 11;

QString indexed(const char* name, std::size_t index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

template <class W> W* named(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

/// A layout without margins, for rows and columns inside the window's own margins.
template <class L> L* tight(L* layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

MainWindow::MainWindow(Vistrel& vistrel, QWidget* parent)
    : QMainWindow(parent), m_vistrel(vistrel), m_form(vistrel.form()) {
    setObjectName(QStringLiteral("frmVistrel4"));
    InstallAccessibleOptions();
    // What the operator must always see, TAKE with its tally and any transfer with its cancel button, lies
    // above and below a scroll area; the rest of the controls scroll, so the window can be made smaller
    // than they need (at a large scale, on a small screen) without clipping any of them.
    m_frame = named<QWidget>(this, QStringLiteral("frame"));
    QFont font = m_frame->font();
    font.setPixelSize(kFormFontPixels);
    m_frame->setFont(font);
    m_scroll = named<QScrollArea>(m_frame, QStringLiteral("clientScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_central = named<QWidget>(m_scroll, QStringLiteral("client"));
    m_scroll->setWidget(m_central);
    setCentralWidget(m_frame);

    // After the operator's own events every widget is reconciled with the form, even where the form did not
    // change: the operator may have left a widget showing something the core put back.
    m_holdings = std::make_unique<SlotHoldings>(m_vistrel);
    m_controls = std::make_unique<FormBinder>([this] { renderAll(); }, FormBinder::Placement::ByLayout);
    m_menus = std::make_unique<MenuBinder>(menuBar(), m_form.menus, [this] { renderAll(); });
    QWidget* air = buildAirArea();
    QWidget* transfer = buildControls();
    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(air);
    column->addWidget(m_scroll, 1);
    column->addWidget(transfer);
    m_status = new MainStatusBar(m_vistrel, this);
    m_status->describeLinkOn(m_controls->widget(&m_form.link.txtCom));
    setStatusBar(m_status);
    wireHandlers();
    addOperatorAids();
    addAirLock();

    connect(&m_vistrel, &Vistrel::changed, this, &MainWindow::render);
    connect(&m_vistrel, &Vistrel::closeRequested, this, &MainWindow::close);
    render();
    // The first size shows every control without scrolling, within the screen (a scroll area's own size
    // hint is capped); the remembered one replaces it.
    const QSize client = m_central->sizeHint();
    const int fixedHeight = air->sizeHint().height() + transfer->sizeHint().height() + 2 * column->spacing() +
                            menuBar()->sizeHint().height() + statusBar()->minimumSizeHint().height();
    const QSize whole(
        std::max({client.width(), air->minimumSizeHint().width(), transfer->minimumSizeHint().width()}) +
            2 * m_scroll->frameWidth(),
        fixedHeight + client.height() + 2 * m_scroll->frameWidth());
    resize(whole.expandedTo(minimumSizeHint()).boundedTo(screenRoom(this)));
    setPlacementSettings(&m_vistrel.settings());
    m_placement = std::make_unique<WindowPlacement>(this, m_vistrel.settings(), QStringLiteral("MainWindow"));
}

MainWindow::~MainWindow() {
    // The windows opened after this one no longer have its settings to remember their places in.
    setPlacementSettings(nullptr);
}

void MainWindow::setPortNames(std::function<QString(int)> deviceOf) {
    m_status->setPortNames(std::move(deviceOf));
    m_status->render();
}

void MainWindow::addPermanentStatusWidget(QWidget* widget) {
    m_status->addPermanentWidget(widget);
}

VerifyResultWindow& MainWindow::verifyResult() {
    if (!m_verifyResult)
        m_verifyResult = new VerifyResultWindow(this);
    return *m_verifyResult;
}

void MainWindow::showVerifyResult() {
    const VerifiedDownload& verified = m_vistrel.verifiedDownload();
    const std::optional<VerifyResult>& result = verified.lastResult();
    if (result && result->kind == VerifyResult::Kind::Differs)
        verifyResult().showResult(m_vistrel.download().lastSent().slot, *result);
}

MessageLogWindow& MainWindow::messageLog() {
    if (!m_log)
        m_log = new MessageLogWindow(m_vistrel.messages(), m_vistrel.settings(), this);
    return *m_log;
}

QWidget* MainWindow::buildAirArea() {
    FormBinder& b = *m_controls;
    ControlPanelForm& p = m_form.panel;
    auto* area = named<QWidget>(m_frame, QStringLiteral("airArea"));
    auto* top = new QHBoxLayout(area);
    top->setContentsMargins(9, 6, 9, 0);
    auto* take = named<QPushButton>(area, QStringLiteral("optTAKE"));
    take->setMinimumSize(toPixels(1200), toPixels(480));
    b.bind(take, p.optTAKE);
    top->addWidget(take);
    auto* standard = tight(new QVBoxLayout);
    for (std::size_t i = 0; i < p.NTSC_PAL.size(); ++i) {
        auto* option = named<QRadioButton>(area, indexed("NTSC_PAL", i));
        b.bind(option, p.NTSC_PAL[i]);
        standard->addWidget(option);
    }
    top->addLayout(standard);
    auto* running = tight(new QVBoxLayout);
    for (auto [name, label] : {std::pair{"lblRunning", &p.lblRunning}, std::pair{"lblDemo", &p.lblDemo}}) {
        auto* w = named<QLabel>(area, QLatin1String(name));
        b.bind(w, *label);
        running->addWidget(w);
    }
    top->addLayout(running);
    // The tally takes the rest of the row; its words are cut to it, so they never widen the window.
    m_tally = new TallyView(area);
    top->addWidget(m_tally, 1);
    return area;
}

QWidget* MainWindow::buildControls() {
    FormBinder& b = *m_controls;
    QWidget* c = m_central;
    auto* grid = new QGridLayout(c);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    // Logo strip: one column per slot of the page shown, each slot with its option, scheduler marker,
    // thumbnail of its logo and file name, and under them what the device holds in that slot.
    LogoStripForm& strip = m_form.strip;
    auto* stripBox = named<QGroupBox>(c, QStringLiteral("fraLogoSelect"));
    b.bind(stripBox, strip.fraLogoSelect);
    auto* stripGrid = new QGridLayout(stripBox);
    for (int column = 0; column < 4; ++column)
        stripGrid->setColumnStretch(column, 1);
    for (std::size_t n = 1; n <= std::size_t(kStripButtons); ++n) {
        const int column = int(n - 1) % 4;
        const int row = int(n - 1) / 4 * 4;
        auto* head = tight(new QHBoxLayout);
        auto* option = named<QRadioButton>(stripBox, indexed("optLOGO", n));
        b.bind(option, strip.optLOGO[n]);
        head->addWidget(option);
        auto* marker = named<ShapeView>(stripBox, indexed("Shape1", n));
        marker->setFixedSize(toPixels(300), toPixels(120));
        b.bind(marker, strip.Shape1[n]);
        head->addWidget(marker);
        head->addStretch(1);
        stripGrid->addLayout(head, row, column);
        auto* thumbnail = named<PictureView>(stripBox, indexed("thumbnail", n));
        thumbnail->setKeepAspect(true);
        thumbnail->setFixedHeight(toPixels(360));
        thumbnail->setMinimumWidth(toPixels(1080));
        thumbnail->setVisible(false);
        m_thumbnails[n] = thumbnail;
        // The slot the device has on air, as it confirmed: a mark over the corner of its logo, so that the
        // strip keeps its size whatever is on air.
        auto* onAir = named<QLabel>(thumbnail, indexed("lblOnAirMark", n));
        onAir->setText(QStringLiteral("ON AIR"));
        onAir->setStyleSheet(QStringLiteral("QLabel { color: white; background: #c00000; font-weight: bold; "
                                            "padding: 0 3px; }"));
        onAir->setAccessibleName(QStringLiteral("Logo %1 is on air").arg(n));
        onAir->adjustSize();
        onAir->move(0, 0);
        onAir->setVisible(false);
        m_onAirMarks[n] = onAir;
        stripGrid->addWidget(thumbnail, row + 1, column);
        auto* name = named<QLabel>(stripBox, indexed("lblLogoName", n));
        b.bind(name, strip.lblLogoName[n]);
        stripGrid->addWidget(name, row + 2, column);
        auto* holding = new SlotHoldingView(int(n), stripBox);
        holding->setVisible(false);
        m_holdings->add(int(n), holding, option);
        stripGrid->addWidget(holding, row + 3, column);
    }
    grid->addWidget(stripBox, 0, 0);

    m_preview = new PreviewPane(c);
    {
        auto* large = named<PictureView>(m_preview, QStringLiteral("picPicture1"));
        b.bind(large, strip.picPicture1);
        m_preview->setLarge(large, &strip.picPicture1);
    }
    for (std::size_t n = 1; n <= std::size_t(kStripButtons); ++n) {
        auto* view = named<PictureView>(m_preview, indexed("picPicture2", n));
        b.bind(view, strip.picPicture2[n]);
        m_preview->addSlot(view, &strip.picPicture2[n]);
    }
    // Above the preview the switch between the file, the on-air picture and their difference; under it
    // the difference figures.
    m_onAir =
        new OnAirView(m_vistrel.state(), m_vistrel.deviceModel(),
                      {m_form.strip, m_form.panel.NEGATE, m_form.transfer.optRGB}, m_vistrel.settings(), c);
    {
        std::vector<PictureView*> slotViews(std::size_t(kStripButtons) + 1, nullptr);
        for (std::size_t n = 1; n <= std::size_t(kStripButtons); ++n)
            slotViews[n] = m_preview->findChild<PictureView*>(indexed("picPicture2", n));
        m_onAir->setPictures(m_preview->findChild<PictureView*>(QStringLiteral("picPicture1")), slotViews,
                             std::vector<PictureView*>(m_thumbnails.begin(), m_thumbnails.end()));
        auto* column = tight(new QVBoxLayout);
        column->addWidget(m_onAir);
        column->addWidget(m_preview, 1);
        column->addWidget(m_onAir->figuresLabel());
        m_onAirAssumes = named<QLabel>(c, QStringLiteral("lblOnAirAssumes"));
        m_onAirAssumes->setWordWrap(true);
        m_onAirAssumes->setVisible(false);
        column->addWidget(m_onAirAssumes);
        grid->addLayout(column, 1, 0);
        connect(m_onAir, &OnAirView::changed, this, [this] { renderAll(); });
    }

    // The control panel, top to bottom as the operator works it.
    ControlPanelForm& p = m_form.panel;
    auto* panel = tight(new QVBoxLayout);
    b.bind(named<QLabel>(c, QStringLiteral("RORU_mode")), strip.RORU_mode);
    panel->addWidget(b.widget(&strip.RORU_mode));
    {
        const struct {
            const char* caption;
            Label* label;
            ScrollBar* bar;
            const char* barName;
            Label* value;
            const char* valueName;
        } rows[] = {
            {"INTENSITY", &p.INTENSITY, &p.hscrIntensity, "hscrIntensity", &p.lblIntensity, "lblIntensity"},
            {"lblMixCaption", &p.lblMixCaption, &p.hscrMix, "hscrMix", &p.lblRatio, "lblRatio"},
            {"lblFadeCaption", &p.lblFadeCaption, &p.hscrFade, "hscrFade", &p.lblFade, "lblFade"},
            {"Label6", &p.Label6, &p.hscrTimeOn, "hscrTimeOn", &p.lblOnTime, "lblOnTime"},
            {"Label7", &p.Label7, &p.hscrTimeInt, "hscrTimeInt", &p.lblCycTime, "lblCycTime"},
        };
        auto* sliders = tight(new QGridLayout);
        sliders->setColumnStretch(1, 1);
        int row = 0;
        for (const auto& r : rows) {
            auto* caption = named<QLabel>(c, QLatin1String(r.caption));
            b.bind(caption, *r.label);
            auto* bar = named<FocusMarkedScrollBar>(c, QLatin1String(r.barName));
            bar->setOrientation(Qt::Horizontal);
            // The sliders take the keyboard: arrows for a step, Page Up and Down for a page.
            bar->setFocusPolicy(Qt::StrongFocus);
            // A scroll bar's keys run backwards by default; a slider's left arrow lowers the value.
            bar->setInvertedControls(false);
            bar->setMinimumWidth(toPixels(1400));
            b.bind(bar, *r.bar);
            caption->setBuddy(bar);
            auto* value = named<QLabel>(c, QLatin1String(r.valueName));
            value->setMinimumWidth(toPixels(780));
            b.bind(value, *r.value);
            sliders->addWidget(caption, row, 0);
            sliders->addWidget(bar, row, 1);
            sliders->addWidget(value, row, 2);
            ++row;
        }
        auto* percent = named<QLabel>(c, QStringLiteral("Label3"));
        b.bind(percent, p.Label3);
        sliders->addWidget(percent, 0, 3);
        panel->addLayout(sliders);
    }
    {
        auto* position = tight(new QGridLayout);
        auto* hCaption = named<QLabel>(c, QStringLiteral("lblHposCaption"));
        auto* vCaption = named<QLabel>(c, QStringLiteral("lblVposCaption"));
        auto* h = named<QLineEdit>(c, QStringLiteral("txtHPOS"));
        auto* v = named<QLineEdit>(c, QStringLiteral("txtVPOS"));
        for (QLineEdit* box : {h, v})
            box->setMaximumWidth(toPixels(900));
        b.bind(hCaption, p.lblHposCaption);
        b.bind(vCaption, p.lblVposCaption);
        b.bind(h, p.txtHPOS);
        b.bind(v, p.txtVPOS);
        hCaption->setBuddy(h);
        vCaption->setBuddy(v);
        position->addWidget(hCaption, 0, 0);
        position->addWidget(vCaption, 0, 1);
        position->addWidget(h, 1, 0);
        position->addWidget(v, 1, 1);
        auto* negate = named<QCheckBox>(c, QStringLiteral("NEGATE"));
        b.bind(negate, p.NEGATE);
        position->addWidget(negate, 1, 2);
        position->setColumnStretch(3, 1);
        panel->addLayout(position);
    }
    b.bind(named<QLabel>(c, QStringLiteral("lblImageSettings")), strip.lblImageSettings);
    panel->addWidget(b.widget(&strip.lblImageSettings));
    b.bind(named<QLabel>(c, QStringLiteral("lblImgSize")), strip.lblImgSize);
    panel->addWidget(b.widget(&strip.lblImgSize));
    TransferForm& t = m_form.transfer;
    {
        auto* dataType = named<QGroupBox>(c, QStringLiteral("fraDataType"));
        b.bind(dataType, t.fraDataType);
        auto* options = new QHBoxLayout(dataType);
        for (std::size_t i = 0; i < t.optRGB.size(); ++i) {
            auto* option = named<QRadioButton>(dataType, indexed("optRGB", i));
            b.bind(option, t.optRGB[i]);
            options->addWidget(option);
        }
        options->addStretch(1);
        panel->addWidget(dataType);
    }
    panel->addStretch(1);
    grid->addLayout(panel, 0, 1, 2, 1);

    LinkStatusForm& l = m_form.link;
    {
        auto* row = tight(new QHBoxLayout);
        auto* portCaption = named<QLabel>(c, QStringLiteral("lblPortCaption"));
        portCaption->setText(QStringLiteral("Port:"));
        auto* port = named<QLineEdit>(c, QStringLiteral("txtCom"));
        port->setFixedWidth(toPixels(720));
        b.bind(port, l.txtCom);
        portCaption->setBuddy(port);
        row->addWidget(portCaption);
        row->addWidget(port);
        auto* copyright = named<QLabel>(c, QStringLiteral("lblCopyRight"));
        b.bind(copyright, l.lblCopyRight);
        row->addWidget(copyright, 1);
        auto* firmware = named<QLabel>(c, QStringLiteral("lblFirmware"));
        b.bind(firmware, l.lblFirmware);
        row->addWidget(firmware, 1);
        auto* time = named<QLabel>(c, QStringLiteral("lblCurrentTime"));
        b.bind(time, l.lblCurrentTime);
        row->addWidget(time);
        auto* drift = named<QLabel>(c, QStringLiteral("lblClockDrift"));
        b.bind(drift, l.lblClockDrift);
        row->addWidget(drift);
        grid->addLayout(row, 3, 0, 1, 2);
    }
    {
        // The raw-traffic labels: shown as the "Show Dialog" window height asks.
        m_diagnosticArea = named<QWidget>(c, QStringLiteral("diagnosticArea"));
        auto* row = tight(new QHBoxLayout(m_diagnosticArea));
        const struct {
            const char* name;
            Label* label;
            int stretch;
        } labels[] = {{"lblDiagSend", &l.lblDiagSend, 3},
                      {"lblDiag", &l.lblDiag, 2},
                      {"lblSCount", &l.lblSCount, 0},
                      {"lblCount", &l.lblCount, 0}};
        for (const auto& entry : labels) {
            auto* w = named<QLabel>(m_diagnosticArea, QLatin1String(entry.name));
            b.bind(w, *entry.label);
            row->addWidget(w, entry.stretch);
        }
        grid->addWidget(m_diagnosticArea, 4, 0, 1, 2);
    }

    // The error frame floats over the preview; it is placed when it appears.
    ErrorFrameForm& e = m_form.error;
    m_errorFrame = named<QGroupBox>(c, QStringLiteral("frameError"));
    b.bind(m_errorFrame, e.frameError);
    auto* errorLayout = new QVBoxLayout(m_errorFrame);
    auto* message = named<QLabel>(m_errorFrame, QStringLiteral("lblErrMsg"));
    b.bind(message, e.lblErrMsg);
    errorLayout->addWidget(message, 1);
    auto* ok = named<QPushButton>(m_errorFrame, QStringLiteral("cmdErrOK"));
    b.bind(ok, e.cmdErrOK);
    errorLayout->addWidget(ok, 0, Qt::AlignHCenter);

    // The transfer's progress has a row of its own that nothing else uses: status, bar with percent,
    // bytes, time left and the cancel button.
    // It stays in view below the scrolling controls.
    auto* area = named<QWidget>(m_frame, QStringLiteral("transferArea"));
    {
        auto* row = new QHBoxLayout(area);
        row->setContentsMargins(9, 0, 9, 3);
        LinkStatusForm& l = m_form.link;
        auto* status = named<QLabel>(area, QStringLiteral("lblUpLoadStatus"));
        status->setMinimumWidth(toPixels(1800));
        b.bind(status, l.lblUpLoadStatus);
        row->addWidget(status, 1);
        auto* progress = named<QProgressBar>(area, QStringLiteral("ProgressBar1"));
        progress->setMinimumWidth(toPixels(1500));
        auto* remaining = named<QLabel>(area, QStringLiteral("ProgressBar1Text"));
        m_transferBytes = named<QLabel>(area, QStringLiteral("ProgressBar1Bytes"));
        b.bind(progress, remaining, t.ProgressBar1);
        progress->setTextVisible(true);
        row->addWidget(progress, 1);
        row->addWidget(m_transferBytes);
        row->addWidget(remaining);
        auto* cancel = named<QPushButton>(area, QStringLiteral("btn_download"));
        b.bind(cancel, t.btn_download);
        row->addWidget(cancel);
        // The row keeps its height while idle, so the window does not jump when a transfer starts.
        for (QWidget* w : std::initializer_list<QWidget*>{progress, remaining, m_transferBytes, cancel}) {
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            w->setSizePolicy(policy);
        }
        m_transferBytes->setVisible(false);
        // Room for the longest texts from the start, so the row never grows during a transfer.
        const QFontMetrics metrics(area->font());
        m_transferBytes->setMinimumWidth(
            metrics.horizontalAdvance(QStringLiteral("999,999 of 999,999 bytes")));
        remaining->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("0:00:00 remaining")));
    }
    return area;
}

// Every operator event the core handles today; each further one is a line here.
void MainWindow::wireHandlers() {
    Vistrel& v = m_vistrel;
    MenuBarForm& menu = m_form.menus;
    ControlPanelForm& panel = m_form.panel;
    LogoStripForm& strip = m_form.strip;
    // Panel and model handlers run through handle(), which reports their failures and renders afterwards.
    const auto onPanel = [&v](void (ControlPanel::*handler)()) {
        return [&v, handler] { v.handle([&v, handler] { (v.panel().*handler)(); }); };
    };
    const auto onPanelIndex = [&v](void (ControlPanel::*handler)(int)) {
        return [&v, handler](int i) { v.handle([&v, handler, i] { (v.panel().*handler)(i); }); };
    };

    m_menus->wire(menu.mnuCOMsel, [&v](int i) { v.mnuCOMsel_Click(i); });
    m_menus->wire(menu.mnuCOM_begin, [&v] { v.mnuCOM_begin_Click(); });
    m_menus->wire(menu.mnuCOMother, [&v] { v.mnuCOMother_Click(); });
    m_menus->wire(menu.mnuExit, [&v] { v.mnuExit_Click(); });
    m_menus->wire(menu.mnuLogoSel, onPanelIndex(&ControlPanel::mnuLogoSel_Click));
    m_menus->wire(menu.mnuShowMode, onPanelIndex(&ControlPanel::mnuShowMode_Click));
    m_menus->wire(menu.mnuPanelLock, onPanel(&ControlPanel::mnuPanelLock_Click));
    m_menus->wire(menu.mnuSetQXx, [&v](int i) { v.handle([&v, i] { v.models().mnuSetQXx_Click(i); }); });
    m_menus->wire(menu.mnuDiagTools, [&v] { v.handle([&v] { v.models().mnuDiagTools_Click(); }); });
    m_menus->wire(menu.mnuCopyright, [&v] { v.mnuCopyright_Click(); });
    const auto run = [&v](auto handler) {
        return [&v, handler] { v.handle([&v, handler] { handler(v); }); };
    };
    m_menus->wire(menu.mnuOpenLogoFile, run([](Vistrel& p) { p.loader().mnuOpenLogoFile_Click(); }));
    m_menus->wire(menu.mnuRecentFile,
                  [&v](int i) { v.handle([&v, i] { v.loader().mnuRecentFile_Click(i); }); });
    m_menus->wire(menu.mnu_Transparent, run([](Vistrel& p) { p.colourSettings().mnu_Transparent_Click(); }));
    m_menus->wire(menu.mnu_set_1bit_color,
                  run([](Vistrel& p) { p.colourSettings().mnu_set_1bit_color_Click(); }));
    m_controls->onClick(m_form.transfer.optRGB,
                        [&v](int i) { v.handle([&v, i] { v.conversion().optRGB_Click(i); }); });
    m_menus->wire(menu.mnuScheduleOnOff, run([](Vistrel& p) { p.scheduler().mnuScheduleOnOff_Click(); }));
    m_menus->wire(menu.mnu_send_timing_schedule,
                  run([](Vistrel& p) { p.timingUpload().mnu_send_timing_schedule_Click(); }));
    m_menus->wire(menu.mnu_send_time_date,
                  run([](Vistrel& p) { p.deviceClock().mnu_send_time_date_Click(); }));
    m_menus->wire(menu.MnuClockSlider, run([](Vistrel& p) { p.deviceClock().MnuClockSlider_Click(); }));
    m_menus->wire(menu.mnu_dst_setup, run([](Vistrel& p) { p.dst().mnu_dst_setup_Click(); }));
    m_menus->wire(menu.mnu_GPI_Setup, run([](Vistrel& p) { p.gpi().mnu_GPI_Setup_Click(); }));
    m_menus->wire(menu.mnuDownloadLogotoRam, run([](Vistrel& p) { p.verifiedDownload().sendLogo(); }));
    // The download runs on after its menu entry has returned; its verification is shown when it ends.
    connect(&v.verifiedDownload(), &VerifiedDownload::finished, this, [this] { showVerifyResult(); });
    m_menus->wire(menu.mnuVerifyAfterDownload,
                  run([](Vistrel& p) { p.verifiedDownload().mnuVerifyAfterDownload_Click(); }));
    m_menus->wire(menu.mnuXilinxLogo, run([](Vistrel& p) { p.download().mnuXilinxLogo_Click(); }));
    m_menus->wire(menu.mnu_Erase_RORU_Logo,
                  run([](Vistrel& p) { p.download().mnu_Erase_RORU_Logo_Click(); }));
    m_menus->wire(menu.mnuUpLoadLogo, run([](Vistrel& p) { p.upload().mnuUpLoadLogo_Click(); }));
    m_menus->wire(menu.mnuZoom, run([](Vistrel& p) { p.preview().mnuZoom_Click(); }));
    m_menus->wire(menu.mnuPaintBrush, run([](Vistrel& p) { p.preview().mnuPaintBrush_Click(); }));
    m_controls->onClick(m_form.transfer.btn_download, run([](Vistrel& p) { p.verifiedDownload().cancel(); }));
    m_menus->wire(menu.mnuScheduleEdit,
                  [&v](int i) { v.handle([&v, i] { v.scheduleMenu().mnuScheduleEdit_Click(i); }); });
    m_menus->wire(menu.MnuSyncSlider, run([](Vistrel& p) { p.scheduleMenu().MnuSyncSlider_Click(); }));
    // The modal windows the core opens. The busy pointer is drawn before the editor takes over.
    const ScheduleEditorLinks scheduleLinks{[](QWidget* parent) { ScheduleHelpWindow::open(parent); },
                                            [&v](QWidget* parent) { AboutWindow::open(v, parent); }};
    v.setWindowHooks({[this, &v](ClockWindow& clock) {
                          ShowClockWindow(clock, this, [&v] {
                              return ClockDriftMonitor::Comparison(v.pcClock().now(), v.clockDrift().last());
                          });
                      },
                      [this](GpiWindow& gpi) { ShowGpiWindow(gpi, this); },
                      [this, scheduleLinks](ScheduleEditor& editor) {
                          render();
                          ShowScheduleEditor(editor, scheduleLinks, this);
                      }});
    m_menus->wire(menu.mnuDiagSub, [&v](int i) { v.mnuDiagSub_Click(i); });
    m_menus->wire(menu.mnuTerm, [&v] { v.mnuTerm_Click(); });
    m_menus->wire(menu.mnuUserGuide, [&v] { v.mnuUserGuide_Click(); });
    m_menus->wire(menu.mnuAbout, [this, &v] { AboutWindow::open(v, this); });
    // The terminal window lives as long as this one and shows itself when the core opens the terminal.
    new TerminalWindow(v, this);

    m_controls->onChange(m_form.link.txtCom, [&v] { v.txtCom_Change(); });
    m_controls->onClick(m_form.error.cmdErrOK, [&v] { v.cmdErrOK_Click(); });

    m_controls->onClick(panel.optTAKE, onPanel(&ControlPanel::optTAKE_Click));
    m_controls->onClick(strip.optLOGO, onPanelIndex(&ControlPanel::optLOGO_Click));
    m_controls->onClick(panel.NTSC_PAL, onPanelIndex(&ControlPanel::NTSC_PAL_Click));
    m_controls->onClick(panel.NEGATE, onPanel(&ControlPanel::NEGATE_Click));
    m_controls->onScroll(panel.hscrFade, onPanel(&ControlPanel::hscrFade_Scroll));
    m_controls->onChange(panel.hscrFade, onPanel(&ControlPanel::hscrFade_Change));
    m_controls->onScroll(panel.hscrMix, onPanel(&ControlPanel::hscrMix_Scroll));
    m_controls->onChange(panel.hscrMix, onPanel(&ControlPanel::hscrMix_Change));
    m_controls->onScroll(panel.hscrIntensity, onPanel(&ControlPanel::hscrIntensity_Scroll));
    m_controls->onChange(panel.hscrIntensity, onPanel(&ControlPanel::hscrIntensity_Change));
    m_controls->onScroll(panel.hscrTimeOn, onPanel(&ControlPanel::hscrTimeOn_Scroll));
    m_controls->onChange(panel.hscrTimeOn, onPanel(&ControlPanel::hscrTimeOn_Change));
    m_controls->onScroll(panel.hscrTimeInt, onPanel(&ControlPanel::hscrTimeInt_Scroll));
    m_controls->onChange(panel.hscrTimeInt, onPanel(&ControlPanel::hscrTimeInt_Change));
    m_controls->onClick(panel.txtVPOS, onPanel(&ControlPanel::txtVPOS_Click));
    m_controls->onKeyUp(panel.txtVPOS, [run = onPanel(&ControlPanel::txtVPOS_KeyUp)](int, int) { run(); });
    m_controls->onClick(panel.txtHPOS, onPanel(&ControlPanel::txtHPOS_Click));
    m_controls->onKeyUp(panel.txtHPOS, [run = onPanel(&ControlPanel::txtHPOS_KeyUp)](int, int) { run(); });
    m_controls->onMouse(strip.picPicture2, [&v](int slot, const PictureMouse& mouse) {
        v.handle([&v, slot, mouse] {
            switch (mouse.kind) {
            case PictureMouse::Kind::Down:
                v.panel().picPicture2_MouseDown(slot, mouse.x, mouse.y);
                break;
            case PictureMouse::Kind::Move:
                v.panel().picPicture2_MouseMove(slot, mouse.x, mouse.y);
                break;
            case PictureMouse::Kind::Up:
                v.panel().picPicture2_MouseUp(slot, mouse.x, mouse.y);
                break;
            }
        });
    });
}

void MainWindow::addOperatorAids() {
    // Standard shortcuts where they fit. TAKE has none: going on air takes a deliberate act.
    m_menus->action(m_form.menus.mnuOpenLogoFile)->setShortcut(QKeySequence::Open);
    m_menus->action(m_form.menus.mnuExit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The message log is the program's own window, not a menu item of the form: it follows the Help menu's
    // entries.
    QMenu* help = m_menus->menu(m_form.menus.mnuHelp);
    help->addSeparator();
    m_logAction = help->addAction(QStringLiteral("&Message Log"));
    m_logAction->setObjectName(QStringLiteral("mnuMessageLog"));
    m_logAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(m_logAction, &QAction::triggered, this, [this] { messageLog().open(); });
    connect(m_status, &MainStatusBar::messageClicked, this,
            [this](quint64 entry) { messageLog().openAt(entry); });

    DescribeControls(this);
    for (QRadioButton* option : m_central->findChildren<QRadioButton*>())
        MakeArrowKeysChoose(option);
}

void MainWindow::addAirLock() {
    m_airLock = new AirLock(m_vistrel.settings(), m_vistrel.ask(), this);
    // The lock is how this station's window behaves, so it sits in a menu of its own before Help.
    auto* view = new QMenu(QStringLiteral("&View"), this);
    view->setObjectName(QStringLiteral("mnuView"));
    view->addAction(m_airLock->action());
    m_darkTheme = new DarkTheme(m_vistrel.settings(), this);
    view->addAction(m_darkTheme->action());
    // Colours the window draws itself (the strip's thumbnails, the tally) follow the new palette.
    connect(m_darkTheme, &DarkTheme::changed, this, [this] { renderAll(); });
    menuBar()->insertMenu(m_menus->action(m_form.menus.mnuHelp), view);
    m_lockedStatus = named<QLabel>(m_status, QStringLiteral("statusLocked"));
    m_lockedStatus->setText(QStringLiteral("LOCKED"));
    m_lockedStatus->setStyleSheet(QStringLiteral("QLabel { color: #000000; background: #ffd000; "
                                                 "font-weight: bold; padding: 0 4px; }"));
    m_lockedStatus->setAccessibleName(QStringLiteral("Air controls locked"));
    m_lockedStatus->setToolTip(
        QStringLiteral("The air controls are locked: View, Lock air controls unlocks them"));
    m_status->addPermanentWidget(m_lockedStatus);
    connect(m_airLock, &AirLock::changed, this, [this] { renderAll(); });
}

void MainWindow::applyAirLock() {
    const ControlPanelForm& p = m_form.panel;
    const LogoStripForm& strip = m_form.strip;
    const MenuBarForm& menus = m_form.menus;
    std::vector<AirLock::Control> controls;
    const auto widget = [&](const auto& member) {
        controls.push_back({m_controls->widget(&member), nullptr, member.enabled});
    };
    const auto action = [&](const MenuItem& item) {
        controls.push_back({nullptr, m_menus->action(item), item.enabled && m_menus->isWired(item)});
    };
    widget(p.optTAKE);
    for (const ScrollBar* bar : {&p.hscrIntensity, &p.hscrMix, &p.hscrFade, &p.hscrTimeOn, &p.hscrTimeInt})
        widget(*bar);
    widget(p.txtHPOS);
    widget(p.txtVPOS);
    for (const OptionButton& standard : p.NTSC_PAL)
        widget(standard);
    for (std::size_t n = 1; n <= std::size_t(kStripButtons); ++n) {
        widget(strip.optLOGO[n]);
        widget(strip.picPicture2[n]); // dragging a logo moves it on air
        action(menus.mnuLogoSel[n]);
    }
    for (const MenuItem* item : {&menus.mnuDownloadLogotoRam, &menus.mnu_Erase_RORU_Logo,
                                 &menus.mnu_send_timing_schedule, &menus.mnuXilinxLogo})
        action(*item);
    m_airLock->apply(controls);
    const bool locked = m_airLock->locked();
    m_tally->setLocked(locked);
    if (m_lockedStatus->isVisibleTo(m_status) != locked)
        m_lockedStatus->setVisible(locked);
}

void MainWindow::render() {
    // Most ticks change nothing the window shows: skip them without touching a widget.
    if (m_rendered && *m_rendered == m_form && m_renderedLog == m_vistrel.messages().revision()) {
        // The on-air picture also follows state the form does not show (the colour key); it redraws only
        // when that changed. What the device confirmed is not in the form either.
        m_onAir->render();
        renderDeviceState();
        m_holdings->render();
        // The link's words follow the session, whose state can change without a colour of the form.
        m_status->render();
        return;
    }
    renderAll();
}

void MainWindow::renderAll() {
    qCDebug(lcUi) << "render";
    // After the unload step the form belongs to a program that is shutting down; nothing more is shown.
    if (m_closed)
        return;
    m_controls->render();
    m_menus->render();
    applyAirLock();
    renderThumbnails();
    m_holdings->render();
    m_onAir->render();
    renderTransfer();
    renderDeviceState();
    m_preview->relayout();
    renderWindow();
    placeErrorFrame();
    m_status->render();
    m_rendered = m_form;
    m_renderedLog = m_vistrel.messages().revision();
}

void MainWindow::renderDeviceState() {
    const ConfirmedState& device = m_vistrel.deviceState();
    const SharedState& state = m_vistrel.state();
    const OnAirTally tally = OnAirTally::Of(device);
    const auto pathOf = [&state](std::optional<int> slot) {
        return slot && *slot >= 0 && *slot < int(state.LogoBitmapPath.size())
                   ? state.LogoBitmapPath[std::size_t(*slot)]
                   : QString();
    };
    m_tally->show(tally, pathOf(tally.slot));
    for (std::size_t n = 1; n < m_onAirMarks.size(); ++n) {
        const bool onAir = tally.state == OnAirTally::State::OnAir && tally.slot == int(n) &&
                           m_form.strip.optLOGO[n].visible;
        if (m_onAirMarks[n]->isVisibleTo(m_onAirMarks[n]->parentWidget()) != onAir)
            m_onAirMarks[n]->setVisible(onAir);
    }
    const QDateTime now = m_vistrel.pcClock().now();
    const ControlPanelForm& p = m_form.panel;
    const auto widget = [this](const auto& member) { return m_controls->widget(&member); };
    MarkStale(device, now,
              {{DeviceValue::VideoMode, {widget(m_form.strip.RORU_mode)}},
               {DeviceValue::Intensity, {widget(p.hscrIntensity), widget(p.lblIntensity)}},
               {DeviceValue::Mix, {widget(p.hscrMix), widget(p.lblRatio)}},
               {DeviceValue::Fade, {widget(p.hscrFade), widget(p.lblFade)}},
               {DeviceValue::Horizontal, {widget(p.txtHPOS)}},
               {DeviceValue::Vertical, {widget(p.txtVPOS)}},
               {DeviceValue::Firmware, {widget(m_form.link.lblFirmware)}}});
    // The on-air preview is the program's own picture of the selected slot: say which slot it assumes,
    // and whether that is the one the device confirmed.
    const bool previewOnAir = m_onAir->mode() != PreviewMode::Source;
    QString assumes;
    if (previewOnAir) {
        const int slot = state.SelectedLogo;
        const QString file = QFileInfo(pathOf(slot)).fileName();
        assumes = QStringLiteral("The on-air picture assumes logo %1%2, Negative %3, %4; ")
                      .arg(slot)
                      .arg(file.isEmpty() ? QString() : QStringLiteral(" (") + file + QLatin1Char(')'))
                      .arg(m_form.panel.NEGATE.value != 0 ? QStringLiteral("on") : QStringLiteral("off"))
                      .arg(m_form.transfer.optRGB[0].value ? QStringLiteral("RGB") : QStringLiteral("YCbCr"));
        if (!tally.slot)
            assumes += QStringLiteral("the device has not confirmed which logo it has selected.");
        else if (*tally.slot == slot)
            assumes += QStringLiteral("the device confirmed logo %1 as its logo.").arg(slot);
        else
            assumes += QStringLiteral("the device reports logo %1 instead.").arg(*tally.slot);
    }
    if (m_onAirAssumes->text() != assumes)
        m_onAirAssumes->setText(assumes);
    if (m_onAirAssumes->isVisibleTo(m_central) != previewOnAir)
        m_onAirAssumes->setVisible(previewOnAir);
}

void MainWindow::renderThumbnails() {
    const LogoStripForm& strip = m_form.strip;
    for (std::size_t n = 1; n < m_thumbnails.size(); ++n) {
        PictureView* thumbnail = m_thumbnails[n];
        const PictureBox& picture = strip.picPicture2[n];
        const auto loaded = std::make_pair(picture.imagePath, picture.redrawGeneration);
        if (m_thumbnailLoaded[n] != loaded) {
            thumbnail->loadImage(picture.imagePath);
            thumbnail->setBackColour(palette().color(QPalette::Base));
            m_thumbnailLoaded[n] = loaded;
        }
        // A slot's thumbnail stands beside its option, when it has a logo to show.
        const bool shown = strip.optLOGO[n].visible && !picture.imagePath.isEmpty();
        if (thumbnail->isVisibleTo(thumbnail->parentWidget()) != shown)
            thumbnail->setVisible(shown);
        thumbnail->setToolTip(picture.imagePath);
    }
}

void MainWindow::renderTransfer() {
    const ProgressBar& bar = m_form.transfer.ProgressBar1;
    const bool counted = bar.visible && bar.bytesTotal > 0;
    const QString bytes =
        counted ? QStringLiteral("%1 of %2 bytes")
                      .arg(QLocale().toString(bar.bytesDone), QLocale().toString(bar.bytesTotal))
                : QString();
    if (m_transferBytes->text() != bytes)
        m_transferBytes->setText(bytes);
    if (m_transferBytes->isVisibleTo(m_transferBytes->parentWidget()) != counted)
        m_transferBytes->setVisible(counted);
}

void MainWindow::placeErrorFrame() {
    if (!m_form.error.frameError.visible)
        return;
    // Over the middle of the preview, as wide as its text needs and never wider than the client.
    const QRect pane = m_preview->geometry();
    const QSize wanted = m_errorFrame->sizeHint().expandedTo(toPixels(Geometry{0, 0, 5000, 1600}).size());
    const QSize size = wanted.boundedTo(m_central->size());
    QRect place(QPoint(0, 0), size);
    place.moveCenter(pane.center());
    place.moveLeft(std::clamp(place.left(), 0, std::max(0, m_central->width() - size.width())));
    place.moveTop(std::clamp(place.top(), 0, std::max(0, m_central->height() - size.height())));
    if (m_errorFrame->geometry() != place)
        m_errorFrame->setGeometry(place);
    m_errorFrame->raise();
}

void MainWindow::renderWindow() {
    const WindowState& w = m_form.window;
    if (windowTitle() != w.caption)
        setWindowTitle(w.caption);
    // The window's height in twips only says whether the raw-traffic labels are shown.
    const bool replies = w.geometry.height >= kWindowHeightWithReplies;
    if (m_diagnosticArea->isVisibleTo(m_central) != replies)
        m_diagnosticArea->setVisible(replies);
    if (m_pointer != w.pointer) {
        m_pointer = w.pointer;
        if (w.pointer == MousePointer::Busy)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    }
    if (m_visible != w.visible) {
        m_visible = w.visible;
        setVisible(w.visible);
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Back from another program (a paint program, say): the slots' files may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closed)
        m_holdings->recheckDisk();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // What the device confirmed decides, not TAKE's colour: quitting leaves the logo on air with no one
    // watching it.
    if (!m_closed && m_vistrel.deviceState().confirmedOnAir() &&
        !m_vistrel.ask().askOkCancel(
            QStringLiteral("The logo is on air. Quit anyway? The device keeps it on air."),
            QStringLiteral("Quit HDVistrel"))) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        m_vistrel.Form_Unload();
    }
    event->accept();
}

} // namespace hdv::ui
