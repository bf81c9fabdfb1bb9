// The interface art kit: draws every interface image of the game from the SVG
// sources in tools/artgen/svg/ and writes them as Targa files into the staged
// install tree, and assembles the movies from drawn frames.
//
//     artgen <kit folder> <game folder> <cache folder>   render everything
//     artgen --list <kit folder>                         print the images and their sizes
//
// The kit folder (tools/artgen) holds:
//   palette.txt  the one palette of every screen ([colours]) and the looks of
//                the eight button states ([states]);
//   art.txt      one line per image or movie: name, SVG source, size at 1024,
//                size at 800, the homes it goes to, its kind and options;
//   svg/         the sources.
// An image goes to <game>/<home>/Art/Interface/<name>.tga at the 1024 size and
// to <game>/<home>/Art/Interface/800/<name>.tga at the 800 size; a movie goes
// to <game>/Movies/<name>.mov. Before rsvg-convert sees a source, every
// @token@ in it is replaced: palette names (@brass@), the image's size at 1024
// (@W@, @H@; draw in those units, the 800 size is the same drawing scaled), the
// options of its line, and for state sheets and movies their own tokens (see
// the README). An unknown token stops the build with the file and the token,
// so a misspelt colour never ships as black.
//
// rsvg-convert's pictures are cached under their SVG text and pixel size in
// the cache folder (outside the build tree), so a build after the first only
// decodes and writes; movies are cached whole.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "engine/PPath.h"
#include "render/BImageWriters.h"

namespace fs = std::filesystem;

namespace {

constexpr int STATE_COUNT = 8;
const char* const STATE_NAMES[STATE_COUNT]
    = { "Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn" };

struct Size
{
    int w = 0, h = 0;
};

// One line of art.txt.
struct Entry
{
    std::string name, svg, kind; // kind: "image", "states" or "movie"
    Size big, small; // small.w == 0: not drawn at 800
    std::vector<std::string> homes;
    std::map<std::string, std::string> options;
    int line = 0;
};

struct Kit
{
    std::map<std::string, std::string> colours;
    // [states]: token -> the eight values, Up .. DisableOn.
    std::map<std::string, std::vector<std::string>> states;
    std::vector<Entry> entries;
};

[[noreturn]] void Fail(const std::string& text)
{
    std::fprintf(stderr, "artgen: %s\n", text.c_str());
    std::exit(1);
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path.string());
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

Size ParseSize(const std::string& text, const std::string& where)
{
    Size s;
    if (text == "-")
        return s;
    if (std::sscanf(text.c_str(), "%dx%d", &s.w, &s.h) != 2 || s.w <= 0 || s.h <= 0 || s.w > 4096
        || s.h > 4096)
        Fail(where + ": bad size '" + text + "' (WxH)");
    return s;
}

void ReadPalette(const fs::path& path, Kit& kit)
{
    std::istringstream in(ReadText(path));
    std::string section, line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::string where = path.filename().string() + ":" + std::to_string(n);
        // Colours hold a '#', so only whole lines are comments here.
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            Fail(where + ": expected name = value");
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (section == "[colours]") {
            if (value.size() != 7 || value[0] != '#')
                Fail(where + ": colour " + key + " is not #RRGGBB");
            kit.colours[key] = value;
        } else if (section == "[states]") {
            std::vector<std::string> values = Words(value);
            if (values.size() != STATE_COUNT)
                Fail(where + ": state token " + key + " needs eight values");
            kit.states[key] = values;
        } else {
            Fail(where + ": line outside [colours] and [states]");
        }
    }
}

void ReadManifest(const fs::path& path, Kit& kit)
{
    std::istringstream in(ReadText(path));
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::string where = path.filename().string() + ":" + std::to_string(n);
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const std::vector<std::string> w = Words(line);
        if (w.size() < 5)
            Fail(where + ": expected name svg size1024 size800 homes [kind] [key=value ...]");
        Entry e;
        e.line = n;
        e.name = w[0];
        e.svg = w[1];
        e.big = ParseSize(w[2], where);
        e.small = ParseSize(w[3], where);
        if (e.big.w == 0)
            Fail(where + ": the 1024 size is required");
        std::stringstream homes(w[4]);
        for (std::string h; std::getline(homes, h, ',');)
            e.homes.push_back(h);
        e.kind = "image";
        for (size_t i = 5; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos) {
                e.kind = w[i];
                continue;
            }
            e.options[w[i].substr(0, eq)] = w[i].substr(eq + 1);
        }
        if (e.kind != "image" && e.kind != "states" && e.kind != "movie")
            Fail(where + ": unknown kind " + e.kind);
        kit.entries.push_back(e);
    }
}

