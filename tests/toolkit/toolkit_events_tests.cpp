// Events: typed parameters, the handler chain (newest first, -9874 passes
// on), CallNextEventHandler and removal.
#include <vector>

#include "toolkit_fixture.h"

namespace {

// Drives the toolkit's event calls directly, with no backend or script started. One test fills an
// event with parameters and reads them back; the others install handlers on event targets, send a
// command event and check its result and which handlers ran. The recording handlers reach the
// test's Log through their data pointer and append a number on each run, so log.order gives the
// order of the calls.
TEST(ToolkitEvents, ParametersRoundTripWithTheirTypes) {
    EventRef e = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassControl, kEventControlHitTest, 0, 0, &e), noErr);
    EXPECT_EQ(GetEventClass(e), kEventClassControl);
    EXPECT_EQ(GetEventKind(e), kEventControlHitTest);

    // Point lists v before h, so this is 12 down and 34 across.
    const Point where{12, 34};
    const uint32_t mods = shiftKey | optionKey;
    const ControlPartCode part = 5;
    ASSERT_EQ(SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof where, &where),
              noErr);
    ASSERT_EQ(SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof mods, &mods), noErr);
    ASSERT_EQ(SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part),
              noErr);

    Point gotWhere{};
    uint32_t gotMods = 0;
    ControlPartCode gotPart = 0;
    EventParamType type = 0;
    ByteCount size = 0;
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, &type, sizeof gotWhere,
                                &size, &gotWhere),
              noErr);
    EXPECT_EQ(gotWhere.v, 12);
    EXPECT_EQ(gotWhere.h, 34);
    EXPECT_EQ(type, typeQDPoint);
    EXPECT_EQ(size, sizeof(Point));
    EXPECT_EQ(GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof gotMods,
                                nullptr, &gotMods),
              noErr);
    // shiftKey is 0x200 and optionKey 0x800, which together give 0xA00.
    EXPECT_EQ(gotMods, 0xA00u);
    EXPECT_EQ(GetEventParameter(e, kEventParamControlPart, typeWildCard, nullptr, sizeof gotPart,
                                &size, &gotPart),
              noErr);
    EXPECT_EQ(gotPart, 5);
    EXPECT_EQ(size, 2u);

    // Both types take four bytes, so it is the stored type, not the size, that makes this call
    // fail.
    EXPECT_EQ(GetEventParameter(e, kEventParamKeyModifiers, typeQDPoint, nullptr, sizeof gotWhere,
                                nullptr, &gotWhere),
              errAECoercionFail);
    EXPECT_EQ(GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, 8, nullptr,
                                &gotWhere),
              eventParameterNotFoundErr);
    // Only what fits is copied.
    uint8_t one[1] = {0};
    EXPECT_EQ(GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, 1, &size, one),
              noErr);
    // The size is that of the stored value, not of the copied part, so a caller can tell that 4
    // bytes were there and 1 was taken.
    EXPECT_EQ(size, 4u);
    ReleaseEvent(e);

    EXPECT_EQ(sizeof(HICommand), 14u);
}

struct Log {
    std::vector<int> order;
};

// A handler is a plain function pointer, so its number and result are template arguments and only
// the Log travels through data.
template <int N, OSStatus Result>
OSStatus recorder(EventHandlerCallRef, EventRef, void* data) {
    static_cast<Log*>(data)->order.push_back(N);
    return Result;
}

// Runs the older handlers from inside itself: 9 is logged before them, then 90 if they handled the
// event or 91 if not.
OSStatus callsNext(EventHandlerCallRef call, EventRef e, void* data) {
    static_cast<Log*>(data)->order.push_back(9);
    const OSStatus next = CallNextEventHandler(call, e);
    static_cast<Log*>(data)->order.push_back(next == noErr ? 90 : 91);
    return noErr;
}

