// modal_windows.cpp - the windows the platform makes in code: standard
// alerts (for window backends) and the colour picker.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "../base/CFObject.h"
#include "ToolkitImpl.h"
#include "platform/ColorPickerDialog.h"

namespace {

// Index i stands for button i + 1: alertCommands turns Bt02 (index 1) back into hit 2. The colour
// picker borrows the first entry for OK and the second for Cancel, so the order must stay.
constexpr OSType kButtonCommand[3] = {FourCC("Bt01"), FourCC("Bt02"), FourCC("Bt03")};
const char* const kIconClass = "platform.alertIcon";
const char* const kSwatchClass = "platform.colorSwatch";

// ---- two small custom classes: the alert's icon and a colour swatch ----

struct SavedPort {
    // The caller's port and device, put back last. The two colours are those of the control's
    // window port, not of the caller's.
    CGrafPtr port;
    GDHandle device;
    RGBColor fore, back;
    explicit SavedPort(ControlRef c) {
        // The old port has to be fetched before the switch and the colours after it, or the
        // destructor would restore the wrong ones.
        GetGWorld(&port, &device);
        SetPortWindowPort(GetControlOwner(c));
        GetForeColor(&fore);
        GetBackColor(&back);
    }
    ~SavedPort() {
        // The colours go back while the window's port is still current; after SetGWorld they would
        // land in the caller's port.
        RGBForeColor(&fore);
        RGBBackColor(&back);
        PenNormal();
        SetGWorld(port, device);
    }
};

ControlRef directControl(EventRef e) {
    ControlRef c = nullptr;
    // If the event carries no control, c stays null and the draw handlers decline the event.
    GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
    return c;
}

// Stop: a red disc with a white bar. Caution: a yellow disc with "!".
OSStatus iconHandler(EventHandlerCallRef, EventRef e, void*) {
    ControlRef c = directControl(e);
    if (!c || GetEventKind(e) != kEventControlDraw) return eventNotHandledErr;
    SavedPort saved(c);
    Rect r;
    GetControlBounds(c, &r);
    // The control's value carries the alert type that addCustom stored; any type but
    // kAlertStopAlert gets the yellow disc.
    const bool stop = GetControl32BitValue(c) == kAlertStopAlert;
    const RGBColor disc =
        stop ? RGBColor{0xD0D0, 0x2020, 0x2020} : RGBColor{0xF4F4, 0xC0C0, 0x1010};
    const RGBColor ink = stop ? RGBColor{0xFFFF, 0xFFFF, 0xFFFF} : RGBColor{0, 0, 0};
    RGBForeColor(&disc);
    PaintOval(&r);
    RGBForeColor(&ink);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (stop) {
        // Rect takes top, left, bottom, right. For the 44-pixel icon at (20, 20), cx and cy are
        // 42, so the bar spans 39 to 45 down and 29 to 55 across.
        Rect bar{int16_t(cy - 3), int16_t(r.left + 9), int16_t(cy + 3), int16_t(r.right - 9)};
        PaintRect(&bar);
    } else {
        // With the same icon the stem runs from 28 to 48 and the dot from 51 to 55, which leaves a
        // gap of 3 pixels.
        Rect stem{int16_t(r.top + 8), int16_t(cx - 2), int16_t(cy + 6), int16_t(cx + 2)};
        Rect dot{int16_t(cy + 9), int16_t(cx - 2), int16_t(cy + 13), int16_t(cx + 2)};
        PaintRect(&stem);
        PaintRect(&dot);
    }
    return noErr;
}

OSStatus swatchHandler(EventHandlerCallRef, EventRef e, void*) {
    ControlRef c = directControl(e);
    if (!c || GetEventKind(e) != kEventControlDraw) return eventNotHandledErr;
    SavedPort saved(c);
    Rect r;
    GetControlBounds(c, &r);
    const int32_t v = GetControl32BitValue(c);
    // Multiplying by 257 repeats the byte in both halves of the 16-bit component: 0x80 becomes
    // 0x8080 and 0xFF becomes 0xFFFF, so full intensity stays full.
    const RGBColor color{uint16_t(((v >> 16) & 0xFF) * 257), uint16_t(((v >> 8) & 0xFF) * 257),
                         uint16_t((v & 0xFF) * 257)};
    const RGBColor black{0, 0, 0};
    RGBForeColor(&color);
    PaintRect(&r);
    RGBForeColor(&black);
    // Framed after the fill, which covers the whole rectangle and would paint over the border.
    FrameRect(&r);
    return noErr;
}

// Registered once per process, on first use.
void ensureClass(const char* id, EventHandlerProcPtr handler) {
    static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
    CFStringRef name = CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8);
    RegisterToolboxObjectClass(name, nullptr, 1, kDraw, NewEventHandlerUPP(handler), nullptr,
                               nullptr);
    CFRelease(name);
}

