// The runner's order script and command line: both come from outside, so
// every value is checked for its range and every refusal says what and where.
#include "sim/runner/CScenarioRunner.h"

#include "engine/PUserTree.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A script line longer than this is not an order line anybody wrote.
constexpr size_t SCRIPT_LINE_MAX = 255;
// Tested before an order is stored, so the 10000th order is taken and the line with one more is
// refused. Blank and comment lines do not count.
constexpr size_t SCRIPT_ORDERS_MAX = 10000;
// A little under four months of mission time: far beyond any mission.
constexpr double SCRIPT_TIME_MAX = 1.0e7;
// Save names go into the results dialog's 32-character field.
constexpr size_t SAVE_NAME_MAX = 32;
// Bounds both the script's compression order and --compression. The messages and the usage text
// spell out 2048 themselves, so they have to change with it.
constexpr int32_t COMPRESSION_MAX = 2048;
// Frames a run may stand paused before it presses on.
constexpr int32_t PAUSED_FRAMES_MAX = 100000;

// The kind sets how many tokens an order line must have: two for None, three for the others.
enum class EValue { None, Number, Word, Name };

// One row per order word: what value it takes and the range of a number.
struct COrderRow
{
    const char* word;
    ERunnerOrder order;
    EValue value;
    // Both ends are inclusive, and they are read for Number rows alone.
    double min;
    double max;
    // Set where a fraction has no meaning: 2.5 is refused, while 2.0 passes as 2.
    bool whole;
    // Finishes the sentence "'word' needs ..." in the refusal messages, so it is worded as a noun
    // phrase.
    const char* what;
};

// Read in both directions: FindOrderRow goes from word to order, OrderName from order to word. A
// new order needs a row here as well as one in the runner's action table. The range for fire is
// just what a script may say; GiveFire compares the tube with the boat's own count when the order
// falls due.
const COrderRow c_aOrderRows[] = {
    { "course", ERunnerOrder::Course, EValue::Number, 0.0, 360.0, false, "a heading in degrees, 0 to 360" },
    { "depth", ERunnerOrder::Depth, EValue::Number, 0.0, 1000.0, false, "a depth in metres, 0 to 1000" },
    { "telegraph", ERunnerOrder::Telegraph, EValue::Number, 0.0, 9.0, true, "a telegraph setting 0 to 9" },
    { "rudder", ERunnerOrder::Rudder, EValue::Number, -40.0, 40.0, false,
        "a rudder angle in degrees, -40 (left) to 40 (right)" },
    { "crashdive", ERunnerOrder::CrashDive, EValue::None, 0.0, 0.0, false, "" },
    { "surface", ERunnerOrder::Surface, EValue::None, 0.0, 0.0, false, "" },
    { "raisescope", ERunnerOrder::RaiseScope, EValue::None, 0.0, 0.0, false, "" },
    { "lowerscope", ERunnerOrder::LowerScope, EValue::None, 0.0, 0.0, false, "" },
    { "target", ERunnerOrder::TargetNearest, EValue::Word, 0.0, 0.0, false, "\"nearest\"" },
    { "fire", ERunnerOrder::Fire, EValue::Number, 1.0, 16.0, true, "a tube number 1 to 16" },
    { "compression", ERunnerOrder::Compression, EValue::Number, 0.0, COMPRESSION_MAX, true,
        "0 or a power of two up to 2048" },
    { "save", ERunnerOrder::Save, EValue::Name, 0.0, 0.0, false, "a plain file name of up to 32 characters" },
    { "end", ERunnerOrder::End, EValue::None, 0.0, 0.0, false, "" },
};

// The match is exact, capitals included, so "Fire" is unknown. The pointer leads into the constant
// table and stays valid; null means no such word.
const COrderRow* FindOrderRow(const std::string& word)
{
    for (const COrderRow& row : c_aOrderRows)
        if (word == row.word)
            return &row;
    return nullptr;
}

