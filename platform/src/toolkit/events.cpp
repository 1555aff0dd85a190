// events.cpp - events with typed parameters, event targets and their
// handler chains, command events.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "ToolkitImpl.h"

// Where a handler sits in the chain that is running, for CallNextEventHandler.
struct OpaqueEventHandlerCallRef {
    std::vector<OpaqueEventHandlerRef*> chain;  // the handlers still to run, next first
    // Advanced before a handler is called, not after. A handler that passes the event on through
    // CallNextEventHandler therefore resumes with the one behind it, and nothing in the chain runs
    // twice.
    size_t next = 0;
    OpaqueToolboxObjectClassRef* cls = nullptr;  // runs after the chain
};

namespace {

OpaqueEventTargetRef gApplicationTarget;

// While handlers run, what they dispose of (windows, handlers) is only
// marked; it is freed when the outermost chain has returned, so no chain
// runs into freed memory.
int gDispatchDepth = 0;
// Work queued by WhenNoHandlerRuns, kept in order of arrival until the dispatch depth is back at
// 0.
std::vector<std::function<void()>> gDeferred;

void flushDeferred() {
    while (gDispatchDepth == 0 && !gDeferred.empty()) {
        // The list is taken over before it runs, because a work item may queue more and so change
        // gDeferred in the middle of the loop. The outer while picks up whatever is left.
        auto work = std::move(gDeferred);
        gDeferred.clear();
        for (auto& f : work) f();
    }
}

bool handles(const OpaqueEventHandlerRef& h, OSType cls, uint32_t kind) {
    for (const EventTypeSpec& t : h.types)
        if (t.eventClass == cls && t.eventKind == kind) return true;
    return false;
}

// Runs handlers until one returns something other than eventNotHandledErr; that status ends the
// chain, errors included. With handlers A and B, if A calls CallNextEventHandler, B runs inside
// A's call. Should A then still answer eventNotHandledErr, this loop finds next at 2 and does not
// run B again.
OSStatus runChainNow(OpaqueEventHandlerCallRef& call, EventRef event) {
    while (call.next < call.chain.size()) {
        OpaqueEventHandlerRef* h = call.chain[call.next++];
        // RemoveEventHandler clears proc at once but leaves the record allocated while a chain
        // runs, so this pointer can still be read.
        if (!h->proc) continue;  // removed while the chain ran
        const OSStatus status = h->proc(&call, event, h->userData);
        if (status != eventNotHandledErr) return status;
    }
    if (call.cls) {
        OpaqueToolboxObjectClassRef* cls = call.cls;
        // Cleared before the call, so a class handler that calls CallNextEventHandler gets
        // eventNotHandledErr instead of entering itself again.
        call.cls = nullptr;
        // Checked again here because an earlier handler of this chain may have changed the class's
        // registration.
        if (cls->registered && cls->handler) return cls->handler(&call, event, cls->userData);
    }
    return eventNotHandledErr;
}

// Chains nest, through CallNextEventHandler or a handler that sends another event. The depth goes
// 1, 2, 1, 0, and only the last step lets flushDeferred do its work.
OSStatus runChain(OpaqueEventHandlerCallRef& call, EventRef event) {
    ++gDispatchDepth;
    const OSStatus status = runChainNow(call, event);
    --gDispatchDepth;
    flushDeferred();
    return status;
}

// The matching handlers of a target, newest first.
std::vector<OpaqueEventHandlerRef*> matching(OpaqueEventTargetRef& target, EventRef event) {
    // A snapshot: handlers installed while the chain runs do not join it, and the list may change
    // without disturbing the loop.
    std::vector<OpaqueEventHandlerRef*> out;
    for (auto it = target.handlers.rbegin(); it != target.handlers.rend(); ++it)
        if (handles(**it, event->eventClass, event->kind)) out.push_back(it->get());
    return out;
}

}  // namespace

