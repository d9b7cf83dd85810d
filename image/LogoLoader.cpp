/*
 * Loads a logo file into one of the device's logo slots and shows it in the main window.
 * Read_File, loadSlotBitmap, openLogoFile and the recent-file entries all go through load().
 * load() checks the name and slot, reads the file once, probes it, checks it against the model's
 * size rules and decodes it with the colour key. It then fills the slot's byte store, captions,
 * previews, recent list and settings. Each refusal goes to the error frame under a title naming
 * the failed check, and load returns -1; success returns 0. While state is Loading, the recent
 * list and the loaded callback are skipped.
 */
#include "image/LogoLoader.h"

#include "core/settings/ValueRules.h"
#include "image/RecentFiles.h"

#include <QStringList>
#include <algorithm>
#include <exception>

namespace hdv {
namespace {

// The three titles tell which check refused: the file name, the image, or anything else in the
// routine.
constexpr const char* kTitleName = "Read_File-B";
constexpr const char* kTitleImage = "Read_File-A";
constexpr const char* kTitleRoutine = "Read_File";
const QString kCrLf = QStringLiteral("\r\n");

constexpr int kMonochromeWidth = 256;
constexpr qint64 kMaxHdWidth = 4096;
constexpr qint64 kMaxHdHeight = 2048;
// HD images with both sides below this leave image parameters 5 and 6 at zero.
constexpr int kLargeHdImage = 384;

/// The caption keeps only the file name, whichever separator the path uses.
QString BareFileName(QString caption) {
    // Whichever separator comes last wins: "C:\logos/a.bmp" gives "a.bmp"; a caption without a
    // separator stays whole.
    const qsizetype cut =
        std::max(caption.lastIndexOf(QLatin1Char('\\')), caption.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? caption.mid(cut + 1) : caption;
}

} // namespace

LogoLoader::LogoLoader(SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
                       ErrorFrame& errors, Operator& ask, ImageState& images)
    : m_state(state), m_model(model), m_form(form), m_settings(settings), m_errors(errors), m_ask(ask),
      m_images(images) {}

int LogoLoader::Read_File(QString& path) {
    // The path is passed by reference, so the caller gets it back trimmed.
    return load(path, m_state.SelectedLogo);
}

void LogoLoader::loadSlotBitmap(int slot) {
    // An out-of-range slot is ignored without a message.
    if (slot < 0 || slot >= int(m_state.LogoBitmapPath.size()))
        return;
    QString path = m_state.LogoBitmapPath[slot];
    load(path, slot);
}

void LogoLoader::refuse(const QString& message, const char* title) {
    m_errors.ShowError(message, QString::fromLatin1(title));
}

int LogoLoader::load(QString& path, int slot) {
    try {
        path = path.trimmed();
        // The HD model also takes pictures of the formats Qt reads; the monochrome models refuse them
        // with their size rule once the file has been read.
        if (path.isEmpty() || !IsLogoFileName(path)) {
            // A cancelled dialog hands in an empty path: nothing to report.
            if (!path.isEmpty())
                refuse(QStringLiteral("Invalid File Name or Missing File!"), kTitleName);
            return -1;
        }
        // The slot is checked against the path list only; recordSlot checks the byte store's own
        // bounds.
        if (slot < 0 || slot >= int(m_state.LogoBitmapPath.size())) {
            refuse(QStringLiteral("There is no logo slot %1.").arg(slot), kTitleRoutine);
            return -1;
        }

        // One read of the file: its checks, its pixels and the slot's logo bytes all come from it.
        const LogoFileRead read = ReadLogoFile(path);
        if (read.status == LogoFileRead::Status::Unreadable || read.status == LogoFileRead::Status::TooLarge)
            refuse(read.error, kTitleRoutine); // and go on: the file then reads as empty
        const LogoProbe probe = ProbeLogo(read.bytes, path);
        // The probed size is stored before any refusal, so a refused file still leaves its size in
        // the image state.
        m_images.ImageWidth = probe.width;
        m_images.ImageHeight = probe.height;
        if (probe.isEmpty()) {
            refuse(path + kCrLf + QStringLiteral(" Is an empty Image file. "), kTitleImage);
            return -1;
        }
        if (!probe.refusal.isEmpty()) {
            refuse(path + kCrLf + probe.refusal, kTitleImage);
            return -1;
        }

        // The one-bit colour menu follows the file even when the model then refuses it, because it
        // is set before fitsModel.
        m_form.menus.mnu_set_1bit_color.visible = probe.isPlainBitmap(1);
        if (!fitsModel(probe))
            return -1;

        BitmapImage image;
        QString error;
        // ColourKey entries 1 to 3 become the key's red, green and blue.
        const std::array<int, 3> key{m_state.ColourKey[1], m_state.ColourKey[2], m_state.ColourKey[3]};
        if (!DecodeLogo(read.bytes, probe, key, image, error)) {
            refuse(path + kCrLf + error, kTitleImage);
            return -1;
        }
        const BitmapHeaders& h = image.headers;
        const QByteArray& pixels = image.pixels;

        // Order matters: the large preview reads the width and height stored above, and the slot
        // store takes the decoded bytes.
        showImageText(h);
        m_images.BitCount = std::int16_t(h.bitCount);
        m_images.ImageByteCount = PixelByteCount(h);
        recordSlot(slot, path, pixels);
        showLargePreview(path);

        showSlotPreview(slot, path);
        if (!m_state.Loading)
            RecentFiles(m_form.menus.mnuRecentFile, m_settings).promote(path);

        // The slot's path and its setting change only after every step has succeeded, so a failed
        // load keeps the slot's previous path.
        m_images.PreviousSlot = slot;
        m_state.LogoBitmapPath[slot] = path;
        m_settings.write(settings::BmpPathKey(slot), path);
        if (!m_state.Loading && m_loaded)
            m_loaded(slot, path);
        return 0;
    } catch (const std::exception& failure) {
        // An exception from any step ends as a routine error and -1, like other refusals.
        refuse(QString::fromLocal8Bit(failure.what()), kTitleRoutine);
        return -1;
    }
}

bool LogoLoader::monochromeModel() const {
    const int model = m_model.modelNumber();
    // Monochrome means model 1 or 4, or any model that has neither the HD flag nor the HD model
    // number; model 2 without the flag counts.
    return model == 1 || model == 4 || (!m_model.hdFlag() && model != DeviceModel::kHdModel);
}

bool LogoLoader::fitsModel(const LogoProbe& h) {
    if (monochromeModel()) {
        // The monochrome models take their one-bit bitmaps as stored, bottom row first.
        if (h.width != kMonochromeWidth || !h.isPlainBitmap(1) || (h.height != 32 && h.height != 64)) {
            refuse(QStringLiteral("Logo must be a 256x32 or 256x64 Monochrome bitmap!"), kTitleImage);
            return false;
        }
        m_images.LogoHeight = std::int16_t(h.height);
        return true;
    }
    if (const QString refusal = HdSizeRefusal(h.width, h.height); !refusal.isEmpty()) {
        refuse(refusal, kTitleImage);
        return false;
    }
    return true;
}

QString LogoLoader::HdSizeRefusal(std::int32_t width, std::int32_t height) {
    // The product is taken in 64 bits. An odd width fails the first rule whatever the count; a
    // 4098 × 2 image passes it but fails the width bound.
    const qint64 total = qint64(width) * height;
    const QString actual =
        QStringLiteral("Actual size: %1 pixels %2W by %3 h").arg(total).arg(width).arg(height);
    if (total > ImageState::kMaxHdPixels || width % 2 != 0)
        return QStringLiteral("Image must be smaller than 262144 pixels. ") +
               QStringLiteral(" Width must be divisible by 2. ") + actual;
    if (height > kMaxHdHeight || width > kMaxHdWidth)
        return QStringLiteral("Image height must be less than 2048 pixels, and width must less than 4096 "
                              "pixels. ") +
               actual;
    return {};
}

void LogoLoader::showImageText(const BitmapHeaders& h) {
    m_form.strip.lblImgSize.caption = QStringLiteral("Image:") + kCrLf + QString::number(h.width) +
                                      QStringLiteral(" Wide X ") + QString::number(h.height) +
                                      QStringLiteral(" High") + kCrLf +
                                      QString::number(qint64(h.width) * h.height) + QStringLiteral(" Pixels");

    auto& parameters = m_images.ImageParameters;
    if (m_model.hdFlag()) {
        // On HD, a 720 × 576 image sets parameter 5 to 288 and parameter 6 to 180; smaller images
        // clear both.
        if (h.height < kLargeHdImage && h.width < kLargeHdImage) {
            parameters[5] = 0;
            parameters[6] = 0;
        } else {
            parameters[5] = h.height / 2;
            parameters[6] = h.width / 4;
        }
    }
    QString text = QStringLiteral("Image Parameters:");
    for (int i = 0; i <= 15; ++i) {
        const QString hex = QString::number(std::uint32_t(parameters[i]), 16).toUpper();
        // Each of the 16 parameters shows as its last three upper-case hex digits: 5 gives "005",
        // 0xB4 gives "0B4", 0x1234 gives "234".
        text += QLatin1Char(' ') + (QStringLiteral("00") + hex).right(3);
    }
    m_form.strip.lblImageSettings.caption = text;
}

void LogoLoader::recordSlot(int slot, const QString& path, const QByteArray& pixels) {
    // Only slots below kSlots have a byte store; at most kLogoBytes are copied.
    if (slot < ImageState::kSlots) {
        // Bytes beyond a short image keep what the slot held before.
        ImageState::LogoBytes& logo = m_images.LogoStore[std::size_t(slot)];
        const qsizetype count = std::min<qsizetype>(pixels.size(), ImageState::kLogoBytes);
        std::copy_n(reinterpret_cast<const std::uint8_t*>(pixels.constData()), count, logo.begin());
        m_images.LogoName[std::size_t(slot)] = path;
    }
    // Captions and options change only for slots that have a place on the strip.
    if (!HasSlotPlace(slot))
        return;
    LogoStripForm& strip = m_form.strip;
    strip.lblLogoName[slot].caption = BareFileName(path);
    // Options 1 to 4 are cleared before this slot's is set, so only it shows selected among them.
    for (int n = 1; n <= 4; ++n)
        strip.optLOGO[n].value = false;
    strip.optLOGO[slot].value = true;
    strip.optLOGO[slot].enabled = true;
}

void LogoLoader::showLargePreview(const QString& path) {
    PictureBox& large = m_form.strip.picPicture1;
    // "Negative" swaps the large preview's fore and back colours.
    const bool negative = m_form.NEGATE.value != 0;
    const Colour logo = 0xFFFFFF;
    const Colour background = 0xE00000;
    large.foreColour = negative ? background : logo;
    large.backColour = negative ? logo : background;
    // Images narrower than 256 get 15 twips per pixel, wider ones 6.5: a 256-wide image is 1664
    // twips.
    const double twipsPerPixel = m_images.ImageWidth < 256 ? 15.0 : 6.5;
    large.geometry.width = rules::ToInt32(m_images.ImageWidth * twipsPerPixel);
    large.geometry.height = rules::ToInt32(m_images.ImageHeight * twipsPerPixel);
    DrawBitmapFile(large, path);
}

void LogoLoader::showSlotPreview(int slot, const QString& path) {
    if (!HasSlotPlace(slot))
        return;
    PictureBox& thumbnail = m_form.strip.picPicture2[slot];
    // Thumbnails take 3 twips per pixel on the HD model and 8 otherwise: 256 × 64 gives 2048 ×
    // 512.
    const int twipsPerPixel = m_model.modelNumber() == DeviceModel::kHdModel ? 3 : 8;
    thumbnail.geometry.width = m_images.ImageWidth * twipsPerPixel;
    thumbnail.geometry.height = m_images.ImageHeight * twipsPerPixel;
    DrawBitmapFile(thumbnail, path);
    thumbnail.visible = true;
}

void LogoLoader::DrawBitmapFile(PictureBox& box, const QString& path) {
    box.imagePath = path;
    // Bumping the generation asks for a redraw even when the path is unchanged.
    ++box.redrawGeneration;
}

void LogoLoader::ResolveTargetSlot() {
    // While loading, or on models 0 and 1, the target becomes slot 1; otherwise the operator's
    // selection stands.
    if (!m_state.Loading && m_model.modelNumber() > 1)
        return;
    m_state.SelectedLogo = 1;
}

LogoLoader::OpenEnd LogoLoader::openLogoFile() {
    m_form.lblUpLoadStatus.caption.clear();
    const int slot = m_state.SelectedLogo;
    const QString preset =
        slot >= 0 && slot < int(m_state.LogoBitmapPath.size()) ? m_state.LogoBitmapPath[slot] : QString();
    const QString chosen =
        m_ask.openFileName(QStringLiteral("Open Logo File"), preset, QtFileFilter(openFilter()));
    // The slot is resolved after the dialog, so a selection of 0 on a multi-slot model returns
    // NotChosen whatever was picked.
    ResolveTargetSlot();
    if (m_state.SelectedLogo == 0)
        return OpenEnd::NotChosen;
    QString path = chosen.trimmed();
    // Cancelling the dialog is the operator's choice, not a failed read.
    if (path.isEmpty())
        return OpenEnd::NotChosen;
    // A refusal inside Read_File shows its own message, and this one follows it.
    if (Read_File(path) == 0)
        return OpenEnd::Loaded;
    m_errors.ShowError(QStringLiteral("Read of image file failed."), QStringLiteral("mnuOpenLogoFile"));
    return OpenEnd::Unreadable;
}

void LogoLoader::mnuRecentFile_Click(int index) {
    m_form.lblUpLoadStatus.caption.clear();
    m_images.UploadTargetMarker = -1;
    ResolveTargetSlot();
    if (m_state.SelectedLogo == 0 || index < 0 || index >= settings::kRecentFileCount)
        return;
    // The menu index is 0-based and the setting keys 1-based: index 0 reads FileSelectKey(1).
    QString path = m_settings.read(settings::FileSelectKey(index + 1), QString());
    if (Read_File(path) < 0)
        m_errors.ShowError(QStringLiteral("Read of image file failed."), QStringLiteral("MnuRecentFile"));
}

QString LogoLoader::openFilter() const {
    // The monochrome models offer only the bitmap filter, since they take nothing else.
    if (monochromeModel())
        return QString::fromLatin1(kBitmapFilter);
    QStringList patterns;
    for (const QString& suffix : PictureSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    // The filter is written as Windows-style name|patterns pairs; QtFileFilter turns it into Qt's
    // form.
    return QStringLiteral("BMP Files (*.bmp)|*.bmp|Picture Files|") + patterns.join(QLatin1Char(';')) +
           QStringLiteral("|All Files (*.*)|*.*");
}

QString LogoLoader::QtFileFilter(const QString& windowsFilter) {
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in name and pattern pairs, and an odd part left over is dropped: "BMP Files
    // (*.bmp)|*.bmp|All Files (*.*)|*.*" becomes "BMP Files (*.bmp);;All Files (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The name may already show its patterns; Qt reads them from the brackets, so they are rebuilt.
        if (const qsizetype bracket = name.indexOf(QLatin1Char('(')); bracket >= 0)
            name.truncate(bracket);
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            // "*.*" would miss files without an extension outside Windows.
            if (pattern.trimmed() == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
            pattern = pattern.trimmed();
        }
        filters << name.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace hdv
