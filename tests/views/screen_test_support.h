#pragma once

// What a screen's test includes: the controller on fakes (tests/support) and the screen it is
// given to.

#include "support/fake_controller.h"
#include "viewmodels/controller_test_support.h"
#include "views/dashboard_screen.h"
