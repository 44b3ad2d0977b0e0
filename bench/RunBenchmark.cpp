// The run benchmark: complete headless runs over a generated regional scene, one process per
// thread count so that each run's peak resident memory is its own. The driver prepares the scene
// (or finds it in the cache), starts itself once per thread count with --run-process, reads back
// what each run measured and prints one table.

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gdal_priv.h>
#include <wx/init.h>
#include <wx/log.h>

#include "BenchChecksum.h"
#include "BenchScene.h"
#include "base/stkMemoryBudget.h"
#include "params/stkParameters.h"
#include "run/stkPropagationsManager.h"
#include "run/stkRunAdmission.h"
#include "run/stkRunExecutor.h"
#include "run/stkThreadsManager.h"

namespace {

namespace fs = std::filesystem;
using stkbench::RasterChecksum;

// The raster outputs, OutputType 0 to 5.
const int kOutputsNb = 6;

// "susceptibility_max" for the file "<base>_susceptibility_max.tif".
const char* OutputName(int type) {
    // The suffix starts with an underscore, which the added 1 skips.
    return FindOutputType(type)->fileSuffix + 1;
}
// The only output whose values depend on the order in which workers hand propagations back.

struct Options {
    // The child process parses the same options as the driver, so a default changed here changes
    // both.
    stkbench::SceneSpec scene;
    std::vector<int> threads = {1, 2, 4, 8};
    std::string dataDir = "build/bench-data";
    std::string spreading = "holmgren";
    double holmgrenX = 4.0;
    double holmgrenDh = 2.0;
    std::string persistence = "weights";
    std::string weights = "default";
    int memoryLength = 20;
    double memoryOpening = 120.0;
    std::string friction = "reach-angle";
    double reachAngle = 22.0;
    double perlaMu = 0.4;
    double perlaMd = 200.0;
    double maxVelocity = 40.0;
    bool verbose = false;
    size_t memoryBudgetMib = 0;  // 0: the machine's budget
    // Set only in the processes that the driver starts.
    int runThreads = 0;
    // Where the child writes its measurements and the driver picks them up.
    std::string resultFile;
    long long spawnedAtNs = 0;  // steady clock when the driver started the process
};

// Filled in by RunProcess in the child, sent as text through the result file and filled in again
// by ReadResult in the driver. A new field needs a line in both.
struct RunResult {
    int threads = 0;
    double wallSeconds = 0.0;
    // From the driver's start of the process to its main, and the run's own phases.
    double startSeconds = 0.0;
    // The child's wall clock around Execute gives wallSeconds, while these times come from the
    // executor itself.
    stkRunPhaseTimes phases;
    unsigned long long cellSteps = 0;
    unsigned long long sourceCells = 0;
    long peakRssKib = 0;
    // Indexed by output type, which is also the number written in the result file.
    RasterChecksum outputs[kOutputsNb];
};

void PrintUsage() {
    // This text is a printf format with one %d for the default source count, so a literal percent
    // sign in it has to be doubled.
    std::printf(
        "Usage: stk_bench_run [options]\n"
        "Runs complete runs over a generated regional scene with 1, 2, 4 and 8 worker threads and prints\n"
        "wall time, cell steps per second, parallel efficiency, peak resident memory and output checksums.\n\n"
        "Scene:\n"
        "  --size small|full|N      2 x 2 tiles, 4 x 4 tiles (default) or N x N tiles of 1024 cells\n"
        "  --cells N                N x N cells instead (partial tiles at the right and bottom)\n"
        "  --sources N              source cells over the whole scene (default %d per tile)\n"
        "  --data-dir PATH          cache of scenes and run folders (default build/bench-data)\n"
        "Runs:\n"
        "  --threads LIST           worker threads of each run, comma-separated (default 1,2,4,8)\n"
        "  --verbose                show the runs' own output instead of keeping it in their log files\n"
        "  --memory-budget MIB      memory for cached tiles and finished propagations (default: a quarter\n"
        "                           of the machine's memory)\n"
        "Model (default: holmgren x 4 dh 2, weights default, reach angle 22, velocity limit 40 m/s):\n"
        "  --spreading-algo NAME    holmgren, d8, dinf, rho8, fairfield, quinn, freeman, gamma, conefall\n"
        "  --holmgren-x X  --holmgren-dh DH\n"
        "  --persistence-algo NAME  weights or memory\n"
        "  --weights NAME           default, gamma, cosine or null\n"
        "  --memory-length N  --memory-opening DEGREES   (default 20 and 120)\n"
        "  --friction-algo NAME     reach-angle or perla\n"
        "  --reach-angle DEGREES  --perla-mu MU  --perla-md METRES   (default Perla 0.4 and 200)\n"
        "  --max-velocity MS        velocity limit, 0 for none\n",
        stkbench::kDefaultSourcesPerTile);
}

bool ToInt(const std::string& text, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // Text such as "12a" stops at the letter and is refused, as are negative numbers. A number too
    // large for long is capped by strtol and so fails the upper limit, which also keeps the cast
    // to int in range. On failure value keeps what it had.
    if (text.empty() || *end != '\0' || number < 0 || number > 1000000000) return false;
    value = static_cast<int>(number);
    return true;
}

bool ToNumber(const std::string& text, double& value) {
    std::istringstream stream(text);
    // The decimal sign is a point whatever the locale of the user.
    stream.imbue(std::locale::classic());
    stream >> value;
    // Reaching the end of the text is required, so "4.5x" is refused although 4.5 could be read
    // from it.
    return !text.empty() && stream && stream.eof();
}

// 0: go on; 1: stop with success (help); 2: usage error.
int ParseOptions(int argc, char** argv, Options& options) {
    // Options are taken from left to right, and a repeated one overrides the earlier value.
    // SpawnRun relies on this order when it appends its own options to the user's.
    for (int k = 1; k < argc; ++k) {
        std::string name = argv[k];
        std::string value;
        // Both "--threads 1,2" and "--threads=1,2" are accepted; the first equals sign divides
        // name and value.
        const size_t equal = name.find('=');
        const bool inlineValue = equal != std::string::npos;
        if (inlineValue) {
            value = name.substr(equal + 1);
            name = name.substr(0, equal);
        }
        if (name == "--help" || name == "-h") {
            PrintUsage();
            return 1;
        }
        // Handled before a value is fetched, because this option has none and would otherwise
        // swallow the next argument.
        if (name == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (!inlineValue) {
            if (k + 1 >= argc) {
                std::fprintf(stderr, "The option %s needs a value.\n", name.c_str());
                return 2;
            }
            // Moves k on, so the loop does not read the value as an option.
            value = argv[++k];
        }
        bool ok = true;
        if (name == "--size") {
            if (value == "small") {
                options.scene.tilesPerSide = 2;
            } else if (value == "full") {
                options.scene.tilesPerSide = 4;
            } else {
                ok = ToInt(value, options.scene.tilesPerSide) && options.scene.tilesPerSide >= 1 &&
                     options.scene.tilesPerSide <= 24;
            }
        } else if (name == "--cells") {
            int cells = 0;
            // The upper limit matches the 24 tiles a side of --size: with a step of 1020 it is
            // 24480 cells, which SetCells covers with 24 tiles.
            ok = ToInt(value, cells) && cells >= 16 && cells <= 24 * kTileStep;
            if (ok) options.scene.SetCells(cells);
        } else if (name == "--spawned-at") {
            char* end = nullptr;
            options.spawnedAtNs = std::strtoll(value.c_str(), &end, 10);
            ok = *end == '\0';
        } else if (name == "--sources") {
            ok = ToInt(value, options.scene.sourceCells) && options.scene.sourceCells >= 1;
        } else if (name == "--data-dir") {
            options.dataDir = value;
        } else if (name == "--threads") {
            // The list given replaces the default one instead of adding to it.
            options.threads.clear();
            std::istringstream list(value);
            std::string item;
            // An empty item, as in "1,,2", fails in ToInt. An empty list runs no turn of the loop
            // and is caught by the test after it.
            while (ok && std::getline(list, item, ',')) {
                int threads = 0;
                ok = ToInt(item, threads) && threads >= 1 && threads <= 256;
                options.threads.push_back(threads);
            }
            ok = ok && !options.threads.empty();
        } else if (name == "--spreading-algo") {
            options.spreading = value;
        } else if (name == "--holmgren-x") {
            ok = ToNumber(value, options.holmgrenX);
        } else if (name == "--holmgren-dh") {
            ok = ToNumber(value, options.holmgrenDh);
        } else if (name == "--persistence-algo") {
            options.persistence = value;
        } else if (name == "--weights") {
            options.weights = value;
        } else if (name == "--memory-length") {
            ok = ToInt(value, options.memoryLength);
        } else if (name == "--memory-opening") {
            ok = ToNumber(value, options.memoryOpening);
        } else if (name == "--friction-algo") {
            options.friction = value;
        } else if (name == "--reach-angle") {
            ok = ToNumber(value, options.reachAngle);
        } else if (name == "--perla-mu") {
            ok = ToNumber(value, options.perlaMu);
        } else if (name == "--perla-md") {
            ok = ToNumber(value, options.perlaMd);
        } else if (name == "--max-velocity") {
            ok = ToNumber(value, options.maxVelocity);
        } else if (name == "--memory-budget") {
            int mib = 0;
            ok = ToInt(value, mib) && mib >= 1;
            options.memoryBudgetMib = static_cast<size_t>(mib);
        } else if (name == "--run-process") {
            // A count above 0 is what makes main run the benchmark itself instead of driving
            // others, so 0 is refused.
            ok = ToInt(value, options.runThreads) && options.runThreads >= 1;
        } else if (name == "--result-file") {
            options.resultFile = value;
        } else {
            std::fprintf(stderr, "Unknown option %s (see --help).\n", name.c_str());
            return 2;
        }
        // One test for all options: each branch above just sets ok, and the first bad value ends
        // the parsing.
        if (!ok) {
            std::fprintf(stderr, "The value of %s is not valid: '%s'.\n", name.c_str(), value.c_str());
            return 2;
        }
    }
    return 0;
}

std::string ModelText(const Options& o) {
    char text[400];
    std::string spreading = o.spreading;
    // Details are added only for the algorithm in use, so the line does not show parameters
    // without effect on the run.
    if (o.spreading == "holmgren") {
        char detail[80];
        std::snprintf(detail, sizeof detail, " x %g dh %g", o.holmgrenX, o.holmgrenDh);
        spreading += detail;
    }
    std::string persistence = o.persistence;
    if (o.persistence == "memory") {
        char detail[80];
        std::snprintf(detail, sizeof detail, " length %d opening %g", o.memoryLength, o.memoryOpening);
        persistence += detail;
    } else {
        persistence += " " + o.weights;
    }
    char friction[120];
    if (o.friction == "perla") {
        std::snprintf(friction, sizeof friction, "perla mu %g M/D %g m", o.perlaMu, o.perlaMd);
    } else {
        std::snprintf(friction, sizeof friction, "%s %g deg", o.friction.c_str(), o.reachAngle);
    }
    std::snprintf(text, sizeof text, "%s, persistence %s, %s, velocity limit %g m/s", spreading.c_str(),
                  persistence.c_str(), friction, o.maxVelocity);
    return text;
}

std::string RunName(const Options& o, int threads) {
    // With the defaults and 4 threads this gives "holmgren-weights-reach-angle-t4". Numeric
    // parameters are not part of the name, so runs that differ only in those share a folder and
    // the later one replaces the earlier.
    return o.spreading + "-" + o.persistence + "-" + o.friction + "-t" + std::to_string(threads);
}

fs::path RunsFolder(const Options& o) {
    // The scene key keeps runs over different scenes apart, for example in
    // "build/bench-data/runs/scene-v1-4x4-11200src".
    return fs::path(o.dataDir) / "runs" / o.scene.Key();
}

stkParameters MakeParameters(const Options& o, const stkbench::ScenePaths& scene, int threads) {
    stkParameters p;
    // The same name that SpawnRun uses for the folder it clears, so both have to get it from
    // RunName.
    p.runName = RunName(o, threads);
    p.demPath = scene.dem;
    p.sourcesPath = scene.sources;
    p.SetOutputDir(RunsFolder(o).string());
    // The source raster holds 1 in chosen cells and 0 elsewhere, so "greater than 0" selects
    // exactly the chosen ones.
    p.sourceCondition = GT;
    p.sourceValue = 0.0;
    p.spreadingParameters.algorithm = o.spreading;
    p.spreadingParameters.holmgrenExponent = o.holmgrenX;
    p.spreadingParameters.holmgrenDh = o.holmgrenDh;
    p.spreadingParameters.gammaExponent = 2.0;
    p.spreadingParameters.gammaThreshold = 20.0;
    p.persistenceParameters.algorithm = o.persistence;
    p.persistenceParameters.weightsOption = o.weights;
    p.persistenceParameters.memoryLength = o.memoryLength;
    p.persistenceParameters.memoryOpening = o.memoryOpening;
    p.frictionParameters.algorithm = o.friction;
    p.frictionParameters.reachAngle = o.reachAngle;
    p.frictionParameters.perlaMu = o.perlaMu;
    p.frictionParameters.perlaMd = o.perlaMd;
    p.frictionParameters.maxVelocity = o.maxVelocity;
    OutputParameters& out = p.outputParameters;
    // All six rasters are switched on because RunProcess takes a checksum of each and fails if one
    // cannot be read.
    out.susceptibilityMax = out.susceptibilitySum = out.extentMax = out.extentSum = out.velocity = out.energy = true;
    return p;
}

// The high-water mark of this process image. getrusage's maximum would also count the driver's
// memory at the fork, since Linux carries it across exec.
long PeakRssKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 tests just the start of the line. The 6 skips "VmHWM:", then atol
        // passes over the blanks and stops before the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);  // "VmHWM:   1234 kB"
    }
    // Used where the status file is absent or lacks that line; a failure here gives 0.
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return usage.ru_maxrss;  // kibibytes on Linux
}

