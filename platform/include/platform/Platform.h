// Platform.h - the whole platform.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include "platform/Alerts.h"
#include "platform/Backend.h"
#include "platform/CGContext.h"
#include "platform/CGImage.h"
#include "platform/ColorPicker.h"
#include "platform/ColorPickerDialog.h"
#include "platform/CoreFoundation.h"
#include "platform/Files.h"
#include "platform/LaunchServices.h"
#include "platform/Memory.h"
#include "platform/Process.h"
#include "platform/QuickDraw.h"
#include "platform/Resources.h"
#include "platform/Toolkit.h"
#include "platform/Types.h"

#endif
