// layout.cpp - layout ("nib") files: reading and checking them, and making
// windows from them. docs/toolkit.md describes the format.
#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <sstream>

#include "../base/CFObject.h"
#include "../bundles/BundleImpl.h"
#include "ToolkitImpl.h"

namespace {

struct ControlSpec : ControlFields {
    // Line of the element in the layout file, for errors that show up only when a window is made,
    // such as an unregistered class.
    int line = 0;
    std::string classID;
};

struct WindowSpec {
    int line = 0;
    std::string name, title;
    Rect bounds{};
    bool overParent = false;  // position="over-parent": placed when made, not at its bounds
    // In file order. CreateWindowFromNib matches them by index with the classes it has looked up.
    std::vector<ControlSpec> controls;
};

// Thrown inside the reader only; becomes an error code at the API.
struct LayoutError {
    int line;
    std::string message;
};

}  // namespace

struct OpaqueIBNibRef {
    std::string path;
    std::vector<WindowSpec> windows;
};

namespace {

// The values that kind="..." may take. A new kind also needs its name in readControl's two error
// messages, and a case in its switch unless a range of 0 to 0 suits it.
const struct {
    const char* name;
    ToolkitControlKind kind;
} kKinds[] = {
    {"button", kToolkitPushButton}, {"slider", kToolkitSlider}, {"text", kToolkitStaticText},
    {"checkbox", kToolkitCheckBox}, {"choice", kToolkitChoice}, {"group", kToolkitGroupBox},
    {"custom", kToolkitCustom},
};

// Being noreturn, it can end a function that must return a value, as in boolAttr, and callers may
// rely on the checked condition afterwards.
[[noreturn]] void fail(const tinyxml2::XMLElement* e, const std::string& message) {
    throw LayoutError{e->GetLineNum(), message};
}

// Accepts a decimal number that fills the string to its end: "12" passes, "12px" and "" do not.
// *out is written on success only.
bool parseInt(const char* s, long long lo, long long hi, long long* out) {
    if (!s || !*s) return false;
    // strtoll reports overflow through errno and never resets it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The fallback stands in for a missing attribute only and is not checked against lo and hi. An
// attribute that is present but empty or malformed is an error.
int32_t intAttr(const tinyxml2::XMLElement* e, const char* name, int32_t fallback,
                long long lo = INT32_MIN, long long hi = INT32_MAX) {
    const char* s = e->Attribute(name);
    if (!s) return fallback;
    long long v = 0;
    if (!parseInt(s, lo, hi, &v))
        fail(e, std::string("attribute ") + name + "=\"" + s + "\" is not a whole number from " +
                    std::to_string(lo) + " to " + std::to_string(hi));
    return int32_t(v);
}

bool boolAttr(const tinyxml2::XMLElement* e, const char* name) {
    const char* s = e->Attribute(name);
    if (!s) return false;
    if (!std::strcmp(s, "true")) return true;
    if (!std::strcmp(s, "false")) return false;
    fail(e, std::string("attribute ") + name + "=\"" + s + "\" must be true or false");
}

// Packs four characters with the first in the highest byte: "abcd" becomes 0x61626364. A missing
// attribute gives 0, which no accepted code can equal, since each character is at least 0x20.
OSType codeAttr(const tinyxml2::XMLElement* e, const char* name) {
    const char* s = e->Attribute(name);
    if (!s) return 0;
    if (std::strlen(s) != 4)
        fail(e, std::string("attribute ") + name + "=\"" + s + "\" must be a four-character code");
    OSType code = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c > 0x7E)
            fail(e, std::string("attribute ") + name + " must be four printable ASCII characters");
        code = (code << 8) | c;
    }
    return code;
}