// A whole token as a finite number; nothing may follow the digits.
bool ParseNumber(const std::string& text, double& out)
{
    // strtod would stop at once on an empty text, which is also its end, and the test below would
    // then take it for 0.
    if (text.empty())
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "12x" fails because the reading stops at the x, 1e999 because it overflows, and "inf" or
    // "nan", which strtod accepts, because they are not finite.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool IsPowerOfTwoOrZero(int32_t n)
{
    // A power of two has a single bit set, which n - 1 clears: 8 & 7 is 0, but 6 & 5 is 4. Zero
    // passes too, as 0 & -1 is 0. The sign test comes first, so n - 1 cannot overflow.
    return n >= 0 && (n & (n - 1)) == 0;
}

// The rule the sim holds its save names to, within the results dialog's
// field.
bool IsSaveName(const std::string& name)
{
    return name.size() <= SAVE_NAME_MAX && PUserTree::IsPlainFileName(name.c_str());
}

// Cuts at runs of spaces and tabs and gives no empty tokens, so a blank line yields an empty list.
// There is no quoting, hence a save name cannot hold a space.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of a line leave start at the line's end; without this test they would
        // add an empty token.
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string LineError(int line, const std::string& text)
{
    return "line " + std::to_string(line) + ": " + text;
}

// One line already cut into tokens; false with the reason.
bool ReadOrderLine(const std::vector<std::string>& tokens, CRunnerOrder& order, std::string& why)
{
    // The caller skips lines without tokens, so tokens[0] exists.
    if (!ParseNumber(tokens[0], order.time) || order.time < 0.0 || order.time > SCRIPT_TIME_MAX) {
        why = "the time '" + tokens[0] + "' is not a number of mission seconds from 0 to 10000000";
        return false;
    }
    if (tokens.size() < 2) {
        why = "an order is missing after the time";
        return false;
    }
    const COrderRow* row = FindOrderRow(tokens[1]);
    if (row == nullptr) {
        why = "unknown order '" + tokens[1] + "'";
        return false;
    }
    order.order = row->order;
    // The count includes the time and the order word: "10 surface" is two tokens, "10 depth 50"
    // three.
    const size_t wanted = row->value == EValue::None ? 2 : 3;
    if (tokens.size() < wanted) {
        why = std::string("'") + row->word + "' needs " + row->what;
        return false;
    }
    // Names the first surplus token: in "10 fire 1 2" that is the second 2, at index 3.
    if (tokens.size() > wanted) {
        why = "'" + tokens[wanted] + "' follows a complete '" + row->word + "' order";
        return false;
    }
    // The token count is exact by now, so tokens[2] exists for the kinds that take a value.
    switch (row->value) {
    case EValue::None:
        return true;
    case EValue::Word:
        // The word is checked but not stored, since the row's order already says it is the
        // nearest.
        if (tokens[2] != "nearest") {
            why = std::string("'") + row->word + "' needs " + row->what + ", not '" + tokens[2] + "'";
            return false;
        }
        return true;
    case EValue::Name:
        if (!IsSaveName(tokens[2])) {
            why = std::string("'") + row->word + "' needs " + row->what + ", not '" + tokens[2] + "'";
            return false;
        }
        order.name = tokens[2];
        return true;
    case EValue::Number: {
        double value = 0.0;
        // The order of the tests matters: value is meaningful once ParseNumber has succeeded.
        bool good = ParseNumber(tokens[2], value) && value >= row->min && value <= row->max
            && (!row->whole || value == std::floor(value));
        // Runs after the range and whole-number tests, so the cast loses nothing. A value of 6 is
        // in range but is refused here.
        if (good && row->order == ERunnerOrder::Compression)
            good = IsPowerOfTwoOrZero(static_cast<int32_t>(value));
        if (!good) {
            why = std::string("'") + row->word + "' needs " + row->what + ", not '" + tokens[2] + "'";
            return false;
        }
        order.value = value;
        return true;
    }
    }
    return false;
}

// Appends as it goes and stops at the first refused line, leaving the earlier orders in the list;
// ReadOrderScript therefore hands it a list of its own.
bool ReadOrders(const std::string& text, std::vector<CRunnerOrder>& orders, std::string& error)
{
    if (text.size() > RUNNER_SCRIPT_MAX_BYTES) {
        error = "the script is larger than 1 MiB";
        return false;
    }
    int lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // For a last line without a newline this lands one past the size, which ends the loop. A
        // newline at the very end of the text adds no further line.
        at = end + 1;
        // Blank and comment lines are counted too, so the number in a message matches the one an
        // editor shows.
        ++lineNumber;
        // Drops the carriage return of a CRLF ending before the length is measured.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Measured before the comment is cut off, so a long comment counts towards the limit.
        if (line.size() > SCRIPT_LINE_MAX) {
            error = LineError(lineNumber, "longer than 255 characters");
            return false;
        }
        // The number and save name checks read C strings and would see just the part before a NUL,
        // while the whole token would be stored.
        if (line.find('\0') != std::string::npos) {
            error = LineError(lineNumber, "holds a NUL character");
            return false;
        }
        // The cut is made even inside a token: "10 save a#b" saves under the name a.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        const std::vector<std::string> tokens = Tokens(line);
        if (tokens.empty())
            continue;
        CRunnerOrder order;
        std::string why;
        if (!ReadOrderLine(tokens, order, why)) {
            error = LineError(lineNumber, why);
            return false;
        }
        // PlayMission walks the list from the front and stops at the first order not yet due, so a
        // late entry would hold back those behind it. Equal times are allowed and keep their
        // script order.
        if (!orders.empty() && order.time < orders.back().time) {
            error = LineError(lineNumber, "the time " + tokens[0] + " comes before the order above it");
            return false;
        }
        if (orders.size() >= SCRIPT_ORDERS_MAX) {
            error = LineError(lineNumber, "more than 10000 orders");
            return false;
        }
        orders.push_back(order);
    }
    return true;
}

} // namespace