// The class must have been registered through ensureClass before it is looked up here. The window
// owns the control, so the returned pointer is good only until the window is disposed.
OpaqueControlRef* addCustom(OpaqueWindowPtr* w, const char* classID, const Rect& r, int32_t value) {
    OpaqueControlRef* c = toolkit::AddControl(w, kToolkitCustom, r, "", 0, ControlID{0, 0});
    c->cls = toolkit::FindClass(classID);
    c->value = value;
    return c;
}

int textWidthOf(const char* utf8, bool bold) {
    const std::string mr = utf8 ? utf8 : "";
    TextSize(12);
    TextFace(bold ? 1 : 0);
    // TextWidth takes a 16-bit count, so the size is capped before the cast; 40000 would otherwise
    // turn negative.
    const int w = TextWidth(mr.data(), 0, int16_t(std::min<size_t>(mr.size(), 32767)));
    TextFace(0);
    return w;
}

// Ends the modal loop of the window with the number of the button pressed.
struct ModalResult {
    // 0 means that nothing has been chosen yet; buttons count from 1.
    DialogItemIndex hit = 0;
    DialogItemIndex onClose = 1;  // the close box and Escape
};

OSStatus alertCommands(EventHandlerCallRef, EventRef e, void* userData) {
    auto* result = static_cast<ModalResult*>(userData);
    // Zeroed so that an event without a command matches no button.
    HICommand cmd{};
    GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr,
                      &cmd);
    for (int i = 0; i < 3; ++i)
        if (cmd.commandID == kButtonCommand[i]) result->hit = DialogItemIndex(i + 1);
    if (cmd.commandID == kHICommandCancel) result->hit = result->onClose;
    // While hit is 0 no button was meant, and the command is left to other handlers.
    return result->hit ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

// Runs the window modally until its handler has a result.
DialogItemIndex runModal(OpaqueWindowPtr* w, ModalResult* result,
                         const std::function<void()>& beforeDispose = nullptr) {
    static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
    // The handler keeps a pointer to this local, so the window has to be disposed before runModal
    // returns.
    struct Ctx {
        OpaqueWindowPtr* window;
        ModalResult* result;
    } ctx{w, result};
    auto handler = [](EventHandlerCallRef call, EventRef e, void* data) -> OSStatus {
        auto* c = static_cast<Ctx*>(data);
        const OSStatus status = alertCommands(call, e, c->result);
        if (status == noErr) QuitAppModalLoopForWindow(c->window);
        return status;
    };
    InstallEventHandler(GetWindowEventTarget(w), handler, 1, kCommand, &ctx, nullptr);
    CGrafPtr port;
    GDHandle device;
    // Noted before the window is shown and put back after it is disposed, so the caller goes on
    // drawing where it was.
    GetGWorld(&port, &device);
    ShowWindow(w);
    SelectWindow(w);
    RunAppModalLoopForWindow(w);
    // The last moment at which the window's controls can be read; NPickColor fetches its slider
    // values here.
    if (beforeDispose) beforeDispose();
    DisposeWindow(w);
    SetGWorld(port, device);
    return result->hit;
}

}  // namespace

