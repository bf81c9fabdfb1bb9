#include <gtest/gtest.h>

#include <string>

#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PPath.h"
#include "port/CrashHandler.h"
#include "support/TempFolder.h"

namespace {

void CrashWithTheLogOff()
{
    g_pathHome = PPath(PPath::EmptyTag {});
    g_bLogEnabled = false;
    PrepareCrashReport();
    port::InstallCrashHandler(ReportException, "Orvex main");
    __asm__ volatile("movl $1, (%0)" : : "r"(0x18ul) : "memory");
}

} // namespace

// The report goes to the log file and to stderr even when the log switch is
// off, and the program ends with -1.
TEST(ReportExceptionDeathTest, ReportReachesTheLogFileAndStderr)
{
    // The child must crash with this test's folder: it forks from here.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempFolder state;
    ScopedEnv env("XDG_STATE_HOME", state.Path().c_str());
    EXPECT_EXIT(CrashWithTheLogOff(), testing::ExitedWithCode(255),
        "Orvex main EXCEPTION_ACCESS_VIOLATION: [0-9a-f]+.*Write to location 00000018");
    const std::string log = TempFolder::Read(state / "kelvane/OrvexLog.txt");
    EXPECT_EQ(log.rfind("Orvex main EXCEPTION_ACCESS_VIOLATION: ", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nAccess violation: Write to location 00000018\r\nRegisters:\r\r\nRAX="),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("\r\nStack dump:\r\r\n\r\r\n"), std::string::npos);
}
