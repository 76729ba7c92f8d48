#include "Platform/Services/Maps/MapView.h"