// A token of a number token followed by operations on numbers, worked left
// to right, such as @W-11@ or @H/2-1@, so that a drawing can place things
// from its far edges.
bool Arithmetic(const std::string& key, const std::map<std::string, std::string>& tokens, std::string& value)
{
    size_t op = key.find_first_of("+-*/");
    if (op == 0 || op == std::string::npos)
        return false;
    const auto base = tokens.find(key.substr(0, op));
    if (base == tokens.end())
        return false;
    char* end = nullptr;
    double r = std::strtod(base->second.c_str(), &end);
    if (end == base->second.c_str() || *end != '\0')
        return false;
    while (op < key.size()) {
        const char* number = key.c_str() + op + 1;
        const double b = std::strtod(number, &end);
        if (end == number)
            return false;
        switch (key[op]) {
        case '+':
            r += b;
            break;
        case '-':
            r -= b;
            break;
        case '*':
            r *= b;
            break;
        case '/':
            if (b == 0)
                return false;
            r /= b;
            break;
        default:
            return false;
        }
        op = static_cast<size_t>(end - key.c_str());
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", r);
    value = buf;
    return true;
}

// Replaces every @token@ of the text; an unknown token is fatal.
std::string Substitute(
    const std::string& text, const std::map<std::string, std::string>& tokens, const std::string& where)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t a = text.find('@', pos);
        if (a == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        const size_t b = text.find('@', a + 1);
        if (b == std::string::npos)
            Fail(where + ": unmatched '@'");
        const std::string key = text.substr(a + 1, b - a - 1);
        const auto found = tokens.find(key);
        std::string value;
        if (found != tokens.end())
            value = found->second;
        else if (!Arithmetic(key, tokens, value))
            Fail(where + ": unknown token @" + key + "@");
        out.append(text, pos, a - pos);
        out += value;
        pos = b + 1;
    }
    return out;
}

// A value of the state table or of an option: a palette name stands for its
// colour, anything else for itself.
std::string Resolve(const Kit& kit, const std::string& value)
{
    const auto c = kit.colours.find(value);
    return c != kit.colours.end() ? c->second : value;
}

