/*
 * Runs routines side by side on one thread with ucontext: each added routine gets its own mmap'd
 * stack with a guard page. run() resumes each unfinished fiber in turn, then turns the thread's
 * event loop once, and repeats until all have finished. A waiting fiber calls yield, which swaps
 * back to the main context; the loop blocks for events only when no fiber asked for pending events
 * only. entry, the fibers' start function, finds its scheduler and fiber through t_running and
 * m_current, keeps any exception and swaps back for good. Under the address sanitizer every swap
 * is bracketed by start and finish switch calls.
 */
#include "app/cli/Fibers.h"

#include <cstddef>
#include <stdexcept>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define HDV_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HDV_FIBER_ASAN 1
#endif
#endif

#ifdef HDV_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace hdv::cli {
namespace {

/// As large as a thread's default stack: the core's handlers call deep into Qt, and a sanitized build
/// makes every frame larger. Pages are only taken when touched.
constexpr std::size_t kStackBytes = 8u << 20;

// The scheduler whose run() is active on this thread; entry takes no arguments and finds it here,
// and run() restores the previous value when it ends.
thread_local FiberScheduler* t_running = nullptr;

/// The address sanitizer must be told which stack is in use, or it reports the other stacks' frames.
void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#ifdef HDV_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottom,
                  [[maybe_unused]] std::size_t* size) {
#ifdef HDV_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#endif
}

} // namespace

struct FiberScheduler::MainContext {
    ucontext_t context{};
    void* fakeStack = nullptr;
    const void* stackBottom = nullptr;
    std::size_t stackSize = 0;
};

struct FiberScheduler::Fiber {
    explicit Fiber(std::function<void()> r) : routine(std::move(r)) {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        // The stack plus one page: with 4096-byte pages, 8 MiB + 4096 bytes, the lowest page
        // becoming the guard.
        mappedBytes = kStackBytes + page;
        mapping = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                       -1, 0);
        if (mapping == MAP_FAILED)
            throw std::runtime_error("no memory for a fiber's stack");
        // The lowest page stays inaccessible, so an overflow faults instead of writing over the heap.
        mprotect(mapping, page, PROT_NONE);
        stack = static_cast<char*>(mapping) + page;
    }
    ~Fiber() { munmap(mapping, mappedBytes); }
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    std::function<void()> routine;
    void* mapping = nullptr;
    std::size_t mappedBytes = 0;
    char* stack = nullptr;
    ucontext_t context{};
    void* fakeStack = nullptr;
    bool started = false;
    bool finished = false;
    std::exception_ptr failure;
};

FiberScheduler::FiberScheduler() : m_main(std::make_unique<MainContext>()) {}

FiberScheduler::~FiberScheduler() = default;

void FiberScheduler::add(std::function<void()> routine) {
    m_fibers.push_back(std::make_unique<Fiber>(std::move(routine)));
}

void FiberScheduler::entry() {
    FiberScheduler& self = *t_running;
    MainContext& main = *self.m_main;
    Fiber& fiber = *self.m_current;
    // Completes the switch begun in resume and records the main stack's bounds for the switches
    // back.
    finishSwitch(nullptr, &main.stackBottom, &main.stackSize);
    try {
        fiber.routine();
    } catch (...) {
        // An exception must not unwind off the fiber's stack, so it is stored here and rethrown by
        // run() after every fiber has ended.
        fiber.failure = std::current_exception();
    }
    fiber.finished = true;
    // No fake stack to keep: this stack is never entered again.
    startSwitch(nullptr, main.stackBottom, main.stackSize);
    // uc_link is null, so returning from entry would end the thread; this swap is the only way
    // out, and finished keeps run() from ever resuming it.
    swapcontext(&fiber.context, &main.context);
}

void FiberScheduler::resume(Fiber& fiber) {
    if (!fiber.started) {
        fiber.started = true;
        // The context is built on the first resume, on the fiber's own stack, starting at entry.
        getcontext(&fiber.context);
        fiber.context.uc_stack.ss_sp = fiber.stack;
        fiber.context.uc_stack.ss_size = kStackBytes;
        fiber.context.uc_link = nullptr;
        makecontext(&fiber.context, &FiberScheduler::entry, 0);
    }
    m_current = &fiber;
    startSwitch(&m_main->fakeStack, fiber.stack, kStackBytes);
    swapcontext(&m_main->context, &fiber.context);
    // Back here the fiber has either yielded or finished; clearing m_current makes a yield from
    // outside any routine pump events directly.
    finishSwitch(m_main->fakeStack, nullptr, nullptr);
    m_current = nullptr;
}

void FiberScheduler::yield(bool waitForEvents) {
    // Outside any fiber there is no main context to swap to, so the events run here.
    if (!m_current) {
        turnLoop(waitForEvents);
        return;
    }
    // One fiber asking for pending events only keeps the whole round's loop turn from blocking.
    if (!waitForEvents)
        m_onlyPending = true;
    Fiber& fiber = *m_current;
    startSwitch(&fiber.fakeStack, m_main->stackBottom, m_main->stackSize);
    swapcontext(&fiber.context, &m_main->context);
    finishSwitch(fiber.fakeStack, &m_main->stackBottom, &m_main->stackSize);
}

void FiberScheduler::turnLoop(bool waitForEvents) {
    if (waitForEvents)
        m_loop.pump();
    else
        m_loop.pumpPending();
}

void FiberScheduler::run() {
    FiberScheduler* const outer = t_running;
    t_running = this;
    for (;;) {
        bool waiting = false;
        m_onlyPending = false;
        for (const std::unique_ptr<Fiber>& fiber : m_fibers) {
            if (fiber->finished)
                continue;
            resume(*fiber);
            // A fiber that yielded rather than finished keeps the rounds going.
            waiting = waiting || !fiber->finished;
        }
        if (!waiting)
            break;
        turnLoop(!m_onlyPending);
    }
    t_running = outer;
    // Failures surface only after every fiber is done, and only the first failed fiber in the
    // order of add is rethrown.
    for (const std::unique_ptr<Fiber>& fiber : m_fibers) {
        if (fiber->failure)
            std::rethrow_exception(fiber->failure);
    }
}

} // namespace hdv::cli
