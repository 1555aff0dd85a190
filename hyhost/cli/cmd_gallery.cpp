// cmd_gallery.cpp - "hyhost gallery": a window with every kind of control
// of the toolkit, a custom control class, a nested modal window, an alert
// and the colour picker, in the headless or the window backend. What the
// window's handlers see is written to standard output, so scripts and
// tests can follow a session.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bundle_loader.h"
#include "commands.h"
#include "gallery_tracker.h"
#include "options.h"
#include "platform/Alerts.h"
#include "platform/Backend.h"
#include "platform/ColorPickerDialog.h"
#include "platform/CoreFoundation.h"
#include "platform/Resources.h"
#include "platform/Toolkit.h"
#include "toolkit_options.h"

namespace {

// The spec is built on each call because the rows shared by the toolkit commands come from
// ToolkitOptionRows(). The gallery's own rows are appended, so --help stays last in the list.
// RunGallery hands the same spec to the parser and to ReadToolkitOptions.
CommandSpec gallerySpec() {
    CommandSpec spec{
        "gallery", "[OPTIONS]",
        "Opens the window toolkit's gallery: push buttons, sliders with live actions,\n"
        "static text, a check box, a three-way choice, group boxes, a custom control\n"
        "with its own track loop, a nested modal window, an alert and the colour picker,\n"
        "in real windows where a display is present.",
        ToolkitOptionRows()};
    spec.options.push_back(
        {"bundle", "DIR",
         "the gallery's bundle (default: ToolkitGallery.bundle beside the plug-in's)"});
    spec.options.push_back(kHelpOption);
    return spec;
}

// State that the toolbox callbacks reach without a context of their own: an action procedure
// receives just a control and a part code. RunGallery sets bundle before window, since openWindow
// reads the bundle from here.
struct Gallery {
    WindowRef window = nullptr;
    CFBundleRef bundle = nullptr;
    // Calls of strengthAction so far. It is never reset, so it goes on counting over several
    // drags.
    int actionSteps = 0;
};
Gallery gGallery;

// The caller owns the returned string and has to CFRelease it.
CFStringRef str(const char* s) {
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8);
}

// The parameter is a reference to five chars, so a four-letter literal with its terminator fits
// and a literal of another length does not compile. The lookup's result code is dropped; c starts
// as null, which is what setText tests for.
ControlRef control(WindowRef w, const char (&sig)[5], int32_t id) {
    const ControlID cid{FourCC(sig), id};
    ControlRef c = nullptr;
    GetControlByID(w, &cid, &c);
    return c;
}

void setText(ControlRef c, const std::string& text) {
    // The size is in bytes and leaves out the terminating zero.
    if (c) SetControlData(c, 0, kControlStaticTextTextTag, Size(text.size()), text.data());
}