const char* OrderName(ERunnerOrder order)
{
    // The table holds just the first word, "target"; the full phrase is given so the run's output
    // reads as the script does.
    if (order == ERunnerOrder::TargetNearest)
        return "target nearest";
    for (const COrderRow& row : c_aOrderRows)
        if (row.order == order)
            return row.word;
    return "?";
}

bool ReadOrderScript(const std::string& text, std::vector<CRunnerOrder>& orders, std::string& error)
{
    // A refused script gives no orders at all, never its first half.
    std::vector<CRunnerOrder> read;
    if (!ReadOrders(text, read, error)) {
        orders.clear();
        return false;
    }
    // Replaces what the caller's list held. A script of nothing but comments succeeds with an
    // empty list.
    orders.swap(read);
    return true;
}

// ---- the command line

namespace {

bool ParseWhole(const char* text, uint64_t max, uint64_t& out)
{
    // strtoull would skip leading blanks and take a sign, wrapping a negative number round to a
    // large positive one. Asking for a digit first rules that out, and the empty text too.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    // Base 10 is fixed, so "010" is ten, and "0x10" stops at the x and is refused.
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value > max)
        return false;
    out = value;
    return true;
}

} // namespace

const char* RunnerUsage()
{
    // Limits and defaults are written out by hand here; they must be kept in step with the order
    // table, the constants above and the initial values in CRunnerArgs.
    return "usage: runscenario [options] SCENARIO RESULTS\n"
           "  SCENARIO             a scenario (.SDF) or saved game (.gam) file, or the name of a\n"
           "                       scenario of the game's Sim/Scenarios folder\n"
           "  RESULTS              the folder the run writes its summary, mission state,\n"
           "                       log, results and saved games into (made when missing)\n"
           "  --game DIR           the install tree holding Sim/ (default: the build's game)\n"
           "  --realism BITS       the realism bits, 0 to 65535 (default 0)\n"
           "  --seed N             the random seed, 0 to 4294967295 (default 1943)\n"
           "  --compression N      the time compression asked for once the mission runs:\n"
           "                       0 or a power of two up to 2048 (default 1)\n"
           "  --limit SECONDS      the mission time at which the mission ends (default 600)\n"
           "  --paused FRAMES      frames the mission stands paused as it loaded before the pause\n"
           "                       dialog's Continue is pressed, 0 to 100000 (default 0)\n"
           "  --orders FILE        an order script: lines \"time order value\" with the orders\n"
           "                       course DEG, depth M, telegraph 0-9, rudder DEG (-40 left\n"
           "                       to 40 right), crashdive, surface,\n"
           "                       raisescope, lowerscope, target nearest, fire N,\n"
           "                       compression N, save NAME, end\n";
}

