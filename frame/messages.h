// SPDX-License-Identifier: GPL-3.0-or-later
// Every private window message of the dialer: the engine's call-state
// messages to the frame, and those between the dialer, its own windows and
// the main Quillmont application.
#pragma once

#include "resources/app_messages.h"
#include "telephony/call_messages.h"
