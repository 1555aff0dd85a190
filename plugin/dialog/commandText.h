// commandText.h - the command of a command event as the four-character
// text the window handlers compare, with its case and its spaces.
#ifndef ZOR_COMMANDTEXT_H
#define ZOR_COMMANDTEXT_H

#include <cstring>

#include "../support/carbonmacros.h"
#include "platform/Toolkit.h"

inline void EventCommandText(EventRef theEvent, Str255 theText) {
    HICommand theCommand{};
    GetEventParameter(theEvent, kEventParamDirectObject, typeHICommand, nullptr, sizeof theCommand,
                      nullptr, &theCommand);
    CommandID2Str(theCommand.commandID, theText);
}

// theText is exactly the four characters of theCommand.
inline bool CommandIs(ConstStr255Param theText, const char (&theCommand)[5]) {
    return theText[0] == 4 && std::memcmp(theText + 1, theCommand, 4) == 0;
}

#endif