// Shows the line in the gallery window and repeats it on standard output. The flush lets a program
// reading through a pipe see each line as it happens, although the modal loop may go on for long.
void status(const std::string& text) {
    setText(control(gGallery.window, "Stat", 1), text);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string code(OSType c) {
    std::string s(4, ' ');
    // The first letter sits in the highest byte, so the shifts run 24, 16, 8, 0. For 0x48656C6F
    // they give 0x48, 0x65, 0x6C and 0x6F, which is "Helo".
    for (int i = 0; i < 4; ++i) s[i] = char(c >> (24 - 8 * i));
    return s;
}

// Needs gGallery.bundle to be set. The layout is opened anew for each window, a failure is printed
// here, and null tells the caller to give up. A window that is returned belongs to the caller, who
// disposes of it.
WindowRef openWindow(const char* name) {
    IBNibRef nib = nullptr;
    CFStringRef nibName = str("gallery");
    OSStatus err = CreateNibReferenceWithCFBundle(gGallery.bundle, nibName, &nib);
    CFRelease(nibName);
    if (err != noErr) {
        std::fprintf(stderr, "hyhost gallery: cannot read the layout: %s\n", ToolkitLastError());
        return nullptr;
    }
    WindowRef w = nullptr;
    CFStringRef windowName = str(name);
    err = CreateWindowFromNib(nib, windowName, &w);
    CFRelease(windowName);
    // The reference serves just to build the window, so it goes whether or not that worked.
    DisposeNibReference(nib);
    if (err != noErr) std::fprintf(stderr, "hyhost gallery: %s\n", ToolkitLastError());
    return w;
}

void showAlert(const char* where) {
    AlertStdCFStringAlertParamRec param{};
    param.version = kStdCFStringAlertVersionOne;
    param.movable = true;
    param.defaultText = str("Keep");
    param.cancelText = str("Discard");
    param.defaultButton = kAlertStdAlertOKButton;
    param.cancelButton = kAlertStdAlertCancelButton;
    CFStringRef message = str("Keep the changes made in the gallery?");
    CFStringRef info =
        str("This is a caution alert with two buttons, shown as a modal window over the "
            "window below it. The default button is filled.");
    DialogRef alert = nullptr;
    // Stays 0 when the alert cannot be created, and the status line then reports button 0.
    DialogItemIndex hit = 0;
    if (CreateStandardAlert(kAlertCautionAlert, message, info, &param, &alert) == noErr)
        RunStandardAlert(alert, nullptr, &hit);
    // param holds plain references to two of these strings, so they are released only once the
    // alert has run.
    for (CFStringRef s : {message, info, param.defaultText, param.cancelText}) CFRelease(s);
    // The line goes to the gallery window even when the alert stood over the about window, because
    // status knows no other.
    status(std::string("alert over ") + where + " answered with button " + std::to_string(hit));
}

OSStatus aboutHandler(EventHandlerCallRef, EventRef event, void* userData) {
    HICommand cmd{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr,
                      &cmd);
    // showAbout passes the window as user data when it installs this handler, so no global is
    // needed for it.
    auto* about = static_cast<WindowRef>(userData);
    if (cmd.commandID == kHICommandOK || cmd.commandID == kHICommandCancel) {
        // This only ends the loop that showAbout is waiting in. Disposing is left to showAbout, as
        // this handler is still running on an event of that window.
        QuitAppModalLoopForWindow(about);
        return noErr;
    }
    if (cmd.commandID == FourCC("Alrt")) {
        showAlert("the about window");
        return noErr;
    }
    return eventNotHandledErr;
}

// Called from galleryHandler, and returns only when the about window has closed. Until then the
// gallery's own command handler is still on the stack and the second modal loop runs inside the
// first.
void showAbout() {
    WindowRef about = openWindow("about");
    if (!about) return;
    static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
    // The handler has to be in place before the loop starts, since it is what ends the loop.
    InstallEventHandler(GetWindowEventTarget(about), aboutHandler, 1, kCommand, about, nullptr);
    status("about window opened");
    ShowWindow(about);
    SelectWindow(about);
    RunAppModalLoopForWindow(about);
    DisposeWindow(about);
    status("about window closed");
}

void pickColour() {
    NColorPickerInfo info{};
    // The colour the picker opens with; a QuickDraw channel has 16 bits, from 0 to 0xFFFF.
    info.theColor.color.rgb = RGBColor{0x2A00, 0x6A00, 0xD400};
    info.flags = kColorPickerDialogIsMoveable | kColorPickerDialogIsModal |
                 kColorPickerAppIsColorSyncAware | kColorPickerInPickerDialog;
    info.placeWhere = kAtSpecifiedOrigin;
    const char* prompt = "Please choose color:";
    // The prompt is a Pascal string: a length byte, then the characters without a terminator. Here
    // the length is 20 and the text fills bytes 1 to 20.
    info.prompt[0] = uint8_t(std::strlen(prompt));
    std::memcpy(info.prompt + 1, prompt, info.prompt[0]);
    const OSErr err = NPickColor(&info);
    // A picker that ran without error may still have been dismissed, so the flag is tested as
    // well. Both failures end in the same "cancelled" line.
    if (err == noErr && info.newColorChosen) {
        const RGBColor c = info.theColor.color.rgb;
        SetTrackerColor(control(gGallery.window, "Trak", 1), c);
        char text[64];
        std::snprintf(text, sizeof text, "colour chosen: %u %u %u", c.red, c.green, c.blue);
        status(text);
    } else {
        status("colour picker cancelled");
    }
}

// Receives the commands of the gallery window's controls. No user data is installed with it, so it
// takes the window from gGallery. Some cases open a further modal window and return only when that
// one is gone.
OSStatus galleryHandler(EventHandlerCallRef, EventRef event, void*) {
    HICommand cmd{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr,
                      &cmd);
    WindowRef w = gGallery.window;
    switch (cmd.commandID) {
        case kHICommandOK:
        case kHICommandCancel:
            status("command '" + code(cmd.commandID) + "': closing");
            // RunGallery disposes of the window after its loop has returned; here the loop is just
            // told to stop.
            QuitAppModalLoopForWindow(w);
            return noErr;
        case FourCC("Helo"): status("command 'Helo': hello!"); return noErr;
        case FourCC("Info"): showAbout(); return noErr;
        case FourCC("Alrt"): showAlert("the gallery"); return noErr;
        case FourCC("Pick"): pickColour(); return noErr;
        case FourCC("Keep"):
            // The same four letters name the command and the signature of the control that holds
            // the value, so the state is read back from the control. The choice below works the
            // same way.
            status("command 'Keep': box is " +
                   std::string(GetControl32BitValue(control(w, "Keep", 1)) ? "on" : "off"));
            return noErr;
        case FourCC("Medi"):
            status("command 'Medi': format " +
                   std::to_string(GetControl32BitValue(control(w, "Medi", 1))));
            return noErr;
        case FourCC("Trak"): status("command 'Trak' from the custom control"); return noErr;
        default:
            status("command '" + code(cmd.commandID) + "' not handled");
            // The command is reported, yet left unhandled so that the toolkit can offer it to the
            // next handler.
            return eventNotHandledErr;
    }
}

// The slider's live action, called as the value moves. With a value of 40 on the third call the
// legend reads "40%" and the step line "Live action steps: 3, last value 40".
void strengthAction(ControlRef c, ControlPartCode) {
    const int v = GetControl32BitValue(c);
    ++gGallery.actionSteps;
    setText(control(gGallery.window, "Lgnd", 1), std::to_string(v) + "%");
    setText(control(gGallery.window, "Step", 1),
            "Live action steps: " + std::to_string(gGallery.actionSteps) + ", last value " +
                std::to_string(v));
    std::printf("slider action: value %d (step %d)\n", v, gGallery.actionSteps);
}

// Shows the position against the slider's maximum, so value 12 of 100 reads "12/100".
void frameAction(ControlRef c, ControlPartCode) {
    setText(control(gGallery.window, "ClpM", 1), std::to_string(GetControl32BitValue(c)) + "/" +
                                                     std::to_string(GetControl32BitMaximum(c)));
}

// Beside hyhost, as the plug-in's bundle is.
std::string defaultBundle() {
    return (std::filesystem::path(DefaultBundlePath()).parent_path() / "ToolkitGallery.bundle")
        .string();
}

// The path and the URL are needed only while the bundle is made. A null result is reported by
// RunGallery, which has the path at hand.
CFBundleRef openBundle(const std::string& path) {
    CFStringRef p = str(path.c_str());
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, p, kCFURLPOSIXPathStyle, true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    CFRelease(p);
    return bundle;
}

}  // namespace