bool ParseRunnerArgs(int argc, const char* const* argv, const char* gameDefault, CRunnerArgs& args,
    std::string& error, bool& help)
{
    help = false;
    // Everything is gathered in this copy, so a refusal or --help leaves the caller's args as they
    // were.
    CRunnerArgs parsed;
    parsed.game = gameDefault != nullptr ? gameDefault : "";
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        // Takes effect when the loop reaches it: a bad option before it is still refused, and
        // "--game --help" takes it as the folder's name.
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        // Whatever does not begin with two dashes is positional, except that a leading single dash
        // is refused; a path of that kind can be given as "./-name". An empty argument passes here
        // and is refused after the loop.
        if (arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
            if (!arg.empty() && arg[0] == '-') {
                error = "unknown option '" + arg + "'";
                return false;
            }
            positional.push_back(arg);
            continue;
        }
        // An option listed here also needs a branch below, because the last else reads its value
        // as the limit.
        static const char* const c_aWithValue[]
            = { "--game", "--realism", "--seed", "--compression", "--limit", "--orders", "--paused" };
        bool known = false;
        for (const char* name : c_aWithValue)
            known = known || arg == name;
        if (!known) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            error = arg + " needs a value";
            return false;
        }
        // Steps past the value so that the loop does not read it again as an argument. A repeated
        // option overrides the earlier one.
        const char* value = argv[++i];
        uint64_t whole = 0;
        if (arg == "--game") {
            parsed.game = value;
        } else if (arg == "--orders") {
            // Kept as given; the file is opened later by ReadScript, which treats an empty path as
            // no script.
            parsed.orders = value;
        } else if (arg == "--realism") {
            if (!ParseWhole(value, 0xFFFF, whole)) {
                error = std::string("--realism wants a whole number from 0 to 65535, not '") + value + "'";
                return false;
            }
            parsed.realism = static_cast<uint32_t>(whole);
        } else if (arg == "--seed") {
            if (!ParseWhole(value, 0xFFFFFFFFu, whole)) {
                error = std::string("--seed wants a whole number from 0 to 4294967295, not '") + value + "'";
                return false;
            }
            parsed.seed = static_cast<uint32_t>(whole);
        } else if (arg == "--compression") {
            // The bound is checked first, so the cast to 32 bits is exact. The level is a request:
            // AskForCompression halves it until the boat accepts one.
            if (!ParseWhole(value, COMPRESSION_MAX, whole)
                || !IsPowerOfTwoOrZero(static_cast<int32_t>(whole))) {
                error
                    = std::string("--compression wants 0 or a power of two up to 2048, not '") + value + "'";
                return false;
            }
            parsed.compression = static_cast<int32_t>(whole);
        } else if (arg == "--paused") {
            if (!ParseWhole(value, PAUSED_FRAMES_MAX, whole)) {
                error = std::string("--paused wants a whole number of frames from 0 to 100000, not '") + value
                    + "'";
                return false;
            }
            parsed.pausedFrames = static_cast<int32_t>(whole);
        } else {
            double seconds = 0.0;
            // Zero is refused here, though a script order may have time 0.
            if (!ParseNumber(value, seconds) || seconds <= 0.0 || seconds > SCRIPT_TIME_MAX) {
                error = std::string("--limit wants mission seconds above 0 and up to 10000000, not '") + value
                    + "'";
                return false;
            }
            parsed.limit = seconds;
        }
    }
    if (positional.size() != 2) {
        error = positional.size() < 2 ? "a scenario and a results folder are needed"
                                      : "'" + positional[2] + "' is one argument too many";
        return false;
    }
    if (positional[0].empty() || positional[1].empty()) {
        error = "the scenario and the results folder must not be empty";
        return false;
    }
    // Happens when there is no default and no --game, or when --game was given an empty value.
    if (parsed.game.empty()) {
        error = "--game is needed: this runner knows no game of its own";
        return false;
    }
    parsed.scenario = positional[0];
    parsed.results = positional[1];
    args = parsed;
    return true;
}