long long SteadyNowNs() {
    // On Linux the steady clock is common to all processes since boot, so a child can subtract a
    // time taken by its driver. A clock that starts with the process would not allow that.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One run, in the process that the driver started for it; mainAtNs: the steady clock when main began.
int RunProcess(const Options& o, long long mainAtNs) {
    // Shuts wxWidgets down when it goes out of scope, so it is declared first and outlives
    // everything below that uses the library.
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "Failed to initialise wxWidgets.\n");
        return 1;
    }
    // SetActiveTarget hands back the previous target, which the caller then owns and deletes. Log
    // messages go to stderr, which SpawnRun may have redirected to a file.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    GDALAllRegister();

    stkbench::ScenePaths scene;
    // The child only looks for the scene. Generating it here would add its memory to the peak
    // reported for the run.
    if (!stkbench::FindScene(o.scene, o.dataDir, scene)) {
        std::fprintf(stderr, "The scene %s is not in %s.\n", o.scene.Key().c_str(), o.dataDir.c_str());
        return 1;
    }
    const stkParameters parameters = MakeParameters(o, scene, o.runThreads);
    GetThreadsManager()->SetMaxThreadsNb(o.runThreads);
    // The shift by 20 turns mebibytes into bytes: 512 becomes 536870912. It is applied before
    // admission and before the executor exists.
    if (o.memoryBudgetMib > 0) SetMemoryBudget(o.memoryBudgetMib << 20);
    if (!AdmitRun(parameters)) {
        // Pushes out pending log messages, which would be the only trace of the refusal in the
        // run's log.
        wxLog::FlushActive();
        return 1;
    }

    RunResult result;
    stkRunExecutor::Result outcome;
    {
        // The inner scope ends the executor before the outputs are read for their checksums, so
        // its counters and phase times have to be copied out inside it.
        stkRunExecutor executor(parameters, GetThreadsManager());
        const auto start = std::chrono::steady_clock::now();
        outcome = executor.Execute();
        // The timer encloses Execute alone: scene lookup, admission and the executor's
        // construction are left out.
        result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.cellSteps = executor.GetCellStepsNb();
        result.sourceCells = executor.GetSourceCellsNb();
        result.phases = executor.GetPhaseTimes();
    }
    // Without a start time from the driver, startSeconds stays 0. The factor turns nanoseconds
    // into seconds.
    if (o.spawnedAtNs > 0) result.startSeconds = (mainAtNs - o.spawnedAtNs) * 1e-9;
    // Measured before the checksums, which read the outputs strip by strip anyway.
    result.peakRssKib = PeakRssKib();
    wxLog::FlushActive();
    std::fflush(stdout);
    // Tested after the flushes, so the run's own messages come before this line in the log.
    if (outcome != stkRunExecutor::Completed) {
        std::fprintf(stderr, "The run did not complete.\n");
        return 1;
    }

    std::ofstream file(o.resultFile);
    char line[200];
    // Each line starts with a key that ReadResult looks for, followed by its values in a fixed
    // order.
    std::snprintf(line, sizeof line, "wall %.6f\nsteps %llu\nsources %llu\nrss %ld\n", result.wallSeconds,
                  result.cellSteps, result.sourceCells, result.peakRssKib);
    file << line;
    // The order of these five times has to match the reading in ReadResult.
    std::snprintf(line, sizeof line, "phases %.6f %.6f %.6f %.6f %.6f\n", result.startSeconds, result.phases.inputs,
                  result.phases.propagation, result.phases.finalExport, result.phases.finalCopies);
    file << line;
    const wxString base = stkPropagationsManager::GetBasePath(parameters);
    for (int type = 0; type < kOutputsNb; ++type) {
        const stkOutputTypeInfo& output = *FindOutputType(type);
        // The file name is put together from the same table of output types that names the rows of
        // the driver's table.
        const std::string path = std::string((base + output.fileSuffix + output.extension).utf8_str());
        const RasterChecksum checksum = stkbench::ComputeChecksum(path);
        // Leaves an incomplete result file behind, but the exit status makes SpawnRun reject the
        // run before it reads the file.
        if (!checksum.read) return 1;
        file << "output " << type << " " << stkbench::FormatChecksum(checksum) << "\n";
    }
    file.close();
    // The stream state after the close covers every write above, so a full disk becomes a failed
    // run instead of a short result.
    return file ? 0 : 1;
}

