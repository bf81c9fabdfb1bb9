#pragma once

#include <cstddef>
#include <cstdint>

// The crash report. A fault signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP)
// is caught on an alternate stack (so a stack overflow can be reported too),
// turned into the exception record the report is written from, and handed to
// the reporter the engine installed; the process then ends with status 255.
//
// Everything that runs inside the signal handler is async-signal-safe: the
// report is formatted by hand into fixed buffers and written with write(2),
// and the stack is read through process_vm_readv, which fails cleanly on
// memory that cannot be read instead of faulting again.
namespace port {

// The exception codes the report names, with the platform's numbers.
enum : uint32_t {
    EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002,
    EXCEPTION_BREAKPOINT = 0x80000003,
    EXCEPTION_SINGLE_STEP = 0x80000004,
    EXCEPTION_ACCESS_VIOLATION = 0xC0000005,
    EXCEPTION_IN_PAGE_ERROR = 0xC0000006,
    EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D,
    EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025,
    EXCEPTION_INVALID_DISPOSITION = 0xC0000026,
    EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C,
    EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D,
    EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E,
    EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F,
    EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090,
    EXCEPTION_FLT_OVERFLOW = 0xC0000091,
    EXCEPTION_FLT_STACK_CHECK = 0xC0000092,
    EXCEPTION_FLT_UNDERFLOW = 0xC0000093,
    EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094,
    EXCEPTION_INT_OVERFLOW = 0xC0000095,
    EXCEPTION_PRIV_INSTRUCTION = 0xC0000096,
    EXCEPTION_STACK_OVERFLOW = 0xC00000FD,
};

// The name of a code ("EXCEPTION_ACCESS_VIOLATION"), or null for a code
// outside the table.
const char* ExceptionCodeName(uint32_t code);

// What the report is made from: the exception record and the x86-64 thread
// context at the fault.
struct CrashContext
{
    uint32_t code = 0;
    uint64_t address = 0; // instruction at which the fault happened
    // Access violations carry two: non-zero for a write, and the address
    // touched. A signal sent by another process carries none.
    uint32_t paramCount = 0;
    uint64_t params[2] = { 0, 0 };

    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0;
    uint64_t rsi = 0, rdi = 0, rbp = 0, rsp = 0, rip = 0;
    uint32_t eflags = 0;
    uint16_t cs = 0, ss = 0, ds = 0, es = 0, fs = 0, gs = 0;

    // The thread's stack base (its highest address), or 0 when unknown; the
    // dump never reads past it, nor more than 4096 bytes above rsp.
    uint64_t stackBase = 0;

    // The call stack the unwinder found from the fault, innermost first
    // (frames[0] is the faulting instruction); empty when none was taken.
    static constexpr int FRAME_MAX = 48;
    uint64_t frames[FRAME_MAX] = {};
    int frameCount = 0;
};

// Maps a signal and its si_code to an exception code. stackOverflow marks a
// SIGSEGV at the end of the stack.
uint32_t ExceptionCodeForSignal(int signal, int siCode, bool stackOverflow);

// Writes the report for the context to every descriptor given, line by line in
// the log's form (a line's final "\n" stored as "\r\n", so lines that end in
// "\r\n" come out as "\r\r\n"). label heads the first line ("Orvex main").
// After the registers and the raw stack dump come the lines a developer needs
// on this platform: where the program was loaded, the call stack as
// module-relative addresses (what `addr2line -e Sim` takes) with the names of
// the functions where the dynamic symbols give them, and, when the unwinder
// could not walk past the fault (a call through a bad pointer), the words of
// the stack that point into code. Async-signal-safe, but for the loader's
// lookups (dladdr, dl_iterate_phdr), which take its lock.
void WriteCrashReport(const char* label, const CrashContext& context, const int* fds, int fdCount);

// The engine's report operation, called inside the signal handler; its
// result is not used, the process ends with status 255 after it.
using CrashReporter = int (*)(const CrashContext& context, const char* label);

// Installs the handlers (once per process; a second call only replaces the
// reporter and label) with an alternate stack for the calling thread. label
// is copied (at most 63 characters).
bool InstallCrashHandler(CrashReporter reporter, const char* label);
// Puts the previous handlers back.
void RemoveCrashHandler();

} // namespace port