namespace toolkit {

// With no chain running, the work is done before this returns; otherwise it waits for the
// outermost chain to end. Whatever the work captures must last until then.
void WhenNoHandlerRuns(std::function<void()> work) {
    gDeferred.push_back(std::move(work));
    flushDeferred();
}

// The caller holds a reference and gives it up with ReleaseEvent.
EventRef NewEvent(OSType cls, uint32_t kind) {
    auto* e = new OpaqueEventRef;
    e->eventClass = cls;
    e->kind = kind;
    return e;
}

// Copies the bytes, so data need not outlive the call. A parameter already stored under this name
// is replaced, type and all.
void SetParam(EventRef e, EventParamName name, EventParamType type, const void* data, size_t size) {
    EventParam& p = e->params[name];
    p.type = type;
    p.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

// Runs the control's own handlers, then its class handler if the class is registered for this kind
// of event. Application handlers are not added, unlike in SendEventToEventTarget.
OSStatus SendControlEvent(OpaqueControlRef* control, EventRef event) {
    OpaqueEventHandlerCallRef call;
    call.chain = matching(control->target, event);
    if (control->cls && control->cls->registered &&
        control->cls->Handles(event->eventClass, event->kind))
        call.cls = control->cls.get();
    return runChain(call, event);
}

// Returns the chain's status, so eventNotHandledErr tells the caller that neither the window nor
// the application took the command.
OSStatus SendCommand(OpaqueWindowPtr* window, OSType command, bool fromControl) {
    if (!window) return paramErr;
    HICommand cmd{};
    cmd.attributes = fromControl ? uint32_t(kHICommandFromControl) : 0u;
    cmd.commandID = command;
    EventRef e = NewEvent(kEventClassCommand, kEventCommandProcess);
    SetParam(e, kEventParamDirectObject, typeHICommand, &cmd, sizeof cmd);
    const OSStatus status = SendEventToEventTarget(e, GetWindowEventTarget(window));
    // Released rather than deleted, since a handler may have retained the event.
    ReleaseEvent(e);
    return status;
}

}  // namespace toolkit

extern "C" {

// The UPP is the procedure pointer itself. Nothing is allocated, so disposing of it leaves
// handlers installed with it working.
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
void DisposeEventHandlerUPP(EventHandlerUPP) {}

OSStatus CreateEvent(CFAllocatorRef, OSType eventClass, uint32_t kind, EventTime, uint32_t,
                     EventRef* outEvent) {
    if (!outEvent) return paramErr;
    *outEvent = new (std::nothrow) OpaqueEventRef;
    if (!*outEvent) return memFullErr;
    (*outEvent)->eventClass = eventClass;
    (*outEvent)->kind = kind;
    return noErr;
}

EventRef RetainEvent(EventRef event) {
    if (event) ++event->refs;
    return event;
}

void ReleaseEvent(EventRef event) {
    if (event && --event->refs == 0) delete event;
}

OSType GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
uint32_t GetEventKind(EventRef event) { return event ? event->kind : 0; }

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outData) {
    if (!event) return paramErr;
    const auto it = event->params.find(name);
    if (it == event->params.end()) return eventParameterNotFoundErr;
    const EventParam& p = it->second;
    if (desiredType != typeWildCard && desiredType != p.type) return errAECoercionFail;
    if (outActualType) *outActualType = p.type;
    // The full stored size, even when the buffer is smaller. For an 8-byte parameter and a 4-byte
    // buffer, 4 bytes are copied, 8 is reported and the result is noErr. A null outData asks for
    // the size alone.
    if (outActualSize) *outActualSize = ByteCount(p.bytes.size());
    if (outData) std::memcpy(outData, p.bytes.data(), std::min<size_t>(bufferSize, p.bytes.size()));
    return noErr;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data) {
    if (!event || (size && !data)) return paramErr;
    toolkit::SetParam(event, name, type, data, size);
    return noErr;
}

EventTargetRef GetWindowEventTarget(WindowRef window) { return window ? &window->target : nullptr; }
EventTargetRef GetControlEventTarget(ControlRef control) {
    return control ? &control->target : nullptr;
}
EventTargetRef GetApplicationEventTarget(void) { return &gApplicationTarget; }

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
    if (!target || !handler || (numTypes && !list)) return paramErr;
    auto h = std::make_unique<OpaqueEventHandlerRef>();
    h->target = target;
    h->proc = handler;
    h->types.assign(list, list + numTypes);
    h->userData = userData;
    // Still valid after the move below, which passes on ownership but does not move the record.
    if (outRef) *outRef = h.get();
    target->handlers.push_back(std::move(h));
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
    if (!handler || !handler->target || !handler->proc) return paramErr;
    handler->proc = nullptr;
    // Outside any chain the record is erased, and so freed, before this function returns. Inside
    // one, a second removal of the same handler meets the null proc and gets paramErr.
    toolkit::WhenNoHandlerRuns([handler] {
        auto& hs = handler->target->handlers;
        const auto it =
            std::find_if(hs.begin(), hs.end(), [&](const auto& p) { return p.get() == handler; });
        if (it != hs.end()) hs.erase(it);
    });
    return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
    if (!callRef || !event) return paramErr;
    return runChain(*callRef, event);
}

// A window's unhandled events go on to the application's handlers.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !target) return paramErr;
    OpaqueEventHandlerCallRef call;
    call.chain = matching(*target, event);
    // The application's own target is left out here, or its handlers would be in the chain twice.
    if (target != &gApplicationTarget) {
        const auto app = matching(gApplicationTarget, event);
        call.chain.insert(call.chain.end(), app.begin(), app.end());
    }
    return runChain(call, event);
}

}  // extern "C"
