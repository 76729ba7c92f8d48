#pragma once

#include "OrvantaCore/Model/BaseObject.h"
