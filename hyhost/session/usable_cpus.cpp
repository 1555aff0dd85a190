// usable_cpus.cpp - the affinity mask and the cgroup CPU quota, read once.
#include "usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

unsigned AffinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return unsigned(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Processors a quota of quota microseconds every period allows, rounded up
// (1.5 CPUs keep two threads half busy); UINT_MAX for none.
unsigned QuotaCpus(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return UINT_MAX;
    return unsigned(std::max<long long>(1, (quota + period - 1) / period));
}

// A cgroup's folder and those above it, the deepest first: a quota set on
// any of them holds.
std::vector<std::string> FolderAndParents(const std::string& base, std::string path) {
    std::vector<std::string> folders;
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (true) {
        folders.push_back(base + path);
        if (path.empty()) break;
        path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    }
    return folders;
}

unsigned V2Cpus(const std::string& folder) {
    std::istringstream in(FirstLine(folder + "/cpu.max"));
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max") return UINT_MAX;
    return QuotaCpus(std::atoll(quota.c_str()), period);
}

unsigned V1Cpus(const std::string& folder) {
    const std::string quota = FirstLine(folder + "/cpu.cfs_quota_us");
    const std::string period = FirstLine(folder + "/cpu.cfs_period_us");
    if (quota.empty() || period.empty()) return UINT_MAX;
    return QuotaCpus(std::atoll(quota.c_str()), std::atoll(period.c_str()));
}

// The smallest quota over the process's cgroups. A container often mounts
// its own cgroup as the root while /proc/self/cgroup still names the host's
// path, so the root is looked at as well.
unsigned QuotaLimit(const std::string& root, const std::string& selfCgroup) {
    unsigned limit = UINT_MAX;
    std::istringstream lines(selfCgroup);
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {  // cgroup v2's one hierarchy
            for (const std::string& f : FolderAndParents(root, path))
                limit = std::min(limit, V2Cpus(f));
            continue;
        }
        std::istringstream names(controllers);
        bool cpu = false;
        for (std::string name; std::getline(names, name, ',');) cpu = cpu || name == "cpu";
        if (!cpu) continue;
        for (const std::string& mount : {controllers, std::string("cpu")})
            for (const std::string& f : FolderAndParents(root + "/" + mount, path))
                limit = std::min(limit, V1Cpus(f));
    }
    return limit;
}

}  // namespace

unsigned UsableCpusUnder(const std::string& cgroupRoot, const std::string& selfCgroup) {
    return std::max(1u, std::min(AffinityCpus(), QuotaLimit(cgroupRoot, selfCgroup)));
}

unsigned UsableCpus() {
    static const unsigned cpus = [] {
        std::ifstream in("/proc/self/cgroup");
        std::stringstream text;
        text << in.rdbuf();
        return UsableCpusUnder("/sys/fs/cgroup", text.str());
    }();
    return cpus;
}