bool ReadResult(const std::string& path, RunResult& result) {
    std::ifstream file(path);
    std::string line;
    int outputs = 0;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        // Keeps grouping and decimal signs of the user's locale out of the parsing.
        fields.imbue(std::locale::classic());
        std::string key;
        fields >> key;
        // Lines are recognised by their key, so their order is free and an unknown key is passed
        // over.
        if (key == "wall") {
            fields >> result.wallSeconds;
        } else if (key == "steps") {
            fields >> result.cellSteps;
        } else if (key == "sources") {
            fields >> result.sourceCells;
        } else if (key == "rss") {
            fields >> result.peakRssKib;
        } else if (key == "phases") {
            fields >> result.startSeconds >> result.phases.inputs >> result.phases.propagation >>
                result.phases.finalExport >> result.phases.finalCopies;
        } else if (key == "output") {
            int type = -1;
            fields >> type;
            std::string rest;
            // The rest starts with a blank, which the first number in ParseChecksum skips.
            std::getline(fields, rest);
            // The range test comes first because type indexes the array; a line without a readable
            // number fails it or the parsing.
            if (type < 0 || type >= kOutputsNb || !stkbench::ParseChecksum(rest, result.outputs[type])) return false;
            ++outputs;
        }
    }
    // A file cut short has fewer than six outputs and is refused. The wall time must be above 0
    // because the driver divides by it.
    return outputs == kOutputsNb && result.wallSeconds > 0.0;
}