namespace toolkit {

DialogItemIndex PresentAlertInWindow(const AlertSpec& alert) {
    ensureClass(kIconClass, iconHandler);
    constexpr int kWidth = 460, kText = 80, kMargin = 20, kButtonH = 26;
    const int textW = kWidth - kText - kMargin;
    const int lh = TextLineHeight();
    const std::string message = alert.message ? alert.message : "";
    const std::string info = alert.informative ? alert.informative : "";
    // Counted with the width and the boldness the text control gets below, so that its height fits
    // the wrapped text.
    const int msgLines = WrappedLineCount(platform::Utf8ToMacRoman(message), textW, true);
    const int infoLines =
        info.empty() ? 0 : WrappedLineCount(platform::Utf8ToMacRoman(info), textW, false);
    int y = kMargin;
    const int msgBottom = y + msgLines * lh;
    const int infoTop = msgBottom + 8, infoBottom = infoTop + infoLines * lh;
    // The icon's bottom edge, 64, is the least. With one message line of 16 pixels and no
    // informative text, msgBottom is 36, contentBottom 64 and the height 64 + 20 + 26 + 20 = 130.
    const int contentBottom = std::max(kMargin + 44, info.empty() ? msgBottom : infoBottom);
    const int height = contentBottom + 20 + kButtonH + kMargin;

    OpaqueWindowPtr* w = NewToolkitWindow("alert", alert.type == kAlertStopAlert ? "Stop" : "Alert",
                                          kWidth, int16_t(height));
    if (!w) return alert.defaultButton;
    addCustom(
        w, kIconClass,
        Rect{int16_t(kMargin), int16_t(kMargin), int16_t(kMargin + 44), int16_t(kMargin + 44)},
        alert.type);
    OpaqueControlRef* msg =
        AddControl(w, kToolkitStaticText,
                   Rect{int16_t(y), int16_t(kText), int16_t(msgBottom), int16_t(kText + textW)},
                   message, 0, ControlID{FourCC("AMsg"), 1});
    msg->bold = true;
    if (!info.empty())
        AddControl(
            w, kToolkitStaticText,
            Rect{int16_t(infoTop), int16_t(kText), int16_t(infoBottom), int16_t(kText + textW)},
            info, 0, ControlID{FourCC("AInf"), 1});
    // Buttons from the right: the default one, then cancel, then the other far left.
    const int top = height - kMargin - kButtonH;
    int right = kWidth - kMargin;
    const int order[3] = {0, 1, 2};
    for (int i : order) {
        if (!alert.buttons[i]) continue;
        // Measured bold for each button, with 28 pixels added for both sides together. Two short
        // titles give 356 to 440 for the first button and 262 to 346 for the second.
        const int bw = std::max(84, textWidthOf(alert.buttons[i], true) + 28);
        Rect r{int16_t(top), int16_t(right - bw), int16_t(top + kButtonH), int16_t(right)};
        // The third button is moved to the left edge of the text and takes no room in the row,
        // which is why right stays put for it below.
        if (i == 2) OffsetRect(&r, int16_t(kText - r.left), 0);
        OpaqueControlRef* b = AddControl(w, kToolkitPushButton, r, alert.buttons[i],
                                         kButtonCommand[i], ControlID{FourCC("ABtn"), i + 1});
        b->isDefault = i + 1 == alert.defaultButton;
        if (i != 2) right = r.left - 10;
    }
    ModalResult result;
    // A cancelButton of 0 means the alert has none, so closing the window then counts as the
    // default button.
    result.onClose = alert.cancelButton > 0 ? alert.cancelButton : alert.defaultButton;
    const DialogItemIndex hit = runModal(w, &result);
    // If the modal loop ended without a choice, hit is still 0, which is no valid button number.
    return hit ? hit : alert.defaultButton;
}

}  // namespace toolkit

// ---- the colour picker ----------------------------------------------------

namespace {

struct Picker {
    // These controls belong to the picker's window and dangle once runModal has disposed it.
    ControlRef slider[3] = {};
    ControlRef value[3] = {};
    ControlRef swatch = nullptr;
    ControlRef hex = nullptr;
};
Picker* gPicker = nullptr;  // the picker that is open (it is modal)

// Needs slider values from 0 to 255, or the bytes would run into each other. Red 255, green 128
// and blue 0 give 0xFF8000.
int32_t packed(const Picker& p) {
    return (GetControl32BitValue(p.slider[0]) << 16) | (GetControl32BitValue(p.slider[1]) << 8) |
           GetControl32BitValue(p.slider[2]);
}

void setText(ControlRef c, const char* text) {
    SetControlData(c, 0, kControlStaticTextTextTag, Size(std::strlen(text)), text);
}

void refresh(Picker& p) {
    char buf[16];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(buf, sizeof buf, "%d", int(GetControl32BitValue(p.slider[i])));
        setText(p.value[i], buf);
    }
    SetControl32BitValue(p.swatch, packed(p));
    // Padded to six digits, so that a value of 10 shows as #00000A.
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(packed(p)));
    setText(p.hex, buf);
}

