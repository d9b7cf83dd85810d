#pragma once

#include <QString>
#include <optional>

namespace hdv {

struct MainForm;

/// The progress row of a running transfer as one line of text: what it is doing, how far, the time left
/// ("Sending Image   42%  0:34 remaining"). The tool prints it; the interface hands its parts to clients,
/// so the tool through the interface prints the same.
struct TransferProgress {
    /// The transfer's phase as the window's labels say it ("Sending Image"); may be empty.
    QString caption;
    int percent = 0;
    /// The time left as the bar shows it; may be empty.
    QString remaining;

    QString line() const;
};

/// The progress row's state; nothing while no progress bar shows.
std::optional<TransferProgress> ProgressOf(const MainForm& form);

} // namespace hdv