// "left top right bottom", in the order SetRect takes them.
Rect boundsAttr(const tinyxml2::XMLElement* e) {
    const char* s = e->Attribute("bounds");
    if (!s) fail(e, std::string("<") + e->Name() + "> needs bounds=\"left top right bottom\"");
    std::istringstream in(s);
    long long v[4];
    std::string extra;
    // The limits are those of int16_t, so the casts into the Rect below lose nothing.
    for (long long& x : v)
        if (!(in >> x) || x < -32768 || x > 32767)
            fail(e,
                 std::string("bounds=\"") + s + "\" must be four numbers: left top right bottom");
    // Catches a fifth number as well as text stuck to the fourth: "0 0 10 10px" reads as 10 and
    // leaves "px".
    if (in >> extra) fail(e, std::string("bounds=\"") + s + "\" has more than four numbers");
    // Equal edges pass here. readWindow refuses an empty window itself, while a control may have
    // no width or height.
    if (v[2] < v[0] || v[3] < v[1])
        fail(e, std::string("bounds=\"") + s +
                    "\": right must not be left of left, nor bottom above top");
    Rect r;
    r.left = int16_t(v[0]);
    r.top = int16_t(v[1]);
    r.right = int16_t(v[2]);
    r.bottom = int16_t(v[3]);
    return r;
}

std::string macRoman(const char* utf8) { return platform::Utf8ToMacRoman(utf8 ? utf8 : ""); }

// Makes a misspelt attribute an error instead of silently giving its default. An attribute newly
// read by readControl or readWindow must be added to the list passed here.
void checkAttributes(const tinyxml2::XMLElement* e, std::initializer_list<const char*> known) {
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        bool ok = false;
        for (const char* k : known) ok = ok || !std::strcmp(a->Name(), k);
        if (!ok)
            fail(e,
                 std::string("<") + e->Name() + "> has an unknown attribute \"" + a->Name() + "\"");
    }
}

// Reads and checks one control completely, so that window making can rely on its fields. What
// stays open is whether a custom control's class is registered, which CreateWindowFromNib looks up
// each time.
ControlSpec readControl(const tinyxml2::XMLElement* e, const Rect& windowBounds) {
    checkAttributes(e, {"kind", "signature", "id", "command", "bounds", "min", "max", "value",
                        "text", "items", "hidden", "default", "inactive", "class", "bold"});
    ControlSpec c;
    c.line = e->GetLineNum();
    const char* kind = e->Attribute("kind");
    if (!kind)
        fail(e, "<control> needs a kind (button, slider, text, checkbox, choice, group, custom)");
    bool known = false;
    for (const auto& k : kKinds)
        if (!std::strcmp(kind, k.name)) c.kind = k.kind, known = true;
    if (!known)
        fail(e, std::string("unknown control kind \"") + kind +
                    "\" (button, slider, text, checkbox, choice, group, custom)");
    c.id.signature = codeAttr(e, "signature");
    c.id.id = intAttr(e, "id", 0);
    c.command = codeAttr(e, "command");
    c.bounds = boundsAttr(e);
    // Control bounds are relative to the window's top left corner. In a window with bounds "100
    // 100 400 300" a control may reach from 0 0 to 300 200.
    const int w = windowBounds.right - windowBounds.left,
              h = windowBounds.bottom - windowBounds.top;
    if (c.bounds.right > w || c.bounds.bottom > h || c.bounds.left < 0 || c.bounds.top < 0)
        fail(e, "the control's bounds lie outside its window");
    c.text = macRoman(e->Attribute("text"));
    // Split before conversion, on the UTF-8 text, where the byte for "|" never occurs inside a
    // longer character. "A||B" gives three items, the middle one empty; "A|B|" gives two, as
    // nothing follows the last bar.
    if (const char* items = e->Attribute("items")) {
        std::string all = items, item;
        std::istringstream in(all);
        while (std::getline(in, item, '|')) c.items.push_back(macRoman(item.c_str()));
    }
    c.visible = !boolAttr(e, "hidden");
    c.isDefault = boolAttr(e, "default");
    c.hilite = boolAttr(e, "inactive") ? kControlInactivePart : 0;
    c.bold = boolAttr(e, "bold");
    if (const char* cls = e->Attribute("class")) c.classID = cls;

    // Ranges by kind; a layout may widen them.
    int32_t lo = 0, hi = 0;
    // These are defaults for min and max. Kinds without a case get 0 to 0, so a button with
    // value="1" needs a max as well.
    switch (c.kind) {
        case kToolkitSlider: hi = 100; break;
        case kToolkitCheckBox: hi = 1; break;
        case kToolkitChoice:
            if (c.items.size() < 2) fail(e, "a choice needs items=\"first|second|...\"");
            // A choice's value is the 1-based number of its item: with three items the range is 1
            // to 3.
            lo = 1;
            hi = int32_t(c.items.size());
            break;
        case kToolkitCustom:
            if (c.classID.empty()) fail(e, "a custom control needs class=\"its class identifier\"");
            hi = INT32_MAX;
            break;
        default: break;
    }
    if (c.kind != kToolkitCustom && !c.classID.empty())
        fail(e, "only a custom control names a class");
    if (c.kind == kToolkitChoice && (e->Attribute("min") || e->Attribute("max")))
        fail(e, "a choice's range comes from its items");
    c.minimum = intAttr(e, "min", lo);
    c.maximum = intAttr(e, "max", hi);
    if (c.minimum > c.maximum) fail(e, "min is above max");
    // Without a value the control starts at its minimum, after any min attribute has been applied.
    // A slider with min="-50" runs from -50 to 100 and starts at -50.
    c.value = intAttr(e, "value", c.minimum);
    if (c.value < c.minimum || c.value > c.maximum)
        fail(e, "value " + std::to_string(c.value) + " lies outside " + std::to_string(c.minimum) +
                    " to " + std::to_string(c.maximum));
    return c;
}

