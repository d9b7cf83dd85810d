#include "app/cli/Session.h"

#include "image/BitmapFile.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/PixelConversion.h"

#include <QFileInfo>
#include <QSaveFile>

namespace hdv::cli {

int Session::targetSlot() const {
    if (m_run.slot)
        return *m_run.slot;
    // The transfer takes the slot whose strip button is checked.
    const LogoStripForm& strip = m_program->form().strip;
    for (int slot = 1; slot < int(strip.optLOGO.size()); ++slot) {
        if (strip.optLOGO[slot].value)
            return slot;
    }
    return m_program->state().SelectedLogo;
}

int Session::readBitmap(const QString& path) {
    // The window's open dialog hands over full paths, and those are what the program records.
    QString file = QFileInfo(path).absoluteFilePath();
    const qsizetype mark = m_messages.size();
    int result = -1;
    program().handle([&] { result = program().loader().Read_File(file); });
    if (result == 0)
        return kDone;
    if (m_messages.size() == mark)
        say(QStringLiteral("The bitmap %1 was refused.").arg(path));
    return kBadInput;
}

int Session::convert() {
    const SharedState& s = program().state();
    if (!s.HdFlag) {
        say(QStringLiteral(
                "convert makes the pixel words of the HD model, but the %1 (model %2) is selected; "
                "give --model 5.")
                .arg(ModelName(s.ModelNumber))
                .arg(s.ModelNumber));
        return kBadInput;
    }
    if (const int code = readBitmap(arg(0)); code != kDone)
        return code;
    const int slot = s.SelectedLogo;
    bool converted = false;
    program().handle([&] { converted = program().conversion().FetchLogo(slot, m_pixels); });
    if (!converted)
        return kBadInput;

    const BitmapHeaderRead read = ReadBitmapHeaders(QFileInfo(arg(0)).absoluteFilePath());
    const int width = read.headers.width;
    const int height = read.headers.height;
    // The rows as a download sends them: top row first, each pixel's word low byte first.
    QByteArray words;
    words.reserve(qsizetype(width) * height * 2);
    for (int row = height - 1; row >= 0; --row)
        words += LogoDownload::ImageLine(m_pixels, width, row);

    QSaveFile out(m_run.output);
    if (!out.open(QIODevice::WriteOnly) || out.write(words) != words.size() || !out.commit()) {
        say(QStringLiteral("%1 could not be written: %2").arg(m_run.output, out.errorString()));
        return kBadInput;
    }
    return kDone;
}

int Session::sendLogo() {
    say(QStringLiteral("send-logo is not available in this build."));
    return kBadInput;
}

int Session::getLogo() {
    say(QStringLiteral("get-logo is not available in this build."));
    return kBadInput;
}

int Session::erase() {
    say(QStringLiteral("erase is not available in this build."));
    return kBadInput;
}

} // namespace hdv::cli
