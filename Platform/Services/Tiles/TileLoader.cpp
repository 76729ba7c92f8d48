#include "Platform/Services/Tiles/TileLoader.h"