WindowSpec readWindow(const tinyxml2::XMLElement* e) {
    checkAttributes(e, {"name", "title", "bounds", "position"});
    WindowSpec w;
    w.line = e->GetLineNum();
    const char* name = e->Attribute("name");
    if (!name || !*name) fail(e, "<window> needs a name");
    // Kept in UTF-8, unlike the controls' text, because CreateWindowFromNib compares it with the
    // UTF-8 form of the name asked for.
    w.name = name;
    // The name stands in only when title is missing; title="" gives an empty title.
    w.title = e->Attribute("title") ? e->Attribute("title") : name;
    w.bounds = boundsAttr(e);
    // "fixed" means the same as no position at all. An over-parent window still needs bounds,
    // which give its size.
    if (const char* position = e->Attribute("position")) {
        if (std::strcmp(position, "over-parent") && std::strcmp(position, "fixed"))
            fail(e, std::string("position=\"") + position + "\" is neither fixed nor over-parent");
        w.overParent = !std::strcmp(position, "over-parent");
    }
    if (w.bounds.right == w.bounds.left || w.bounds.bottom == w.bounds.top)
        fail(e, "a window cannot be empty");
    // Computed as int: the widest bounds the reader accepts span 65535, too much for the Rect's
    // own 16-bit fields.
    const int width = w.bounds.right - w.bounds.left, height = w.bounds.bottom - w.bounds.top;
    if (width > kToolkitMaxWindowSide || height > kToolkitMaxWindowSide)
        fail(e, "a window of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is larger than any screen (at most " +
                    std::to_string(kToolkitMaxWindowSide) + " a side)");
    std::set<std::pair<OSType, int32_t>> ids;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (std::strcmp(c->Name(), "control"))
            fail(c, std::string("unexpected <") + c->Name() + "> in a window (only <control>)");
        ControlSpec spec = readControl(c, w.bounds);
        // Controls without a signature are exempt, so plain texts and groups can all leave
        // signature and id out. For the others the pair must be unique within the window; another
        // window may use it again.
        if (spec.id.signature && !ids.insert({spec.id.signature, spec.id.id}).second)
            fail(c, "two controls of this window have the same signature and id");
        w.controls.push_back(std::move(spec));
    }
    return w;
}