TEST(ToolkitEvents, HandlerChainRunsNewestFirstAndPassesOnNotHandled) {
    WindowRef w = NewToolkitWindow("chain", "chain", 50, 50);
    ASSERT_TRUE(w);
    const EventTypeSpec cmd[] = {{kEventClassCommand, kEventCommandProcess}};
    const EventTypeSpec other[] = {{kEventClassControl, kEventControlDraw}};
    Log log;
    EventTargetRef t = GetWindowEventTarget(w);
    EventHandlerRef first = nullptr, second = nullptr;
    InstallEventHandler(t, recorder<1, noErr>, 1, cmd, &log, &first);
    InstallEventHandler(t, recorder<2, eventNotHandledErr>, 1, cmd, &log, &second);
    InstallEventHandler(t, recorder<3, noErr>, 1, other, &log, nullptr);  // another event type

    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e);
    // Handler 2 runs first and declines, then 1 accepts, and its noErr becomes the result of the
    // send.
    EXPECT_EQ(SendEventToEventTarget(e, t), noErr);
    EXPECT_EQ(log.order, (std::vector<int>{2, 1}));

    log.order.clear();
    RemoveEventHandler(first);
    // Only handler 2 is left for this event and no application handler is installed yet, so its
    // refusal comes back to the sender.
    EXPECT_EQ(SendEventToEventTarget(e, t), eventNotHandledErr);
    EXPECT_EQ(log.order, (std::vector<int>{2}));

    log.order.clear();
    RemoveEventHandler(second);
    InstallEventHandler(t, recorder<1, noErr>, 1, cmd, &log, nullptr);
    InstallEventHandler(t, callsNext, 1, cmd, &log, nullptr);
    EXPECT_EQ(SendEventToEventTarget(e, t), noErr);
    EXPECT_EQ(log.order, (std::vector<int>{9, 1, 90}));

    // A window's unhandled event goes on to the application's handlers.
    log.order.clear();
    WindowRef bare = NewToolkitWindow("bare", "bare", 10, 10);
    EventHandlerRef app = nullptr;
    InstallEventHandler(GetApplicationEventTarget(), recorder<7, noErr>, 1, cmd, &log, &app);
    EXPECT_EQ(SendEventToEventTarget(e, GetWindowEventTarget(bare)), noErr);
    EXPECT_EQ(log.order, (std::vector<int>{7}));
    // The application target outlives this test, so a handler left on it would later write to a
    // dead Log.
    RemoveEventHandler(app);
    ReleaseEvent(e);
    DisposeWindow(bare);
    DisposeWindow(w);
}

// A handler that disposes of its own window and passes the event on: the
// older handler still runs, and nothing is freed under the chain (ASan).
OSStatus disposesWindow(EventHandlerCallRef, EventRef, void* data) {
    DisposeWindow(static_cast<WindowRef>(data));
    // Reads the window after its disposal, which works only while the running dispatch keeps its
    // memory alive.
    EXPECT_FALSE(IsWindowVisible(static_cast<WindowRef>(data)));
    return eventNotHandledErr;
}

TEST(ToolkitEvents, DisposingAWindowFromItsOwnHandlerIsSafe) {
    WindowRef w = NewToolkitWindow("gone", "gone", 20, 20);
    const EventTypeSpec cmd[] = {{kEventClassCommand, kEventCommandProcess}};
    Log log;
    InstallEventHandler(GetWindowEventTarget(w), recorder<1, noErr>, 1, cmd, &log, nullptr);
    // Installed last so that it runs first; the other way round, the recorder's noErr would end
    // the chain before the window was disposed of.
    InstallEventHandler(GetWindowEventTarget(w), disposesWindow, 1, cmd, w, nullptr);
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e);
    EXPECT_EQ(SendEventToEventTarget(e, GetWindowEventTarget(w)), noErr);
    EXPECT_EQ(log.order, (std::vector<int>{1}));
    EXPECT_EQ(GetWindowPort(w), nullptr);  // no longer a window
    ReleaseEvent(e);
}

}  // namespace
