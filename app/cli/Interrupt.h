#pragma once

namespace hdv::cli {

/// While one exists, Ctrl+C (SIGINT) and SIGTERM do not end the tool: they are noted, so that a transfer a
/// running program carries can be cancelled there instead of left running without anyone following it.
/// The first watch catches the signals, the last one gone gives them back.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    /// The signal that came since the first watch began, or 0.
    static int received();
};

} // namespace hdv::cli