void sliderMoved(ControlRef, ControlPartCode) {
    // The slider action gets no user data, so the open picker is reached through the global.
    if (gPicker) refresh(*gPicker);
}

}  // namespace

extern "C" OSErr NPickColor(NColorPickerInfo* info) {
    if (!info) return paramErr;
    ensureClass(kSwatchClass, swatchHandler);
    OpaqueWindowPtr* w = NewToolkitWindow("colorpicker", "Colors", 400, 236);
    if (!w) return memFullErr;
    const RGBColor in = info->theColor.color.rgb;
    // Only the high byte of each component is kept, as the sliders have 256 places.
    const int bytes[3] = {in.red >> 8, in.green >> 8, in.blue >> 8};
    const int32_t original = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];

    // The prompt is a Pascal string: its first byte is the length and the text starts after it.
    std::string prompt = platform::MacRomanToUtf8(info->prompt + 1, info->prompt[0]);
    if (prompt.empty()) prompt = "Choose a color:";
    toolkit::AddControl(w, kToolkitStaticText, Rect{14, 16, 32, 384}, prompt, 0,
                        ControlID{FourCC("Prmt"), 1})
        ->bold = true;
    toolkit::AddControl(w, kToolkitStaticText, Rect{42, 16, 58, 100}, "Original", 0, ControlID{});
    toolkit::AddControl(w, kToolkitStaticText, Rect{42, 110, 58, 194}, "New", 0, ControlID{});
    addCustom(w, kSwatchClass, Rect{60, 16, 130, 100}, original);
    Picker picker;
    picker.swatch = addCustom(w, kSwatchClass, Rect{60, 110, 130, 194}, original);
    picker.hex = toolkit::AddControl(w, kToolkitStaticText, Rect{138, 110, 154, 194}, "", 0,
                                     ControlID{FourCC("Hex "), 1});
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        const int16_t top = int16_t(52 + i * 32);
        toolkit::AddControl(w, kToolkitStaticText,
                            Rect{int16_t(top + 2), 210, int16_t(top + 20), 254}, names[i], 0,
                            ControlID{});
        OpaqueControlRef* s =
            toolkit::AddControl(w, kToolkitSlider, Rect{top, 254, int16_t(top + 22), 350}, "", 0,
                                ControlID{FourCC("RGB "), i + 1});
        s->maximum = 255;
        // Set directly, which runs no slider action; the refresh before the modal loop fills in
        // the numbers and the hex text.
        s->value = bytes[i];
        s->action = sliderMoved;
        picker.slider[i] = s;
        picker.value[i] = toolkit::AddControl(w, kToolkitStaticText,
                                              Rect{int16_t(top + 2), 356, int16_t(top + 20), 392},
                                              "", 0, ControlID{FourCC("RGBv"), i + 1});
    }
    toolkit::AddControl(w, kToolkitPushButton, Rect{192, 208, 218, 292}, "Cancel",
                        kButtonCommand[1], ControlID{FourCC("Cncl"), 1});
    toolkit::AddControl(w, kToolkitPushButton, Rect{192, 300, 218, 384}, "OK", kButtonCommand[0],
                        ControlID{FourCC("OK  "), 1})
        ->isDefault = true;

    // Kept so that a picker opened while another is up hands the global back to the outer one.
    Picker* outer = gPicker;
    gPicker = &picker;
    refresh(picker);
    ModalResult result;
    result.onClose = 2;
    // The sliders are read before the window goes.
    int32_t chosen = original;
    const DialogItemIndex hit = runModal(w, &result, [&] { chosen = packed(picker); });
    // Must happen before picker goes out of scope, or the global would point to a dead local.
    gPicker = outer;
    if (hit == 1) {
        info->newColorChosen = true;
        // An unchanged colour is left alone to keep its low bytes: a red of 0x1234 would come back
        // from the sliders as 0x1212.
        if (chosen != original)
            info->theColor.color.rgb =
                RGBColor{uint16_t(((chosen >> 16) & 0xFF) * 257),
                         uint16_t(((chosen >> 8) & 0xFF) * 257), uint16_t((chosen & 0xFF) * 257)};
    }
    return noErr;
}
