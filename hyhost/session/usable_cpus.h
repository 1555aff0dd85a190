// usable_cpus.h - how many processors this process may keep busy: the CPUs
// its affinity mask allows (taskset, a container's cpuset), held to its
// cgroup's CPU quota (cgroup v2's cpu.max, v1's cpu.cfs_quota_us over
// cpu.cfs_period_us). std::thread::hardware_concurrency() counts the
// machine's processors instead, 15 here under `taskset -c 0`. Every pool of
// hyhost's threads is sized from this.
#ifndef HYHOST_USABLE_CPUS_H
#define HYHOST_USABLE_CPUS_H

#include <string>

// The processors this process may use, at least 1; worked out once.
unsigned UsableCpus();

// The same from the cgroup file system mounted at cgroupRoot, for the
// cgroups named in selfCgroup (the text of /proc/self/cgroup). UsableCpus
// asks it for /sys/fs/cgroup; tests give it a folder of their own.
unsigned UsableCpusUnder(const std::string& cgroupRoot, const std::string& selfCgroup);

#endif
