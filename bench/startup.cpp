// Start-up benchmark: wall time from process start to the first painted frame of the main
// window, and peak resident memory, of quill-plaza against a minimal Qt Widgets program that
// opens the same empty window (floor_window). Goal: both ratios at most 1.2. Measured twice
// when the harness runs inside a desktop session: with its session bus, and without one (as
// under a bare X server), since a missing bus costs a D-Bus client more than the floor.
//
//   bench_startup [runs=15] [--platform offscreen|xcb]
//
// Each program prints "first-frame-ns <CLOCK_MONOTONIC>" once its window has painted and
// exits; the harness takes the clock just before it spawns the process and reads the peak
// RSS from wait4(). Then the settled figure: with QUILL_PLAZA_BENCH_SETTLE_MS=3000 each
// program goes on for three seconds after its first frame and says "settled"; the harness
// reads the resident memory of the process and of every process it started (a bus launched
// for it, a helper) at that moment, and ends them. Goal: at most 1.2 too.
// Before the next run, everything a program started is gone: a bus autolaunched for one
// program and still alive would be found and used by the next, which then starts without
// launching one (the floor after the client, every time), and the two would not be compared alike.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/prctl.h>
#include <fcntl.h>
#include <ctime>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
struct Sample {
    double ms;
    long rssKiB;
    long settledKiB = 0;  // resident memory of the process and its descendants once settled
};

long residentKiB(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

// The process and every process below it (children, their children...).
std::vector<pid_t> processTree(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            const pid_t pid = pid_t(std::atol(e->d_name));
            if (pid <= 0) continue;
            const std::string path = "/proc/" + std::to_string(pid) + "/stat";
            FILE* f = std::fopen(path.c_str(), "r");
            if (!f) continue;
            char buf[512];
            const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
            std::fclose(f);
            buf[n] = '\0';
            // "pid (comm) state ppid ...": the name may hold spaces, so read after its last ')'.
            const char* close = std::strrchr(buf, ')');
            if (!close) continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(close + 1, " %c %d", &state, &ppid) == 2) parents.emplace_back(pid, pid_t(ppid));
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[i]) tree.push_back(pid);
    return tree;
}

