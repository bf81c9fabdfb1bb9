#include "port/CrashHandler.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace port {

namespace {

struct CodeName
{
    uint32_t code;
    const char* name;
};

const CodeName c_aCodeNames[] = {
    { EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT" },
    { EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT" },
    { EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP" },
    { EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION" },
    { EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR" },
    { EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION" },
    { EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION" },
    { EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION" },
    { EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED" },
    { EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND" },
    { EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO" },
    { EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT" },
    { EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION" },
    { EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW" },
    { EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK" },
    { EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW" },
    { EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO" },
    { EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW" },
    { EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION" },
    { EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW" },
};

const int c_aSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP };
constexpr int SIGNAL_CNT = sizeof(c_aSignals) / sizeof(c_aSignals[0]);

// Words shown in the stack dump: 4096 bytes at most.
constexpr uint64_t STACK_DUMP_BYTES = 4096;

// One line of the report, built without any library formatting.
class ReportLine
{
public:
    void Clear() { m_nLen = 0; }
    void Str(const char* text)
    {
        while (text != nullptr && *text != '\0')
            Char(*text++);
    }
    void Char(char c)
    {
        // One byte stays free for the carriage return of the line end.
        if (m_nLen < sizeof(m_sText) - 1)
            m_sText[m_nLen++] = c;
    }
    // Hexadecimal, lower case, at least minDigits digits.
    void Hex(uint64_t value, int minDigits)
    {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = n; i < minDigits; ++i)
            Char('0');
        while (n > 0)
            Char(digits[--n]);
    }
    // Writes the line as the log stores it: a final "\n" becomes "\r\n".
    void Emit(const int* fds, int fdCount)
    {
        char out[sizeof(m_sText) + 1];
        size_t len = m_nLen;
        std::memcpy(out, m_sText, len);
        if (len > 0 && out[len - 1] == '\n') {
            out[len - 1] = '\r';
            out[len++] = '\n';
        }
        for (int i = 0; i < fdCount; ++i) {
            const char* p = out;
            size_t left = len;
            while (left > 0) {
                ssize_t w = write(fds[i], p, left);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    break;
                p += w;
                left -= static_cast<size_t>(w);
            }
        }
        m_nLen = 0;
    }

private:
    char m_sText[512];
    size_t m_nLen = 0;
};

// Reads memory of this process without faulting: the kernel copies it and
// reports how much could be read.
size_t SafeRead(uint64_t address, void* buffer, size_t size)
{
    struct iovec local = { buffer, size };
    struct iovec remote = { reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size };
    ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void WriteStackDump(const CrashContext& ctx, ReportLine& line, const int* fds, int fdCount)
{
    uint64_t limit = ctx.rsp + STACK_DUMP_BYTES;
    if (ctx.stackBase != 0 && ctx.stackBase >= ctx.rsp && ctx.stackBase < limit)
        limit = ctx.stackBase;
    const uint64_t words = (limit - ctx.rsp) / 4;

    unsigned char bytes[STACK_DUMP_BYTES];
    const size_t got = SafeRead(ctx.rsp, bytes, static_cast<size_t>(words * 4));
    const uint64_t readable = got / 4;

    // The line text starts empty and is logged when the next group opens, so
    // an empty line comes first and the last line is logged after the loop;
    // the characters of a group follow its words. A word that cannot be read
    // ends the dump at once: the line it was going into is never logged.
    char chars[33];
    int charCnt = 0;
    line.Clear();
    for (uint64_t i = 0; i < words; ++i) {
        if (i % 8 == 0) {
            chars[charCnt] = '\0';
            line.Str(chars);
            line.Str("\r\n");
            line.Emit(fds, fdCount);
            line.Hex(ctx.rsp + i * 4, 8);
            line.Str(": ");
            charCnt = 0;
        }
        if (i >= readable) {
            line.Clear();
            line.Str("Exception encountered during stack dump.\r\n");
            line.Emit(fds, fdCount);
            return;
        }
        const unsigned char* b = bytes + i * 4;
        const uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8
            | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        line.Hex(word, 8);
        line.Char(' ');
        for (int k = 0; k < 4; ++k)
            chars[charCnt++] = (b[k] >= 32 && b[k] <= 126) ? static_cast<char>(b[k]) : '.';
    }
    chars[charCnt] = '\0';
    line.Str(chars);
    line.Str("\r\n");
    line.Emit(fds, fdCount);
}

// The code segments of the modules loaded when the report is written: where
// each lies, the module's load bias (what addr2line's addresses are relative
// to: 0 for a program linked at a fixed address) and its path.
struct CodeSegment
{
    uint64_t start;
    uint64_t end;
    uint64_t bias;
    uint64_t loadAddress; // the module's lowest mapped address
    const char* path; // empty for the program itself
};

struct SegmentTable
{
    static constexpr int SEGMENT_MAX = 256;
    CodeSegment seg[SEGMENT_MAX];
    int count = 0;
};

int CollectCodeSegments(struct dl_phdr_info* info, size_t, void* data)
{
    SegmentTable* table = static_cast<SegmentTable*>(data);
    uint64_t lowest = UINT64_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0)
            continue;
        if (table->count >= SegmentTable::SEGMENT_MAX)
            return 1;
        CodeSegment& c = table->seg[table->count++];
        c.start = info->dlpi_addr + ph.p_vaddr;
        c.end = c.start + ph.p_memsz;
        c.bias = info->dlpi_addr;
        c.loadAddress = info->dlpi_addr + (lowest == UINT64_MAX ? 0 : lowest);
        c.path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    }
    return 0;
}

const CodeSegment* FindSegment(const SegmentTable& table, uint64_t address)
{
    for (int i = 0; i < table.count; ++i)
        if (address >= table.seg[i].start && address < table.seg[i].end)
            return &table.seg[i];
    return nullptr;
}

// The last part of a path.
const char* BaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/')
            base = p + 1;
    return base;
}

// The program's own path, read when the handler is installed.
char g_sProgramPath[512];

// One frame: the address, the module and the address within it, and the
// function with the offset into it when the dynamic symbols name it. A
// return address is looked up one byte back, inside the call that made it.
void WriteFrame(const SegmentTable& table, int index, uint64_t address, bool returnAddress, ReportLine& line,
    const int* fds, int fdCount)
{
    line.Str(index >= 0 ? "#" : "  ");
    if (index >= 0) {
        line.Char(static_cast<char>('0' + index / 10 % 10));
        line.Char(static_cast<char>('0' + index % 10));
    }
    line.Char(' ');
    line.Hex(address, 16);
    const CodeSegment* seg = FindSegment(table, address);
    if (seg != nullptr) {
        line.Char(' ');
        line.Str(seg->path[0] != '\0' ? BaseName(seg->path) : BaseName(g_sProgramPath));
        line.Str("+0x");
        line.Hex(address - seg->bias, 1);
        const uint64_t lookup = returnAddress ? address - 1 : address;
        Dl_info info = {};
        void* symEntry = nullptr;
        const int found = dladdr1(
            reinterpret_cast<void*>(static_cast<uintptr_t>(lookup)), &info, &symEntry, RTLD_DL_SYMENT);
        const ElfW(Sym)* sym = static_cast<const ElfW(Sym)*>(symEntry);
        if (found != 0 && info.dli_sname != nullptr && info.dli_saddr != nullptr) {
            const uint64_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
            // The nearest exported symbol below a function of file scope is
            // another function: a name is given only inside the symbol's size.
            if (sym == nullptr || sym->st_size == 0 || lookup < start + sym->st_size) {
                line.Char(' ');
                line.Str(info.dli_sname);
                line.Str("+0x");
                line.Hex(address - start, 1);
            }
        }
    } else {
        line.Str(" (no module)");
    }
    line.Str("\r\n");
    line.Emit(fds, fdCount);
}

void WriteCallStack(const CrashContext& ctx, ReportLine& line, const int* fds, int fdCount)
{
    SegmentTable table;
    dl_iterate_phdr(CollectCodeSegments, &table);

    line.Str("\r\nProgram: ");
    line.Str(g_sProgramPath[0] != '\0' ? g_sProgramPath : "(unknown)");
    for (int i = 0; i < table.count; ++i)
        if (table.seg[i].path[0] == '\0') {
            line.Str(", load address ");
            line.Hex(table.seg[i].loadAddress, 16);
            line.Str(", addresses below are relative to ");
            line.Hex(table.seg[i].bias, 1);
            break;
        }
    line.Str("\r\n");
    line.Emit(fds, fdCount);

    line.Str("Call stack (module+offset for addr2line -e <module>):\r\n");
    line.Emit(fds, fdCount);
    const int count = ctx.frameCount < CrashContext::FRAME_MAX ? ctx.frameCount : CrashContext::FRAME_MAX;
    if (count == 0)
        WriteFrame(table, 0, ctx.rip, false, line, fds, fdCount);
    for (int i = 0; i < count; ++i)
        WriteFrame(table, i, ctx.frames[i], i > 0, line, fds, fdCount);

    // The unwinder stops at an instruction outside any code it knows (a call
    // through a pointer to freed memory lands there): the callers are then
    // still on the stack, as return addresses among its words.
    if (count > 1 && FindSegment(table, ctx.frames[0]) != nullptr)
        return;
    uint64_t limit = ctx.rsp + STACK_DUMP_BYTES;
    if (ctx.stackBase != 0 && ctx.stackBase >= ctx.rsp && ctx.stackBase < limit)
        limit = ctx.stackBase;
    uint64_t words[STACK_DUMP_BYTES / 8];
    const uint64_t from = ctx.rsp & ~7ull;
    const uint64_t span = limit > from ? limit - from : 0;
    const size_t got
        = SafeRead(from, words, static_cast<size_t>(span < sizeof(words) ? span : sizeof(words)));
    line.Str("Code addresses on the stack:\r\n");
    line.Emit(fds, fdCount);
    int shown = 0;
    for (size_t i = 0; i < got / 8 && shown < 24; ++i)
        if (FindSegment(table, words[i]) != nullptr) {
            WriteFrame(table, -1, words[i], true, line, fds, fdCount);
            ++shown;
        }
}

// The call stack from the fault, taken by the unwinder. It walks from this
// handler through the signal frame to the fault, so the frames before the
// faulting instruction are the handler's. A stack the fault left in pieces can
// make the unwinder itself fault (it reads the code at an address it cannot
// place, to see whether it is a signal trampoline), so it walks in a child
// process that hands the frames back through a pipe: a fault or a hang there
// costs the call stack, never the report.
void CaptureCallStack(CrashContext& ctx)
{
    ctx.frames[0] = ctx.rip;
    ctx.frameCount = 1;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        void* frames[CrashContext::FRAME_MAX + 8];
        const int got = backtrace(frames, CrashContext::FRAME_MAX + 8);
        int first = -1;
        for (int i = 0; i < got && first < 0; ++i)
            if (reinterpret_cast<uintptr_t>(frames[i]) == ctx.rip)
                first = i;
        if (first >= 0) {
            uint64_t out[CrashContext::FRAME_MAX];
            int n = 0;
            for (int i = first; i < got && n < CrashContext::FRAME_MAX; ++i)
                out[n++] = reinterpret_cast<uintptr_t>(frames[i]);
            ssize_t unused = write(fds[1], out, static_cast<size_t>(n) * sizeof(out[0]));
            (void)unused;
        }
        _exit(0);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return;
    }
    uint64_t in[CrashContext::FRAME_MAX];
    size_t have = 0;
    struct pollfd pfd = { fds[0], POLLIN, 0 };
    while (have < sizeof(in) && poll(&pfd, 1, 2000) > 0) {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(in) + have, sizeof(in) - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
    }
    close(fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (have >= sizeof(in[0])) {
        ctx.frameCount = static_cast<int>(have / sizeof(in[0]));
        for (int i = 0; i < ctx.frameCount; ++i)
            ctx.frames[i] = in[i];
    }
}

// Installed state.
CrashReporter g_pReporter = nullptr;
char g_sLabel[64];
bool g_bInstalled = false;
struct sigaction g_aOldActions[SIGNAL_CNT];
uint64_t g_uStackLow = 0; // lowest address the installing thread's stack may use
uint64_t g_uStackBase = 0; // its highest address
alignas(16) char g_aAltStack[256 * 1024];

uint16_t ReadSegment(int which)
{
    uint16_t value = 0;
    if (which == 0)
        __asm__ volatile("mov %%ds, %0" : "=r"(value));
    else
        __asm__ volatile("mov %%es, %0" : "=r"(value));
    return value;
}

void OnFault(int sig, siginfo_t* info, void* ucontext)
{
    CrashContext ctx;
    const ucontext_t* uc = static_cast<const ucontext_t*>(ucontext);
    const greg_t* g = uc->uc_mcontext.gregs;
    ctx.rax = static_cast<uint64_t>(g[REG_RAX]);
    ctx.rbx = static_cast<uint64_t>(g[REG_RBX]);
    ctx.rcx = static_cast<uint64_t>(g[REG_RCX]);
    ctx.rdx = static_cast<uint64_t>(g[REG_RDX]);
    ctx.rsi = static_cast<uint64_t>(g[REG_RSI]);
    ctx.rdi = static_cast<uint64_t>(g[REG_RDI]);
    ctx.rbp = static_cast<uint64_t>(g[REG_RBP]);
    ctx.rsp = static_cast<uint64_t>(g[REG_RSP]);
    ctx.rip = static_cast<uint64_t>(g[REG_RIP]);
    ctx.eflags = static_cast<uint32_t>(g[REG_EFL]);
    const uint64_t csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
    ctx.cs = static_cast<uint16_t>(csgsfs);
    ctx.gs = static_cast<uint16_t>(csgsfs >> 16);
    ctx.fs = static_cast<uint16_t>(csgsfs >> 32);
    ctx.ss = static_cast<uint16_t>(csgsfs >> 48);
    if (ctx.ss == 0)
        __asm__ volatile("mov %%ss, %0" : "=r"(ctx.ss));
    ctx.ds = ReadSegment(0);
    ctx.es = ReadSegment(1);
    ctx.address = ctx.rip;

    const bool onOurStack
        = g_uStackBase != 0 && ctx.rsp >= g_uStackLow - (1u << 20) && ctx.rsp < g_uStackBase;
    if (onOurStack)
        ctx.stackBase = g_uStackBase;

    const uint64_t faultAddr = reinterpret_cast<uintptr_t>(info->si_addr);
    bool overflow = false;
    if (sig == SIGSEGV && onOurStack && info->si_code > 0)
        overflow = ctx.rsp < g_uStackLow + 65536
            || (faultAddr < g_uStackLow + 4096 && faultAddr + (1u << 20) >= g_uStackLow);
    ctx.code = ExceptionCodeForSignal(sig, info->si_code, overflow);
    // A fault the kernel raised says where and how memory was touched; a
    // signal sent by a process (si_code <= 0) carries nothing.
    if (ctx.code == EXCEPTION_ACCESS_VIOLATION && info->si_code > 0) {
        ctx.paramCount = 2;
        ctx.params[0] = (static_cast<uint64_t>(g[REG_ERR]) & 0x2) != 0 ? 1 : 0;
        ctx.params[1] = faultAddr;
    }

    CaptureCallStack(ctx);

    if (g_pReporter != nullptr)
        g_pReporter(ctx, g_sLabel);
    _exit(255);
}

} // namespace

const char* ExceptionCodeName(uint32_t code)
{
    for (const CodeName& entry : c_aCodeNames)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

uint32_t ExceptionCodeForSignal(int signal, int siCode, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return siCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
        switch (siCode) {
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV:
            return EXCEPTION_FLT_INVALID_OPERATION;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        }
    case SIGILL:
        return (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                              : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGTRAP:
        return siCode == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
    default:
        return EXCEPTION_NONCONTINUABLE_EXCEPTION;
    }
}

void WriteCrashReport(const char* label, const CrashContext& ctx, const int* fds, int fdCount)
{
    ReportLine line;
    // An exception outside the table is named by the label alone.
    line.Str(label);
    if (const char* name = ExceptionCodeName(ctx.code)) {
        line.Char(' ');
        line.Str(name);
    }
    line.Str(": ");
    line.Hex(ctx.address, 1);
    line.Str("\n");
    line.Emit(fds, fdCount);

    if (ctx.code == EXCEPTION_ACCESS_VIOLATION && ctx.paramCount >= 2) {
        line.Str("Access violation: ");
        line.Str(ctx.params[0] != 0 ? "Write to" : "Read from");
        line.Str(" location ");
        line.Hex(ctx.params[1], 8);
        line.Str("\n");
        line.Emit(fds, fdCount);
    }

    line.Str("Registers:\r\n");
    line.Emit(fds, fdCount);
    struct RegLine
    {
        const char* n1;
        uint64_t v1;
        const char* n2;
        uint16_t v2;
        const char* n3;
        uint64_t v3;
        const char* n4;
        uint64_t v4;
        int digits4;
    };
    const RegLine regs[4] = {
        { "RAX=", ctx.rax, " CS=", ctx.cs, " RIP=", ctx.rip, " EFLGS=", ctx.eflags, 8 },
        { "RBX=", ctx.rbx, " SS=", ctx.ss, " RSP=", ctx.rsp, " RBP=", ctx.rbp, 16 },
        { "RCX=", ctx.rcx, " DS=", ctx.ds, " RSI=", ctx.rsi, " FS=", ctx.fs, 4 },
        { "RDX=", ctx.rdx, " ES=", ctx.es, " RDI=", ctx.rdi, " GS=", ctx.gs, 4 },
    };
    for (const RegLine& r : regs) {
        line.Str(r.n1);
        line.Hex(r.v1, 16);
        line.Str(r.n2);
        line.Hex(r.v2, 4);
        line.Str(r.n3);
        line.Hex(r.v3, 16);
        line.Str(r.n4);
        line.Hex(r.v4, r.digits4);
        line.Str("\r\n");
        line.Emit(fds, fdCount);
    }

    line.Str("\r\nStack dump:\r\n");
    line.Emit(fds, fdCount);
    WriteStackDump(ctx, line, fds, fdCount);
    WriteCallStack(ctx, line, fds, fdCount);
}

bool InstallCrashHandler(CrashReporter reporter, const char* label)
{
    g_pReporter = reporter;
    size_t n = 0;
    while (label != nullptr && label[n] != '\0' && n < sizeof(g_sLabel) - 1) {
        g_sLabel[n] = label[n];
        ++n;
    }
    g_sLabel[n] = '\0';
    if (g_bInstalled)
        return true;

    const ssize_t pathLen = readlink("/proc/self/exe", g_sProgramPath, sizeof(g_sProgramPath) - 1);
    g_sProgramPath[pathLen > 0 ? pathLen : 0] = '\0';
    // The first walk of the stack loads the unwinder, which allocates: do it
    // now rather than inside the handler.
    void* warm[1];
    backtrace(warm, 1);

    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
            g_uStackLow = reinterpret_cast<uintptr_t>(addr);
            g_uStackBase = g_uStackLow + size;
        }
        pthread_attr_destroy(&attr);
    }

    stack_t ss = {};
    ss.ss_sp = g_aAltStack;
    ss.ss_size = sizeof(g_aAltStack);
    if (sigaltstack(&ss, nullptr) != 0)
        return false;

    struct sigaction sa = {};
    sa.sa_sigaction = OnFault;
    sigemptyset(&sa.sa_mask);
    // A fault inside the report itself ends the process the default way
    // instead of looping.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int i = 0; i < SIGNAL_CNT; ++i)
        sigaction(c_aSignals[i], &sa, &g_aOldActions[i]);
    g_bInstalled = true;
    return true;
}

void RemoveCrashHandler()
{
    if (!g_bInstalled)
        return;
    for (int i = 0; i < SIGNAL_CNT; ++i)
        sigaction(c_aSignals[i], &g_aOldActions[i], nullptr);
    g_bInstalled = false;
    g_pReporter = nullptr;
}

} // namespace port
