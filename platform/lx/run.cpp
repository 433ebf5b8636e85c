// The program's thread: FS addresses its thread information block (the
// layer's own, which DosGetInfoBlocks returns), its stack is its stack
// object, and a trap in it is journaled and ends it.
#include "run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#define INCL_DOSPROCESS
#include <os2.h>

#include "bind.h"
#include "host.h"
#include "ldt.h"

extern "C"
{
void lx_enter(uint32_t eip, uint32_t esp, const uint32_t* words, uint32_t count) __attribute__((noreturn));
// The program's stack object, for lx_switch_call; the host's stack top it
// returns to is set by lx_enter.
uint32_t lx_stack_low = 0;
uint32_t lx_stack_size = 0;
uint32_t lx_host_top = 0;
void lx_exit_process(uint32_t code) __attribute__((noreturn));
}

void lx_exit_process(uint32_t code)
{
    DosExit(EXIT_PROCESS, code);
    std::_Exit((int)code);
}

namespace lx
{
namespace
{
const Image* g_image = nullptr;
constexpr greg_t kTrapGeneralProtection = 13;

std::string hex(uint32_t v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

// Where an address lies: "object N + offset" of the program, or nothing.
std::string placeOf(uint32_t address)
{
    if (!g_image) return {};
    for (size_t i = 0; i < g_image->objects.size(); ++i)
    {
        const Object& o = g_image->objects[i];
        if (address - o.base < o.span)
            return "object " + std::to_string(i + 1) + " + 0x" + hex(address - o.base, 1);
    }
    return {};
}

void onTrap(int sig, siginfo_t* info, void* context)
{
    const mcontext_t& m = ((ucontext_t*)context)->uc_mcontext;
    // A tile's selector loaded for the first time: the tile is made and the
    // instruction runs again.
    if (sig == SIGSEGV && m.gregs[REG_TRAPNO] == kTrapGeneralProtection && makeTile((uint32_t)m.gregs[REG_ERR]))
        return;
    // A second fault while reporting, or a report that hangs, still ends it.
    std::signal(sig, SIG_DFL);
    alarm(5);
    uint32_t cs = (uint32_t)m.gregs[REG_CS] & 0xFFFF, eip = (uint32_t)m.gregs[REG_EIP];
    std::string module;
    uint32_t ordinal = 0;
    if (stubImport(cs, eip, &module, &ordinal))
    {
        os2host::JsonFields f;
        f.add("action", "import").add("import", module + "." + std::to_string(ordinal));
        const char* name = ordinalName(module, ordinal);
        f.add("what", "the program called " + module + "." + std::to_string(ordinal) +
                          (name ? std::string(" (") + name + ")" : std::string()) +
                          ", a 16-bit entry point the host layer does not provide");
        os2host::journal("lx", f);
        endAsTrap("", "", SIGSEGV);
    }
    os2host::JsonFields f;
    uint32_t trap = (uint32_t)m.gregs[REG_TRAPNO];
    f.add("action", "trap").add("trap", hex(trap, 4)).add("address", hex(cs, 4) + ":" + hex(eip, 8));
    std::string where = placeOf(eip);
    if (!where.empty()) f.add("where", where);
    if (sig == SIGSEGV || sig == SIGBUS) f.add("fault", hex((uint32_t)(uintptr_t)info->si_addr, 8));
    f.add("signal", strsignal(sig));
    os2host::journal("lx", f);
    endAsTrap("", "", sig);
}
} // namespace

void endAsTrap(const std::string& action, const std::string& what, int sig)
{
    if (!action.empty())
    {
        os2host::JsonFields f;
        f.add("action", action).add("what", what);
        os2host::journal("lx", f);
        std::fprintf(stderr, "os2lx: %s\n", what.c_str());
    }
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none); // a trap is reported, not dumped
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    std::_Exit(128 + sig);
}

void catchTraps(const Image& img)
{
    g_image = &img;
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_sigaction = onTrap;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP})
        sigaction(sig, &sa, nullptr);
}

void enterProgram(const Image& img)
{
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    DosGetInfoBlocks(&tib, &pib);
    const Object& stack = img.objects[img.stackObject - 1];
    uint32_t esp = stack.base + img.stackOffset;
    uint32_t low = img.stackSize && img.stackSize < img.stackOffset ? esp - img.stackSize : stack.base;
    tib->tib_pexchain = (PVOID)(uintptr_t)0xFFFFFFFF; // the end of the exception handler chain
    tib->tib_pstack = (PVOID)(uintptr_t)low;
    tib->tib_pstacklimit = (PVOID)(uintptr_t)esp;
    tib->tib_version = 20;
    uint16_t fs = ldtDataSegment(kLdtEntryFs, (uint32_t)(uintptr_t)tib, 0xFFF);
    if (!fs) endAsTrap("load", "the kernel refuses a segment for the thread information block", SIGSEGV);
    asm volatile("mov %0, %%fs" : : "r"(fs));
    lx_stack_low = stack.base;
    lx_stack_size = stack.span;
    // OS/2's entry: the module handle, a reserved word, the environment and
    // the command line above the return address.
    uint32_t words[4] = {0, 0, (uint32_t)(uintptr_t)pib->pib_pchenv, (uint32_t)(uintptr_t)pib->pib_pchcmd};
    const Object& code = img.objects[img.entryObject - 1];
    lx_enter(code.base + img.entryOffset, esp, words, 4);
}

} // namespace lx
