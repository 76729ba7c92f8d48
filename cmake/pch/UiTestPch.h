// Precompiled for the test programs of the user interface.
#pragma once

#include "UiPch.h"

#include <gtest/gtest.h>
