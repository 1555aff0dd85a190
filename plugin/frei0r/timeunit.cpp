// timeunit.cpp - the host's time unit.
#include "timeunit.h"

#include <cstring>

TimeUnit TimeUnitFromParam(double value) {
    // The thresholds lie midway between 0, 0.5 and 1, tested from the top: 0.6 fails the first and
    // gives seconds.
    if (value >= 0.75) return TimeUnit::milliseconds;
    if (value >= 0.25) return TimeUnit::seconds;
    return TimeUnit::automatic;  // NaN too
}

double ParamFromTimeUnit(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::seconds: return 0.5;
        case TimeUnit::milliseconds: return 1;
        default: return 0;
    }
}

TimeUnit TimeUnitOfCaller(const char* path) {
    if (!path) return TimeUnit::seconds;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    constexpr char kLibavfilter[] = "libavfilter.so";
    // Leaving the terminating zero out of the count makes this a prefix match, so a versioned name
    // such as /usr/lib/libavfilter.so.9 also counts.
    return std::strncmp(name, kLibavfilter, sizeof kLibavfilter - 1) == 0 ? TimeUnit::milliseconds
                                                                          : TimeUnit::seconds;
}

// An unresolved automatic would scale as seconds, so update settles the unit first.
double SecondsPerUnit(TimeUnit unit) { return unit == TimeUnit::milliseconds ? 0.001 : 1.0; }
