#include "app/program/TransferProgress.h"

#include "core/form/MainForm.h"

namespace hdv {

QString TransferProgress::line() const {
    QString text = QStringLiteral("%1%").arg(percent, 3);
    if (!remaining.isEmpty())
        text += QStringLiteral("  ") + remaining;
    if (!caption.isEmpty())
        text = caption + QStringLiteral("  ") + text;
    return text;
}

std::optional<TransferProgress> ProgressOf(const MainForm& form) {
    const ProgressBar& bar = form.transfer.ProgressBar1;
    if (!bar.visible)
        return std::nullopt;
    TransferProgress progress;
    // The download names its phase in the copyright label; the read-back and the upload in the status line.
    progress.caption = form.link.lblCopyRight.caption.trimmed();
    if (progress.caption.isEmpty())
        progress.caption = form.link.lblUpLoadStatus.caption.trimmed();
    progress.percent = bar.max > bar.min ? 100 * (bar.value - bar.min) / (bar.max - bar.min) : 0;
    progress.remaining = bar.text;
    return progress;
}

} // namespace hdv