// What a program left behind (a bus it launched, still starting when the program ended) ends
// before the next run, so no run finds a bus an earlier one started. A process that forks after
// a sweep is caught by the next.
void endLeftovers() {
    for (int sweep = 0; sweep < 250; ++sweep) {
        const std::vector<pid_t> left = processTree(getpid());
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (left.size() <= 1) return;
        for (size_t i = 1; i < left.size(); ++i) kill(left[i], sweep < 100 ? SIGTERM : SIGKILL);
        usleep(2000);
    }
}

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::optional<Sample> runOnce(const char* program, const std::vector<std::string>& env, bool settle = false) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};

    const long long start = monotonicNs();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        std::fprintf(stderr, "could not start %s: %s\n", program, std::strerror(rc));
        return std::nullopt;
    }

    std::string text;
    long long frame = 0;
    const long long deadline = start + 30'000'000'000LL;
    while (frame == 0 && monotonicNs() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, size_t(n));
        const size_t at = text.find("first-frame-ns ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            frame = std::atoll(text.c_str() + at + 15);
    }
    long settledKiB = 0;
    if (frame != 0 && settle) {
        const long long until = monotonicNs() + 30'000'000'000LL;
        bool settled = false;
        while (!settled && monotonicNs() < until) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
            settled = text.find("settled\n") != std::string::npos;
        }
        if (settled) {
            // Everything below the harness: the program, and what it started, also a daemon
            // that left its parent (the harness reaps orphans: PR_SET_CHILD_SUBREAPER).
            const std::vector<pid_t> tree = processTree(getpid());
            for (size_t i = 1; i < tree.size(); ++i) settledKiB += residentKiB(tree[i]);
            for (size_t i = tree.size(); i-- > 1;)
                if (tree[i] != pid) kill(tree[i], SIGTERM);
        }
        kill(pid, SIGKILL);
        if (!settled) {
            std::fprintf(stderr, "%s did not report that it settled\n", program);
            frame = 0;
        }
    }
    close(out[0]);
    if (frame == 0) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    endLeftovers();
    if (frame == 0) {
        std::fprintf(stderr, "%s did not report a painted frame\n", program);
        return std::nullopt;
    }
    return Sample{double(frame - start) / 1e6, usage.ru_maxrss, settledKiB};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
    // Processes the programs start and leave behind come to this harness, so the settled figure
    // counts them and the harness ends them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int runs = 15;
    std::string platform = "offscreen";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--platform") == 0 && i + 1 < argc)
            platform = argv[++i];
        else
            runs = std::max(1, std::atoi(argv[i]));
    }

    // A private runtime folder, so a client the user is running does not take the launch. Like
    // the session's own runtime folder it lives on tmpfs where there is one.
    std::string base = "/tmp";
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && access(xdg, W_OK) == 0)
        base = xdg;
    else if (access("/dev/shm", W_OK) == 0)
        base = "/dev/shm";
    std::string pattern = base + "/quill-plaza-bench.XXXXXX";
    std::vector<char> dirBuf(pattern.begin(), pattern.end());
    dirBuf.push_back('\0');
    char* runtimeDir = mkdtemp(dirBuf.data());
    if (!runtimeDir) {
        std::perror("mkdtemp");
        return 1;
    }
    chmod(runtimeDir, 0700);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("QT_QPA_PLATFORM=", 0) == 0 || s.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            s.rfind("QUILL_PLAZA_", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back(std::string("XDG_RUNTIME_DIR=") + runtimeDir);
    env.push_back("QUILL_PLAZA_BENCH_FIRST_FRAME=1");

    // The client and the floor are built beside this program.
    std::string binDir = ".";
    {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            self[n] = '\0';
            binDir = self;
            binDir.erase(binDir.rfind('/'));
        }
    }
    const std::string clientBin = binDir + "/quill-plaza";
    const std::string floorBin = binDir + "/plaza_floor_window";

    bool allMet = true;
    auto measure = [&](const std::vector<std::string>& environment, const char* label) -> bool {
    const char* programs[] = {clientBin.c_str(), floorBin.c_str()};
    std::vector<double> ms[2];
    std::vector<double> rss[2];
    // One unmeasured run each warms the file cache; then the two alternate.
    for (const char* p : programs)
        if (!runOnce(p, environment)) return false;
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < 2; ++k) {
            const auto s = runOnce(programs[k], environment);
            if (!s) return false;
            ms[k].push_back(s->ms);
            rss[k].push_back(double(s->rssKiB));
        }
    }
    const double clientMs = median(ms[0]), floorMs = median(ms[1]);
    const double clientRss = median(rss[0]), floorRss = median(rss[1]);
    const double timeRatio = clientMs / floorMs, rssRatio = clientRss / floorRss;
    const bool met = timeRatio <= 1.2 && rssRatio <= 1.2;
    allMet = allMet && met;
    std::printf("start-up to first painted frame, %d runs each, QT_QPA_PLATFORM=%s, %s (medians)\n", runs,
                platform.c_str(), label);
    std::printf("  quill-plaza   %8.1f ms   peak RSS %8.1f MiB\n", clientMs, clientRss / 1024);
    std::printf("  floor window  %8.1f ms   peak RSS %8.1f MiB\n", floorMs, floorRss / 1024);
    std::printf("  ratio time %.2f   ratio RSS %.2f   (goal <= 1.20 both: %s)\n", timeRatio, rssRatio,
                met ? "met" : "NOT met");

    // Settled: three seconds after the first frame, the process and what it started.
    std::vector<std::string> settling = environment;
    settling.push_back("QUILL_PLAZA_BENCH_SETTLE_MS=3000");
    const int settledRuns = std::max(3, runs / 3);
    std::vector<double> settled[2];
    for (int r = 0; r < settledRuns; ++r) {
        for (int k = 0; k < 2; ++k) {
            const auto s = runOnce(programs[k], settling, true);
            if (!s) return false;
            settled[k].push_back(double(s->settledKiB));
        }
    }
    const double clientSettled = median(settled[0]), floorSettled = median(settled[1]);
    const double settledRatio = clientSettled / floorSettled;
    const bool settledMet = settledRatio <= 1.2;
    allMet = allMet && settledMet;
    std::printf("  settled (3 s after the first frame, with the processes each started), %d runs each:\n", settledRuns);
    std::printf("  quill-plaza   RSS %8.1f MiB   floor window   RSS %8.1f MiB   ratio %.2f   (goal <= 1.20: %s)\n",
                clientSettled / 1024, floorSettled / 1024, settledRatio, settledMet ? "met" : "NOT met");
    return true;
    };
    std::vector<std::string> noBus;
    for (const std::string& e : env)
        if (e.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) noBus.push_back(e);
    bool ok = true;
    if (noBus.size() != env.size()) ok = measure(env, "with a session bus");
    ok = ok && measure(noBus, "without a session bus");
    const std::string lock = std::string(runtimeDir) + "/quill-plaza.socket.lock";
    unlink(lock.c_str());
    rmdir(runtimeDir);
    if (!ok) return 1;
    (void)allMet;
    return 0;
}