// Returns a nib that the caller owns, or null with *err and the last error text set. One bad
// element rejects the whole file, so a nib that exists has passed every check here.
OpaqueIBNibRef* readNib(const std::string& path, OSStatus* err) {
    // Opened without waiting, so a FIFO put in its place cannot hold the
    // window back for a writer that never comes; then refused.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        toolkit::SetLastError(
            toolkit::Printable("cannot open layout " + path + ": " + std::strerror(errno)));
        *err = fnfErr;
        return nullptr;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the very one that is read.
    std::FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        // Without a FILE the descriptor is still ours to close. After a successful fdopen it
        // belongs to f, and fclose closes it.
        close(fd);
        toolkit::SetLastError(
            toolkit::Printable("cannot read layout " + path + ": it is not a regular file"));
        std::fprintf(stderr, "layout error: %s\n", ToolkitLastError());
        *err = kToolkitLayoutBrokenErr;
        return nullptr;
    }
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLError xmlErr = doc.LoadFile(f);
    std::fclose(f);
    try {
        // Thrown directly because there is no element for fail to take a line from. The line is
        // raised to at least 1 for errors that carry none.
        if (xmlErr != tinyxml2::XML_SUCCESS)
            throw LayoutError{std::max(1, doc.ErrorLineNum()),
                              std::string("not well-formed XML: ") + doc.ErrorStr()};
        const tinyxml2::XMLElement* root = doc.RootElement();
        if (!root || std::strcmp(root->Name(), "nib"))
            throw LayoutError{root ? root->GetLineNum() : 1, "the root element must be <nib>"};
        // Held by a unique_ptr so that a LayoutError thrown from a later window frees what has
        // been read so far.
        auto nib = std::make_unique<OpaqueIBNibRef>();
        nib->path = path;
        std::set<std::string> names;
        for (const tinyxml2::XMLElement* w = root->FirstChildElement(); w;
             w = w->NextSiblingElement()) {
            if (std::strcmp(w->Name(), "window"))
                fail(w, std::string("unexpected <") + w->Name() + "> in a nib (only <window>)");
            WindowSpec spec = readWindow(w);
            // Unique names let CreateWindowFromNib look through all windows without caring which
            // match comes first.
            if (!names.insert(spec.name).second)
                fail(w, "a second window named \"" + spec.name + "\"");
            nib->windows.push_back(std::move(spec));
        }
        *err = noErr;
        return nib.release();
    } catch (const LayoutError& e) {
        // The file's own bytes may be anything: shown escaped.
        toolkit::SetLastError(
            toolkit::Printable(path + ":" + std::to_string(e.line) + ": " + e.message));
        std::fprintf(stderr, "layout error: %s\n", ToolkitLastError());
        *err = kToolkitLayoutBrokenErr;
        return nullptr;
    }
}

OpaqueControlRef* makeControl(OpaqueWindowPtr* w, const ControlSpec& s) {
    auto c = std::make_unique<OpaqueControlRef>();
    // Copies only the ControlFields part; the line and classID of the spec stay behind. The class
    // itself is attached by the caller.
    static_cast<ControlFields&>(*c) = s;
    c->owner = w;
    OpaqueControlRef* raw = c.get();
    // The window owns the control from here on. The raw pointer stays good when the list grows,
    // since only the owning pointers move.
    w->controls.push_back(std::move(c));
    return raw;
}

}  // namespace

namespace toolkit {
OpaqueWindowPtr* NewWindowRecord(const std::string& name, const std::string& title,
                                 const Rect& bounds);
}  // namespace toolkit

