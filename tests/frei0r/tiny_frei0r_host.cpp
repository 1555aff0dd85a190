// A frei0r host as small as one can be, for the time unit's automatic
// choice: it loads the module named on its command line, hands one frame
// over at half a second of a one-second fade-in, in seconds as frei0r asks,
// and prints which unit the filter read that time in ("seconds" or
// "milliseconds"), found by rendering the same frame with the unit set.
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdio>
#include <vector>

namespace {

using Construct = f0r_instance_t (*)(unsigned, unsigned);
using Destruct = void (*)(f0r_instance_t);
using SetParam = void (*)(f0r_instance_t, f0r_param_t, int);
using Update = void (*)(f0r_instance_t, double, const uint32_t*, uint32_t*);

struct Entry {
    Construct construct;
    Destruct destruct;
    SetParam set;
    Update update;
};

// The frame at 0.5 with the time unit parameter at unit (negative: left as
// it is, automatic).
std::vector<uint32_t> Render(const Entry& e, double unit) {
    f0r_instance_t inst = e.construct(8, 8);
    double value = 1;  // cyan at 100 %
    e.set(inst, &value, 0);
    value = 0.0001;  // a fade-in of one second
    e.set(inst, &value, 7);
    value = 0.001;  // a clip of ten seconds
    e.set(inst, &value, 9);
    if (unit >= 0) e.set(inst, &unit, 11);
    std::vector<uint32_t> in(64, 0x80406020u), out(64);
    e.update(inst, 0.5, in.data(), out.data());
    e.destruct(inst);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) return 2;
    const Entry e{reinterpret_cast<Construct>(dlsym(module, "f0r_construct")),
                  reinterpret_cast<Destruct>(dlsym(module, "f0r_destruct")),
                  reinterpret_cast<SetParam>(dlsym(module, "f0r_set_param_value")),
                  reinterpret_cast<Update>(dlsym(module, "f0r_update"))};
    if (!e.construct || !e.destruct || !e.set || !e.update) return 2;
    const auto automatic = Render(e, -1);
    if (automatic == Render(e, 0.5))
        std::puts("seconds");
    else if (automatic == Render(e, 1))
        std::puts("milliseconds");
    else
        std::puts("neither");
    dlclose(module);
    return 0;
}
