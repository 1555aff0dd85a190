// dlgUtils.cpp - the settings window's workspace.
#include "dlgUtils.h"

pluginWorkSpace gConfigWorkSpace = {};
WindowRef lgTheWindow = nullptr;
int16_t lgItemHit = 0;

relRect GetCurrentRel() { return gConfigWorkSpace.theConfig->startRel; }

void PutCurrentRel(const relRect& theRel) { gConfigWorkSpace.theConfig->startRel = theRel; }
