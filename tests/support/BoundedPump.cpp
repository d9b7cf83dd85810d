#include "support/BoundedPump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace hdv::test {

void BoundedPump::pump() {
    if (++m_ticks > m_maxTicks) {
        const QString message =
            QStringLiteral("a wait ran %1 ticks (%2 s of virtual time) without ending: a timer "
                           "hook or an awaited event is not wired")
                .arg(m_maxTicks)
                .arg(m_maxTicks / 40);
        if (!m_exceeded) {
            m_exceeded = true;
            // Teardown gets a budget of its own; a wait that outlives it cannot be thrown out of.
            m_maxTicks *= 2;
            ADD_FAILURE() << message.toStdString();
            throw WaitBudgetExceeded{message};
        }
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
    m_inner.pump();
}

} // namespace hdv::test
