/*
 * Checks the crash reporter at two levels. One group of tests fills a CrashContext by hand, has
 * WriteCrashReport write it to a temporary file and compares the text, which pins the layout
 * without a crash; a table test covers the step from signal to exception code. The death tests
 * install the handler in a child process, fault there in earnest, and match the child's stderr and
 * exit status. Report and FullReport fetch the text for the first group, ReportToStderr is the
 * callback for the second. The registers and inline assembly tie the tests to x86-64.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "port/CrashHandler.h"

using port::CrashContext;

namespace {

std::string FullReport(const char* label, const CrashContext& ctx);

// The report for a context, as the bytes written: the exception, registers
// and stack dump, without the call stack that follows them.
std::string Report(const char* label, const CrashContext& ctx)
{
    // When the marker is not found, find returns npos and substr keeps the whole text. The cut
    // lies before the CR LF in front of Program, so the last line of the dump keeps its own line
    // end.
    std::string text = FullReport(label, ctx);
    return text.substr(0, text.find("\r\nProgram: "));
}

std::string FullReport(const char* label, const CrashContext& ctx)
{
    // WriteCrashReport takes file descriptors, so the text goes through a temporary file, which
    // the C library deletes when it is closed.
    FILE* file = std::tmpfile();
    if (file == nullptr)
        return "<no temp file>";
    const int fd = fileno(file);
    port::WriteCrashReport(label, ctx, &fd, 1);
    std::string text;
    // Writing left the file offset at the end, so without this rewind read would return 0 at once
    // and the report would seem empty.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    // Closing the stream closes fd as well, so fd must not be closed separately.
    std::fclose(file);
    return text;
}

// The digits argument is a minimum width filled with zeros; a larger value is printed in full. A
// stack address such as 0x7ffd12345678 with digits 8 gives twelve digits, not the lower eight.
std::string Hex(uint64_t value, int digits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%0*llx", digits, static_cast<unsigned long long>(value));
    return buffer;
}

// The general registers differ from one another, so a value printed in the wrong column changes
// the text. The exception code, its parameters, rsp and stackBase are left to the tests, which
// point rsp at memory of their own.
CrashContext Registers()
{
    CrashContext ctx;
    ctx.rax = 0x1111;
    ctx.rbx = 0x2222;
    ctx.rcx = 0x3333;
    ctx.rdx = 0x4444;
    ctx.rsi = 0x5555;
    ctx.rdi = 0x6666;
    ctx.rbp = 0x7777;
    ctx.rip = 0x401234;
    ctx.eflags = 0x246;
    ctx.cs = 0x33;
    ctx.ss = 0x2b;
    ctx.ds = 0;
    ctx.es = 0;
    ctx.fs = 0;
    ctx.gs = 0;
    ctx.address = 0x401234;
    return ctx;
}

// Given to InstallCrashHandler by the death tests. It writes to stderr because EXPECT_EXIT
// captures that stream from the child and matches its pattern against it.
int ReportToStderr(const CrashContext& ctx, const char* label)
{
    const int fd = STDERR_FILENO;
    port::WriteCrashReport(label, ctx, &fd, 1);
    return 1;
}

// Stays 1. Being volatile it must be read on each call, so the compiler cannot conclude that the
// recursion has no end.
volatile int g_nDepth = 1;

// Takes at least 2 KiB of stack a call, so an 8 MiB stack is gone within 4096 calls. Adding
// frame[0] after the inner call returns keeps the recursion from becoming a loop that needs no
// stack.
__attribute__((noinline)) int Recurse(int n)
{
    volatile char frame[2048];
    frame[0] = static_cast<char>(n);
    if (g_nDepth == 0)
        return frame[0];
    return Recurse(n + 1) + frame[0];
}

} // namespace

TEST(CrashReport, AccessViolationReportHasTheSpecifiedLines)
{
    // The dump reads the bytes as little-endian 32-bit words: 'K' 'e' 'l' 'v' is 4b 65 6c 76 in
    // memory and prints as 766c654b. The zero, 0x7f and 0x11 are there to show that unprintable
    // bytes become dots in the text column.
    alignas(8) unsigned char stack[32]
        = { 'K', 'e', 'l', 'v', 'a', 'n', 'e', ' ', 'I', 'I', 0, 0x7f, 0x44, 0x33, 0x22, 0x11 };
    CrashContext ctx = Registers();
    ctx.code = port::EXCEPTION_ACCESS_VIOLATION;
    ctx.paramCount = 2;
    // For an access violation the first parameter is 1 for a write and 0 for a read, and the
    // second is the address that was touched.
    ctx.params[0] = 1;
    ctx.params[1] = 0xdead;
    ctx.rsp = reinterpret_cast<uintptr_t>(stack);
    ctx.stackBase = ctx.rsp + sizeof(stack); // exactly eight words

    // The line ends are part of the format: the first two lines end in CR LF, the register and
    // dump lines in CR CR LF. The dump opens with an empty line, and each word is followed by a
    // space, the last one too.
    const std::string expected = std::string("Orvex main EXCEPTION_ACCESS_VIOLATION: 401234\r\n")
        + "Access violation: Write to location 0000dead\r\n" + "Registers:\r\r\n"
        + "RAX=0000000000001111 CS=0033 RIP=0000000000401234 EFLGS=00000246\r\r\n"
        + "RBX=0000000000002222 SS=002b RSP=" + Hex(ctx.rsp, 16) + " RBP=0000000000007777\r\r\n"
        + "RCX=0000000000003333 DS=0000 RSI=0000000000005555 FS=0000\r\r\n"
        + "RDX=0000000000004444 ES=0000 RDI=0000000000006666 GS=0000\r\r\n" + "\r\nStack dump:\r\r\n"
        + "\r\r\n" + Hex(ctx.rsp, 8)
        + ": 766c654b 20656e61 7f004949 11223344 00000000 00000000 00000000 00000000 " + "Kelvane II..D3\"."
        + std::string(16, '.') + "\r\r\n";
    EXPECT_EQ(Report("Orvex main", ctx), expected);
}

TEST(CrashReport, AccessLineOnlyWithTwoParameters)
{
    alignas(8) unsigned char stack[8] = {};
    CrashContext ctx = Registers();
    ctx.rsp = reinterpret_cast<uintptr_t>(stack);
    ctx.stackBase = ctx.rsp + sizeof(stack);
    ctx.code = port::EXCEPTION_ACCESS_VIOLATION;
    ctx.paramCount = 2;
    ctx.params[0] = 0;
    ctx.params[1] = 0x10;
    EXPECT_NE(Report("L", ctx).find("Access violation: Read from location 00000010\r\n"), std::string::npos);
    // With one parameter there is no address to print, so the whole line has to be missing.
    ctx.paramCount = 1;
    EXPECT_EQ(Report("L", ctx).find("Access violation"), std::string::npos);
    ctx.paramCount = 2;
    // An in-page error gets no access line even though both parameters are present; the line
    // belongs to the access violation code alone.
    ctx.code = port::EXCEPTION_IN_PAGE_ERROR;
    const std::string report = Report("L", ctx);
    EXPECT_EQ(report.find("Access violation"), std::string::npos);
    EXPECT_EQ(report.rfind("L EXCEPTION_IN_PAGE_ERROR: 401234\r\n", 0), 0u);
}

TEST(CrashReport, CodeOutsideTheTableIsNamedByTheLabel)
{
    CrashContext ctx = Registers();
    alignas(8) unsigned char stack[4] = {};
    ctx.rsp = reinterpret_cast<uintptr_t>(stack);
    // With the base equal to rsp there is nothing to dump, so the small buffer is not read.
    ctx.stackBase = ctx.rsp;
    ctx.code = 0x12345678;
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the report begins with the text. No exception name follows the label, because
    // ExceptionCodeName has none for this code.
    EXPECT_EQ(Report("Orvex main", ctx).rfind("Orvex main: 401234\r\n", 0), 0u);
    EXPECT_STREQ(port::ExceptionCodeName(0xC00000FD), "EXCEPTION_STACK_OVERFLOW");
    EXPECT_EQ(port::ExceptionCodeName(0x12345678), nullptr);
}

TEST(CrashReport, StackDumpStopsAtTheStackBaseAndAfter4096Bytes)
{
    // Twice the 4096-byte limit, so that in the second half the limit ends the dump while both the
    // base and readable memory reach further.
    alignas(8) static unsigned char stack[8192];
    std::memset(stack, 'x', sizeof(stack));
    CrashContext ctx = Registers();
    ctx.rsp = reinterpret_cast<uintptr_t>(stack);

    // Ten words up to the base: a full line and one of two words.
    ctx.stackBase = ctx.rsp + 40;
    std::string report = Report("L", ctx);
    // The heading is 14 characters long, eleven of text and three of line end, so the dump begins
    // right after it.
    std::string dump = report.substr(report.find("Stack dump:\r\r\n") + 14);
    std::string words;
    for (int i = 0; i < 8; ++i)
        words += "78787878 ";
    // The second line starts 32 bytes on, at the ninth word. It is not padded to eight words: its
    // text column follows directly after the two it has.
    EXPECT_EQ(dump,
        "\r\r\n" + Hex(ctx.rsp, 8) + ": " + words + std::string(32, 'x') + "\r\r\n" + Hex(ctx.rsp + 32, 8)
            + ": 78787878 78787878 xxxxxxxx\r\r\n");

    // A base far away: 4096 bytes, 128 lines of eight words after the empty one.
    ctx.stackBase = ctx.rsp + sizeof(stack);
    report = Report("L", ctx);
    dump = report.substr(report.find("Stack dump:\r\r\n") + 14);
    size_t lines = 0;
    // Stepping 3 past each match skips the CR CR LF just counted.
    for (size_t pos = dump.find("\r\r\n"); pos != std::string::npos; pos = dump.find("\r\r\n", pos + 3))
        ++lines;
    EXPECT_EQ(lines, 1u + 128u);
    // The last line starts at offset 4064 and covers the bytes up to 4096; a line starting at 4096
    // itself would be one too many.
    EXPECT_NE(dump.find(Hex(ctx.rsp + 4096 - 32, 8) + ": "), std::string::npos);
    EXPECT_EQ(dump.find(Hex(ctx.rsp + 4096, 8) + ": "), std::string::npos);
}

TEST(CrashReport, UnreadableStackEndsTheDumpWithANote)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* mem = mmap(
        nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    unsigned char* base = static_cast<unsigned char*>(mem);
    std::memset(base, 'y', static_cast<size_t>(page));
    // The second page loses its access rights, so a read at or after end faults. Setting rsp a
    // chosen distance below end fixes how many bytes can be read before that.
    ASSERT_EQ(mprotect(base + page, static_cast<size_t>(page), PROT_NONE), 0);
    unsigned char* const end = base + page;

    // Each line is logged when the next group opens: a word that cannot be
    // read loses the line it was going into, never the lines before it.
    struct Case
    {
        long readableBytes; // before the protected page
        bool baseAtRsp; // nothing to dump at all
        int fullLines; // complete lines of eight words after the empty one
        bool note; // the dump ends with the note
    };
    // With 36 readable bytes nine words can be read. The first eight make a line that is logged
    // when the ninth opens the next group; the tenth word fails, and the line holding only the
    // ninth is lost.
    const Case cases[] = {
        { 0, false, 0, true },
        { 16, false, 0, true },
        { 32, false, 1, true },
        { 36, false, 1, true },
        // Nothing to dump: the line text is still logged, empty.
        { 32, true, 0, false },
    };
    std::string words;
    for (int i = 0; i < 8; ++i)
        words += "79797979 ";
    for (const Case& c : cases) {
        CrashContext ctx = Registers();
        ctx.rsp = reinterpret_cast<uintptr_t>(end - c.readableBytes);
        // A base of 0 does not stop the dump here, so it runs on into the protected page. A base
        // equal to rsp ends it before the first read, and no note appears.
        ctx.stackBase = c.baseAtRsp ? ctx.rsp : 0;
        std::string expected = "\r\r\n";
        for (int n = 0; n < c.fullLines; ++n)
            expected += Hex(ctx.rsp + 32 * n, 8) + ": " + words + std::string(32, 'y') + "\r\r\n";
        if (c.note)
            expected += "Exception encountered during stack dump.\r\r\n";
        const std::string report = Report("L", ctx);
        EXPECT_EQ(report.substr(report.find("Stack dump:\r\r\n") + 14), expected)
            << c.readableBytes << " bytes readable";
    }
    munmap(mem, static_cast<size_t>(2 * page));
}

TEST(CrashReport, SignalsMapToTheirExceptionCodes)
{
    struct Case
    {
        int signal;
        int code;
        bool overflow;
        uint32_t expected;
    };
    // The signal alone does not decide: its si_code picks the exception within SIGBUS, SIGFPE,
    // SIGILL and SIGTRAP. The overflow flag turns the same SIGSEGV into a stack overflow.
    const Case cases[] = {
        { SIGSEGV, SEGV_MAPERR, false, port::EXCEPTION_ACCESS_VIOLATION },
        { SIGSEGV, SEGV_MAPERR, true, port::EXCEPTION_STACK_OVERFLOW },
        { SIGBUS, BUS_ADRALN, false, port::EXCEPTION_DATATYPE_MISALIGNMENT },
        { SIGBUS, BUS_ADRERR, false, port::EXCEPTION_IN_PAGE_ERROR },
        { SIGFPE, FPE_INTDIV, false, port::EXCEPTION_INT_DIVIDE_BY_ZERO },
        { SIGFPE, FPE_INTOVF, false, port::EXCEPTION_INT_OVERFLOW },
        { SIGFPE, FPE_FLTDIV, false, port::EXCEPTION_FLT_DIVIDE_BY_ZERO },
        { SIGFPE, FPE_FLTOVF, false, port::EXCEPTION_FLT_OVERFLOW },
        { SIGFPE, FPE_FLTUND, false, port::EXCEPTION_FLT_UNDERFLOW },
        { SIGFPE, FPE_FLTRES, false, port::EXCEPTION_FLT_INEXACT_RESULT },
        { SIGFPE, FPE_FLTINV, false, port::EXCEPTION_FLT_INVALID_OPERATION },
        { SIGFPE, FPE_FLTSUB, false, port::EXCEPTION_ARRAY_BOUNDS_EXCEEDED },
        { SIGILL, ILL_ILLOPC, false, port::EXCEPTION_ILLEGAL_INSTRUCTION },
        { SIGILL, ILL_PRVOPC, false, port::EXCEPTION_PRIV_INSTRUCTION },
        { SIGTRAP, TRAP_BRKPT, false, port::EXCEPTION_BREAKPOINT },
        { SIGTRAP, TRAP_TRACE, false, port::EXCEPTION_SINGLE_STEP },
    };
    for (const Case& c : cases)
        EXPECT_EQ(port::ExceptionCodeForSignal(c.signal, c.code, c.overflow), c.expected)
            << c.signal << "/" << c.code;
}

// The real thing, in a child process: the fault is caught, reported and the
// process ends with status 255 (-1).
TEST(CrashHandlerDeathTest, FaultsAreReportedAndEndTheProcessWith255)
{
    // In this style the child runs the test program afresh up to the death test instead of going
    // on from a plain fork, so threads of the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler is installed inside the statement, so only the child gets it. The store is
    // written in assembly because the compiler could drop or change a store through an invalid
    // pointer in C++.
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            __asm__ volatile("movl $1, (%0)" : : "r"(0x10ul) : "memory");
        },
        testing::ExitedWithCode(255),
        "Orvex main EXCEPTION_ACCESS_VIOLATION: [0-9a-f]+.*Access violation: Write to location 00000010.*"
        "Registers:.*RSP=.*Stack dump:");
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            __asm__ volatile("movl (%0), %%eax" : : "r"(0x20ul) : "eax");
        },
        testing::ExitedWithCode(255), "Access violation: Read from location 00000020");
    // Divides 1 by 0: cltd extends eax into edx for the 64-bit dividend, and idivl by the cleared
    // ecx traps. In C++ the division would be undefined and might be removed.
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            __asm__ volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx"
                             :
                             :
                             : "eax", "ecx", "edx");
        },
        testing::ExitedWithCode(255), "Orvex main EXCEPTION_INT_DIVIDE_BY_ZERO");
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            __asm__ volatile("ud2");
        },
        testing::ExitedWithCode(255), "Orvex main EXCEPTION_ILLEGAL_INSTRUCTION");
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            __asm__ volatile("int3");
        },
        testing::ExitedWithCode(255), "Orvex main EXCEPTION_BREAKPOINT");
    // A raised signal carries none of the BUS_ codes, so this covers SIGBUS without a hardware
    // cause, which has to come out as an in-page error.
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            std::raise(SIGBUS);
        },
        testing::ExitedWithCode(255), "Orvex main EXCEPTION_IN_PAGE_ERROR");
}

TEST(CrashHandlerDeathTest, StackOverflowIsReportedFromTheAlternateStack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler cannot run on the stack that has just run out. Without another stack to run on,
    // the kernel would end the child by SIGSEGV and the exit status would not be 255.
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            Recurse(0);
        },
        testing::ExitedWithCode(255), "Orvex main EXCEPTION_STACK_OVERFLOW");
}

// Crashes on purpose two calls deep, so the report has a caller to name.
extern "C" __attribute__((noinline)) void KvCrashOnPurposeInner(volatile int* target)
{
    *target = 1;
}

// This function and the inner one have C linkage, so the report shows their plain names, and
// noinline, so each keeps a frame of its own for the call stack to list.
extern "C" __attribute__((noinline)) void KvCrashOnPurposeOuter()
{
    KvCrashOnPurposeInner(reinterpret_cast<volatile int*>(0x30));
    __asm__ volatile("" ::: "memory"); // keeps the call a call, not a jump
}

// A call through a pointer that holds a float's bits, as a freed object's
// table does: the unwinder cannot go past an address outside any code.
extern "C" __attribute__((noinline)) void KvCallThroughAFloat()
{
    // The volatile pointer forces a real indirect call to the value at run time. The jump itself
    // succeeds and the fault comes on fetching code there, so RIP holds 0x3f599982.
    void (*volatile call)() = reinterpret_cast<void (*)()>(0x3f599982ul);
    call();
    // Keeps the call from becoming a jump, so that a return address into this function is on the
    // stack. The report finds the caller by that address.
    __asm__ volatile("" ::: "memory");
}

// After the report the platform asks for: where the program was loaded and
// the call stack by module and offset, with the functions named, so that a
// crash a player meets tells a developer where it happened.
TEST(CrashHandlerDeathTest, ReportNamesTheFunctionsOfTheCallStack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Frame 00 is the function that faulted and 01 its caller. The patterns contain the name of
    // the test program, so renaming the program means changing them too.
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            KvCrashOnPurposeOuter();
        },
        testing::ExitedWithCode(255),
        "Stack dump:.*Program: [^\r\n]*test_port_CrashHandlerTest, load address [0-9a-f]{16}.*"
        "Call stack \\(module\\+offset for addr2line -e <module>\\):\r+\n"
        "#00 [0-9a-f]{16} test_port_CrashHandlerTest\\+0x[0-9a-f]+ KvCrashOnPurposeInner\\+0x[0-9a-f]+\r+\n"
        "#01 [0-9a-f]{16} test_port_CrashHandlerTest\\+0x[0-9a-f]+ KvCrashOnPurposeOuter\\+0x[0-9a-f]+\r+\n");
    // Frame 00 lies in no module, so the report lists code addresses found on the stack instead.
    // The first of them has to be the return address into KvCallThroughAFloat.
    EXPECT_EXIT(
        {
            port::InstallCrashHandler(ReportToStderr, "Orvex main");
            KvCallThroughAFloat();
        },
        testing::ExitedWithCode(255),
        "RIP=000000003f599982.*#00 000000003f599982 \\(no module\\).*Code addresses on the stack:\r+\n"
        "   [0-9a-f]{16} test_port_CrashHandlerTest\\+0x[0-9a-f]+ KvCallThroughAFloat\\+0x[0-9a-f]+\r+\n");
}
