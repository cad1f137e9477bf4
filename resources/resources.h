// SPDX-License-Identifier: GPL-3.0-or-later
// The dialer's resources: strings, menu, accelerator table, dialog
// templates and images, registered with the UI layer in one place.
//
// To add a dialog template: write a function returning its ui::DialogTemplate
// in a file of its own (templates_<name>.cpp, declared in templates.h), and
// add the function to the list in resources.cpp. Images go into images/, into the
// qt_add_resources list of CMakeLists.txt, and get an id in resources.cpp.
#pragma once

#include "resources/resource_ids.h"

// Registers every resource; calling it again changes nothing.
void LoadDialerResources();
