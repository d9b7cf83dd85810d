#include "ui/MainWindow.h"

#include "app/program/Vistrel.h"
#include "control/ControlPanel.h"
#include "control/ModelSelection.h"
#include "core/Logging.h"
#include "image/ColourSettings.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "image/PixelConversion.h"
#include "image/PreviewCommands.h"
#include "schedule/DeviceClock.h"
#include "schedule/DstSetup.h"
#include "schedule/GpiSetup.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/TakeScheduler.h"
#include "schedule/TimingUpload.h"
#include "ui/AboutWindow.h"
#include "ui/ClockWindowDialog.h"
#include "ui/ControlWidgets.h"
#include "ui/FormBinder.h"
#include "ui/GpiWindowDialog.h"
#include "ui/MenuBinder.h"
#include "ui/ScheduleEditorWindow.h"
#include "ui/ScheduleHelpWindow.h"
#include "ui/TerminalWindow.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace hdv::ui {

namespace {

// Places the form does not give, in window twips.
// The strip's buttons, markers and names are laid out in window coordinates; the strip gets a container of
// its own so that its option buttons form one group apart from the video-standard pair.
const Geometry kStripArea{0, 0, 9600, 960};
// The previews are positioned (and dragged, top 240..3120, left 60..4080) relative to the preview area,
// which starts below the strip.
const Geometry kPreviewArea{0, 720, 6200, 3700};
// The outline of the range a preview can be dragged over: the video picture the logo is keyed into.
const Geometry kScreen{30, 225, 6128, 3437};
const Geometry kProgressBar{6300, 3720, 1900, 240};
const Geometry kProgressText{8260, 3720, 1220, 240};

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

QWidget* area(QWidget* parent, const QString& name, const Geometry& g) {
    auto* w = named<QWidget>(parent, name);
    w->setGeometry(toPixels(g));
    return w;
}

} // namespace