void PrintLogTail(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) lines.push_back(line);
    // For 40 lines printing starts at index 25 and shows the last 15; a shorter log is shown
    // whole. A log that cannot be opened gives no lines and prints nothing.
    const size_t first = lines.size() > 15 ? lines.size() - 15 : 0;
    for (size_t k = first; k < lines.size(); ++k) std::fprintf(stderr, "    %s\n", lines[k].c_str());
}

// Starts this program again for one run and waits for it.
bool SpawnRun(int argc, char** argv, const Options& o, int threads, RunResult& result) {
    const fs::path runs = RunsFolder(o);
    std::error_code error;
    fs::create_directories(runs, error);
    // The old run folder and, further down, the old result file are removed so that leftovers of
    // an earlier run cannot pass for the output of this one.
    fs::remove_all(runs / RunName(o, threads), error);
    const std::string resultPath = (runs / (RunName(o, threads) + ".result")).string();
    const std::string logPath = (runs / (RunName(o, threads) + ".out")).string();
    fs::remove(resultPath, error);

    // The child gets the user's own arguments, so it arrives at the same scene key and model as
    // the driver. The internal options follow at the end.
    std::vector<std::string> arguments(argv, argv + argc);
    arguments.push_back("--run-process");
    arguments.push_back(std::to_string(threads));
    arguments.push_back("--result-file");
    arguments.push_back(resultPath);
    arguments.push_back("--spawned-at");
    // Holds the place of the start time, which is filled in just before the fork.
    arguments.push_back("");
    std::vector<char*> pointers;
    // These pointers refer to the strings' own storage, so the list has to be complete first:
    // another push_back could move the strings. The null pointer added after the loop marks the
    // end for execv.
    for (std::string& a : arguments) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);

    // In verbose mode the child writes to the same stdout and stderr, so pending text of the
    // driver goes out first to keep the order.
    std::fflush(stdout);
    std::fflush(stderr);
    // The process's start-up (loading its libraries) is part of its time.
    arguments.back() = std::to_string(SteadyNowNs());
    // The assignment may have given the string new storage, so its pointer is taken again. The
    // index is that of the last argument, one before the closing null pointer.
    pointers[arguments.size() - 1] = &arguments.back()[0];
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) {
        if (!o.verbose) {
            // If the log cannot be opened, the child goes on with the driver's output streams.
            const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                // Both streams share one open file and therefore one write position, so they
                // follow each other in the log instead of overwriting.
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
                close(out);
            }
        }
        // Starts the very program that is running, independent of argv[0] and the search path. The
        // working directory stays the same, so relative data paths still hold.
        execv("/proc/self/exe", pointers.data());
        std::perror("execv");
        // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the driver, and the non-zero status reports the failure to it.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal can interrupt the wait while the child is still running, in which case it is
        // simply repeated.
        if (errno != EINTR) {
            std::perror("waitpid");
            return false;
        }
    }
    // The result file is read only after a normal exit with status 0. A crash, an error status and
    // an unreadable result all end in the same report.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ReadResult(resultPath, result)) {
        std::fprintf(stderr, "\nThe run with %d thread(s) failed", threads);
        if (WIFSIGNALED(status)) std::fprintf(stderr, " (signal %d)", WTERMSIG(status));
        if (o.verbose) {
            std::fprintf(stderr, ".\n");
        } else {
            std::fprintf(stderr, "; the end of %s:\n", logPath.c_str());
            PrintLogTail(logPath);
        }
        return false;
    }
    // The result file does not carry the thread count, so it is set here for the speed-up and the
    // tables.
    result.threads = threads;
    return true;
}

