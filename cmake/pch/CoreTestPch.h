// Precompiled for the test programs of the model layers.
#pragma once

#include "CorePch.h"

#include <gtest/gtest.h>
