// timeunit.h - what unit the host's frame times come in. frei0r asks for
// seconds, and MLT and GStreamer give them; FFmpeg's frei0r filter gives
// milliseconds. The parameter "time unit" says which, or leaves it to the
// filter, which knows FFmpeg's filter by the library its calls return into.
#ifndef ZOR_FREI0R_TIMEUNIT_H
#define ZOR_FREI0R_TIMEUNIT_H

enum class TimeUnit {
    automatic,
    seconds,
    milliseconds
};

// The parameter's 0..1: 0 automatic, 0.5 seconds, 1 milliseconds (each
// value goes to the nearest of the three).
TimeUnit TimeUnitFromParam(double value);
double ParamFromTimeUnit(TimeUnit unit);

// The automatic choice for a call from the library or program at path (as
// dladdr names it; nullptr when unknown): milliseconds from libavfilter,
// seconds from everything else, whatever the program is called.
TimeUnit TimeUnitOfCaller(const char* path);

double SecondsPerUnit(TimeUnit unit);  // unit is seconds or milliseconds

#endif
