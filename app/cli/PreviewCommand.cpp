// hdvistrel-cli preview: the on-air picture of a logo, as the window's preview draws it.
#include "app/cli/Session.h"

#include "core/files/WholeFile.h"
#include "image/OnAirPicture.h"
#include "image/PngEncoding.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace hdv::cli {

int Session::preview() {
    if (!inputFileFound(arg(0)))
        return kBadInput;
    // The window's checks for the selected model first: a file the program refuses has no on-air picture.
    if (const int code = readBitmap(arg(0)); code != kDone)
        return code;
    const OnAirOptions options =
        OnAirOptions::From(program().state(), program().deviceModel(), program().form().panel.NEGATE,
                           program().form().transfer.optRGB);
    BitmapImage source;
    QString error;
    if (!LoadBitmapImage(QFileInfo(arg(0)).absoluteFilePath(), source, error, options.colours.key)) {
        say(error);
        return kBadInput;
    }
    const OnAirPicture onAir = ComputeOnAir(source, options);
    // The comparison costs as much as the on-air picture itself: only when its picture or figures are asked.
    QImage marks;
    DifferenceFigures figures;
    if (m_run.difference || m_run.json)
        figures = CompareWithSource(SourceColours(source), onAir, m_run.difference ? &marks : nullptr);
    std::optional<QRgb> background;
    if (m_run.background)
        background = QRgb(*m_run.background);
    const QImage picture = m_run.difference ? marks : OverBackdrop(onAir, background);

    QByteArray png;
    if (!EncodePng(picture, m_run.pngCompression, png)) {
        say(QStringLiteral("The picture could not be encoded as PNG."));
        return kRefused;
    }
    if (!WriteWholeFile(m_run.output, png, error)) {
        say(error);
        return kRefused;
    }
    if (m_run.json) {
        QJsonObject largest;
        largest[QStringLiteral("red")] = figures.largest[0];
        largest[QStringLiteral("green")] = figures.largest[1];
        largest[QStringLiteral("blue")] = figures.largest[2];
        QJsonObject o;
        o[QStringLiteral("width")] = source.headers.width;
        o[QStringLiteral("height")] = source.headers.height;
        o[QStringLiteral("changedPixels")] = figures.changedPixels;
        o[QStringLiteral("largestChange")] = largest;
        o[QStringLiteral("keyedPixels")] = figures.keyedPixels;
        print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    }
    return kDone;
}

} // namespace hdv::cli