uint64_t Hash(const std::string& text, uint64_t h = 1469598103934665603ull)
{
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(uint64_t v)
{
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Starts a program with its arguments (never through a shell).
pid_t Start(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "artgen: cannot start %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

bool Wait(pid_t pid)
{
    if (pid < 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Run(const std::vector<std::string>& args)
{
    return Wait(Start(args));
}

std::string RsvgVersion()
{
    static std::string version;
    if (version.empty()) {
        FILE* p = popen("rsvg-convert --version", "r");
        char buf[128] = { 0 };
        if (p == nullptr || std::fgets(buf, sizeof buf, p) == nullptr)
            Fail("rsvg-convert is missing (package librsvg2-bin; `make deps` installs it)");
        pclose(p);
        version = buf;
    }
    return version;
}

struct Picture
{
    int w = 0, h = 0;
    std::vector<uint8_t> bgra;
};

Picture ReadPng(const fs::path& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        Fail("cannot read " + path.string() + ": " + image.message);
    image.format = PNG_FORMAT_BGRA;
    Picture p;
    p.w = static_cast<int>(image.width);
    p.h = static_cast<int>(image.height);
    p.bgra.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.bgra.data(), 0, nullptr))
        Fail("cannot decode " + path.string() + ": " + image.message);
    return p;
}

// Drawings in progress: rsvg-convert runs several at a time.
class Drawer
{
public:
    explicit Drawer(fs::path cache)
        : m_cache(std::move(cache))
    {
    }
    ~Drawer() { Finish(); }

    // The PNG of a prepared SVG text at a pixel size: from the cache, or
    // started now and ready after Finish.
    fs::path Draw(const std::string& svgText, Size px)
    {
        const std::string key
            = Hex(Hash(svgText + std::to_string(px.w) + "x" + std::to_string(px.h), Hash(RsvgVersion())));
        const fs::path png = m_cache / (key + ".png");
        if (fs::exists(png))
            return png;
        for (const Job& job : m_jobs)
            if (job.png == png)
                return png;
        if (m_jobs.size() >= PARALLEL)
            Finish();
        Job job;
        job.png = png;
        job.svg = m_cache / (key + ".svg");
        job.part = m_cache / (key + ".part.png");
        std::ofstream out(job.svg, std::ios::binary);
        out << svgText;
        if (!out)
            Fail("cannot write " + job.svg.string());
        out.close();
        job.pid = Start({ "rsvg-convert", "-w", std::to_string(px.w), "-h", std::to_string(px.h), "-o",
            job.part.string(), job.svg.string() });
        m_jobs.push_back(job);
        return png;
    }

    void Finish()
    {
        for (const Job& job : m_jobs) {
            if (!Wait(job.pid))
                Fail("rsvg-convert failed on " + job.svg.string());
            fs::rename(job.part, job.png);
            fs::remove(job.svg);
        }
        m_jobs.clear();
    }

private:
    static constexpr size_t PARALLEL = 6;
    struct Job
    {
        fs::path png, svg, part;
        pid_t pid = -1;
    };
    fs::path m_cache;
    std::vector<Job> m_jobs;
};

// One drawing, waited for.
fs::path Draw(const std::string& svgText, Size px, const fs::path& cache)
{
    Drawer drawer(cache);
    const fs::path png = drawer.Draw(svgText, px);
    drawer.Finish();
    return png;
}

std::map<std::string, std::string> BaseTokens(const Kit& kit, const Entry& e)
{
    std::map<std::string, std::string> tokens = kit.colours;
    tokens["W"] = std::to_string(e.big.w);
    tokens["H"] = std::to_string(e.big.h);
    for (const auto& [k, v] : e.options)
        tokens[k] = Resolve(kit, v);
    return tokens;
}

Picture Render(const Kit& kit, const Entry& e, const std::string& source, Size px, const fs::path& cache)
{
    const std::string where = e.svg + " (" + e.name + ")";
    std::map<std::string, std::string> tokens = BaseTokens(kit, e);
    if (e.kind != "states") {
        Picture p = ReadPng(Draw(Substitute(source, tokens, where), px, cache));
        if (p.w != px.w || p.h != px.h)
            Fail(where + ": drawn at the wrong size");
        return p;
    }
    // A state sheet: the eight looks one under the other, each px high.
    Picture sheet;
    sheet.w = px.w;
    sheet.h = px.h * STATE_COUNT;
    sheet.bgra.resize(static_cast<size_t>(sheet.w) * sheet.h * 4);
    for (int s = 0; s < STATE_COUNT; ++s) {
        for (const auto& [k, v] : kit.states)
            tokens[k] = Resolve(kit, v[s]);
        tokens["state"] = STATE_NAMES[s];
        const Picture cell = ReadPng(Draw(Substitute(source, tokens, where), px, cache));
        if (cell.w != px.w || cell.h != px.h)
            Fail(where + ": drawn at the wrong size");
        std::copy(cell.bgra.begin(), cell.bgra.end(),
            sheet.bgra.begin() + static_cast<size_t>(s) * cell.bgra.size());
    }
    return sheet;
}

void WriteTga(const Picture& p, const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    PPath path;
    if (!path.Set(folder.c_str(), nullptr))
        Fail("no folder " + folder.string());
    bool opaque = true;
    for (size_t i = 3; i < p.bgra.size() && opaque; i += 4)
        opaque = p.bgra[i] == 255;
    const std::string file = name + ".tga";
    if (!WriteTGAPixels(path, file.c_str(), p.w, p.h, p.bgra.data(), p.w * 4, !opaque))
        Fail("cannot write " + (folder / file).string());
}

// Two numbers "a..b"; false when the text is not that.
bool ParseRange(const std::string& text, double& a, double& b)
{
    const size_t dots = text.find("..");
    if (dots == std::string::npos)
        return false;
    const std::string first = text.substr(0, dots), second = text.substr(dots + 2);
    char* end = nullptr;
    a = std::strtod(first.c_str(), &end);
    if (first.empty() || *end != '\0')
        return false;
    b = std::strtod(second.c_str(), &end);
    return !second.empty() && *end == '\0';
}

// An option "a..b" or "a..b@t0..t1": a value running from a to b over the
// whole movie, or from t0 to t1 seconds and held outside; else a constant.
std::string Ramp(const std::string& value, double t, double length)
{
    const size_t at = value.find('@');
    double a = 0, b = 0, t0 = 0, t1 = length;
    if (!ParseRange(value.substr(0, at), a, b))
        return value;
    if (at != std::string::npos && !ParseRange(value.substr(at + 1), t0, t1))
        return value;
    const double f = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : (t >= t1 ? 1.0 : 0.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", a + (b - a) * f);
    return buf;
}

void MakeMovie(
    const Kit& kit, const Entry& e, const std::string& source, const fs::path& game, const fs::path& cache)
{
    const double seconds = std::atof(e.options.count("seconds") ? e.options.at("seconds").c_str() : "10");
    const int fps = std::atoi(e.options.count("fps") ? e.options.at("fps").c_str() : "20");
    if (seconds <= 0 || seconds > 60 || fps <= 0 || fps > 60)
        Fail(e.name + ": seconds 0..60 and fps 1..60");
    const int frames = static_cast<int>(std::lround(seconds * fps));
    const std::string where = e.svg + " (" + e.name + ")";

    // Every frame's text first: together they name the movie in the cache.
    std::vector<std::string> texts;
    uint64_t h
        = Hash(RsvgVersion() + std::to_string(fps) + std::to_string(e.big.w) + std::to_string(e.big.h));
    for (int f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / fps;
        std::map<std::string, std::string> tokens = kit.colours;
        tokens["W"] = std::to_string(e.big.w);
        tokens["H"] = std::to_string(e.big.h);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", t);
        tokens["T"] = buf;
        for (const auto& [k, v] : e.options)
            tokens[k] = Resolve(kit, Ramp(v, t, seconds));
        texts.push_back(Substitute(source, tokens, where));
        h = Hash(texts.back(), h);
    }
    const fs::path movie = cache / (Hex(h) + ".mov");
    if (!fs::exists(movie)) {
        const fs::path work = cache / (Hex(h) + ".frames");
        fs::create_directories(work);
        std::vector<fs::path> drawn;
        {
            Drawer drawer(cache);
            for (int f = 0; f < frames; ++f)
                drawn.push_back(drawer.Draw(texts[static_cast<size_t>(f)], e.big));
        }
        for (int f = 0; f < frames; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.png", f);
            fs::copy_file(drawn[static_cast<size_t>(f)], work / name, fs::copy_options::overwrite_existing);
        }
        const fs::path part = cache / (Hex(h) + ".part.mov");
        // MPEG-4 part 2 in a QuickTime file: every libavcodec decodes it.
        if (!Run({ "ffmpeg", "-loglevel", "error", "-y", "-framerate", std::to_string(fps), "-i",
                (work / "f%05d.png").string(), "-c:v", "mpeg4", "-q:v", "3", "-pix_fmt", "yuv420p", "-an",
                "-f", "mov", part.string() }))
            Fail("ffmpeg failed on " + e.name + " (package ffmpeg; `make deps` installs it)");
        fs::rename(part, movie);
        // The frames were only for this movie; the movie itself is the cache.
        for (const fs::path& png : drawn)
            fs::remove(png);
        fs::remove_all(work);
    }
    fs::create_directories(game / "Movies");
    fs::copy_file(movie, game / "Movies" / (e.name + ".mov"), fs::copy_options::overwrite_existing);
}

Kit LoadKit(const fs::path& kitDir)
{
    Kit kit;
    ReadPalette(kitDir / "palette.txt", kit);
    ReadManifest(kitDir / "art.txt", kit);
    return kit;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
        const Kit kit = LoadKit(argv[2]);
        std::printf("%-16s %-8s %-10s %-10s %s\n", "name", "kind", "1024", "800", "homes");
        for (const Entry& e : kit.entries) {
            std::string homes;
            for (const std::string& h : e.homes)
                homes += (homes.empty() ? "" : ",") + h;
            const std::string big = std::to_string(e.big.w) + "x" + std::to_string(e.big.h);
            const std::string small
                = e.small.w ? std::to_string(e.small.w) + "x" + std::to_string(e.small.h) : std::string("-");
            std::printf("%-16s %-8s %-10s %-10s %s\n", e.name.c_str(), e.kind.c_str(), big.c_str(),
                small.c_str(), homes.c_str());
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr,
            "usage: artgen <kit folder> <game folder> <cache folder>\n"
            "       artgen --list <kit folder>\n");
        return 2;
    }
    const fs::path kitDir = argv[1], game = argv[2], cache = argv[3];
    const Kit kit = LoadKit(kitDir);
    fs::create_directories(cache);
    for (const Entry& e : kit.entries) {
        const std::string source = ReadText(kitDir / "svg" / e.svg);
        if (e.kind == "movie") {
            MakeMovie(kit, e, source, game, cache);
            continue;
        }
        for (const bool big : { true, false }) {
            const Size px = big ? e.big : e.small;
            if (px.w == 0)
                continue;
            const Picture p = Render(kit, e, source, px, cache);
            for (const std::string& home : e.homes) {
                fs::path folder = game / home / "Art" / "Interface";
                if (!big)
                    folder /= "800";
                WriteTga(p, folder, e.name);
            }
        }
    }
    return 0;
}