MainWindow::MainWindow(Vistrel& vistrel, QWidget* parent)
    : QMainWindow(parent), m_vistrel(vistrel), m_form(vistrel.form()) {
    setObjectName(QStringLiteral("frmVistrel4"));
    m_central = named<QWidget>(this, QStringLiteral("client"));
    QFont font = m_central->font();
    font.setPixelSize(kFormFontPixels);
    m_central->setFont(font);
    setCentralWidget(m_central);
    // The window is exactly its menu bar and its client area; the client size comes from the form.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // After the operator's own events every widget is reconciled with the form, even where the form did not
    // change: the operator may have left a widget showing something the core put back.
    m_controls = std::make_unique<FormBinder>([this] { renderAll(); });
    m_menus = std::make_unique<MenuBinder>(menuBar(), m_form.menus, [this] { renderAll(); });
    buildControls();
    wireHandlers();

    connect(&m_vistrel, &Vistrel::changed, this, &MainWindow::render);
    connect(&m_vistrel, &Vistrel::closeRequested, this, &MainWindow::close);
    render();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    FormBinder& b = *m_controls;
    QWidget* c = m_central;

    // Creation order is stacking order: the previews lie lowest, the error frame on top of everything.
    QWidget* preview = area(c, QStringLiteral("previewArea"), kPreviewArea);
    auto* screen = named<QFrame>(preview, QStringLiteral("screen"));
    screen->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    screen->setGeometry(toPixels(kScreen));
    LogoStripForm& strip = m_form.strip;
    {
        auto* w = named<PictureView>(preview, QStringLiteral("picPicture1"));
        b.bind(w, strip.picPicture1);
    }
    for (int n = 1; n <= kStripButtons; ++n)
        b.bind(named<PictureView>(preview, indexed("picPicture2", std::size_t(n))), strip.picPicture2[n]);

    b.bind(named<QGroupBox>(c, QStringLiteral("fraLogoSelect")), strip.fraLogoSelect);
    QWidget* strips = area(c, QStringLiteral("logoStrip"), kStripArea);
    for (int n = 1; n <= kStripButtons; ++n) {
        b.bind(named<ShapeView>(strips, indexed("Shape1", std::size_t(n))), strip.Shape1[n]);
        b.bind(named<QRadioButton>(strips, indexed("optLOGO", std::size_t(n))), strip.optLOGO[n]);
        b.bind(named<QLabel>(strips, indexed("lblLogoName", std::size_t(n))), strip.lblLogoName[n]);
    }
    b.bind(named<QLabel>(c, QStringLiteral("RORU_mode")), strip.RORU_mode);
    b.bind(named<QLabel>(c, QStringLiteral("lblImageSettings")), strip.lblImageSettings);
    b.bind(named<QLabel>(c, QStringLiteral("lblImgSize")), strip.lblImgSize);

    ControlPanelForm& p = m_form.panel;
    b.bind(named<QPushButton>(c, QStringLiteral("optTAKE")), p.optTAKE);
    for (std::size_t i = 0; i < p.NTSC_PAL.size(); ++i)
        b.bind(named<QRadioButton>(c, indexed("NTSC_PAL", i)), p.NTSC_PAL[i]);
    b.bind(named<QLabel>(c, QStringLiteral("lblRunning")), p.lblRunning);
    b.bind(named<QLabel>(c, QStringLiteral("lblDemo")), p.lblDemo);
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
    for (const auto& row : rows) {
        if (row.label)
            b.bind(named<QLabel>(c, QLatin1String(row.caption)), *row.label);
        auto* bar = named<QScrollBar>(c, QLatin1String(row.barName));
        bar->setOrientation(Qt::Horizontal);
        b.bind(bar, *row.bar);
        b.bind(named<QLabel>(c, QLatin1String(row.valueName)), *row.value);
    }
    b.bind(named<QLabel>(c, QStringLiteral("Label3")), p.Label3);
    b.bind(named<QLabel>(c, QStringLiteral("lblHposCaption")), p.lblHposCaption);
    b.bind(named<QLabel>(c, QStringLiteral("lblVposCaption")), p.lblVposCaption);
    b.bind(named<QLineEdit>(c, QStringLiteral("txtHPOS")), p.txtHPOS);
    b.bind(named<QLineEdit>(c, QStringLiteral("txtVPOS")), p.txtVPOS);
    b.bind(named<QCheckBox>(c, QStringLiteral("NEGATE")), p.NEGATE);

    TransferForm& t = m_form.transfer;
    auto* progress = named<QProgressBar>(c, QStringLiteral("ProgressBar1"));
    progress->setGeometry(toPixels(kProgressBar));
    auto* progressText = named<QLabel>(c, QStringLiteral("ProgressBar1Text"));
    progressText->setGeometry(toPixels(kProgressText));
    b.bind(progress, progressText, t.ProgressBar1);
    b.bind(named<QPushButton>(c, QStringLiteral("btn_download")), t.btn_download);
    {
        // The option buttons lie inside the frame, at positions relative to it.
        auto* dataType = named<QGroupBox>(c, QStringLiteral("fraDataType"));
        b.bind(dataType, t.fraDataType);
        for (std::size_t i = 0; i < t.optRGB.size(); ++i)
            b.bind(named<QRadioButton>(dataType, indexed("optRGB", i)), t.optRGB[i]);
    }

    LinkStatusForm& l = m_form.link;
    b.bind(named<QLineEdit>(c, QStringLiteral("txtCom")), l.txtCom);
    const struct {
        const char* name;
        Label* label;
    } labels[] = {
        {"lblUpLoadStatus", &l.lblUpLoadStatus},
        {"lblCurrentTime", &l.lblCurrentTime},
        {"lblClockDrift", &l.lblClockDrift},
        {"lblCopyRight", &l.lblCopyRight},
        {"lblFirmware", &l.lblFirmware},
        {"lblDiagSend", &l.lblDiagSend},
        {"lblDiag", &l.lblDiag},
        {"lblSCount", &l.lblSCount},
        {"lblCount", &l.lblCount},
    };
    for (const auto& entry : labels)
        b.bind(named<QLabel>(c, QLatin1String(entry.name)), *entry.label);

    ErrorFrameForm& e = m_form.error;
    auto* frame = named<QGroupBox>(c, QStringLiteral("frameError"));
    b.bind(frame, e.frameError);
    b.bind(named<QLabel>(frame, QStringLiteral("lblErrMsg")), e.lblErrMsg);
    b.bind(named<QPushButton>(frame, QStringLiteral("cmdErrOK")), e.cmdErrOK);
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
    m_menus->wire(menu.mnuDownloadLogotoRam,
                  run([](Vistrel& p) { p.download().mnuDownloadLogotoRam_Click(); }));
    m_menus->wire(menu.mnuXilinxLogo, run([](Vistrel& p) { p.download().mnuXilinxLogo_Click(); }));
    m_menus->wire(menu.mnu_Erase_RORU_Logo,
                  run([](Vistrel& p) { p.download().mnu_Erase_RORU_Logo_Click(); }));
    m_menus->wire(menu.mnuUpLoadLogo, run([](Vistrel& p) { p.upload().mnuUpLoadLogo_Click(); }));
    m_menus->wire(menu.mnuZoom, run([](Vistrel& p) { p.preview().mnuZoom_Click(); }));
    m_menus->wire(menu.mnuPaintBrush, run([](Vistrel& p) { p.preview().mnuPaintBrush_Click(); }));
    m_controls->onClick(m_form.transfer.btn_download,
                        run([](Vistrel& p) { p.download().btn_download_Click(); }));
    m_menus->wire(menu.mnuScheduleEdit,
                  [&v](int i) { v.handle([&v, i] { v.scheduleMenu().mnuScheduleEdit_Click(i); }); });
    m_menus->wire(menu.MnuSyncSlider, run([](Vistrel& p) { p.scheduleMenu().MnuSyncSlider_Click(); }));
    // The modal windows the core opens. The busy pointer is drawn before the editor takes over.
    const ScheduleEditorLinks scheduleLinks{[](QWidget* parent) { ScheduleHelpWindow::open(parent); },
                                            [&v](QWidget* parent) { AboutWindow::open(v, parent); }};
    v.setWindowHooks({[this](ClockWindow& clock) { ShowClockWindow(clock, this); },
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

void MainWindow::render() {
    // Most ticks change nothing the window shows: skip them without touching a widget.
    if (m_rendered && *m_rendered == m_form)
        return;
    renderAll();
}

void MainWindow::renderAll() {
    qCDebug(lcUi) << "render";
    // After the unload step the form belongs to a program that is shutting down; nothing more is shown.
    if (m_closed)
        return;
    m_controls->render();
    m_menus->render();
    renderWindow();
    m_rendered = m_form;
}

void MainWindow::renderWindow() {
    const WindowState& w = m_form.window;
    if (windowTitle() != w.caption)
        setWindowTitle(w.caption);
    if (m_geometry != w.geometry) {
        m_geometry = w.geometry;
        const int height = std::max(0, w.geometry.height - kNonClientTwips);
        m_central->setFixedSize(toPixels(w.geometry.width), toPixels(height));
    }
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

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        m_vistrel.Form_Unload();
    }
    event->accept();
}

} // namespace hdv::ui