extern "C" {

OSStatus CreateNibReferenceWithPath(const char* path, IBNibRef* outNibRef) {
    if (!path || !outNibRef) return paramErr;
    *outNibRef = nullptr;
    // Cleared first, so that after a success no message from an earlier failure is left to be
    // read.
    toolkit::SetLastError("");
    OSStatus err = noErr;
    *outNibRef = readNib(path, &err);
    return err;
}

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName,
                                        IBNibRef* outNibRef) {
    if (!bundle || !nibName || !outNibRef) return paramErr;
    const std::string name = nibName->utf8;
    // The name has to be a single path component: "main" opens Contents/Resources/main.nib inside
    // the bundle, and a name with a slash could lead elsewhere.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        toolkit::SetLastError(toolkit::Printable("bad nib name \"" + name + "\""));
        *outNibRef = nullptr;
        return paramErr;
    }
    const OSStatus err = CreateNibReferenceWithPath(
        (bundle->path + "/Contents/Resources/" + name + ".nib").c_str(), outNibRef);
    // Only the code for a layout that could not be opened is translated. A broken layout keeps its
    // own code, so callers can tell the two apart.
    return err == fnfErr ? kIBCarbonRuntimeCantFindNibFile : err;
}

// Deleting null does nothing, so a null reference is accepted.
void DisposeNibReference(IBNibRef nibRef) { delete nibRef; }

OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow) {
    if (!nibRef || !name || !outWindow) return paramErr;
    *outWindow = nullptr;
    const WindowSpec* spec = nullptr;
    for (const WindowSpec& w : nibRef->windows)
        if (w.name == name->utf8) spec = &w;
    if (!spec) {
        toolkit::SetLastError(
            toolkit::Printable(nibRef->path + ": no window named \"" + name->utf8 + "\""));
        return kIBCarbonRuntimeCantFindObject;
    }
    // Every class must be there before anything is made.
    std::vector<std::shared_ptr<OpaqueToolboxObjectClassRef>> classes;
    for (const ControlSpec& c : spec->controls) {
        // One entry for each control, null unless it is custom, keeps the indexes equal. A button,
        // a custom control and a slider give null, class, null.
        classes.push_back(nullptr);
        if (c.kind != kToolkitCustom) continue;
        classes.back() = toolkit::FindClass(c.classID);
        if (!classes.back()) {
            toolkit::SetLastError(toolkit::Printable(
                nibRef->path + ":" + std::to_string(c.line) + ": window \"" + spec->name +
                "\": control class \"" + c.classID + "\" is not registered"));
            return errUnknownControl;
        }
    }
    // A window that belongs over another (an about window) opens over the
    // one taking input, wherever that has been moved; its controls keep
    // their places inside it.
    const Rect bounds = spec->overParent
                            ? toolkit::PlaceOverParent(spec->bounds.right - spec->bounds.left,
                                                       spec->bounds.bottom - spec->bounds.top)
                            : spec->bounds;
    OpaqueWindowPtr* w = toolkit::NewWindowRecord(spec->name, spec->title, bounds);
    if (!w) return memFullErr;
    // All controls are made and have their classes before any event goes out. SendControlEvent
    // reads cls, and a class handler may look for other controls of its window.
    for (size_t i = 0; i < spec->controls.size(); ++i)
        makeControl(w, spec->controls[i])->cls = classes[i];
    // Custom controls hear that they now belong to a window, as when they
    // are embedded in one.
    for (auto& c : w->controls) {
        if (c->kind != kToolkitCustom) continue;
        EventRef e = toolkit::NewEvent(kEventClassControl, kEventControlOwningWindowChanged);
        // The parameter's bytes are this pointer, not the control, so the handler gets a reference
        // to the control itself.
        ControlRef ref = c.get();
        toolkit::SetParam(e, kEventParamDirectObject, typeControlRef, &ref, sizeof ref);
        // The status is not used: a class that does not handle this event answers
        // eventNotHandledErr, and the window is made all the same.
        toolkit::SendControlEvent(c.get(), e);
        ReleaseEvent(e);
    }
    *outWindow = w;
    return noErr;
}

}  // extern "C"
