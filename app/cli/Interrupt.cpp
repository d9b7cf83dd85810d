/*
 * Counts live watches. The first one installs, for SIGINT and SIGTERM, a handler that only records
 * the signal number, and saves the previous actions. The last one to go restores those actions,
 * and received() reads the recorded signal.
 */
#include "app/cli/Interrupt.h"

#include <csignal>

namespace hdv::cli {
namespace {

volatile std::sig_atomic_t g_received = 0;
int g_watches = 0;
struct sigaction g_previous[2]{};
constexpr int kSignals[2] = {SIGINT, SIGTERM};

extern "C" void noteSignal(int signal) {
    g_received = signal;
}

} // namespace

InterruptWatch::InterruptWatch() {
    if (g_watches++ > 0)
        return;
    g_received = 0;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
}

InterruptWatch::~InterruptWatch() {
    if (--g_watches > 0)
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
}

int InterruptWatch::received() {
    return g_received;
}

} // namespace hdv::cli