// Every output, the summed susceptibility included, must be bit for bit the same.
bool SameChecksum(int type, const RasterChecksum& a, const RasterChecksum& b) {
    // The hash covers the bits of every cell, from which the count, maximum and sum are derived.
    // It is stricter than comparing numbers: 0.0 and -0.0 are equal as doubles but change the
    // hash.
    return a.hash == b.hash;
}

int Drive(int argc, char** argv, const Options& o) {
    // PrepareScene needs the registered drivers to find the one for GeoTIFF.
    GDALAllRegister();
    std::printf("Stavik run benchmark\n");
    double load[1] = {0.0};
    // One sample is asked for, which is the average over the last minute.
    getloadavg(load, 1);
    // Other work on the machine takes cores from the runs with many threads first.
    std::printf("  machine %u cores, load average %.2f%s\n", std::thread::hardware_concurrency(), load[0],
                load[0] > 1.0 ? " (other processes are busy: timings will vary)" : "");
    std::printf("  model   %s\n", ModelText(o).c_str());
    // Shows the heading before the scene is generated, which can take a while, even when stdout is
    // a pipe or a file.
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    stkbench::ScenePaths scene;
    bool generated = false;
    if (!stkbench::PrepareScene(o.scene, o.dataDir, scene, generated)) return 1;
    const double sceneSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The source count printed is the one written to the scene, which can be below the number
    // asked for.
    std::printf("  scene   %d x %d cells (%d x %d tiles), %d source cells, %s (%s)\n", o.scene.Cells(),
                o.scene.Cells(), o.scene.tilesPerSide, o.scene.tilesPerSide, scene.sourceCells, scene.folder.c_str(),
                generated ? ("generated in " + std::to_string(static_cast<int>(std::lround(sceneSeconds))) + " s").c_str()
                          : "cached");
    std::printf("  runs    %s/<name>-t<threads>/ (run output in <name>-t<threads>.out)\n\n",
                RunsFolder(o).string().c_str());
    std::printf("%7s %10s %14s %12s %9s %11s %14s\n", "threads", "wall [s]", "cell steps", "steps/s", "speed-up",
                "efficiency", "peak RSS [MiB]");
    std::fflush(stdout);

    std::vector<RunResult> results;
    for (int threads : o.threads) {
        RunResult result;
        // One failed run ends the benchmark, since the comparisons below need all of them; rows
        // already printed remain.
        if (!SpawnRun(argc, argv, o, threads, result)) return 1;
        // Stored before the base is taken, so the first run is compared with itself and shows a
        // speed-up of 1 and 100 %. The reference is taken anew each turn because push_back may
        // move the list.
        results.push_back(result);
        // Speed-up and efficiency against the first run (normally 1 thread).
        const RunResult& base = results.front();
        const double speedUp = base.wallSeconds / result.wallSeconds;
        // Scaled by the threads of the first run: 40 s with 2 threads and 12.5 s with 8 give a
        // speed-up of 3.2 and an efficiency of 3.2 * 2 / 8 = 80 %.
        const double efficiency = speedUp * base.threads / result.threads;
        std::printf("%7d %10.2f %14llu %12.4g %9.2f %10.1f%% %14.1f\n", threads, result.wallSeconds, result.cellSteps,
                    result.cellSteps / result.wallSeconds, speedUp, 100.0 * efficiency, result.peakRssKib / 1024.0);
        std::fflush(stdout);
    }
    if (results.front().threads != 1) {
        std::printf("(speed-up and efficiency against the run with %d threads)\n", results.front().threads);
    }

    // The whole process, phase by phase: what does not shrink with more threads is serial.
    std::printf("\n%7s %9s %9s %12s %9s %12s %12s %9s\n", "threads", "start [s]", "inputs", "propagation",
                "export", "final copy", "process [s]", "speed-up");
    for (const RunResult& r : results) {
        // The sum of start-up and Execute. The child's checksums come after both and are not part
        // of it.
        const double process = r.startSeconds + r.wallSeconds;
        const double baseProcess = results.front().startSeconds + results.front().wallSeconds;
        std::printf("%7d %9.3f %9.3f %12.3f %9.3f %12.3f %12.3f %9.2f\n", r.threads, r.startSeconds, r.phases.inputs,
                    r.phases.propagation, r.phases.finalExport, r.phases.finalCopies, process, baseProcess / process);
    }

    bool same = true;
    const RunResult& reference = results.front();
    for (const RunResult& r : results) {
        // Work counts are compared as well as rasters: runs could reach the same output with a
        // different number of steps.
        if (r.cellSteps != reference.cellSteps || r.sourceCells != reference.sourceCells) same = false;
    }
    std::printf("\n%-19s %11s %24s %24s %17s\n", "output", "cells > 0", "maximum", "sum", "hash");
    for (int type = 0; type < kOutputsNb; ++type) {
        const RasterChecksum& c = reference.outputs[type];
        std::string differing;
        for (const RunResult& r : results) {
            // The first run also passes through this test, but equals itself and is not listed.
            // Runs with 4 and 8 threads that deviate give " 4 8".
            if (!SameChecksum(type, c, r.outputs[type])) differing += " " + std::to_string(r.threads);
        }
        if (!differing.empty()) same = false;
        // 17 significant digits are enough to tell any two different doubles apart, so a deviation
        // in the last bit is visible in the table.
        std::printf("%-19s %11llu %24.17g %24.17g  %016llx%s\n", OutputName(type),
                    static_cast<unsigned long long>(c.positiveCells), c.maximum, c.sum,
                    static_cast<unsigned long long>(c.hash),
                    differing.empty() ? "" : ("  DIFFERS with threads:" + differing).c_str());
    }
    if (same) {
        std::printf("Outputs and cell steps agree across thread counts, bit for bit.\n");
        return 0;
    }
    std::printf("OUTPUTS OR CELL STEPS DIFFER ACROSS THREAD COUNTS.\n");
    // The exit status lets a script notice a difference; a run that failed gives the same status.
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Read before anything else, so that the start-up time ends here and does not include the
    // parsing of options.
    const long long mainAtNs = SteadyNowNs();
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed == 1) return 0;
    if (parsed == 2) return 2;
    // This branch keeps the child from becoming a driver and starting processes of its own.
    if (options.runThreads > 0) return RunProcess(options, mainAtNs);
    return Drive(argc, argv, options);
}