int RunGallery(int argc, char** argv) {
    const CommandSpec spec = gallerySpec();
    ParsedOptions parsed;
    // A value in the result means the command is already finished, and it is the exit status to
    // return. No positional argument is accepted.
    if (auto done = ParseCommandLine(spec, argc, argv, parsed, 0, false)) return *done;
    ToolkitBackendOptions options;
    if (auto done = ReadToolkitOptions(spec, parsed, options)) return *done;
    const std::string bundlePath = parsed.Get("bundle", defaultBundle());
    std::string error;
    // The toolkit calls below need a running backend, so each exit after this point stops it
    // first.
    if (!StartToolkitBackend(options, &error)) {
        std::fprintf(stderr, "hyhost gallery: %s\n", error.c_str());
        return kExitBadInput;
    }
    gGallery.bundle = openBundle(bundlePath);
    if (!gGallery.bundle) {
        std::fprintf(stderr, "hyhost gallery: cannot open %s: %s\n",
                     platform::PrintableText(bundlePath, true).c_str(),
                     platform::PrintableText(CFBundleLastError(), true).c_str());
        StopToolkitBackend();
        return kExitBadBundle;
    }
    // The control class has to be known before the layout is read, because openWindow may build a
    // control of that class. Its log is standard output, beside the status lines.
    RegisterTracker(stdout);
    gGallery.window = openWindow("gallery");
    if (!gGallery.window) {
        UnregisterTracker();
        StopToolkitBackend();
        return kExitFailure;
    }
    static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
    InstallEventHandler(GetWindowEventTarget(gGallery.window), galleryHandler, 1, kCommand, nullptr,
                        nullptr);
    // The actions are attached before the window is shown, so the first drag already reaches them.
    SetControlAction(control(gGallery.window, "Sldr", 1), NewControlActionUPP(strengthAction));
    SetControlAction(control(gGallery.window, "ClpS", 1), NewControlActionUPP(frameAction));
    std::printf("gallery open (%s backend)\n", ToolkitBackendName());
    ShowWindow(gGallery.window);
    SelectWindow(gGallery.window);
    // Blocks until galleryHandler sees OK or Cancel.
    RunAppModalLoopForWindow(gGallery.window);
    // Taken down in the reverse of the order of setup: the window with its custom control, then
    // the control's class, then the backend both depend on.
    DisposeWindow(gGallery.window);
    UnregisterTracker();
    StopToolkitBackend();
    std::printf("gallery closed\n");
    return kExitOK;
}
